/*
 * Turns a workbook file into a sparse grid of typed cells. TSheet::Open looks at the leading bytes
 * and hands an empty sheet to the zip/XML reader or the freexl reader, and both store what they
 * find through SetCell with rows and columns counted from 1. The XML path needs its order:
 * workbook to relationship to sheet part, with shared strings and date styles loaded before the
 * cells that refer to them by index. Failures found while reading end in cannotOpen, so a caller
 * gets either a whole sheet or an exception.
 */
#include "sheet_reader.h"
#include "fw_types.h"
#include "veltra_error.h"
#include "zip_archive.h"
#include <QFile>
#include <QSet>
#include <QXmlStreamReader>
#include <cmath>
#include <freexl.h>

namespace {

// Does not return, so callers go straight on after a failed check without an else or a dummy
// result.
[[noreturn]] void cannotOpen(const QString &FileName, const QString &Reason)
{
    raiseError(QStringLiteral("Не могу открыть книгу ") + FileName + QStringLiteral(": ") + Reason);
}

// ---- .xlsx

// Number formats that show dates: the built-in ones and custom codes with
// day, month, year or hour parts outside quotes and brackets.
bool isDateFormat(int Id, const QString &Code)
{
    // A built-in id may be used by a style without any code being listed for it, so these are
    // decided by number before the code is looked at.
    if ((Id >= 14 && Id <= 22) || (Id >= 27 && Id <= 36) || (Id >= 45 && Id <= 47) || (Id >= 50 && Id <= 58))
        return true;
    if (Code.isEmpty())
        return false;
    bool quoted = false, bracket = false;
    for (int i = 0; i < Code.size(); ++i) {
        const QChar c = Code.at(i);
        // Letters count only outside quotes and brackets: "dd.mm" is a date, while [Red]0 and
        // 0.00" dm" are not, although both contain a d. A backslash makes the next character
        // literal, so it is stepped over.
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (c == QLatin1Char('\\'))
            ++i;
        else if (!quoted && c == QLatin1Char('['))
            bracket = true;
        else if (!quoted && c == QLatin1Char(']'))
            bracket = false;
        else if (!quoted && !bracket && QStringLiteral("dDyYhH").contains(c))
            return true;
        else if (!quoted && !bracket && (c == QLatin1Char('m') || c == QLatin1Char('M')))
            return true;
    }
    return false;
}

// Gives the name of a part inside the zip, which has no leading slash: with base "xl/", both
// "/xl/worksheets/sheet1.xml" and "worksheets/sheet1.xml" become "xl/worksheets/sheet1.xml".
QString partPath(const QString &Base, const QString &Target)
{
    if (Target.startsWith(QLatin1Char('/')))
        return Target.mid(1);
    return Base + Target;
}

// The text of a shared string or inline string element: its runs, without
// the phonetic hints.
QString readRichText(QXmlStreamReader &x, const QString &End)
{
    // Expects the reader to stand on the start tag named End and leaves it on the matching end
    // tag, so the caller's loop goes on with the next sibling. An empty element gives an empty
    // text.
    QString text;
    int phonetic = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            if (x.name() == QLatin1String("rPh"))
                ++phonetic;
            else if (x.name() == QLatin1String("t") && phonetic == 0)
                text += x.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (x.isEndElement()) {
            if (x.name() == QLatin1String("rPh"))
                --phonetic;
            else if (x.name() == End)
                break;
        }
    }
    return text;
}

