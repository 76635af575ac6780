#include "sprstd_grid_helpers.h"
#include "form_base_cxgrid.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QAction>

void ShowPostRefusals(TFormBaseCxGrid *Window)
{
    QObject::disconnect(Window->aSave, &QAction::triggered, Window, nullptr);
    QObject::connect(Window->aSave, &QAction::triggered, Window, [Window] {
        try {
            Window->PostRow();
        } catch (const EAbort &) {
        } catch (const EVeltraError &e) {
            Ui().message(e.message(), UiMessageKind::Error);
        }
    });
}

GridColumn BookColumn(const char *Field, const char *Caption, int Width, bool ReadOnly, bool Visible)
{
    GridColumn col;
    col.name = col.fieldName = QString::fromLatin1(Field);
    col.caption = QString::fromUtf8(Caption);
    col.width = Width;
    col.readOnly = ReadOnly;
    col.visible = Visible;
    return col;
}

GridColumn CheckColumn(const char *Field, const char *Caption, int Width, bool ReadOnly)
{
    GridColumn col = BookColumn(Field, Caption, Width, ReadOnly);
    col.editorKind = GridEditorKind::Check;
    col.checkedValue = 1;
    col.uncheckedValue = 0;
    return col;
}
