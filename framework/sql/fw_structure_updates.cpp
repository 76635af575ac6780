/*
 * Builds the ordered list of database changes that the registered mappers ask for. SyncTable fills
 * parallel lists of statements and descriptions for a class, and the first character of a
 * statement gives its kind. Create scripts are split so that foreign keys become items of their
 * own, repeated statements are dropped, and a stable sort by kind puts tables before columns and
 * columns before keys. Schema objects are appended after the sort, so they stay last.
 */
#include "fw_structure_updates.h"
#include "codepage.h"
#include "fw_schema_objects.h"
#include "fw_sd_session.h"
#include "fw_sql_ddl.h"
#include "fw_sql_object.h"
#include "fw_sql_object3.h"
#include <QSet>
#include <algorithm>

namespace {
// Brings statements to one form, so that equal ones compare equal in CollectStructureUpdates:
// "create table a (b int);" becomes "CREATE TABLE A (B INT);". The loop removes the doubled
// semicolon when the text already ended in one.
QString finished(QString Statement)
{
    Statement = upperWin1251(Statement).trimmed() + QLatin1Char(';');
    while (Statement.contains(QLatin1String(";;")))
        Statement.replace(QLatin1String(";;"), QLatin1String(";"));
    return Statement;
}

// A new table's script brings its foreign keys along; they go after every
// create, or a table referring to one created later could not be made.
QList<TStructureUpdate> splitCreate(const TStructureUpdate &Create, const QString &Script)
{
    TStructureUpdate empty = Create;
    empty.Statement.clear();
    // The first item keeps the kind and description of the create and gathers every piece that
    // comes before the first foreign key.
    QList<TStructureUpdate> r{empty};
    QString rest = Script;
    while (!rest.trimmed().isEmpty()) {
        // TakeStatement has to shorten rest, since the loop ends only when nothing but blanks
        // remains.
        const QString piece = TakeStatement(rest).trimmed();
        if (piece.isEmpty())
            continue;
        const QString upper = upperWin1251(piece);
        if (upper.startsWith(QLatin1String("ALTER TABLE")) && upper.contains(QLatin1String(" ADD FOREIGN KEY"))) {
            TStructureUpdate key = empty;
            key.Kind = sscAddForeignKey;
            const int at = upper.indexOf(QLatin1String(" REFERENCES "));
            // The search text is 12 characters long, so the description is the word after it: "
            // REFERENCES CITY (ID)" gives "CITY".
            key.Description = at < 0 ? QString() : upper.mid(at + 12).trimmed().section(QLatin1Char(' '), 0, 0);
            r << key;
        }
        // An index of a foreign key stays with its key.
        r.last().Statement += piece + QStringLiteral(";\r\n");
    }
    for (TStructureUpdate &u : r)
        u.Statement = finished(u.Statement);
    return r;
}
} // namespace

QList<TStructureUpdate> CollectStructureUpdates(TSDSession *Session)
{
    QList<TStructureUpdate> items;
    QSet<QString> seen;
    // Tables made by this update, with their columns: another class mapping
    // the same table (a descendant with columns of its own) adds its columns
    // to the table instead of making it a second time.
    QHash<QString, QSet<QString>> made;
    const TSqlDdl ddl = Session->Ddl();
    for (const QMetaObject *cls : GetPDClassList()) {
        auto *mapper = qobject_cast<TSQLObject3 *>(Session->GetDMObject(cls, true));
        // A class whose mapper is not a TSQLObject3 has no columns to compare and is passed over.
        if (!mapper)
            continue;
        QStringList statements, descriptions;
        Session->SyncTable(mapper, &statements, &descriptions);
        for (int i = 0; i < statements.size(); ++i) {
            const QString line = statements.at(i);
            if (line.isEmpty())
                continue;
            TStructureUpdate u;
            // The kind is one leading digit: "2ALTER TABLE ..." gives kind 2 and the statement
            // from the second character on.
            u.Kind = line.left(1).toInt();
            u.Statement = finished(line.mid(1));
            u.Description = upperWin1251(descriptions.value(i));
            u.Table = mapper->TableName().toUpper();
            QList<TStructureUpdate> parts = u.Kind == sscCreateTable ? splitCreate(u, line.mid(1)) : QList{u};
            if (u.Kind == sscCreateTable) {
                auto table = made.find(u.Table);
                if (table == made.end()) {
                    // The key field is entered apart from the column definitions, so a second
                    // class on this table does not add it again.
                    QSet<QString> columns{mapper->KeyField().toUpper()};
                    for (const TSqlColumnDef &c : mapper->ColumnDefs())
                        columns.insert(c.Name.toUpper());
                    made.insert(u.Table, columns);
                } else {
                    // The second create is dropped whole. If the first class made T with ID and
                    // NAME and this one maps NAME and CITY, only CITY is added, with a key when it
                    // refers to a table.
                    parts.clear();
                    for (const TSqlColumnDef &c : mapper->ColumnDefs()) {
                        if (table->contains(c.Name.toUpper()))
                            continue;
                        table->insert(c.Name.toUpper());
                        TStructureUpdate add = u;
                        add.Kind = sscAddColumn;
                        add.Statement = finished(ddl.AlterColumnSQL(u.Table, c, nullptr));
                        add.Description = upperWin1251(ddl.ColumnDescription(c));
                        parts << add;
                        if (!c.RefTable.isEmpty()) {
                            TStructureUpdate key = u;
                            key.Kind = sscAddForeignKey;
                            key.Statement = finished(ddl.ForeignKeyScript(u.Table, c));
                            key.Description = c.RefTable.toUpper();
                            parts << key;
                        }
                    }
                }
            }
            for (const TStructureUpdate &part : parts) {
                if (seen.contains(part.Statement))
                    continue;
                seen.insert(part.Statement);
                items << part;
            }
        }
    }
    // Stable, so items of one kind keep the order in which the classes produced them.
    std::stable_sort(items.begin(), items.end(),
                     [](const TStructureUpdate &a, const TStructureUpdate &b) { return a.Kind < b.Kind; });
    // Procedures read the tables: they come after every table change.
    for (const TSchemaObject &o : SchemaObjects()) {
        // An index waits for its table: the next update offers it.
        if (!SchemaObjectTableExists(Session, o) || SchemaObjectExists(Session, o))
            continue;
        const QString sql = SchemaObjectSQL(Session->Kind(), o);
        // Not passed through finished(): the text keeps its case and its own semicolons.
        if (!sql.isEmpty())
            items << TStructureUpdate{sql, o.Name, kStructureSchemaObject, o.Name};
    }
    return items;
}
