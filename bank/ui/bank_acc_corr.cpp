/*
 * Builds an editable grid of correspondent accounts whose columns are mostly paths into linked
 * records. The linked records are not typed but chosen: a cell's button leads through the grid's
 * click signal to chooseInto, which writes the chosen ID into the row's hidden ID field. The same
 * list mode and mode value that pick the rows also fill in a new record, so that a record added
 * from a narrowed list fits that list. Both are read from the form's parameters, and a form
 * without parameters works with an empty value.
 */
#include "bank_acc_corr.h"
#include "form_base_db.h"
#include "form_params.h"
#include "form_registry.h"
#include "form_services.h"
#include "fw_dm_object.h"
#include "fw_pd_list_dataset.h"
#include "grid_view.h"
#include "sprstd_script_lists.h"

namespace {
// For field names and other plain ASCII only; Cyrillic text would come out garbled, which is why
// the captions in addColumn go through fromUtf8.
inline QString S(const char *Text) { return QString::fromLatin1(Text); }

// Field serves as both the name and the field name of the column. The click handler in the
// constructor tells columns apart by that field name, so a path changed here must be changed there
// too.
void addColumn(GridView *Grid, const char *Field, const char *Caption, int Width, bool ReadOnly, bool Button)
{
    GridColumn col;
    col.name = col.fieldName = S(Field);
    col.caption = QString::fromUtf8(Caption);
    col.width = Width;
    col.readOnly = ReadOnly;
    if (Button) {
        col.editorKind = GridEditorKind::Button;
        col.buttonCount = 1;
    }
    Grid->columns()->addColumn(col);
}
} // namespace

TFormBankAccCorr::TFormBankAccCorr(QWidget *AOwner, const QString &Section) : TFormBaseCxGridNSI(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Корр. счета"));
    addColumn(Grid, "BankAcc.BankAcc", "Счет бенефициара", 150, false, true);
    addColumn(Grid, "Bank.Name", "Банк бенефициара", 150, true, true);
    addColumn(Grid, "BankAcc.Currency.Kod", "Вал.", 35, true, false);
    addColumn(Grid, "BankCorr.Name", "Банк корреспондент", 150, false, true);
    addColumn(Grid, "AccCorr", "Номер кор. счета", 150, false, false);
    addColumn(Grid, "Kod", "Код", 150, true, false);
    resize(820, 420);

    // The linked records' columns are paths, which the dataset shows only when declared.
    for (const char *f : {"ID", "BankID", "BankAccID", "BankCorrID"})
        FDataset->AddField(S(f), FieldType::LargeInt);
    // The fields must cover the columns added above; the IDs declared before them have no column
    // and are there for chooseInto to write to.
    for (const char *f : {"Kod", "AccCorr", "BankAcc.BankAcc", "Bank.Name", "BankAcc.Currency.Kod", "BankCorr.Name"})
        FDataset->AddField(S(f), FieldType::String);

    // The signal gives the column's index, so the field is looked up each time and the buttons
    // keep working if columns are added or reordered. A column with a button but no branch here
    // does nothing.
    connect(Grid, &GridView::editButtonClicked, this, [this](int, int Column, int) {
        const QString field = Grid->columns()->at(Column).fieldName;
        if (field == S("BankAcc.BankAcc"))
            TableView1BankAccPropertiesButtonClick();
        else if (field == S("Bank.Name"))
            TableView1BanknamePropertiesButtonClick();
        else if (field == S("BankCorr.Name"))
            ableView1Column1PropertiesButtonClick();
    });

    // A new record takes the number and bank the list was opened for.
    auto created = FDataset->OnNewRecord;
    // The handler set before is kept and run first, so its defaults are there before the ones
    // below are applied over them.
    FDataset->OnNewRecord = [this, created](TDataSet *D) {
        if (created)
            created(D);
        auto *acc = qobject_cast<TpdBankAccCorr *>(FDataset->CurrentObject());
        if (!acc)
            return;
        const QVariant value = GetParams() ? GetParams()->ModeValue : QVariant();
        if (ListMode == 1) {
            // In mode 1 the value is [typed number, bank]: [“3012”, 7] gives a new record with the
            // account number 3012 at bank 7. Missing items read as an empty text and 0.
            const QVariantList v = value.toList();
            acc->SetAccCorr(v.value(0).toString());
            acc->SetBankID(v.value(1).toLongLong());
        } else if (ListMode == 2) {
            acc->SetBankID(value.toLongLong());
        }
    };
}

