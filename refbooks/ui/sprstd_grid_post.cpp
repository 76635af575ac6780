/*
 * Replaces the save command's handler with one that posts the row and turns a refusal with a
 * message into a message box, leaving aborts silent.
 */
#include "sprstd_grid_post.h"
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
