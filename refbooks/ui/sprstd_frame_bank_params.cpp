/*
 * Shows the bank accounts of one organisation in an editable grid and lets the user set an
 * account's currency, bank, bank city and correspondent bank. Typed bank text goes from the grid
 * model through a hook into a search, and the bank found there is written to the current row as a
 * link. Cell buttons reach the reference books instead and write through the same row adapter,
 * which puts the dataset into edit mode when a value differs. Posting a row then saves a changed
 * bank record and tells the owner through OnChanged. OrgID has to be set before a row is added,
 * because new rows take their organisation from it.
 */
#include "sprstd_frame_bank_params.h"
#include "form_services_ui.h"
#include "fw_dm_object.h"
#include "fw_main_session.h"
#include "fw_pd_list_dataset.h"
#include "grid_view.h"
#include "sprstd_grid_helpers.h"
#include "sprstd_pd_banks.h"
#include "sprstd_script_lists.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QAction>
#include <memory>

namespace {
inline QString S(const char *Text) { return QString::fromLatin1(Text); }

constexpr int BankBook = 6021;

// Buttons are numbered from 0 in the click handlers: with two of them, 0 chooses from the book and
// 1 opens the linked record.
GridColumn buttonColumn(const char *Field, const char *Caption, int Width, bool ReadOnly, int Buttons = 1)
{
    GridColumn c = BookColumn(Field, Caption, Width, ReadOnly);
    c.editorKind = GridEditorKind::Button;
    c.buttonCount = Buttons;
    return c;
}
} // namespace

// ---- the current row for the choosers

bool TDatasetRowSource::HasRecord() const { return m_dataSet->Active() && m_dataSet->RecordCount() > 0; }

bool TDatasetRowSource::HasField(const QString &Field) const { return m_dataSet->FindField(Field) != nullptr; }

// An undeclared field or an empty dataset gives an invalid QVariant, which callers that convert it
// with toLongLong() read as 0.
QVariant TDatasetRowSource::FieldValue(const QString &Field) const
{
    TField *f = m_dataSet->FindField(Field);
    return f && HasRecord() ? f->Value() : QVariant();
}

void TDatasetRowSource::SetFieldValue(const QString &Field, const QVariant &Value)
{
    TField *f = m_dataSet->FieldByName(Field);
    // Choosing the value already held must not open an edit: with BankId 15 and bank 15 chosen
    // again, the row is left as it was.
    if (f->Value() == Value)
        return;
    if (!m_dataSet->Editing())
        m_dataSet->Edit();
    f->SetValue(Value);
}

bool TDatasetRowSource::IsEditing() const { return m_dataSet->Editing(); }

// ---- typed bank cells

bool TBankAccDatasetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Columns without a hook, and roles other than EditRole, keep the ordinary dataset behaviour.
    const auto hook = typedHook(index);
    if (!hook || role != Qt::EditRole)
        return TDataSetModel::setData(index, value, role);
    TDataSet *d = DataSet();
    // Hooks write to the dataset's current record, so it must first be the edited row. Model rows
    // count from 0 and record numbers from 1: row 4 is record 5.
    if (d->CurrentRow() != index.row())
        d->SetRecNo(index.row() + 1);
    d->Edit();
    // The text is handed over as a search key and is not stored in the field; what changes in the
    // row is up to the hook.
    hook(value.toString());
    return true;
}

Qt::ItemFlags TBankAccDatasetModel::flags(const QModelIndex &index) const
{
    // A hooked column accepts typing whatever the base model answers for it, since its text leads
    // to a link and not to a stored value.
    const Qt::ItemFlags f = TDataSetModel::flags(index);
    return typedHook(index) ? f | Qt::ItemIsEditable : f;
}

std::function<void(const QString &)> TBankAccDatasetModel::typedHook(const QModelIndex &index) const
{
    // An invalid index, or a field with no hook, yields an empty function, which callers test as
    // false.
    const TField *f = index.isValid() ? FieldOf(index.column()) : nullptr;
    return f ? OnSetText.value(f->FieldName()) : nullptr;
}

void FindTypedBank(TDMSession *Session, TDataSet *Rows, const QString &Text, const TTypedBankSearch &How)
{
    // The script gets the text in upper case, while the chooser and NotFound get it as typed. The
    // list belongs to this call and is freed on return, so only the bank's ID is carried into the
    // row.
    std::unique_ptr<TPDList> banks(CreateListByBoundScript(&TpdBanksList::staticMetaObject, Session,
                                                           &TpdBanks::staticMetaObject, How.Script, {S("aName")},
                                                           {Text.toUpper()}));
    TDatasetRowSource row(Rows);
    // One match is linked without asking, several open the bank book with the typed text, and none
    // leaves the row to NotFound, if the caller gave one.
    if (banks->Count() == 1)
        row.SetFieldValue(S("BankId"), QVariant::fromValue<qint64>(banks->Items(0)->GetID()));
    else if (banks->Count() > 1)
        ChooseRefBookToFieldEx(&row, BankBook, S("BankId"), How.RefreshFields, How.ChooseMode, Text, QString(), false);
    else if (How.NotFound)
        How.NotFound(Text);
}

