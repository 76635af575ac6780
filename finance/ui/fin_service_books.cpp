/*
 * Sets up four reference-book grids and chooses the query that fills two of them. Each constructor
 * gives a TSmallBook the table of columns to show, with field, caption and width first. The priced
 * services and the payment types also override list creation: the list mode picks a bound script,
 * and the mode value goes in upper-cased. The same scripts serve CreateListByValue, so a window
 * opened in such a mode and a lookup by value run the same query. Column rights of the payment
 * types are applied when the form is shown, not when it is built.
 */
#include "fin_service_books.h"
#include "fw_dm_object.h"
#include "fw_pd_list_dataset.h"
#include "grid_view.h"
#include "sprstd_grid_helpers.h"
#include "sprstd_script_lists.h"
#include "sprstd_small_lists.h"
#include "fin_pd_type_pay.h"
#include "sys_functions.h"

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
} // namespace

TFormFinUslugi::TFormFinUslugi(QWidget *AOwner, const QString &Section) : TFormBaseCxGridNSI(AOwner, Section)
{
    setWindowTitle(S("Оказанные услуги"));
    Book = new TSmallBook(this, {{"Name", "Наименование", 240, false, true, 500},
                                 {"EdIz.NameShort", "Ед. изм.", 70, true, true, 0, 7011, "EdIzId"},
                                 {"PercentNDS", "% НДС", 60}});
    resize(560, 400);
}

// Joins the base's revision with this form's and strips the markers from the whole text, so the
// suffix "$Revision:1.1$" shrinks to "1.1".
QString TFormScsSpUslugi::GetRevision()
{
    QString r = TFormBaseCxGridNSI::GetRevision() + S("$Revision:1.1$");
    r.remove(S("Revision:"), Qt::CaseInsensitive);
    r.remove(QLatin1Char('$'));
    return r;
}

TFormScsSpUslugi::TFormScsSpUslugi(QWidget *AOwner, const QString &Section) : TFormBaseCxGridNSI(AOwner, Section)
{
    setWindowTitle(S("Услуги"));
    Book = new TSmallBook(this, {{"Name", "Название", 220},
                                 {"PercentNds", "НДС, %", 60},
                                 {"Ediz.NameShort", "Ед. изм.", 70, true, true, 0, 7011, "EdizId"},
                                 {"PSum", "Сумма", 80},
                                 {"Currency.Kod", "Вал.", 50, true, true, 0, 6009, "CurrencyId"},
                                 {"PercentTax", "Налог, %", 60}});
    FDataset->AddField(S("Kod"), FieldType::String);
    // Taken after the book is built, so a handler set by then is kept and still runs after
    // Check(). If Check() throws, neither that handler nor the post is reached through here.
    const auto post = FDataset->BeforePost;
    FDataset->BeforePost = [this, post](TDataSet *D) {
        // The cast gives null when the current object is of another class or there is none; the
        // check is then skipped and the earlier handler still runs.
        if (auto *u = qobject_cast<TpdScsSpUslugi *>(FDataset->CurrentObject()))
            u->Check();
        if (post)
            post(D);
    };
    ShowPostRefusals(this);
    resize(640, 400);
}

void TFormScsSpUslugi::CreateListForMode()
{
    // A form opened without parameters gets an invalid value, which the scripts receive as an
    // empty string.
    const QVariant value = GetParams() ? GetParams()->ModeValue : QVariant();
    switch (ListMode) {
    case 1:
        List = CreateListByBoundScript(&TpdScsSpUslugiList::staticMetaObject, GetSession(),
                                       &TpdScsSpUslugi::staticMetaObject, S("CreateForProforma"), {S("aCurrencyID")},
                                       {value.toString().toUpper()});
        return;
    case 8:
    case 9:
        // Shares the lookup's script choice. Mode 1 stays out of it: CreateListByValue passes that
        // mode on to the base.
        List = CreateListByValue(ListMode, value);
        return;
    default:
        TFormBaseCxGridNSI::CreateListForMode();
    }
}

