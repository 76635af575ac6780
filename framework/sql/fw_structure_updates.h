#pragma once
// The changes of the database structure that the registered mappers ask
// for, collected for the structure-update window instead of being run.
#include <QList>
#include <QString>

class TSDSession;

struct TStructureUpdate
{
    QString Statement;   // upper case, ending in ";"; a schema object's text as its file gives it, run whole
    QString Description; // upper case
    int Kind = 0;        // 0 create table, 1 alter column, 2 add column, 3 add foreign key, 4 schema object
    QString Table;       // upper case; the object's name for kind 4
};

inline constexpr int kStructureSchemaObject = 4;

// One item per distinct statement, sorted by kind, for every registered
// domain class whose mapper maps properties to columns; then one per
// registered schema object (procedures, functions) the database lacks.
QList<TStructureUpdate> CollectStructureUpdates(TSDSession *Session);
