/*
 * Lists the registers of payment requests and edits one register with its requests in a grid. A
 * request belongs to a register through the register's identifier stored in the request, so a new
 * register is saved as soon as the dialog opens. Adding and removing change that reference in
 * existing requests and save them; the lines are then reread, the totals recalculated and the
 * bound fields refreshed. The recipient's account is typed or picked from a reference book, and it
 * decides which requests are offered.
 */
#include "bank_reestr_forms.h"
#include "bank_ui_columns.h"
#include "conventions.h"
#include "flow_default_procs.h"
#include "flow_dialog_forms.h"
#include "form_group_tree.h"
#include "form_registry.h"
#include "dataset_model.h"
#include "fw_dm_object.h"
#include "fw_pd_list_dataset.h"
#include "grid_column.h"
#include "grid_view.h"
#include "form_services.h"
#include "qdl_controls.h"
#include "refbooks_constants.h"
#include "sprstd_pd_banks.h"
#include "sprstd_script_lists.h"
#include "ui_service.h"
#include <QAction>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace {
QString S(const char *Text) { return QString::fromUtf8(Text); }

// Works on its own copy of the text: $Revision:1.1$ becomes 1.1, in whatever letter case the word
// is written.
QString revisionText(QString Revision) { return Revision.remove(S("Revision:"), Qt::CaseInsensitive).remove(QLatin1Char('$')); }

const QString kDuplicateNum = QStringLiteral("Документ с этим номером в этом нумераторе за контрольный период уже существует");
} // namespace

// ---- the list

TFormBankReestr::TFormBankReestr(QWidget *AOwner, const QString &Section) : TFormFlowDoc2(AOwner, Section)
{
    setWindowTitle(S("Реестр платёжных требований"));
    AddBankColumns(this, {{"Dat", "Дата", 80},
                          {"Num", "Номер", 70},
                          {"SummaPT", "Сумма П/Т", 100, ",0.##"},
                          {"KolPT", "Кол-во П/Т", 70},
                          {"Changetime", "Изменен", 110},
                          {"Owner", "Владелец", 80}});
}

QString TFormBankReestr::GetRevision() { return revisionText(TFormFlowDoc2::GetRevision() + S("$Revision:1.0$")); }

// ---- the dialog

TFormBankReestrDlg::TFormBankReestrDlg(QWidget *AOwner, const QString &Section) : TFormBaseGridDetailsDB(AOwner, Section)
{
    setWindowTitle(S("Реестр платёжных требований"));
    auto *head = new QFormLayout(Dlg->PanelHead);
    edNum = new TqdlDBEdit(Dlg->PanelHead);
    edNum->setObjectName(S("edNum"));
    edDat = new TqdlDBDateEdit(Dlg->PanelHead);
    edDat->setObjectName(S("edDat"));
    edBankAcc = new TqdlDBButtonEdit(Dlg->PanelHead);
    edBankAcc->setObjectName(S("edBankAcc"));
    edBankAcc->setToolTip(S("Введите часть номера счета для поиска"));
    head->addRow(S("Реестр №"), edNum);
    head->addRow(S("Дата"), edDat);
    head->addRow(S("№ счёта получателя"), edBankAcc);
    Bind(edNum, S("Num"));
    Bind(edDat, S("Dat"));
    Bind(edBankAcc, S("OrgAccount"));
    // Drops the handler the control connected to itself, so that a click opens only the account
    // chooser.
    QObject::disconnect(edBankAcc, &GridButtonEdit::buttonClicked, edBankAcc, nullptr);
    connect(edBankAcc, &GridButtonEdit::buttonClicked, this,
            [this](int) { RunGuarded([this] { edBankAccPropertiesButtonClick(); }); });
    // The signal also comes when the field is merely left. Comparing with the stored number keeps
    // an unchanged account from being searched again, as well as the text that Binder->Refresh has
    // just put there.
    connect(edBankAcc->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        TpdBankReestr *r = Reestr();
        const QString text = edBankAcc->lineEdit()->text();
        if (r && !ReadOnly() && text != r->OrgAccount())
            RunGuarded([this, text] { OrgAccountSetText(text); });
    });

    GridColumnSet *cols = Grid->columns();
    const struct
    {
        const char *field, *caption;
        int width;
    } columns[] = {{"Summa", "Сумма", 90},          {"Num", "Номер", 70},
                   {"Owner", "Владелец", 80},       {"BankTgt.Bank.Name", "Банк", 160},
                   {"BankTgt.Bank.Kod", "Код банка", 80}, {"Org.Name", "Поставщик", 180},
                   {"Info", "Номера и даты исп. документов", 220}};
    for (const auto &c : columns) {
        GridColumn col;
        col.name = col.fieldName = S(c.field);
        col.caption = S(c.caption);
        col.width = c.width;
        // qstrcmp gives 0 for equal strings, so Info is the one column that can be edited.
        col.readOnly = qstrcmp(c.field, "Info") != 0;
        if (qstrcmp(c.field, "Summa") == 0)
            col.displayFormat = S(",0.##");
        cols->addColumn(col);
    }
    cols->changed();

    // The base handlers must go, because here the commands attach and detach existing requests.
    for (QAction *a : {aInsert, aDelete})
        a->disconnect(this);
    connect(aInsert, &QAction::triggered, this, [this] { RunGuarded([this] { InsertExecute(); }); });
    connect(aDelete, &QAction::triggered, this, [this] { RunGuarded([this] { DeleteExecute(); }); });

    BitBtnPrint = new QPushButton(S("Печать"), ButtonPanel);
    BitBtnPrint->setObjectName(S("BitBtnPrint"));
    // Keeps Enter in a field of the dialog from pressing the print button.
    BitBtnPrint->setAutoDefault(false);
    static_cast<QHBoxLayout *>(ButtonPanel->layout())->insertWidget(0, BitBtnPrint);
    connect(BitBtnPrint, &QPushButton::clicked, this, [this] { RunGuarded([this] { BitBtnPrintClick(); }); });
    resize(760, 480);
}