void readXlsx(const QString &FileName, TSheet &Sheet, qint64 MaxPartSize)
{
    const ZipReader zip(FileName);
    // A part that is missing, unreadable or unpacks to too much: the book cannot be read.
    auto part = [&](const QString &Name) {
        try {
            // EAbort has its own handler ahead of EVeltraError so that it passes through
            // unchanged; other errors are reworded to name the workbook.
            return zip.Read(Name, MaxPartSize);
        } catch (const EAbort &) {
            throw;
        } catch (const EVeltraError &e) {
            cannotOpen(FileName, e.message());
        }
    };
    // The first sheet of the workbook and where its part lies.
    QString firstId;
    {
        QXmlStreamReader x(part(QStringLiteral("xl/workbook.xml")));
        while (!x.atEnd() && firstId.isEmpty()) {
            x.readNext();
            // name() leaves out the namespace prefix, so "id" matches r:id, the link into the
            // relationships, and not sheetId. The loop ends at the first sheet that yields an id.
            if (x.isStartElement() && x.name() == QLatin1String("sheet"))
                for (const QXmlStreamAttribute &a : x.attributes())
                    if (a.name() == QLatin1String("id"))
                        firstId = a.value().toString();
        }
        if (firstId.isEmpty())
            cannotOpen(FileName, QStringLiteral("в книге нет листов"));
    }
    QString sheetPart;
    {
        QXmlStreamReader x(part(QStringLiteral("xl/_rels/workbook.xml.rels")));
        while (!x.atEnd() && sheetPart.isEmpty()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("Relationship") &&
                x.attributes().value(QLatin1String("Id")) == firstId)
                sheetPart = partPath(QStringLiteral("xl/"), x.attributes().value(QLatin1String("Target")).toString());
        }
        if (sheetPart.isEmpty())
            cannotOpen(FileName, QStringLiteral("не найден первый лист"));
    }
    QStringList shared;
    // A workbook may have no shared strings part; the list then stays empty and a cell that points
    // into it is refused below.
    if (zip.Contains(QStringLiteral("xl/sharedStrings.xml"))) {
        QXmlStreamReader x(part(QStringLiteral("xl/sharedStrings.xml")));
        while (!x.atEnd()) {
            x.readNext();
            // An empty item is appended too, because cells refer to these texts by position and a
            // skipped one would shift all that follow.
            if (x.isStartElement() && x.name() == QLatin1String("si"))
                shared << readRichText(x, QStringLiteral("si"));
        }
    }
    // Cell styles whose number format shows a date.
    QSet<int> dateStyles;
    if (zip.Contains(QStringLiteral("xl/styles.xml"))) {
        QXmlStreamReader x(part(QStringLiteral("xl/styles.xml")));
        QHash<int, QString> codes;
        // Other style lists hold xf elements as well, but a cell's style number counts only those
        // in cellXfs. The format codes are looked up while reading, which works because numFmts
        // precedes cellXfs in the part.
        bool inCellXfs = false;
        int xf = 0;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement()) {
                if (x.name() == QLatin1String("numFmt"))
                    codes.insert(x.attributes().value(QLatin1String("numFmtId")).toInt(),
                                 x.attributes().value(QLatin1String("formatCode")).toString());
                else if (x.name() == QLatin1String("cellXfs"))
                    inCellXfs = true;
                else if (inCellXfs && x.name() == QLatin1String("xf")) {
                    const int id = x.attributes().value(QLatin1String("numFmtId")).toInt();
                    if (isDateFormat(id, codes.value(id)))
                        dateStyles.insert(xf);
                    // Counts formats that are not dates as well, to keep xf equal to the index a
                    // cell gives in its s attribute.
                    ++xf;
                }
            } else if (x.isEndElement() && x.name() == QLatin1String("cellXfs")) {
                inCellXfs = false;
            }
        }
    }
    QXmlStreamReader x(part(sheetPart));
    int row = 0, column = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement())
            continue;
        if (x.name() == QLatin1String("row")) {
            const QStringView r = x.attributes().value(QLatin1String("r"));
            // The row number is optional: a row without one follows the previous row. The column
            // restarts at 0 so that a first cell without a reference lands in column 1.
            row = r.isEmpty() ? row + 1 : r.toInt();
            column = 0;
            continue;
        }
        if (x.name() != QLatin1String("c"))
            continue;
        const QXmlStreamAttributes a = x.attributes();
        // Position for a cell without a reference: the one right of the last cell, so after C5
        // comes row 5, column 4. A reference, when present, overrides both.
        int r = row, c = column + 1;
        if (a.hasAttribute(QLatin1String("r")) && !ParseCellReference(a.value(QLatin1String("r")).toString(), r, c))
            cannotOpen(FileName, QStringLiteral("неверная ссылка на ячейку ") + a.value(QLatin1String("r")).toString());
        row = r;
        column = c;
        const QString type = a.value(QLatin1String("t")).toString();
        const int style = a.value(QLatin1String("s")).toInt();
        QString v;
        bool hasValue = false;
        QString inlineText;
        // Reads up to the cell's end tag, taking only v and is; a formula's text is passed over
        // and its stored result is used.
        while (!x.atEnd()) {
            x.readNext();
            if (x.isEndElement() && x.name() == QLatin1String("c"))
                break;
            if (!x.isStartElement())
                continue;
            if (x.name() == QLatin1String("v")) {
                v = x.readElementText();
                hasValue = true;
            } else if (x.name() == QLatin1String("is")) {
                inlineText = readRichText(x, QStringLiteral("is"));
                hasValue = true;
            }
        }
        // A cell with formatting but no content is not stored, so it does not enlarge the row and
        // column counts.
        if (!hasValue)
            continue;
        QVariant value;
        if (type == QLatin1String("s")) {
            bool ok = false;
            const int i = v.toInt(&ok);
            // The index comes from the file and must be checked before at(): with 3 shared strings
            // only 0 to 2 are accepted.
            if (!ok || i < 0 || i >= shared.size())
                cannotOpen(FileName, QStringLiteral("неверная строка в ячейке ") + a.value(QLatin1String("r")).toString());
            value = shared.at(i);
        } else if (type == QLatin1String("inlineStr")) {
            value = inlineText;
        } else if (type == QLatin1String("str") || type == QLatin1String("e")) {
            // Formula texts and error codes such as #N/A are both kept as plain text.
            value = v;
        } else if (type == QLatin1String("b")) {
            value = v.trimmed() == QLatin1String("1");
        } else if (type == QLatin1String("d")) {
            const QDateTime d = QDateTime::fromString(v, Qt::ISODate);
            value = d.time() == QTime(0, 0) ? QVariant(d.date()) : QVariant(d);
        } else {
            // Dates are stored as day numbers and only the style tells them from other numbers.
            // With a date style 45292 becomes a date and 45292.5 a date with time, while 0 and
            // negative values stay numbers. Content that does not parse as a number is kept as
            // text.
            bool ok = false;
            const double d = v.toDouble(&ok);
            if (!ok)
                value = v;
            else if (dateStyles.contains(style) && d > 0)
                value = d == std::floor(d) ? QVariant(dt::toDate(d)) : QVariant(dt::toDateTime(d));
            else
                value = d;
        }
        Sheet.SetCell(row, column, value);
    }
    // Malformed or cut-off XML ends the loops above just as a normal end does, so the error has to
    // be asked for here; otherwise a partly read sheet would pass as complete.
    if (x.hasError())
        cannotOpen(FileName, x.errorString());
}

