/*
 * Finds out how a translation store would rename the task tree without keeping any of its changes.
 * The names are read, the scripts run under a savepoint, the names are read again on the same
 * connection, and the difference is returned once the savepoint is rolled back.
 */
#include "shell_language.h"
#include "fw_bin.h"
#include "fw_sd_session.h"
#include "fw_sql_object.h"
#include "shell_init.h"
#include "veltra_error.h"
#include <QSqlError>
#include <QSqlQuery>

namespace {

QHash<qint64, QString> treeNames(TSDSession *Session)
{
    QHash<qint64, QString> names;
    QSqlQuery q(Session->DataConnection());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("select tree_id, name from tree")))
        throw EVeltraError(q.lastError().text());
    while (q.next())
        names.insert(q.value(0).toLongLong(), q.value(1).toString());
    return names;
}

} // namespace

QString TranslationStoreFile(int Locale) { return TVeltraInit::ProgramFilePath(QString::number(Locale) + QStringLiteral(".bin")); }

QHash<qint64, QString> ReadTranslatedTreeNames(TDMSession *Session, const QString &StoreFile)
{
    auto *s = qobject_cast<TSDSession *>(Session);
    // Another kind of session has no SQL connection to run scripts on, so it yields no
    // translations.
    if (!s)
        return {};
    TVeltraBin store;
    store.LoadFromFile(StoreFile);
    const QString savepoint = QStringLiteral("VELTRA_LOCALE");
    s->CheckTransaction();
    // Must be read before the scripts run, as the basis of the comparison below.
    const QHash<qint64, QString> stored = treeNames(s);
    s->Savepoint(savepoint);
    QHash<qint64, QString> translated;
    try {
        for (int i = 0; i < store.Count(); ++i) {
            const QString name = store.KeyAt(i);
            if (!name.contains(QLatin1String(".SQL"), Qt::CaseInsensitive))
                continue;
            NotifySQLMonitor(s, name);
            QString script = store.GetText(name);
            // TakeStatement cuts the first statement off script, so the loop ends when only blanks
            // are left.
            while (!script.trimmed().isEmpty()) {
                const QString statement = TakeStatement(script).trimmed();
                if (statement.isEmpty())
                    continue;
                NotifySQLMonitor(s, statement, name);
                QSqlQuery q(s->DataConnection());
                if (!q.exec(statement))
                    throw EVeltraError(name + QStringLiteral(": ") + q.lastError().text());
            }
        }
        const QHash<qint64, QString> after = treeNames(s);
        // A node the scripts added has no stored name and counts as empty text, so it is returned
        // as well unless its new name is empty.
        for (auto it = after.cbegin(); it != after.cend(); ++it)
            if (stored.value(it.key()) != it.value())
                translated.insert(it.key(), it.value());
    } catch (const std::exception &) {
        s->RollbackToSavepoint(savepoint);
        throw;
    }
    // Rolling back undoes the scripts but leaves the savepoint defined; releasing removes it. The
    // transaction stays open with the caller's earlier work intact.
    s->RollbackToSavepoint(savepoint);
    s->ReleaseSavepoint(savepoint);
    return translated;
}
