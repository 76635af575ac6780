/*
 * Shows the bank accounts of organisations in an editable grid. The constructor lays out the
 * columns, declares the dataset fields behind them and hooks into the dataset, so that a new row
 * is prefilled and an incomplete one is refused. CreateListForMode picks the rows by ListMode and
 * the window's ModeValue; the new-row handler reads that same ModeValue, so a row added in modes
 * 2, 3, 6 and 7 starts with the organisation the list was opened for. A bank reaches a row by a
 * typed code, a typed name or the name column's buttons.
 */
#include "sprstd_form_org_bank_acc.h"
#include "dataset_model.h"
#include "form_base_db.h"
#include "form_params.h"
#include "form_registry.h"
#include "form_services.h"
#include "form_services_ui.h"
#include "fw_dm_object.h"
#include "fw_pd_list_dataset.h"
#include "grid_view.h"
#include "refbooks_constants.h"
#include "sprstd_frame_bank_params.h"
#include "sprstd_script_lists.h"
#include "sprstd_std_book_dlgs.h"
#include "sys_tree.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <functional>
#include <memory>

namespace {
// Reads the literal as Latin-1, so it suits ASCII names; Cyrillic text goes through fromUtf8 or
// QStringLiteral instead.
inline QString S(const char *Text) { return QString::fromLatin1(Text); }

// The column's name equals its field name, which is why indexOf with a field name finds a column
// later on. Caption is read as UTF-8, since it may be Cyrillic.
void addColumn(GridView *Grid, int Band, const char *Field, const char *Caption, int Width, bool ReadOnly,
               bool Visible = true)
{
    GridColumn col;
    col.name = col.fieldName = S(Field);
    col.caption = QString::fromUtf8(Caption);
    col.width = Width;
    col.readOnly = ReadOnly;
    col.visible = Visible;
    col.bandIndex = Band;
    Grid->columns()->addColumn(col);
}

int addBand(GridView *Grid, const QString &Caption)
{
    GridBand band;
    band.caption = Caption;
    return Grid->columns()->addBand(band);
}
} // namespace

