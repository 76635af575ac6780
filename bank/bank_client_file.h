#pragma once
// What the client-bank files of both banks share: the DOS code page the
// banks' programs read (or the Windows one when a setting asks for it) and
// the line writer. Both are plain values handed to each export or import, so
// one bank's choice never leaks into another bank's file.
#include "fw_types.h"
#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>

class ClientCodePage
{
public:
    explicit ClientCodePage(bool UseWindowsCodePage = false) : m_windows(UseWindowsCodePage) {}
    bool UseWindowsCodePage() const { return m_windows; }
    // A character the page cannot hold becomes "?", as the system's own
    // conversion writes it.
    QByteArray Encode(const QString &Text) const;
    QString Decode(const QByteArray &Bytes) const;
    // The DOS page (866) alone, by its fixed table.
    static QByteArray ToOem(const QString &Text);
    static QString FromOem(const QByteArray &Bytes);

private:
    bool m_windows;
};

// One line per value, ended by CR LF. A value holding CR, LF or one of the
// characters the format reserves would shift every later field, so it is
// refused naming the document; the record is built whole before anything
// reaches the file.
class TClientFileWriter
{
public:
    TClientFileWriter(ClientCodePage CodePage, QChar DecimalSeparator, const QString &DocumentName,
                      const QString &Reserved = QString());

    void Line(const QString &Value, const QString &Prefix = QString(), const QString &Suffix = QString());
    void Line(const char *Value) { Line(QString::fromUtf8(Value)); }
    void Lines(int Count);
    void Code(qint64 Value, const QString &Prefix = QString(), const QString &Suffix = QString());
    void Amount(double Value, const QString &Prefix = QString(), const QString &Suffix = QString());
    void Fixed(double Value, int Decimals, const QString &Prefix = QString(), const QString &Suffix = QString());
    void Date(TDateTime Value, const QString &Prefix = QString(), const QString &Suffix = QString());

    // The shortest decimal text, no thousands separator.
    QString AmountText(double Value) const;
    QString FixedText(double Value, int Decimals) const;

    const QByteArray &Bytes() const { return m_bytes; }
    int LineCount() const { return m_lines; }

    // Every CR and LF replaced by a blank.
    static QString OneLine(const QString &Text);
    // The account number without blanks and without anything from the first "/" on.
    static QString Account(const QString &Text);
    static QString WithoutBlanks(const QString &Text);

private:
    ClientCodePage m_codePage;
    QChar m_separator;
    QString m_document, m_reserved;
    QByteArray m_bytes;
    int m_lines = 0;
};
