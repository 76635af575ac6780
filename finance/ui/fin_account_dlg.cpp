/*
 * Edits one invoice as a head of bound controls above a grid of its lines. The base dialog serves
 * received invoices. Two subclasses adapt it to reverse calculation and to issued invoices by
 * changing captions, bindings and columns once the common constructor has run. Head fields go
 * through Binder, lines through FDataset, which works on the invoice's own line list. Posting or
 * deleting a line leads to LinesChanged(), which recomputes the sums and refreshes the head. Code
 * that refills the line list closes the dataset first and reopens it with ReloadLines().
 */
#include "fin_account_dlg.h"
#include "fin_money_dlg_controls.h"
#include "conventions.h"
#include "dataset_model.h"
#include "fin_pd_proforma.h"
#include "flow_default_procs.h"
#include "flow_pd_doc_cur.h"
#include "form_services_ui.h"
#include "fw_pd_list_dataset.h"
#include "grid_column.h"
#include "grid_view.h"
#include "refbooks_constants.h"
#include "sys_functions.h"
#include "ui_service.h"
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

using namespace finui;

namespace {

// One entry describes both a dataset field and its grid column, so the two cannot drift apart. An
// entry with a button is also read-only: its text comes from a book and is not typed.
struct LineColumn
{
    const char *field, *caption;
    FieldType type;
    bool button, readOnly, visible;
};

// The lines; the leading work and service columns belong to the variants.
const LineColumn kLineColumns[] = {
    {"FinRaboty.Name", "Название услуги", FieldType::String, true, true, false},
    {"FinUslugi.Name", "Наименование услуги", FieldType::String, true, true, false},
    {"JobName", "Услуга", FieldType::String, false, false, true},
    {"FinRaboty.EDIZ.NameShort", "Ед.изм.", FieldType::String, false, true, true},
    {"Kol", "Кол-во", FieldType::Float, false, false, true},
    {"PriceInCur", "Цена", FieldType::Float, false, false, true},
    {"Psum", "Сумма", FieldType::Float, false, false, true},
    {"RateNds", "% НДС", FieldType::Float, false, false, true},
    {"PsumNds", "НДС", FieldType::Float, false, false, true},
    {"SumWithNDSInCur", "Сумма с НДС", FieldType::Float, false, false, true},
    {"FinArticleName", "Фин. статья", FieldType::String, true, true, true},
    {"FinBalance.Kod", "Д-т", FieldType::String, true, true, true},
    {"PriceInNDE", "Цена НДЕ", FieldType::Float, false, false, false},
    {"PSumUch", "Сумма НДЕ", FieldType::Float, false, false, false},
};

// Wraps an identifier as qint64, so that the value passed to a book or to a LargeInt field has the
// same type everywhere.
QVariant id(qint64 Value) { return QVariant::fromValue<qint64>(Value); }

QGroupBox *group(QVBoxLayout *Head, const char *Name, const QString &Caption, QFormLayout *&Lay)
{
    // Head must already be attached to a widget, directly or through a parent layout, because
    // parentWidget() is null until then. The new form layout belongs to the box and comes back
    // through Lay.
    auto *g = new QGroupBox(Caption, Head->parentWidget());
    g->setObjectName(S(Name));
    Lay = new QFormLayout(g);
    Head->addWidget(g);
    return g;
}

TqdlDBEdit *boundEdit(TFormBaseDB *Form, QWidget *Parent, const char *Name, const char *Field, bool ReadOnly = false)
{
    TqdlDBEdit *e = edit(Parent, Name, ReadOnly);
    Form->Bind(e, S(Field));
    return e;
}

TqdlDBDateEdit *dateEdit(TFormBaseDB *Form, QWidget *Parent, const char *Name, const char *Field)
{
    auto *e = new TqdlDBDateEdit(Parent);
    e->setObjectName(S(Name));
    Form->Bind(e, S(Field));
    return e;
}

TqdlDBButtonEdit *boundChooser(TFormBaseDB *Form, QWidget *Parent, const char *Name, const char *Field,
                               const char *IdField, int Book)
{
    // Field is the text shown, IdField the identifier behind it and Book the reference book's
    // number. For the currency these are CurrencyKod, CurrencyId and 6009.
    TqdlDBButtonEdit *e = chooser(Parent, Name, IdField, Book);
    Form->Bind(e, S(Field));
    return e;
}

} // namespace