TFormOrgBankAcc::TFormOrgBankAcc(QWidget *AOwner, const QString &Section) : TFormBaseCxGridNSI(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Банковские счета"));
    // The account, its bank, the rest and the record's code, each under its band.
    GridColumnSet *cols = Grid->columns();
    // The grid may or may not come with a first band; editBand(0) needs one to exist.
    if (cols->bandCount() == 0)
        cols->addBand(GridBand());
    cols->editBand(0).caption = QStringLiteral("Банковский счет");
    const int bank = addBand(Grid, QStringLiteral("Банк"));
    const int other = addBand(Grid, QStringLiteral("Прочее"));
    const int code = addBand(Grid, QString());
    addColumn(Grid, 0, "BankAcc", "Номер счета", 135, false);
    addColumn(Grid, 0, "CurrencyId", "Вал.", 50, false);
    addColumn(Grid, bank, "Bank.Kod", "Код", 80, false);
    addColumn(Grid, bank, "Bank.Name", "Название", 200, false);
    {
        // The ellipsis chooses the bank, the glyph opens it.
        GridColumn &name = Grid->columns()->edit(Grid->columns()->indexOf(S("Bank.Name")));
        name.editorKind = GridEditorKind::Button;
        // The buttons are numbered from 0, and BankNameButtonClick tells them apart by that
        // number.
        name.buttonCount = 2;
    }
    // Hidden, yet it must stay: the grey style below reads the bank's identifier through this
    // column.
    addColumn(Grid, bank, "BankId", "BankID", 60, true, false);
    addColumn(Grid, other, "OrgId", "Организация", 200, false);
    addColumn(Grid, code, "Kod", "Код", 70, false);
    cols->setShowBands(true);
    resize(760, 420);

    // The bank's and organisation's columns are paths into the linked
    // records, which the dataset shows only when declared.
    for (const char *f : {"ID", "OrgId", "CurrencyId", "BankId"})
        FDataset->AddField(S(f), FieldType::LargeInt);
    for (const char *f : {"Kod", "BankAcc", "Currency.Kod", "Bank.Kod", "Bank.Name", "Bank.ShortName", "Org.Name"})
        FDataset->AddField(S(f), FieldType::String);
    // A row without a bank is grey.
    Grid->setContentStyle([this](int Row, int) {
        GridCellStyle style;
        const int bank = Grid->columns()->indexOf(S("BankId"));
        // A null value also converts to 0, so a row whose bank was never set is grey as well.
        if (Grid->controller()->value(Row, bank).toLongLong() == 0)
            style.background = QColor(0xC0, 0xC0, 0xC0); // silver
        return style;
    });

    connect(Grid, &GridView::editButtonClicked, this, [this](int, int Column, int Button) {
        if (Grid->columns()->at(Column).fieldName == S("Bank.Name"))
            BankNameButtonClick(Button);
    });

    // The member is about to point to a model that hands text typed into the two bank columns to
    // this window, so the previous model is deleted first.
    delete DatasetModel;
    auto *model = new TBankAccDatasetModel(FDataset, this);
    model->OnSetText.insert(S("Bank.Kod"), [this](const QString &Text) { BankKodSetText(Text); });
    model->OnSetText.insert(S("Bank.Name"), [this](const QString &Text) { BankNameSetText(Text); });
    DatasetModel = model;

    // A new row takes the organisation (and currency or number) the list was opened for.
    auto created = FDataset->OnNewRecord;
    // The earlier handler is kept in the closure and runs first, so the values set here win over
    // its own.
    FDataset->OnNewRecord = [this, created](TDataSet *D) {
        if (created)
            created(D);
        auto *acc = qobject_cast<TpdOrgBankAcc *>(FDataset->CurrentObject());
        if (!acc)
            return;
        const QVariantList v = GetParams() ? GetParams()->ModeValue.toList() : QVariantList();
        // ModeValue is [organisation, currency] here: [15, 3] gives a row with OrgId 15 and
        // CurrencyId 3. An element missing from the list reads as 0.
        if (ListMode == 2 && !DatasetMode) {
            acc->SetOrgId(v.value(0).toLongLong());
            acc->SetCurrencyId(v.value(1).toLongLong());
        } else if (ListMode == 3) {
            // With no own organisation the row gets 0, which BeforePost refuses until an
            // organisation is chosen.
            TPDObject *own = GetCurrentOrg(GetSession());
            acc->SetOrgId(own ? own->GetID() : 0);
        } else if (ListMode == 6 || ListMode == 7) {
            // ModeValue is [number, bank code, organisation]; the bank code is not copied, so the
            // bank is still to be entered.
            acc->SetOrgId(v.value(2).toLongLong());
            acc->SetBankAcc(v.value(0).toString());
        }
    };
    // An account is of an organisation, has a number and is at a bank: a row
    // missing one of them is refused with its message and stays to be completed.
    auto post = FDataset->BeforePost;
    // The checks come before the earlier handler, so a refused row never reaches it.
    FDataset->BeforePost = [this, post](TDataSet *D) {
        if (auto *acc = qobject_cast<TpdOrgBankAcc *>(FDataset->CurrentObject())) {
            if (acc->OrgId() == 0)
                throw EVeltraError(QStringLiteral("Не заполнена организация"));
            // A number of blanks alone counts as empty.
            if (acc->BankAcc().trimmed().isEmpty())
                throw EVeltraError(QStringLiteral("Не заполнен номер счета"));
            if (acc->BankId() == 0)
                throw EVeltraError(QStringLiteral("Не заполнен банк"));
        }
        if (post)
            post(D);
    };
}

void TFormOrgBankAcc::FormCreate()
{
    TFormBaseCxGridNSI::FormCreate();
    // The currency list leads with the code, the organisation list with the name.
    SetupLookupColumn(this, S("CurrencyId"), S("TpdCurrency"), S("a.kod;a.name"), S("KOD;NAME"),
                      QStringLiteral("Код;Наименование"));
    SetupLookupColumn(this, S("OrgId"), S("TpdOrg"), S("a.name;a.kod"), S("NAME;KOD"),
                      QStringLiteral("Наименование;Код"));
}

void TFormOrgBankAcc::setBank(TObjectID BankID)
{
    // Through the field, so that the row is marked changed and shown again.
    FDataset->FieldByName(S("BankId"))->SetValue(QVariant::fromValue<qint64>(BankID));
}

void TFormOrgBankAcc::BankKodSetText(const QString &Text)
{
    if (!FDataset->CurrentObject())
        return;
    TTypedBankSearch how;
    // The script finds banks by the typed code; the refresh fields are the other bank columns,
    // which change along with it.
    how.Script = S("CreateLikeKod");
    how.RefreshFields = S("Bank.ShortName;Bank.Name");
    how.NotFound = [this](const QString &Typed) {
        UiQuestion q;
        q.text = QStringLiteral("Банк с кодом %1 не найден. Добавить?").arg(Typed);
        q.defaultButton = UiButton::No;
        // No is the default button, so a mistyped code does not add a bank by a mere Enter.
        if (Ui().ask(q) != UiButton::Yes)
            return;
        // The bank stays saved whatever its card's answer.
        auto *bank = new TpdBanks(GetSession());
        bank->SetKod(Typed);
        bank->Save();
        TParamsEdit params;
        params.Object = bank;
        params.EditMode = emInsert;
        params.Session = GetSession();
        params.Tree = Tree;
        // The dialog's result is not looked at, so the row gets this bank even when the card is
        // cancelled.
        ShowEditDialog(TFormClassOf<TFormBankDlg>(), &params);
        setBank(bank->GetID());
    };
    FindTypedBank(GetSession(), FDataset, Text, how);
}

