/*
 * Presents penalty documents in a list window and edits one of them in a dialog. In the list the
 * current tab decides the kind, CreateListForMode turns the kind and the filter into a query, and
 * a change of tab or a run of pmCalcClick ends in a refresh. In the dialog the counterparty comes
 * first: it can be chosen or typed, and both the calculation and the saving refuse a document
 * without one. Changes made in code go to the document object, after which MarkModified and
 * Binder->Refresh bring the dialog into line with it.
 */
#include "fin_penalty.h"
#include "fin_kassir_frames.h"
#include "fin_list_columns.h"
#include "fin_money_dlg_controls.h"
#include "flow_dialog_forms.h"
#include "flow_pd_processes.h"
#include "form_base_db.h"
#include "form_registry.h"
#include "form_services_ui.h"
#include "fw_pd_list_dataset.h"
#include "grid_view.h"
#include "refbooks_constants.h"
#include "sprstd_grid_helpers.h"
#include "sprstd_pd_org.h"
#include "ui_service.h"
#include <QAction>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <iterator>

using namespace finui;

namespace {

const char *const kFineProcess = "12061-1";

// The kinds of the list, in tab order; the blanks are the captions' own.
const QStringList &kindCaptions()
{
    // The position is the meaning: ListKind returns the tab's index plus one, so moving a caption
    // here would make its tab query another kind.
    static const QStringList names = {S("Не обработанные"), S("Нарушения   "), S("Все                  ")};
    return names;
}

// Does nothing when the grid has no such column, so a change in the base's columns costs a caption
// and not a crash.
void retitle(GridColumnSet *Cols, const char *Field, const char *Caption, int Band)
{
    if (const int i = Cols->indexOfField(S(Field)); i >= 0) {
        Cols->edit(i).caption = S(Caption);
        Cols->edit(i).bandIndex = Band;
    }
}

} // namespace

// ---- the list

TFormFinMoneyFine::TFormFinMoneyFine(QWidget *AOwner, const QString &Section) : TFormFlowDocCur(AOwner, Section)
{
    setWindowTitle(S("Начисления пени"));
    GridColumnSet *cols = Grid->columns();
    cols->beginUpdate();
    // Band 0 exists already and is only renamed; the indexes of the added bands are kept for
    // placing columns in them.
    cols->editBand(0).caption = S("Документ по пене");
    const int invoice = addGridBand(cols, S("Инвойс"));
    const int other = addGridBand(cols, S("Прочее"), false);
    const int terms = addGridBand(cols, S("Условия пени"), false);
    // The base's columns go where this list shows them.
    for (int i = 0; i < cols->count(); ++i)
        if (!cols->at(i).fieldName.isEmpty())
            cols->edit(i).bandIndex = other;
    // These three return to band 0 after the loop above has sent the base's named columns to the
    // last band.
    retitle(cols, "Num", "Номер", 0);
    retitle(cols, "Dat", "Дата выставления", 0);
    retitle(cols, "Currency.Kod", "Валюта", 0);
    // The latest documents come first.
    if (const int dat = cols->indexOfField(S("Dat")); dat >= 0) {
        cols->edit(dat).sortOrder = GridSortOrder::Descending;
        cols->edit(dat).sortIndex = 0;
    }
    if (const int rate = cols->indexOfField(S("Course")); rate >= 0)
        cols->edit(rate).visible = false;
    addListColumns(this, {{"Org.Name", "Организация", 180}, {"Contract.NumContract", "Договор", 100},
                          {"PsumFine", "Начислено", 90, ",0.##"}, {"PrDoc.Name", "Состояние", 90}});
    addListColumns(this, {{"DatInvoice", "Дата", 80}, {"NumInvoice", "№", 70}, {"PsumInvoice", "Сумма", 90, ",0.##"},
                          {"DocId", "ИД", 70}},
                   invoice);
    addListColumns(this, {{"PSumFineCalc", "Пени", 90, ",0.##"}, {"FineDat", "Дата пени", 80},
                          {"FineMax", "Ограничения пени,  %", 90}, {"Fine", "Пеня в день, %", 90},
                          {"PsumOpl", "Поступившая выручка", 90, ",0.##"}},
                   terms);
    addListColumns(this, {{"Info", "Примечание", 200}}, other);
    // The currency stays with the document's columns.
    if (const int cur = cols->indexOfField(S("Currency.Kod")); cur >= 0)
        cols->edit(cur).bandIndex = 0;
    for (const char *f : {"Num", "Dat"})
        if (const int i = cols->indexOfField(S(f)); i >= 0)
            cols->edit(i).bandIndex = 0;
    // The place in this array becomes the column's place: Dat gets 0, Num 1, and PrDoc.Name 6. A
    // field the grid lacks leaves its number unused and does not shift the ones after it.
    const char *order[] = {"Dat", "Num", "Org.Name", "Contract.NumContract", "PsumFine", "Currency.Kod", "PrDoc.Name"};
    for (int k = 0; k < int(std::size(order)); ++k)
        if (const int i = cols->indexOfField(S(order[k])); i >= 0)
            cols->edit(i).colIndex = k;
    cols->setShowBands(true);
    cols->changed(false);
    cols->endUpdate();
    declareColumnFields(this);

    // The grid and its tabs sit on the page "Документы"; the page "Авансы" stays hidden.
    auto *client = static_cast<QVBoxLayout *>(ClientArea->layout());
    PageControl = new QTabWidget(ClientArea);
    PageControl->setObjectName(S("PageControl"));
    PageDocs = new QWidget(PageControl);
    PageDocs->setObjectName(S("PageDocs"));
    auto *docs = new QVBoxLayout(PageDocs);
    docs->setContentsMargins(0, 0, 0, 0);
    // The tab control takes the splitter's place while the splitter is still in this layout.
    // Adding the splitter to the page first would take it out of here, and replaceWidget would
    // find nothing to replace.
    client->replaceWidget(Splitter, PageControl);
    docs->addWidget(Splitter, 1);
    docs->addWidget(ListSet);
    PageControl->addTab(PageDocs, S("Документы"));
    FrameLines = new TFrameFineMoneyFineLine(PageControl);
    PageControl->addTab(FrameLines, S("Авансы"));
    // The lines are read on entering their page, not when the window is built.
    connect(PageControl, &QTabWidget::currentChanged, this, [this](int Index) {
        if (PageControl->widget(Index) == FrameLines)
            RunGuarded([this] { PageLinesEnter(); });
    });
    // An index of -1 means that no tab is left. The visibility test keeps changes made before the
    // window is shown from starting a query.
    connect(ListSet, &QTabBar::currentChanged, this, [this](int Index) {
        if (Index >= 0 && isVisible())
            RunGuarded([this, Index] { ListKindChange(Index); });
    });

    pmCalc = new QAction(S("Сформировать"), this);
    pmCalc->setObjectName(S("pmCalc"));
    pmMainMenu->addAction(pmCalc);
    addAction(pmCalc);
    connect(pmCalc, &QAction::triggered, this, [this] { RunGuarded([this] { pmCalcClick(); }); });
    resize(1000, 480);
}