// Builds the controls for received invoices. It also runs first for both subclasses, which then
// change the finished rows and columns. No invoice is read here: the handlers ask Invoice() each
// time they run, and the values arrive with InitDialog().
TFormAccountDlg::TFormAccountDlg(QWidget *AOwner, const QString &Section) : TFormBaseGridDetailsDB(AOwner, Section)
{
    setWindowTitle(S("Счет поставщика"));
    auto *head = new QVBoxLayout(PanelHead);
    QFormLayout *typeLay = nullptr;
    gbType = group(head, "gbType", QString(), typeLay);
    edType = boundEdit(this, gbType, "edType", "FinAccountTypeName", true);
    edProcess = boundEdit(this, gbType, "edProcess", "FlowProcessName", true);
    typeLay->addRow(S("Тип документа"), edType);
    typeLay->addRow(S("Бизнес-процесс"), edProcess);
    gbType->setVisible(false);

    // Both halves are attached to head before group() is used on them, so that it finds PanelHead
    // as the parent of the boxes.
    auto *groups = new QHBoxLayout;
    auto *left = new QVBoxLayout, *right = new QVBoxLayout;
    groups->addLayout(left, 1);
    groups->addLayout(right, 1);
    head->addLayout(groups);

    gbDoc = group(left, "gbDoc", S("Документ"), m_docLay);
    edNumReg = boundEdit(this, gbDoc, "edNumReg", "NumReg");
    edDat = dateEdit(this, gbDoc, "edDat", "Dat");
    edpCurrency = boundChooser(this, gbDoc, "edpCurrency", "CurrencyKod", "CurrencyId", 6009);
    edpCurrency->SelectFieldRefresh = S("CurrencyKod;Course");
    edCourse = boundEdit(this, gbDoc, "edCourse", "Course", true);
    edpOrgTo = boundChooser(this, gbDoc, "edpOrgTo", "OrgTo.Name", "OrgToId", 6001);
    m_docLay->addRow(S("Номер"), edNumReg);
    m_docLay->addRow(S("Дата"), edDat);
    m_docLay->addRow(S("Валюта"), edpCurrency);
    m_docLay->addRow(S("Курс"), edCourse);
    m_docLay->addRow(S("Получатель"), edpOrgTo);

    gbOrg = group(right, "gbOrg", QString(), m_orgLay);
    edpOrgFrom = boundChooser(this, gbOrg, "edpOrgFrom", "OrgFrom.Name", "OrgFromId", 6001);
    edpContract = boundChooser(this, gbOrg, "edpContract", "Contract.EnclosureOnlyInfo", "ContractId", 12003);
    mRem = new TqdlDBMemo(gbOrg);
    mRem->setObjectName(S("mRem"));
    mRem->setMaximumHeight(48);
    Bind(mRem, S("Rem"));
    m_orgLay->addRow(S("Поставщик"), edpOrgFrom);
    m_orgLay->addRow(S("Основание"), edpContract);
    m_orgLay->addRow(S("Примечание"), mRem);

    QFormLayout *blankLay = nullptr;
    gbBlank = group(right, "gbBlank", S("Бланк"), blankLay);
    edBlankSeries = boundEdit(this, gbBlank, "edBlankSeries", "BlankSeries");
    edBlankNum = boundEdit(this, gbBlank, "edBlankNum", "BlankNum");
    blankLay->addRow(S("Сер."), edBlankSeries);
    blankLay->addRow(S("№"), edBlankNum);
    gbBlank->setVisible(false);

    gbPosting = group(right, "gbPosting", S("Проводка"), m_postLay);
    edpFinBalance = boundChooser(this, gbPosting, "edpFinBalance", "FinBalance.Kod", "FinBalanceID", 12002);
    edpFinBalanceKt = boundChooser(this, gbPosting, "edpFinBalanceKt", "FinBalanceKt.Kod", "FinBalanceKtID", 12002);
    edpAnalytics = boundChooser(this, gbPosting, "edpAnalytics", "FinAnalytics.Name", "FinAnalyticsID", 12039);
    edNum = boundEdit(this, gbPosting, "edNum", "Num");
    edDatWire = dateEdit(this, gbPosting, "edDatWire", "DatWire");
    m_postLay->addRow(S("Д-т"), edpFinBalance);
    m_postLay->addRow(S("К-т"), edpFinBalanceKt);
    m_postLay->addRow(S("Доп. аналитика"), edpAnalytics);
    m_postLay->addRow(S("№"), edNum);
    m_postLay->addRow(S("Дата"), edDatWire);

    auto *sums = new QHBoxLayout;
    edPsum = boundEdit(this, PanelHead, "edPsum", "Psum", true);
    edPsumNds = boundEdit(this, PanelHead, "edPsumNds", "PsumNds", true);
    edPsumWithNds = boundEdit(this, PanelHead, "edPsumWithNds", "PsumWithNds", true);
    for (const auto &[caption, e] : {std::pair{"Сумма", edPsum}, {"НДС", edPsumNds}, {"с НДС", edPsumWithNds}}) {
        auto *f = new QFormLayout;
        f->addRow(S(caption), e);
        sums->addLayout(f);
    }
    head->addLayout(sums);

    btPrint = new QPushButton(S("Печать"), ButtonPanel);
    btPrint->setObjectName(S("btPrint"));
    // An auto-default button in a dialog can take the Enter key, which would start printing from
    // an edit box.
    btPrint->setAutoDefault(false);
    static_cast<QHBoxLayout *>(ButtonPanel->layout())->insertWidget(0, btPrint);
    connect(btPrint, &QPushButton::clicked, this, [this] { RunGuarded([this] { PrintClick(); }); });

    GridColumnSet *columns = Grid->columns();
    // Float columns get width 80 and a number format, the others width 160. The same name goes to
    // the column and to the dataset field, which is how the grid finds its values.
    for (const LineColumn &lc : kLineColumns) {
        GridColumn c;
        c.name = c.fieldName = S(lc.field);
        c.caption = S(lc.caption);
        c.readOnly = lc.readOnly;
        c.visible = lc.visible;
        c.width = lc.type == FieldType::Float ? 80 : 160;
        if (lc.type == FieldType::Float)
            c.displayFormat = S(",0.##");
        if (lc.button)
            c.editorKind = GridEditorKind::Button;
        FDataset->AddField(c.fieldName, lc.type);
        columns->addColumn(c);
    }
    // No grid column shows these fields. LineButtonClick() writes the chosen identifier by field
    // name, so the fields must exist in the dataset.
    for (const char *f : {"ID", "FinRabotyId", "FinUslugiId", "FinArticleId", "FinBalanceID", "AccId"})
        FDataset->AddField(S(f), FieldType::LargeInt);
    columns->changed();

    // KeepControlState() looks control names up here. gbDoc holds edpOrgTo and gbPosting holds the
    // other five controls, and the two boxes are listed by their own names as well.
    m_closedEditable = {S("edpFinBalance"), S("edpFinBalanceKt"), S("edNum"),     S("edDatWire"),
                        S("edpAnalytics"),  S("edpOrgTo"),        S("gbPosting"), S("gbDoc")};

    onButton(edpContract, this, [this] { ContractButtonClick(); });
    // Clearing the basis clears the contract.
    edpContract->OnExit = [this] {
        // The contract is compared with 0 so that leaving a box that was empty all along changes
        // nothing. Issued invoices keep their contract.
        if (Invoice() && edpContract->lineEdit()->text().isEmpty() && Invoice()->ContractId() != 0 && !IsSale()) {
            Invoice()->SetContractId(0);
            Binder->Refresh();
        }
    };
    onButton(edpAnalytics, this, [this] { AnalyticsButtonClick(); });
    // Unlike the other choosers, the two organizations also accept a typed name, which is looked
    // up when the box is left.
    for (auto [e, from] : {std::pair{edpOrgFrom, true}, {edpOrgTo, false}}) {
        e->lineEdit()->setReadOnly(false);
        // The loop variables are structured bindings, so they are copied by init-capture. A
        // reference would dangle once the loop has ended.
        e->OnExit = [this, e = e, from = from] { RunGuarded([this, e, from] { OrgNameTyped(e, from); }); };
    }
    connect(Grid, &GridView::editButtonClicked, this, [this](int, int Column, int) {
        // The column number is turned into a field name at once, so LineButtonClick() does not
        // depend on the order of the columns.
        const QString field = Grid->columns()->at(Column).fieldName;
        RunGuarded([this, field] { LineButtonClick(field); });
    });

    // A new line takes the article of the analytics; every post and delete recounts the head.
    auto newRecord = FDataset->OnNewRecord;
    // The handler set before is kept and runs first; the same chaining is used for AfterPost and
    // AfterDelete below. Replacing it outright would lose what the base dialog does for a new
    // record.
    FDataset->OnNewRecord = [this, newRecord](TDataSet *D) {
        if (newRecord)
            newRecord(D);
        auto *line = qobject_cast<TpdFinAccountLine *>(FDataset->CurrentObject());
        TpdFinAccount *doc = Invoice();
        if (!line || !doc)
            return;
        line->SetDocId(doc->GetID());
        line->SetFinArticleId(doc->FinAnalytics()->FinArticleID());
    };
    auto afterPost = FDataset->AfterPost;
    FDataset->AfterPost = [this, afterPost](TDataSet *D) {
        if (afterPost)
            afterPost(D);
        LinesChanged();
    };
    auto afterDelete = FDataset->AfterDelete;
    FDataset->AfterDelete = [this, afterDelete](TDataSet *D) {
        if (afterDelete)
            afterDelete(D);
        LinesChanged();
    };
    // Drops the connections from the action to this window. Otherwise one click would run the
    // former handler and the new one.
    aInsert->disconnect(this);
    connect(aInsert, &QAction::triggered, this, [this] { RunGuarded([this] { InsertLineExecute(); }); });
    resize(980, 640);
}

