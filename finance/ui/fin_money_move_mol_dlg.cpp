/*
 * Edits a movement of cash between two cashiers, with a receiving variant that differs only in its
 * wording. The constructor lays out the head and binds each control to a document property by
 * name; values go into the document first, and a binder refresh then brings them to the screen.
 * Leaving the sum field recalculates and stores the document at once, and the final save is
 * refused until the currency, both cashiers and both organisations are chosen.
 */
#include "fin_money_move_mol_dlg.h"
#include "fin_money_dlg_controls.h"
#include "flow_dialog_forms.h"
#include "form_group_tree.h"
#include "fw_dm_object.h"
#include "grid_view.h"
#include "qdl_controls.h"
#include "ui_service.h"
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>

using namespace finui;

TFormFinMoneyMoveMolDlg::TFormFinMoneyMoveMolDlg(QWidget *AOwner, const QString &Section) : TFormFlowDocCurDlg(AOwner, Section)
{
    setWindowTitle(S("Перемещение между кассирами"));
    // The cast relies on the base form giving PanelHead a QFormLayout; it is not checked, so a
    // change of layout there must be followed here.
    auto *head = static_cast<QFormLayout *>(PanelHead->layout());
    // The rate follows the currency and is not shown.
    Cur->edCourse->setVisible(false);
    // The label is a separate widget and would stay behind alone; labelForField gives null when
    // the field has none.
    if (QWidget *label = head->labelForField(Cur->edCourse))
        label->setVisible(false);

    // Both sides share one grid so that their columns line up, and the whole block enters the form
    // as a single row without a label.
    auto *rows = new QWidget(PanelHead);
    auto *grid = new QGridLayout(rows);
    grid->setContentsMargins(0, 0, 0, 0);
    lbFrom = new QLabel(S("От"), rows);
    lbFrom->setObjectName(S("lbFrom"));
    lbTo = new QLabel(S("К"), rows);
    lbTo->setObjectName(S("lbTo"));
    lbMolSrc = new QLabel(S("кассиру"), rows);
    lbMolSrc->setObjectName(S("lbMolSrc"));
    lbMolTgt = new QLabel(S("кассира"), rows);
    lbMolTgt->setObjectName(S("lbMolTgt"));
    edMolSrc = chooser(rows, "edMolSrc", "MolSrcId", 6003);
    edMolTgt = chooser(rows, "edMolTgt", "MolTgtId", 6003);
    edOrgSobstv = chooser(rows, "edOrgSobstv", "OrgSobstvID", 6001);
    edOrg = chooser(rows, "edOrg", "OrgId", 6001);
    grid->addWidget(lbFrom, 0, 0);
    grid->addWidget(lbMolSrc, 0, 1);
    grid->addWidget(edMolSrc, 0, 2);
    grid->addWidget(new QLabel(S("организации"), rows), 0, 3);
    grid->addWidget(edOrgSobstv, 0, 4);
    grid->addWidget(lbTo, 1, 0);
    grid->addWidget(lbMolTgt, 1, 1);
    grid->addWidget(edMolTgt, 1, 2);
    grid->addWidget(new QLabel(S("организации"), rows), 1, 3);
    grid->addWidget(edOrg, 1, 4);
    head->addRow(rows);
    edTypeOpl = new TqdlDBPickEdit(PanelHead);
    edTypeOpl->setObjectName(S("edTypeOpl"));
    edPsum = edit(PanelHead, "edPsum");
    edRem = new TqdlDBMemo(PanelHead);
    edRem->setObjectName(S("edRem"));
    edRem->setMaximumHeight(48);
    edSumInKassa = edit(PanelHead, "edSumInKassa", true);
    head->addRow(S("Тип"), edTypeOpl);
    head->addRow(S("Сумма"), edPsum);
    head->addRow(S("Примечание"), edRem);
    head->addRow(S("Остаток"), edSumInKassa);
    // The chooser fields display names, while the choice itself is kept in the id properties given
    // to them above.
    Bind(edMolSrc, S("MolSrc.Name"));
    Bind(edMolTgt, S("MolTgt.Name"));
    Bind(edOrgSobstv, S("OrgSobstv.Name"));
    Bind(edOrg, S("Org.Name"));
    Bind(edTypeOpl, S("TypeOpl.Name"));
    Bind(edPsum, S("Psum"));
    Bind(edRem, S("Rem"));
    Bind(edSumInKassa, S("SumInKassa"));
    // Both organisation buttons use one handler that differs only in the property it fills.
    onButton(edOrgSobstv, this, [this] { chooseOwnOrg("OrgSobstvID"); });
    onButton(edOrg, this, [this] { chooseOwnOrg("OrgId"); });
    edPsum->OnExit = [this] { RunGuarded([this] { edPsumExit(); }); };
    // The document has no lines to show.
    Grid->setVisible(false);
    resize(620, 360);
}

