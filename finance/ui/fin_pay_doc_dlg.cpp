/*
 * Shows the payments of one source object as an editable grid and keeps a money document behind
 * each row. The constructor builds the head fields and the columns and hooks into the dataset's
 * events, so a row passes through InitPayment when it is added, BeforePostPayment before it is
 * posted and AfterPostPayment once it has been. SetParams has to deliver the source first, because
 * InitDialog builds the list from it and the three row methods read it without a test. The work of
 * saving therefore sits in the dataset hooks, not in the dialog's Save.
 */
#include "fin_pay_doc_dlg.h"
#include "fin_money_dlg_controls.h"
#include "flow_pd_processes.h"
#include "fw_pd_list_dataset.h"
#include "grid_view.h"
#include "sprstd_grid_helpers.h"
#include "sys_functions.h"
#include "conventions.h"
#include "dataset_model.h"
#include "refbooks_constants.h"
#include "ui_service.h"
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>

using namespace finui;

namespace {
QVariant id(qint64 Value) { return QVariant::fromValue<qint64>(Value); }

// "Yes" here means going back to the row, so it is the answer that stops the post.
const QString kCashQuestion = S("Остаток в кассе отрицательный!\nВернуться к редактированю?");
} // namespace

TFormFinDocPayDlg::TFormFinDocPayDlg(QWidget *AOwner, const QString &Section) : TFormBaseDBGridDlg(AOwner, Section)
{
    setWindowTitle(S("Расчетный лист"));
    QWidget *p = Dlg->PanelHead;
    auto *head = new QFormLayout(p);
    // A null Lay puts the row in the head form. With sumsLay the edit starts as a child of p, and
    // Qt moves it under the group box when the row is added.
    const auto field = [this, p, head](const char *Name, const char *Caption, const char *Field, QFormLayout *Lay) {
        TqdlDBEdit *e = edit(p, Name, true);
        (Lay ? Lay : head)->addRow(S(Caption), e);
        Bind(e, S(Field));
        return e;
    };
    edMolSrc = field("edMolSrc", "Сотрудник", "MolSrc.Name", nullptr);
    edMolTgt = field("edMolTgt", "Кассир", "MolTgt.Name", nullptr);
    edOrg = field("edOrg", "Контрагент", "Org.Name", nullptr);
    auto *sums = new QGroupBox(S("Суммы по документу"), p);
    sums->setObjectName(S("gbSums"));
    auto *sumsLay = new QFormLayout(sums);
    head->addRow(sums);
    edCurrency = field("edCurrency", "Валюта", "Currency.Kod", sumsLay);
    edPSumMoneyAll = field("edPSumMoneyAll", "Начислено", "PSumMoneyAll", sumsLay);
    lbDebt = new QLabel(S("Задолженность по оплате"), p);
    lbDebt->setObjectName(S("lbDebt"));
    lbSaldo = new QLabel(S("Сальдо"), p);
    lbSaldo->setObjectName(S("lbSaldo"));
    lbExtraMessage = new QLabel(p);
    lbExtraMessage->setObjectName(S("lbExtraMessage"));
    lbExtraMessage->setVisible(false);
    head->addRow(lbDebt);
    head->addRow(lbSaldo);
    head->addRow(lbExtraMessage);

    GridColumnSet *cols = Grid->columns();
    // Adds the grid column and a dataset field of the same name together, so neither can exist
    // without the other. The result is the index of the new column, which the payment form below
    // needs to set its pick list.
    const auto column = [this, cols](const char *Field, const char *Caption, FieldType Type, GridEditorKind Kind) {
        GridColumn c;
        c.name = c.fieldName = S(Field);
        c.caption = S(Caption);
        c.width = 90;
        c.editorKind = Kind;
        cols->addColumn(c);
        FDataset->AddField(c.fieldName, Type);
        return cols->count() - 1;
    };
    column("Dat", "Дата", FieldType::DateTime, GridEditorKind::Date);
    column("Currency.Kod", "Валюта", FieldType::String, GridEditorKind::Button);
    const int pay = column("TypeOpl.Name", "Тип оплаты", FieldType::String, GridEditorKind::Pick);
    cols->edit(pay).pickItems = {S("касса"), S("банк"), S("зачет")};
    column("Course", "Курс", FieldType::Float, GridEditorKind::Number);
    column("Psum", "Сумма", FieldType::Float, GridEditorKind::Number);
    // A field without a column: the currency button writes the chosen key here, while the grid
    // shows Currency.Kod.
    FDataset->AddField(S("CurrencyId"), FieldType::LargeInt);
    cols->changed();

    connect(Grid, &GridView::editButtonClicked, this, [this](int, int Column, int) {
        if (Grid->columns()->at(Column).fieldName != QLatin1String("Currency.Kod"))
            return;
        RunGuarded([this] {
            TpdFinMoneyDoc2 *d = CurrentPayment();
            if (!d || ReadOnly())
                return;
            // The variable goes in as the row's present currency and comes back as the choice; a
            // cancelled choice leaves the row as it was.
            QVariant chosen = id(d->CurrencyId());
            if (!ChooseFromRefBook(S("ID"), chosen, 6009))
                return;
            // The key is written through the dataset field and not straight into the object, so
            // the row must be in edit state first.
            if (!FDataset->Editing())
                FDataset->Edit();
            FDataset->FieldByName(S("CurrencyId"))->SetValue(id(firstChosen(chosen).toLongLong()));
        });
    });
    // The handler already installed is kept and called first; assigning without it would cut off
    // the base's own work. The same holds for the hooks below, except that AfterPost reverses the
    // order.
    auto newRecord = FDataset->OnNewRecord;
    FDataset->OnNewRecord = [this, newRecord](TDataSet *D) {
        if (newRecord)
            newRecord(D);
        if (TpdFinMoneyDoc2 *d = CurrentPayment())
            InitPayment(d);
    };
    auto beforePost = FDataset->BeforePost;
    FDataset->BeforePost = [this, beforePost](TDataSet *D) {
        if (beforePost)
            beforePost(D);
        if (TpdFinMoneyDoc2 *d = CurrentPayment())
            BeforePostPayment(d);
    };
    // Our part runs first, so the earlier handler sees the payment with its line made, closed and
    // tied to the source.
    auto afterPost = FDataset->AfterPost;
    FDataset->AfterPost = [this, afterPost](TDataSet *D) {
        if (TpdFinMoneyDoc2 *d = CurrentPayment())
            AfterPostPayment(d);
        if (afterPost)
            afterPost(D);
    };
    auto beforeDelete = FDataset->BeforeDelete;
    FDataset->BeforeDelete = [this, beforeDelete](TDataSet *D) {
        if (beforeDelete)
            beforeDelete(D);
        // A saved payment is untied and reopened before it is deleted. A row that has no ID yet
        // needs neither.
        if (TpdFinMoneyDoc2 *d = CurrentPayment(); d && d->HasID()) {
            d->SetDocIDPay(0);
            d->Open();
        }
    };
    resize(640, 480);
}

