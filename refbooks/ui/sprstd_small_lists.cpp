/*
 * Builds several small reference windows from tables of columns. Each window hands its table to a
 * TSmallBook, which adds the grid columns, declares the fields they need and answers the button
 * and key events. A choice from another book is written to the row's key field, not to the name
 * shown. The windows add rules of their own by wrapping the dataset's handlers, and some narrow
 * their list in mode 1 by the mode's value. Two of those fall back to the common rows when the
 * value has none.
 */
#include "sprstd_small_lists.h"
#include "form_registry.h"
#include "form_services.h"
#include "fw_dm_object.h"
#include "fw_pd_list_dataset.h"
#include "grid_view.h"
#include "refbooks_constants.h"
#include "sprstd_grid_helpers.h"
#include "veltra_error.h"
#include <QKeyEvent>

namespace {

// Meant for field names, which are plain Latin text; Cyrillic captions would be garbled by
// fromLatin1.
QString S(const char *Text) { return QString::fromLatin1(Text); }

// Without parameters the result is an invalid variant, which the callers' toLongLong turns into 0.
QVariant modeValue(TFormBaseCxGrid *W) { return W->GetParams() ? W->GetParams()->ModeValue : QVariant(); }

// The names of the pick property Property of the class T, in their order.
template <class T> std::function<QStringList()> pickNames(TPickObject *(T::*Property)())
{
    // The names are read from a throwaway object, so neither a row nor a session is needed, but T
    // must have a default constructor. The object is made when the function is called, not when
    // the column table is built.
    return [Property] {
        T prototype;
        return (prototype.*Property)()->Names();
    };
}

} // namespace

// The window is the QObject parent and so deletes the book with itself. Grid and FDataset are used
// at once, so they must exist before the book is made.
TSmallBook::TSmallBook(TFormBaseCxGrid *Window, const QList<TSmallBookColumn> &Columns)
    : QObject(Window), m_window(Window), m_columns(Columns)
{
    GridColumnSet *cols = Window->Grid->columns();
    for (const TSmallBookColumn &c : Columns) {
        GridColumn col = BookColumn(c.Field, c.Caption, c.Width, c.ReadOnly, c.Visible);
        col.maxLength = c.MaxLength;
        // A column with a book shows a name but stores a key: "OrgPoluh.Name" gets the button,
        // while OrgPoluhId is declared to take the choice. The lookup before AddField keeps a key
        // field that is already there from being declared twice.
        if (c.Book) {
            col.editorKind = GridEditorKind::Button;
            if (!Window->FDataset->FindField(S(c.KeyField)))
                Window->FDataset->AddField(S(c.KeyField), FieldType::LargeInt);
        } else if (c.PickItems) {
            col.editorKind = GridEditorKind::Pick;
            // The chosen name is written through into the pick value.
            Window->FDataset->AddField(S(c.Field), FieldType::String, 0, 1);
        }
        cols->addColumn(col);
    }
    // A declared key field leaves only declared fields: every column's is.
    declareColumnFields(Window);
    // The clicked position is turned into a field name at the moment of the click, so Choose does
    // not depend on the order of the column table.
    connect(Window->Grid, &GridView::editButtonClicked, this,
            [this](int, int Column, int) { Choose(m_window->Grid->columns()->at(Column).fieldName); });
    // Backspace or Delete in a chooser column of an edited row clears the choice.
    auto previous = Window->OnKeyDown;
    // ClearByKeys is read at each key press, so a window can set it after building the book, as
    // TFormCurrier does. ClearCurrent stands last in the condition because it changes the row: it
    // may run only for the two keys. When it refuses, the key goes on to the earlier handler, or
    // counts as unhandled if there is none.
    Window->OnKeyDown = [this, previous](QKeyEvent *Event) {
        if (ClearByKeys && (Event->key() == Qt::Key_Delete || Event->key() == Qt::Key_Backspace) && ClearCurrent())
            return true;
        return previous ? previous(Event) : false;
    };
}

