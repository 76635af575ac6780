/*
 * Two grid windows over stored exchange rates work as a pair. The list window shows one row for
 * each rate in force and sends every change elsewhere: to the history window, the daily entry
 * dialog or the import. After any of them it reads its list again, because the rows it holds are
 * then out of date. After the history and the daily entry it also finds the affected row again and
 * passes control to ResaveAfterBaseRate, which judges by the current row, so the row must be
 * located first. The history window gets its currency and rate type by position from the mode
 * value the list window passes.
 */
#include "sprstd_currency_kurs.h"
#include "form_services.h"
#include "fw_dm_object.h"
#include "fw_pd_list_dataset.h"
#include "grid_view.h"
#include "refbooks_constants.h"
#include "sprstd_currency_kurs_day_add_dlg.h"
#include "sprstd_kurs_import_form.h"
#include "sprstd_pd_currency.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QMenu>
#include <memory>

namespace {
// The defaults let a column be given by field and caption alone; only the columns that differ name
// a width or visibility.
struct TCol
{
    const char *field, *caption;
    int width = 100;
    bool visible = true;
};

// Appends in the order given, so the initializer list is also the column order on screen. Field
// names are plain Latin-1, while captions are Cyrillic and must be read as UTF-8.
void addColumns(GridView *Grid, std::initializer_list<TCol> Columns)
{
    for (const TCol &c : Columns) {
        GridColumn col;
        col.name = col.fieldName = QString::fromLatin1(c.field);
        col.caption = QString::fromUtf8(c.caption);
        col.width = c.width;
        col.visible = c.visible;
        Grid->columns()->addColumn(col);
    }
}

// The rows' fields, declared so that the paths into the rate type show too.
void declareFields(TPDListDataset *Dataset)
{
    const std::pair<const char *, FieldType> fields[] = {
        {"ID", FieldType::LargeInt},      {"CurrencyKod", FieldType::String},   {"CurrencyName", FieldType::String},
        {"KursType.Name", FieldType::String}, {"KursType.Info", FieldType::String}, {"Dat", FieldType::DateTime},
        {"Kurs", FieldType::Float},       {"Koef", FieldType::Integer},         {"KursBase", FieldType::Float}};
    for (const auto &[name, type] : fields)
        Dataset->AddField(QString::fromLatin1(name), type);
}

// Far enough ahead to give every currency's newest rate.
constexpr TDateTime kLatest = 700000;
} // namespace

TFormCurrencyKurs::TFormCurrencyKurs(QWidget *AOwner, const QString &Section) : TFormBaseCxGrid(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Курсы валют"));
    resize(760, 420);
    addColumns(Grid, {{"CurrencyKod", "Код ISO", 60},
                      {"CurrencyName", "Наименование", 180},
                      {"KursType.Name", "Тип", 120},
                      {"Dat", "Дата", 95},
                      {"Kurs", "Курс в НДЕ", 100},
                      {"Koef", "Коэф.", 50},
                      {"KursBase", "Курс к баз.", 90, false},
                      {"KursType.Info", "Примечание", 150}});
    // The column is looked up by its field name, so this must follow addColumns but does not
    // depend on the column order.
    Grid->columns()->edit(Grid->columns()->indexOf(QStringLiteral("Kurs"))).displayFormat = QStringLiteral(",0.##");
    declareFields(FDataset);
    // Rates change through the daily entry, the history and the import only:
    // the list itself has no row to save.
    for (QAction *a : {aEdit, aCopy, aDelete, aSave})
        a->setVisible(false);
    // The list's rows are read-only; adding goes through the daily entry dialog.
    aInsert->setProperty("Tag", 1);
    // Removes what is already connected from this action to the form, so that one click runs
    // AddExecute alone. It must come before the connect below, which it would otherwise undo too.
    disconnect(aInsert, &QAction::triggered, this, nullptr);
    connect(aInsert, &QAction::triggered, this, [this] { AddExecute(); });
    aForm->setText(QStringLiteral("Курсы по валюте"));
    OnForm = [this] { KursDetailsExecute(); };
    aImport = new QAction(QStringLiteral("Импорт курсов"), this);
    aImport->setObjectName(QStringLiteral("aImport"));
    addAction(aImport);
    pmMainMenu->addAction(aImport);
    connect(aImport, &QAction::triggered, this, [this] { ImportExecute(); });
}