// The requests belong to the register: the grid lets them go before it does.
TFormBankReestrDlg::~TFormBankReestrDlg()
{
    if (FDataset->Active())
        FDataset->Close();
    FDataset->SetPDList(nullptr);
}

QString TFormBankReestrDlg::GetRevision()
{
    return revisionText(TFormBaseGridDetailsDB::GetRevision() + S("$Revision:1.1$"));
}

void TFormBankReestrDlg::InitDialog()
{
    TFormBaseGridDetailsDB::InitDialog();
    TpdBankReestr *r = Reestr();
    if (!r)
        return;
    if (GetEditMode() == emInsert) {
        // The date is set before the number, so that GetNextNum is asked of a register that
        // already has its date.
        r->SetDat(GetDateWork());
        r->SetNum(r->GetNextNum());
        // The requests name their register: it is stored at once, in the dialog's transaction.
        r->SaveKeepModified();
        // The values were set on the object, past the controls, which show them only after a
        // refresh.
        Binder->Refresh();
    }
    reopenLines();
}

// The caller must have made sure there is a register. The dataset lets go of the list before
// ReloadRequests changes it and gets it back afterwards, so it never reads a list in the middle of
// reloading. Treat request pointers taken from the grid earlier as stale after this call.
void TFormBankReestrDlg::reopenLines()
{
    TpdBankReestr *r = Reestr();
    FDataset->Close();
    FDataset->SetPDList(nullptr);
    r->ReloadRequests();
    FDataset->SetPDList(r->Requests());
    FDataset->Open();
    // The model is handed over on the first call; later calls leave the grid's model alone.
    if (Grid->model() != DatasetModel)
        Grid->setModel(DatasetModel);
}

bool TFormBankReestrDlg::CheckBeforeSave()
{
    TpdBankReestr *r = Reestr();
    if (!r)
        return TFormBaseGridDetailsDB::CheckBeforeSave();
    // Within the numerator and its control period: another year's register may repeat a number.
    if (r->NumExists(QVariant(r->Num()))) {
        Ui().message(kDuplicateNum, UiMessageKind::Error, S("Ошибка"));
        return false;
    }
    // Done just before saving, so the stored totals match the requests now in the register.
    r->RecalcTotals();
    return TFormBaseGridDetailsDB::CheckBeforeSave();
}

void TFormBankReestrDlg::InsertExecute()
{
    TpdBankReestr *r = Reestr();
    if (!r || ReadOnly())
        return;
    // Edits still open in the controls are posted first; the account is read below, and reopening
    // the lines would drop what is typed in the grid.
    PostPendingEdits();
    QVariant chosen;
    // The pair becomes the NumAccount and NumTr of the request list's mode 1, so the requests
    // offered depend on the register's account. Cancelling changes nothing.
    if (!ChooseFromRefBook(S("ID"), chosen, 46004, 1, QVariantList{r->OrgAccount(), S("1")}, true, true, QString(),
                           true))
        return;
    // A single key may come as a plain value and is wrapped: 17 becomes [17], while a list is
    // taken as it is.
    const QVariantList ids = chosen.typeId() == QMetaType::QVariantList ? chosen.toList() : QVariantList{chosen};
    // The requests store the register's identifier, so there must be one before the loop.
    if (!r->HasID())
        r->SaveKeepModified();
    for (const QVariant &id : ids) {
        TpdBankPdDoc doc(GetSession());
        doc.Load(id.toLongLong());
        // A request deleted since it was chosen is passed over and the others are still added.
        if (!doc.HasID())
            continue;
        doc.SetBankReestrID(r->GetID());
        // Request 15 gets "№ 15 от" and its date as a first text, which the user can then edit in
        // the grid.
        doc.SetInfo(S("№ ") + doc.Num() + S(" от ") + DateToStr(doc.Dat()));
        doc.Save();
    }
    // Reread before the totals are recalculated, so that the added requests are in the list. The
    // register is then marked modified because its new totals are not saved yet.
    reopenLines();
    r->RecalcTotals();
    r->SetModified(true);
    Binder->Refresh();
}

