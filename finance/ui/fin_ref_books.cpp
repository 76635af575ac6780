/*
 * Defines grid-edited finance books, where each constructor hands its column list to a TSmallBook
 * and some add dataset fields that have no column. Row rules are put into dataset hooks: the hook
 * the base form installed is saved first and called from the new one, so replacing a hook without
 * that call would lose the base behaviour. Checks in BeforePost run ahead of the inherited hook
 * and refuse a row by throwing. Buttons in cells lead through RunGuarded to choosers that write
 * back through dataset fields, and the row object is then read for the result.
 */
#include "fin_ref_books.h"
#include "fin_pd_main_org.h"
#include "form_group_tree.h"
#include "form_services.h"
#include "fw_dm_object.h"
#include "fw_pd_list_dataset.h"
#include "grid_view.h"
#include "sprstd_grid_helpers.h"
#include "sprstd_script_lists.h"
#include "sys_functions.h"
#include "sprstd_small_lists.h"
#include "veltra_error.h"

namespace {
// The literals hold Cyrillic text in UTF-8, so the conversion is spelled out and does not depend
// on a default encoding.
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
// TpdBankServ::TypeZapNames: "Банк" 0, "Касса" 1.
constexpr int kBank = 0, kCash = 1;
} // namespace

TFormFinRaboty::TFormFinRaboty(QWidget *AOwner, const QString &Section) : TFormBaseSpr(AOwner, Section)
{
    setWindowTitle(S("Полученные услуги"));
    // TypeZap, ChangeTime and ParentId have no column in this book; they are added so that the
    // dataset carries them, and ParentId is read by the new-record hook below.
    FDataset->AddField(S("TypeZap"), FieldType::Integer);
    FDataset->AddField(S("ChangeTime"), FieldType::DateTime);
    Book = new TSmallBook(this, {{"Kod", "Код", 70},
                                 {"ShortName", "Краткое наименование", 150},
                                 {"EDIZ.NameShort", "Единица изм.", 80, true, true, 0, 7011, "EDIZID"}});
    FDataset->AddField(S("ParentId"), FieldType::LargeInt);
    // A new service under a folder takes the folder's next code.
    const auto inherited = FDataset->OnNewRecord;
    // The inherited hook runs first, so a ParentId it sets for the new row is already there when
    // the parent is looked up.
    FDataset->OnNewRecord = [this, inherited](TDataSet *D) {
        if (inherited)
            inherited(D);
        // An empty ParentId converts to 0, which is taken as an item without a folder; its code
        // then stays as the inherited hook left it.
        const TObjectID parentId = FDataset->FieldByName(S("ParentId"))->Value().toLongLong();
        if (parentId == 0)
            return;
        // The folder is loaded into a temporary object of the same session. If the load leaves it
        // without an ID, no code is proposed and the new row is still created.
        TpdRaboty parent(GetSession());
        parent.Load(parentId);
        if (parent.HasID())
            FDataset->FieldByName(S("Kod"))->SetValue(parent.NextChildKod());
    };
    ShowPostRefusals(this);
    resize(700, 420);
}

TFormFinAnalytics::TFormFinAnalytics(QWidget *AOwner, const QString &Section) : TFormBaseEQGrid(AOwner, Section)
{
    setWindowTitle(S("Дополнительные аналитики"));
    Book = new TSmallBook(this, {{"Kod", "Код", 70},
                                 {"Name", "Наименование", 160},
                                 {"Ftype", "Тип", 70},
                                 {"FinArticle.ShortName", "Фин. аналитика", 140, true, true, 0, 12015, "FinArticleID"},
                                 {"Owner", "Владелец", 80, true},
                                 {"ChangeTime", "Время изменения", 110, true}});
    Book->ClearByKeys = true;
    resize(700, 400);
}

TFormFinAnalitica::TFormFinAnalitica(QWidget *AOwner, const QString &Section) : TFormBaseNSI(AOwner, Section)
{
    setWindowTitle(S("Дополнительные аналитики"));
    Book = new TSmallBook(this, {{"Name", "Наименование", 160},
                                 {"FType", "Тип", 70},
                                 {"Owner", "Владелец", 80, true},
                                 {"ChangeTime", "Время изменения", 110, true}});
    resize(600, 400);
}

