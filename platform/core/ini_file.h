#pragma once
// The program's one reader and writer of ini files (Settings.ini, upgrade.ini,
// <program>.ini): read once, sections and keys without regard to letter case,
// values trimmed; UTF-8, or WIN1251 when the file is not UTF-8. Writing keeps
// every other line (comments included) and the file's encoding, and replaces
// the file whole, so that a failure never leaves half a file.
#include <QString>
#include <QStringList>

class TIniFile
{
public:
    explicit TIniFile(const QString &FileName);

    bool Exists() const { return m_exists; }
    const QString &FileName() const { return m_fileName; }

    bool ValueExists(const QString &Section, const QString &Key) const;
    QString ReadString(const QString &Section, const QString &Key, const QString &Default = QString()) const;
    // The default when the key is missing or its value is no whole number.
    qint64 ReadInteger(const QString &Section, const QString &Key, qint64 Default) const;
    double ReadFloat(const QString &Section, const QString &Key, double Default) const;
    // A number (non-zero is true) or the words true/false; else the default.
    bool ReadBool(const QString &Section, const QString &Key, bool Default) const;

    void WriteString(const QString &Section, const QString &Key, const QString &Value);
    // Writes the file. With OwnerOnly it ends readable and writable by its owner only.
    void Save(bool OwnerOnly = false) const;

private:
    // Index of the key's line, or -1; SectionEnd gets the line after the section's last entry.
    int findLine(const QString &Section, const QString &Key, int *SectionEnd = nullptr) const;

    QString m_fileName;
    bool m_exists = false;
    bool m_win1251 = false;
    QStringList m_lines;
};

// Writes Data to FileName whole (a temporary file renamed over it), readable
// and writable by its owner only before any byte is written.
void WriteOwnerOnlyFile(const QString &FileName, const QByteArray &Data);