void TFormOrgBankAcc::BankNameButtonClick(int Button)
{
    if (!FDataset->CurrentObject())
        return;
    QVariant bank = FDataset->FieldByName(S("BankId"))->Value();
    if (Button == 0) {
        // The variable goes in with the row's present bank and comes back with the chosen one.
        if (ChooseFromRefBook(S("ID"), bank, 6021)) {
            // setBank writes a field, which needs the dataset in editing; a row already being
            // edited is left in that state.
            if (!FDataset->Editing())
                FDataset->Edit();
            setBank(bank.toLongLong());
        }
        return;
    }
    OpenRefBookRecordEx(GetSession(), 6021, QVariant(), bank.toLongLong());
    // The bank may have been changed in its book.
    FDataset->Refresh();
}

void TFormOrgBankAcc::BankNameSetText(const QString &Text)
{
    if (!FDataset->CurrentObject())
        return;
    TTypedBankSearch how;
    how.Script = S("CreateLikeName");
    how.RefreshFields = S("Bank.Name;Bank.Kod");
    // Unlike an unknown code, an unknown name leads to a message only, and no bank is created from
    // it.
    how.NotFound = [](const QString &Typed) {
        Ui().message(QStringLiteral("Банк %1 не найден").arg(Typed), UiMessageKind::Warning);
    };
    FindTypedBank(GetSession(), FDataset, Text, how);
}

void TFormOrgBankAcc::CreateListForMode()
{
    TDMSession *s = GetSession();
    const QVariant value = GetParams() ? GetParams()->ModeValue : QVariant();
    // A plain number gives an empty list here, so modes 1, 5 and 8 read value itself, while modes
    // 2 and 4 read the elements of v.
    const QVariantList v = value.toList();
    switch (ListMode) {
    case 1:
        List = TpdOrgBankAccList::CreateByOrgId(s, value.toLongLong());
        return;
    case 2:
        List = TpdOrgBankAccList::CreateByOrgIdCurrencyId(s, v.value(0).toLongLong(), v.value(1).toLongLong());
        return;
    case 3: {
        TPDObject *own = GetCurrentOrg(s);
        List = TpdOrgBankAccList::CreateByOrgId(s, own ? own->GetID() : 0);
        return;
    }
    case 4:
        // The last two elements change places: ["K", 3, 15] calls CreateByBankKod with "K", 15, 3.
        List = TpdOrgBankAccList::CreateByBankKod(s, v.value(0).toString(), v.value(2).toLongLong(),
                                                  v.value(1).toLongLong());
        return;
    case 5:
        // An organisation of 0 means no restriction to one, so the ordinary filter supplies the
        // rows.
        if (value.toLongLong() == 0)
            CreateListByFilter();
        else
            List = TpdOrgBankAccList::CreateByOrgId(s, value.toLongLong());
        return;
    case 6:
    case 7:
        List = CreateListByValue(ListMode, value);
        return;
    case 8:
        List = TpdOrgBankAccList::CreateByBankId(s, value.toLongLong());
        return;
    default:
        CreateListByFilter();
    }
}

TPDList *TFormOrgBankAcc::CreateListByValue(int ListMode, const QVariant &Value)
{
    // The parameter hides the member of the same name: the mode asked for decides, not the one the
    // window was opened in.
    if (ListMode != 6 && ListMode != 7)
        return TFormBaseCxGridNSI::CreateListByValue(ListMode, Value);
    const QVariantList v = Value.toList();
    // Names and values are paired by position. ["ab12", "044", 15] gives BankAcc "AB12", BankKod
    // "044" and OrgID 15; the number is upper-cased, the bank code is passed as it is.
    return CreateListByBoundScript(&TpdOrgBankAccList::staticMetaObject, GetSession(), &TpdOrgBankAcc::staticMetaObject,
                                   S("CreateLikeBankAcc"), {S("BankAcc"), S("BankKod"), S("OrgID")},
                                   {v.value(0).toString().toUpper(), v.value(1).toString(),
                                    QVariant::fromValue<qint64>(v.value(2).toLongLong())});
}

void registerOrgBankAccForms()
{
    RegisterFormClass(TFormClassOf<TFormOrgBankAcc>(), QStringLiteral("Банки организаций"));
}