// ---- the frame

TFrameBankParams::TFrameBankParams(QWidget *AOwner) : TFrameBaseGrid(AOwner), m_row(FDataset)
{
    setObjectName(S("FrameBankParams1"));
    GridColumnSet *cols = DBGrid->columns();
    const auto band = [cols](const QString &Caption, bool Visible = true) {
        GridBand b;
        b.caption = Caption;
        b.visible = Visible;
        return cols->addBand(b);
    };
    const int account = band(QStringLiteral("Описание счета"));
    const int bank = band(QStringLiteral("Описание банка"));
    band(QStringLiteral("Банк-корреспондент"), false);
    const int korr = band(QStringLiteral("Корреспондентский банк"));
    const auto add = [cols](GridColumn Column, int Band) {
        Column.bandIndex = Band;
        cols->addColumn(Column);
    };
    add(BookColumn("Name", "Название счёта", 120, false, false), account);
    add(BookColumn("BankAcc", "Номер счета", 135), account);
    add(buttonColumn("Currency.Kod", "Вал.", 50, true), account);
    // Code and name of the bank take typing because both are hooked to a search below; the other
    // columns of this band are read through the link.
    add(BookColumn("Bank.Kod", "Код банка", 80), bank);
    add(buttonColumn("Bank.Name", "Название банка", 200, false, 2), bank);
    add(BookColumn("Bank.City.Country.Name", "Страна", 90, true), bank);
    add(buttonColumn("Bank.City.Name", "Город", 90, true), bank);
    add(BookColumn("Bank.Adress", "Адрес", 150, true), bank);
    add(BookColumn("Bank.Swift", "SWIFT", 80, true), bank);
    add(BookColumn("Bank.Bik", "БИК", 80, true, false), bank);
    add(BookColumn("BankAccKor", "Корр. счет", 135), korr);
    add(BookColumn("BankKorr.Kod", "Код банка", 80, true), korr);
    add(buttonColumn("BankKorr.Name", "Название банка", 200, true, 2), korr);
    cols->setShowBands(true);
    cols->changed();
    aCopy->setEnabled(true);

    // Paths into the linked records show only when declared.
    for (const char *f : {"ID", "OrgId", "CurrencyId", "BankId", "BankKorrId"})
        FDataset->AddField(S(f), FieldType::LargeInt);
    // The city is the bank's, chosen from the row: a path written through.
    FDataset->AddField(S("Bank.CityId"), FieldType::LargeInt, 0, 1);
    // A field declared earlier keeps its type; the remaining columns get a string field so that
    // they have something to show.
    for (int i = 0; i < cols->count(); ++i)
        if (!FDataset->FindField(cols->at(i).fieldName))
            FDataset->AddField(cols->at(i).fieldName, FieldType::String);

    delete DatasetModel;
    auto *model = new TBankAccDatasetModel(FDataset, this);
    // Hooks are found by field name, so these keys must match the column names exactly, while the
    // column order is free to change.
    model->OnSetText.insert(S("Bank.Kod"), [this](const QString &Text) { BankKodSetText(Text); });
    model->OnSetText.insert(S("Bank.Name"), [this](const QString &Text) { BankNameSetText(Text); });
    DatasetModel = model;

    // The clicked row number is ignored: the handlers work on the dataset's current record.
    connect(DBGrid, &GridView::editButtonClicked, this, [this](int, int Column, int Button) {
        const QString field = DBGrid->columns()->at(Column).fieldName;
        try {
            if (field == S("Currency.Kod"))
                CurrencyButtonClick();
            else if (field == S("Bank.City.Name"))
                CityButtonClick();
            else if (field == S("Bank.Name"))
                BankNameButtonClick(Button);
            else if (field == S("BankKorr.Name"))
                BankKorrButtonClick(Button);
        } catch (const EAbort &) {
        } catch (const EVeltraError &e) {
            // An EAbort ends the action silently, whereas other program errors are shown here and
            // go no further.
            Ui().message(e.message(), UiMessageKind::Error);
        }
    });

    // The handler already set is kept and run first; replacing it outright would lose its work.
    // OrgID is read when the row is added, not when the frame is built.
    auto created = FDataset->OnNewRecord;
    FDataset->OnNewRecord = [this, created](TDataSet *D) {
        if (created)
            created(D);
        if (auto *acc = qobject_cast<TpdOrgBankAcc *>(FDataset->CurrentObject()))
            acc->SetOrgId(OrgID);
    };
    // The bank is saved before the earlier handler and OnChanged run, so both find it already
    // stored. A row without a bank, or with an unmodified one, skips that step.
    auto posted = FDataset->AfterPost;
    FDataset->AfterPost = [this, posted](TDataSet *D) {
        // A city chosen for the row's bank is the bank's.
        if (auto *acc = qobject_cast<TpdOrgBankAcc *>(FDataset->CurrentObject()))
            if (acc->BankId() != 0 && acc->Bank() && acc->Bank()->Modified())
                acc->Bank()->Save();
        if (posted)
            posted(D);
        if (OnChanged)
            OnChanged();
    };
    auto deleted = FDataset->AfterDelete;
    FDataset->AfterDelete = [this, deleted](TDataSet *D) {
        if (deleted)
            deleted(D);
        if (OnChanged)
            OnChanged();
    };
}

