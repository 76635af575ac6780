// Table synchronisation: the mapped columns of a mapper against the live catalogue.
#include "fw_sd_session.h"
#include "fw_sql_object3.h"
#include <QDir>
#include <QSqlError>
#include <QSqlRecord>

namespace {
QString alterLog() { return DataFilePath(QStringLiteral("alter.log")); }
} // namespace

// Reads the live columns and foreign keys first, then compares them with the mapped columns one by
// one. With both lists given, statements are only collected; otherwise each is executed at once.
// Live columns that the mapper does not map are not touched.
void TSDSession::SyncTable(TSQLObjectBase *Mapper, QStringList *Statements, QStringList *Descriptions)
{
    const bool collect = Statements && Descriptions;
    const TSqlDdl ddl = Ddl();
    const QString table = Mapper->TableName();
    const QString key = Mapper->KeyField();
    // A mapper of another kind yields no columns, so an existing table of its is left as it is.
    auto *mapper3 = qobject_cast<TSQLObject3 *>(Mapper);
    const QList<TSqlColumnDef> columns = mapper3 ? mapper3->ColumnDefs() : QList<TSqlColumnDef>();

    if (ddl.ColumnsCatalogSQL().isEmpty())
        throw EVeltraError(QStringLiteral("Сравнение структуры таблиц для этого вида базы данных не поддерживается"));

    TSQLParams params;
    TSQLParam *name = params.Add(QStringLiteral("table_name"));
    name->DataType = ftString;
    // Firebird and Oracle store unquoted names in upper case, and the catalogue lookup has to
    // match that.
    name->Value = table.toUpper();

    // The catalogue is read in a short transaction of its own: one left open
    // would hold back the database's cleanup of old row versions for as long
    // as the session lives.
    auto readCatalogue = [&](QSqlQuery *q, const QString &sql) {
        // The query objects are members and serve again on later calls, so the previous result and
        // prepared statement are let go before the new prepare.
        q->finish();
        ReleasePrepared(q);
        if (!q->prepare(sql)) {
            const QSqlError e = q->lastError();
            throw EDatabaseError(e.databaseText().isEmpty() ? e.text() : e.databaseText(), e.nativeErrorCode().toInt(),
                                 e.databaseText(), sql);
        }
        BindSessionParams(q, sql, &params, nullptr);
        if (!q->exec()) {
            const QSqlError e = q->lastError();
            throw EDatabaseError(e.databaseText().isEmpty() ? e.text() : e.databaseText(), e.nativeErrorCode().toInt(),
                                 e.databaseText(), sql);
        }
    };

    QList<TSqlLiveColumn> live;
    QList<TSqlLiveForeignKey> keys;
    // Both results are copied into lists and their queries finished before the commit; the
    // comparison below needs no open cursor. Any exception rolls the transaction back and goes on
    // to the caller.
    try {
        serviceBegin();
        readCatalogue(m_columnsQuery, ddl.ColumnsCatalogSQL());
        while (NextRow(m_columnsQuery))
            live << ddl.ReadLiveColumn(m_columnsQuery->record());
        m_columnsQuery->finish();
        readCatalogue(m_foreignKeysQuery, ddl.ForeignKeysCatalogSQL());
        while (NextRow(m_foreignKeysQuery))
            keys << TSqlDdl::ReadLiveForeignKey(m_foreignKeysQuery->record());
        m_foreignKeysQuery->finish();
        serviceCommit();
    } catch (...) {
        serviceRollback();
        throw;
    }

    // An empty statement means nothing to do, so callers pass on what the DDL builder returns
    // without testing it. When collecting, both lists grow together and entry i of one belongs to
    // entry i of the other.
    auto emitStatement = [&](const QString &statement, TSqlSyncCode code, const QString &description) {
        if (statement.isEmpty())
            return;
        if (collect) {
            *Statements << TSqlDdl::CollectedLine(code, statement);
            *Descriptions << description;
            return;
        }
        // Logged before it runs, so an error text in the log follows the statement that caused it.
        AppendLineToFile(alterLog(), statement);
        // A foreign key comes with its index on Oracle: one statement at a time.
        QString script = statement;
        // An EVeltraError is logged and ends only this statement's remaining pieces; the
        // synchronisation goes on with the next one.
        try {
            while (!script.trimmed().isEmpty()) {
                const QString piece = TakeStatement(script).trimmed();
                if (!piece.isEmpty())
                    ExecDDL(piece);
            }
        } catch (const EVeltraError &e) {
            AppendLineToFile(alterLog(), e.message());
        }
    };

    // No live columns means the table does not exist. A class TOrders with table Orders gives
    // TORDERS on both sides of the comparison and is passed over.
    if (live.isEmpty()) {
        // Tables are created only by the collected statements, and never for a
        // mapper that did not name its table.
        if (!collect || QStringLiteral("T") + table.toUpper() == QString::fromLatin1(Mapper->metaObject()->className()).toUpper())
            return;
        emitStatement(ddl.CreateTableScript(table.toUpper(), key.toUpper(), columns), sscCreateTable, table.toUpper());
        return;
    }

    for (const TSqlColumnDef &c : columns) {
        // Stays null when the table lacks the column, which turns the change into an added column.
        const TSqlLiveColumn *found = nullptr;
        for (const TSqlLiveColumn &l : live)
            if (l.Name.compare(c.Name, Qt::CaseInsensitive) == 0) {
                found = &l;
                break;
            }
        emitStatement(ddl.AlterColumnSQL(table, c, found), found ? sscAlterColumn : sscAddColumn,
                      ddl.ColumnDescription(c));
        if (c.RefTable.isEmpty())
            continue;
        // Both the column and the referenced table must match; the constraint's name plays no
        // part. A live key from the same column to another table does not count, so a new key is
        // still emitted.
        bool hasKey = false;
        for (const TSqlLiveForeignKey &k : keys)
            hasKey = hasKey || (k.Column.compare(c.Name, Qt::CaseInsensitive) == 0 &&
                                k.RefTable.compare(c.RefTable, Qt::CaseInsensitive) == 0);
        if (!hasKey)
            emitStatement(ddl.ForeignKeyScript(table, c), sscAddForeignKey, c.RefTable);
    }
}
