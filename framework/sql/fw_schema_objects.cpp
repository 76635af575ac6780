/*
 * Keeps a process-wide list of database objects, each with a file holding its creating statement,
 * and creates those a database lacks. Modules register first; CreateSchemaObjects then walks the
 * list, asks the database's catalogue about the table and the object, reads the file for the
 * session's kind and runs it. On MS SQL Server the checks lead to nothing being created.
 */
#include "fw_schema_objects.h"
#include "fw_sd_session.h"
#include "veltra_error.h"
#include <QDir>
#include <QFile>
#include <memory>

namespace {
// Built on first use, so a registration works whenever it comes, even during static
// initialisation.
QList<TSchemaObject> &registry()
{
    static QList<TSchemaObject> r;
    return r;
}

QString &folderOverride()
{
    static QString f;
    return f;
}

const char *kindFolder(TSqlDbKind Kind)
{
    switch (Kind) {
    case TSqlDbKind::InterBase:
        return "firebird";
    case TSqlDbKind::Oracle:
        return "oracle";
    case TSqlDbKind::MSSql:
        break;
    }
    return nullptr;
}
} // namespace

void RegisterSchemaObject(const QString &Name, const QString &File, const QString &Table)
{
    const QString name = Name.toUpper();
    for (TSchemaObject &o : registry())
        if (o.Name == name) {
            // Replaced in place, so the object keeps its position and with it its turn in the
            // order of creation. Names are stored in upper case because the catalogue queries
            // compare them exactly.
            o.File = File;
            o.Table = Table.toUpper();
            return;
        }
    registry() << TSchemaObject{name, File, Table.toUpper()};
}

QList<TSchemaObject> SchemaObjects() { return registry(); }

QString SchemaFolder()
{
    return folderOverride().isEmpty() ? ProgramFolder() + QStringLiteral("/schema") : folderOverride();
}

void SetSchemaFolder(const QString &Folder) { folderOverride() = Folder; }

QString SchemaObjectSQL(TSqlDbKind Kind, const TSchemaObject &Object)
{
    const char *sub = kindFolder(Kind);
    if (!sub)
        return QString();
    const QString path = SchemaFolder() + QLatin1Char('/') + QLatin1String(sub) + QLatin1Char('/') + Object.File;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        raiseError(QStringLiteral("Файл ") + QDir::toNativeSeparators(path) + QStringLiteral(" не найден!"));
    return QString::fromUtf8(f.readAll()).trimmed();
}

namespace {
bool catalogueHas(TSDSession *Session, const QString &Sql, const QString &Name)
{
    TSQLParams params;
    params.Add(QStringLiteral("name"))->Value = Name;
    std::unique_ptr<QSqlQuery> q(Session->CreateQuery());
    Session->ExecSQL(q.get(), Sql, &params, nullptr);
    // ExecSQL has already stepped onto the first row of a select, so isValid tells whether a row
    // came.
    const bool found = q->isValid() && q->value(0).toInt() > 0;
    Session->ReleaseQuery(q.release());
    return found;
}
} // namespace

bool SchemaObjectExists(TSDSession *Session, const TSchemaObject &Object)
{
    switch (Session->Kind()) {
    case TSqlDbKind::InterBase:
        // rdb$database holds one row, so the three counts come back as one sum: an index of that
        // name gives 0 + 1 + 0 = 1.
        return catalogueHas(Session,
                            QStringLiteral("select (select count(*) from rdb$procedures where rdb$procedure_name = :name) + "
                                           "(select count(*) from rdb$indices where rdb$index_name = :name) + "
                                           "(select count(*) from rdb$triggers where rdb$trigger_name = :name) "
                                           "from rdb$database"),
                            Object.Name);
    case TSqlDbKind::Oracle:
        return catalogueHas(Session, QStringLiteral("select count(*) from user_objects where object_name = :name"),
                            Object.Name);
    case TSqlDbKind::MSSql:
        break;
    }
    return true; // nothing to create there
}

bool SchemaObjectTableExists(TSDSession *Session, const TSchemaObject &Object)
{
    if (Object.Table.isEmpty())
        return true;
    switch (Session->Kind()) {
    case TSqlDbKind::InterBase:
        return catalogueHas(Session, QStringLiteral("select count(*) from rdb$relations where rdb$relation_name = :name"),
                            Object.Table);
    case TSqlDbKind::Oracle:
        return catalogueHas(Session, QStringLiteral("select count(*) from user_tables where table_name = :name"),
                            Object.Table);
    case TSqlDbKind::MSSql:
        break;
    }
    return false;
}

QStringList CreateSchemaObjects(TSDSession *Session)
{
    QStringList made;
    for (const TSchemaObject &o : registry()) {
        if (!SchemaObjectTableExists(Session, o) || SchemaObjectExists(Session, o))
            continue;
        const QString sql = SchemaObjectSQL(Session->Kind(), o);
        if (sql.isEmpty())
            continue;
        // ExecDDL commits each statement by itself on the service connection. If one fails, the
        // error ends the loop, the objects made before it stay, and a later call goes on with
        // those still lacking.
        Session->ExecDDL(sql);
        made << o.Name;
    }
    return made;
}