// m_lines is destroyed before the child widgets are, so the frame has to let go of the list here
// or it would be left with a dangling pointer.
TFormFinMoneyFine::~TFormFinMoneyFine() { FrameLines->SetList(nullptr); }

// With no current tab the index is -1 and the first kind is taken; otherwise index 2, for example,
// gives kind 3.
int TFormFinMoneyFine::ListKind() const { return ListSet->currentIndex() < 0 ? 1 : ListSet->currentIndex() + 1; }

void TFormFinMoneyFine::FormShow()
{
    {
        // The kinds replace the stored sheets; the first is current.
        const QSignalBlocker quiet(ListSet);
        while (ListSet->count() > 0)
            ListSet->removeTab(0);
        for (const QString &caption : kindCaptions())
            ListSet->addTab(caption);
        ListSet->setMovable(false);
        // Set before the base's FormShow, so that it starts from the first kind and not from a
        // remembered sheet.
        SheetIndex = 0;
    }
    TFormFlowDocCur::FormShow();
    PageControl->setCurrentWidget(PageDocs);
    // The position is asked for and not written as a number, so the right tab is hidden even if
    // pages are added before it.
    PageControl->setTabVisible(PageControl->indexOf(FrameLines), false);
}

// The argument is not needed: the tab bar has already changed when it sends the signal, and
// ListKind reads the new index from it.
void TFormFinMoneyFine::ListKindChange(int) { RefreshExecute(true); }

void TFormFinMoneyFine::CreateListForMode()
{
    List = TpdFinMoneyFineDocList::CreateByMode(GetSession(), ListKind(), GetFilterSQL());
}

void TFormFinMoneyFine::PageLinesEnter()
{
    // The frame is detached before reset destroys the list it was showing, and gets the new one
    // afterwards. Entering the page again therefore reads the lines afresh.
    FrameLines->SetList(nullptr);
    m_lines.reset(TpdFinMoneyFineLineList::CreateFree(GetSession()));
    FrameLines->SetList(m_lines.get());
}

