/*
 * Runs SQL on Firebird through its interface API behind Qt's driver classes: the driver holds the
 * attachment and the caller's transaction, a result holds one prepared statement with its cursor
 * and buffers. prepare() has the server describe columns and parameters, exec() packs the bound
 * values into a message and runs it, and the fetch methods fill the buffer that data() and
 * isNull() decode. Without an open transaction a statement runs in one of its own. The driver
 * tracks its results and shared cursors, since cursors must close before their transaction ends
 * and handles must go before the attachment.
 */
#include "fb_driver.h"
#include "log_categories.h"
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <firebird/Interface.h>
#include <ibase.h>
#include <iberror.h>
#include <optional>
#include <set>
#include <typeinfo>
#include <vector>

using namespace Firebird;

namespace fb {

namespace {

// Counts the exec() calls that reached a prepared statement on an open connection, failing ones
// included. It is a plain tally that orders no other memory, so relaxed access is enough.
std::atomic<quint64> g_statementsRun{0};

// The static is set on the first call, and C++ makes that initialisation thread safe, so
// connections in different threads share one master interface.
IMaster *master()
{
    static IMaster *m = fb_get_master_interface();
    return m;
}

// Fetched once and kept for the life of the process; nothing here releases it, so no connection
// may do so when it closes.
IProvider *provider()
{
    static IProvider *p = master()->getDispatcher();
    return p;
}

IUtil *util() { return master()->getUtilInterface(); }

// A status vector of its own with the checking wrapper (no exceptions).
class Status
{
public:
    // The wrapper is built on the raw status, so m_raw has to stay declared before m_wrapper:
    // members are initialised in declaration order.
    Status() : m_raw(master()->getStatus()), m_wrapper(m_raw) {}
    ~Status() { m_raw->dispose(); }
    // The destructor disposes the raw status, so a copy would dispose it twice.
    Status(const Status &) = delete;
    Status &operator=(const Status &) = delete;
    CheckStatusWrapper *operator->() { return &m_wrapper; }
    CheckStatusWrapper *get() { return &m_wrapper; }
    // Looks at the error bit alone: a call that leaves nothing but warnings counts as a success.
    bool failed() const { return m_wrapper.getState() & IStatus::STATE_ERRORS; }

private:
    IStatus *m_raw;
    CheckStatusWrapper m_wrapper;
};

// Firebird's character set ids for the cases the code treats apart: bytes without a charset, raw
// octets, and the two forms of UTF-8. They have to agree with the table in charsetId().
constexpr unsigned kCsNone = 0, kCsOctets = 1, kCsUnicodeFss = 3, kCsUtf8 = 4;
// The longest VARCHAR in bytes. slotFor() sends a value of 32765 bytes as VARYING and one of 32766
// as a BLOB.
constexpr int kMaxVarying = 32765;

// A server error taken out of its status vector, so that it stays readable after the status is
// used for another call.
struct ServerError
{
    QString text;
    int sqlCode = 0;
    bool lost = false;
};

// Codes after which the attachment is of no more use. FbDriver::error() marks the connection
// closed when it meets one, so a code added here also makes later prepare() and exec() calls
// refuse to run.
bool isLostCode(intptr_t code)
{
    switch (code) {
    case isc_network_error:
    case isc_net_read_err:
    case isc_net_write_err:
    case isc_lost_db_connection:
    case isc_att_shutdown:
    case isc_shutdown:
    case isc_conn_lost:
    case isc_bad_db_handle:
        return true;
    default:
        return false;
    }
}

// Turns a status into text, SQL code and the lost flag. The whole vector is searched for lost
// codes, because the network failure can stand behind a more general first error.
ServerError readError(Status &st)
{
    ServerError e;
    char buffer[4096];
    util()->formatStatus(buffer, sizeof buffer, st.get());
    e.text = QString::fromUtf8(buffer).trimmed();
    const intptr_t *v = st->getErrors();
    e.sqlCode = int(isc_sqlcode(reinterpret_cast<const ISC_STATUS *>(v)));
    // The vector is a run of kind and value pairs ended by isc_arg_end. A counted string takes
    // three entries, kind, length and pointer, so two more are skipped; stepping over one would
    // read the pointer as the next kind and lose the alignment of the walk.
    for (const intptr_t *p = v; *p != isc_arg_end;) {
        const intptr_t kind = *p++;
        if (kind == isc_arg_cstring) {
            p += 2;
            continue;
        }
        const intptr_t value = *p++;
        if (kind == isc_arg_gds && isLostCode(value))
            e.lost = true;
    }
    return e;
}

// Character set ids of the names a connection may ask for.
unsigned charsetId(const QByteArray &name)
{
    static const QHash<QByteArray, unsigned> ids{{"NONE", 0},      {"OCTETS", 1},     {"ASCII", 2},
                                                 {"UNICODE_FSS", 3}, {"UTF8", 4},      {"ISO8859_1", 21},
                                                 {"DOS866", 48},   {"WIN1250", 51},   {"WIN1251", 52},
                                                 {"WIN1252", 53},  {"KOI8R", 63}};
    return ids.value(name, kCsNone);
}

// Translates Firebird's charset names into those Qt's text converters know: WIN1251 drops its
// first three letters and becomes windows-1251. Names without a rule pass through unchanged.
QByteArray codecName(const QByteArray &charset)
{
    if (charset.startsWith("WIN125"))
        return "windows-" + charset.mid(3);
    if (charset == "DOS866")
        return "IBM866";
    if (charset == "KOI8R")
        return "KOI8-R";
    if (charset == "ISO8859_1")
        return "ISO-8859-1";
    return charset;
}

struct Options
{
    QByteArray charset = "UTF8";
    QByteArray role;
    int lockTimeout = 0;
};

// Reads "KEY=value" parts split at semicolons. Keys match in any letter case and spaces around key
// and value are dropped: "lock_timeout = 5;ISC_DPB_LC_CTYPE=win1251" gives a timeout of 5 and the
// charset WIN1251. Unknown keys are ignored, and a repeated key takes its last value.
Options parseOptions(const QString &text)
{
    Options o;
    for (const QString &part : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int eq = part.indexOf(QLatin1Char('='));
        // Passes over a part without "=" (index -1) and one with nothing before it (index 0).
        if (eq <= 0)
            continue;
        const QString key = part.left(eq).trimmed().toUpper();
        const QString value = part.mid(eq + 1).trimmed();
        // The charset is put in upper case because charsetId() and codecName() compare it with
        // upper case names.
        if (key == QLatin1String("ISC_DPB_LC_CTYPE"))
            o.charset = value.toUpper().toLatin1();
        else if (key == QLatin1String("ISC_DPB_SQL_ROLE_NAME"))
            o.role = value.toUtf8();
        else if (key == QLatin1String("LOCK_TIMEOUT"))
            o.lockTimeout = value.toInt();
    }
    return o;
}

// One field of a message: its type and where it lies in the buffer.
struct Field
{
    unsigned type = 0;  // without the nullable bit
    int subType = 0;
    int scale = 0;
    unsigned length = 0;
    unsigned charSet = 0;
    unsigned offset = 0;
    unsigned nullOffset = 0;
    // Leaves the offsets out: they follow from the fields before this one, so two equal fields may
    // lie in different places.
    bool sameShape(const Field &o) const
    {
        return type == o.type && subType == o.subType && scale == o.scale && length == o.length && charSet == o.charSet;
    }
};

// Copies the description of a message into plain structs, so that decoding a row needs no
// interface calls. Null metadata gives an empty list.
std::vector<Field> readFields(Status &st, IMessageMetadata *meta)
{
    std::vector<Field> fields;
    if (!meta)
        return fields;
    const unsigned n = meta->getCount(st.get());
    fields.resize(n);
    for (unsigned i = 0; i < n; ++i) {
        Field &f = fields[i];
        // The lowest bit of a type says that it may be null. It is cleared here so that types
        // compare directly with the SQL_ constants; bindParams() sets it again when it builds a
        // message.
        f.type = meta->getType(st.get(), i) & ~1u;
        f.subType = meta->getSubType(st.get(), i);
        f.scale = meta->getScale(st.get(), i);
        f.length = meta->getLength(st.get(), i);
        // The low byte is the character set; the bits above it carry the collation, which would
        // make the comparisons with the kCs ids fail.
        f.charSet = meta->getCharSet(st.get(), i) & 0xFF;
        f.offset = meta->getOffset(st.get(), i);
        f.nullOffset = meta->getNullOffset(st.get(), i);
    }
    return fields;
}

// Message buffers aligned for every field type.
class Buffer
{
public:
    // Rounds up to whole 8-byte units with at least one, so data() is never null, even for a
    // message of no bytes: 0 bytes give 1 unit, 13 give 2. The contents are zeroed, so earlier
    // values are gone after a resize.
    void resize(unsigned bytes) { m_data.assign(bytes / 8 + 1, 0); }
    unsigned char *data() { return reinterpret_cast<unsigned char *>(m_data.data()); }
    const unsigned char *data() const { return reinterpret_cast<const unsigned char *>(m_data.data()); }
    std::vector<ISC_INT64> &raw() { return m_data; }

private:
    std::vector<ISC_INT64> m_data;
};

// Copies instead of casting the pointer, which keeps reads from a byte buffer within the aliasing
// and alignment rules of C++.
template <class T> T load(const unsigned char *p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class T> void store(unsigned char *p, T v) { std::memcpy(p, &v, sizeof v); }

constexpr int kJulianOfZero = 2400001;  // Firebird's day 0 is 17 November 1858

// Day 0 becomes Julian day 2400001, and day 1 is 18 November 1858. Earlier dates have negative day
// numbers, which the signed sum handles.
QDate toDate(ISC_DATE d) { return QDate::fromJulianDay(qint64(d) + kJulianOfZero); }
// Firebird counts a time in units of a ten-thousandth of a second, Qt in milliseconds: 36000000
// units are 3600000 ms, one hour after midnight. The last digit, finer than a millisecond, is
// dropped.
QTime toTime(ISC_TIME t) { return QTime::fromMSecsSinceStartOfDay(int(t / 10)); }
ISC_DATE fromDate(const QDate &d) { return ISC_DATE(d.toJulianDay() - kJulianOfZero); }
ISC_TIME fromTime(const QTime &t) { return ISC_TIME(t.msecsSinceStartOfDay()) * 10; }

// Takes powers 0 to 18 from a table, which covers the scales of a 64-bit number; others go to
// std::pow.
double power10(int n)
{
    static const double table[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9,
                                   1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
    return n >= 0 && n <= 18 ? table[n] : std::pow(10.0, n);
}

// Writes a scaled integer as exact decimal text, without the rounding a double would bring. Raw
// 12345 with scale -2 gives 123.45. Callers pass a negative scale; scale 0 would leave a point at
// the end.
QString scaledText(qint64 raw, int scale)
{
    const bool negative = raw < 0;
    // Negated as unsigned, since the smallest qint64 has no positive counterpart and negating it
    // as signed would overflow.
    QString digits = QString::number(negative ? -(quint64)raw : (quint64)raw);
    const int places = -scale;
    // Puts zeros in front until one digit stands before the point: raw -5 with scale -2 has the
    // digits "5", becomes "005", then "0.05", and gets its sign back as -0.05.
    if (digits.size() <= places)
        digits = QString(places - digits.size() + 1, QLatin1Char('0')) + digits;
    digits.insert(digits.size() - places, QLatin1Char('.'));
    return negative ? QLatin1Char('-') + digits : digits;
}

// Bool counts as an integer here, so true can go into a numeric parameter as 1, and fitsSlot()
// lets integers into a BOOLEAN one.
bool isIntegral(int typeId)
{
    switch (typeId) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Char: case QMetaType::SChar:
    case QMetaType::UChar: case QMetaType::Long: case QMetaType::ULong: case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

bool isFloating(int typeId) { return typeId == QMetaType::Double || typeId == QMetaType::Float; }

// Qt's drivers bind a null text, byte array, date or time as NULL, not as an
// empty or made-up value.
bool isNullValue(const QVariant &v)
{
    // In Qt 6 this is true for a variant without a value, but not for one that holds a null
    // QString or an invalid date, so the types below are asked one by one.
    if (v.isNull())
        return true;
    switch (v.typeId()) {
    case QMetaType::QString:
        return v.toString().isNull();
    case QMetaType::QByteArray:
        return v.toByteArray().isNull();
    case QMetaType::QDate:
        return v.toDate().isNull();
    case QMetaType::QTime:
        return v.toTime().isNull();
    case QMetaType::QDateTime:
        return v.toDateTime().isNull();
    default:
        return false;
    }
}

// The Qt type that data() delivers for a column. The two must change together, since prepare()
// puts this type into the record and data() uses it for the typed null of a NULL column.
QMetaType columnType(const Field &f, QSql::NumericalPrecisionPolicy policy)
{
    switch (f.type) {
    case SQL_VARYING:
    case SQL_TEXT:
        return QMetaType(f.charSet == kCsOctets ? QMetaType::QByteArray : QMetaType::QString);
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        if (f.scale == 0)
            return QMetaType(f.type == SQL_INT64 ? QMetaType::LongLong : QMetaType::Int);
        // A scaled number is a double unless the caller asked for high precision; then it travels
        // as text, because a double holds about 15 to 17 significant digits and a 64-bit NUMERIC
        // can have more.
        return QMetaType(policy == QSql::HighPrecision ? QMetaType::QString : QMetaType::Double);
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return QMetaType(QMetaType::Double);
    case SQL_TYPE_DATE:
        return QMetaType(QMetaType::QDate);
    case SQL_TYPE_TIME:
        return QMetaType(QMetaType::QTime);
    case SQL_TIMESTAMP:
        return QMetaType(QMetaType::QDateTime);
    case SQL_BOOLEAN:
        return QMetaType(QMetaType::Bool);
    case SQL_BLOB:
        // Subtype 1 is Firebird's text blob, decoded with the connection's charset; other subtypes
        // are handed over as bytes.
        return QMetaType(f.subType == 1 ? QMetaType::QString : QMetaType::QByteArray);
    default:
        return QMetaType();
    }
}

} // namespace

class FbResult;

// One connection. It owns the attachment and the transaction begun by the caller, while the
// results own their statements and register here, so that the driver can empty them before it
// detaches. The sets hold plain pointers and own none of the results.
class FbDriver : public QSqlDriver
{
public:
    explicit FbDriver(QObject *parent = nullptr) : QSqlDriver(parent) {}
    ~FbDriver() override { shutdown(); }

    bool hasFeature(DriverFeature f) const override
    {
        // NamedPlaceholders is not reported, so Qt rewrites ":name" to "?" before it calls
        // prepare(), and the values arrive by position.
        switch (f) {
        case Transactions: case QuerySize: case BLOB: case Unicode: case PreparedQueries:
        case PositionalPlaceholders: case FinishQuery: case LowPrecisionNumbers:
            return true;
        default:
            return false;
        }
    }
    bool open(const QString &db, const QString &user, const QString &password, const QString &host, int port,
              const QString &options) override;
    void close() override;
    QSqlResult *createResult() const override;
    bool beginTransaction() override;
    bool commitTransaction() override;
    bool rollbackTransaction() override;
    QVariant handle() const override { return QVariant::fromValue(static_cast<void *>(m_att)); }
    QString escapeIdentifier(const QString &name, IdentifierType) const override
    {
        // A name that starts with a quote is taken as quoted already and left as it is. Otherwise
        // inner quotes are doubled: a"b becomes "a""b".
        QString n = name;
        if (!n.startsWith(QLatin1Char('"')))
            n = QLatin1Char('"') + n.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
        return n;
    }

    // What results share with their connection.
    IAttachment *attachment() const { return m_att; }
    ITransaction *transaction() const { return m_trans; }
    // A transaction of a statement's own; a read-only one for reads, which
    // the engine starts pre-committed, so that a read left half done holds
    // back no garbage collection.
    ITransaction *startOwnTransaction(Status &st, bool readOnly) const
    {
        const std::vector<unsigned char> &tpb = readOnly ? m_readTpb : m_tpb;
        return m_att->startTransaction(st.get(), unsigned(tpb.size()), tpb.data());
    }
    // The const results call encode() and decode() through a const driver, yet Qt's converters
    // keep state and convert in non-const calls; hence the mutable converters.
    QByteArray encode(const QString &s) const { return m_utf8 ? s.toUtf8() : m_encoder.encode(s); }
    QString decode(const char *p, int n) const
    {
        return m_utf8 ? QString::fromUtf8(p, n) : m_decoder.decode(QByteArrayView(p, n));
    }
    unsigned charset() const { return m_charsetId; }
    // Builds the error of a failed call; a lost attachment also closes the driver.
    QSqlError error(Status &st, const QString &what, QSqlError::ErrorType type) const;

    void attach(FbResult *r) const { m_results.insert(r); }
    void detach(FbResult *r) const { m_results.erase(r); }
    void cursorOpened(FbResult *r) const { m_cursors.insert(r); }
    void cursorClosed(FbResult *r) const { m_cursors.erase(r); }

private:
    void closeCursors();
    void shutdown();

    IAttachment *m_att = nullptr;
    ITransaction *m_trans = nullptr;
    // The parameter blocks are built once in open() and reused for each transaction, so the lock
    // timeout of a connection is fixed when it opens.
    std::vector<unsigned char> m_tpb;
    std::vector<unsigned char> m_readTpb;
    bool m_utf8 = true;
    unsigned m_charsetId = kCsUtf8;
    mutable QStringEncoder m_encoder;
    mutable QStringDecoder m_decoder;
    // The results alive on this connection. A result enters in its constructor and leaves in its
    // destructor, so it stays listed through close() and a new open().
    mutable std::set<FbResult *> m_results;
    mutable std::set<FbResult *> m_cursors;  // cursors open in m_trans
};

// One statement and its current row. Life runs prepare(), exec(), fetches, then closeCursor() or
// release(); after closeCursor() the statement stays prepared and can run again. A row stays
// readable after its cursor and transaction have ended, because data() reads m_outBuf and the
// blobs kept in m_blobs.
class FbResult final : public QSqlResult
{
public:
    explicit FbResult(const FbDriver *d) : QSqlResult(d) { d->attach(this); }
    ~FbResult() override
    {
        // The handles go first, while the driver can still be asked for; a driver already gone
        // leaves nothing to detach from.
        release();
        if (const FbDriver *d = drv())
            d->detach(this);
    }

    // Frees every handle (before the attachment goes away).
    void release();
    QList<QVariant> &values() { return boundValues(); }
    // Does what QSqlQuery::finish() does for a result: clears the error, leaves the row, closes
    // the cursor and makes the result inactive. The statement stays prepared for the next exec().
    void finishQuietly()
    {
        if (!isActive())
            return;
        // The error is reset only if one is held, which m_errorHeld tells without building an
        // empty QSqlError each time.
        if (m_errorHeld)
            setLastError(QSqlError());
        setAt(QSql::BeforeFirstRow);
        detachFromResultSet();
        setActive(false);
    }
    QStringList holderNames() const
    {
        QStringList names;
        for (int i = 0; i < boundValueCount(); ++i)
            names << boundValueName(i);
        return names;
    }
    // Closes the open cursor and ends a transaction of the result's own;
    // KeepRow reads what the current row still needs of the transaction first.
    void closeCursor(bool keepRow = false);

protected:
    QVariant data(int i) override;
    bool isNull(int i) override;
    bool reset(const QString &sql) override { return prepare(sql) && exec(); }
    bool prepare(const QString &sql) override;
    bool exec() override;
    bool fetch(int i) override;
    bool fetchNext() override;
    bool fetchFirst() override;
    bool fetchLast() override;
    int size() override;
    int numRowsAffected() override { return int(m_affected); }
    QSqlRecord record() const override { return isSelect() ? m_record : QSqlRecord(); }
    QVariant handle() const override { return QVariant::fromValue(static_cast<void *>(m_stmt)); }
    void detachFromResultSet() override { closeCursor(); }
    void setLastError(const QSqlError &e) override
    {
        m_errorHeld = e.isValid();
        QSqlResult::setLastError(e);
    }

private:
    const FbDriver *drv() const { return static_cast<const FbDriver *>(driver()); }
    // Builds the error from m_st, so it has to run before m_st is used for another call. It
    // returns false so that a caller can report and leave in one statement.
    bool failed(const QString &what, QSqlError::ErrorType type = QSqlError::StatementError)
    {
        setLastError(drv()->error(m_st, what, type));
        return false;
    }
    bool bindParams();
    bool fitsSlot(const Field &slot, const QVariant &v, const QByteArray &bytes) const;
    Field slotFor(const QVariant &v, const Field &declared, QByteArray &bytes) const;
    bool writeParam(unsigned i, const QVariant &v, const QByteArray &bytes);
    void endOwnTransaction(bool commit);
    bool readBlob(ISC_QUAD id, QByteArray &data);
    QByteArray blob(size_t i);
    bool keepBlobs();
    bool refuseBackward(int row);
    int countRows();

    Status m_st;
    IStatement *m_stmt = nullptr;
    unsigned m_type = 0;
    // Tells a statement read through a cursor from one that is executed and may return a single
    // row. It differs from isSelect(), which is true for both as soon as there are output columns.
    bool m_cursorStatement = false;
    IMessageMetadata *m_outMeta = nullptr;
    std::vector<Field> m_out;
    Buffer m_outBuf;
    // The blobs of the current row read so far: a blob is read in the
    // transaction of its row, so those still needed are read before it ends.
    std::vector<std::optional<QByteArray>> m_blobs;
    bool m_hasBlobs = false;
    IMessageMetadata *m_declaredIn = nullptr;  // the statement's own parameter types
    std::vector<Field> m_declared;
    IMessageMetadata *m_inMeta = nullptr;      // the shape the values are sent in
    std::vector<Field> m_in;
    Buffer m_inBuf;
    // The encoded text or bytes of each parameter, made while the shapes are chosen and reused
    // when the message is written.
    std::vector<QByteArray> m_bytes;
    IResultSet *m_cursor = nullptr;
    ITransaction *m_tra = nullptr;  // the transaction the open work runs in
    // True when m_tra was started by exec() for this statement alone and has to be ended here;
    // false when m_tra is the driver's.
    bool m_ownTra = false;
    bool m_rowPending = false;      // the one row of an executed statement
    // Set while the single row of an executed statement is the current one, so that the next fetch
    // ends the result.
    bool m_hasRow = false;
    QSqlRecord m_record;
    QString m_sql;
    qint64 m_affected = -1;
    qint64 m_fetched = 0;  // rows read so far: the current one is m_fetched - 1
    // After countRows() fails this is -1, which also keeps size() from asking the server again.
    int m_size = -2;  // -2 not known yet
    bool m_errorHeld = false;
};

// ---- driver

QSqlError FbDriver::error(Status &st, const QString &what, QSqlError::ErrorType type) const
{
    const ServerError e = readError(st);
    // The connection is only marked closed here, and its handles stay until close() or open(). A
    // result may be in the middle of a call, so freeing its statement at this point would pull it
    // away from under that call.
    if (e.lost) {
        type = QSqlError::ConnectionError;
        const_cast<FbDriver *>(this)->setOpen(false);
    }
    return QSqlError(what, e.text, type, QString::number(e.sqlCode));
}

bool FbDriver::open(const QString &db, const QString &user, const QString &password, const QString &host, int port,
                    const QString &options)
{
    // An attachment lost while open (isOpen() false since) still has its
    // handles and maybe a transaction: released whatever the state.
    close();
    const Options o = parseOptions(options);
    m_charsetId = charsetId(o.charset);
    // Text under these three ids is converted as UTF-8 by Qt itself; the others need the encoder
    // and decoder made below.
    m_utf8 = m_charsetId == kCsUtf8 || m_charsetId == kCsUnicodeFss || m_charsetId == kCsNone;
    if (!m_utf8) {
        m_encoder = QStringEncoder(codecName(o.charset).constData());
        m_decoder = QStringDecoder(codecName(o.charset).constData());
    }
    QString name = db;
    // Builds the server form of the name: host srv, port 3051 and base.fdb give
    // "srv/3051:base.fdb", and port 0 leaves out the "/3051". Without a host the name is used as
    // given.
    if (!host.isEmpty())
        name = host + (port > 0 ? QLatin1Char('/') + QString::number(port) : QString()) + QLatin1Char(':') + db;

    Status st;
    IXpbBuilder *dpb = util()->getXpbBuilder(st.get(), IXpbBuilder::DPB, nullptr, 0);
    // Tells the engine that the strings of this block are UTF-8, as they are encoded below.
    // Without it a path or user name outside ASCII would be read in the system's charset.
    dpb->insertTag(st.get(), isc_dpb_utf8_filename);
    if (!user.isEmpty())
        dpb->insertString(st.get(), isc_dpb_user_name, user.toUtf8().constData());
    if (!password.isEmpty())
        dpb->insertString(st.get(), isc_dpb_password, password.toUtf8().constData());
    dpb->insertString(st.get(), isc_dpb_lc_ctype, o.charset.constData());
    if (!o.role.isEmpty())
        dpb->insertString(st.get(), isc_dpb_sql_role_name, o.role.constData());
    dpb->insertInt(st.get(), isc_dpb_sql_dialect, 3);
    const QByteArray path = name.toUtf8();
    m_att = provider()->attachDatabase(st.get(), path.constData(), dpb->getBufferLength(st.get()),
                                       dpb->getBuffer(st.get()));
    // The builder owns the buffer handed to attachDatabase(), so it may go only after that call.
    dpb->dispose();
    if (st.failed()) {
        m_att = nullptr;
        setLastError(error(st, QStringLiteral("Error opening database"), QSqlError::ConnectionError));
        setOpenError(true);
        return false;
    }

    // Read committed over record versions: readers never wait, and a locked
    // row answers after the lock wait (at once when it is 0).
    IXpbBuilder *tpb = util()->getXpbBuilder(st.get(), IXpbBuilder::TPB, nullptr, 0);
    tpb->insertTag(st.get(), isc_tpb_write);
    tpb->insertTag(st.get(), isc_tpb_read_committed);
    tpb->insertTag(st.get(), isc_tpb_rec_version);
    // The timeout picks the lock behaviour: 0 answers a locked row at once, 5 waits up to five
    // seconds, and a negative number waits without a limit, since the wait tag is then sent
    // without a timeout.
    if (o.lockTimeout == 0) {
        tpb->insertTag(st.get(), isc_tpb_nowait);
    } else {
        tpb->insertTag(st.get(), isc_tpb_wait);
        if (o.lockTimeout > 0)
            tpb->insertInt(st.get(), isc_tpb_lock_timeout, o.lockTimeout);
    }
    const unsigned char *b = tpb->getBuffer(st.get());
    // Copied out of the builder, whose buffer ends with dispose().
    m_tpb.assign(b, b + tpb->getBufferLength(st.get()));
    tpb->dispose();
    IXpbBuilder *readTpb = util()->getXpbBuilder(st.get(), IXpbBuilder::TPB, nullptr, 0);
    readTpb->insertTag(st.get(), isc_tpb_read);
    readTpb->insertTag(st.get(), isc_tpb_read_committed);
    readTpb->insertTag(st.get(), isc_tpb_rec_version);
    readTpb->insertTag(st.get(), isc_tpb_nowait);
    b = readTpb->getBuffer(st.get());
    m_readTpb.assign(b, b + readTpb->getBufferLength(st.get()));
    readTpb->dispose();

    setOpen(true);
    setOpenError(false);
    return true;
}

// Closes the cursors of the shared transaction just before it ends. Each result first reads the
// blobs its current row still lacks, so the caller can go on reading that row after a commit or
// rollback.
void FbDriver::closeCursors()
{
    // A copy, because closeCursor() calls cursorClosed(), which erases from m_cursors and would
    // invalidate the iterator of the loop.
    const std::set<FbResult *> open = m_cursors;
    for (FbResult *r : open)
        r->closeCursor(true);
    m_cursors.clear();
}

// Frees everything in the order of dependence: statements and cursors, then the transaction, then
// the attachment. An open transaction is rolled back, never committed. It can be called again, as
// each handle is nulled once it is gone.
void FbDriver::shutdown()
{
    const std::set<FbResult *> all = m_results;
    for (FbResult *r : all)
        r->release();
    m_cursors.clear();
    Status st;
    if (m_trans) {
        m_trans->rollback(st.get());
        // A successful rollback or detach gives up the interface itself. After a failed one the
        // reference is still held and has to be released by hand; the same pattern follows commit,
        // close and free in the rest of the code.
        if (st.failed())
            m_trans->release();
        m_trans = nullptr;
    }
    if (m_att) {
        m_att->detach(st.get());
        if (st.failed())
            m_att->release();
        m_att = nullptr;
    }
}

void FbDriver::close()
{
    shutdown();
    setOpen(false);
    setOpenError(false);
}

QSqlResult *FbDriver::createResult() const { return new FbResult(this); }

// Starts the transaction that later statements share until it is committed or rolled back. A
// second begin is refused rather than nested.
bool FbDriver::beginTransaction()
{
    if (!m_att || !isOpen()) {
        setLastError(QSqlError(QStringLiteral("Database not open"), QString(), QSqlError::ConnectionError));
        return false;
    }
    if (m_trans) {
        setLastError(QSqlError(QStringLiteral("A transaction is already active"), QString(),
                               QSqlError::TransactionError));
        return false;
    }
    Status st;
    m_trans = startOwnTransaction(st, false);
    if (st.failed()) {
        m_trans = nullptr;
        setLastError(error(st, QStringLiteral("Could not start transaction"), QSqlError::TransactionError));
        return false;
    }
    return true;
}

bool FbDriver::commitTransaction()
{
    if (!m_trans) {
        setLastError(QSqlError(QStringLiteral("No transaction is active"), QString(), QSqlError::TransactionError));
        return false;
    }
    // Cursors close before the commit and stay closed if it fails, so a caller cannot go on
    // fetching from them after the error.
    closeCursors();
    Status st;
    m_trans->commit(st.get());
    if (st.failed()) {
        // Still active: the caller rolls it back.
        setLastError(error(st, QStringLiteral("Unable to commit transaction"), QSqlError::TransactionError));
        // With the connection lost there is nothing left to roll back on the server, so the handle
        // is dropped at once.
        if (!isOpen()) {
            m_trans->release();
            m_trans = nullptr;
        }
        return false;
    }
    m_trans = nullptr;
    return true;
}

bool FbDriver::rollbackTransaction()
{
    if (!m_trans) {
        setLastError(QSqlError(QStringLiteral("No transaction is active"), QString(), QSqlError::TransactionError));
        return false;
    }
    closeCursors();
    Status st;
    m_trans->rollback(st.get());
    const bool ok = !st.failed();
    if (!ok) {
        setLastError(error(st, QStringLiteral("Unable to rollback transaction"), QSqlError::TransactionError));
        // Unlike a failed commit, a failed rollback gives the transaction up: the handle goes and
        // a new transaction can begin, while the caller still gets false.
        m_trans->release();
    }
    m_trans = nullptr;
    return ok;
}

// ---- result

void FbResult::endOwnTransaction(bool commit)
{
    // Leaves the driver's transaction alone: for a shared one only the pointer is forgotten. A
    // commit that fails is followed by a rollback, so the statement's transaction does not stay
    // open.
    if (m_ownTra && m_tra) {
        Status st;
        if (commit)
            m_tra->commit(st.get());
        if (!commit || st.failed()) {
            // A status of its own, since st still holds the outcome of the commit.
            Status rb;
            m_tra->rollback(rb.get());
            if (rb.failed())
                m_tra->release();
        }
    }
    m_tra = nullptr;
    m_ownTra = false;
}

void FbResult::closeCursor(bool keepRow)
{
    // This has to come first: a blob can be opened only while m_tra is set, and
    // endOwnTransaction() clears it below. With no current row there is nothing to keep.
    if (m_cursor && keepRow && at() >= 0)
        keepBlobs();
    if (m_cursor) {
        Status st;
        m_cursor->close(st.get());
        if (st.failed())
            m_cursor->release();
        m_cursor = nullptr;
        if (const FbDriver *d = drv())
            d->cursorClosed(this);
    }
    m_rowPending = false;
    m_hasRow = false;
    endOwnTransaction(true);
}

// Returns the result to the state before prepare(). The cursor closes before the statement it came
// from, and the emptied field lists make data() and isNull() answer as for a missing column.
void FbResult::release()
{
    closeCursor();
    for (IMessageMetadata **m : {&m_outMeta, &m_declaredIn, &m_inMeta}) {
        if (*m)
            (*m)->release();
        *m = nullptr;
    }
    if (m_stmt) {
        Status st;
        m_stmt->free(st.get());
        if (st.failed())
            m_stmt->release();
        m_stmt = nullptr;
    }
    m_out.clear();
    m_in.clear();
    m_declared.clear();
}

bool FbResult::prepare(const QString &sql)
{
    // Frees the previous statement before the connection is checked, so even a refused prepare
    // leaves no old statement behind to be executed by mistake.
    release();
    setActive(false);
    setAt(QSql::BeforeFirstRow);
    const FbDriver *d = drv();
    if (!d || !d->attachment() || !d->isOpen()) {
        setLastError(QSqlError(QStringLiteral("Database not open"), QString(), QSqlError::ConnectionError));
        return false;
    }
    m_sql = sql;
    // Parsing needs a transaction: the open one, or a short one of its own.
    ITransaction *tra = d->transaction();
    const bool own = !tra;
    if (own) {
        tra = d->startOwnTransaction(m_st, true);
        if (m_st.failed())
            return failed(QStringLiteral("Could not start transaction"), QSqlError::TransactionError);
    }
    const QByteArray text = d->encode(sql);
    m_stmt = d->attachment()->prepare(m_st.get(), tra, unsigned(text.size()), text.constData(), 3,
                                      IStatement::PREPARE_PREFETCH_METADATA);
    bool ok = !m_st.failed();
    QSqlError err;
    if (!ok) {
        m_stmt = nullptr;
        // The error is taken now and set further down, after the short transaction has been ended.
        err = d->error(m_st, QStringLiteral("Unable to prepare statement"), QSqlError::StatementError);
    }
    if (own) {
        // The prepared statement does not depend on the transaction it was parsed in, so that one
        // ends here whether the parsing worked or not.
        Status st;
        tra->commit(st.get());
        if (st.failed())
            tra->release();
    }
    if (!ok) {
        setLastError(err);
        return false;
    }
    m_type = m_stmt->getType(m_st.get());
    m_outMeta = m_stmt->getOutputMetadata(m_st.get());
    m_declaredIn = m_stmt->getInputMetadata(m_st.get());
    if (m_st.failed())
        return failed(QStringLiteral("Unable to describe statement"));
    m_out = readFields(m_st, m_outMeta);
    m_outBuf.resize(m_outMeta->getMessageLength(m_st.get()));
    m_declared = readFields(m_st, m_declaredIn);
    m_in = m_declared;
    // Until a value needs another shape, the values travel in the declared one. Both pointers then
    // name the same object, and addRef() gives each its own reference, because release() and
    // bindParams() release them separately.
    m_inMeta = m_declaredIn;
    m_inMeta->addRef();
    m_inBuf.resize(m_inMeta->getMessageLength(m_st.get()));
    m_cursorStatement = m_type == isc_info_sql_stmt_select || m_type == isc_info_sql_stmt_select_for_upd;
    m_hasBlobs = std::any_of(m_out.begin(), m_out.end(), [](const Field &f) { return f.type == SQL_BLOB; });
    m_blobs.assign(m_out.size(), std::nullopt);

    m_record.clear();
    const QSql::NumericalPrecisionPolicy policy = numericalPrecisionPolicy();
    for (unsigned i = 0; i < m_out.size(); ++i) {
        const char *alias = m_outMeta->getAlias(m_st.get(), i);
        const char *relation = m_outMeta->getRelation(m_st.get(), i);
        // The alias wins over the column's own name, so "select ID as N" gives a field called N.
        QSqlField f(QString::fromUtf8(alias && *alias ? alias : m_outMeta->getField(m_st.get(), i)),
                    columnType(m_out[i], policy), QString::fromUtf8(relation ? relation : ""));
        f.setLength(int(m_out[i].length));
        // Firebird's scale counts decimals as a negative number: a NUMERIC(9,2) column has scale
        // -2 and gets precision 2.
        f.setPrecision(-m_out[i].scale);
        f.setRequiredStatus(m_outMeta->isNullable(m_st.get(), i) ? QSqlField::Optional : QSqlField::Required);
        m_record.append(f);
    }
    // Output columns make a select for Qt, so EXECUTE PROCEDURE with output values can be read
    // with next() like a query, though it has no cursor.
    setSelect(!m_out.empty());
    return true;
}

bool FbResult::exec()
{
    // Ends the previous run first. Its cursor, and a transaction of its own, would otherwise still
    // be open when the statement starts again.
    closeCursor();
    setActive(false);
    setAt(QSql::BeforeFirstRow);
    m_affected = -1;
    m_fetched = 0;
    m_size = -2;
    const FbDriver *d = drv();
    if (!m_stmt || !d || !d->isOpen()) {
        setLastError(QSqlError(QStringLiteral("No statement prepared"), QString(), QSqlError::StatementError));
        return false;
    }
    g_statementsRun.fetch_add(1, std::memory_order_relaxed);
    m_tra = d->transaction();
    if (!m_tra) {
        // Only a plain select gets the read-only transaction. A select for update, like the other
        // statement types, needs one that can write.
        m_tra = d->startOwnTransaction(m_st, m_type == isc_info_sql_stmt_select);
        if (m_st.failed()) {
            m_tra = nullptr;
            return failed(QStringLiteral("Could not start transaction"), QSqlError::TransactionError);
        }
        m_ownTra = true;
    }
    // The transaction has to be chosen before the values are bound, because writeParam() creates
    // blobs in m_tra. Rolling back on failure also discards the blobs already created.
    if (!bindParams()) {
        endOwnTransaction(false);
        return false;
    }
    if (m_cursorStatement) {
        m_cursor = m_stmt->openCursor(m_st.get(), m_tra, m_inMeta, m_inBuf.data(), m_outMeta, 0);
        if (m_st.failed()) {
            m_cursor = nullptr;
            // The error is stored before the rollback, so the caller sees why the query failed and
            // not what the clean-up met.
            failed(QStringLiteral("Unable to execute query"));
            endOwnTransaction(false);
            return false;
        }
        // A cursor in a transaction of its own is not registered, because the driver's commit and
        // rollback do not touch it.
        if (!m_ownTra)
            d->cursorOpened(this);
    } else {
        // Fills m_outBuf straight away when the statement returns values; fetchNext() then just
        // steps onto that row without asking the server.
        m_stmt->execute(m_st.get(), m_tra, m_inMeta, m_inBuf.data(), m_out.empty() ? nullptr : m_outMeta,
                        m_out.empty() ? nullptr : m_outBuf.data());
        if (m_st.failed()) {
            failed(QStringLiteral("Unable to execute query"));
            endOwnTransaction(false);
            return false;
        }
        m_affected = qint64(m_stmt->getAffectedRecords(m_st.get()));
        m_rowPending = !m_out.empty();
        // The returned row outlives the transaction (the caller may commit
        // before reading it): its blobs are read now.
        m_blobs.assign(m_out.size(), std::nullopt);
        if (m_rowPending && !keepBlobs()) {
            endOwnTransaction(false);
            return false;
        }
        endOwnTransaction(true);
    }
    setActive(true);
    return true;
}

// Tells whether a value can be written into a slot as it is. On false bindParams() looks for
// another shape and lets the server convert. CHAR has no case, so values for it go as VARYING,
// which carries its own length and needs no padding.
bool FbResult::fitsSlot(const Field &slot, const QVariant &v, const QByteArray &bytes) const
{
    const int t = v.typeId();
    switch (slot.type) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: {
        if (!isIntegral(t) && !isFloating(t))
            return false;
        // Checked in the units that are stored. A SMALLINT slot with scale -2 takes 327.67 as
        // 32767, but 400 would be 40000 and is refused, so it goes in a wider shape.
        const double scaled = isFloating(t) ? v.toDouble() * power10(-slot.scale)
                                            : double(v.toLongLong()) * power10(-slot.scale);
        // The 64-bit limit stays a little under 2^63, about 9.223e18, so the rounding in
        // writeParam() cannot leave the range of qint64.
        const double limit = slot.type == SQL_SHORT ? 32767.0 : slot.type == SQL_LONG ? 2147483647.0 : 9.2e18;
        // NaN and infinity have no integer form; refused here, they travel as a double.
        return std::isfinite(scaled) && std::fabs(scaled) <= limit;
    }
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return isIntegral(t) || isFloating(t);
    case SQL_VARYING:
        // Lengths are in encoded bytes, not characters. Bytes go into a slot without a charset, so
        // that the server does not take them for text of some other charset.
        if (t == QMetaType::QByteArray)
            return (slot.charSet == kCsOctets || slot.charSet == kCsNone) && bytes.size() <= int(slot.length);
        return t == QMetaType::QString && slot.charSet != kCsOctets && bytes.size() <= int(slot.length);
    case SQL_TYPE_DATE:
        return t == QMetaType::QDate || t == QMetaType::QDateTime;
    case SQL_TYPE_TIME:
        return t == QMetaType::QTime;
    case SQL_TIMESTAMP:
        return t == QMetaType::QDateTime || t == QMetaType::QDate;
    case SQL_BOOLEAN:
        return isIntegral(t);
    case SQL_BLOB:
        return t == QMetaType::QString || t == QMetaType::QByteArray;
    default:
        return false;
    }
}

// The shape a value travels in when the statement's own type does not take it;
// the server converts it to the parameter's type (or says why it cannot).
Field FbResult::slotFor(const QVariant &v, const Field &declared, QByteArray &bytes) const
{
    Field f;
    switch (v.typeId()) {
    case QMetaType::QByteArray:
        // Filled here as well as by the caller, so bytes holds exactly what the returned length
        // was measured on.
        bytes = v.toByteArray();
        if (bytes.size() > kMaxVarying) {
            f.type = SQL_BLOB;
            f.length = sizeof(ISC_QUAD);
        } else {
            f.type = SQL_VARYING;
            // For a binary parameter the slot is OCTETS too; for others NONE passes the bytes on
            // without naming a charset.
            f.charSet = declared.charSet == kCsOctets ? kCsOctets : kCsNone;
            f.length = unsigned(qMax(int(bytes.size()), 1));
        }
        return f;
    case QMetaType::Int: case QMetaType::Short: case QMetaType::UShort: case QMetaType::Char:
    case QMetaType::SChar: case QMetaType::UChar:
        f.type = SQL_LONG;
        f.length = 4;
        return f;
    // An unsigned 32-bit value can be above 2147483647, so it takes the 64-bit slot.
    case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong: case QMetaType::Long:
    case QMetaType::ULong:
        f.type = SQL_INT64;
        f.length = 8;
        return f;
    case QMetaType::Double:
    case QMetaType::Float:
        f.type = SQL_DOUBLE;
        f.length = 8;
        return f;
    case QMetaType::Bool:
        f.type = SQL_BOOLEAN;
        f.length = 1;
        return f;
    case QMetaType::QDate:
        f.type = SQL_TYPE_DATE;
        f.length = 4;
        return f;
    case QMetaType::QTime:
        f.type = SQL_TYPE_TIME;
        f.length = 4;
        return f;
    case QMetaType::QDateTime:
        f.type = SQL_TIMESTAMP;
        f.length = 8;
        return f;
    default:
        break;
    }
    // Types without a case above travel as their text, in the connection's charset.
    bytes = drv()->encode(v.toString());
    if (bytes.size() > kMaxVarying) {
        f.type = SQL_BLOB;
        f.subType = 1;
        f.charSet = drv()->charset();
        f.length = sizeof(ISC_QUAD);
        return f;
    }
    f.type = SQL_VARYING;
    f.charSet = drv()->charset();
    // As wide as the parameter's own text, so that later values fit the same shape.
    const bool text = declared.type == SQL_VARYING || declared.type == SQL_TEXT;
    // For a parameter declared with 40 bytes, a 3-byte text gets a slot of 40 and a 50-byte one a
    // slot of 50, which leaves it to the server to judge the excess. Empty text still gets 1 byte.
    // Without the declared width each longer value would force a new message.
    f.length = unsigned(std::max({int(bytes.size()), 1, text && declared.charSet != kCsOctets ? int(declared.length) : 0}));
    return f;
}

// Works in two passes: the first picks a shape for each value, the second writes them. Writing at
// once would not do, because one changed field moves the offsets of those after it and the buffer
// is made anew. The shape stays for the next exec(), so repeated runs with similar values skip the
// rebuilding.
bool FbResult::bindParams()
{
    const QList<QVariant> &values = boundValues();
    const unsigned n = unsigned(m_in.size());
    m_bytes.resize(n);
    std::vector<Field> wanted = m_in;
    bool reshape = false;
    for (unsigned i = 0; i < n; ++i) {
        // A parameter with no value bound to it is sent as NULL.
        const QVariant v = i < unsigned(values.size()) ? values.at(int(i)) : QVariant();
        QByteArray &bytes = m_bytes[i];
        bytes.clear();
        if (isNullValue(v))
            continue;
        // Text for a BLOB slot is not encoded here, as fitsSlot() has no length to check;
        // writeParam() encodes it when it fills the blob.
        if (v.typeId() == QMetaType::QString && m_in[i].type != SQL_BLOB)
            bytes = drv()->encode(v.toString());
        else if (v.typeId() == QMetaType::QByteArray)
            bytes = v.toByteArray();
        if (!fitsSlot(m_in[i], v, bytes)) {
            // The declared type is tried again first, so a slot widened earlier can go back. After
            // "12" was sent as text to an INTEGER parameter, the number 12 does not fit the
            // VARYING slot and returns to the declared one.
            Field f = fitsSlot(m_declared[i], v, bytes) && m_declared[i].type != SQL_TEXT ? m_declared[i]
                                                                                          : slotFor(v, m_declared[i], bytes);
            if (!f.sameShape(m_in[i])) {
                wanted[i] = f;
                reshape = true;
            }
        }
    }
    if (reshape) {
        IMetadataBuilder *b = m_declaredIn->getBuilder(m_st.get());
        if (m_st.failed())
            return failed(QStringLiteral("Unable to bind values"));
        for (unsigned i = 0; i < n; ++i) {
            const Field &f = wanted[i];
            // The null bit is set on each field, whatever the statement declared, so that later
            // runs can send a NULL in the same shape.
            b->setType(m_st.get(), i, f.type | 1);
            b->setSubType(m_st.get(), i, f.subType);
            b->setLength(m_st.get(), i, f.length);
            b->setScale(m_st.get(), i, f.scale);
            b->setCharSet(m_st.get(), i, f.charSet);
        }
        IMessageMetadata *meta = b->getMetadata(m_st.get());
        b->release();
        if (m_st.failed())
            return failed(QStringLiteral("Unable to bind values"));
        m_inMeta->release();
        m_inMeta = meta;
        // Read back from the new message, because only the built metadata knows the offsets. The
        // buffer comes out zeroed, and the second pass writes all fields again.
        m_in = readFields(m_st, m_inMeta);
        m_inBuf.resize(m_inMeta->getMessageLength(m_st.get()));
    }
    for (unsigned i = 0; i < n; ++i) {
        const QVariant v = i < unsigned(values.size()) ? values.at(int(i)) : QVariant();
        if (!writeParam(i, v, m_bytes[i]))
            return false;
    }
    return true;
}

// Writes one value at the place its field has in the message. bindParams() has already made the
// slot fit, so the numbers are not checked for range again here.
bool FbResult::writeParam(unsigned i, const QVariant &v, const QByteArray &bytes)
{
    const Field &f = m_in[i];
    unsigned char *buf = m_inBuf.data();
    const bool null = isNullValue(v);
    // The indicator is written for each value, also for a present one, since the buffer may still
    // hold the -1 of the run before.
    store<short>(buf + f.nullOffset, null ? -1 : 0);
    if (null)
        return true;
    unsigned char *p = buf + f.offset;
    const int t = v.typeId();
    switch (f.type) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: {
        qint64 raw;
        // Rounds instead of cutting off: 1.15 times 100 is 114.99999999999999 as a double and has
        // to be stored as 115.
        if (isFloating(t))
            raw = std::llround(v.toDouble() * power10(-f.scale));
        else
            raw = v.toLongLong() * qint64(power10(-f.scale));
        if (f.type == SQL_SHORT)
            store<ISC_SHORT>(p, ISC_SHORT(raw));
        else if (f.type == SQL_LONG)
            store<ISC_LONG>(p, ISC_LONG(raw));
        else
            store<ISC_INT64>(p, raw);
        return true;
    }
    case SQL_FLOAT:
        store<float>(p, v.toFloat());
        return true;
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        store<double>(p, v.toDouble());
        return true;
    case SQL_VARYING:
        // A VARYING starts with its length in two bytes, followed by the text; the rest of the
        // slot is left as it was and is not read.
        store<ISC_USHORT>(p, ISC_USHORT(bytes.size()));
        std::memcpy(p + 2, bytes.constData(), size_t(bytes.size()));
        return true;
    case SQL_TYPE_DATE:
        store<ISC_DATE>(p, fromDate(t == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate()));
        return true;
    case SQL_TYPE_TIME:
        store<ISC_TIME>(p, fromTime(v.toTime()));
        return true;
    case SQL_TIMESTAMP: {
        // A plain date becomes the start of that day. The date and clock reading are sent as they
        // stand, without a time zone conversion.
        const QDateTime dt = t == QMetaType::QDate ? v.toDate().startOfDay() : v.toDateTime();
        store<ISC_DATE>(p, fromDate(dt.date()));
        store<ISC_TIME>(p + sizeof(ISC_DATE), fromTime(dt.time()));
        return true;
    }
    case SQL_BOOLEAN:
        store<FB_BOOLEAN>(p, v.toLongLong() != 0 ? FB_TRUE : FB_FALSE);
        return true;
    case SQL_BLOB: {
        const QByteArray data = t == QMetaType::QByteArray ? v.toByteArray() : drv()->encode(v.toString());
        ISC_QUAD id{};
        // The blob is filled on the server first, and the message carries just its id. It belongs
        // to m_tra, the transaction the statement itself runs in.
        IBlob *blob = drv()->attachment()->createBlob(m_st.get(), m_tra, &id, 0, nullptr);
        if (m_st.failed())
            return failed(QStringLiteral("Unable to create BLOB"));
        // Sent in pieces because a segment's length is limited to 16 bits: 70000 bytes go as
        // 32768, 32768 and 4464. An empty value writes no segment and gives an empty blob, not
        // NULL.
        for (qsizetype at = 0; at < data.size() && !m_st.failed(); at += 32768) {
            const qsizetype n = qMin<qsizetype>(32768, data.size() - at);
            blob->putSegment(m_st.get(), unsigned(n), data.constData() + at);
        }
        if (m_st.failed()) {
            failed(QStringLiteral("Unable to write BLOB"));
            // cancel() gets its own status; the error of the write has been stored just above.
            Status st;
            blob->cancel(st.get());
            if (st.failed())
                blob->release();
            return false;
        }
        blob->close(m_st.get());
        if (m_st.failed()) {
            blob->release();
            return failed(QStringLiteral("Unable to write BLOB"));
        }
        store<ISC_QUAD>(p, id);
        return true;
    }
    default:
        setLastError(QSqlError(QStringLiteral("Unsupported parameter type %1").arg(f.type), QString(),
                               QSqlError::StatementError));
        return false;
    }
}

// Moves one row on, from the buffer of an executed statement or from the cursor. The cursor is
// closed as soon as the rows end or a fetch fails, which also ends a transaction of the
// statement's own without waiting for finish().
bool FbResult::fetchNext()
{
    if (m_rowPending) {
        m_rowPending = false;
        m_hasRow = true;
        m_fetched = 1;
        setAt(0);
        return true;
    }
    if (!m_cursor) {
        if (m_hasRow)  // past the one row of an executed statement
            closeCursor();
        return false;
    }
    const int r = m_cursor->fetchNext(m_st.get(), m_outBuf.data());
    if (r == IStatus::RESULT_OK) {
        ++m_fetched;
        // The ids in the new row name other blobs, so what was read for the row before is
        // forgotten.
        m_blobs.assign(m_out.size(), std::nullopt);
        setAt(int(m_fetched - 1));
        return true;
    }
    if (r != IStatus::RESULT_NO_DATA || m_st.failed())
        failed(QStringLiteral("Could not fetch next item"));
    else
        m_size = int(m_fetched);
    closeCursor();
    return false;
}

// The cursor reads forward only; a row already passed is not there any more.
bool FbResult::refuseBackward(int row)
{
    const QString text = QStringLiteral("Results are read forward only: row %1 was passed; run the query again to "
                                        "read it again")
                             .arg(row);
    qCWarning(lcDatabase, "%s: %s", qPrintable(text), qPrintable(m_sql));
    setLastError(QSqlError(text, QString(), QSqlError::StatementError));
    return false;
}

bool FbResult::fetch(int i)
{
    if (i < 0)
        return false;
    // Asking for the current row again is fine, as it is still in the buffer; any other row below
    // m_fetched has been overwritten.
    if (i == at())
        return true;
    if (i < m_fetched)
        return refuseBackward(i);
    // Reads and drops the rows between: with 2 rows read, fetch(4) calls fetchNext() three times
    // and stops on row 4.
    while (m_fetched <= i)
        if (!fetchNext())
            return false;
    return true;
}

bool FbResult::fetchFirst()
{
    // Once rows have been read this works only while row 0 is still the current one; otherwise
    // fetch(0) refuses.
    return m_fetched == 0 ? fetchNext() : fetch(0);
}

bool FbResult::fetchLast()
{
    if (m_rowPending)
        return fetchNext();
    if (!m_cursor) {
        if (at() >= 0)  // on the one row of an executed statement, or on the last row
            return true;
        return m_fetched == 0 ? false : refuseBackward(int(m_fetched - 1));
    }
    // Read to the end, keeping the last row and what it needs of the
    // transaction, which ends with the cursor.
    std::vector<ISC_INT64> last = m_outBuf.raw();
    bool moved = false;
    // Each row is saved, as the last call, which finds no more rows, is handed the same buffer.
    // The blobs of passed rows are never read.
    while (m_cursor->fetchNext(m_st.get(), m_outBuf.data()) == IStatus::RESULT_OK) {
        ++m_fetched;
        last = m_outBuf.raw();
        moved = true;
    }
    // The loop ends the same way for the end of the data and for a failure; the status tells them
    // apart.
    if (m_st.failed()) {
        failed(QStringLiteral("Could not fetch next item"));
        closeCursor();
        return false;
    }
    m_size = int(m_fetched);
    m_outBuf.raw() = last;
    // No row came and none is current: an empty result gives false without an error, while rows
    // already passed are reported as such.
    if (!moved && at() < 0) {
        closeCursor();
        return m_fetched == 0 ? false : refuseBackward(int(m_fetched - 1));
    }
    // When no further row came, the current row was already the last, and its blobs read so far
    // stay valid.
    if (moved)
        m_blobs.assign(m_out.size(), std::nullopt);
    setAt(int(m_fetched - 1));
    // Has to run before closeCursor(), which may end the transaction that the blobs are read in.
    const bool ok = keepBlobs();
    closeCursor();
    return ok;
}

// Reads a whole blob into memory. It uses a status of its own, so m_st keeps the outcome of the
// fetch or execute that called for it.
bool FbResult::readBlob(ISC_QUAD id, QByteArray &data)
{
    const FbDriver *d = drv();
    data.clear();
    if (!m_tra) {
        setLastError(QSqlError(QStringLiteral("Unable to open BLOB: its transaction has ended"), QString(),
                               QSqlError::StatementError));
        return false;
    }
    Status st;
    IBlob *blob = d->attachment()->openBlob(st.get(), m_tra, &id, 0, nullptr);
    if (st.failed()) {
        setLastError(d->error(st, QStringLiteral("Unable to open BLOB"), QSqlError::StatementError));
        return false;
    }
    char chunk[32768];
    for (;;) {
        unsigned got = 0;
        const int r = blob->getSegment(st.get(), sizeof chunk, chunk, &got);
        // RESULT_SEGMENT means that the segment is longer than the buffer and the next call brings
        // more of it, so both results add what came. Other results end the loop, and the status
        // says whether it was the end or an error.
        if (r == IStatus::RESULT_OK || r == IStatus::RESULT_SEGMENT) {
            data.append(chunk, got);
            continue;
        }
        break;
    }
    const bool ok = !st.failed();
    if (!ok)
        setLastError(d->error(st, QStringLiteral("Unable to read BLOB"), QSqlError::StatementError));
    Status cl;
    blob->close(cl.get());
    if (cl.failed())
        blob->release();
    return ok;
}

// The blob of column I of the current row, read once.
QByteArray FbResult::blob(size_t i)
{
    std::optional<QByteArray> &b = m_blobs[i];
    // A failed read is not remembered, so the next request for the column tries again; the reason
    // is in the result's last error.
    if (!b) {
        QByteArray data;
        if (!readBlob(load<ISC_QUAD>(m_outBuf.data() + m_out[i].offset), data))
            return data;
        b = std::move(data);
    }
    return *b;
}

// Reads the blobs of the current row not read yet; false when one fails.
bool FbResult::keepBlobs()
{
    for (size_t i = 0; m_hasBlobs && i < m_out.size(); ++i) {
        // Skips blobs already read and NULL ones, which have no id to open. Rows without blob
        // columns leave the loop at once through m_hasBlobs.
        if (m_out[i].type != SQL_BLOB || m_blobs[i] || load<short>(m_outBuf.data() + m_out[i].nullOffset))
            continue;
        QByteArray data;
        if (!readBlob(load<ISC_QUAD>(m_outBuf.data() + m_out[i].offset), data))
            return false;
        m_blobs[i] = std::move(data);
    }
    return true;
}

bool FbResult::isNull(int i)
{
    if (i < 0 || i >= int(m_out.size()) || at() < 0)
        return true;
    return load<short>(m_outBuf.data() + m_out[size_t(i)].nullOffset) != 0;
}

QVariant FbResult::data(int i)
{
    if (i < 0 || i >= int(m_out.size()) || at() < 0)
        return QVariant();
    const Field &f = m_out[size_t(i)];
    const unsigned char *p = m_outBuf.data() + f.offset;
    // A NULL keeps the type of its column, so callers can still tell a missing number from a
    // missing text.
    if (load<short>(m_outBuf.data() + f.nullOffset))
        return QVariant(columnType(f, numericalPrecisionPolicy()));
    switch (f.type) {
    case SQL_VARYING: {
        const int n = load<ISC_USHORT>(p);
        const char *s = reinterpret_cast<const char *>(p + 2);
        if (f.charSet == kCsOctets)
            return QByteArray(s, n);
        return drv()->decode(s, n);
    }
    case SQL_TEXT: {
        const char *s = reinterpret_cast<const char *>(p);
        if (f.charSet == kCsOctets)
            return QByteArray(s, int(f.length));
        int n = int(f.length);
        // A CHAR arrives padded with spaces to its full width and is trimmed: "AB" in a CHAR(5)
        // comes back as "AB". Spaces the text itself ended with go too. Binary columns are
        // returned above in full, since each byte counts there.
        while (n > 0 && s[n - 1] == ' ')
            --n;
        return drv()->decode(s, n);
    }
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: {
        const qint64 raw = f.type == SQL_SHORT ? load<ISC_SHORT>(p) : f.type == SQL_LONG ? load<ISC_LONG>(p)
                                                                                          : load<ISC_INT64>(p);
        if (f.scale == 0)
            return f.type == SQL_INT64 ? QVariant(raw) : QVariant(int(raw));
        if (numericalPrecisionPolicy() == QSql::HighPrecision)
            return scaledText(raw, f.scale);
        // Raw 12345 with scale -2 is divided by 100 and gives 123.45.
        return double(raw) / power10(-f.scale);
    }
    case SQL_FLOAT:
        return double(load<float>(p));
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return load<double>(p);
    case SQL_TYPE_DATE:
        return toDate(load<ISC_DATE>(p));
    case SQL_TYPE_TIME:
        return toTime(load<ISC_TIME>(p));
    case SQL_TIMESTAMP:
        return QDateTime(toDate(load<ISC_DATE>(p)), toTime(load<ISC_TIME>(p + sizeof(ISC_DATE))));
    case SQL_BOOLEAN:
        return bool(load<FB_BOOLEAN>(p));
    case SQL_BLOB: {
        const QByteArray bytes = blob(size_t(i));
        if (f.subType == 1)
            return drv()->decode(bytes.constData(), int(bytes.size()));
        return bytes;
    }
    default:
        return QVariant();
    }
}

// The count of a select is asked of the server only for long reads, once.
int FbResult::countRows()
{
    const FbDriver *d = drv();
    const QByteArray text = d->encode(QStringLiteral("select count(*) from (") + m_sql + QLatin1Char(')'));
    Status st;
    IStatement *stmt = d->attachment()->prepare(st.get(), m_tra, unsigned(text.size()), text.constData(), 3,
                                                IStatement::PREPARE_PREFETCH_METADATA);
    if (st.failed())
        return -1;
    int count = -1;
    IMessageMetadata *out = stmt->getOutputMetadata(st.get());
    Buffer row;
    if (!st.failed()) {
        const std::vector<Field> f = readFields(st, out);
        row.resize(out->getMessageLength(st.get()));
        IResultSet *rs = stmt->openCursor(st.get(), m_tra, m_inMeta, m_inBuf.data(), out, 0);
        if (!st.failed()) {
            // Values above INT_MAX are cut to it, as Qt reports a size as int.
            if (rs->fetchNext(st.get(), row.data()) == IStatus::RESULT_OK && f.size() == 1 && f[0].type == SQL_INT64)
                count = int(qMin<ISC_INT64>(load<ISC_INT64>(row.data() + f[0].offset), INT_MAX));
            Status cl;
            rs->close(cl.get());
            if (cl.failed())
                rs->release();
        }
        out->release();
    }
    Status fr;
    stmt->free(fr.get());
    if (fr.failed())
        stmt->release();
    return count;
}

// Answers -1 while the number of rows is unknown. An executed statement with output has 1 row. For
// a cursor the count is asked for once kSizeCountAfterRows rows have been read, and the end of the
// data later replaces it with the exact number.
int FbResult::size()
{
    if (!isActive() || !isSelect())
        return -1;
    if (!m_cursorStatement)
        return 1;
    if (m_size != -2)
        return m_size;
    // This -1 is not stored in m_size, so a later call, with more rows read, can still count.
    if (!m_cursor || m_fetched < kSizeCountAfterRows)
        return -1;
    m_size = countRows();
    return m_size;
}

quint64 statementsRun() { return g_statementsRun.load(std::memory_order_relaxed); }

namespace {
// Asked for every row a statement runs: a type check, not a cast through the hierarchy.
FbResult *resultOf(const QSqlQuery &Query)
{
    const QSqlResult *r = Query.result();
    // The exact comparison is enough because FbResult is final. The null test has to come first:
    // typeid of a dereferenced null pointer throws.
    return r && typeid(*r) == typeid(FbResult) ? static_cast<FbResult *>(const_cast<QSqlResult *>(r)) : nullptr;
}
} // namespace

QStringList placeholderNames(const QSqlQuery &Query)
{
    const FbResult *r = resultOf(Query);
    return r ? r->holderNames() : QStringList();
}

// Gives the list inside the result, not a copy: values changed through it are what the next exec()
// sends. The pointer lasts no longer than the result, and it is null when the query belongs to
// another driver.
QList<QVariant> *boundValues(const QSqlQuery &Query)
{
    FbResult *r = resultOf(Query);
    return r ? &r->values() : nullptr;
}

// Queries of other drivers take Qt's own way.
void finish(QSqlQuery &Query)
{
    if (FbResult *r = resultOf(Query))
        r->finishQuietly();
    else
        Query.finish();
}

void registerDriver()
{
    // The static runs the lambda once, even when several threads call at the same time. Qt takes
    // over the creator object.
    static const bool done = [] {
        QSqlDatabase::registerSqlDriver(driverName(), new QSqlDriverCreator<FbDriver>);
        return true;
    }();
    Q_UNUSED(done);
}

} // namespace fb