// The lines close as the window goes: nothing here may hear of it.
TFormAccountDlg::~TFormAccountDlg()
{
    // The handlers hold this and call LinesChanged(). After this body only the base part of the
    // object is left, so they must be gone before the base destructor runs. The chained earlier
    // handlers go with them.
    FDataset->OnNewRecord = nullptr;
    FDataset->AfterPost = nullptr;
    FDataset->AfterDelete = nullptr;
}

// Gives the position of a field's column; a negative result means there is none, and callers that
// cannot rule this out have to test for it.
int TFormAccountDlg::column(const QString &Field) const { return Grid->columns()->indexOfField(Field); }

// An empty caption keeps the old one, but visibility is written on every call, so a call made for
// the caption alone sets it too. An unknown field is ignored.
void TFormAccountDlg::setColumn(const QString &Field, const QString &Caption, bool Visible)
{
    const int i = column(Field);
    if (i < 0)
        return;
    GridColumn &c = Grid->columns()->edit(i);
    if (!Caption.isEmpty())
        c.caption = Caption;
    c.visible = Visible;
    Grid->columns()->changed();
}

void TFormAccountDlg::BindLines()
{
    // The dataset works on the invoice's own list, not on a copy. Without an invoice the former
    // list stays in place.
    if (TpdFinAccount *doc = Invoice())
        FDataset->SetPDList(doc->AccountLineList());
}

