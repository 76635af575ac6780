/*
 * Turns a report template into prepared pages. run() sets the order: compileAll() translates texts
 * and registers fields and aggregates, buildTree() links bands into data loops and binds those
 * aggregates, the sources open, the script's main block runs, and one or two passes call
 * preparePage(). From there runData() walks the rows and showBand() lays out, cuts and places
 * bands, firing script events around them. The methods share a cursor (m_curY, m_column,
 * m_pageIndex) and flags such as m_pageStart and m_bodyOnPage; a page break re-enters showBand()
 * for headers and footers, so these must be right before each call.
 */
#include "frx_engine.h"
#include "frx_codes.h"
#include "frx_text.h"
#include "conventions.h"
#include "fs_script.h"
#include "fw_types.h"
#include "veltra_error.h"
#include <QImage>
#include <QRegularExpression>
#include <cmath>
#include <mutex>

// A private-use character marks where the page count goes, filled in when
// the last page is known.
static const QString kTotalPagesMark = QStringLiteral("\uE000TP\uE000");

// One translated expression. The kind decides how evaluate() gets the value: simple kinds are
// answered directly by the engine, while Script goes through a compiled script expression.
// makeExpr() picks the kind from the translated text.
struct TfrxEngine::Expr
{
    enum Kind { Script, Field, Variable, PageNo, TotalPages, Line, Aggregate, Constant };
    Kind kind = Script;
    // A position in m_fields for Field or in m_aggregates for Aggregate; it stays -1 for the other
    // kinds.
    int index = -1;
    QString text;  // translated text, for messages
    QString owner; // the object it belongs to, for messages
    QVariant constant;
    // Null until compileAll() has compiled the script, since an expression is built on the
    // compiled script. For an expression that still has none, evaluate() makes it on first use.
    std::unique_ptr<TfsExpression> compiled;
};

// The running state of one aggregate call in a text. dataBand says which printed rows feed it and
// owner says which band's printing clears it. A call without a band name keeps dataBand null until
// buildTree() binds it.
struct TfrxEngine::Aggregate
{
    enum Func { Sum, Count, Min, Max, Avg };
    Func func = Sum;
    std::unique_ptr<Expr> arg; // none for COUNT
    TfrxBand *dataBand = nullptr;
    TfrxBand *owner = nullptr; // the band of the text; printing it starts the aggregate again
    double sum = 0;
    // For COUNT the number of rows, for the others the number of values that were not null, which
    // is what AVG divides by.
    qint64 count = 0;
    QVariant min, max;
};

struct TfrxEngine::Text
{
    // Either a literal or an expression: when expr is null the literal is printed, otherwise the
    // literal is empty.
    struct Part
    {
        QString literal;
        std::unique_ptr<Expr> expr;
    };
    std::vector<Part> parts;
};

// A data band with the bands printed around its rows. Child nodes are run again for each printed
// row of this one. The nodes own their children, while the band pointers refer to the template.
struct TfrxEngine::DataNode
{
    TfrxBand *band = nullptr;
    TfrxBand *header = nullptr;
    TfrxBand *footer = nullptr;
    QList<TfrxBand *> groupHeaders; // outer first
    QList<TfrxBand *> groupFooters; // same order as the headers; null when missing
    std::vector<std::unique_ptr<DataNode>> children;
};

// The bands of one template page, sorted by role. A pointer stays null when the page has no such
// band, and showBand() accepts null. When a role occurs twice, the later band replaces the earlier
// one.
struct TfrxEngine::PageBands
{
    TfrxBand *reportTitle = nullptr, *reportSummary = nullptr, *pageHeader = nullptr, *pageFooter = nullptr;
    TfrxBand *columnHeader = nullptr, *columnFooter = nullptr;
    std::vector<std::unique_ptr<DataNode>> roots;
};

namespace {

bool isIdentStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}
bool isIdentChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Skips a quoted string starting at i (the quote), returns the index after it.
qsizetype skipQuoted(const QString &s, qsizetype i)
{
    const QChar q = s.at(i);
    ++i;
    while (i < s.size()) {
        if (s.at(i) == q) {
            // A doubled quote is a quote character inside the string. In 'a''b' the scan meets the
            // pair at 2 and 3, jumps to 4, and ends at the quote at 5, so the result is 6.
            if (i + 1 < s.size() && s.at(i + 1) == q) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    // An unclosed string runs to the end of the text, so the result is s.size() and the callers'
    // loops simply stop.
    return i;
}

// Arguments of a call whose "(" is at open; end receives the index after ")".
QStringList splitArguments(const QString &s, qsizetype open, qsizetype &end)
{
    QStringList args;
    // The loop starts on the opening bracket itself, which raises the depth to 1, so only commas
    // at depth 1 separate arguments. SUM(f(a, b), Band1) gives "f(a, b)" and "Band1": the inner
    // comma is at depth 2.
    int depth = 0;
    qsizetype start = open + 1;
    for (qsizetype i = open; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // The loop's own ++i follows, so step back one to land on the character after the
            // string.
            i = skipQuoted(s, i) - 1;
        } else if (c == QLatin1Char('(') || c == QLatin1Char('[')) {
            ++depth;
        } else if (c == QLatin1Char(')') || c == QLatin1Char(']')) {
            if (--depth == 0) {
                // An empty pair of brackets gives one empty argument rather than an empty list;
                // translate() relies on that when it checks the arguments.
                args << s.mid(start, i - start).trimmed();
                end = i + 1;
                return args;
            }
        } else if (c == QLatin1Char(',') && depth == 1) {
            args << s.mid(start, i - start).trimmed();
            start = i + 1;
        }
    }
    // The call is never closed: no arguments are returned and the rest of the text counts as
    // consumed.
    end = s.size();
    return {};
}

// Decides in runData() whether a group goes on. Two nulls count as the same value and a null
// differs from a value, so neighbouring rows with a null condition stay in one group.
bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return a == b;
}

} // namespace

// ---- construction ----------------------------------------------------------------------------

TfrxEngine::TfrxEngine(TfrxReport &report) : m_report(report)
{
    setObjectName(QStringLiteral("Engine"));
}

TfrxEngine::~TfrxEngine() = default;

// ---- expressions -------------------------------------------------------------------------------

int TfrxEngine::fieldSlot(const QString &source, const QString &field)
{
    // Names are matched without regard to case. The separator keeps pairs apart that would
    // otherwise join to the same text, such as A with BC and AB with C.
    const QString key = source.toUpper() + QLatin1Char('\x01') + field.toUpper();
    auto it = m_fieldByName.constFind(key);
    if (it != m_fieldByName.constEnd())
        return it.value();
    TfrxDataSource *ds = m_report.dataSource(source);
    // The first lookups come from compileAll(), before run() opens the sources, so a source must
    // know its field names by then.
    if (!ds)
        raiseError(QStringLiteral("Нет набора данных \"%1\"").arg(source));
    const int f = ds->fieldIndex(field);
    if (f < 0)
        raiseError(QStringLiteral("В наборе данных \"%1\" нет поля \"%2\"").arg(source, field));
    // The slot number is written into translated texts as frxField(n), so entries must keep their
    // positions for the life of the engine.
    m_fields.push_back(FieldRef{ds, f});
    m_fieldByName.insert(key, int(m_fields.size()) - 1);
    return int(m_fields.size()) - 1;
}

