/*
 * Keeps an ordered list of strings and converts it to and from line text, delimited text and
 * files. Loading decodes a file and hands it to setText, which splits it into lines; saving joins
 * the items with CR LF and encodes them. Parsed fields go through Add, which finds the position by
 * binary search when m_sorted is set. Searching and sorting share one comparison, so both follow
 * m_caseSensitive. m_linesWhole may be true only while no item holds a line break, so code that
 * stores into m_items has to keep it right; appendText depends on it.
 */
#include "fs_stringlist.h"
#include "codepage.h"
#include "fs_value.h"
#include "path_resolver.h"
#include "veltra_error.h"
#include <QFile>
#include <QSaveFile>
#include <algorithm>

namespace {
// Counts two bytes per UTF-16 unit plus a flat 32 per item, so "abc" is charged as 38. Callers
// charge before they store the item.
void charge(const QString &s)
{
    fs::chargeMemory(qint64(s.size()) * 2 + 32);
}

bool hasBreak(const QString &s)
{
    return s.contains(QLatin1Char('\r')) || s.contains(QLatin1Char('\n'));
}

bool linesWhole(const QStringList &items)
{
    return std::none_of(items.begin(), items.end(), hasBreak);
}

// Appends the lines of text: ended by CR LF, CR or LF; the last one may lack its end.
void splitLines(const QString &text, QStringList &out)
{
    // start marks where the current line begins. "a\r\n\rb" gives "a", an empty line and "b".
    qsizetype start = 0;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            out.append(text.mid(start, i - start));
            // CR LF is one line end; without the extra step the LF would add an empty line.
            if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            ++i;
            start = i;
        } else {
            ++i;
        }
    }
    // "a\r\n" leaves start equal to n and yields just "a"; empty text yields no items.
    if (start < n)
        out.append(text.mid(start));
}
} // namespace

TfsStringList::TfsStringList(QObject *parent) : QObject(parent) {}

TfsStringList::TfsStringList(const QStringList &items, QObject *parent)
    : QObject(parent), m_items(items), m_linesWhole(linesWhole(items))
{
}

void TfsStringList::setItems(const QStringList &items)
{
    m_items = items;
    m_linesWhole = linesWhole(items);
    if (m_sorted)
        Sort();
}

// Only lowers the flag, since one whole line says nothing about the others. Deleting the item with
// the break does not raise it again, so false means a break may be present, which merely costs
// appendText a rebuild.
void TfsStringList::noteLine(const QString &s)
{
    if (m_linesWhole && hasBreak(s))
        m_linesWhole = false;
}

// With three items, 0 to 2 pass, and 3 passes only with allowEnd, as an insertion point past the
// last item. Callers index right after this and rely on raiseError not returning.
void TfsStringList::checkIndex(int index, bool allowEnd) const
{
    if (index < 0 || index > m_items.size() || (!allowEnd && index == m_items.size()))
        raiseError(QStringLiteral("Индекс списка вне границ (%1)").arg(index));
}

int TfsStringList::compareItems(const QString &a, const QString &b) const
{
    return QString::compare(a, b, m_caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

// Returns the index of a match, or the place where s keeps the order. Under dupAccept the search
// goes on to the first equal item: for "b" in a, b, b, b, c it returns 1. Otherwise lo = mid ends
// the loop at the first hit, here 2. The list must already be sorted by compareItems.
int TfsStringList::findSorted(const QString &s, bool &found) const
{
    int lo = 0, hi = int(m_items.size()) - 1;
    found = false;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const int c = compareItems(m_items.at(mid), s);
        if (c < 0) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
            if (c == 0) {
                found = true;
                if (m_duplicates != dupAccept)
                    lo = mid;
            }
        }
    }
    return lo;
}

int TfsStringList::Add(const QString &s)
{
    charge(s);
    noteLine(s);
    if (!m_sorted) {
        m_items.append(s);
        return int(m_items.size()) - 1;
    }
    bool found = false;
    const int at = findSorted(s, found);
    if (found) {
        // The caller gets the index of the equal item already present and the list stays as it
        // was.
        if (m_duplicates == dupIgnore)
            return at;
        if (m_duplicates == dupError)
            raiseError(QStringLiteral("Список не допускает повторов"));
    }
    m_items.insert(at, s);
    return at;
}

void TfsStringList::Insert(int index, const QString &s)
{
    // A free choice of position could break the order findSorted needs. All checks come before the
    // charge and the flag update.
    if (m_sorted)
        raiseError(QStringLiteral("Операция недопустима для упорядоченного списка"));
    checkIndex(index, true);
    charge(s);
    noteLine(s);
    m_items.insert(index, s);
}

void TfsStringList::Delete(int index)
{
    checkIndex(index);
    m_items.removeAt(index);
}

void TfsStringList::Clear()
{
    m_items.clear();
    m_linesWhole = true;
}