// Closes the dataset, binds the list again and opens it, so the rows are read afresh. The order
// matters: the list is not exchanged under an open dataset.
void TFormAccountDlg::ReloadLines()
{
    FDataset->Close();
    BindLines();
    FDataset->Open();
    // The model is attached at the first load only. Later reloads keep it and do not reset the
    // grid.
    if (Grid->model() != DatasetModel)
        Grid->setModel(DatasetModel);
}

bool TFormAccountDlg::KeepControlState(const QString &ControlName) const
{
    // True only when all three hold: there is an invoice, the control is on the list, and the
    // invoice's accounting may still be edited in its closed state.
    TpdFinAccount *doc = Invoice();
    return doc && m_closedEditable.contains(ControlName) && closedAccountingEditable(doc, Tree);
}

// Prepares the window for the edit mode: accountants see the posting group and the account column,
// a new invoice gets its defaults, and a closed one locks its lines. The lines are loaded last,
// when the column settings are final.
void TFormAccountDlg::InitDialog()
{
    TFormBaseGridDetailsDB::InitDialog();
    TpdFinAccount *doc = Invoice();
    if (!doc)
        return;
    const bool accountant = IsAccountant();
    gbPosting->setVisible(accountant);
    setColumn(S("FinBalance.Kod"), QString(), accountant);
    if (GetEditMode() == emInsert) {
        // The general currency is only the fallback. A master document with a currency other than
        // 0 overrides it.
        TObjectID currency = GetCurrencyID();
        if (auto *master = qobject_cast<TpdFlowDocCur *>(GetMaster()); master && master->CurrencyId() != 0)
            currency = master->CurrencyId();
        doc->SetCurrencyId(currency);
        // The registration number starts as the text of the own number: 15 gives "15". Both can be
        // changed separately afterwards.
        doc->SetNum(doc->GetNextNum());
        doc->SetNumReg(FloatToStr(doc->Num()));
        doc->SetDat(GetDateWork());
        // The own organization is the seller on an issued invoice and the receiver on a received
        // one. The other side stays for the user, and CheckBeforeSave() insists on it.
        const TObjectID own = GetConstID(S("ORG"));
        if (IsSale())
            doc->SetOrgFromId(own);
        else
            doc->SetOrgToId(own);
        // Saved in the caller's transaction: the lines belong to it from the first one.
        doc->SaveKeepModified();
    }
    if (GetEditMode() == emView)
        for (TqdlDataControl *c : std::initializer_list<TqdlDataControl *>{edNumReg, edDat, edDatWire, mRem, edpContract,
                                                                          edpAnalytics})
            c->SetReadOnly(true);
    // A closed invoice: of the lines only the account, for whom the head's accounting stays open.
    if (doc->ProcessStatusID() != TpdFlowDoc::psInWork) {
        const bool accounting = closedAccountingEditable(doc, Tree);
        GridColumnSet *cols = Grid->columns();
        // The flag is rewritten for every column, including those locked from the start. With
        // accounting open, FinBalance.Kod becomes editable and Psum read-only; without it, all
        // columns are read-only.
        for (int i = 0; i < cols->count(); ++i)
            cols->edit(i).readOnly = !(accounting && cols->at(i).fieldName == QLatin1String("FinBalance.Kod"));
        cols->changed();
    }
    ReloadLines();
    Binder->Refresh();
}

