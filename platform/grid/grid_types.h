#pragma once
// Small value types shared by the grid kit.
#include "data_field.h"
#include <QAbstractItemModel>
#include <QPointer>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// Numbering as in the stored layouts and the footer menu: 0..5.
enum class SummaryKind { None = 0, Sum = 1, Min = 2, Max = 3, Count = 4, Average = 5 };

// Numbering as in the stored layouts: 0 none, 1 ascending, 2 descending.
enum class GridSortOrder { None = 0, Ascending = 1, Descending = 2 };

enum class GridEditorKind {
    Text,      // line edit (memo for Memo fields)
    Number,    // digits, sign and decimal separator only
    Currency,  // number with a display format
    Date,
    Time,
    Check,     // check box; checked and unchecked values per column
    Pick,      // drop-down of fixed items
    Button,    // text with one or more buttons (reference choosers, files)
    Image,     // image combo: value -> image (and description)
    Memo,      // long text, edited in a multi-line editor
    Picture,   // bytes shown as a picture
    Hyperlink, // text shown as a link
    RowNumber, // the numbering column: the row's position in the view from 1
    DateTime,  // date and time of day
    Lookup,    // drop-down list of the rows of a model, by key
    Calc       // number with a calculator
};

enum class FilterOperator {
    Equal,
    NotEqual,
    Less,
    LessOrEqual,
    Greater,
    GreaterOrEqual,
    Like,     // "%" any text, "_" one character, case-insensitive
    NotLike,
    Blank,    // null or empty text
    NonBlank
};

struct FilterCondition
{
    QString column;            // name of the grid column
    FilterOperator op = FilterOperator::Equal;
    QVariant value;
    QString displayText;       // what the user saw; the value's text when empty
    bool operator==(const FilterCondition &o) const
    {
        return column == o.column && op == o.op && value == o.value && displayText == o.displayText;
    }
};

// One summary: what is aggregated (field) and where it is shown (column).
struct SummaryItem
{
    QString column;            // grid column under which it is shown
    QString field;             // field aggregated; the column's own when empty
    SummaryKind kind = SummaryKind::Sum;
    QString format;            // float format, e.g. ",0.######" or "Кол-во: 0"
    bool groupFooter = false;  // group items: under the column in the group
                               // footer rather than in the group row
    bool operator==(const SummaryItem &o) const
    {
        return column == o.column && field == o.field && kind == o.kind && format == o.format
            && groupFooter == o.groupFooter;
    }
};

// Group summaries: the items apply to the groups of the linked grouping
// columns; a group without links is the default for every grouping column.
struct SummaryGroup
{
    QStringList links;
    QList<SummaryItem> items;
};

// An image combo item: the value shown as image number imageIndex.
struct GridImageItem
{
    QVariant value;
    int imageIndex = -1;
    QString description;
};

// A drop-down list of the rows of a model, chosen by key: the settings of a
// lookup editor and of a lookup column.
struct GridLookupSettings
{
    QPointer<QAbstractItemModel> model; // the list; field names as the grid's sources give them
    QStringList listFields;             // shown columns; the first gives the text
    QStringList captions;               // per list field
    QList<int> widths;                  // per list field; another count: the drop-down sizes itself
    QStringList keyFields;              // "ID" when empty; several make the value a list
    int dropDownWidth = 200;
    // A key the list lacks is shown as it is; off, it shows nothing (an
    // identifier 0 of a list window's row is no record).
    bool showUnknownKeys = true;
    bool operator==(const GridLookupSettings &o) const
    {
        return model == o.model && listFields == o.listFields && captions == o.captions && widths == o.widths
            && keyFields == o.keyFields && dropDownWidth == o.dropDownWidth && showUnknownKeys == o.showUnknownKeys;
    }
};