// The base still tells of posts while it is destroyed.
TFormFinDocPayDlg::~TFormFinDocPayDlg()
{
    // The lambdas hold this dialog's pointer and call its methods, which must not happen once this
    // destructor has finished.
    FDataset->BeforePost = nullptr;
    FDataset->AfterPost = nullptr;
    FDataset->BeforeDelete = nullptr;
    FDataset->OnNewRecord = nullptr;
    // The source came from the caller through SetParams, so a callback left in it could still be
    // called after the dialog is gone.
    if (EditObject)
        EditObject->OnChange = nullptr;
}

void TFormFinDocPayDlg::SetParams(TParamsBase *AParams)
{
    // The object is taken out of the parameters while the base reads them and put back afterwards,
    // so the caller finds them unchanged. Parameters of another type give a null source, and
    // InitDialog then stops early.
    auto *p = dynamic_cast<TParamsEdit *>(AParams);
    TPDObject *source = p ? p->Object : nullptr;
    if (p)
        p->Object = nullptr;
    TFormBaseDBGridDlg::SetParams(AParams);
    if (p)
        p->Object = source;
    EditObject = source;
}

// Null while the dataset is closed or the current row is of another class; the hooks test for this
// before they act.
TpdFinMoneyDoc2 *TFormFinDocPayDlg::CurrentPayment() const
{
    return FDataset->Active() ? qobject_cast<TpdFinMoneyDoc2 *>(FDataset->CurrentObject()) : nullptr;
}

void TFormFinDocPayDlg::InitDialog()
{
    TFormBaseDBGridDlg::InitDialog();
    TpdFinMoneyDocPay *src = Source();
    if (!src)
        return;
    const TObjectID process = src->GetMoneyProcessID();
    std::unique_ptr<TpdProcessIn> p(TPDObject::CreateById<TpdProcessIn>(GetSession(), process));
    // The money process names the class of its documents; when that class is not found the plain
    // TpdFinMoneyDoc2 is used.
    const QMetaObject *cls = FindPDClass(p->PDSClass());
    if (!cls)
        cls = &TpdFinMoneyDoc2::staticMetaObject;
    // The list made before is replaced by the source's payments. The dataset gets the new pointer
    // straight away, before anything reads rows from it.
    delete List;
    List = TpdFinMoneyDoc2List::CreateByPaidDoc(GetSession(), cls, src->GetID(), process, true);
    FDataset->SetPDList(List);
    if (!FDataset->Active())
        FDataset->Open();
    Grid->setModel(DatasetModel);
    if (GetParamValue().toInt() == 1 && !src->GetExtraMesage().isEmpty()) {
        lbExtraMessage->setText(src->GetExtraMesage());
        lbExtraMessage->setVisible(true);
    }
}