// ---- .xls

void readXls(const QString &FileName, TSheet &Sheet)
{
    const void *h = nullptr;
    if (freexl_open(QFile::encodeName(FileName).constData(), &h) != FREEXL_OK)
        cannotOpen(FileName, QStringLiteral("файл не читается как книга Excel"));
    // Closes the handle on every way out, including the exceptions raised by cannotOpen below. It
    // is set up only after the open has succeeded.
    struct Closer
    {
        const void *h;
        ~Closer() { freexl_close(h); }
    } closer{h};
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_select_active_worksheet(h, 0) != FREEXL_OK || freexl_worksheet_dimensions(h, &rows, &columns) != FREEXL_OK)
        cannotOpen(FileName, QStringLiteral("в книге нет листов"));
    for (unsigned int r = 0; r < rows; ++r)
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue cell;
            if (freexl_get_cell_value(h, r, c, &cell) != FREEXL_OK)
                cannotOpen(FileName, QStringLiteral("ячейка не читается"));
            QVariant value;
            switch (cell.type) {
            // Integers are widened to double, so a number has the same kind as one read from an
            // .xlsx.
            case FREEXL_CELL_INT: value = double(cell.value.int_value); break;
            case FREEXL_CELL_DOUBLE: value = cell.value.double_value; break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT: value = QString::fromUtf8(cell.value.text_value); break;
            case FREEXL_CELL_DATE:
                value = QDate::fromString(QString::fromLatin1(cell.value.text_value), QStringLiteral("yyyy-MM-dd"));
                break;
            case FREEXL_CELL_DATETIME:
                value = QDateTime::fromString(QString::fromLatin1(cell.value.text_value), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                break;
            case FREEXL_CELL_TIME:
                value = QTime::fromString(QString::fromLatin1(cell.value.text_value), QStringLiteral("HH:mm:ss"));
                break;
            // Continues the column loop, so a cell of another type, such as an empty one, never
            // reaches SetCell.
            default: continue;
            }
            // freexl counts rows and columns from 0, the sheet from 1.
            Sheet.SetCell(int(r) + 1, int(c) + 1, value);
        }
}

} // namespace