// The insert action is set last, so its state depends on ReadOnly() of the form alone and not on
// what making the list read-only did to it.
void TFormCurrencyKurs::FormShow()
{
    TFormBaseCxGrid::FormShow();
    SetListReadOnly(true);
    aInsert->setEnabled(!ReadOnly());
}

void TFormCurrencyKurs::CreateListByFilter() { CreateListForMode(); }

void TFormCurrencyKurs::CreateListForMode()
{
    const TDateTime work = GetDateWork();
    // A work date of 45000 gives the rates in force on day 45000; a work date of 0 falls back to
    // kLatest.
    List = TpdCurrencyKursList::CreateForDat(GetSession(), work > 0 ? work : kLatest);
}

// Opens the history as a chooser in mode 1. Its ID answer is not used: the chooser only has to
// return, and the row that was current before is the one located afterwards.
void TFormCurrencyKurs::KursDetailsExecute()
{
    auto *r = qobject_cast<TpdCurrencyKurs *>(CurrentObject());
    if (!r)
        return;
    // Copied now, because reading the list again replaces its objects and r must not be used after
    // that.
    const QVariant current = QVariant::fromValue<qint64>(r->GetID());
    QVariant value;
    // The order [currency, rate-type code] is a contract with modeCurrency() and
    // modeKursTypeKod(), which read positions 0 and 1.
    if (!ChooseFromRefBook(QStringLiteral("ID"), value, 6010, 1,
                           QVariantList{QVariant::fromValue<qint64>(r->CurrencyID()), r->KursTypeKod()}))
        return;
    RefreshExecute(true);
    LocateValue(QStringLiteral("ID"), current);
    ResaveAfterBaseRate();
}

// The rate created here is only a carrier: it takes the date into the dialog's editors and brings
// back the identifier of the first rate stored. The dialog's saves and the commit or rollback here
// form one transaction.
void TFormCurrencyKurs::AddExecute()
{
    TDMSession *session = GetSession();
    // Without parameters the form commits by itself. With AutoCommit off neither commit nor
    // rollback is done here, and the transaction stays with whoever opened the form.
    const bool autoCommit = !GetParams() || GetParams()->AutoCommit;
    std::unique_ptr<TpdCurrencyKurs> r(new TpdCurrencyKurs(session));
    int result = mrCancel;
    try {
        result = ShowKursDayAdd(TFormClassOf<TFormCurrencyKursDayAdd>(), r.get(), emInsert, 0, 0, session);
    } catch (...) {
        if (autoCommit)
            session->Rollback();
        throw;
    }
    if (autoCommit)
        result == mrOk ? session->Commit() : session->Rollback();
    if (result != mrOk)
        return;
    // The dialog hands back the first rate it stored.
    const TObjectID added = r->GetID();
    RefreshExecute(true);
    // The identifier stays 0 when OK stored nothing, for example when every rate was left at 0; no
    // row is looked for then.
    if (added != 0)
        LocateValue(QStringLiteral("ID"), QVariant::fromValue<qint64>(added));
    ResaveAfterBaseRate();
}