void TFormAccountDlg::FormShow()
{
    // The base shows the window first, and the lock for an invoice no longer in work is applied
    // after that.
    TFormBaseGridDetailsDB::FormShow();
    if (TpdFinAccount *doc = Invoice(); doc && doc->ProcessStatusID() != TpdFlowDoc::psInWork)
        SetReadOnly(true);
}

// For received invoices this is a warning only: saving goes on without a posting date.
void TFormAccountDlg::CheckPostingDate()
{
    if (TpdFinAccount *doc = Invoice(); doc && !(doc->DatWire() > 0))
        Ui().message(S("Не введена дата проведения"), UiMessageKind::Warning);
}

// Runs the base checks first, then two groups of its own. The posting date, work period and number
// checks of a received invoice only inform. A currency of 0 or an absent counterparty stops the
// save. The first failure ends the checks, so with both absent only the currency is reported.
bool TFormAccountDlg::CheckBeforeSave()
{
    if (!TFormBaseGridDetailsDB::CheckBeforeSave())
        return false;
    TpdFinAccount *doc = Invoice();
    if (!doc)
        return true;
    try {
        CheckPostingDate();
        if (!TpdFinAccount::IsInWorkPeriod(doc, doc->Dat()))
            Ui().trayBalloon(S("Внимание"), S("Документ не попадает в рабочий период"), BalloonKind::Info);
        if (doc->NumExists(doc->NumReg(), doc->DatWire()))
            Ui().message(S("Номер документа должен быть уникален"), UiMessageKind::Information);
        if (doc->CurrencyId() == 0)
            throw EVeltraError(S("Не введена валюта"));
        if (IsSale() && doc->OrgToId() == 0)
            throw EVeltraError(S("Не введён получатель"));
        if (!IsSale() && doc->OrgFromId() == 0)
            throw EVeltraError(S("Не введён поставщик"));
    } catch (const EAbort &) {
        // An abort is not an error to report, so it goes on to the caller without a message. This
        // handler stands first so that the next one cannot take it.
        throw;
    } catch (const EVeltraError &e) {
        Ui().message(e.message(), UiMessageKind::Error);
        return false;
    }
    return true;
}