TFormBankService::TFormBankService(QWidget *AOwner, const QString &Section) : TFormBaseCxGridNSI(AOwner, Section)
{
    setWindowTitle(S("Разноска по кредитным чекам"));
    // The type column offers two fixed names, while the row keeps the type as a number that
    // CheckRow compares with kBank and kCash.
    Book = new TSmallBook(
        this, {{"BalanceArticle.Kod", "Бух. счет", 80, true, true, 0, 12002, "BalanceArticleID"},
               {"TypeZapDataSet.Name", "Тип", 70, false, true, 0, 0, nullptr, -100, {},
                [] { return QStringList{S("Касса"), S("Банк")}; }},
               {"Currency.Kod", "Валюта", 60, true, true, 0, 6009, "CurrencyID"},
               {"BankAcc.BankAcc", "Р/c", 150, true},
               {"Mol.Name", "Сотрудник", 140, true, true, 0, 6003, "MolID"},
               {"Org.Name", "Организация", 160, true, true, 0, 6001, "OrgID"}});
    // The account column shows only the account's text. The link itself is BankAccId, which has no
    // column and is written by ChooseBankAcc through this field.
    FDataset->AddField(S("BankAccId"), FieldType::LargeInt);
    GridColumnSet *cols = Grid->columns();
    // The column must already exist for indexOfField to find it, so the button is set after the
    // book is built, and changed() then announces the edit to the grid.
    cols->edit(cols->indexOfField(S("BankAcc.BankAcc"))).editorKind = GridEditorKind::Button;
    cols->changed();
    // The signal carries only a position, so the field name decides whether the click belongs to
    // the account column. ChooseBankAcc throws when the organisation is missing, hence RunGuarded.
    connect(Grid, &GridView::editButtonClicked, this, [this](int, int Column, int) {
        if (Grid->columns()->at(Column).fieldName == QLatin1String("BankAcc.BankAcc"))
            RunGuarded([this] { ChooseBankAcc(); });
    });
    const auto post = FDataset->BeforePost;
    // A throw from CheckRow leaves before the inherited hook is called. With no current
    // TpdBankServ object the checks are skipped and the inherited hook still runs.
    FDataset->BeforePost = [this, post](TDataSet *D) {
        if (auto *row = qobject_cast<TpdBankServ *>(FDataset->CurrentObject()))
            CheckRow(row);
        if (post)
            post(D);
    };
    ShowPostRefusals(this);
    resize(820, 400);
}

void TFormBankService::ChooseBankAcc()
{
    auto *row = qobject_cast<TpdBankServ *>(FDataset->CurrentObject());
    if (!row || ReadOnly())
        return;
    // The account book is opened for this organisation's ID, so without one there is nothing to
    // limit the choice by.
    if (row->OrgID() == 0)
        throw EVeltraError(S("Не указана организация"));
    // Field values are written from here on, so the dataset has to be in edit state before the
    // first SetValue.
    if (!FDataset->Editing())
        FDataset->Edit();
    // The type is set to cash before the book opens and to bank only once a nonzero account has
    // come back. For a row without an account where account 15 is picked, the type goes to
    // "Касса", BankAccId becomes 15, and the type ends as "Банк".
    FDataset->FieldByName(S("TypeZapDataSet.Name"))->SetValue(S("Касса"));
    QVariant value = QVariant::fromValue<qint64>(row->BankAccId());
    if (!ChooseFromRefBook(S("ID"), value, 6046, 1, QVariant::fromValue<qint64>(row->OrgID())))
        return;
    FDataset->FieldByName(S("BankAccId"))->SetValue(QVariant::fromValue<qint64>(value.toLongLong()));
    // The row object is asked, not the local value, so this relies on the field write above having
    // reached the object.
    if (row->BankAccId() != 0)
        FDataset->FieldByName(S("TypeZapDataSet.Name"))->SetValue(S("Банк"));
}

void TFormBankService::CheckRow(TpdBankServ *Row)
{
    const bool withAccount = Row->BankAccId() != 0;
    // Type and account must agree: account 15 with kBank passes, account 0 with kCash passes, and
    // the two crossed combinations are refused.
    if ((!withAccount && Row->TypeZap() == kBank) || (withAccount && Row->TypeZap() == kCash))
        throw EVeltraError(S("Выбран неправильный тип"));
    if (Row->BalanceArticleId() == 0)
        throw EVeltraError(S("Не заполнено поле Бух.Счет"));
    // BankAcc() is consulted only when an account is set. This test precedes the empty-currency
    // one, so a bank row without a currency, whose account has one, gets the mismatch message,
    // while a cash row without a currency gets the next message.
    if (withAccount && Row->BankAcc()->CurrencyId() != Row->CurrencyID())
        throw EVeltraError(S("Указанной валюты нет в списке расчетного счета"));
    if (Row->CurrencyID() == 0)
        throw EVeltraError(S("Не указана валюта"));
    if (Row->OrgID() == 0)
        throw EVeltraError(S("Не указана организация"));
}

