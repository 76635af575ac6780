/*
 * Opens a DBF table through shapelib, decodes its texts and turns stored cells into typed
 * QVariants. Construction compares the header with the file size, opens the handle and settles the
 * code page; decoding of names and texts then follows that one flag. Value works on what Text
 * returns, so numbers, dates and logicals are parsed from trimmed characters. The handle stays
 * open until the destructor.
 */
#include "dbf_table.h"
#include "codepage.h"
#include "veltra_error.h"
#include <QDate>
#include <QFile>
#include <shapefil.h>

namespace {
DBFHandle h(void *p) { return static_cast<DBFHandle>(p); }

// Language driver 38 and 101 are the DOS Russian code page; a .cpg file may
// name it too. Everything else is read as the system's code page.
bool isCp866(const char *codePage)
{
    // A file that names no code page gives null here and is read as WIN1251.
    if (!codePage)
        return false;
    const QString cp = QString::fromLatin1(codePage).trimmed().toUpper();
    return cp == QLatin1String("LDID/38") || cp == QLatin1String("LDID/101") || cp == QLatin1String("866") ||
           cp == QLatin1String("CP866") || cp == QLatin1String("IBM866") || cp == QLatin1String("OEM 866");
}
// The record count the header states must fit in the file: a header that
// claims more would have every reader make empty records past the end.
void checkRecordCount(const QString &FileName)
{
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        return; // DBFOpen reports it
    const QByteArray head = f.read(12);
    if (head.size() < 12)
        return;
    auto byte = [&](int i) { return quint64(quint8(head.at(i))); };
    // Assembled byte by byte as little-endian, whatever the host's order: 10 27 00 00 (hex) gives
    // 10000.
    const quint64 records = byte(4) | byte(5) << 8 | byte(6) << 16 | byte(7) << 24;
    const quint64 headerLength = byte(8) | byte(9) << 8;
    const quint64 recordLength = byte(10) | byte(11) << 8;
    const quint64 size = quint64(f.size());
    // Whole records that fit after the header: a size of 1000, a header of 97 and records of 30
    // give 903 / 30 = 30. The two conditions keep out a division by zero and an unsigned
    // subtraction that would wrap around.
    const quint64 room = recordLength == 0 || size < headerLength ? 0 : (size - headerLength) / recordLength;
    if (records > room)
        raiseError(QStringLiteral("Файл %1 повреждён: в заголовке указано записей %2, а в файле их не больше %3")
                       .arg(FileName)
                       .arg(records)
                       .arg(room));
}
} // namespace

TDbfTable::TDbfTable(const QString &FileName)
{
    // Comes before the open, so a refused header leaves no handle behind: the destructor does not
    // run for an object whose constructor failed.
    checkRecordCount(FileName);
    m_handle = DBFOpen(QFile::encodeName(FileName).constData(), "rb");
    if (!m_handle)
        raiseError(QStringLiteral("Не могу открыть файл ") + FileName);
    m_cp866 = isCp866(DBFGetCodePage(h(m_handle)));
}

TDbfTable::~TDbfTable()
{
    if (m_handle)
        DBFClose(h(m_handle));
}

int TDbfTable::RecordCount() const { return DBFGetRecordCount(h(m_handle)); }

int TDbfTable::FieldCount() const { return DBFGetFieldCount(h(m_handle)); }

QString TDbfTable::FieldName(int Field) const
{
    char name[XBASE_FLDNAME_LEN_READ + 1] = {};
    DBFGetFieldInfo(h(m_handle), Field, name, nullptr, nullptr);
    return m_cp866 ? fromCp866(QByteArray(name)) : fromWin1251(QByteArray(name));
}

int TDbfTable::FieldIndex(const QString &Name) const
{
    // Decodes the names anew on each call and takes the first match, so look an index up once
    // before looping over records.
    for (int i = 0; i < FieldCount(); ++i)
        if (FieldName(i).trimmed().compare(Name.trimmed(), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool TDbfTable::IsDeleted(int Record) const { return DBFIsRecordDeleted(h(m_handle), Record) != 0; }

QString TDbfTable::Text(int Record, int Field) const
{
    const char *raw = DBFReadStringAttribute(h(m_handle), Record, Field);
    if (!raw)
        return QString();
    // Copied at once, because shapelib returns a pointer to a buffer of the handle that its next
    // read overwrites.
    const QByteArray bytes(raw);
    return (m_cp866 ? fromCp866(bytes) : fromWin1251(bytes)).trimmed();
}

QVariant TDbfTable::Value(int Record, int Field) const
{
    // The range tests stand first so that shapelib is asked only about cells that exist.
    if (Record < 0 || Record >= RecordCount() || Field < 0 || Field >= FieldCount() ||
        DBFIsAttributeNULL(h(m_handle), Record, Field))
        return QVariant();
    const QString text = Text(Record, Field);
    if (text.isEmpty())
        return QVariant();
    int decimals = 0;
    DBFGetFieldInfo(h(m_handle), Field, nullptr, nullptr, &decimals);
    switch (DBFGetNativeFieldType(h(m_handle), Field)) {
    case 'N':
    case 'F': {
        bool ok = false;
        // Whole numbers are tried as qint64 first, since a double would lose digits beyond about
        // 15. Text too big for qint64 goes on to the double, and text that is no number comes back
        // as it is.
        if (decimals == 0) {
            const qint64 n = text.toLongLong(&ok);
            if (ok)
                return n;
        }
        const double d = text.toDouble(&ok);
        return ok ? QVariant(d) : QVariant(text);
    }
    case 'D': {
        const QDate d = QDate::fromString(text, QStringLiteral("yyyyMMdd"));
        return d.isValid() ? QVariant(d) : QVariant(text);
    }
    case 'L': {
        // The text is not empty here, so at(0) exists. Any other mark, such as "?" for a logical
        // never set, reads as null.
        const QChar c = text.at(0).toUpper();
        if (c == QLatin1Char('T') || c == QLatin1Char('Y'))
            return true;
        if (c == QLatin1Char('F') || c == QLatin1Char('N'))
            return false;
        return QVariant();
    }
    default: return text;
    }
}