// The sums are computed before the head is written, so the stored totals match the lines. The base
// then completes the save.
bool TFormAccountDlg::Save()
{
    TpdFinAccount *doc = Invoice();
    if (doc) {
        doc->CalcSums();
        doc->SaveKeepModified();
    }
    return TFormBaseGridDetailsDB::Save();
}

// Called after a line is posted or deleted and after filling from a proforma. The refresh is
// needed because the three totals are read-only boxes bound to the head.
void TFormAccountDlg::LinesChanged()
{
    TpdFinAccount *doc = Invoice();
    if (!doc)
        return;
    doc->CalcSums();
    Binder->Refresh();
}

// Outside view mode the invoice is saved before printing, so that the paper matches the stored
// document. If the save fails, the user may still print. In view mode it prints at once.
void TFormAccountDlg::PrintClick()
{
    TpdFinAccount *doc = Invoice();
    if (!doc)
        return;
    if (GetEditMode() != emView) {
        PostPendingEdits();
        PostRow();
        // The flag is kept from before the save and put back afterwards, so printing does not
        // change whether the invoice counts as modified.
        const bool modified = doc->GetModified();
        bool saved = false;
        try {
            // The steps stop at the first failure: without the lock nothing is checked, and
            // without passing the checks nothing is saved. An abort counts as not saved and shows
            // no message.
            saved = HoldLock() && CheckBeforeSave() && Save();
        } catch (const EAbort &) {
            saved = false;
        } catch (const EVeltraError &e) {
            Ui().message(e.message(), UiMessageKind::Error);
            saved = false;
        }
        if (!saved && !AskYesNo(S("Документ не может быть сохранен. Печатать?")))
            return;
        doc->SetModified(modified);
        // Returns the binder to editing, so that work in the window can go on after printing.
        Binder->SetEditing(true);
        Binder->Refresh();
    }
    PrintFlowDoc(doc, false, false, QVariant(), 0, 0);
}

void TFormAccountDlg::ContractButtonClick()
{
    TpdFinAccount *doc = Invoice();
    if (!doc || edpContract->ReadOnly())
        return;
    QVariant value = id(doc->ContractId());
    // The book is opened for the other party: the receiver of an issued invoice, the supplier of a
    // received one.
    const qint64 org = IsSale() ? doc->OrgToId() : doc->OrgFromId();
    if (!ChooseFromRefBook(S("ID"), value, 12003, 2, id(org)))
        return;
    doc->SetContractId(firstChosen(value).toLongLong());
    Binder->Refresh();
}

void TFormAccountDlg::AnalyticsButtonClick()
{
    TpdFinAccount *doc = Invoice();
    if (!doc || edpAnalytics->ReadOnly())
        return;
    // The current value goes in and the choice comes back in the same variable. If the user
    // cancels, nothing is changed.
    QVariant value = id(doc->FinAnalyticsID());
    if (!ChooseFromRefBook(S("ID"), value, 12039))
        return;
    doc->SetFinAnalyticsID(firstChosen(value).toLongLong());
    Binder->Refresh();
    // The lines are reopened too, so the grid shows them as they stand after the change. Lines
    // added later take their article from the new analytics.
    ReloadLines();
}

