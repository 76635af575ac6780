/*
 * Keeps named texts in a single store file and lets callers read them from memory or from separate
 * files on disk. Loading decodes the file into name and content pairs, converts both from
 * Windows-1251 and files them under normalized names; saving runs the same path backwards. Lookups
 * normalize the name in the same way, so spelling variants meet at one key. A program-wide switch,
 * on at start, decides whether the free functions at the end ask the shared store or the disk.
 */
#include "fw_bin.h"
#include "codepage.h"
#include "path_resolver.h"
#include "veltra_error.h"
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>

namespace {

// The two scramble keys of store files, shared by the reader and the writer.
// They only keep the texts from being read at a glance.
constexpr char kNameKey = char(0x5A);
constexpr char kContentKey = char(0xA7);

// XOR with the same key undoes itself, so reading and writing share this routine: 0x41 with key
// 0x5A becomes 0x1B, and 0x1B becomes 0x41 again.
QByteArray scramble(QByteArray bytes, char key)
{
    for (char &c : bytes)
        c = char(c ^ key);
    return bytes;
}

[[noreturn]] void raiseCorrupt(const QString &FileName)
{
    throw EVeltraError(QStringLiteral("Файл %1 повреждён").arg(FileName));
}

bool g_useStore = true;

} // namespace

QList<QPair<QByteArray, QByteArray>> ReadStoreRecords(const QString &FileName)
{
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EVeltraError(QStringLiteral("Не удалось открыть файл %1: %2").arg(FileName, f.errorString()));
    const QByteArray data = f.readAll();
    // readAll returns what it got even after a failure, so the error state has to be checked
    // separately.
    if (f.error() != QFileDevice::NoError)
        throw EVeltraError(QStringLiteral("Ошибка чтения файла %1: %2").arg(FileName, f.errorString()));

    QList<QPair<QByteArray, QByteArray>> records;
    qsizetype pos = 0;
    // One length-prefixed field; a length that runs past the end means the file is damaged.
    auto field = [&](char key) {
        if (data.size() - pos < 4)
            raiseCorrupt(FileName);
        const qint32 len = qFromLittleEndian<qint32>(data.constData() + pos);
        pos += 4;
        // A negative length must be refused here because mid would take it as "everything to the
        // end". Zero is valid and gives an empty field.
        if (len < 0 || data.size() - pos < len)
            raiseCorrupt(FileName);
        QByteArray bytes = scramble(data.mid(pos, len), key);
        pos += len;
        return bytes;
    };
    // A record is two fields, name then content: "A" with "BC" takes 4 + 1 + 4 + 2 = 11 bytes. A
    // file ending after a name is reported as damaged, while an empty file gives an empty list.
    while (pos < data.size()) {
        QByteArray name = field(kNameKey);
        QByteArray content = field(kContentKey);
        records.append({std::move(name), std::move(content)});
    }
    return records;
}

void WriteStoreRecords(const QString &FileName, const QList<QPair<QByteArray, QByteArray>> &Records)
{
    QByteArray out;
    auto field = [&](const QByteArray &bytes, char key) {
        char len[4];
        qToLittleEndian<qint32>(qint32(bytes.size()), len);
        out.append(len, 4);
        out.append(scramble(bytes, key));
    };
    for (const auto &r : Records) {
        field(r.first, kNameKey);
        field(r.second, kContentKey);
    }
    // QSaveFile replaces the target only in commit, so a failed write leaves the previous file
    // intact.
    QSaveFile f(FileName);
    if (!f.open(QIODevice::WriteOnly) || f.write(out) != out.size() || !f.commit())
        throw EVeltraError(QStringLiteral("Не удалось записать файл %1: %2").arg(FileName, f.errorString()));
}

TVeltraBin::TVeltraBin() = default;
TVeltraBin::~TVeltraBin() = default;

void TVeltraBin::LoadFromFile(const QString &FileName)
{
    // The whole file is parsed before the first Put, so a damaged one adds no entries.
    const auto records = ReadStoreRecords(FileName);
    for (const auto &r : records)
        Put(NormalizeName(fromWin1251(r.first)), fromWin1251(r.second));
}

void TVeltraBin::SaveToFile(const QString &FileName) const
{
    QList<QPair<QByteArray, QByteArray>> records;
    records.reserve(Count());
    for (int i = 0; i < Count(); ++i)
        records.append({toWin1251(KeyAt(i)), toWin1251(ValueAt(i))});
    WriteStoreRecords(FileName, records);
}

// Builds the lookup key: "//Forms//Main.txt" loses its leading slashes, the doubled ones become a
// backslash, and the result is "FORMS\MAIN.TXT". A single inner "/" stays as it is, and a name
// made of slashes alone becomes empty.
QString TVeltraBin::NormalizeName(const QString &Name)
{
    QString s = Name;
    qsizetype lead = 0;
    while (lead < s.size() && (s.at(lead) == QLatin1Char('\\') || s.at(lead) == QLatin1Char('/')))
        ++lead;
    s.remove(0, lead);
    if (s.isEmpty())
        return s;
    s.replace(QStringLiteral("//"), QStringLiteral("\\"));
    s.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    return upperWin1251(s);
}

// An entry with empty content counts as absent.
bool TVeltraBin::Exists(const QString &Name) const { return !Get(NormalizeName(Name)).isEmpty(); }

QString TVeltraBin::GetText(const QString &Name) const { return Get(NormalizeName(Name)); }

// Contents are held decoded; the code page maps every byte to one character
// and back, so the bytes come back as they were in the file.
QByteArray TVeltraBin::GetBytes(const QString &Name) const { return toWin1251(GetText(Name)); }

// The store owns the returned stream and holds one at a time: the next call frees it, so callers
// must neither delete it nor keep it.
QIODevice *TVeltraBin::GetStream(const QString &Name)
{
    m_stream.reset();
    auto b = std::make_unique<QBuffer>();
    b->setData(GetBytes(Name));
    b->open(QIODevice::ReadOnly);
    m_stream = std::move(b);
    return m_stream.get();
}

void TVeltraBin::AddEntry(const QString &Name, const QByteArray &Content)
{
    Put(NormalizeName(Name), fromWin1251(Content));
}

TVeltraBin &VeltraStore()
{
    static TVeltraBin store;
    return store;
}

bool UseVeltraStore() { return g_useStore; }
void SetUseVeltraStore(bool On) { g_useStore = On; }

bool StoreFileExists(const QString &FileName, bool UseStore)
{
    // The store is asked only when both the argument and the program-wide switch are on; otherwise
    // the disk decides, where an empty file does count as existing.
    if (UseStore && UseVeltraStore())
        return VeltraStore().Exists(FileName);
    return !FileName.isEmpty() && QFileInfo(resolveFile(FileName)).isFile();
}

// Returns false and leaves Text untouched when the name is not found; a disk file that exists but
// cannot be opened raises an error instead. With the store on, the disk is not tried.
bool ReadStoreFileText(const QString &FileName, QString &Text)
{
    if (UseVeltraStore()) {
        if (!VeltraStore().Exists(FileName))
            return false;
        Text = VeltraStore().GetText(FileName);
        return true;
    }
    QFile f(resolveFile(FileName));
    if (!f.exists())
        return false;
    if (!f.open(QIODevice::ReadOnly))
        throw EVeltraError(QStringLiteral("Не удалось открыть файл %1: %2").arg(FileName, f.errorString()));
    Text = fromWin1251(f.readAll());
    return true;
}