// These two are defined here because staticMetaObject needs the complete TpdMainOrg types, whose
// header is included by this source and not by the form's own header.
const QMetaObject *TFormMainOrg::GetPDClass() { return &TpdMainOrg::staticMetaObject; }
const QMetaObject *TFormMainOrg::GetPDListClass() { return &TpdMainOrgList::staticMetaObject; }

TFormMainOrg::TFormMainOrg(QWidget *AOwner, const QString &Section) : TFormBaseDBGrid(AOwner, Section)
{
    setWindowTitle(S("Собственные организации"));
    Book = new TSmallBook(this, {{"Org.Name", "Организация", 180, true, true, 0, 6001, "OrgId"},
                                 {"StorageNum", "№ склада", 60},
                                 {"UseNds", "НДС", 40},
                                 {"Currency.Kod", "Валюта", 50, true, true, 0, 6009, "CurrencyID"},
                                 {"TypeMessage", "Несовпадение типов Б/Ч", 80},
                                 {"NumPrice", "Прейскурант", 100, true},
                                 {"NumPriceOpt", "Прейскурант опт", 100, true},
                                 {"Course", "Курс", 60},
                                 {"Dostavka", "Доставка (дней)", 70},
                                 {"UseVed", "ВЭД", 40},
                                 {"ID", "ID", 60, true, false},
                                 {"Owner", "Владелец", 80, true, false},
                                 {"ChangeTime", "Время изменения", 110, true, false}});
    GridColumnSet *cols = Grid->columns();
    // Both price-list columns get a button; their text is filled by ChooseSequence.
    for (const char *f : {"NumPrice", "NumPriceOpt"})
        cols->edit(cols->indexOfField(S(f))).editorKind = GridEditorKind::Button;
    cols->changed();
    // The clicked column's field name is passed on as the target, so one handler serves both
    // columns. The inner lambda holds it by reference, so the call must finish before this handler
    // returns.
    connect(Grid, &GridView::editButtonClicked, this, [this](int, int Column, int) {
        const QString f = Grid->columns()->at(Column).fieldName;
        if (f == QLatin1String("NumPrice") || f == QLatin1String("NumPriceOpt"))
            RunGuarded([&] { ChooseSequence(f); });
    });
    const auto post = FDataset->BeforePost;
    // CheckUnique comes before the inherited hook, so a refusal thrown there keeps that hook from
    // running.
    FDataset->BeforePost = [this, post](TDataSet *D) {
        if (auto *row = qobject_cast<TpdMainOrg *>(FDataset->CurrentObject()))
            row->CheckUnique();
        if (post)
            post(D);
    };
    ShowPostRefusals(this);
    resize(900, 400);
}

// Edit state is entered only after a choice is made, so cancelling leaves the row untouched. The
// sequence's name is stored as text, not its ID, and the current text is handed to the book as the
// starting value.
void TFormMainOrg::ChooseSequence(const QString &Field)
{
    if (!FDataset->CurrentObject() || ReadOnly())
        return;
    QVariant value = FDataset->FieldByName(Field)->Value();
    if (!ChooseFromRefBook(S("Name"), value, 6040))
        return;
    if (!FDataset->Editing())
        FDataset->Edit();
    FDataset->FieldByName(Field)->SetValue(value.toString());
}

// ---- goods

TFormTmc::TFormTmc(QWidget *AOwner, const QString &Section) : TFormBaseSpr(AOwner, Section)
{
    setWindowTitle(S("ТМЦ"));
    // The goods book keeps no owners.
    Core.OwnerColumn = false;
    FDataset->AddField(S("TypeZap"), FieldType::Integer);
    Book = new TSmallBook(this, {{"Num", "Артикул", 80},
                                 {"ShortName", "Краткое наименование", 180},
                                 {"EdizName", "Ед. изм.", 70, true, true, 0, 7011, "EdizID"},
                                 {"BalanceArticle.Kod", "Код учета", 80, true, true, 0, 12002, "BalanceArticleID"},
                                 {"AverageCost", "Среднее", 60}});
    GridColumnSet *cols = Grid->columns();
    // The check box works with the texts "T" and "F" instead of a boolean, so the field has to
    // hold exactly these for the box to show its state.
    GridColumn &avg = cols->edit(cols->indexOfField(S("AverageCost")));
    avg.editorKind = GridEditorKind::Check;
    avg.checkedValue = S("T");
    avg.uncheckedValue = S("F");
    cols->changed();
    // After the dataset has followed the grid to the row.
    connect(Grid, &GridView::focusedRowChanged, this, [this] { UpdateAverageCostColumn(); }, Qt::QueuedConnection);
    const auto inserted = FDataset->AfterInsert;
    // Inserting changes the current row too, so the column is brought up to date here as well as
    // on focus changes.
    FDataset->AfterInsert = [this, inserted](TDataSet *D) {
        if (inserted)
            inserted(D);
        UpdateAverageCostColumn();
    };
    ShowPostRefusals(this);
    resize(720, 420);
}

