/*
 * Adapts the engine's process list to finance operations. The constructor relabels two columns
 * that the base window has already made and adds the aTypeCalc action, which leads to
 * TypeCalcExecute for the current row. DialogClass makes the list edit its rows in
 * TFormFlowProcessInDlgFin.
 */
#include "fin_process_in.h"
#include "fin_process_in_dlg.h"
#include "form_group_tree.h"
#include "form_registry.h"
#include "form_services.h"
#include "grid_view.h"
#include <QAction>
#include <QMenu>

TFormProcessInFin::TFormProcessInFin(QWidget *AOwner, const QString &Section) : TFormProcessIn(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Бизнес операции"));
    GridColumnSet *cols = Grid->columns();
    // Columns are addressed by index here, so the index is looked up by field name after the base
    // constructor has filled the grid.
    const int type = cols->indexOf(QStringLiteral("FlowTypeShortName"));
    cols->setCaption(type, QStringLiteral("Тип"));
    cols->setVisible(type, true);
    cols->setCaption(cols->indexOf(QStringLiteral("TreeNum")), QStringLiteral("№ узела"));

    aTypeCalc = new QAction(QStringLiteral("Проводки"), this);
    aTypeCalc->setObjectName(QStringLiteral("aTypeCalc"));
    aTypeCalc->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F3));
    // Adding the action to the window as well as to the menu keeps the shortcut working while the
    // menu is closed.
    addAction(aTypeCalc);
    pmMainMenu->addAction(aTypeCalc);
    connect(aTypeCalc, &QAction::triggered, this, [this] { RunGuarded([this] { TypeCalcExecute(); }); });
}

const TFormClass *TFormProcessInFin::DialogClass() const { return TFormClassOf<TFormFlowProcessInDlgFin>(); }

void TFormProcessInFin::TypeCalcExecute()
{
    TPDObject *current = CurrentObject();
    if (!current)
        return;
    // The picked value is dropped: the book is opened with the operation's ID as its mode value,
    // and nothing is written back to the operation.
    QVariant chosen;
    ChooseFromRefBook(QStringLiteral("ID"), chosen, 12019, 1, qint64(current->GetID()), false, false, QString(), true);
}

void registerFinProcessInWindows()
{
    RegisterFormClass(TFormClassOf<TFormProcessInFin>(), QStringLiteral("Бизнес операции"));
}