void TFormAccountDlg::OrgNameTyped(TqdlDBButtonEdit *Edit, bool From)
{
    TpdFinAccount *doc = Invoice();
    if (!doc || Edit->ReadOnly())
        return;
    const QString text = Edit->lineEdit()->text();
    TpdOrg *current = From ? doc->OrgFrom() : doc->OrgTo();
    // Unchanged text ends here, so merely passing through the box starts no lookup and does not
    // mark the invoice as modified.
    if (text == current->Name())
        return;
    // The typed text is resolved to an identifier in book 6001, starting from the present
    // organization. The refresh below then replaces the typed text with the name of the
    // organization that was set.
    const TObjectID found = GetRefBookID(6001, 9, text, current->GetID(), QVariant(), text, false);
    if (From)
        doc->SetOrgFromId(found);
    else
        doc->SetOrgToId(found);
    doc->SetModified(true);
    MarkModified();
    Binder->Refresh();
}

// Maps the clicked column to an identifier field and a book, lets the user choose, and posts the
// line. FinArticleName, for example, leads to FinArticleId and book 12015. Fields without a book
// do nothing.
void TFormAccountDlg::LineButtonClick(const QString &Field)
{
    TpdFinAccount *doc = Invoice();
    auto *line = qobject_cast<TpdFinAccountLine *>(FDataset->CurrentObject());
    if (!doc || !line || GetEditMode() == emView)
        return;
    const int col = column(Field);
    // Button columns are read-only even in an open invoice, because their text is not typed. The
    // flag therefore blocks the button only once the invoice is no longer in work.
    if (col >= 0 && Grid->columns()->at(col).readOnly && doc->ProcessStatusID() != TpdFlowDoc::psInWork &&
        Field != QLatin1String("FinBalance.Kod"))
        return;
    QString key;
    int book = 0, mode = -100;
    QVariant modeValue;
    if (Field == QLatin1String("FinArticleName")) {
        key = S("FinArticleId");
        book = 12015;
        // If the analytics has an article, the book is opened with it as the mode's value. With
        // article 0 the initial mode and an empty value are passed.
        if (const TObjectID article = doc->FinAnalytics()->FinArticleID()) {
            mode = 4;
            modeValue = id(article);
        }
    } else if (Field == QLatin1String("FinBalance.Kod")) {
        key = S("FinBalanceID");
        book = 12002;
    } else if (Field == QLatin1String("FinRaboty.Name")) {
        key = S("FinRabotyId");
        book = 12063;
    } else if (Field == QLatin1String("FinUslugi.Name")) {
        key = S("FinUslugiId");
        book = 12084;
    } else {
        return;
    }
    QVariant value = FDataset->FieldByName(key)->Value();
    if (!ChooseFromRefBook(S("ID"), value, book, mode, modeValue))
        return;
    if (!FDataset->Editing())
        FDataset->Edit();
    FDataset->FieldByName(key)->SetValue(id(firstChosen(value).toLongLong()));
    // Posting at once runs AfterPost, so the sums follow the choice without a further step by the
    // user.
    FDataset->Post();
}

void TFormAccountDlg::InsertLineExecute()
{
    if (GetEditMode() == emView || ReadOnly())
        return;
    InsertExecute(false);
}

// ---- received invoices with reverse calculation

TFormAccountDlgBy::TFormAccountDlgBy(QWidget *AOwner, const QString &Section) : TFormAccountDlg(AOwner, Section)
{
    setWindowTitle(S("Счета поставщика"));
    // The work column is in the common set but hidden; this kind shows it and uses JobName for the
    // description.
    setColumn(S("FinRaboty.Name"), QString(), true);
    setColumn(S("JobName"), S("Описание услуги"));
}

// ---- issued invoices