void TFormFinMoneyFine::pmCalcClick()
{
    TDMSession *session = GetSession();
    try {
        std::unique_ptr<TpdProcessIn> process(TpdProcessIn::CreateByKod(session, S(kFineProcess)));
        // An ID of 0 means the process was not found. The exception is thrown inside the try, so
        // it takes the same way out through Rollback as a failed calculation.
        if (process->GetID() == 0)
            throw EVeltraError(S("Не найден бизнес-процесс с кодом ") + S(kFineProcess) + S("."));
        TpdFinMoneyFineDoc::GenerateForDebts(session, GetDateWork(), process->GetID());
        session->Commit();
    } catch (...) {
        // Rollback comes before the refresh, so the list shows what is really stored and none of
        // the half-made documents. The exception is passed on afterwards for RunGuarded in the
        // menu handler to deal with.
        session->Rollback();
        RefreshExecute(true);
        throw;
    }
    RefreshExecute(true);
}

// ---- the dialog

TFormFinMoneyFineDlg::TFormFinMoneyFineDlg(QWidget *AOwner, const QString &Section) : TFormFlowDocCurDlg(AOwner, Section)
{
    setWindowTitle(S("Начисление пени"));
    QWidget *head = Dlg->PanelHead;
    auto *lay = static_cast<QFormLayout *>(head->layout());
    // The label is looked up by the widget that fills the form row. For the number that is the
    // parent of the edit, not the edit itself, while the date and the currency are found directly.
    // A label that is not found gives null and its text stays.
    if (auto *l = qobject_cast<QLabel *>(lay->labelForField(Doc->edNum->parentWidget())))
        l->setText(S("Номер"));
    if (auto *l = qobject_cast<QLabel *>(lay->labelForField(Doc->edDat)))
        l->setText(S("Дата начисления"));
    if (auto *l = qobject_cast<QLabel *>(lay->labelForField(Cur->edCurrency)))
        l->setText(QString());

    edpOrg = chooser(head, "edpOrg", "OrgId", 6001);
    btOrgCard = new QToolButton(head);
    btOrgCard->setObjectName(S("btOrgCard"));
    btOrgCard->setText(S("…"));
    btOrgCard->setToolTip(S("Карточка организации"));
    // A form row takes one field widget, so the edit and the card button share a container, with
    // the edit taking the spare width.
    auto *org = new QWidget(head);
    auto *orgLay = new QHBoxLayout(org);
    orgLay->setContentsMargins(0, 0, 0, 0);
    orgLay->addWidget(edpOrg, 1);
    orgLay->addWidget(btOrgCard);
    edpContract = chooser(head, "edpContract", "ContractId", 12003);
    edNumInvoice = edit(head, "edNumInvoice");
    edpDatInvoice = new TqdlDBDateEdit(head);
    edpDatInvoice->setObjectName(S("edpDatInvoice"));
    edPsumInvoice = edit(head, "edPsumInvoice");
    edpFineDat = new TqdlDBDateEdit(head);
    edpFineDat->setObjectName(S("edpFineDat"));
    edFine = edit(head, "edFine");
    edFineMax = edit(head, "edFineMax");
    edpPrDoc = new TqdlDBPickEdit(head);
    edpPrDoc->setObjectName(S("edpPrDoc"));
    edPsumFine = edit(head, "edPsumFine");
    btPenaltyFee = new QPushButton(S("Рассчитать пени"), head);
    btPenaltyFee->setObjectName(S("btPenaltyFee"));
    // Push buttons in a QDialog are auto-default, so without this Enter in a field could start the
    // calculation.
    btPenaltyFee->setAutoDefault(false);
    lay->addRow(S("Организация"), org);
    lay->addRow(S("Договор"), edpContract);
    lay->addRow(S("№"), edNumInvoice);
    lay->addRow(S("Дата"), edpDatInvoice);
    lay->addRow(S("Сумма"), edPsumInvoice);
    lay->addRow(S("С даты"), edpFineDat);
    lay->addRow(S("% за 1 день"), edFine);
    lay->addRow(S("Ограничение в %"), edFineMax);
    lay->addRow(S("Состояние"), edpPrDoc);
    lay->addRow(S("Сумма"), edPsumFine);
    lay->addRow(QString(), btPenaltyFee);
    auto *remarks = new QGroupBox(S("Примечания"), head);
    remarks->setObjectName(S("gbRemarks"));
    auto *remarksLay = new QVBoxLayout(remarks);
    mInfo = new TqdlDBMemo(remarks);
    mInfo->setObjectName(S("mInfo"));
    mInfo->setMaximumHeight(40);
    remarksLay->addWidget(mInfo);
    lay->addRow(remarks);
    // Pairs each editor with its field. A dotted name such as Org.Name reads from the linked
    // object, so it shows the name while the document itself holds OrgId.
    const std::pair<QWidget *, const char *> bound[] = {
        {edpOrg, "Org.Name"},           {edpContract, "Contract.NumContract"}, {edNumInvoice, "NumInvoice"},
        {edpDatInvoice, "DatInvoice"},  {edPsumInvoice, "PsumInvoice"},        {edpFineDat, "FineDat"},
        {edFine, "Fine"},               {edFineMax, "FineMax"},                {edpPrDoc, "PrDoc.Name"},
        {edPsumFine, "PsumFine"},       {mInfo, "Info"}};
    for (const auto &[w, field] : bound)
        Bind(w, S(field));

    // Both buttons lead to one method: 0 chooses another counterparty, 1 opens the card of the
    // present one.
    onButton(edpOrg, this, [this] { edpOrgButtonClick(0); });
    connect(btOrgCard, &QToolButton::clicked, this, [this] { RunGuarded([this] { edpOrgButtonClick(1); }); });
    // A name may be typed; it is looked up when the field is left.
    edpOrg->lineEdit()->setReadOnly(false);
    edpOrg->OnExit = [this] { RunGuarded([this] { DatasetHeadOrgNameSetText(edpOrg->lineEdit()->text()); }); };
    connect(btPenaltyFee, &QPushButton::clicked, this, [this] { RunGuarded([this] { btPenaltyFeeClick(); }); });

    const char *money = ",0.##";
    // The number before the width picks the band from the captions: 0 "Инвойс", 1 "Расчет", 2
    // "Прочее". Fields that begin with MoneyControl come from the line's debt record, the others
    // from the penalty line itself.
    addBandedColumns(Grid, FDataset, {S("Инвойс"), S("Расчет"), S("Прочее")},
                     {{"MoneyControl.DatInvoice", "Дата", FieldType::DateTime, nullptr, true, 0, 80},
                      {"MoneyControl.NumDoc", "Номер", FieldType::String, nullptr, true, 0, 70},
                      {"MoneyControl.PsumAccount", "Сумма", FieldType::Float, money, true, 0, 90},
                      {"MoneyControl.FlowProcessIn.Name", "Тип док-та", FieldType::String, nullptr, true, 0, 120},
                      {"MoneyControl.Info", "Описание", FieldType::String, nullptr, true, 0, 150},
                      {"MoneyControl.PsumOst", "Сальдо тек.", FieldType::Float, money, true, 0, 90},
                      {"PsumRest", "Сальдо", FieldType::Float, money, true, 1, 90},
                      {"FineDay", "Просрочка", FieldType::Float, nullptr, true, 1, 70},
                      {"DatFineBeg", "С даты", FieldType::Date, nullptr, true, 1, 80},
                      {"PsumFine", "Пени", FieldType::Float, money, true, 1, 90},
                      {"DatOpl", "Дата оплаты ", FieldType::Date, nullptr, false, 2, 80},
                      {"PsumOpl", "Сумма оплаты (пеня с суммы)", FieldType::Float, money, false, 2, 90},
                      {"PsumFineMax", "Сумма ограничения пени", FieldType::Float, money, false, 2, 90}},
                     {2});
    resize(900, 800);
}

