#pragma once
// TStringList of the script language: a list of texts that scripts create with
// TStringList.Create and that the program can hand to scripts (filter
// parameters with several chosen records). Index errors raise EVeltraError.
// What a running script adds to a list counts against its memory cap.
#include <QObject>
#include <QStringList>

class TfsStringList : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("DefaultProperty", "Strings")
    Q_CLASSINFO("ScriptClassName", "TStringList")
    Q_PROPERTY(int Count READ count)
    Q_PROPERTY(QString Text READ text WRITE setText)
    Q_PROPERTY(QString CommaText READ commaText WRITE setCommaText)
    Q_PROPERTY(QString DelimitedText READ delimitedText WRITE setDelimitedText)
    Q_PROPERTY(QString Delimiter READ delimiter WRITE setDelimiter)
    Q_PROPERTY(QString QuoteChar READ quoteChar WRITE setQuoteChar)
    Q_PROPERTY(bool StrictDelimiter READ strictDelimiter WRITE setStrictDelimiter)
    Q_PROPERTY(bool Sorted READ sorted WRITE setSorted)
    Q_PROPERTY(int Duplicates READ duplicates WRITE setDuplicates)
    Q_PROPERTY(bool CaseSensitive READ caseSensitive WRITE setCaseSensitive)

public:
    enum { dupIgnore = 0, dupAccept = 1, dupError = 2 };

    explicit TfsStringList(QObject *parent = nullptr);
    explicit TfsStringList(const QStringList &items, QObject *parent = nullptr);

    QStringList items() const { return m_items; }
    void setItems(const QStringList &items);

    int count() const { return int(m_items.size()); }
    QString text() const;
    void setText(const QString &text);
    // setText(text() + tail), without joining and splitting the lines there are.
    void appendText(const QString &tail);
    // The lines as Text gives them: each ended by CR LF.
    static QString joinLines(const QStringList &lines);
    QString commaText() const;
    void setCommaText(const QString &text);
    QString delimitedText() const;
    void setDelimitedText(const QString &text);
    QString delimiter() const { return QString(m_delimiter); }
    void setDelimiter(const QString &d);
    QString quoteChar() const { return QString(m_quote); }
    void setQuoteChar(const QString &q);
    bool strictDelimiter() const { return m_strict; }
    void setStrictDelimiter(bool on) { m_strict = on; }
    bool sorted() const { return m_sorted; }
    void setSorted(bool on);
    int duplicates() const { return m_duplicates; }
    void setDuplicates(int d) { m_duplicates = d; }
    bool caseSensitive() const { return m_caseSensitive; }
    void setCaseSensitive(bool on) { m_caseSensitive = on; }

    Q_INVOKABLE int Add(const QString &s);
    Q_INVOKABLE void Insert(int index, const QString &s);
    Q_INVOKABLE void Delete(int index);
    Q_INVOKABLE void Clear();
    Q_INVOKABLE int IndexOf(const QString &s) const;
    Q_INVOKABLE int IndexOfName(const QString &name) const;
    Q_INVOKABLE QString Strings(int index) const;
    Q_INVOKABLE void setStrings(int index, const QString &s);
    Q_INVOKABLE QString Names(int index) const;
    Q_INVOKABLE QString ValueFromIndex(int index) const;
    Q_INVOKABLE QString Values(const QString &name) const;
    Q_INVOKABLE void setValues(const QString &name, const QString &value);
    Q_INVOKABLE void Sort();
    Q_INVOKABLE void Exchange(int a, int b);
    Q_INVOKABLE void AddStrings(QObject *other);
    Q_INVOKABLE void Assign(QObject *other);
    // Files in the system's code page (WIN1251; a file that starts with the
    // UTF-8 mark is read as UTF-8), lines ended by CR LF; the path goes
    // through the program's path resolver.
    Q_INVOKABLE void LoadFromFile(const QString &fileName);
    Q_INVOKABLE void SaveToFile(const QString &fileName) const;

private:
    void checkIndex(int index, bool allowEnd = false) const;
    int compareItems(const QString &a, const QString &b) const;
    int findSorted(const QString &s, bool &found) const;
    QString delimited(QChar delimiter, QChar quote, bool strict) const;
    void parseDelimited(const QString &text, QChar delimiter, QChar quote, bool strict);
    void noteLine(const QString &s);

    QStringList m_items;
    QChar m_delimiter = QLatin1Char(',');
    QChar m_quote = QLatin1Char('"');
    bool m_strict = false;
    bool m_sorted = false;
    int m_duplicates = dupIgnore;
    bool m_caseSensitive = false;
    // No line holds a CR or LF, so that Text splits back into the same lines.
    bool m_linesWhole = true;
};
