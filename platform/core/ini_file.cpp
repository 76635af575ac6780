/*
 * Keeps an INI file as a list of text lines, searches that list for each read and changes or
 * inserts single lines for a write, so comments, blank lines and order survive. findLine is the
 * parser behind both reads and writes. Changes stay in memory until Save, which writes the list
 * back in the encoding recognised on loading.
 */
#include "ini_file.h"
#include "codepage.h"
#include "veltra_error.h"
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace {
bool isSectionLine(const QString &Trimmed) { return Trimmed.startsWith(QLatin1Char('[')) && Trimmed.endsWith(QLatin1Char(']')); }
// Blank lines count as comments, so findLine does not let them move the end of a section.
bool isComment(const QString &Trimmed) { return Trimmed.isEmpty() || Trimmed.startsWith(QLatin1Char(';')); }
} // namespace

TIniFile::TIniFile(const QString &FileName) : m_fileName(FileName)
{
    QFile f(FileName);
    // A file that cannot be opened is no error: the list stays empty, and later writes can still
    // fill it.
    if (!f.open(QIODevice::ReadOnly))
        return;
    m_exists = true;
    const QByteArray bytes = f.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    // One invalid or cut-off UTF-8 sequence makes the whole file be decoded again as Windows-1251.
    // Plain ASCII passes as UTF-8.
    if (utf8.hasError()) {
        text = fromWin1251(bytes);
        m_win1251 = true;
    }
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    text.remove(QLatin1Char('\r'));
    m_lines = text.split(QLatin1Char('\n'));
    // The final newline leaves an empty last piece. Save adds that newline again, so keeping the
    // piece would grow the file by a blank line each time.
    if (!m_lines.isEmpty() && m_lines.last().isEmpty())
        m_lines.removeLast();
}

// Returns the index of the key's line or -1. SectionEnd receives the index just after the
// section's last key, or after its header if it has none, and -1 without such a section. With
// "[A]", "x=1" and a blank line it is 2, so a new key lands before the blank.
int TIniFile::findLine(const QString &Section, const QString &Key, int *SectionEnd) const
{
    int found = -1;
    bool inSection = false;
    if (SectionEnd)
        *SectionEnd = -1;
    for (int i = 0; i < m_lines.size(); ++i) {
        const QString line = m_lines[i].trimmed();
        if (isSectionLine(line)) {
            inSection = line.mid(1, line.size() - 2).trimmed().compare(Section, Qt::CaseInsensitive) == 0;
            if (inSection && SectionEnd)
                *SectionEnd = i + 1;
            continue;
        }
        if (!inSection || isComment(line))
            continue;
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        if (SectionEnd)
            *SectionEnd = i + 1;
        // A key written twice: the later line wins.
        if (line.left(eq).trimmed().compare(Key, Qt::CaseInsensitive) == 0)
            found = i;
    }
    return found;
}

bool TIniFile::ValueExists(const QString &Section, const QString &Key) const { return findLine(Section, Key) >= 0; }

QString TIniFile::ReadString(const QString &Section, const QString &Key, const QString &Default) const
{
    const int i = findLine(Section, Key);
    if (i < 0)
        return Default;
    const QString &line = m_lines[i];
    // Only the first "=" separates, so "a=b=c" reads as "b=c".
    return line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
}

qint64 TIniFile::ReadInteger(const QString &Section, const QString &Key, qint64 Default) const
{
    bool ok = false;
    const qint64 v = ReadString(Section, Key).toLongLong(&ok);
    return ok ? v : Default;
}

double TIniFile::ReadFloat(const QString &Section, const QString &Key, double Default) const
{
    bool ok = false;
    // Both "2,5" and "2.5" are read, but "1.234,5" turns into "1.234.5", fails to parse and gives
    // Default.
    const double v = ReadString(Section, Key).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok ? v : Default;
}

bool TIniFile::ReadBool(const QString &Section, const QString &Key, bool Default) const
{
    const QString value = ReadString(Section, Key);
    bool ok = false;
    // Numbers are tried first, so "2" and "-1" are true; a word such as "yes" gives Default.
    const qint64 v = value.toLongLong(&ok);
    if (ok)
        return v != 0;
    if (value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (value.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    return Default;
}

void TIniFile::WriteString(const QString &Section, const QString &Key, const QString &Value)
{
    int sectionEnd = -1;
    const int i = findLine(Section, Key, &sectionEnd);
    const QString line = Key + QLatin1Char('=') + Value;
    if (i >= 0) {
        // With a repeated key this is the last one, the same line that reads use.
        m_lines[i] = line;
    } else if (sectionEnd >= 0) {
        m_lines.insert(sectionEnd, line);
    } else {
        if (!m_lines.isEmpty() && !m_lines.last().trimmed().isEmpty())
            m_lines << QString();
        m_lines << QLatin1Char('[') + Section + QLatin1Char(']') << line;
    }
}

void TIniFile::Save(bool OwnerOnly) const
{
    const QString text = m_lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    const QByteArray data = m_win1251 ? toWin1251(text) : text.toUtf8();
    if (OwnerOnly) {
        WriteOwnerOnlyFile(m_fileName, data);
        return;
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file intact.
    QSaveFile f(m_fileName);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit())
        raiseError(QStringLiteral("Не могу записать файл ") + m_fileName);
}

void WriteOwnerOnlyFile(const QString &FileName, const QByteArray &Data)
{
    QSaveFile f(FileName);
    // Permissions are narrowed before the data is written, so the contents never sit in the new
    // file under wider rights.
    if (!f.open(QIODevice::WriteOnly) || !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || f.write(Data) != Data.size() || !f.commit())
        raiseError(QStringLiteral("Не могу записать файл ") + FileName);
}