// Rewrites the report's notation into plain script in one pass from left to right: Orders."Sum" *
// 2 becomes frxField(0) * 2 when that is the first field met. What it meets is registered on the
// way in m_fields, m_aggregates and m_identifiers, so translating the same text twice would create
// its aggregates twice. usesTotalPages may be null.
QString TfrxEngine::translate(const QString &e, TfrxBand *band, bool allowAggregates, bool *usesTotalPages)
{
    QString out;
    out.reserve(e.size() + 16);
    // Takes the name without its "#". Inside angle brackets the "#" may be missing, so <Page> and
    // <Page#> mean the same, while a bare Page without "#" remains an ordinary identifier.
    auto systemName = [&](const QString &name, QString &call) {
        const QString u = name.toUpper();
        if (u == QLatin1String("PAGE"))
            call = QStringLiteral("frxPage");
        else if (u == QLatin1String("TOTALPAGES")) {
            call = QStringLiteral("frxTotalPages");
            if (usesTotalPages)
                *usesTotalPages = true;
        } else if (u == QLatin1String("LINE"))
            call = QStringLiteral("frxLine");
        else
            return false;
        return true;
    };
    qsizetype i = 0;
    while (i < e.size()) {
        const QChar c = e.at(i);
        // Strings are copied whole so that names inside them are not translated. Double quotes get
        // no such treatment here, because they enclose field names.
        if (c == QLatin1Char('\'')) {
            const qsizetype j = skipQuoted(e, i);
            out += e.mid(i, j - i);
            i = j;
            continue;
        }
        // The same sign also means "less than". Only a complete <Name>, <Name#> or <Name."Field">
        // is taken as a reference. In "A < B" a space follows the sign, so no name is found and
        // the sign is copied as it is.
        if (c == QLatin1Char('<')) {
            // <DS."Field">, <Name>, <Page#>
            qsizetype j = i + 1;
            while (j < e.size() && isIdentChar(e.at(j)))
                ++j;
            if (j > i + 1 && isIdentStart(e.at(i + 1))) {
                const QString name = e.mid(i + 1, j - i - 1);
                if (j + 1 < e.size() && e.at(j) == QLatin1Char('.') && e.at(j + 1) == QLatin1Char('"')) {
                    const qsizetype q = e.indexOf(QLatin1Char('"'), j + 2);
                    if (q > 0 && q + 1 < e.size() && e.at(q + 1) == QLatin1Char('>')) {
                        out += QStringLiteral("frxField(%1)").arg(fieldSlot(name, e.mid(j + 2, q - j - 2)));
                        i = q + 2;
                        continue;
                    }
                }
                // One "#" is allowed before the closing bracket. A name that is not a system name
                // becomes frxVar('Name'), which getVariable() looks up when the expression runs.
                qsizetype k = j;
                if (k < e.size() && e.at(k) == QLatin1Char('#'))
                    ++k;
                if (k < e.size() && e.at(k) == QLatin1Char('>')) {
                    QString call;
                    if (systemName(name, call))
                        out += call + QStringLiteral("()");
                    else
                        out += QStringLiteral("frxVar('%1')").arg(name);
                    i = k + 1;
                    continue;
                }
            }
            out += c;
            ++i;
            continue;
        }
        // A name begins only where the character before it is neither part of a name nor a dot.
        // Thus in Memo1.Text the word Text is copied letter by letter: it is not offered to the
        // resolver, and a member called Count is not taken for an aggregate.
        if (isIdentStart(c) && (i == 0 || (!isIdentChar(e.at(i - 1)) && e.at(i - 1) != QLatin1Char('.')))) {
            qsizetype j = i;
            while (j < e.size() && isIdentChar(e.at(j)))
                ++j;
            const QString name = e.mid(i, j - i);
            if (j < e.size() && e.at(j) == QLatin1Char('#')) {
                QString call;
                if (systemName(name, call)) {
                    out += call + QStringLiteral("()");
                    i = j + 1;
                    continue;
                }
            }
            if (j + 1 < e.size() && e.at(j) == QLatin1Char('.') && e.at(j + 1) == QLatin1Char('"')) {
                const qsizetype q = e.indexOf(QLatin1Char('"'), j + 2);
                if (q > 0) {
                    out += QStringLiteral("frxField(%1)").arg(fieldSlot(name, e.mid(j + 2, q - j - 2)));
                    i = q + 1;
                    continue;
                }
            }
            const QString u = name.toUpper();
            qsizetype open = j;
            while (open < e.size() && e.at(open).isSpace())
                ++open;
            // The order must match Aggregate::Func, because the index found here is cast to that
            // enum: SUM is 0 and AVG is 4.
            static const QStringList kAgg = {QStringLiteral("SUM"), QStringLiteral("COUNT"), QStringLiteral("MIN"),
                                             QStringLiteral("MAX"), QStringLiteral("AVG")};
            const int aggIndex = int(kAgg.indexOf(u));
            if (aggIndex >= 0 && open < e.size() && e.at(open) == QLatin1Char('(')) {
                // Refused in the report script, variables, group conditions and the arguments of
                // other aggregates, all of which are translated with allowAggregates false.
                // Aggregates therefore cannot be nested, and each one has a band that resets it.
                if (!allowAggregates)
                    raiseError(QStringLiteral("Функция %1 недопустима здесь").arg(name));
                qsizetype end = 0;
                const QStringList args = splitArguments(e, open, end);
                auto agg = std::make_unique<Aggregate>();
                agg->func = Aggregate::Func(aggIndex);
                agg->owner = band;
                QString bandName;
                // COUNT takes no value, so its band name comes first, as in COUNT(Band1); the
                // others have the value first and the band second, as in SUM(x, Band1). COUNT()
                // arrives as one empty argument, which gives an empty band name and leaves the
                // binding to buildTree().
                int exprArgs = agg->func == Aggregate::Count ? 0 : 1;
                if (args.size() < exprArgs || args.size() > exprArgs + 2 || (args.size() == 1 && args.first().isEmpty() && exprArgs))
                    raiseError(QStringLiteral("Неверные аргументы функции %1").arg(name));
                if (args.size() > exprArgs)
                    bandName = args.at(exprArgs);
                if (exprArgs)
                    agg->arg = makeExpr(args.first(), band, false, name);
                if (!bandName.isEmpty()) {
                    // The search covers the whole report, so the named band may be on another page
                    // than the text. It must be a data band, as only those pass rows to
                    // accumulate().
                    agg->dataBand = qobject_cast<TfrxBand *>(frxFindComponent(&m_report, bandName));
                    if (!agg->dataBand || !agg->dataBand->isData())
                        raiseError(QStringLiteral("Функция %1: нет бэнда данных \"%2\"").arg(name, bandName));
                }
                m_aggregates.push_back(std::move(agg));
                // The index goes into the text, so m_aggregates may only be appended to. The
                // argument was translated before this push and cannot add aggregates, which keeps
                // the last index the right one.
                out += QStringLiteral("frxAgg(%1)").arg(m_aggregates.size() - 1);
                i = end;
                continue;
            }
            // Every other bare word is noted here, script keywords and function names included.
            // compileAll() later offers those that are not script variables to the resolver.
            m_identifiers.insert(name);
            out += name;
            i = j;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

// Translates an expression, then looks whether the result is a single call the engine can answer
// itself. Orders."Sum" may become frxField(3), kind Field with index 3, whereas Orders."Sum" * 2
// stays a script. Errors from the translation are raised again with the owner's name in front.
std::unique_ptr<TfrxEngine::Expr> TfrxEngine::makeExpr(const QString &expression, TfrxBand *band,
                                                       bool allowAggregates, const QString &owner)
{
    auto e = std::make_unique<Expr>();
    e->owner = owner;
    const QString t = expression.trimmed();
    bool total = false;
    try {
        e->text = translate(t, band, allowAggregates, &total);
    } catch (const EVeltraError &err) {
        raiseError(QStringLiteral("%1: %2").arg(owner, err.message()));
    }
    // The common cases skip the script.
    static const QRegularExpression single(QStringLiteral("^frx(Field|Agg)\\((\\d+)\\)$"));
    const QRegularExpressionMatch m = single.match(e->text);
    if (m.hasMatch()) {
        e->kind = m.captured(1) == QLatin1String("Field") ? Expr::Field : Expr::Aggregate;
        e->index = m.captured(2).toInt();
    } else if (e->text == QLatin1String("frxPage()")) {
        e->kind = Expr::PageNo;
    } else if (e->text == QLatin1String("frxTotalPages()")) {
        e->kind = Expr::TotalPages;
    } else if (e->text == QLatin1String("frxLine()")) {
        e->kind = Expr::Line;
    } else {
        e->kind = Expr::Script;
        // A page total standing alone can be printed as a mark and filled in at the end. Inside a
        // larger expression, as in TotalPages# - 1, the script needs the number itself, which
        // forces run() to make two passes.
        if (total)
            m_usesTotalPagesInExpressions = true;
    }
    return e;
}

// Splits a text into literals and bracketed expressions, once per band and text. "Sum: [x] pcs"
// gives the literal "Sum: ", the expression x and the literal " pcs". Views of one band with equal
// text share the result, including its aggregates; error messages then name the view that was
// parsed first.
TfrxEngine::Text &TfrxEngine::parsedText(const QString &text, TfrxBand *band, const QString &owner)
{
    // The band is part of the key because an aggregate belongs to the band that prints it: the
    // same [SUM(x)] in a group footer and in the page footer needs two separate totals.
    const QString key = QString::number(quintptr(band), 16) + QLatin1Char('\x01') + text;
    auto it = m_texts.find(key);
    if (it != m_texts.end())
        return *it->second;
    auto t = std::make_unique<Text>();
    QString literal;
    qsizetype i = 0;
    while (i < text.size()) {
        if (text.at(i) == QLatin1Char('[')) {
            // the matching "]", with brackets and quotes inside
            int depth = 0;
            qsizetype j = i;
            for (; j < text.size(); ++j) {
                const QChar c = text.at(j);
                if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
                    j = skipQuoted(text, j) - 1;
                else if (c == QLatin1Char('['))
                    ++depth;
                else if (c == QLatin1Char(']') && --depth == 0)
                    break;
            }
            // Without a matching bracket j has reached the end: the "[" is then kept as literal
            // text and the scan goes on with the next character.
            if (j < text.size()) {
                if (!literal.isEmpty())
                    t->parts.push_back(Text::Part{literal, nullptr});
                literal.clear();
                auto e = makeExpr(text.mid(i + 1, j - i - 1), band, true, owner);
                // During compileAll() the script is not compiled yet and this is left to its
                // closing loop. A text first seen while printing, for example one set by an event,
                // is compiled right here.
                if (e->kind == Expr::Script && m_script && m_script->isCompiled())
                    e->compiled = std::make_unique<TfsExpression>(*m_script, e->text);
                t->parts.push_back(Text::Part{QString(), std::move(e)});
                i = j + 1;
                continue;
            }
        }
        literal += text.at(i);
        ++i;
    }
    if (!literal.isEmpty())
        t->parts.push_back(Text::Part{literal, nullptr});
    // The map holds pointers, so the reference stays valid when later texts are added.
    Text &ref = *t;
    m_texts.emplace(key, std::move(t));
    return ref;
}

// Simple kinds never enter the script, which spares its cost. The value is the one at the moment
// of the call: the current row, the current page and the rows accumulated so far.
QVariant TfrxEngine::evaluate(Expr &e)
{
    switch (e.kind) {
    case Expr::Field: return fieldValue(e.index);
    case Expr::Aggregate: return aggregateValue(e.index);
    case Expr::PageNo: return pageNo();
    // With two passes the count comes from the pass before. With a single pass it is still
    // unknown, so the mark is printed and finishTotalPages() replaces it.
    case Expr::TotalPages: return m_doublePass ? QVariant(m_totalPages) : QVariant(kTotalPagesMark);
    case Expr::Line: return m_line;
    case Expr::Constant: return e.constant;
    case Expr::Variable:
    case Expr::Script: break;
    }
    try {
        if (!e.compiled)
            e.compiled = std::make_unique<TfsExpression>(*m_script, e.text);
        return e.compiled->evaluate();
    } catch (const EfsScriptError &err) {
        raiseError(QStringLiteral("Ошибка в выражении %1 объекта %2: %3").arg(e.text, e.owner, err.message()));
    }
}

// An unknown slot gives an invalid value. A slot whose source has no valid value gives a null
// instead, so that scripts and aggregates treat it as Null.
QVariant TfrxEngine::fieldValue(int slot)
{
    if (slot < 0 || slot >= int(m_fields.size()))
        return QVariant();
    FieldRef &f = m_fields[size_t(slot)];
    QVariant v = f.source->currentValue(f.field);
    return v.isValid() ? v : QVariant::fromValue(nullptr);
}

// The index is the variable's position in the report's list: compileAll() adds one expression for
// each variable in that order.
QVariant TfrxEngine::variableValue(int index)
{
    if (index < 0 || index >= int(m_variableExprs.size()))
        return QVariant();
    return evaluate(*m_variableExprs[size_t(index)]);
}

// The first match wins: a value given through Set, then a report variable, then the program's
// resolver. A name none of them knows is an error. The first two ignore case.
QVariant TfrxEngine::getVariable(const QString &name)
{
    auto it = m_setValues.constFind(name.toUpper());
    if (it != m_setValues.constEnd())
        return it.value();
    // Report variables are script variables holding their values (a script
    // cannot be entered again from inside one of its expressions).
    for (const TfrxVariable &var : m_report.variables())
        if (var.name.compare(name, Qt::CaseInsensitive) == 0)
            return m_script->variable(var.name);
    QVariant v;
    if (m_report.m_resolver && m_report.m_resolver(name, v))
        return v;
    raiseError(QStringLiteral("Неизвестная переменная отчета \"%1\"").arg(name));
}

void TfrxEngine::setVariable(const QString &name, const QVariant &value)
{
    // Kept here for <Name>, even when nobody declared the variable; the script variable, if there
    // is one, is updated too, so that a bare Name reads the new value.
    m_setValues.insert(name.toUpper(), value);
    if (m_script->hasVariable(name))
        m_script->setVariable(name, value);
}

QVariant TfrxEngine::aggregateValue(int index)
{
    if (index < 0 || index >= int(m_aggregates.size()))
        return QVariant();
    const Aggregate &a = *m_aggregates[size_t(index)];
    switch (a.func) {
    case Aggregate::Sum: return a.sum;
    case Aggregate::Count: return a.count;
    // No values give an average of 0 rather than a division by zero, while MIN and MAX below give
    // Null in that case.
    case Aggregate::Avg: return a.count ? a.sum / double(a.count) : 0.0;
    case Aggregate::Min: return a.min.isValid() ? a.min : QVariant::fromValue(nullptr);
    case Aggregate::Max: return a.max.isValid() ? a.max : QVariant::fromValue(nullptr);
    }
    return QVariant();
}

// Feeds the current row of dataBand to its aggregates. Nulls are skipped except by COUNT: for the
// values 10, Null and 20, SUM is 30, AVG is 30 / 2 = 15 and COUNT is 3. The source must still
// stand on the printed row, because the arguments are evaluated now.
void TfrxEngine::accumulate(TfrxBand *dataBand)
{
    for (auto &ap : m_aggregates) {
        Aggregate &a = *ap;
        if (a.dataBand != dataBand)
            continue;
        if (a.func == Aggregate::Count) {
            ++a.count;
            continue;
        }
        const QVariant v = evaluate(*a.arg);
        if (v.isNull() || !v.isValid())
            continue;
        ++a.count;
        // Both limits are kept for MIN and MAX alike. A value that cannot be compared with the
        // present limit is neither less nor greater and leaves it as it is.
        if (a.func == Aggregate::Min || a.func == Aggregate::Max) {
            if (!a.min.isValid() || QVariant::compare(v, a.min) == QPartialOrdering::Less)
                a.min = v;
            if (!a.max.isValid() || QVariant::compare(v, a.max) == QPartialOrdering::Greater)
                a.max = v;
        } else {
            a.sum += v.toDouble();
        }
    }
}

// showBand() calls this after the owner's after-print events, so the handlers still read the full
// total. A total in a group footer thus covers one group, and one in a page footer covers the rows
// since that footer last printed.
void TfrxEngine::resetAggregates(TfrxBand *owner)
{
    for (auto &ap : m_aggregates)
        if (ap->owner == owner) {
            ap->sum = 0;
            ap->count = 0;
            ap->min = ap->max = QVariant();
        }
}

// Without a memo, as for bar codes, the value gets the plain text of its type. With one, null and
// hidden zeros are settled first, then the memo's format is tried, and a format that does not
// apply falls through to the plain text.
QString TfrxEngine::formatValue(const QVariant &v, const TfrxMemoView *memo) const
{
    if (!v.isValid() || v.isNull())
        return QString();
    const int kind = memo ? memo->m_formatKind : TfrxMemoView::fkText;
    const QString fmt = memo ? memo->m_format : QString();
    const int type = v.metaType().id();
    const bool numeric = type == QMetaType::Double || type == QMetaType::Int || type == QMetaType::LongLong ||
                         type == QMetaType::UInt || type == QMetaType::ULongLong || type == QMetaType::Float;
    const bool isDate = type == QMetaType::QDate || type == QMetaType::QDateTime;
    // Tested before formatting, so a zero prints nothing rather than "0.00". A field holding the
    // text "0" is not numeric and is still printed.
    if (memo && memo->m_hideZeros && numeric && v.toDouble() == 0)
        return QString();
    auto asTDateTime = [&]() -> double {
        if (type == QMetaType::QDate)
            return dt::fromDate(v.toDate());
        if (type == QMetaType::QDateTime)
            return dt::fromDateTime(v.toDateTime());
        return v.toDouble();
    };
    try {
        if (kind == TfrxMemoView::fkNumeric && !fmt.isEmpty()) {
            double d = 0;
            // Text that reads as a number is formatted too; other text is printed unchanged
            // instead of raising an error.
            if (numeric)
                d = v.toDouble();
            else if (!TryStrToFloat(v.toString(), d))
                return v.toString();
            // A percent sign selects a Format pattern such as %2.2f, anything else is a
            // FormatFloat mask such as 0.00.
            if (fmt.contains(QLatin1Char('%')))
                return Format(fmt, {d});
            return FormatFloat(fmt, d);
        }
        if (kind == TfrxMemoView::fkDateTime && !fmt.isEmpty() && (isDate || numeric)) {
            const double d = asTDateTime();
            // A date value of 0 stands for no date and prints nothing.
            return d == 0 ? QString() : FormatDateTime(fmt, d);
        }
        if (kind == TfrxMemoView::fkBoolean && !fmt.isEmpty()) {
            // The text for false comes first: "no,yes" prints "yes" for true. A format without
            // exactly two parts is ignored and the value is printed plainly.
            const QStringList p = fmt.split(QLatin1Char(','));
            const bool b = v.toBool();
            return p.size() == 2 ? p.at(b ? 1 : 0) : v.toString();
        }
    } catch (const EVeltraError &err) {
        // memo cannot be null here: without it the kind is fkText and none of the formatting
        // branches is entered.
        raiseError(QStringLiteral("%1: неверный формат \"%2\": %3").arg(memo->name(), fmt, err.message()));
    }
    if (isDate)
        return DateTimeToStr(asTDateTime());
    if (type == QMetaType::Double || type == QMetaType::Float)
        return FloatToStr(v.toDouble());
    if (type == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return v.toString();
}

QString TfrxEngine::evaluateText(const QString &text, TfrxBand *band, const TfrxView *view)
{
    const auto *memo = qobject_cast<const TfrxMemoView *>(view);
    // With expressions switched off the text is printed as written, brackets included.
    if (memo && !memo->m_allowExpressions)
        return text;
    Text &t = parsedText(text, band, view ? view->name() : QString());
    QString out;
    for (Text::Part &p : t.parts) {
        if (p.expr)
            out += formatValue(evaluate(*p.expr), memo);
        else
            out += p.literal;
    }
    return out;
}

// ---- the script ---------------------------------------------------------------------------------

namespace {

// The report's classes are types of its script, as authors write them:
// "Sender: TfrxComponent", "TfrxMemoView(Sender).Text := ...", "Sender is TfrxBand".
void registerScriptClasses()
{
    // The class table outlives a single engine, so it is filled once per process, whichever thread
    // gets there first.
    static std::once_flag once;
    std::call_once(once, [] {
        const QMetaObject *const classes[] = {
            &TfrxComponent::staticMetaObject,   &TfrxView::staticMetaObject,       &TfrxMemoView::staticMetaObject,
            &TfrxPictureView::staticMetaObject, &TfrxLineView::staticMetaObject,   &TfrxShapeView::staticMetaObject,
            &TfrxBarCodeView::staticMetaObject, &TfrxQRcode::staticMetaObject,     &TfrxBand::staticMetaObject,
            &TfrxReportPage::staticMetaObject,  &TfrxReport::staticMetaObject,     &TfrxEngine::staticMetaObject,
        };
        for (const QMetaObject *mo : classes)
            fsRegisterClass(QString::fromLatin1(mo->className()), [mo]() -> QObject * {
                // Only the views can be made on their own; the others belong to a template.
                return mo->constructorCount() > 0 ? mo->newInstance(Q_ARG(QObject *, nullptr)) : nullptr;
            });
    });
}

} // namespace

void TfrxEngine::setUpScript()
{
    registerScriptClasses();
    m_script = std::make_unique<TfsScript>(m_report.m_scriptParent ? m_report.m_scriptParent : fsGlobalUnit());
    TfsScript &s = *m_script;
    // Both values arrive already computed, so the one that is not chosen has been evaluated as
    // well: in IIF(x = 0, 0, 1 / x) the division is carried out even when x is 0.
    s.addMethod(QStringLiteral("function IIF(Expr: Boolean; TrueValue, FalseValue: Variant): Variant"),
                [](const QString &, const QVariantList &a) { return a.value(0).toBool() ? a.value(1) : a.value(2); },
                QStringLiteral("Отчет"), QStringLiteral("TrueValue, если Expr истинно, иначе FalseValue"));
    s.addMethod(QStringLiteral("function ValidInt(Expr: String): Boolean"),
                [](const QString &, const QVariantList &a) {
                    bool ok = false;
                    a.value(0).toString().trimmed().toLongLong(&ok);
                    return QVariant(ok);
                },
                QStringLiteral("Отчет"), QStringLiteral("Является ли текст целым числом"));
    s.addMethod(QStringLiteral("function ValidFloat(Expr: String): Boolean"),
                [](const QString &, const QVariantList &a) {
                    double d = 0;
                    return QVariant(TryStrToFloat(a.value(0).toString().trimmed(), d));
                },
                QStringLiteral("Отчет"), QStringLiteral("Является ли текст числом"));
    // This and the next five functions are the ones translate() writes into expressions. Their
    // names must stay in step with translate() and with the texts makeExpr() recognises.
    s.addMethod(QStringLiteral("function frxField(i: Integer): Variant"),
                [this](const QString &, const QVariantList &a) { return fieldValue(a.value(0).toInt()); });
    s.addMethod(QStringLiteral("function frxAgg(i: Integer): Variant"),
                [this](const QString &, const QVariantList &a) { return aggregateValue(a.value(0).toInt()); });
    s.addMethod(QStringLiteral("function frxVar(Name: String): Variant"),
                [this](const QString &, const QVariantList &a) { return getVariable(a.value(0).toString()); });
    s.addMethod(QStringLiteral("function frxPage: Integer"),
                [this](const QString &, const QVariantList &) { return QVariant(pageNo()); });
    // Gives the number found by the previous pass, not the mark, because a script calculates with
    // it. In a first pass the final count is not known yet.
    s.addMethod(QStringLiteral("function frxTotalPages: Integer"),
                [this](const QString &, const QVariantList &) { return QVariant(m_totalPages); });
    s.addMethod(QStringLiteral("function frxLine: Integer"),
                [this](const QString &, const QVariantList &) { return QVariant(m_line); });
    s.addMethod(QStringLiteral("function Get(Name: String): Variant"),
                [this](const QString &, const QVariantList &a) { return getVariable(a.value(0).toString()); },
                QStringLiteral("Отчет"), QStringLiteral("Значение переменной отчета"));
    s.addMethod(QStringLiteral("procedure Set(Name: String; Value: Variant)"),
                [this](const QString &, const QVariantList &a) {
                    setVariable(a.value(0).toString(), a.value(1));
                    return QVariant();
                },
                QStringLiteral("Отчет"), QStringLiteral("Задает значение переменной отчета"));
    s.addObject(QStringLiteral("Engine"), this);
    s.addObject(QStringLiteral("Report"), &m_report);
    for (TfrxComponent *c : m_report.findChildren<TfrxComponent *>())
        if (!c->name().isEmpty())
            s.addObject(c->name(), c);
    // Variables are script variables too, so that [BossName] reads as well as <BossName>.
    for (const TfrxVariable &v : m_report.variables())
        if (!s.hasVariable(v.name))
            s.addVariable(v.name, QStringLiteral("Variant"), QVariant());
}

// Calls a handler with the sender as its argument; an empty name means no handler. Script errors
// are raised again with the procedure and the sender's name.
void TfrxEngine::runEvent(const QString &procedure, QObject *sender)
{
    if (procedure.isEmpty())
        return;
    try {
        ++m_eventDepth;
        // The destructor lowers the depth also when the handler throws. While the depth is above
        // zero, NewPage() and NewColumn() only note the break.
        struct Depth
        {
            int &d;
            ~Depth() { --d; }
        } depth{m_eventDepth};
        m_script->callFunction(procedure, {QVariant::fromValue<QObject *>(sender)});
    } catch (const EfsScriptError &err) {
        raiseError(QStringLiteral("Ошибка в скрипте отчета (%1, %2): %3")
                       .arg(procedure, sender ? sender->objectName() : QString(), err.message()));
    }
}

void TfrxEngine::flushBreak()
{
    if (m_eventDepth > 0 || !m_pendingBreak)
        return;
    const int b = m_pendingBreak;
    // Cleared before the break is made: a new page shows headers and footers, whose showBand()
    // calls come back here and would otherwise break again.
    m_pendingBreak = 0;
    if (b == 1)
        NewPage();
    else
        NewColumn();
}

// Child bands are found by name on their page; a missing one or a chain that
// comes back to itself is refused before anything is prepared.
void TfrxEngine::resolveChildBands()
{
    for (TfrxReportPage *page : m_report.pages()) {
        const QList<TfrxBand *> bands = page->bands();
        for (TfrxBand *b : bands) {
            if (b->m_child.isEmpty())
                continue;
            TfrxBand *child = nullptr;
            for (TfrxBand *c : bands)
                if (c->name().compare(b->m_child, Qt::CaseInsensitive) == 0)
                    child = c;
            if (!child)
                raiseError(QStringLiteral("%1: нет дочерней полосы \"%2\"").arg(b->name(), b->m_child));
            m_childOf.insert(b, child);
        }
        for (TfrxBand *b : bands) {
            QList<TfrxBand *> chain;
            // Follows the chain from each band. For A → B → A the list holds A and B when A turns
            // up again at index 0, and the message reads "A → B → A". showBand() follows children
            // by recursion and depends on these chains having an end.
            for (TfrxBand *c = b; c; c = m_childOf.value(c)) {
                const qsizetype seen = chain.indexOf(c);
                if (seen >= 0) {
                    QStringList names;
                    for (qsizetype i = seen; i < chain.size(); ++i)
                        names << chain.at(i)->name();
                    names << c->name();
                    raiseError(QStringLiteral("Цикл дочерних полос: %1").arg(names.join(QStringLiteral(" → "))));
                }
                chain << c;
            }
        }
    }
}

// The order matters: setUpScript() must come before variables can be added, the translations
// before the resolver is asked, and the script must be compiled before any expression is built on
// it. Mistakes in texts, fields and conditions therefore show up before the first page is made.
void TfrxEngine::compileAll()
{
    resolveChildBands();
    setUpScript();
    // Translating every text first makes the data fields, aggregates and
    // unknown names known before the script is compiled once.
    QString script;
    try {
        script = translate(m_report.m_script, nullptr, false, nullptr);
    } catch (const EVeltraError &err) {
        raiseError(QStringLiteral("Ошибка в скрипте отчета: %1").arg(err.message()));
    }
    const QList<TfrxVariable> &vars = m_report.variables();
    for (const TfrxVariable &v : vars) {
        // Each variable adds exactly one entry, constant or not, so that positions in
        // m_variableExprs and in the report's list agree.
        if (v.isValue) {
            auto e = std::make_unique<Expr>();
            e->kind = Expr::Constant;
            e->constant = v.value.isValid() ? v.value : QVariant::fromValue(nullptr);
            e->owner = v.name;
            m_variableExprs.push_back(std::move(e));
            continue;
        }
        m_variableExprs.push_back(makeExpr(v.expression.isEmpty() ? QStringLiteral("Null") : v.expression, nullptr,
                                           false, v.name));
        // Variables over data are evaluated again before every band.
        const QString &t = m_variableExprs.back()->text;
        // The translated text is kept even for an expression that is answered without the script,
        // so a variable that is just one field is caught too. One that reads another through
        // <Name> also counts, as that value may change with the row.
        if (t.contains(QLatin1String("frxField(")) || t.contains(QLatin1String("frxVar(")))
            m_dynamicVariables.push_back(m_variableExprs.size() - 1);
    }
    for (TfrxReportPage *page : m_report.pages())
        for (TfrxBand *band : page->bands()) {
            if (band->type() == TfrxBandType::GroupHeader) {
                if (band->m_condition.trimmed().isEmpty())
                    raiseError(QStringLiteral("%1: не задано условие группы").arg(band->name()));
                m_groupConditions.push_back(makeExpr(band->m_condition, band, false, band->name()));
                // The map points at the expression itself, not at its place in the vector, so it
                // stays valid when the vector grows.
                m_conditionOf.insert(band, m_groupConditions.back().get());
            }
            for (TfrxView *v : band->views()) {
                QString text;
                if (auto *m = qobject_cast<TfrxMemoView *>(v)) {
                    if (!m->m_allowExpressions)
                        continue;
                    text = m->m_text;
                } else if (auto *q = qobject_cast<TfrxQRcode *>(v))
                    text = q->m_text;
                else if (auto *b = qobject_cast<TfrxBarCodeView *>(v))
                    text = b->m_text;
                // Asking for the slot now reports a wrong data set or field under the view's name
                // before printing starts; layoutBand() finds the same slot again by name.
                if (!v->m_dataSet.isEmpty() && !v->m_dataField.isEmpty())
                    try {
                        fieldSlot(v->m_dataSet, v->m_dataField);
                    } catch (const EVeltraError &err) {
                        raiseError(QStringLiteral("%1: %2").arg(v->name(), err.message()));
                    }
                if (text.contains(QLatin1Char('[')))
                    parsedText(text, band, v->name());
            }
        }
    // Names nobody declared are asked of the program's resolver once.
    if (m_report.m_resolver) {
        // The list also holds keywords and function names that occurred in expressions, so the
        // resolver must answer false for words it does not know. Names it accepts are asked again
        // before every shown band by refreshVariables().
        for (const QString &name : std::as_const(m_identifiers)) {
            if (m_script->hasVariable(name))
                continue;
            QVariant v;
            if (m_report.m_resolver(name, v)) {
                m_script->addVariable(name, QStringLiteral("Variant"), v);
                m_resolvedNames << name;
            }
        }
    }
    m_script->setText(script);
    if (!m_script->compile())
        raiseError(QStringLiteral("Ошибка в скрипте отчета: %1 (позиция %2)").arg(m_script->errorMsg(), m_script->errorPos()));
    // Only Script expressions need this; the other kinds are answered by the engine and have
    // nothing to compile.
    auto compile = [this](Expr &e) {
        if (e.kind != Expr::Script)
            return;
        try {
            e.compiled = std::make_unique<TfsExpression>(*m_script, e.text);
        } catch (const EfsScriptError &err) {
            raiseError(QStringLiteral("Ошибка в выражении %1 объекта %2: %3").arg(e.text, e.owner, err.message()));
        }
    };
    // A variable that is no expression (a bare date text) stands for itself.
    for (size_t i = 0; i < m_variableExprs.size(); ++i) {
        Expr &e = *m_variableExprs[i];
        if (e.kind != Expr::Script)
            continue;
        try {
            e.compiled = std::make_unique<TfsExpression>(*m_script, e.text);
        } catch (const EfsScriptError &) {
            e.kind = Expr::Constant;
            e.constant = vars.at(qsizetype(i)).expression;
        }
    }
    for (auto &e : m_groupConditions)
        compile(*e);
    for (auto &a : m_aggregates)
        if (a->arg)
            compile(*a->arg);
    for (auto &t : m_texts)
        for (Text::Part &p : t.second->parts)
            if (p.expr)
                compile(*p.expr);
}

// ---- layout --------------------------------------------------------------------------------------

bool TfrxEngine::pageLevel(const TfrxBand *band) const
{
    switch (band->type()) {
    case TfrxBandType::ReportTitle:
    case TfrxBandType::ReportSummary:
    case TfrxBandType::PageHeader:
    case TfrxBandType::PageFooter: return true;
    default: return false;
    }
}

// The lowest position a band may reach, measured from the top of the paper, with room kept for the
// visible footers at their designed heights. In millimetres: paper 297, bottom margin 10, page
// footer 20 and column footer 15 leave 297 - 10 - 20 - 15 = 252.
double TfrxEngine::bottomLimit() const
{
    const double k = kFrxUnitsPerMm;
    double limit = (m_page->paperHeightMm() - m_page->m_bottomMargin) * k;
    if (m_pageBands->pageFooter && m_pageBands->pageFooter->m_visible)
        limit -= m_pageBands->pageFooter->m_height;
    if (m_pageBands->columnFooter && m_pageBands->columnFooter->m_visible)
        limit -= m_pageBands->columnFooter->m_height;
    return limit;
}

// Uses the set column width, or equal shares of the content width when none is set. With a content
// width of 600 units and 3 columns, column 2 (counted from 0) starts at 200 * 2 = 400.
double TfrxEngine::columnOffset() const
{
    if (m_page->m_columns <= 1)
        return 0;
    const double w = m_page->m_columnWidth > 0 ? m_page->m_columnWidth * kFrxUnitsPerMm
                                               : m_page->contentWidth() / m_page->m_columns;
    return w * m_column;
}

// Outside the engine the position is counted from the top margin, while m_curY counts from the top
// of the paper. setCurY() does the reverse, and the two must change together.
double TfrxEngine::curY() const
{
    return m_curY - m_page->m_topMargin * kFrxUnitsPerMm;
}

void TfrxEngine::setCurY(double y)
{
    m_curY = y + m_page->m_topMargin * kFrxUnitsPerMm;
}

double TfrxEngine::freeSpace() const
{
    return bottomLimit() - m_curY;
}

// From the script the break waits until the event has returned: the engine
// evaluates texts with the script, which cannot be entered twice.
void TfrxEngine::NewPage()
{
    if (m_eventDepth > 0) {
        m_pendingBreak = 1;
        return;
    }
    endPage();
    startPage();
}

void TfrxEngine::NewColumn()
{
    if (m_eventDepth > 0) {
        // A page break includes a column break, so it wins in either order: NewPage() overwrites a
        // waiting 2 with 1, and a waiting 1 is left alone here.
        if (m_pendingBreak == 0)
            m_pendingBreak = 2;
        return;
    }
    newColumnOrPage();
}

// A new page with its header; the report title, when given, goes above the
// page header on the first page.
void TfrxEngine::startPage(TfrxBand *title)
{
    TfrxPreparedPage p;
    p.widthMm = m_page->paperWidthMm();
    p.heightMm = m_page->paperHeightMm();
    m_out.pages << p;
    // Bands are placed through this index and not through a kept reference, since adding a page
    // may move the others in memory.
    m_pageIndex = int(m_out.pages.size()) - 1;
    m_curY = m_page->m_topMargin * kFrxUnitsPerMm;
    m_column = 0;
    // Until something other than a page-wide band is placed, showBand() will not move a band on or
    // obey its start-new-page setting, which prevents empty pages.
    m_bodyOnPage = false;
    m_pageFooterDue = true;
    m_outBytes += qint64(sizeof(TfrxPreparedPage));
    checkLimits();
    progressed();
    // Keeps showBand() from moving the title or the page header to another page while this page is
    // still being opened. It is cleared before the column header.
    m_inPageBand = true;
    PageBands &pb = *m_pageBands;
    if (title) {
        const int page = m_pageIndex;
        showBand(title);
        // The new page was opened by a nested startPage(), which has already printed its headers
        // and cleared m_inPageBand, so only the column top remains to be set.
        if (m_pageIndex != page) {
            // The title went on over pages, which have their headers; columns start below it.
            m_columnTop = m_curY;
            return;
        }
    }
    // While this is set, splittable() refuses to cut a band. Cutting a header that is being
    // reprinted would open another page, which would print the same header again.
    m_pageStart = true;
    const bool first = m_pageIndex == m_firstPageIndex;
    if (pb.pageHeader && (!first || pb.pageHeader->m_printOnFirstPage))
        showBand(pb.pageHeader);
    m_inPageBand = false;
    // Taken after the page header and before the column header: the next columns start at this
    // height and print their own column header.
    m_columnTop = m_curY;
    if (pb.columnHeader)
        showBand(pb.columnHeader);
    for (TfrxBand *h : QList<TfrxBand *>(m_reprint))
        showBand(h);
    m_pageStart = false;
}

// Prints the footers once per page: the flag is cleared first, so a second call does nothing.
// preparePage() clears it beforehand to close the last page without its column and page footers.
void TfrxEngine::endPage()
{
    if (m_pageIndex < 0 || !m_pageFooterDue)
        return;
    m_pageFooterDue = false;
    PageBands &pb = *m_pageBands;
    m_inPageBand = true;
    if (pb.columnFooter) {
        // The limit already leaves room for both footers, so the column footer starts right at it.
        // With the numbers given at bottomLimit() it takes 252 to 267, and the page footer follows
        // from 297 - 10 - 20 = 267 to 287.
        m_curY = bottomLimit();
        showBand(pb.columnFooter);
    }
    if (pb.pageFooter) {
        m_curY = (m_page->paperHeightMm() - m_page->m_bottomMargin) * kFrxUnitsPerMm - pb.pageFooter->m_height;
        showBand(pb.pageFooter);
    }
    m_inPageBand = false;
}

// Goes on in the next column while there is one, otherwise on a new page. With 3 columns m_column
// runs from 0 to 2, and at 2 the test 2 + 1 < 3 fails. The column being left gets its footer here;
// for the last column endPage() prints it.
void TfrxEngine::newColumnOrPage()
{
    if (m_column + 1 < m_page->m_columns) {
        if (m_pageBands->columnFooter) {
            m_inPageBand = true;
            m_curY = bottomLimit();
            showBand(m_pageBands->columnFooter);
            m_inPageBand = false;
        }
        ++m_column;
        m_curY = m_columnTop;
        m_pageStart = true;
        if (m_pageBands->columnHeader)
            showBand(m_pageBands->columnHeader);
        for (TfrxBand *h : QList<TfrxBand *>(m_reprint))
            showBand(h);
        m_pageStart = false;
        return;
    }
    NewPage();
}

// Remembers the properties of a band and its views, so that what event handlers change holds for
// one showing only and the next row starts from the template again.
struct TfrxEngine::BandState
{
    QList<QPair<QObject *, QList<QVariant>>> saved;
    void save(QObject *o)
    {
        QList<QVariant> values;
        const QMetaObject *mo = o->metaObject();
        for (int i = 0; i < mo->propertyCount(); ++i)
            values << mo->property(i).read(o);
        saved << qMakePair(o, values);
    }
    void restore()
    {
        for (const auto &s : saved) {
            const QMetaObject *mo = s.first->metaObject();
            for (int i = 0; i < mo->propertyCount(); ++i) {
                // The saved values have the same order as the properties of the object's class.
                // Properties that cannot be written are passed over, and unchanged ones are not
                // written, which avoids needless setter calls.
                const QMetaProperty p = mo->property(i);
                if (p.isWritable() && p.read(s.first) != s.second.at(i))
                    p.write(s.first, s.second.at(i));
            }
        }
    }
};

// A band laid out but not yet on a page. Positions are relative to the band's top left corner
// until placeBand() moves them. objects and toBottom run in parallel, so adding to one means
// adding to the other.
struct TfrxEngine::Laid
{
    QList<TfrxPreparedObject> objects;
    QList<bool> toBottom; // per object: stretched to the band's bottom (smMaxHeight)
    double height = 0;
};

// Works out texts, images, sizes and the band's height without touching the page. showBand() calls
// it again when the band moves to another page or column, so the views' before-print events can
// run twice for one row, and a handler that counts its calls would count both.
void TfrxEngine::layoutBand(TfrxBand *band, Laid &out)
{
    out = Laid();
    struct Item
    {
        TfrxView *view;
        TfrxPreparedObject obj;
        double grow = 0;
    };
    std::vector<Item> items;
    const QList<TfrxView *> views = band->views();
    items.reserve(size_t(views.size()));
    for (TfrxView *v : views) {
        if (!v->m_visible)
            continue;
        runEvent(v->m_onBeforePrint, v);
        // Checked again because the handler may have just hidden the view.
        if (!v->m_visible)
            continue;
        Item it{v, {}, 0};
        TfrxPreparedObject &o = it.obj;
        o.name = v->name();
        o.rect = QRectF(v->m_left, v->m_top, v->m_width, v->m_height);
        o.frame = v->m_frame;
        o.frameWidth = v->m_frameWidth;
        o.frameColor = v->m_frameColor;
        o.fillColor = v->m_fillColor;
        const bool bound = !v->m_dataSet.isEmpty() && !v->m_dataField.isEmpty();
        QVariant boundValue;
        if (bound)
            boundValue = fieldValue(fieldSlot(v->m_dataSet, v->m_dataField));
        if (auto *m = qobject_cast<TfrxMemoView *>(v)) {
            o.kind = TfrxPreparedObject::Text;
            // The view's own text takes precedence; the bound field is printed only when the text
            // is empty.
            o.text = bound && m->m_text.isEmpty() ? formatValue(boundValue, m) : evaluateText(m->m_text, band, m);
            frxBoundText(o.text);
            o.fontName = m->m_fontName;
            o.fontSize = m->m_fontSize;
            o.fontStyle = m->m_fontStyle;
            o.fontColor = m->m_fontColor;
            o.hAlign = m->m_hAlign;
            o.vAlign = m->m_vAlign;
            o.gapX = m->m_gapX;
            o.gapY = m->m_gapY;
            // Side gaps wider than the view would leave a zero or negative width: a width of 3
            // with gaps of 2 gives -1, which is raised to 1.
            const double textWidth = qMax(1.0, m->m_width - 2 * m->m_gapX);
            o.lines = frxBreakText(o.text, frxFont(m->m_fontName, m->m_fontSize, m->m_fontStyle), textWidth, m->m_wordWrap);
            if (band->m_stretched && m->m_stretchMode != TfrxMemoView::smDontStretch) {
                const double need = frxTextHeight(o.lines.size(), frxFont(m->m_fontName, m->m_fontSize, m->m_fontStyle)) + 2 * m->m_gapY;
                // A view only grows here. With a height of 20 and a text that needs 50, grow
                // becomes 30; a shorter text leaves the designed height.
                if (need > o.rect.height()) {
                    it.grow = need - o.rect.height();
                    o.rect.setHeight(need);
                }
            }
        } else if (auto *p = qobject_cast<TfrxPictureView *>(v)) {
            o.kind = TfrxPreparedObject::Picture;
            o.image = bound ? boundValue.toByteArray() : p->m_picture;
            o.keepAspect = p->m_keepAspect;
            o.center = p->m_center;
            o.smooth = true;
            // A picture that is not stretched takes its own size, one unit per pixel, and may
            // reach beyond the designed box. Data that is no readable image leaves the box as
            // designed.
            if (!p->m_stretched && !o.image.isEmpty()) {
                const QImage img = QImage::fromData(o.image);
                if (!img.isNull())
                    o.rect.setSize(QSizeF(img.width(), img.height()));
            }
        } else if (auto *l = qobject_cast<TfrxLineView *>(v)) {
            o.kind = TfrxPreparedObject::Line;
            // The value 1 marks a diagonal, which cutBand() does not cut.
            o.shape = l->m_diagonal ? 1 : 0;
        } else if (auto *s = qobject_cast<TfrxShapeView *>(v)) {
            o.kind = TfrxPreparedObject::Shape;
            o.shape = s->m_shape;
        } else if (auto *q = qobject_cast<TfrxQRcode *>(v)) {
            o.kind = TfrxPreparedObject::Picture;
            const QString text = bound ? formatValue(boundValue, nullptr) : evaluateText(q->m_text, band, q);
            o.text = text;
            o.smooth = false;
            o.keepAspect = false;
            if (!text.isEmpty()) {
                const QImage img = frxQrImage(text, q->codeParams()->m_margin, q->codeParams()->m_pixelSize);
                if (img.isNull())
                    raiseError(QStringLiteral("%1: не удалось построить QR-код").arg(q->name()));
                o.image = frxPng(img);
                // Always printed at its natural size, whatever the designer set.
                o.rect.setSize(QSizeF(img.width(), img.height()));
            }
        } else if (auto *b = qobject_cast<TfrxBarCodeView *>(v)) {
            o.kind = TfrxPreparedObject::Picture;
            const QString text = bound ? formatValue(boundValue, nullptr) : evaluateText(b->m_text, band, b);
            o.text = text;
            o.smooth = false;
            o.keepAspect = false;
            if (!text.isEmpty()) {
                QString error;
                const QImage img = frxBarcodeImage(b->m_barType, text, b->m_showText, &error);
                if (img.isNull())
                    raiseError(QStringLiteral("%1: не удалось построить штрих-код: %2").arg(b->name(), error));
                o.image = frxPng(img);
            }
        }
        items.push_back(std::move(it));
    }
    // Views below a stretched view move down by its growth.
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].view->m_shiftMode == 0)
            continue;
        // Designed positions are compared, not the already moved ones, and the largest growth
        // above counts. If a view from 0 to 20 grows by 30, one at top 20 moves to 50, while one
        // at top 10 stood beside it and stays. The 0.01 allows for rounding.
        double shift = 0;
        for (size_t j = 0; j < items.size(); ++j)
            if (j != i && items[j].grow > 0 && items[i].view->m_top >= items[j].view->m_top + items[j].view->m_height - 0.01)
                shift = qMax(shift, items[j].grow);
        items[i].obj.rect.translate(0, shift);
    }
    // The band grows by as much as its lowest-reaching view grew.
    double grow = 0;
    // The difference holds both the shift and the view's own growth, and also a picture larger
    // than its box. Starting from 0 keeps the band from becoming lower than designed.
    for (const Item &it : items)
        grow = qMax(grow, it.obj.rect.bottom() - (it.view->m_top + it.view->m_height));
    out.height = band->m_height + grow;
    for (Item &it : items) {
        bool toBottom = false;
        if (auto *m = qobject_cast<TfrxMemoView *>(it.view))
            if (m->m_stretchMode == TfrxMemoView::smMaxHeight && band->m_stretched) {
                // Possible only now that the final height is known; the flag lets cutBand()
                // stretch the view again after a cut.
                it.obj.rect.setBottom(out.height);
                toBottom = true;
            }
        out.objects << std::move(it.obj);
        out.toBottom << toBottom;
    }
}

// Cuts a laid-out band at "at" units from its top: what lies above stays in
// laid, the rest goes to rest with positions from the cut. Texts crossing the
// cut keep the lines that fit and pass the others on; their frames and lines
// down the band go on in both parts; other objects crossing the cut move on
// whole. False, with laid as it was, when nothing would be left above the
// cut or the rest would be no shorter than the whole.
bool TfrxEngine::cutBand(Laid &laid, double at, Laid &rest)
{
    rest = Laid();
    Laid above;
    // How much more room the texts passed on need than they had below the cut:
    // objects under such a text move down as much.
    QList<QPair<double, double>> growth; // (the text's old bottom, growth)
    bool anyAbove = false;
    for (qsizetype i = 0; i < laid.objects.size(); ++i) {
        TfrxPreparedObject o = laid.objects.at(i);
        const bool toBottom = laid.toBottom.at(i);
        const QRectF r = o.rect;
        if (r.bottom() <= at + 0.01) {
            above.objects << o;
            above.toBottom << toBottom;
            anyAbove = true;
            continue;
        }
        // Still with its old position: the loop near the end moves these up by the cut.
        if (r.top() >= at - 0.01) {
            rest.objects << o;
            rest.toBottom << toBottom;
            continue;
        }
        // crossing the cut
        TfrxPreparedObject next = o;
        next.rect = QRectF(r.left(), 0, r.width(), r.bottom() - at);
        if (o.kind == TfrxPreparedObject::Text) {
            const QFont font = frxFont(o.fontName, o.fontSize, o.fontStyle);
            const double lineH = frxTextHeight(1, font);
            qsizetype fit = lineH > 0 ? qsizetype(std::floor((at - r.top() - o.gapY) / lineH + 1e-6)) : 0;
            fit = qBound(qsizetype(0), fit, o.lines.size());
            if (fit == 0 && !o.lines.isEmpty()) {
                next.rect.setTop(0);
                next.rect.setHeight(r.height());
                rest.objects << next;
                rest.toBottom << toBottom;
                // Moving on whole, the text needs again the part it had above the cut. With top
                // 90, height 40 and a cut at 100 it had 30 below and now takes 40, so it grew by
                // 100 - 90 = 10.
                growth << qMakePair(r.bottom(), at - r.top());
                continue;
            }
            // Both halves are taken from laid, because o.lines is overwritten by the first of the
            // two assignments.
            o.lines = laid.objects.at(i).lines.mid(0, fit);
            next.lines = laid.objects.at(i).lines.mid(fit);
            o.text = o.lines.join(QLatin1Char('\n'));
            next.text = next.lines.join(QLatin1Char('\n'));
            // The second part has its own top and bottom gaps. In the example with 5 of 12 lines
            // kept and a box ending at 206, 7 * 16 + 4 = 116 are needed where 106 were left, a
            // growth of 10.
            const double need = next.lines.isEmpty() ? 0 : frxTextHeight(next.lines.size(), font) + 2 * o.gapY;
            if (need > next.rect.height()) {
                growth << qMakePair(r.bottom(), need - next.rect.height());
                next.rect.setHeight(need);
            }
        } else if (o.kind == TfrxPreparedObject::Picture || o.kind == TfrxPreparedObject::Shape ||
                   (o.kind == TfrxPreparedObject::Line && (o.shape == 1 || r.width() >= r.height()))) {
            // Pictures, shapes, diagonals and horizontal lines cannot be divided and start the
            // next part at full height. A line higher than wide does not come here and continues
            // in both parts.
            next.rect = QRectF(r.left(), 0, r.width(), r.height());
            rest.objects << next;
            rest.toBottom << toBottom;
            growth << qMakePair(r.bottom(), at - r.top());
            continue;
        }
        o.rect.setBottom(at);
        above.objects << o;
        above.toBottom << toBottom;
        anyAbove = true;
        rest.objects << next;
        rest.toBottom << toBottom;
    }
    // Only above and rest have been filled so far, so laid is still unchanged, as callers expect
    // after false.
    if (!anyAbove)
        return false;
    for (TfrxPreparedObject &o : rest.objects)
        if (o.rect.top() > 0) {
            double shift = 0;
            for (const auto &g : growth)
                if (o.rect.top() >= g.first - 0.01)
                    shift = qMax(shift, g.second);
            o.rect.translate(0, shift - at);
        }
    rest.height = laid.height - at;
    for (const TfrxPreparedObject &o : rest.objects)
        rest.height = qMax(rest.height, o.rect.bottom());
    for (qsizetype i = 0; i < rest.objects.size(); ++i)
        if (rest.toBottom.at(i))
            rest.objects[i].rect.setBottom(rest.height);
    // An object taller than the page that moves on whole gains nothing.
    if (rest.height >= laid.height - 0.01)
        return false;
    above.height = at;
    laid = std::move(above);
    return true;
}

// Page and column headers and footers keep to their pages; every other band
// may go on over pages (the report title too, when it comes first).
bool TfrxEngine::splittable(const TfrxBand *band) const
{
    switch (band->type()) {
    case TfrxBandType::PageHeader:
    case TfrxBandType::PageFooter:
    case TfrxBandType::ColumnHeader:
    case TfrxBandType::ColumnFooter: return false;
    case TfrxBandType::ReportTitle: return !m_pageStart;
    default: return !m_pageStart && !m_inPageBand;
    }
}

// Puts a laid-out band at the cursor and moves the cursor below it. The objects are moved out of
// laid, so the caller must fill it again before placing anything else from it.
void TfrxEngine::placeBand(TfrxBand *band, Laid &laid)
{
    const double x = m_page->m_leftMargin * kFrxUnitsPerMm + (pageLevel(band) ? 0 : columnOffset());
    TfrxPreparedPage &page = m_out.pages[m_pageIndex];
    page.bands << TfrxPreparedBand{band->name(), band->bandTypeName(), m_curY, laid.height};
    for (TfrxPreparedObject &o : laid.objects) {
        o.rect.translate(x, m_curY);
        // A running estimate of the memory taken, at two bytes per character, which checkLimits()
        // compares with the report's limit.
        m_outBytes += qint64(sizeof(TfrxPreparedObject)) + o.image.size() +
                      2 * (o.name.size() + o.text.size() + o.fontName.size());
        for (const QString &l : o.lines)
            m_outBytes += qint64(sizeof(QString)) + 2 * l.size();
        page.objects << std::move(o);
    }
    m_outBytes += qint64(sizeof(TfrxPreparedBand));
    m_curY += laid.height;
    checkLimits();
    // Column headers and reprinted headers count as content too, since only page-wide bands are
    // left out.
    if (!pageLevel(band))
        m_bodyOnPage = true;
}

void TfrxEngine::refreshVariables()
{
    // Assigned in the order of declaration. Since getVariable() returns the present script value,
    // a variable that reads another through <Name> sees its new value only if that one stands
    // earlier in the list.
    for (size_t i : m_dynamicVariables)
        m_script->setVariable(m_report.variables().at(qsizetype(i)).name, variableValue(int(i)));
    // The program's values may follow the data's current rows (a document's
    // bank details, its totals), as they are asked each time they print.
    for (const QString &name : std::as_const(m_resolvedNames)) {
        QVariant v;
        // When the resolver declines, the last value stays in place.
        if (m_report.m_resolver(name, v))
            m_script->setVariable(name, v);
    }
}

// Prints one band from start to finish; null is allowed, so callers can pass optional bands
// directly. accumulateRow is set by runData() for data rows only.
void TfrxEngine::showBand(TfrxBand *band, bool accumulateRow)
{
    if (!band)
        return;
    refreshVariables();
    const bool events = m_hasScript;
    BandState state;
    if (events) {
        state.save(band);
        for (TfrxView *v : band->views())
            state.save(v);
    }
    // A destructor, so that the properties come back on the early return for a hidden band and on
    // errors too. On the normal path it runs after the child band has printed.
    struct Restore
    {
        BandState &s;
        bool on;
        ~Restore()
        {
            if (on)
                s.restore();
        }
    } restore{state, events};

    if (events) {
        runEvent(band->m_onBeforePrint, band);
        // A break asked for before printing takes effect now, so this band already lands on the
        // new page.
        flushBreak();
    }
    // A hidden band stops here: its row is not accumulated, its aggregates are not reset and its
    // child band is not shown.
    if (!band->m_visible)
        return;
    // Only after some content: a band that is first on its page would otherwise leave an empty
    // page behind.
    if (band->m_startNewPage && m_bodyOnPage && !pageLevel(band))
        NewPage();
    else if (band->m_startNewColumn && m_bodyOnPage && !pageLevel(band))
        newColumnOrPage();
    Laid laid;
    layoutBand(band, laid);
    const bool split = splittable(band);
    bool moved = false; // on a page or column of its own: moving again would not help
    // A band that may split is cut where it stands; others first move on whole and are cut only if
    // they exceed a page of their own. With the cursor at 900, the limit at 1000 and a height of
    // 200, the first kind leaves up to 100 units here, the second moves entirely.
    if (m_curY + laid.height > bottomLimit() + 0.01 && !(split && band->m_allowSplit)) {
        if (!m_inPageBand && !pageLevel(band) && m_bodyOnPage) {
            newColumnOrPage();
            // Page numbers and such are evaluated on the page the band lands on.
            layoutBand(band, laid);
            // Page-wide, so the branch above leaves the summary out; when it does not fit it goes
            // to a new page and never to another column.
            moved = true;
        } else if (band->type() == TfrxBandType::ReportSummary) {
            NewPage();
            layoutBand(band, laid);
            moved = true;
        }
    }
    // Counted on the page the row lands on, so that page footers sum their page.
    if (accumulateRow)
        accumulate(band);
    // What the page cannot hold goes on on the next pages.
    while (split && m_curY + laid.height > bottomLimit() + 0.01) {
        Laid rest;
        const bool cut = cutBand(laid, bottomLimit() - m_curY, rest);
        if (!cut && moved)
            break; // nothing fits a page of its own: printed as it is
        // After a cut the upper part is placed and the rest takes its place in laid. Without one
        // the whole band moves on once and is tried again there.
        if (cut)
            placeBand(band, laid);
        newColumnOrPage();
        moved = true;
        if (cut)
            laid = std::move(rest);
    }
    placeBand(band, laid);
    if (events) {
        for (TfrxView *v : band->views())
            runEvent(v->m_onAfterPrint, v);
        runEvent(band->m_onAfterPrint, band);
    }
    // Placed before the pending break, so what this band summed starts from zero on the next page.
    resetAggregates(band);
    if (events)
        flushBreak();
    if (TfrxBand *child = m_childOf.value(band))
        showBand(child);
}

// Depends on the order of page->bands(): headers wait in pending for the next data band, while
// footers go back to data bands still on the stack. Aggregates must be registered already, since
// their binding happens at the end.
void TfrxEngine::buildTree(TfrxReportPage *page, PageBands &pb)
{
    QList<TfrxBand *> pending; // headers waiting for their data band
    std::vector<DataNode *> stack;
    // Child bands are printed by their parent in showBand(); hanging them in the tree as well
    // would print them twice.
    QSet<QString> childNames;
    for (TfrxBand *b : page->bands())
        if (!b->m_child.isEmpty())
            childNames.insert(b->m_child.toUpper());
    for (TfrxBand *b : page->bands()) {
        if (childNames.contains(b->name().toUpper()) || b->type() == TfrxBandType::Child)
            continue;
        switch (b->type()) {
        case TfrxBandType::ReportTitle: pb.reportTitle = b; break;
        case TfrxBandType::ReportSummary: pb.reportSummary = b; break;
        case TfrxBandType::PageHeader: pb.pageHeader = b; break;
        case TfrxBandType::PageFooter: pb.pageFooter = b; break;
        case TfrxBandType::ColumnHeader: pb.columnHeader = b; break;
        case TfrxBandType::ColumnFooter: pb.columnFooter = b; break;
        case TfrxBandType::Header:
        case TfrxBandType::GroupHeader: pending << b; break;
        case TfrxBandType::MasterData:
        case TfrxBandType::DetailData:
        case TfrxBandType::SubdetailData: {
            auto node = std::make_unique<DataNode>();
            node->band = b;
            for (TfrxBand *h : pending) {
                if (h->type() == TfrxBandType::Header)
                    node->header = h;
                else {
                    node->groupHeaders << h;
                    node->groupFooters << nullptr;
                }
            }
            pending.clear();
            // Data bands of the same or a deeper level are finished, so the new band goes under
            // the nearest shallower one. In the order master, detail, master, the second master
            // removes both and becomes a root of its own.
            while (!stack.empty() && stack.back()->band->dataLevel() >= b->dataLevel())
                stack.pop_back();
            // The address survives handing the node to its owner, as only the pointer to it moves.
            DataNode *raw = node.get();
            if (stack.empty())
                pb.roots.push_back(std::move(node));
            else
                stack.back()->children.push_back(std::move(node));
            stack.push_back(raw);
            if (!m_firstMasterBand && b->type() == TfrxBandType::MasterData)
                m_firstMasterBand = b;
            break;
        }
        case TfrxBandType::GroupFooter: {
            bool placed = false;
            // Searches from the innermost data band and from the last group backwards, so the
            // first footer closes the innermost group. With two groups the first footer gets index
            // 1 and the second index 0.
            for (auto it = stack.rbegin(); it != stack.rend() && !placed; ++it)
                for (qsizetype g = (*it)->groupFooters.size() - 1; g >= 0; --g)
                    if (!(*it)->groupFooters.at(g)) {
                        (*it)->groupFooters[g] = b;
                        placed = true;
                        break;
                    }
            break;
        }
        case TfrxBandType::Footer: {
            for (auto it = stack.rbegin(); it != stack.rend(); ++it)
                if (!(*it)->footer) {
                    (*it)->footer = b;
                    break;
                }
            break;
        }
        case TfrxBandType::Child: break;
        }
    }
    // Aggregates without a band name run over the data band of their footer.
    std::function<void(DataNode &)> bind = [&](DataNode &n) {
        // The bands whose unnamed aggregates run over this node's rows. Aggregates that named a
        // band already have one and are left alone.
        QList<TfrxBand *> owners = n.groupFooters;
        owners << n.footer << n.band;
        for (auto &a : m_aggregates)
            if (!a->dataBand && owners.contains(a->owner))
                a->dataBand = n.band;
        for (auto &c : n.children)
            bind(*c);
    };
    for (auto &r : pb.roots)
        bind(*r);
    // Page-wide and column footers and the summary belong to no single data node, so they sum the
    // first master band found in the report's page order.
    for (auto &a : m_aggregates)
        if (!a->dataBand && (a->owner == pb.pageFooter || a->owner == pb.reportSummary || a->owner == pb.columnFooter))
            a->dataBand = m_firstMasterBand;
}

bool TfrxEngine::hasRows(DataNode &node)
{
    TfrxDataSource *ds = m_report.dataSource(node.band->m_dataSet);
    if (!ds)
        return node.band->m_rowCount > 0;
    return !ds->rowsToPrint().isEmpty();
}

void TfrxEngine::runData(DataNode &node)
{
    TfrxBand *band = node.band;
    TfrxDataSource *ds = nullptr;
    QVector<int> rows; // of the data source; a band without one counts RowCount
    if (!band->m_dataSet.isEmpty()) {
        ds = m_report.dataSource(band->m_dataSet);
        if (!ds)
            raiseError(QStringLiteral("%1: нет набора данных \"%2\"").arg(band->name(), band->m_dataSet));
        rows = ds->rowsToPrint();
    }
    // A negative row count is treated as 0. Without rows neither header nor footer is printed.
    const qsizetype rowCount = ds ? rows.size() : qMax(0, band->m_rowCount);
    if (rowCount == 0)
        return;
    // Nested data bands count in the same m_line, so the outer number is put back at the end.
    const int savedLine = m_line;
    if (node.header) {
        showBand(node.header);
        // Noted only after it was shown: if showing it opened a page and it were already in the
        // list, it would print there twice.
        if (node.header->m_reprintOnNewPage)
            m_reprint << node.header;
    }
    const int groups = int(node.groupHeaders.size());
    QList<QVariant> groupValues(groups);
    // Closes from the innermost group outwards. The header leaves the reprint list after the
    // footer, so a footer that moves to a new page still gets its group header above it.
    auto closeGroups = [&](int from) {
        for (int g = groups - 1; g >= from; --g) {
            showBand(node.groupFooters.at(g));
            m_reprint.removeAll(node.groupHeaders.at(g));
        }
    };
    // Opens from the outer group inwards and keeps the condition's value of the first row, with
    // which later rows are compared.
    auto openGroups = [&](int from) {
        for (int g = from; g < groups; ++g) {
            TfrxBand *h = node.groupHeaders.at(g);
            groupValues[g] = evaluate(*m_conditionOf.value(h));
            showBand(h);
            if (h->m_reprintOnNewPage)
                m_reprint << h;
        }
    };
    // Line# counts the rows printed in the current innermost group.
    int line = 0;
    for (qsizetype i = 0; i < rowCount; ++i) {
        // Rows that print nothing make no pages: a cancel must reach them too.
        if (++m_rowsSinceProgress >= 256)
            progressed();
        if (ds)
            ds->setCurrent(rows.at(i));
        // Provisional, so that group conditions and headers see the number this row will have;
        // line itself advances only when the row is really printed.
        m_line = line + 1;
        if (i == 0) {
            openGroups(0);
        } else if (groups) {
            // Becomes the outermost group whose value changed, and all groups inside it close too.
            // With country and city, a new city gives 1 and closes only the city group, while a
            // new country gives 0 and closes both, even if the city has the same name.
            int changed = groups;
            for (int g = 0; g < groups; ++g)
                if (!sameValue(evaluate(*m_conditionOf.value(node.groupHeaders.at(g))), groupValues.at(g))) {
                    changed = g;
                    break;
                }
            if (changed < groups) {
                // Footers print with the last row of their group current.
                if (ds)
                    ds->setCurrent(rows.at(i - 1));
                m_line = line;
                closeGroups(changed);
                if (ds)
                    ds->setCurrent(rows.at(i));
                line = 0;
                m_line = 1;
                openGroups(changed);
            }
        }
        // Details are asked after the master row was made current. A row without details is
        // skipped and neither numbered nor accumulated.
        if (!band->m_printIfDetailEmpty && !node.children.empty()) {
            bool any = false;
            for (auto &c : node.children)
                any = any || hasRows(*c);
            if (!any)
                continue;
        }
        m_line = ++line;
        showBand(band, true);
        for (auto &c : node.children) {
            runData(*c);
            // Set again because the nested loop used m_line for its own rows.
            m_line = line;
        }
    }
    // The source still stands on the last row, so the closing footers print its values.
    closeGroups(0);
    if (node.header)
        m_reprint.removeAll(node.header);
    showBand(node.footer);
    m_line = savedLine;
}

// Prints one template page as one or more prepared pages. m_firstPageIndex is taken before
// startPage() adds a page, so that the first-page test for the header works for each template page
// separately.
void TfrxEngine::preparePage(TfrxReportPage *page, PageBands &pb)
{
    m_page = page;
    m_pageBands = &pb;
    m_reprint.clear();
    m_firstPageIndex = int(m_out.pages.size());
    runEvent(page->m_onBeforePrint, page);
    const bool titleFirst = page->m_titleBeforeHeader && pb.reportTitle;
    startPage(titleFirst ? pb.reportTitle : nullptr);
    if (pb.reportTitle && !titleFirst)
        showBand(pb.reportTitle);
    for (auto &root : pb.roots)
        runData(*root);
    if (pb.reportSummary)
        showBand(pb.reportSummary);
    // Decided after the summary, because only then is the page in hand known to be the last.
    if (pb.pageFooter && !pb.pageFooter->m_printOnLastPage)
        m_pageFooterDue = false;
    endPage();
}

// The pages and the memory one preparation may take (a band of two billion
// rows would otherwise fill the memory).
void TfrxEngine::checkLimits()
{
    // A limit of 0 or less means none. Exactly m_maxPages pages are still allowed; the next one
    // raises the error.
    if (m_report.m_maxPages > 0 && m_out.pages.size() > m_report.m_maxPages)
        raiseError(QStringLiteral("Отчет слишком большой: более %1 страниц. Уточните условия отбора.")
                       .arg(m_report.m_maxPages));
    if (m_report.m_maxBytes > 0 && m_outBytes > m_report.m_maxBytes)
        raiseError(QStringLiteral("Отчет слишком большой: страницы заняли бы более %1 МБ памяти. Уточните условия отбора.")
                       .arg(qMax<qint64>(1, m_report.m_maxBytes / (1024 * 1024))));
}

// Called for each new page and after 256 rows. The stop flag is read after the callback, so a
// cancel made inside it takes effect at once; EAbort then unwinds through the guards that restore
// bands and m_soFar.
void TfrxEngine::progressed()
{
    m_rowsSinceProgress = 0;
    if (m_report.m_progress)
        m_report.m_progress(int(m_out.pages.size()));
    if (m_report.m_terminated)
        throw EAbort();
}

void TfrxEngine::finishTotalPages()
{
    const QString total = QString::number(m_out.pages.size());
    for (TfrxPreparedPage &p : m_out.pages)
        for (TfrxPreparedObject &o : p.objects)
            if (o.text.contains(kTotalPagesMark)) {
                o.text.replace(kTotalPagesMark, total);
                for (QString &l : o.lines)
                    l.replace(kTotalPagesMark, total);
            }
}

void TfrxEngine::run()
{
    m_hasScript = !m_report.m_script.trimmed().isEmpty();
    compileAll();
    const QList<TfrxReportPage *> pages = m_report.pages();
    std::vector<std::unique_ptr<PageBands>> bands;
    for (TfrxReportPage *p : pages) {
        bands.push_back(std::make_unique<PageBands>());
        buildTree(p, *bands.back());
    }
    for (TfrxDataSource *ds : m_report.dataSources()) {
        ds->open();
        // A source without rows gets -1, so no row is current.
        ds->setCurrent(ds->rowCount() > 0 ? 0 : -1);
    }
    // Variables have their values before the script's main block runs.
    const QList<TfrxVariable> &vars = m_report.variables();
    // All variables are set once here; afterwards refreshVariables() updates only those that
    // depend on data, on other variables or on the resolver.
    for (int i = 0; i < vars.size(); ++i)
        m_script->setVariable(vars.at(i).name, variableValue(i));
    try {
        m_script->execute();
    } catch (const EfsScriptError &err) {
        raiseError(QStringLiteral("Ошибка в скрипте отчета: %1").arg(err.message()));
    }
    runEvent(m_report.m_onStartReport, &m_report);

    m_doublePass = m_report.m_doublePass || m_usesTotalPagesInExpressions;
    // m_soFar points into this engine, which ends with prepare() while the report lives on, so it
    // is cleared on errors as well.
    struct SoFar
    {
        TfrxReport &r;
        ~SoFar() { r.m_soFar = nullptr; }
    } soFar{m_report};
    // With two passes the first only finds the number of pages, and a single pass starts directly
    // at 1. Pages, aggregates and current rows begin anew each time, but the script's main block
    // ran just once before the loop, so values that handlers stored in the first pass are still
    // there in the second.
    for (int pass = m_doublePass ? 0 : 1; pass < 2; ++pass) {
        m_finalPass = pass == 1;
        m_report.m_soFar = m_finalPass ? &m_out : nullptr;
        m_out.clear();
        m_outBytes = 0;
        m_pageIndex = -1;
        for (auto &a : m_aggregates) {
            a->sum = 0;
            a->count = 0;
            a->min = a->max = QVariant();
        }
        for (TfrxDataSource *ds : m_report.dataSources())
            ds->setCurrent(ds->rowCount() > 0 ? 0 : -1);
        for (qsizetype i = 0; i < pages.size(); ++i)
            preparePage(pages.at(i), *bands[size_t(i)]);
        // Set after the pages are complete, so the second pass reads the count of the first.
        m_totalPages = int(m_out.pages.size());
    }
    runEvent(m_report.m_onStopReport, &m_report);
    finishTotalPages();
    m_out.title = m_report.m_title;
    // The report's prepared pages are replaced only here; a run that fails or is cancelled earlier
    // does not reach this line.
    m_report.m_prepared = std::move(m_out);
}

// Copies the first page while the rest is still being prepared. Two pages must exist, because the
// first gets its footers just before the second is added. The count is still unknown, so the copy
// shows "..." while the mark stays in the engine's own page.
bool TfrxReport::firstPageSoFar(TfrxPreparedPage &page) const
{
    if (!m_soFar || m_soFar->pages.size() < 2)
        return false;
    page = m_soFar->pages.first();
    const QString unknown = QStringLiteral("...");
    for (TfrxPreparedObject &o : page.objects)
        if (o.text.contains(kTotalPagesMark)) {
            o.text.replace(kTotalPagesMark, unknown);
            for (QString &l : o.lines)
                l.replace(kTotalPagesMark, unknown);
        }
    return true;
}

void TfrxReport::prepare()
{
    // Clears a cancel left from an earlier run; to stop this one the flag has to be set while it
    // is running. Each preparation gets a new engine, so nothing cached carries over.
    m_terminated = false;
    TfrxEngine engine(*this);
    engine.run();
}