TFormAccountSaleDlg::TFormAccountSaleDlg(QWidget *AOwner, const QString &Section) : TFormAccountDlg(AOwner, Section)
{
    setWindowTitle(S("Счет клиенту"));
    // "Номер" is the own number, the posting group's "№" the registration number.
    Bind(edNumReg, S("Num"));
    Bind(edNum, S("NumReg"));
    gbBlank->setVisible(true);
    edpProforma = boundChooser(this, gbOrg, "edpProforma", "Proforma.DatNum", "ProformaId", 12062);
    // Rows count from 0: supplier is 0 and basis is 1, so the proforma enters at 2 and the note
    // moves to 3.
    m_orgLay->insertRow(2, S("Проформа"), edpProforma);
    onButton(edpProforma, this, [this] { ProformaButtonClick(); });
    edpProforma->OnExit = [this] { RunGuarded([this] { ProformaExit(); }); };
    m_closedEditable << S("edpProforma");
    setColumn(S("FinUslugi.Name"), QString(), true);
    setColumn(S("JobName"), S("Описание услуги"));
    setColumn(S("FinArticleName"), QString(), false);
    setColumn(S("FinBalance.Kod"), S("К-т"));
    // Psum is one of the common columns, so the index is valid here without a test. Tab also skips
    // the cell, since the sum cannot be typed.
    GridColumn &sum = Grid->columns()->edit(column(S("Psum")));
    sum.readOnly = true;
    sum.tabStop = false;
    sum.color = gridReadOnlyColor();
    Grid->columns()->changed();
}

void TFormAccountSaleDlg::CheckPostingDate()
{
    if (TpdFinAccount *doc = Invoice(); doc && !(doc->Dat() > 0))
        throw EVeltraError(S("Не введена дата проведения"));
}

void TFormAccountSaleDlg::ProformaButtonClick()
{
    TpdFinAccountSale *doc = Sale();
    if (!doc || edpProforma->ReadOnly())
        return;
    QVariant value = id(doc->ProformaId());
    if (!ChooseFromRefBook(S("ID"), value, 12062, 2, id(doc->OrgToId())))
        return;
    doc->SetProformaId(firstChosen(value).toLongLong());
    Binder->Refresh();
    // Called directly so that the lines are filled right after the choice, not only when the box
    // is left.
    ProformaExit();
}

void TFormAccountSaleDlg::ProformaExit()
{
    TpdFinAccountSale *doc = Sale();
    // Only an invoice without lines is filled. Once a proforma has brought in three lines, leaving
    // the box again stops here, so nothing is doubled or overwritten.
    if (!doc || edpProforma->ReadOnly() || doc->ProformaId() == 0 || doc->Lines()->Count() > 0)
        return;
    // The list is filled behind the dataset, so the dataset is closed meanwhile. The sums are
    // computed next, and the reload then shows the new lines.
    FDataset->Close();
    doc->FillFromProforma(doc->GetID());
    LinesChanged();
    ReloadLines();
}

void TFormAccountSaleDlg::InsertLineExecute()
{
    TpdFinAccountSale *doc = Sale();
    if (!doc || GetEditMode() == emView || ReadOnly())
        return;
    // The current line is fetched before the pending edit is posted, and that edit has to be
    // finished before a new line starts.
    auto *current = qobject_cast<TpdFinAccountLine *>(FDataset->CurrentObject());
    if (FDataset->Editing())
        FDataset->Post();
    if (current && FDataset->RecordCount() > 0) {
        // A copy of the current line, its description left to the user.
        InsertExecute(true);
        if (auto *line = qobject_cast<TpdFinAccountLine *>(FDataset->CurrentObject())) {
            if (!FDataset->Editing())
                FDataset->Edit();
            FDataset->FieldByName(S("JobName"))->SetValue(QString());
        }
    } else {
        InsertExecute(false);
        auto *line = qobject_cast<TpdFinAccountLine *>(FDataset->CurrentObject());
        // The proforma is asked for only if one is set. Its first line supplies the description,
        // and the count is tested before Items(0) is read.
        TpdFinProforma *pf = doc->ProformaId() ? doc->Proforma() : nullptr;
        if (line && pf && pf->Lines()->Count() > 0) {
            if (!FDataset->Editing())
                FDataset->Edit();
            FDataset->FieldByName(S("JobName"))
                ->SetValue(static_cast<TpdFinProformaLine *>(pf->Lines()->Items(0))->UslugaInfo());
        }
    }
    // Whichever way was taken, the dataset is left in edit state so that typing can start at once.
    if (!FDataset->Editing())
        FDataset->Edit();
}
