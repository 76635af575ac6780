#pragma once
// What the books' list windows share: their columns and the save command of
// a book whose own checks can refuse a row's post.
#include "grid_column.h"
#include <QStringList>

class TFormBaseCxGrid;

// A grid column over the field, its caption UTF-8.
GridColumn BookColumn(const char *Field, const char *Caption, int Width, bool ReadOnly = false, bool Visible = true);
// A check box column storing 1 and 0.
GridColumn CheckColumn(const char *Field, const char *Caption, int Width, bool ReadOnly = false);

// The dataset's fields are the grid's (paths into referenced records among
// them, which the dataset shows only when declared) and the key. Once one
// field is declared, only declared fields exist: a window that declares one
// declares all of its columns.
void declareColumnFields(TFormBaseCxGrid *Window);
// The same for grids whose rows are of RowClass rather than the window's class (a dialog's lines).
void declareRowFields(TFormBaseCxGrid *Window, const QMetaObject *RowClass, const QStringList &Fields);

// A silent refusal (EAbort) keeps the row in edit state; a refusal with a
// message shows it and keeps the row as well.
void ShowPostRefusals(TFormBaseCxGrid *Window);