void TFormFinMoneyFineDlg::FormShow()
{
    TFormFlowDocCurDlg::FormShow();
    // Hidden after the base has shown the form, and searched for through all levels of children,
    // so panels inside the frames are found as well.
    for (QWidget *w : findChildren<QWidget *>(S("ToolButtonsPanel")))
        w->setVisible(false);
}

void TFormFinMoneyFineDlg::InitDialog()
{
    {
        // The states must be in the list before the base's InitDialog, so that the document's own
        // state has an entry to match. Signals are blocked so that filling the list does not pass
        // for a choice by the user.
        const QSignalBlocker quiet(edpPrDoc);
        edpPrDoc->clear();
        edpPrDoc->addItems(TpdFinMoneyFineDoc::PrDocNames());
    }
    TFormFlowDocCurDlg::InitDialog();
    const bool viewing = GetEditMode() == emView;
    btPenaltyFee->setEnabled(!viewing);
    btOrgCard->setEnabled(!viewing);
    // Brings the editors up to date once the states are loaded and the base has finished.
    Binder->Refresh();
}

void TFormFinMoneyFineDlg::InitNewLine(TPDObject *Line)
{
    TFormFlowDocCurDlg::InitNewLine(Line);
    auto *l = qobject_cast<TpdFinMoneyFineLine *>(Line);
    TpdFinMoneyFineDoc *d = FineDoc();
    // A line of another class, or a dialog without a penalty document, keeps what the base has
    // set.
    if (!l || !d)
        return;
    l->SetCurrencyId(d->CurrencyId());
    l->SetOrgId(d->OrgId());
    l->SetContractId(d->ContractId());
}