TDMSession *TFrameBankParams::session() const
{
    // Searches and opened records use the session of the rows shown; the main session serves only
    // while no list is attached.
    return FDataset->PDList() ? FDataset->PDList()->Session() : MainSession();
}

void TFrameBankParams::BankNameSetText(const QString &Text)
{
    if (!CurrentObject())
        return;
    TTypedBankSearch how;
    how.Script = S("CreateLikeName");
    how.ChooseMode = 3;
    how.RefreshFields = S("Bank.Kod;Bank.Name");
    how.NotFound = [this](const QString &Typed) {
        Ui().message(QStringLiteral("Банк %1 не найден").arg(Typed), UiMessageKind::Warning);
        // An unknown name clears the link, unlike an unknown code: a row with BankId 15 ends with
        // 0 here but keeps 15 in BankKodSetText. The city chooser and the post handler take 0 as
        // no bank.
        m_row.SetFieldValue(S("BankId"), QVariant::fromValue<qint64>(0));
    };
    FindTypedBank(session(), FDataset, Text, how);
}

void TFrameBankParams::BankKodSetText(const QString &Text)
{
    if (!CurrentObject())
        return;
    TTypedBankSearch how;
    how.Script = S("CreateLikeKod");
    how.ChooseMode = 2;
    how.RefreshFields = S("Bank.Kod;Bank.Name");
    // Only warns and leaves the row's present bank in place, so nothing of the frame is captured.
    how.NotFound = [](const QString &Typed) {
        Ui().message(QStringLiteral("Банк с кодом %1 не найден").arg(Typed), UiMessageKind::Warning);
    };
    FindTypedBank(session(), FDataset, Text, how);
}

void TFrameBankParams::CurrencyButtonClick()
{
    if (CurrentObject() && !ReadOnly())
        ChooseRefBookToField(&m_row, 6009, S("CurrencyId"), S("CurrencyId;Currency.Kod"), 0, QString(), QString(),
                             false);
}

void TFrameBankParams::CityButtonClick()
{
    auto *acc = qobject_cast<TpdOrgBankAcc *>(CurrentObject());
    // The city is written through the link into the bank's own record, so a row without a bank has
    // nowhere to put it. The change is stored when the row is posted.
    if (!acc || ReadOnly() || acc->BankId() == 0)
        return;
    ChooseRefBookToField(&m_row, 6028, S("Bank.CityId"), S("Bank.CityId;Bank.City.Name"), 0, QString(), QString(),
                         false);
}

void TFrameBankParams::BankNameButtonClick(int Button)
{
    if (!CurrentObject())
        return;
    if (Button == 0) {
        // Read-only mode blocks just the choice; the other button still opens the bank's record.
        if (!ReadOnly())
            ChooseRefBookToField(&m_row, BankBook, S("BankId"),
                                 S("Bank.City.Country.Name;Bank.City.Name;Bank.Swift;Bank.Name;Bank.Kod;Bank.Adress"), 0,
                                 QString(), QString(), false);
    } else {
        OpenRefBookRecordEx(session(), BankBook, QVariant(), m_row.FieldValue(S("BankId")).toLongLong());
    }
    // The bank may have been changed in its book.
    DBGrid->viewport()->update();
}

// Follows BankNameButtonClick, but for the BankKorrId link. Code and name are the only fields
// refreshed, being the only ones of the linked correspondent bank that the grid shows.
void TFrameBankParams::BankKorrButtonClick(int Button)
{
    if (!CurrentObject())
        return;
    if (Button == 0) {
        if (!ReadOnly())
            ChooseRefBookToFieldEx(&m_row, BankBook, S("BankKorrId"), S("BankKorr.Kod;BankKorr.Name"), 1, QString(),
                                   QString(), false);
    } else {
        OpenRefBookRecordEx(session(), BankBook, QVariant(), m_row.FieldValue(S("BankKorrId")).toLongLong());
    }
    DBGrid->viewport()->update();
}
