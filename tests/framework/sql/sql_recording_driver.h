#pragma once
// A Qt SQL driver that runs nothing: it records every statement with its bound
// values and answers selects from a script. The sessions of the kinds that
// cannot run here are tested over it.
#include <QSqlDriver>
#include <QSqlResult>
#include <QVariantMap>
#include <functional>
#include <memory>

namespace testfx {

struct RecordedStatement
{
    QString sql;
    QVariantMap binds; // ":name" -> value
};

struct RecordingLog
{
    QList<RecordedStatement> statements;
    // Columns and rows a select answers with (none by default).
    std::function<QPair<QStringList, QList<QVariantList>>(const QString &sql)> answer;
    QStringList texts() const
    {
        QStringList r;
        for (const auto &s : statements)
            r << s.sql;
        return r;
    }
};

class RecordingDriver : public QSqlDriver
{
public:
    explicit RecordingDriver(std::shared_ptr<RecordingLog> log) : m_log(std::move(log)) {}
    bool hasFeature(DriverFeature f) const override { return f == PreparedQueries || f == Transactions; }
    bool open(const QString &, const QString &, const QString &, const QString &, int, const QString &) override
    {
        setOpen(true);
        setOpenError(false);
        return true;
    }
    void close() override { setOpen(false); }
    bool beginTransaction() override { return true; }
    bool commitTransaction() override { return true; }
    bool rollbackTransaction() override { return true; }
    QSqlResult *createResult() const override;
    RecordingLog &log() const { return *m_log; }

private:
    std::shared_ptr<RecordingLog> m_log;
};

} // namespace testfx
