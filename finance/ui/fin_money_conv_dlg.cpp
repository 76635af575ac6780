/*
 * Dialogs for a currency conversion document: a general one, a sale with the own organisation, and
 * a purchase that reuses the sale's layout. The base constructor moves the inherited currency and
 * rate editors into a two-row grid of source and target, and the descendants only relabel, add or
 * rebind controls on top of it, so constructor order matters. Values pass between controls and
 * document through the bindings; code that changes the document directly calls Binder->Refresh()
 * afterwards to show the result. In the sale and purchase dialogs, leaving the amount recalculates
 * the cash balance, which the check before saving then tests.
 */
#include "fin_money_conv_dlg.h"
#include "fin_money_dlg_controls.h"
#include "fin_money_doc2_org_dlg.h"
#include "flow_dialog_forms.h"
#include "fw_dm_object.h"
#include "grid_view.h"
#include "refbooks_constants.h"
#include "ui_service.h"
#include <QAction>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

using namespace finui;

TFormFinMoneyConvDlg::TFormFinMoneyConvDlg(QWidget *AOwner, const QString &Section) : TFormFlowDocCurDlg(AOwner, Section)
{
    setWindowTitle(S("Конвертация"));
    auto *head = static_cast<QFormLayout *>(PanelHead->layout());
    // The currency and its rate go into the rows of what leaves and what arrives.
    for (QWidget *w : {static_cast<QWidget *>(Cur->edCurrency), static_cast<QWidget *>(Cur->edCourse)}) {
        // takeRow removes the row from the form but leaves its widgets alive, so the editor can be
        // placed in the grid below. The label is not reused and is deleted together with the two
        // layout items.
        const QFormLayout::TakeRowResult row = head->takeRow(w);
        if (row.labelItem)
            delete row.labelItem->widget();
        delete row.labelItem;
        delete row.fieldItem;
    }
    Cur->edCourse->SetReadOnly(false);
    m_rows = new QWidget(PanelHead);
    auto *grid = new QGridLayout(m_rows);
    grid->setContentsMargins(0, 0, 0, 0);
    lbFrom = new QLabel(S("Из"), m_rows);
    lbFrom->setObjectName(S("lbFrom"));
    lbTo = new QLabel(S("В"), m_rows);
    lbTo->setObjectName(S("lbTo"));
    edPsum = edit(m_rows, "edPsum");
    edCurrTo = chooser(m_rows, "edCurrTo", "CurrToID", 6009);
    edCourseTo = edit(m_rows, "edCourseTo");
    edPsumTo = edit(m_rows, "edPsumTo");
    grid->addWidget(new QLabel(S("Валюта"), m_rows), 0, 1);
    grid->addWidget(new QLabel(S("Курс"), m_rows), 0, 2);
    grid->addWidget(new QLabel(S("Сумма"), m_rows), 0, 3);
    grid->addWidget(lbFrom, 1, 0);
    grid->addWidget(Cur->edCurrency, 1, 1);
    grid->addWidget(Cur->edCourse, 1, 2);
    grid->addWidget(edPsum, 1, 3);
    grid->addWidget(lbTo, 2, 0);
    grid->addWidget(edCurrTo, 2, 1);
    grid->addWidget(edCourseTo, 2, 2);
    grid->addWidget(edPsumTo, 2, 3);
    head->addRow(m_rows);
    OrgName = chooser(PanelHead, "OrgName", "MolSrcId", 6003);
    edRem = new TqdlDBMemo(PanelHead);
    edRem->setObjectName(S("edRem"));
    edRem->setMaximumHeight(48);
    edpSumInKassa = edit(PanelHead, "edpSumInKassa", true);
    head->addRow(S("Кассир"), OrgName);
    head->addRow(S("Примечание"), edRem);
    head->addRow(S("Остаток"), edpSumInKassa);
    Bind(edPsum, S("Psum"));
    Bind(edCurrTo, S("CurrTo.Kod"));
    Bind(edCourseTo, S("CourseTo"));
    Bind(edPsumTo, S("PsumNds"));
    Bind(OrgName, S("MolSrc.Name"));
    Bind(edRem, S("Rem"));
    Bind(edpSumInKassa, S("SumInKassa"));
    NewDoc = new QPushButton(S("Новый документ"), ButtonPanel);
    NewDoc->setObjectName(S("NewDoc"));
    // Keeps Enter in an edit box from pressing this button.
    NewDoc->setAutoDefault(false);
    static_cast<QHBoxLayout *>(ButtonPanel->layout())->insertWidget(1, NewDoc);
    connect(NewDoc, &QPushButton::clicked, this, [this] { NewDocClick(); });
    aNewDoc = new QAction(S("Новый документ"), this);
    aNewDoc->setObjectName(S("aNewDoc"));
    aNewDoc->setShortcut(QKeySequence(Qt::Key_PageDown));
    aNewDoc->setShortcutContext(Qt::WindowShortcut);
    // The shortcut works only once the action belongs to a widget; with the window context, Page
    // Down then acts from any control of the dialog.
    addAction(aNewDoc);
    connect(aNewDoc, &QAction::triggered, this, [this] { NewDocClick(); });
    // The document has no lines to show.
    Grid->setVisible(false);
    resize(560, 420);
}