// Does nothing unless the current row belongs to the base currency. With rows for the base
// currency, a second currency, the national one and a type without a rate, only the second
// currency's row is saved again.
void TFormCurrencyKurs::ResaveAfterBaseRate()
{
    auto *r = qobject_cast<TpdCurrencyKurs *>(CurrentObject());
    if (!r || !List || r->CurrencyID() != GetBaseCurrencyID())
        return;
    const QVariant current = FDataset->RowKey(FDataset->CurrentRow());
    const TObjectID national = GetCurrencyID();
    for (int i = 0; i < List->Count(); ++i) {
        auto *k = qobject_cast<TpdCurrencyKurs *>(List->Items(i));
        // Rows without an identifier stand for rate types still without a rate.
        if (!k || k == r || !k->HasID() || k->CurrencyID() == national)
            continue;
        // No field was changed here, so the row is marked by hand before Save.
        k->SetModified(true);
        k->Save();
    }
    RefreshExecute(false);
    LocateValue(QStringLiteral("ID"), current);
}

void TFormCurrencyKurs::ImportExecute()
{
    // The window's result is not looked at: the list is read again however the import was closed.
    TFormKursImport w(this, GetSession(), 0);
    w.exec();
    RefreshExecute(true);
}

TFormCurrencyDetails::TFormCurrencyDetails(QWidget *AOwner, const QString &Section) : TFormBaseCxGrid(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Курсы валют"));
    resize(620, 400);
    addColumns(Grid, {{"Dat", "Дата", 90},
                      {"Kurs", "Курс в НДЕ", 110},
                      {"Koef", "Коэф.", 60},
                      {"KursBase", "Курс к баз.", 110},
                      {"KursType.Name", "Тип", 120}});
    declareFields(FDataset);
    // As a chooser it closes with OK only, so that the rate list reads what was changed here.
    btnCancel->hide();
    // The earlier handler is kept and run first, so the defaults set below have the last word.
    const auto inherited = FDataset->OnNewRecord;
    FDataset->OnNewRecord = [this, inherited](TDataSet *Dataset) {
        if (inherited)
            inherited(Dataset);
        auto *r = qobject_cast<TpdCurrencyKurs *>(FDataset->CurrentObject());
        if (!r)
            return;
        std::unique_ptr<TpdCurrency> cur(TPDObject::CreateById<TpdCurrency>(GetSession(), modeCurrency()));
        r->SetCurrencyID(cur->GetID());
        // The code must be set before the date, since KursTypeID() below is read back from the
        // record it was set on.
        r->SetKursTypeKod(modeKursTypeKod());
        // The last date is that of the rate type found for the code, not of the code itself.
        r->SetDat(cur->NextKursDat(r->KursTypeID()));
        r->SetKoef(cur->Koef());
        // One unit of the base currency is worth exactly one of itself, so this rate is filled in.
        if (cur->GetID() == GetBaseCurrencyID())
            r->SetKursBase(1);
    };
    // Throwing here stops the post, so a second rate for the same date does not get through and
    // the user can correct the row.
    FDataset->BeforePost = [this](TDataSet *) {
        auto *r = qobject_cast<TpdCurrencyKurs *>(FDataset->CurrentObject());
        if (r && !r->IsUnique())
            throw EVeltraError(QStringLiteral("На эту дату найден курс"));
    };
}

// A mode value of [12, 3] gives currency 12 and code 3. Missing parameters, or a list too short,
// give 0 here and in modeKursTypeKod() instead of failing.
TObjectID TFormCurrencyDetails::modeCurrency() const
{
    return GetParams() ? GetParams()->ModeValue.toList().value(0).toLongLong() : 0;
}

int TFormCurrencyDetails::modeKursTypeKod() const
{
    return GetParams() ? GetParams()->ModeValue.toList().value(1).toInt() : 0;
}

// The mode itself is not tested here; it only decides in FormShow whether the rows can be edited.
void TFormCurrencyDetails::CreateListForMode()
{
    List = TpdCurrencyKursList::CreateByPeriod(GetSession(), modeKursTypeKod(), GetDateWPeriodBegin(),
                                               GetDateWPeriodEnd(), modeCurrency());
}

void TFormCurrencyDetails::FormShow()
{
    TFormBaseCxGrid::FormShow();
    if (ListMode != 1)
        SetListReadOnly(true);
}