TpdFinMoneyConvMol *TFormFinMoneyMoveMolDlg::MoveDoc() const { return qobject_cast<TpdFinMoneyConvMol *>(EditObject); }

void TFormFinMoneyMoveMolDlg::FormShow()
{
    TFormFlowDocCurDlg::FormShow();
    // The parts are found by object name after the inherited show; a name that matches nothing
    // gives an empty list and is simply passed over.
    for (const char *name : {"ToolButtonsPanel", "ListSet"})
        for (QWidget *w : findChildren<QWidget *>(S(name)))
            w->setVisible(false);
    {
        // Clearing and filling the box changes its current item; with signals blocked, those
        // passing changes are not taken for a user's choice.
        const QSignalBlocker quiet(edTypeOpl);
        edTypeOpl->clear();
        edTypeOpl->addItems({S("касса"), S("банк")});
    }
    // Refilling lost the selection, so the document's value is loaded again, after the blocker has
    // gone out of scope.
    edTypeOpl->LoadValue();
}

// Field must name a declared property exactly, since Qt would otherwise set a dynamic property and
// leave the document unchanged. The present id is handed to the picker, whose condition admits
// only organisations listed in main_org. A cancelled choice, a missing document or view mode
// changes nothing.
void TFormFinMoneyMoveMolDlg::chooseOwnOrg(const char *Field)
{
    TpdFinMoneyConvMol *doc = MoveDoc();
    if (!doc || GetEditMode() == emView)
        return;
    QVariant id = doc->property(Field);
    if (!ChooseFromRefBook(S("ID"), id, 6001, -100, QVariant(), false, false, QString(), false, nullptr,
                           S(" org_id in (select org_id from main_org)")))
        return;
    doc->setProperty(Field, firstChosen(id).toLongLong());
    Binder->Refresh();
}

// The order matters: the typed text is posted before CalcSums reads it, and the cash balance is
// computed only after the document is saved. Leaving the field therefore stores the document
// before the user confirms the dialog.
void TFormFinMoneyMoveMolDlg::edPsumExit()
{
    TpdFinMoneyConvMol *doc = MoveDoc();
    if (!doc || GetEditMode() == emView)
        return;
    edPsum->PostPending();
    doc->CalcSums();
    doc->SaveKeepModified();
    doc->SetSumInKassa(doc->CalcSumInKassa());
    Binder->Refresh();
}

bool TFormFinMoneyMoveMolDlg::CheckBeforeSave()
{
    // An id of 0 means not chosen, and a single one is enough to refuse the save. The inherited
    // check follows once all five are set.
    if (TpdFinMoneyConvMol *doc = MoveDoc())
        if (doc->CurrencyId() == 0 || doc->MolSrcId() == 0 || doc->MolTgtId() == 0 || doc->OrgSobstvID() == 0 ||
            doc->OrgId() == 0)
            raiseError(S("Документ не заполнен."));
    return TFormFlowDocCurDlg::CheckBeforeSave();
}

TFormFinMoneyMoveMolDlgIn::TFormFinMoneyMoveMolDlgIn(QWidget *AOwner, const QString &Section)
    : TFormFinMoneyMoveMolDlg(AOwner, Section)
{
    setWindowTitle(S("Перемещение между кассирами - поступление"));
    // Only the two captions and the title change; bindings, handlers and the save check are
    // inherited.
    lbMolSrc->setText(S("кассира"));
    lbMolTgt->setText(S("кассиру"));
}

// The receiving variant is registered as a class of its own, so each of the two can be looked up
// by its own name.
void registerFinMoneyMoveMolDialogs()
{
    RegisterDialogForm(TFormClassOf<TFormFinMoneyMoveMolDlg>(), S("Перемещение между кассирами"));
    RegisterDialogForm(TFormClassOf<TFormFinMoneyMoveMolDlgIn>(), S("Перемещение между кассирами - поступление"));
}
