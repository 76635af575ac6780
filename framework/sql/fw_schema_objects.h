#pragma once
// Schema objects that no mapper creates (database procedures and functions,
// indexes the lists need):
// one SQL file per object and database kind, kept in the program's "schema"
// folder as firebird/<File> and oracle/<File>. A new database gets them on
// first start; the structure update offers the ones a database lacks.
#include "fw_sql_ddl.h"
#include <QList>
#include <QString>

class TSDSession;

struct TSchemaObject
{
    QString Name; // as the catalogue knows it, upper case
    QString File; // the file name in each kind's folder
    // An index names its table: it waits until a mapper has made the table.
    QString Table;
};

// A module registers its objects at start-up; a name registered again replaces its file.
void RegisterSchemaObject(const QString &Name, const QString &File, const QString &Table = QString());
QList<TSchemaObject> SchemaObjects();

// The folder of the files: "schema" in the program's folder unless set.
QString SchemaFolder();
void SetSchemaFolder(const QString &Folder);

// The statement that creates (or replaces) the object on a database of Kind;
// raises when the file is missing. MS SQL Server has none: an empty text.
QString SchemaObjectSQL(TSqlDbKind Kind, const TSchemaObject &Object);
bool SchemaObjectExists(TSDSession *Session, const TSchemaObject &Object);
// False for an index whose table the database does not have (yet).
bool SchemaObjectTableExists(TSDSession *Session, const TSchemaObject &Object);
// Creates every registered object the database lacks; returns their names.
QStringList CreateSchemaObjects(TSDSession *Session);