// Row and Column are written only on success, so the caller's values survive a false result.
bool ParseCellReference(const QString &Reference, int &Row, int &Column)
{
    int i = 0, c = 0, r = 0;
    while (i < Reference.size() && Reference.at(i).isLetter()) {
        const QChar ch = Reference.at(i).toUpper();
        // isLetter also accepts letters of other alphabets, for example a Cyrillic А, which would
        // give a meaningless column number.
        if (ch < QLatin1Char('A') || ch > QLatin1Char('Z'))
            return false;
        // Base 26 with digits 1 to 26 and no zero: for "AB7", A gives 1, then B gives 1 * 26 + 2 =
        // 28, so the column is 28 and the row 7.
        c = c * 26 + (ch.unicode() - 'A' + 1);
        ++i;
    }
    // Refuses a text without leading letters ("12", "$A$1") and one without a row part ("AB").
    if (i == 0 || i == Reference.size())
        return false;
    bool ok = false;
    r = Reference.mid(i).toInt(&ok);
    if (!ok || r < 1)
        return false;
    Row = r;
    Column = c;
    return true;
}

std::unique_ptr<TSheet> TSheet::Open(const QString &FileName, qint64 MaxPartSize)
{
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        cannotOpen(FileName, f.errorString());
    // A file shorter than this gives a shorter head; an empty one matches neither signature and is
    // refused as no Excel workbook.
    const QByteArray head = f.read(8);
    f.close();
    auto sheet = std::make_unique<TSheet>();
    try {
        if (head.startsWith("PK\x03\x04"))
            readXlsx(FileName, *sheet, MaxPartSize);
        else if (head.startsWith(QByteArray::fromHex("d0cf11e0a1b11ae1")))
            readXls(FileName, *sheet);
        else
            cannotOpen(FileName, QStringLiteral("это не книга Excel"));
    } catch (const std::bad_alloc &) {
        // The partly filled sheet is freed first, so that there is memory for building the message
        // and raising the error.
        sheet.reset();
        cannotOpen(FileName, QStringLiteral("недостаточно памяти"));
    }
    return sheet;
}

void TSheet::SetCell(int Row, int Column, const QVariant &Value)
{
    // Storing an empty value or text clears the cell, so absent and empty cells look the same to
    // readers. The row and column counts do not shrink when a cell is removed.
    if (!Value.isValid() || (Value.typeId() == QMetaType::QString && Value.toString().isEmpty())) {
        m_cells.remove(key(Row, Column));
        return;
    }
    m_cells.insert(key(Row, Column), Value);
    m_rows = qMax(m_rows, Row);
    m_columns = qMax(m_columns, Column);
}

// An absent key yields an invalid QVariant, which CellText sees as UnknownType; positions outside
// the sheet need no check.
QVariant TSheet::Cell(int Row, int Column) const { return m_cells.value(key(Row, Column)); }

QString TSheet::CellText(int Row, int Column) const
{
    const QVariant v = Cell(Row, Column);
    switch (v.typeId()) {
    case QMetaType::UnknownType: return QString();
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 shows as 0.3. From 1e15 upwards
    // the text switches to exponent form, such as 1e+15.
    case QMetaType::Double: return QString::number(v.toDouble(), 'g', 15);
    case QMetaType::QDate: return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QDateTime: return v.toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    case QMetaType::QTime: return v.toTime().toString(QStringLiteral("hh:mm:ss"));
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default: return v.toString();
    }
}
