#pragma once
// Typed columns of the program's tables, and the item roles through which
// models tell views what their columns are.
#include <QString>
#include <QVariant>
#include <Qt>

enum class FieldType {
    Unknown = 0,
    String,
    Integer,   // 32-bit whole numbers
    LargeInt,  // 64-bit whole numbers (identifiers)
    Float,
    Currency,
    Boolean,
    Date,
    Time,
    DateTime,
    Memo,      // long text
    Blob       // bytes (pictures, documents)
};

struct DataField
{
    QString name;
    FieldType type = FieldType::String;
    int size = 0;          // strings: longest text kept, 0 = unlimited
    bool readOnly = false;
};

// Roles a table model answers in headerData(section, Qt::Horizontal, role).
namespace DataRole {
enum : int {
    FieldName = Qt::UserRole + 0x100, // QString
    FieldType,                        // int(FieldType)
    FieldSize,                        // int
    FieldReadOnly,                    // bool
    // Item data role: a key of the row's record that stays with it while
    // rows are sorted, inserted and removed.
    RowKey
};
}

// What a model answers for a field in headerData(section, Qt::Horizontal,
// role): its name for DisplayRole and the DataRole roles; nothing otherwise.
QVariant dataFieldHeader(const DataField &field, int role);

bool isNumericField(FieldType t);   // sums and averages make sense
bool isOrderedField(FieldType t);   // minimum and maximum make sense
bool isTextField(FieldType t);
QMetaType metaTypeOf(FieldType t);
// The field type a value of this meta type would be stored in.
FieldType fieldTypeOf(QMetaType t);

// Converts a value for storage in the field. Null stays null; an empty text
// becomes null for every non-text field. False when the value cannot be
// converted (then out is untouched). Texts longer than the size are cut.
bool coerceToField(const DataField &field, const QVariant &value, QVariant &out);