void TFormFinDocPayDlg::InitPayment(TpdFinMoneyDoc2 *Doc)
{
    TpdFinMoneyDocPay *src = Source();
    Doc->SetFlowProcessInID(src->GetMoneyProcessID());
    Doc->SetNum(Doc->GetNextNum());
    Doc->SetDat(GetDateWork());
    Doc->SetProcessStatusID(TpdFlowDoc::psInWork);
    // A source that deals with a person alone has no counterparty to copy.
    if (!src->GetOnlyMol())
        Doc->SetOrgId(src->GetOrg()->GetID());
    Doc->SetCurrencyId(src->GetCurrency()->GetID());
    Doc->SetMolTgtId(src->GetMolTgt()->GetID());
    {
        // Without the side effects of a new source person.
        TPDLoadingGuard quiet(Doc);
        Doc->SetMolSrcId(src->GetMolSrc()->GetID());
    }
    Doc->SetTypeOplIndex(src->GetTypeOpl());
    Doc->SetDistrib(S("T"));
}

void TFormFinDocPayDlg::BeforePostPayment(TpdFinMoneyDoc2 *Doc)
{
    // Undoes what AfterPostPayment left from an earlier post, so a row posted a second time starts
    // open and untied like a new one.
    Doc->SetDocIDPay(0);
    Doc->Open();
    Doc->SetOrgSobstvID(Source()->GetOrgSobstv()->GetID());
}

// The order matters: the document has its ID by now, the line is rebuilt and saved before the sums
// are taken from it, and the tie to the source is set after Close.
void TFormFinDocPayDlg::AfterPostPayment(TpdFinMoneyDoc2 *Doc)
{
    TpdFinMoneyDocPay *src = Source();
    // One line a payment: whatever the row had before goes.
    Doc->Lines()->DeleteAll();
    TpdFinMoneyLine2Org *line = Doc->NewLine();
    line->SetDocId(Doc->GetID());
    line->SetCurrencyId(Doc->CurrencyId());
    line->SetOrgId(Doc->OrgId());
    line->SetTypeOplIndex(Doc->TypeOplIndex());
    {
        // The line is kept in the source's currency and at its course, even if the payment was
        // made in another one.
        TPDLoadingGuard quiet(line);
        line->SetCurrencyId(src->GetCurrency()->GetID());
        line->SetCourse(src->GetCourse());
    }
    line->SetFinArticleID(src->GetFinArticleID());
    line->FillSumFromDebt();
    if (src->IsPayOut())
        line->SetPsumOut(Doc->Psum());
    else
        line->SetPsumIn(Doc->Psum());

    TpdMoneyControl *record = line->MoneyControl();
    if (record->HasID()) {
        // Notes the original payment when the currencies differ: a sum of 100 at a course of 90
        // gives "100/90".
        if (line->CurrencyId() != Doc->CurrencyId())
            record->SetInfo(FloatToStr(Doc->Psum()) + S("/") + FloatToStr(Doc->Course()));
        record->SetTypeOplIndex(line->TypeOplIndex());
        std::unique_ptr<TpdMoneyControlList> paid(TPDListCreate<TpdMoneyControlList>::ByFilterValues(
            GetSession(), S("IdAccount"), id(src->GetID()), &TpdMoneyControl::staticMetaObject));
        // The paid document's first debt record becomes the parent, unless it is this very record,
        // which must not be its own parent.
        if (paid->Count() > 0 && paid->Items(0)->GetID() != record->GetID())
            record->SetParentID(paid->Items(0)->GetID());
        record->SetX(src->GetX());
        record->SetModified(true);
        record->Save();
    }
    line->SetModified(true);
    line->Save();
    Doc->CalcSums();
    Doc->UpdatePsumDoc();
    Doc->Close();
    Doc->SetRem(src->GetPaidInfo(Doc));
    Doc->SetDocIDPay(src->GetID());
    Doc->SetModified(true);
    Doc->Save();
    line->SetModified(true);
    line->Save();
    Doc->SetSumInKassa(Doc->CalcSumInKassa());
    // Asked for cash payments alone. The balance is rounded first, so a floating-point trace just
    // below zero does not count as negative.
    if (line->TypeOplIndex() == TpdFinMoneyDoc2::toCash && round5(Doc->SumInKassa()) < 0) {
        UiQuestion q;
        q.text = kCashQuestion;
        q.defaultButton = UiButton::Yes;
        if (Ui().ask(q) == UiButton::Yes)
            raiseAbort();
    }
}