int TfsStringList::IndexOf(const QString &s) const
{
    for (int i = 0; i < m_items.size(); ++i)
        if (compareItems(m_items.at(i), s) == 0)
            return i;
    return -1;
}

// Items without "=" are skipped, while "=x" has an empty name and can match one.
int TfsStringList::IndexOfName(const QString &name) const
{
    for (int i = 0; i < m_items.size(); ++i) {
        const QString &it = m_items.at(i);
        const int eq = int(it.indexOf(QLatin1Char('=')));
        if (eq >= 0 && compareItems(it.left(eq), name) == 0)
            return i;
    }
    return -1;
}

QString TfsStringList::Strings(int index) const
{
    checkIndex(index);
    return m_items.at(index);
}

void TfsStringList::setStrings(int index, const QString &s)
{
    if (m_sorted)
        raiseError(QStringLiteral("Операция недопустима для упорядоченного списка"));
    checkIndex(index);
    charge(s);
    noteLine(s);
    m_items[index] = s;
}

QString TfsStringList::Names(int index) const
{
    checkIndex(index);
    const QString &it = m_items.at(index);
    const int eq = int(it.indexOf(QLatin1Char('=')));
    return eq >= 0 ? it.left(eq) : QString();
}

// Splits at the first "=", so "a=b=c" has the name "a" and the value "b=c".
QString TfsStringList::ValueFromIndex(int index) const
{
    checkIndex(index);
    const QString &it = m_items.at(index);
    const int eq = int(it.indexOf(QLatin1Char('=')));
    return eq >= 0 ? it.mid(eq + 1) : QString();
}

QString TfsStringList::Values(const QString &name) const
{
    const int i = IndexOfName(name);
    return i >= 0 ? ValueFromIndex(i) : QString();
}

void TfsStringList::setValues(const QString &name, const QString &value)
{
    const int i = IndexOfName(name);
    // An empty value removes the first pair with that name, or does nothing if there is none.
    if (value.isEmpty()) {
        if (i >= 0)
            m_items.removeAt(i);
        return;
    }
    if (i >= 0) {
        m_items[i] = name + QLatin1Char('=') + value;
        // This path bypasses Add, so the flag must be updated here.
        noteLine(m_items[i]);
    } else
        Add(name + QLatin1Char('=') + value);
}

// Being stable, it keeps items that compare equal, such as "b" and "B" when case is ignored, in
// their previous order.
void TfsStringList::Sort()
{
    std::stable_sort(m_items.begin(), m_items.end(),
                     [this](const QString &a, const QString &b) { return compareItems(a, b) < 0; });
}

void TfsStringList::setSorted(bool on)
{
    // Items must be in order before m_sorted is set, because Add then trusts them. Switching it
    // off leaves the order as it is.
    if (on && !m_sorted)
        Sort();
    m_sorted = on;
}

void TfsStringList::Exchange(int a, int b)
{
    checkIndex(a);
    checkIndex(b);
    m_items.swapItemsAt(a, b);
}

void TfsStringList::AddStrings(QObject *other)
{
    // Null or an object of another class is ignored. Using Add applies this list's own order and
    // duplicate rule to each item.
    if (auto *o = qobject_cast<TfsStringList *>(other))
        for (const QString &s : o->m_items)
            Add(s);
}

void TfsStringList::Assign(QObject *other)
{
    if (auto *o = qobject_cast<TfsStringList *>(other)) {
        // Charges no characters, because copying a QStringList shares the string data. The flag is
        // copied along with the items, which saves a rescan.
        fs::chargeMemory(qint64(o->m_items.size()) * 32);
        m_items = o->m_items;
        m_linesWhole = o->m_linesWhole;
        if (m_sorted)
            Sort();
    }
}

// The last line gets its CR LF too, so one empty item gives "\r\n" and stays distinct from an
// empty list.
QString TfsStringList::joinLines(const QStringList &lines)
{
    qsizetype size = 0;
    for (const QString &s : lines)
        size += s.size() + 2;
    QString r;
    r.reserve(size);
    for (const QString &s : lines) {
        r += s;
        r += QStringLiteral("\r\n");
    }
    return r;
}

QString TfsStringList::text() const
{
    return joinLines(m_items);
}

void TfsStringList::setText(const QString &text)
{
    fs::chargeMemory(qint64(text.size()) * 2);
    m_items.clear();
    splitLines(text, m_items);
    m_linesWhole = true;
    if (m_sorted)
        Sort();
}

void TfsStringList::appendText(const QString &tail)
{
    // Text ends every line with CR LF, so the lines there are come back as
    // they are and the tail's lines follow: unless a line holds a break.
    if (!m_linesWhole) {
        // Joining and splitting again breaks up items that hold breaks: "a\nb" with the tail "c"
        // becomes "a", "b", "c".
        setText(text() + tail);
        return;
    }
    // Only the tail is charged and split here. Split lines hold no breaks, so the flag stays true.
    fs::chargeMemory(qint64(tail.size()) * 2);
    splitLines(tail, m_items);
    if (m_sorted)
        Sort();
}