TpdFinMoneyConv *TFormFinMoneyConvDlg::ConvDoc() const { return qobject_cast<TpdFinMoneyConv *>(EditObject); }

void TFormFinMoneyConvDlg::InitDialog()
{
    TFormFlowDocCurDlg::InitDialog();
    TpdFinMoneyConv *doc = ConvDoc();
    // Only a new document gets the user's default cashier; an existing one keeps its own.
    if (doc && GetEditMode() == emInsert) {
        doc->SetMolSrcId(GetUserConstID(S("MOL")));
        Binder->Refresh();
    }
}

void TFormFinMoneyConvDlg::FormShow()
{
    TFormFlowDocCurDlg::FormShow();
    // The document has no lines to show: the list's commands go with the grid.
    for (const char *name : {"ToolButtonsPanel", "ListSet"})
        for (QWidget *w : findChildren<QWidget *>(S(name)))
            w->setVisible(false);
    // The hook runs on the first showing and is also handed to StartNextMoneyDoc, so a descendant
    // can treat both cases in one override.
    DocumentShown();
}

bool TFormFinMoneyConvDlg::CheckBeforeSave()
{
    TpdFinMoneyConv *doc = ConvDoc();
    if (!doc)
        return TFormFlowDocCurDlg::CheckBeforeSave();
    // Both currencies are tested on the document, not on the controls, so the check also holds for
    // the purchase dialog, where the two choosers are swapped.
    if (doc->CurrencyId() == 0 || doc->CurrToID() == 0)
        raiseError(S("Валюты не заполнены."));
    if (!TFormFlowDocCurDlg::CheckBeforeSave())
        return false;
    // Rounding to five decimals keeps calculation noise from raising the question: -0.000004
    // becomes zero and passes, -0.00001 stays negative and asks. "Yes" returns to editing and
    // stops the save; any other answer lets the negative balance through.
    if (GetEditMode() != emView && round5(doc->SumInKassa()) < 0) {
        UiQuestion q;
        q.text = S("Остаток в кассе отрицательный!\nВернуться к редактированю?");
        if (Ui().ask(q) == UiButton::Yes)
            return false;
    }
    return true;
}

void TFormFinMoneyConvDlg::NewDocClick()
{
    RunGuarded([this] { StartNextMoneyDoc(this, [this] { DocumentShown(); }); });
}

