/*
 * Implements the result object of a driver that talks to no database. Direct execution through
 * reset() and prepared execution both end in exec(), which appends the statement and its binds to
 * the driver's log and then asks the log's callback for columns and rows. Fetching, size and
 * record() afterwards read that stored answer alone.
 */
#include "sql_recording_driver.h"
#include <QSqlField>
#include <QSqlRecord>

namespace testfx {

namespace {
class RecordingResult : public QSqlResult
{
public:
    explicit RecordingResult(const RecordingDriver *d) : QSqlResult(d), m_driver(d) {}

protected:
    // A position outside the answer gives an invalid QVariant instead of an error, so isNull() is
    // true there.
    QVariant data(int i) override { return m_rows.value(at()).value(i); }
    bool isNull(int i) override { return data(i).isNull(); }
    bool reset(const QString &sql) override
    {
        setQuery(sql);
        return exec();
    }
    // The text can be dropped: Qt has stored it already, and exec() gets it back through
    // lastQuery().
    bool prepare(const QString &) override { return true; }
    bool exec() override
    {
        RecordedStatement s;
        s.sql = lastQuery();
        const QVariantList values = boundValues();
        for (int i = 0; i < values.size(); ++i)
            s.binds.insert(boundValueName(i), values.at(i));
        m_driver->log().statements << s;
        m_rows.clear();
        m_columns.clear();
        if (m_driver->log().answer) {
            const auto a = m_driver->log().answer(s.sql);
            m_columns = a.first;
            m_rows = a.second;
        }
        // QSqlQuery steps only through results marked as selects, so rows answered to a text
        // starting with "with" could not be read.
        setSelect(s.sql.trimmed().startsWith(QLatin1String("select"), Qt::CaseInsensitive));
        setActive(true);
        setAt(QSql::BeforeFirstRow);
        return true;
    }
    bool fetch(int i) override
    {
        if (i < 0 || i >= m_rows.size())
            return false;
        setAt(i);
        return true;
    }
    bool fetchFirst() override { return fetch(0); }
    // For an empty answer this asks for row -1, which fetch() refuses.
    bool fetchLast() override { return fetch(int(m_rows.size()) - 1); }
    int size() override { return int(m_rows.size()); }
    int numRowsAffected() override { return 0; }
    QSqlRecord record() const override
    {
        QSqlRecord r;
        for (const QString &c : m_columns)
            r.append(QSqlField(c));
        return r;
    }

private:
    const RecordingDriver *m_driver;
    QStringList m_columns;
    QList<QVariantList> m_rows;
};
} // namespace

QSqlResult *RecordingDriver::createResult() const { return new RecordingResult(this); }

} // namespace testfx