// Throws instead of returning a result, so a caller cannot go on by ignoring it. Callers make sure
// first that there is a document.
void TFormFinMoneyFineDlg::checkFilled()
{
    if (FineDoc()->OrgId() == 0)
        throw EVeltraError(S("Документ не заполнен."));
}

void TFormFinMoneyFineDlg::btPenaltyFeeClick()
{
    TpdFinMoneyFineDoc *d = FineDoc();
    if (!d || GetEditMode() == emView)
        return;
    // Values still being typed go into the document first; otherwise the calculation would use the
    // old date or rate.
    PostPendingEdits();
    // Without a counterparty the query would charge everybody's debts here.
    checkFilled();
    // The lines are charged before the sums are added up from them, and the grid is refreshed when
    // both are done.
    d->ChargeRests();
    d->CalcSums();
    Doc->RefreshLines();
    MarkModified();
    Binder->Refresh();
}

void TFormFinMoneyFineDlg::edpOrgButtonClick(int Index)
{
    TpdFinMoneyFineDoc *d = FineDoc();
    if (!d)
        return;
    if (Index == 1) {
        const TFormClass *card = FindFormClass(S("TFormOrgDlg"));
        // Nothing happens when the card's form is not registered or the document has no
        // counterparty to show.
        if (!card || d->OrgId() == 0)
            return;
        // The card works on an object of its own, loaded by ID, and not on the one inside the
        // document. That is why the document's copy is loaded again afterwards, or the dialog
        // would still show the old name. The document keeps the same OrgId, so it is not marked as
        // modified.
        TpdOrg org(GetSession());
        org.Load(d->OrgId());
        // A dialog opened for viewing opens the card for viewing too.
        ExecEditDialog(card, &org, GetEditMode() == emView ? emView : emEdit, QVariant(), 0, Tree);
        d->Org()->Load(d->OrgId());
        Binder->Refresh();
        return;
    }
    if (GetEditMode() == emView || edpOrg->ReadOnly())
        return;
    // Holds the present counterparty on the way in and the chosen one on the way out. If the
    // choice is cancelled, the document is neither changed nor marked.
    QVariant id = QVariant::fromValue<qint64>(d->OrgId());
    if (!ChooseFromRefBook(S("ID"), id, 6001))
        return;
    d->SetOrgId(firstChosen(id).toLongLong());
    MarkModified();
    Binder->Refresh();
}

void TFormFinMoneyFineDlg::DatasetHeadOrgNameSetText(const QString &Text)
{
    TpdFinMoneyFineDoc *d = FineDoc();
    // Leaving the field without changing the name must not start a lookup or mark the document as
    // modified.
    if (!d || GetEditMode() == emView || Text == d->Org()->Name())
        return;
    d->SetOrgId(GetRefBookID(6001, 9, Text, d->OrgId(), QVariant(), Text, false));
    MarkModified();
    // Writes the name of the counterparty now held over the typed text, so a part of a name does
    // not stay in the field.
    Binder->Refresh();
}

bool TFormFinMoneyFineDlg::CheckBeforeSave()
{
    // Asked of an untouched new document too, which OK would otherwise drop in silence.
    if (FineDoc() && GetEditMode() != emView && FineDoc()->OrgId() == 0) {
        // Shows the message and returns false, where checkFilled would throw; the base's checks
        // are not reached.
        Ui().message(S("Документ не заполнен."), UiMessageKind::Error);
        return false;
    }
    return TFormFlowDocCurDlg::CheckBeforeSave();
}

bool TFormFinMoneyFineDlg::Save()
{
    // The same rule is kept here for a Save that was not preceded by CheckBeforeSave. Viewing is
    // let through, since nothing was entered.
    if (FineDoc() && GetEditMode() != emView)
        checkFilled();
    return TFormFlowDocCurDlg::Save();
}

void registerFinPenaltyWindows()
{
    RegisterFormClass(TFormClassOf<TFormFinMoneyFine>(), S("Начисления пени"));
    RegisterDialogForm(TFormClassOf<TFormFinMoneyFineDlg>(), S("TFormFinMoneyFineDlg"));
}
