#include "fb_database.h"
#include "veltra_error.h"
#include <QDir>
#include <QStandardPaths>
#include <ibase.h>

namespace fb {

namespace {

QString statusText(const ISC_STATUS *status)
{
    QString text;
    char buffer[1024];
    const ISC_STATUS *p = status;
    while (fb_interpret(buffer, sizeof buffer, &p)) {
        if (!text.isEmpty())
            text += QLatin1Char('\n');
        text += QString::fromLocal8Bit(buffer);
    }
    return text;
}

QByteArray quoted(const QString &s)
{
    QString q = s;
    q.replace(QLatin1Char('\''), QStringLiteral("''"));
    return (QLatin1Char('\'') + q + QLatin1Char('\'')).toUtf8();
}

} // namespace

bool isRemoteName(const QString &name)
{
    // "C:\\path" is a drive letter, not a host.
    const int colon = name.indexOf(QLatin1Char(':'));
    if (colon <= 0)
        return false;
    return !(colon == 1 && name[0].isLetter());
}

void prepareEmbedded(const QString &lockFolder)
{
    QString lock = lockFolder;
    if (lock.isEmpty()) {
        lock = qEnvironmentVariable("FIREBIRD_LOCK");
        if (lock.isEmpty())
            lock = QDir::tempPath() + QStringLiteral("/veltra-fb-lock");
    }
    QDir().mkpath(lock);
    qputenv("FIREBIRD_LOCK", QFile::encodeName(lock));
    if (qEnvironmentVariableIsEmpty("FIREBIRD_TMP"))
        qputenv("FIREBIRD_TMP", QFile::encodeName(lock));
    // The embedded engine still wants a user name; no password is checked.
    if (qEnvironmentVariableIsEmpty("ISC_USER"))
        qputenv("ISC_USER", "SYSDBA");
}

void createDatabase(const QString &databaseName, const QString &user, const QString &password,
                    const QString &charset, int pageSize)
{
    if (!isRemoteName(databaseName)) {
        prepareEmbedded();
        QDir().mkpath(QFileInfo(databaseName).absolutePath());
    }
    QByteArray sql = "CREATE DATABASE " + quoted(databaseName);
    if (!user.isEmpty())
        sql += " USER " + quoted(user);
    if (!password.isEmpty())
        sql += " PASSWORD " + quoted(password);
    sql += " PAGE_SIZE " + QByteArray::number(pageSize);
    sql += " DEFAULT CHARACTER SET " + charset.toLatin1();

    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    if (isc_dsql_execute_immediate(status, &db, &tr, 0, sql.constData(), 3, nullptr))
        throw EVeltraError(QStringLiteral("Не удалось создать базу данных %1:\n%2")
                               .arg(databaseName, statusText(status)));
    isc_detach_database(status, &db);
}

void dropDatabase(const QString &databaseName, const QString &user, const QString &password)
{
    if (!isRemoteName(databaseName))
        prepareEmbedded();
    QByteArray dpb;
    dpb.append(char(isc_dpb_version1));
    auto addString = [&dpb](char tag, const QByteArray &v) {
        dpb.append(tag);
        dpb.append(char(v.size()));
        dpb.append(v);
    };
    if (!user.isEmpty())
        addString(char(isc_dpb_user_name), user.toUtf8());
    if (!password.isEmpty())
        addString(char(isc_dpb_password), password.toUtf8());
    const QByteArray path = databaseName.toUtf8();
    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    if (isc_attach_database(status, 0, path.constData(), &db, short(dpb.size()), dpb.constData()))
        throw EVeltraError(statusText(status));
    if (isc_drop_database(status, &db))
        throw EVeltraError(statusText(status));
}

} // namespace fb
