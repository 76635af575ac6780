#pragma once
// Reader and writer of the program's ini files (Settings.ini, upgrade.ini,
// <program>.ini): sections and keys without regard to letter case, as the
// files were written for; values trimmed; UTF-8, or WIN1251 when not UTF-8.
#include <QList>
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
    // Writes the file. With OwnerOnly it is created readable by its owner only.
    void Save(bool OwnerOnly = false) const;

private:
    struct Entry { QString key, value; };
    struct Section { QString name; QList<Entry> entries; };
    const Entry *find(const QString &Section, const QString &Key) const;

    QString m_fileName;
    bool m_exists = false;
    QList<Section> m_sections;
};

// Writes Data to FileName, creating it readable and writable by its owner only.
void WriteOwnerOnlyFile(const QString &FileName, const QByteArray &Data);
