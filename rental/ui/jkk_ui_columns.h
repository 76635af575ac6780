#pragma once
// What the rental document windows share: grid columns that bring their
// dataset field with them (a path such as "Org.Name" shows only when
// declared), head editors in a form layout, the month pick list, and the
// list command "Обновлять по активации".
#include "form_head_fields.h"
#include "data_field.h"
#include "form_base_db.h"
#include <QFormLayout>
#include <QString>
#include <initializer_list>

class QAction;
class TFormBaseCxGrid;
class TqdlDBButtonEdit;
class TqdlDBPickEdit;

namespace jkkui {

struct Col
{
    const char *field;
    const char *caption; // null: the column keeps the field's name and stays hidden
    int width;
    FieldType type;
    bool readOnly = false;
    bool button = false;
    const char *format = nullptr;
};

// The field type of the property path of Cls (Fallback when the path breaks).
FieldType typeOfPath(const QMetaObject *Cls, const QString &Path, FieldType Fallback);
// The columns, in order, with their dataset fields.
void addColumns(TFormBaseCxGrid *Form, std::initializer_list<Col> Columns);
// A dataset field for every column of the grid that has none yet (the
// engine's own columns of the document lists).
void declareMissingFields(TFormBaseCxGrid *Form, FieldType Type = FieldType::String);

// An editor of T in the layout under Caption, named Name and bound to Field.
using ::headField;
// A picker of reference book Book into IdField.
TqdlDBButtonEdit *headPicker(TFormBaseDB *Form, QFormLayout *Lay, const char *Name, const QString &Caption,
                             const QString &Field, const QString &IdField, int Book);
// The twelve month names into a pick list, shown again from the document.
void fillMonths(TqdlDBPickEdit *Edit);


} // namespace jkkui