void TFormBankReestrDlg::DeleteExecute()
{
    TpdBankReestr *r = Reestr();
    auto *doc = qobject_cast<TpdBankPdDoc *>(CurrentObject());
    if (!r || !doc || ReadOnly())
        return;
    UiQuestion q;
    q.text = S("Удалить запись?");
    q.caption = S("Вопрос");
    if (Ui().ask(q) != UiButton::Yes)
        return;
    // Removing a line only clears the reference; the request document itself stays.
    doc->SetBankReestrID(0);
    doc->Save();
    // Comes after the save because doc points into the list being reloaded and must not be used
    // from here on.
    reopenLines();
    r->RecalcTotals();
    r->SetModified(true);
    Binder->Refresh();
}

bool TFormBankReestrDlg::FormKeyDown(QKeyEvent *Event)
{
    // Only plain F9 prints; with a modifier the key goes to the base. True reports the key as
    // handled.
    if (Event->key() == Qt::Key_F9 && Event->modifiers() == Qt::NoModifier) {
        RunGuarded([this] { BitBtnPrintClick(); });
        return true;
    }
    return TFormBaseGridDetailsDB::FormKeyDown(Event);
}

void TFormBankReestrDlg::BitBtnPrintClick()
{
    TpdBankReestr *r = Reestr();
    if (!r)
        return;
    PostPendingEdits();
    // Remembered because saving clears the flag. A modified register is saved, printed and marked
    // modified again, so the dialog still treats it as changed; an unmodified one ends unmodified.
    const bool modified = r->Modified();
    if (modified) {
        // A failed check skips the save, and either failure also skips printing, so the print
        // shows stored data.
        if (!CheckBeforeSave() || !Save())
            return;
        r->Save();
    }
    PrintFlowDoc(r, false, false, QVariant(), 0, 0);
    r->SetModified(modified);
    Binder->Refresh();
}

// Number is written only when an account is chosen; after a cancel the caller's value is
// untouched. The chooser is limited to the organisation held in the constant ORG.
bool TFormBankReestrDlg::chooseAccount(const QString &Text, QString &Number)
{
    QVariant chosen;
    if (!ChooseFromRefBook(S("BankAcc"), chosen, 6046, 6,
                           QVariantList{Text, QString(), QVariant::fromValue<qint64>(GetConstID(S("ORG")))}))
        return false;
    // If several accounts come back, the first is used; an empty list gives an empty number.
    Number = (chosen.typeId() == QMetaType::QVariantList ? chosen.toList().value(0) : chosen).toString();
    return true;
}

// Turns a typed part of a number into an account. One match is taken without asking; with two or
// more the chooser opens on the typed text, with none it opens on an empty text. Cancelling the
// chooser clears the register's account, so a partial number is not left in it.
void TFormBankReestrDlg::OrgAccountSetText(const QString &Text)
{
    TpdBankReestr *r = Reestr();
    if (!r)
        return;
    // The list is owned here and freed on return, hence the number is copied out of its row.
    std::unique_ptr<TPDList> found(CreateListByBoundScript(
        &TpdOrgBankAccList::staticMetaObject, GetSession(), &TpdOrgBankAcc::staticMetaObject, S("CreateLikeBankAcc"),
        {S("BankAcc"), S("BankKod"), S("OrgID")},
        {Text.toUpper(), QString(), QVariant::fromValue<qint64>(GetConstID(S("ORG")))}));
    QString number;
    if (found->Count() == 1)
        number = static_cast<TpdOrgBankAcc *>(found->Items(0))->BankAcc();
    else if (!chooseAccount(found->Count() > 1 ? Text : QString(), number))
        number.clear();
    r->SetOrgAccount(number);
    r->SetModified(true);
    // Replaces the typed part in the field with the full number, or empties it.
    Binder->Refresh();
}

void TFormBankReestrDlg::edBankAccPropertiesButtonClick()
{
    TpdBankReestr *r = Reestr();
    if (!r || ReadOnly())
        return;
    QString number;
    // Unlike after typing, a cancel here leaves the account as it was.
    if (!chooseAccount(edBankAcc->lineEdit()->text(), number))
        return;
    r->SetOrgAccount(number);
    r->SetModified(true);
    Binder->Refresh();
}

void registerBankReestrForms()
{
    RegisterFormClass(TFormClassOf<TFormBankReestr>(), QString());
    // The editor is registered as a dialog, the list above as an ordinary form.
    RegisterDialogForm(TFormClassOf<TFormBankReestrDlg>(), QString());
}