TPDList *TFormScsSpUslugi::CreateListByValue(int Mode, const QVariant &Value)
{
    if (Mode != 8 && Mode != 9)
        return TFormBaseCxGridNSI::CreateListByValue(Mode, Value);
    // Script and parameter name must change together: mode 8 with "abc" binds aName = "ABC" in
    // CreateLikeName, mode 9 binds aKod = "ABC" in CreateLikeKod.
    return CreateListByBoundScript(&TpdScsSpUslugiList::staticMetaObject, GetSession(), &TpdScsSpUslugi::staticMetaObject,
                                   Mode == 8 ? S("CreateLikeName") : S("CreateLikeKod"),
                                   {Mode == 8 ? S("aName") : S("aKod")}, {Value.toString().toUpper()});
}

TFormFinFoundation::TFormFinFoundation(QWidget *AOwner, const QString &Section) : TFormBaseCxGridNSI(AOwner, Section)
{
    setWindowTitle(S("Основания"));
    Book = new TSmallBook(this, {{"Name", "Наименование", 360, false, true, 500}, {"Kod", "Код", 60, false, false}});
    resize(520, 400);
}

const QMetaObject *TFormTypePay::GetPDClass() { return &TpdTypePay::staticMetaObject; }
const QMetaObject *TFormTypePay::GetPDListClass() { return &TpdTypePayList::staticMetaObject; }

TFormTypePay::TFormTypePay(QWidget *AOwner, const QString &Section) : TFormBaseNSI(AOwner, Section)
{
    setWindowTitle(S("Типы оплат"));
    // The pick list of TypeAddInfName is given as a function, so its names are fetched when the
    // book asks for them and not while the column table is built.
    Book = new TSmallBook(this, {{"ShortName", "Кр. назв.", 70},
                                 {"Code", "Код", 50},
                                 {"Name", "Название", 180},
                                 {"TypeAddInfName", "Дополнительная информация", 150, false, true, 0, 0, nullptr, -100, {},
                                  [] { return TpdTypePay::TypeAddInfNames(); }},
                                 {"IsCreateInvoice", "Созд. инвойс", 70},
                                 {"IsConfirmPay", "Не подтв. оплату по типам", 120},
                                 {"TypeKassaCheck", "Тип чека", 60}});
    GridColumnSet *cols = Grid->columns();
    for (const char *f : {"IsCreateInvoice", "IsConfirmPay"}) {
        // The index is used unchecked, so these names must match fields in the column table above.
        // The same holds for the list in FormShow.
        GridColumn &c = cols->edit(cols->indexOfField(S(f)));
        c.editorKind = GridEditorKind::Check;
        c.checkedValue = 1;
        c.uncheckedValue = 0;
    }
    cols->changed();
    resize(760, 400);
}

void TFormTypePay::FormShow()
{
    Book->FillPickLists();
    TFormBaseNSI::FormShow();
    // Runs after the base's show and on each show, so a non-administrator gets the four columns
    // both hidden and read-only.
    const bool admin = IsAdministrator();
    GridColumnSet *cols = Grid->columns();
    for (const char *f : {"TypeAddInfName", "IsCreateInvoice", "IsConfirmPay", "TypeKassaCheck"}) {
        const int i = cols->indexOfField(S(f));
        cols->edit(i).visible = admin;
        cols->edit(i).readOnly = !admin;
    }
    cols->changed();
    // Hidden for administrators too; a form without a panel of that name is left as it is.
    if (QWidget *tools = findChild<QWidget *>(S("ToolButtonsPanel")))
        tools->hide();
}

void TFormTypePay::CreateListForMode()
{
    // Any mode but 3 opens the filtered list directly, without asking the base class.
    if (ListMode == 3)
        List = CreateListByValue(3, GetParams() ? GetParams()->ModeValue : QVariant());
    else
        CreateListByFilter();
}

TPDList *TFormTypePay::CreateListByValue(int Mode, const QVariant &Value)
{
    if (Mode != 3)
        return TFormBaseNSI::CreateListByValue(Mode, Value);
    return CreateListByBoundScript(&TpdTypePayList::staticMetaObject, GetSession(), &TpdTypePay::staticMetaObject,
                                   S("CreateLikeShortName"), {S("aName")}, {Value.toString().toUpper()});
}