// Offers Book in the given mode, starting from the ID the row has now, and leaves the row alone
// when the choice is cancelled or there is no current row. Mode 3 gets an empty list as its value,
// the other modes get none.
void TFormBankAccCorr::chooseInto(const QString &IdField, int Book, int Mode)
{
    if (!FDataset->CurrentObject())
        return;
    QVariant id = FDataset->FieldByName(IdField)->Value();
    if (!ChooseFromRefBook(S("ID"), id, Book, Mode, Mode == 3 ? QVariant(QVariantList()) : QVariant()))
        return;
    // A field can be set only while the dataset is editing, and a row being edited already must
    // not be started again.
    if (!FDataset->Editing())
        FDataset->Edit();
    // Through the field, so that the row is marked changed and its linked columns shown again.
    FDataset->FieldByName(IdField)->SetValue(QVariant::fromValue<qint64>(id.toLongLong()));
}

void TFormBankAccCorr::TableView1BankAccPropertiesButtonClick() { chooseInto(S("BankAccID"), 6046, 3); }

void TFormBankAccCorr::TableView1BanknamePropertiesButtonClick() { chooseInto(S("BankID"), 6021, -100); }

void TFormBankAccCorr::ableView1Column1PropertiesButtonClick() { chooseInto(S("BankCorrID"), 6021, -100); }

// Turns the list mode into the rows shown. The mode value is a single bank ID in mode 2 and a list
// in modes 1 and 3; toList() on a single value gives an empty list, so reading it ahead of the
// switch does no harm.
void TFormBankAccCorr::CreateListForMode()
{
    TDMSession *s = GetSession();
    const QVariant value = GetParams() ? GetParams()->ModeValue : QVariant();
    const QVariantList v = value.toList();
    switch (ListMode) {
    case 1:
        // Goes through CreateListByValue so that the script and its parameters for mode 1 are
        // written down once.
        List = CreateListByValue(ListMode, value);
        return;
    case 2:
        List = TPDListCreate<TpdBankAccCorrList>::ByFilterValues(s, S("BankID"), QVariant::fromValue<qint64>(value.toLongLong()));
        return;
    case 3:
        List = TPDListCreate<TpdBankAccCorrList>::ByFilterValues(
            s, S("BankID;BankAccID"),
            QVariantList{QVariant::fromValue<qint64>(v.value(0).toLongLong()), QVariant::fromValue<qint64>(v.value(1).toLongLong())});
        return;
    default:
        TFormBaseCxGridNSI::CreateListForMode();
    }
}

// The typed text is put in upper case before it goes to the script, and the bank comes second:
// ["ab1", 7] is searched as "AB1" at bank 7. Modes other than 1 are left to the base form.
TPDList *TFormBankAccCorr::CreateListByValue(int Mode, const QVariant &Value)
{
    if (Mode != 1)
        return TFormBaseCxGridNSI::CreateListByValue(Mode, Value);
    const QVariantList v = Value.toList();
    return CreateListByBoundScript(&TpdBankAccCorrList::staticMetaObject, GetSession(), &TpdBankAccCorr::staticMetaObject,
                                   S("CreateLikeNameBankID"), {S("aName"), S("aBankID")},
                                   {v.value(0).toString().toUpper(), QVariant::fromValue<qint64>(v.value(1).toLongLong())});
}