QString TfsStringList::delimited(QChar delimiter, QChar quote, bool strict) const
{
    // Joined plainly, a single empty item would look like an empty list; the quote pair parses
    // back to one empty item.
    if (m_items.size() == 1 && m_items.at(0).isEmpty())
        return QString(quote) + quote;
    QString r;
    for (int k = 0; k < m_items.size(); ++k) {
        QString s = m_items.at(k);
        bool needQuote = false;
        for (QChar c : s) {
            // Unless strict, blanks separate items when parsed, so they force quoting. With a
            // comma and double quotes, the items a b and x"y become "a b","x""y".
            if ((!strict && c.unicode() <= 32) || c == quote || c == delimiter) {
                needQuote = true;
                break;
            }
        }
        if (needQuote) {
            s.replace(quote, QString(quote) + quote);
            s = quote + s + quote;
        }
        if (k > 0)
            r += delimiter;
        r += s;
    }
    return r;
}

void TfsStringList::parseDelimited(const QString &text, QChar delimiter, QChar quote, bool strict)
{
    m_items.clear();
    m_linesWhole = true;
    const qsizetype n = text.size();
    qsizetype p = 0;
    auto isBlank = [&](qsizetype i) { return !strict && i < n && text.at(i).unicode() >= 1 && text.at(i).unicode() <= 32; };
    while (isBlank(p))
        ++p;
    while (p < n) {
        QString s;
        if (text.at(p) == quote) {
            ++p;
            while (p < n) {
                if (text.at(p) == quote) {
                    // A doubled quote stands for one literal quote; a single one closes the field.
                    if (p + 1 < n && text.at(p + 1) == quote) {
                        s += quote;
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                s += text.at(p++);
            }
            // text after the closing quote up to the delimiter is dropped
            while (p < n && text.at(p) != delimiter && !isBlank(p))
                ++p;
        } else {
            const qsizetype b = p;
            while (p < n && text.at(p) != delimiter && (strict || text.at(p).unicode() > 32))
                ++p;
            s = text.mid(b, p - b);
        }
        // Add can lower m_linesWhole again, as a quoted field may contain a line break.
        Add(s);
        while (isBlank(p))
            ++p;
        if (p < n && text.at(p) == delimiter) {
            // A delimiter at the very end means one more, empty item: "a," gives "a" and an empty
            // string.
            if (p + 1 == n)
                Add(QString());
            ++p;
            while (isBlank(p))
                ++p;
        }
    }
}

QString TfsStringList::commaText() const
{
    return delimited(QLatin1Char(','), QLatin1Char('"'), false);
}

void TfsStringList::setCommaText(const QString &text)
{
    parseDelimited(text, QLatin1Char(','), QLatin1Char('"'), false);
}

QString TfsStringList::delimitedText() const
{
    return delimited(m_delimiter, m_quote, m_strict);
}

void TfsStringList::setDelimitedText(const QString &text)
{
    parseDelimited(text, m_delimiter, m_quote, m_strict);
}

void TfsStringList::setDelimiter(const QString &d)
{
    // Only the first character counts, and an empty string keeps the current delimiter.
    if (!d.isEmpty())
        m_delimiter = d.at(0);
}

void TfsStringList::setQuoteChar(const QString &q)
{
    if (!q.isEmpty())
        m_quote = q.at(0);
}

void TfsStringList::LoadFromFile(const QString &fileName)
{
    QFile f(resolveFile(fileName));
    if (!f.open(QIODevice::ReadOnly))
        raiseError(QStringLiteral("Не удалось открыть файл %1: %2").arg(fileName, f.errorString()));
    // Size check and charge come before readAll, so an oversized file is refused before its
    // contents are held in memory.
    if (f.size() > fs::kMaxStringLength)
        raiseError(QStringLiteral("Файл %1 слишком велик").arg(fileName));
    fs::chargeMemory(f.size() * 2);
    const QByteArray bytes = f.readAll();
    // A UTF-8 byte order mark selects UTF-8 and its three bytes are cut off, else they would end
    // up in the first item. Without it the bytes are read as Windows-1251.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        setText(QString::fromUtf8(bytes.mid(3)));
    else
        setText(fromWin1251(bytes));
}

void TfsStringList::SaveToFile(const QString &fileName) const
{
    const QByteArray out = toWin1251(text());
    QSaveFile f(resolveFile(fileName));
    // QSaveFile writes to a temporary file and replaces the target in commit, which runs only
    // after a full write. A failed open or short write therefore leaves the old file in place.
    if (!f.open(QIODevice::WriteOnly) || f.write(out) != out.size() || !f.commit())
        raiseError(QStringLiteral("Не удалось записать файл %1: %2").arg(fileName, f.errorString()));
}
