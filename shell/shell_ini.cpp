/*
 * Holds an ini file in memory as a list of sections, each with its list of entries, in the order
 * of the file. The constructor parses the file once; the typed readers all look up through find
 * and fall back to the caller's default. WriteString changes memory only, and nothing reaches the
 * disk until Save. Comment lines and lines that are not understood are not kept, so a saved file
 * holds just sections and their keys.
 */
#include "shell_ini.h"
#include "codepage.h"
#include "veltra_error.h"
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

TIniFile::TIniFile(const QString &FileName) : m_fileName(FileName)
{
    QFile f(FileName);
    // A file that cannot be opened is no error: Exists stays false, there are no sections, and the
    // readers return their defaults.
    if (!f.open(QIODevice::ReadOnly))
        return;
    m_exists = true;
    const QByteArray bytes = f.readAll();
    // Cyrillic text in WIN1251 is hardly ever valid UTF-8, so a decoding error is the sign of the
    // older code page. Plain ASCII reads the same either way.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = QStringDecoder("windows-1251").decode(bytes);
    // A byte order mark left in place would keep the first line from starting with "[", and its
    // section would be lost.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // Points into m_sections, which may move its elements when it grows; it is therefore set again
    // after each append.
    Section *current = nullptr;
    for (QString line : text.split(QLatin1Char('\n'))) {
        // Trimming also removes the carriage return left over from CR LF line ends.
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            const QString name = line.mid(1, line.size() - 2).trimmed();
            current = nullptr;
            // A section that appears twice, even in other letter case, continues the first one.
            for (Section &s : m_sections)
                if (s.name.compare(name, Qt::CaseInsensitive) == 0)
                    current = &s;
            if (!current) {
                m_sections.append({name, {}});
                current = &m_sections.last();
            }
            continue;
        }
        // Only the first "=" separates: "a=b=c" gives key "a" and value "b=c". Lines without "=",
        // with an empty key or before the first section are skipped.
        const int eq = line.indexOf(QLatin1Char('='));
        if (!current || eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        // Of a repeated key the last value wins, at the place of the first.
        bool replaced = false;
        for (Entry &e : current->entries)
            if (e.key.compare(key, Qt::CaseInsensitive) == 0) {
                e.value = value;
                replaced = true;
            }
        if (!replaced)
            current->entries.append({key, value});
    }
}

// The result points into m_sections, so it must not be kept across a WriteString.
const TIniFile::Entry *TIniFile::find(const QString &SectionName, const QString &Key) const
{
    for (const Section &s : m_sections)
        if (s.name.compare(SectionName, Qt::CaseInsensitive) == 0)
            for (const Entry &e : s.entries)
                if (e.key.compare(Key, Qt::CaseInsensitive) == 0)
                    return &e;
    return nullptr;
}

bool TIniFile::ValueExists(const QString &Section, const QString &Key) const { return find(Section, Key) != nullptr; }

QString TIniFile::ReadString(const QString &Section, const QString &Key, const QString &Default) const
{
    const Entry *e = find(Section, Key);
    // A key with nothing after "=" exists, so it gives an empty string and not the default.
    return e ? e->value : Default;
}

qint64 TIniFile::ReadInteger(const QString &Section, const QString &Key, qint64 Default) const
{
    const Entry *e = find(Section, Key);
    if (!e)
        return Default;
    bool ok = false;
    const qint64 v = e->value.toLongLong(&ok);
    return ok ? v : Default;
}

double TIniFile::ReadFloat(const QString &Section, const QString &Key, double Default) const
{
    const Entry *e = find(Section, Key);
    if (!e)
        return Default;
    bool ok = false;
    // A decimal comma is accepted: "0,5" reads as 0.5. The replacement works on a copy, so the
    // stored value keeps its comma.
    const double v = QString(e->value).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok ? v : Default;
}

bool TIniFile::ReadBool(const QString &Section, const QString &Key, bool Default) const
{
    const Entry *e = find(Section, Key);
    if (!e)
        return Default;
    bool ok = false;
    // The number is tried first: "2" is true and "0" false; "TRUE" is matched as a word, while
    // "yes" gives the default.
    const qint64 v = e->value.toLongLong(&ok);
    if (ok)
        return v != 0;
    if (e->value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (e->value.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    return Default;
}

void TIniFile::WriteString(const QString &SectionName, const QString &Key, const QString &Value)
{
    // An existing key keeps its place and spelling; a new key goes to the end of its section, a
    // new section to the end of the file.
    for (Section &s : m_sections)
        if (s.name.compare(SectionName, Qt::CaseInsensitive) == 0) {
            for (Entry &e : s.entries)
                if (e.key.compare(Key, Qt::CaseInsensitive) == 0) {
                    e.value = Value;
                    return;
                }
            s.entries.append({Key, Value});
            return;
        }
    m_sections.append({SectionName, {{Key, Value}}});
}

void TIniFile::Save(bool OwnerOnly) const
{
    QString text;
    for (const Section &s : m_sections) {
        text += QLatin1Char('[') + s.name + QStringLiteral("]\n");
        for (const Entry &e : s.entries)
            text += e.key + QLatin1Char('=') + e.value + QLatin1Char('\n');
        text += QLatin1Char('\n');
    }
    if (OwnerOnly) {
        WriteOwnerOnlyFile(m_fileName, text.toUtf8());
        return;
    }
    // QSaveFile writes to a temporary file and replaces the real one in commit, so a failed write
    // leaves the former file as it was.
    QSaveFile f(m_fileName);
    if (!f.open(QIODevice::WriteOnly) || f.write(text.toUtf8()) < 0 || !f.commit())
        raiseError(QStringLiteral("Не могу записать файл ") + m_fileName);
}

void WriteOwnerOnlyFile(const QString &FileName, const QByteArray &Data)
{
    // Permissions are set before any byte is written.
    QFile f(FileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        raiseError(QStringLiteral("Не могу записать файл ") + FileName);
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (f.write(Data) != Data.size())
        raiseError(QStringLiteral("Не могу записать файл ") + FileName);
}
