#include "dbf_writer.h"
#include "codepage.h"
#include "veltra_error.h"
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <shapefil.h>

namespace {
DBFHandle h(void *p) { return static_cast<DBFHandle>(p); }

void check(int Ok, const QString &FileName)
{
    if (!Ok)
        raiseError(QStringLiteral("Ошибка записи в файл ") + FileName);
}
} // namespace

TDbfWriter::TDbfWriter(const QString &FileName, const QList<TDbfField> &Fields) : m_fileName(FileName)
{
    QFile::remove(FileName);
    // Language driver 201: Windows Cyrillic.
    m_handle = DBFCreateEx(QFile::encodeName(FileName).constData(), "LDID/201");
    if (!m_handle)
        raiseError(QStringLiteral("Не могу создать файл ") + FileName);
    for (const TDbfField &f : Fields) {
        const QByteArray name = toWin1251(f.Name.left(10).toUpper());
        check(DBFAddNativeFieldType(h(m_handle), name.constData(), f.Type, f.Width, f.Decimals) >= 0, FileName);
    }
}

TDbfWriter::TDbfWriter(const QString &FileName) : m_fileName(FileName)
{
    m_handle = DBFOpen(QFile::encodeName(FileName).constData(), "rb+");
    if (!m_handle)
        raiseError(QStringLiteral("Не могу открыть файл ") + FileName);
}

TDbfWriter::~TDbfWriter()
{
    if (m_handle)
        DBFClose(h(m_handle));
}

int TDbfWriter::FieldCount() const { return DBFGetFieldCount(h(m_handle)); }

QString TDbfWriter::FieldName(int Field) const
{
    char name[XBASE_FLDNAME_LEN_READ + 1] = {};
    DBFGetFieldInfo(h(m_handle), Field, name, nullptr, nullptr);
    return fromWin1251(QByteArray(name)).trimmed();
}

QList<TDbfField> TDbfWriter::Fields() const
{
    QList<TDbfField> fields;
    for (int i = 0; i < FieldCount(); ++i) {
        int width = 0, decimals = 0;
        DBFGetFieldInfo(h(m_handle), i, nullptr, &width, &decimals);
        fields << TDbfField{FieldName(i), DBFGetNativeFieldType(h(m_handle), i), width, decimals};
    }
    return fields;
}

int TDbfWriter::FieldIndex(const QString &Name) const
{
    for (int i = 0; i < FieldCount(); ++i)
        if (FieldName(i).compare(Name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int TDbfWriter::AppendRecord()
{
    const int record = DBFGetRecordCount(h(m_handle));
    for (int i = 0; i < FieldCount(); ++i)
        check(DBFWriteNULLAttribute(h(m_handle), record, i), m_fileName);
    return record;
}

void TDbfWriter::SetValue(int Record, int Field, const QVariant &Value)
{
    if (Value.isNull()) {
        check(DBFWriteNULLAttribute(h(m_handle), Record, Field), m_fileName);
        return;
    }
    int width = 0, decimals = 0;
    DBFGetFieldInfo(h(m_handle), Field, nullptr, &width, &decimals);
    QByteArray text;
    switch (DBFGetNativeFieldType(h(m_handle), Field)) {
    case 'D':
        text = Value.toDate().toString(QStringLiteral("yyyyMMdd")).toLatin1();
        break;
    case 'L':
        text = Value.toBool() ? "T" : "F";
        break;
    case 'N':
    case 'F':
        text = QByteArray::number(Value.toDouble(), 'f', decimals).rightJustified(width, ' ');
        break;
    default:
        if (Value.typeId() == QMetaType::QDateTime)
            text = toWin1251(Value.toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")));
        else if (Value.typeId() == QMetaType::QDate)
            text = toWin1251(Value.toDate().toString(QStringLiteral("dd.MM.yyyy")));
        else
            text = toWin1251(Value.toString());
        text = text.left(width);
    }
    check(DBFWriteAttributeDirectly(h(m_handle), Record, Field, text.data()), m_fileName);
}

TDbfField DbfFieldFor(const QString &Name, int Type, int MaxTextLength)
{
    switch (Type) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
        return {Name, 'N', 18, 0};
    case QMetaType::Double:
    case QMetaType::Float:
        return {Name, 'N', 20, 4};
    case QMetaType::QDate:
        return {Name, 'D', 8, 0};
    case QMetaType::Bool:
        return {Name, 'L', 1, 0};
    case QMetaType::QDateTime:
        return {Name, 'C', 19, 0};
    default:
        return {Name, 'C', qBound(1, MaxTextLength, 254), 0};
    }
}