// Runs after the base constructor, so the rows and labels already exist and only their texts
// change. The organisation is added as the last row of the head.
TFormFinMoneyConvDlgOrg::TFormFinMoneyConvDlgOrg(QWidget *AOwner, const QString &Section)
    : TFormFinMoneyConvDlg(AOwner, Section)
{
    setWindowTitle(S("Продажа валюты"));
    lbFrom->setText(S("Продали"));
    lbTo->setText(S("Купили"));
    edOrgSobstv = chooser(PanelHead, "edOrgSobstv", "OrgSobstvID", 6001);
    static_cast<QFormLayout *>(PanelHead->layout())->addRow(S("Организация"), edOrgSobstv);
    Bind(edOrgSobstv, S("OrgSobstv.Name"));
    onButton(edOrgSobstv, this, [this] { edOrgSobstvButtonClick(); });
    edPsum->OnExit = [this] { RunGuarded([this] { edPsumExit(); }); };
}

void TFormFinMoneyConvDlgOrg::InitDialog()
{
    // The base call fills in the cashier first; the organisation then comes from a general
    // constant, not a per-user one.
    TFormFinMoneyConvDlg::InitDialog();
    TpdFinMoneyConv *doc = ConvDoc();
    if (doc && GetEditMode() == emInsert) {
        doc->SetOrgSobstvID(GetConstID(S("ORG")));
        Binder->Refresh();
    }
}

void TFormFinMoneyConvDlgOrg::edOrgSobstvButtonClick()
{
    TpdFinMoneyConv *doc = ConvDoc();
    if (!doc || GetEditMode() == emView)
        return;
    QVariant id = QVariant::fromValue<qint64>(doc->OrgSobstvID());
    // The condition limits the book to organisations listed in main_org. The current identifier
    // goes in with id, and the choice comes back in the same variable; a cancelled choice leaves
    // the document as it was.
    if (!ChooseFromRefBook(S("ID"), id, 6001, -100, QVariant(), false, false, QString(), false, nullptr,
                           S(" org_id in (select org_id from main_org)")))
        return;
    // The chooser may return a list, of which the first value counts: from 17 and 23 the document
    // gets 17.
    doc->SetOrgSobstvID(firstChosen(id).toLongLong());
    Binder->Refresh();
}

void TFormFinMoneyConvDlgOrg::edPsumExit()
{
    TpdFinMoneyConv *doc = ConvDoc();
    if (!doc || GetEditMode() == emView)
        return;
    // The typed amount may still be waiting in the editor, so it is posted first; otherwise
    // CalcSums would work from the previous sum.
    qobject_cast<TqdlDBEdit *>(edPsum)->PostPending();
    doc->CalcSums();
    doc->SaveKeepModified();
    // The balance is taken after the sums are recalculated and the document is saved, and is
    // stored in the document, where CheckBeforeSave reads it.
    doc->SetSumInKassa(doc->CalcSumInKassa());
    Binder->Refresh();
}

TFormFinMoneyConvDlgOrgIn::TFormFinMoneyConvDlgOrgIn(QWidget *AOwner, const QString &Section)
    : TFormFinMoneyConvDlgOrg(AOwner, Section)
{
    setWindowTitle(S("Покупка валюты"));
    // The chooser's identifier field has to change together with the displayed one; otherwise a
    // choice would be written to one currency while the box shows the other.
    Cur->edCurrency->SelectFieldID = S("CurrToID");
    Bind(Cur->edCurrency, S("CurrTo.Kod"));
    // The amounts cross over as well: 90 typed in the upper row goes to PsumNds and 100 in the
    // lower one to Psum. The exit handler stays on the upper box, so it now runs after the target
    // amount is entered.
    Bind(edPsum, S("PsumNds"));
    edCurrTo->SelectFieldID = S("CurrencyId");
    Bind(edCurrTo, S("Currency.Kod"));
    Bind(edPsumTo, S("Psum"));
}

void registerFinMoneyConvDialogs()
{
    // The descendants declare no GetPDClass of their own, so all three dialogs name
    // TpdFinMoneyConv as their document class.
    RegisterDialogForm(TFormClassOf<TFormFinMoneyConvDlg>(), QString());
    RegisterDialogForm(TFormClassOf<TFormFinMoneyConvDlgOrg>(), S("Продажа валюты"));
    RegisterDialogForm(TFormClassOf<TFormFinMoneyConvDlgOrgIn>(), QString());
}