void TFormTmc::FormShow()
{
    // The base goes first because the update needs the dataset's record count and current row.
    TFormBaseSpr::FormShow();
    UpdateAverageCostColumn();
}

// Tab stop and read-only belong to the column, not to a cell, so they are recomputed whenever the
// current row changes. An empty dataset leaves the column as it was.
void TFormTmc::UpdateAverageCostColumn()
{
    if (FDataset->RecordCount() == 0)
        return;
    auto *row = qobject_cast<TpdTmc *>(FDataset->CurrentObject());
    GridColumnSet *cols = Grid->columns();
    GridColumn &avg = cols->edit(cols->indexOfField(S("AverageCost")));
    // A missing row object counts as "may not", as does an item that is not a folder;
    // CanCascadeAverageCost is asked only for folders.
    const bool may = row && row->IsFolder() && row->CanCascadeAverageCost();
    // Moving between rows with the same answer ends here, which spares the grid a changed() call
    // on each step.
    if (avg.tabStop == may && avg.readOnly == !may)
        return;
    avg.tabStop = may;
    avg.readOnly = !may;
    cols->changed();
}

// ---- discount types

TFormFinDiscountType::TFormFinDiscountType(QWidget *AOwner, const QString &Section) : TFormBaseNSI(AOwner, Section)
{
    setWindowTitle(S("FormFinDiscountType"));
    // mid(1) drops the name at index 0, the empty type, so the list does not offer what the check
    // below refuses.
    Book = new TSmallBook(this, {{"DiscountType.Name", "Тип", 90, false, true, 0, 0, nullptr, -100, {},
                                  [] { return TpdFinDiscountType::DiscountTypeNames().mid(1); }},
                                 {"Description", "Описание", 220, false, true, 250},
                                 {"PSum", "Сумма", 90},
                                 {"Percent", "%", 60},
                                 {"Owner", "Владелец", 80, true},
                                 {"ChangeTime", "Время изменения", 110, true}});
    const auto post = FDataset->BeforePost;
    FDataset->BeforePost = [this, post](TDataSet *D) {
        // A new row can still be posted with no type picked, in which case its index is 0 and the
        // post stops here.
        if (auto *row = qobject_cast<TpdFinDiscountType *>(FDataset->CurrentObject()); row && row->DiscountTypeIndex() == 0)
            throw EVeltraError(S("Поле тип не может быть пустым"));
        if (post)
            post(D);
    };
    ShowPostRefusals(this);
    resize(640, 400);
}

void TFormFinDiscountType::FormShow()
{
    // The pick lists are filled before the base shows the form, so the type names are there when
    // the grid appears.
    Book->FillPickLists();
    TFormBaseNSI::FormShow();
    // The owner and change-time columns are shown or hidden on each show, depending on whether the
    // user administers this tree.
    const bool admin = IsTreeAdmin(Tree);
    GridColumnSet *cols = Grid->columns();
    for (const char *f : {"Owner", "ChangeTime"})
        cols->edit(cols->indexOfField(S(f))).visible = admin;
    cols->changed();
}

void TFormFinDiscountType::CreateListForMode()
{
    // Modes 2 and 4 carry a single value and mode 3 a list. Missing parameters or list elements
    // convert to 0, so no branch has to test for them; [3, 58] in mode 3 gives TypeID 3 and
    // RabotyID 58.
    const QVariant v = GetParams() ? GetParams()->ModeValue : QVariant();
    const QVariantList a = v.toList();
    const QMetaObject *list = &TpdFinDiscountTypeList::staticMetaObject, *cls = &TpdFinDiscountType::staticMetaObject;
    switch (ListMode) {
    case 2:
        List = CreateListByBoundScript(list, GetSession(), cls, S("CreateByOrgID"), {S("aOrgID")}, {qint64(v.toLongLong())});
        return;
    case 3:
        List = CreateListByBoundScript(list, GetSession(), cls, S("CreateByRaboty"), {S("TypeID"), S("RabotyID")},
                                       {qint64(a.value(0).toLongLong()), qint64(a.value(1).toLongLong())});
        return;
    case 4:
        // The value enters the condition as an integer: 3 gives "discount_type = 3", and a value
        // that is not a number gives 0.
        List = TPDList::CreateWhere(list, GetSession(), cls, S("discount_type = %1").arg(v.toInt()));
        return;
    default:
        CreateListByFilter();
    }
}
