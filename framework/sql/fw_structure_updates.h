#pragma once
// The changes of the database structure that the registered mappers ask
// for, collected for the structure-update window instead of being run.
#include <QList>
#include <QString>

class TSDSession;

struct TStructureUpdate
{
    QString Statement;   // upper case, ending in ";"
    QString Description; // upper case
    int Kind = 0;        // 0 create table, 1 alter column, 2 add column, 3 add foreign key
    QString Table;       // upper case
};

// One item per distinct statement, sorted by kind, for every registered
// domain class whose mapper maps properties to columns.
QList<TStructureUpdate> CollectStructureUpdates(TSDSession *Session);