// Case is ignored in the comparison. The pointer leads into m_columns and is null for a field that
// is not in the table.
const TSmallBookColumn *TSmallBook::column(const QString &Field) const
{
    for (const TSmallBookColumn &c : m_columns)
        if (QString::compare(S(c.Field), Field, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// Asks every pick column for its names again, so a repeated call refreshes them. The grid's
// columns are told of the change once, after all lists are in place.
void TSmallBook::FillPickLists()
{
    GridColumnSet *cols = m_window->Grid->columns();
    for (const TSmallBookColumn &c : m_columns)
        if (c.PickItems)
            cols->edit(cols->indexOf(S(c.Field))).pickItems = c.PickItems();
    cols->changed();
}

// Returns true only when a key was written. A column without a book, no current row, a read-only
// window or a dialog left without a choice all give false and leave the row as it was.
bool TSmallBook::Choose(const QString &Field)
{
    const TSmallBookColumn *c = column(Field);
    TPDObject *row = m_window->CurrentObject();
    if (!c || !c->Book || !row || m_window->ReadOnly())
        return false;
    // The value goes in as the row's present key and comes back as the chosen one. ModeValue is a
    // function called at each choice, so it gives the setting of that moment; a column without one
    // passes an empty variant.
    QVariant value = row->property(c->KeyField);
    if (!ChooseFromRefBook(QStringLiteral("ID"), value, c->Book, c->ListMode, c->ModeValue ? c->ModeValue() : QVariant()))
        return false;
    TPDListDataset *d = m_window->FDataset;
    // A row already being edited or inserted must not be put into editing again. The row is left
    // in editing afterwards; nothing is posted here.
    if (!d->Editing())
        d->Edit();
    d->FieldByName(S(c->KeyField))->SetValue(QVariant::fromValue<qint64>(value.toLongLong()));
    return true;
}

// Works only in a row already being edited, unlike Choose, which starts the editing itself, so a
// stray key in a row merely looked at changes nothing. The result tells the key handler whether
// the key was used up.
bool TSmallBook::ClearCurrent()
{
    TPDListDataset *d = m_window->FDataset;
    const int col = m_window->Grid->focusedColumn();
    if (!d->Editing() || col < 0)
        return false;
    const TSmallBookColumn *c = column(m_window->Grid->columns()->at(col).fieldName);
    if (!c || !c->Book)
        return false;
    // Key 0 stands for no choice, as in the filters for common rows.
    d->FieldByName(S(c->KeyField))->SetValue(QVariant::fromValue<qint64>(0));
    return true;
}

// Gives the rows of one value or, when it has none, the common ones, stored with 0. If value 7 has
// three rows, those three are returned; if it has none, the rows with 0 are. The two are never
// mixed.
TPDList *ListOrCommon(const QMetaObject *ListClass, const QMetaObject *PDClass, TFWObject *Session,
                      const QString &Field, TObjectID Value)
{
    std::unique_ptr<TPDList> own(
        TPDList::CreateByFilterValues(ListClass, Session, PDClass, Field, QVariant::fromValue<qint64>(Value)));
    // For value 0 the second query would be the same as the first, so even an empty list is
    // returned at once. release() hands the list to the caller; an own list that is not returned
    // is deleted on leaving.
    if (own->Count() > 0 || Value == 0)
        return own.release();
    return TPDList::CreateByFilterValues(ListClass, Session, PDClass, Field, QVariant::fromValue<qint64>(0));
}

TFormOwnerAuto::TFormOwnerAuto(QWidget *AOwner, const QString &Section) : TFormBaseEQGrid(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Владелец транспорта"));
    // An entry gives field, caption, width, read-only, visible, greatest length, book, key field,
    // list mode, mode value and pick names, in this order. The third one here thus opens book 6001
    // in list mode 0 and stores into OrgPoluhId; its name is read-only, so it changes through the
    // button.
    Book = new TSmallBook(this, {{"Automobile", "Автомобиль (гос №)", 140},
                                 {"OrgOwnerAuto", "Владелец транспорта", 180},
                                 {"OrgPoluh.Name", "Грузополучатель", 180, true, true, 0, 6001, "OrgPoluhId", 0},
                                 {"Owner", "Пользователь", 80, true, false},
                                 {"ChangeTime", "Время изменения", 120, true, false}});
    resize(640, 400);
}

void TFormOwnerAuto::CreateListForMode()
{
    if (ListMode != 1)
        return TFormBaseEQGrid::CreateListForMode();
    // An organisation without rows of its own gets the common ones, so the list can hold rows
    // whose OrgPoluhId is 0 and not the value asked for.
    List = ListOrCommon(&TpdOwnerAutoList::staticMetaObject, &TpdOwnerAuto::staticMetaObject, GetSession(),
                        QStringLiteral("OrgPoluhId"), modeValue(this).toLongLong());
}

TFormTypeDostavka::TFormTypeDostavka(QWidget *AOwner, const QString &Section) : TFormBaseEQGrid(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Типы доставки"));
    Book = new TSmallBook(this, {{"Kod", "Код", 80, false, true, 250},
                                 {"Name", "Название", 200},
                                 {"Owner", "Пользователь", 80, true, false},
                                 {"ChangeTime", "Время изменения", 120, true, false}});
    auto post = FDataset->BeforePost;
    // The code is put into capitals before the earlier handler runs, so that handler sees the
    // final value: "ab1" is posted as "AB1".
    FDataset->BeforePost = [this, post](TDataSet *D) {
        if (auto *t = qobject_cast<TpdTypeDostavka *>(FDataset->CurrentObject()))
            t->SetKod(t->Kod().toUpper());
        if (post)
            post(D);
    };
    resize(480, 360);
}

TFormCurrier::TFormCurrier(QWidget *AOwner, const QString &Section) : TFormBaseDBGrid(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Транспортные средства"));
    // The carriers offered are the group the user (else everybody) set for them.
    auto carriers = [] { return QVariant(GetUserConstValueOrCommon(QStringLiteral("TFormTourOrderDlg_CurrierID"))); };
    // Both mode values are functions, so the carrier setting is read anew at each choice and a
    // change counts without reopening the window. The route comes from book 1000 in list mode 1
    // with the value TRANSFER_EXT.
    Book = new TSmallBook(this, {{"Org.Name", "Перевозчик", 160, true, true, 0, 6001, "OrgId", 1, carriers},
                                 {"OwnerAuto", "Владелец", 140, false, true, 200},
                                 {"Auto", "Марка ", 100},
                                 {"Num", "Гос. Номер", 90},
                                 {"Info", "Описание", 160, false, true, 200},
                                 {"BaseNsiCurrierType.Name", "Маршрут", 140, true, true, 160, 1000,
                                  "BaseNsiCurrierTypeID", 1, [] { return QVariant(QStringLiteral("TRANSFER_EXT")); }}});
    Book->ClearByKeys = true;
    resize(820, 400);
}

void TFormCurrier::CreateListForMode()
{
    if (ListMode != 1)
        return TFormBaseDBGrid::CreateListForMode();
    // The filter is exact: a route type without vehicles gives an empty list, with no fall back to
    // common rows.
    List = TPDListCreate<TpdCurrierList>::ByFilterValues(GetSession(), QStringLiteral("BaseNsiCurrierTypeID"),
                                                         QVariant::fromValue<qint64>(modeValue(this).toLongLong()));
}

TFormEmployesSalaryFrez::TFormEmployesSalaryFrez(QWidget *AOwner, const QString &Section)
    : TFormBaseDBGrid(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Нерабочие дни"));
    Book = new TSmallBook(this, {{"DatBeg", "С", 80},
                                 {"DatEnd", "По", 80},
                                 {"Employes.Name", "Сотрудник", 200, true, true, 0, 6003, "EmployesId"},
                                 {"Info", "Примечание", 200}});
    auto created = FDataset->OnNewRecord;
    FDataset->OnNewRecord = [this, created](TDataSet *D) {
        if (created)
            created(D);
        // In mode 1 the list holds one employee's days, so a new row takes that employee; with
        // another key it would not match the list's own filter. This comes after the earlier
        // handler and so overrides an employee set there.
        auto *f = qobject_cast<TpdEmployesSalaryFrez *>(FDataset->CurrentObject());
        if (f && ListMode == 1)
            f->SetEmployesId(modeValue(this).toLongLong());
    };
    resize(640, 400);
}

void TFormEmployesSalaryFrez::CreateListForMode()
{
    if (ListMode != 1)
        return TFormBaseDBGrid::CreateListForMode();
    // The same value that OnNewRecord gives to new rows, so added days belong to the list they
    // were entered in.
    List = TPDListCreate<TpdEmployesSalaryFrezList>::ByFilterValues(
        GetSession(), QStringLiteral("EmployesId"), QVariant::fromValue<qint64>(modeValue(this).toLongLong()));
}

TFormObjectPriobretenia::TFormObjectPriobretenia(QWidget *AOwner, const QString &Section)
    : TFormBaseNSI(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Цель приобретения"));
    Book = new TSmallBook(this, {{"Kod", "Код", 60},
                                 {"Name", "Наименование", 200},
                                 {"Info", "Примечание", 200},
                                 {"Org.Name", "Организация", 180, true, true, 0, 6001, "OrgId"}});
    resize(700, 400);
}

void TFormObjectPriobretenia::CreateListForMode()
{
    if (ListMode != 1)
        return TFormBaseNSI::CreateListForMode();
    // The purposes of the organisation given or, if it has none, those stored with OrgId 0.
    List = ListOrCommon(&TpdObjectPriobreteniaList::staticMetaObject, &TpdObjectPriobretenia::staticMetaObject,
                        GetSession(), QStringLiteral("OrgId"), modeValue(this).toLongLong());
}

TFormKursType::TFormKursType(QWidget *AOwner, const QString &Section) : TFormBaseDBGrid(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Типы курсов"));
    // The operation columns have book 0 and no key field, so neither Choose nor ClearCurrent
    // touches them; the names in the last place make them pick lists. The currency is the one
    // column here chosen from a book.
    Book = new TSmallBook(this, {{"Name", "Название", 160},
                                 {"Currency.Kod", "Валюта", 60, true, true, 0, 6009, "CurrencyID"},
                                 {"Kod", "Код", 60},
                                 {"Task", "Задача", 100},
                                 {"TypeOper.Name", "Тип операции", 100, false, true, 0, 0, nullptr, -100, {},
                                  pickNames(&TpdKursType::TypeOper)},
                                 {"TypeOperFin.Name", "Продажа/Покупка", 110, false, true, 0, 0, nullptr, -100, {},
                                  pickNames(&TpdKursType::TypeOperFin)},
                                 {"Info", "Примечание", 160}});
    // Rate types are chosen by their names: a nameless one is never stored.
    auto post = FDataset->BeforePost;
    // A name of spaces alone counts as empty. The exception leaves before the earlier handler is
    // called, so that handler never sees a nameless row.
    FDataset->BeforePost = [this, post](TDataSet *D) {
        if (auto *t = qobject_cast<TpdKursType *>(FDataset->CurrentObject()); t && t->Name().trimmed().isEmpty())
            throw EVeltraError(QStringLiteral("Укажите название типа курса"));
        if (post)
            post(D);
    };
    resize(820, 400);
}

TFormCourseTypeTask::TFormCourseTypeTask(QWidget *AOwner, const QString &Section) : TFormBaseDBGrid(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Настройка курсов"));
    // The rate type is chosen from book 6065 and stored in KursTypeId, while the operation is
    // picked from a fixed list of names.
    Book = new TSmallBook(this, {{"Task", "Задача", 120},
                                 {"TypeOper.Name", "Тип операции", 110, false, true, 0, 0, nullptr, -100, {},
                                  pickNames(&TpdCourseTypeTask::TypeOper)},
                                 {"KursType.Name", "Тип курса", 160, true, true, 0, 6065, "KursTypeId"}});
    resize(520, 360);
}

// Each class is registered together with a name for it. For TFormCurrier alone that name differs
// from the title its constructor sets.
void registerSmallListForms()
{
    RegisterFormClass(TFormClassOf<TFormOwnerAuto>(), QStringLiteral("Владелец транспорта"));
    RegisterFormClass(TFormClassOf<TFormTypeDostavka>(), QStringLiteral("Типы доставки"));
    RegisterFormClass(TFormClassOf<TFormCurrier>(), QStringLiteral("Перевозчик"));
    RegisterFormClass(TFormClassOf<TFormEmployesSalaryFrez>(), QStringLiteral("Нерабочие дни"));
    RegisterFormClass(TFormClassOf<TFormObjectPriobretenia>(), QStringLiteral("Цель приобретения"));
    RegisterFormClass(TFormClassOf<TFormKursType>(), QStringLiteral("Типы курсов"));
    RegisterFormClass(TFormClassOf<TFormCourseTypeTask>(), QStringLiteral("Настройка курсов"));
}
