/*
 * Defines the list windows for works, kinds of services, price types, service rates, prices and
 * discounts, together with the price document, its dialog and its print form. Most windows
 * describe their columns in a TSmallBook table, build their list from the parameters' ModeValue
 * and fill the pick lists before the base class shows them. The works window also hosts a
 * discounts window through an adapter, which writes the current work's ID into parameters that
 * both share and then reloads the discounts. Changes to those discounts are committed at once.
 */
#include "fin_ent_price_windows.h"
#include "report_print_ids.h"
#include "dataset.h"
#include "fw_dm_object.h"
#include "fin_money_dlg_controls.h"
#include "fin_print_rows.h"
#include "dataset_model.h"
#include "flow_dialog_forms.h"
#include "form_registry.h"
#include "frx_report.h"
#include "fw_bin.h"
#include "fw_pd_list_dataset.h"
#include "grid_view.h"
#include "sprstd_grid_helpers.h"
#include "sprstd_small_lists.h"
#include "sys_functions.h"
#include <QAction>
#include <QBuffer>
#include <QApplication>
#include <QSet>
#include <QFormLayout>
#include <algorithm>

using namespace finui;

namespace {
// Gives the variant an explicit 64-bit type, so IDs are passed on alike whatever integer type the
// caller had.
QVariant id(qint64 Value) { return QVariant::fromValue<qint64>(Value); }

// Fields without a column are skipped, so a caller may name columns that a window lacks. The grid
// is told once, after the whole list.
void showColumns(TFormBaseCxGrid *W, std::initializer_list<const char *> Fields, bool Visible)
{
    GridColumnSet *cols = W->Grid->columns();
    for (const char *f : Fields)
        if (const int i = cols->indexOfField(S(f)); i >= 0)
            cols->edit(i).visible = Visible;
    cols->changed();
}

void removeColumns(TFormBaseCxGrid *W, std::initializer_list<const char *> Fields)
{
    // Each index is looked up afresh because a removal shifts the columns behind it; indexes
    // collected beforehand would point at the wrong ones.
    GridColumnSet *cols = W->Grid->columns();
    for (const char *f : Fields)
        if (const int i = cols->indexOfField(S(f)); i >= 0)
            cols->removeColumn(i);
    cols->changed();
}

// The current row's object of a list window.
template <class T> T *currentRow(TFormBaseCxGrid *W) { return qobject_cast<T *>(W->FDataset->CurrentObject()); }
} // namespace

// ---- works

TFormFinEntRaboty::TFormFinEntRaboty(QWidget *AOwner, const QString &Section) : TFormBaseNSI(AOwner, Section)
{
    setWindowTitle(S("Работы (услуги)"));
    // An entry may end with a reference book number and a key field, as with 7011 and EdizID: the
    // column shows the name while the choice is kept in the key.
    Book = new TSmallBook(this, {{"Kod", "Код", 70},
                                 {"Name", "Наименование", 220},
                                 {"ShortName", "Краткое", 120},
                                 {"Ediz.NameShort", "Ед. изм.", 60, true, true, 0, 7011, "EdizID"},
                                 {"FinEntTypeRaboty.Name", "Тип услуги", 140, true, true, 0, 18000, "FinEntTypeRabotyId"}});
    Grid->columns()->addColumn(CheckColumn("IsReg", "Регистрация", 70));
    Grid->columns()->changed();
    // The check column is added outside the Book table, so its field has to be declared by hand.
    FDataset->AddField(S("IsReg"), FieldType::Integer);
    // The adapter is created in FormShow, once the window has been shown by its base.
    Discounts = nullptr;
    resize(760, 560);
}

// The text is a fragment to be appended to an existing condition, which is why it begins with
// "and". Tree administrators get no restriction.
QString TFormFinEntRaboty::OwnFilter() const { return IsTreeAdmin(Tree) ? QString() : S(" and is_reg=1 "); }

QString TFormFinEntRaboty::GetFilterSQL()
{
    QString sql = TFormBaseNSI::GetFilterSQL();
    const QString own = OwnFilter();
    if (own.isEmpty())
        return sql;
    // The fragment needs something in front of it. An empty base filter gives "0=0 and is_reg=1 ",
    // and a base filter of "kod=5" gives "kod=5 and is_reg=1 ".
    return sql.trimmed().isEmpty() ? S("0=0") + own : sql + own;
}

// The search text is upper-cased here before it goes to the script, and the registered-works
// restriction is handed over separately so that this list obeys it too.
void TFormFinEntRaboty::CreateListForMode()
{
    const QString value = GetParams() ? GetParams()->ModeValue.toString() : QString();
    List = CreateListByBoundScript(&TpdFinEntRabotyList::staticMetaObject, GetSession(),
                                   &TpdFinEntRaboty::staticMetaObject, S("CreateLikeShortName"),
                                   {S("aShortName"), S("aFilter")}, {value.toUpper(), OwnFilter()});
}

void TFormFinEntRaboty::FormShow()
{
    Book->FillPickLists();
    TFormBaseNSI::FormShow();
    // The window can be shown more than once, but the adapter connects signals and adds a panel,
    // so it is made the first time only.
    if (!Discounts)
        Discounts = new TFormFinEntDiscountAdapter(this);
    // In this mode the short name is the one column of the Book table left in view.
    if (ListMode == 2)
        showColumns(this, {"Kod", "Name", "Ediz.NameShort", "FinEntTypeRaboty.Name", "IsReg"}, false);
}

// ---- the discounts of a work

TFormFinEntDiscountRef::TFormFinEntDiscountRef(QWidget *AOwner, const QString &Section) : TFormBaseDBGrid(AOwner, Section)
{
    setWindowTitle(S("Скидки работы"));
    Book = new TSmallBook(this, {{"FinDiscountType.Percent", "%", 60, true},
                                 {"Kol", "Кол-во", 70},
                                 {"FinDiscountType.Description", "Описание", 200, true, false},
                                 {"FinDiscountType.DiscountType.Name", "Тип ", 90, true, false},
                                 {"FinDiscountType.PSum", "Сумма", 90, true, false}});
    // These two keys have no columns, yet InsertRow writes them through the dataset, so they must
    // exist as fields.
    FDataset->AddField(S("FinDiscountTypeId"), FieldType::LargeInt);
    FDataset->AddField(S("FinEntRabotyId"), FieldType::LargeInt);
    // The inherited insert handler is removed first; otherwise one click would run both it and
    // InsertRow.
    aInsert->disconnect(this);
    connect(aInsert, &QAction::triggered, this, [this] { RunGuarded([this] { InsertRow(); }); });
    // Every change is the user's at once.
    for (TDataSet::TDataSetEvent *e : {&FDataset->AfterPost, &FDataset->AfterDelete}) {
        // The earlier handler is copied before the event is replaced, and the new one calls it
        // first. Overwriting the event without this would drop the base window's own reaction.
        auto previous = *e;
        *e = [this, previous](TDataSet *D) {
            if (previous)
                previous(D);
            // The commit comes after the earlier handler, so that whatever it writes is included.
            GetSession()->Commit();
        };
    }
}

// Read from the parameters at each call, because the adapter changes ModeValue as the user moves
// through the works. Without parameters the result is 0, meaning no work.
TObjectID TFormFinEntDiscountRef::WorkID() const { return GetParams() ? GetParams()->ModeValue.toLongLong() : 0; }

void TFormFinEntDiscountRef::CreateListForMode()
{
    List = TPDList::CreateWhere(&TpdFinEntDiscountRefList::staticMetaObject, GetSession(),
                                &TpdFinEntDiscountRef::staticMetaObject,
                                S("fin_ent_raboty_id = %1").arg(WorkID()));
}

void TFormFinEntDiscountRef::InsertRow()
{
    // With no work selected there is nothing for the discount to belong to, so nothing is
    // inserted.
    if (ReadOnly() || WorkID() == 0)
        return;
    QVariant type;
    // The discount type is chosen before a row is created, so cancelling the choice leaves no
    // half-filled row behind.
    if (!ChooseFromRefBook(S("ID"), type, 19137, 3, QVariantList{3, id(WorkID())}))
        return;
    InsertExecute(false);
    // Fields can be set only while the dataset is in an editing state, so it is put into one if
    // the insert did not leave it there.
    if (!FDataset->Editing())
        FDataset->Edit();
    // The chooser may return more than one value; the first is taken.
    FDataset->FieldByName(S("FinDiscountTypeId"))->SetValue(id(firstChosen(type).toLongLong()));
    FDataset->FieldByName(S("FinEntRabotyId"))->SetValue(id(WorkID()));
    // Posting triggers the AfterPost handler set in the constructor, which commits the new row.
    FDataset->Post();
}

namespace {
// The discounts window, its parameters set before it is first shown (the adapter takes them).
TFormFinEntDiscountRef *makeDiscounts(TFormFinEntRaboty *Works)
{
    auto *w = new TFormFinEntDiscountRef(Works, S("FRAME"));
    w->ButtonPanel->hide();
    // Resets the window type to a plain child widget, so that it can sit inside the works window
    // instead of floating as a window of its own.
    w->setWindowFlags(Qt::Widget);
    auto *params = new TParamsDBGrid;
    // Session and tree are those of the catalogue, so the discounts are read and committed in the
    // same session as the works.
    params->Session = Works->GetSession();
    params->Tree = Works->Tree;
    params->ListMode = 1;
    // No work is selected until RefreshDetail writes a real ID here.
    params->ModeValue = id(0);
    w->SetParams(params);
    return w;
}
} // namespace

TFormFinEntDiscountAdapter::TFormFinEntDiscountAdapter(TFormFinEntRaboty *Works)
    : TFormCxFrameAdapter(Works, makeDiscounts(Works))
{
    // The second widget of the outer panel is taken to be the window made by makeDiscounts, and
    // the cast relies on that order.
    Window = static_cast<TFormFinEntDiscountRef *>(OuterPanel->widget(1));
    // From here on the adapter owns the parameters while the window keeps using them, so a value
    // written through m_params is what the window reads.
    m_params.reset(Window->GetDBParams());
    // The catalogue's keys that the discounts window also has give way to
    // it while the focus is inside it, or neither would answer.
    QSet<QKeySequence> own;
    for (QAction *a : Window->actions())
        for (const QKeySequence &k : a->shortcuts())
            own.insert(k);
    for (QAction *a : ListForm->actions())
        for (const QKeySequence &k : a->shortcuts())
            if (own.contains(k)) {
                // The action's present context is remembered, so that it can be put back exactly.
                // One matching key is enough, hence the break, which also keeps an action from
                // being listed twice.
                m_shared.append({a, a->shortcutContext()});
                break;
            }
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *Now) {
        // When the application loses focus, Now is null; that counts as outside, and the
        // catalogue's shortcuts return to their own contexts.
        const bool inside = Now && Window && Window->isAncestorOf(Now);
        for (const auto &[action, context] : m_shared)
            if (action)
                action->setShortcutContext(inside ? Qt::WidgetShortcut : context);
    });
    // The discounts belong to the catalogue: shown until the user hides them.
    if (!ShowItem->isChecked() && !(ListForm->Storage() && ListForm->Storage()->Value(checkedKey()).isValid()))
        ShowItem->trigger();
}

// The parameters are freed along with the adapter, so a surviving window must not keep its pointer
// to them.
TFormFinEntDiscountAdapter::~TFormFinEntDiscountAdapter()
{
    // The window may outlive the adapter while the catalogue is taken apart.
    if (Window)
        Window->SetParams(nullptr);
}

void TFormFinEntDiscountAdapter::RefreshDetail()
{
    // Nothing is read while the discounts are hidden, which spares a query for each step through
    // the works.
    if (!ShowItem->isChecked())
        return;
    // An empty or absent grid model counts as work 0, so the discounts of the last work do not
    // stay on screen.
    const TObjectID work = ListForm->GridModel() && ListForm->GridModel()->rowCount() > 0 ? ListForm->CurrentRowID() : 0;
    // The reload is skipped when the same work is already loaded. Comparing the ID alone would not
    // do, since the window may not have read its list yet.
    if (m_params->ModeValue.toLongLong() == work && Window->Ready && Window->List)
        return;
    // The value is stored even if the window is not ready, so that the work is known when it does
    // load.
    m_params->ModeValue = id(work);
    if (Window->Ready)
        Window->LoadData();
}

// ---- kinds of services

TFormFinEntTypeRaboty::TFormFinEntTypeRaboty(QWidget *AOwner, const QString &Section) : TFormBaseNSI(AOwner, Section)
{
    setWindowTitle(S("Виды оказываемых услуг"));
    Book = new TSmallBook(this, {{"Name", "Наименование", 200},
                                 {"FinDiscountType.Description", "Тип скидки", 160, true, true, 0, 19137,
                                  "FinDiscountTypeId"}});
    // The three flags are check columns outside the Book table, so each needs a column here and an
    // integer field below.
    GridColumnSet *cols = Grid->columns();
    cols->addColumn(CheckColumn("Discount1", "Скидка Физ.лицам", 90));
    cols->addColumn(CheckColumn("Discount2", "Скидка за тираж", 90));
    cols->addColumn(CheckColumn("Extra", "Наценка", 70));
    cols->changed();
    for (const char *f : {"Discount1", "Discount2", "Extra"})
        FDataset->AddField(S(f), FieldType::Integer);
}

void TFormFinEntTypeRaboty::FormShow()
{
    Book->FillPickLists();
    TFormBaseNSI::FormShow();
}

// ---- price types

TFormFinEntTypeCost::TFormFinEntTypeCost(QWidget *AOwner, const QString &Section) : TFormBaseNSI(AOwner, Section)
{
    setWindowTitle(S("Тип цены"));
    // The price kind is picked from a fixed list of three names supplied by the function, whereas
    // the group comes from reference book 6004.
    Book = new TSmallBook(this, {{"Name", "Наименование", 180},
                                 {"Info", "Примечание", 180},
                                 {"TypeCost.Name", "Тип", 90, false, true, 0, 0, nullptr, -100, {},
                                  [] { return QStringList{S("Опт"), S("Мелкий опт"), S("Розница")}; }},
                                 {"OrgTree.Name", "Группа", 140, true, true, 0, 6004, "OrgTreeID"},
                                 {"PercentUp", "% наценки", 70}});
    Grid->columns()->addColumn(CheckColumn("IsBase", "Базовая", 60));
    Grid->columns()->changed();
    FDataset->AddField(S("IsBase"), FieldType::Integer);
}

void TFormFinEntTypeCost::CreateListForMode()
{
    // Without parameters the organisation is 0, which is still passed to the script.
    const qint64 org = GetParams() ? GetParams()->ModeValue.toLongLong() : 0;
    List = CreateListByBoundScript(&TpdFinEntTypeCostList::staticMetaObject, GetSession(),
                                   &TpdFinEntTypeCost::staticMetaObject, S("CreateByOrgID"), {S("aOrgID")}, {org});
}

void TFormFinEntTypeCost::FormShow()
{
    // The pick lists are filled while the columns are complete; the chooser form removes some of
    // them just below, ahead of the base show.
    Book->FillPickLists();
    // As a chooser only the names and groups matter.
    if (!IsMDIChild())
        removeColumns(this, {"Info", "PercentUp", "IsBase", "TypeCost.Name"});
    TFormBaseNSI::FormShow();
}

TFormFinTypeCost::TFormFinTypeCost(QWidget *AOwner, const QString &Section) : TFormBaseNSI(AOwner, Section)
{
    setWindowTitle(S("Типы цен"));
    // The time of change is shown but cannot be edited.
    Book = new TSmallBook(this, {{"Name", "Наименование", 200}, {"ChangeTime", "Изменен", 110, true, false}});
}

void TFormFinTypeCost::FormShow()
{
    Book->FillPickLists();
    TFormBaseNSI::FormShow();
}

TFormFinUslugiCost::TFormFinUslugiCost(QWidget *AOwner, const QString &Section) : TFormBaseEQGrid(AOwner, Section)
{
    setWindowTitle(S("Расценки за услуги"));
    // The code, currency and price type are chosen from books and kept in their key fields. The
    // name, unit and VAT rate are read through the chosen service, so they follow the code column
    // and are not entered.
    Book = new TSmallBook(this, {{"Uslugi.Kod", "Код", 70, true, true, 0, 12034, "UslugiId"},
                                 {"Uslugi.Name", "Наименование", 200, true},
                                 {"Uslugi.EdIz.NameShort", "Ед.изм.", 60, true},
                                 {"Uslugi.PercentNDS", "% НДС", 50, true},
                                 {"Currency.Kod", "Вал.", 50, true, true, 0, 6009, "CurrencyId"},
                                 {"CostCur", "Цена", 90},
                                 {"TypeCost.Kod", "Тип цены", 90, true, true, 0, 12033, "TypeCostId"},
                                 {"ChangeTime", "Изменен", 110, true},
                                 {"Owner", "Владелец", 80, true}});
}

void TFormFinUslugiCost::FormShow()
{
    Book->FillPickLists();
    TFormBaseEQGrid::FormShow();
}

// ---- the price list

TFormFinEntPrice::TFormFinEntPrice(QWidget *AOwner, const QString &Section) : TFormBaseDBGrid(AOwner, Section)
{
    setWindowTitle(S("Прайс - лист"));
    Book = new TSmallBook(this, {{"FinEntRaboty.Kod", "Код", 70, true},
                                 {"FinEntRaboty.Name", "Наименование работы", 220, true},
                                 {"FinEntRaboty.FinEntTypeRaboty.Name", "Тип работы", 140, true},
                                 {"Ediz.NameShort", "Ед изм", 60, true},
                                 {"CostNde", "Цена без НДС", 90, true},
                                 {"PercentNds", "% НДС", 50, true},
                                 {"PsumNds", "Сумма НДС", 90, true},
                                 {"PsumSNds", "Цена с НДС", 90, true},
                                 {"DatEnd", "Действует по", 90, true}});
    // Applied at construction and again in FormShow after the base has run.
    SetListReadOnly(true);
}

void TFormFinEntPrice::FormShow()
{
    TFormBaseDBGrid::FormShow();
    // The prices come from the price documents only.
    SetListReadOnly(true);
    // The actions are switched off as well as the list, so neither menu nor shortcut starts an
    // edit.
    for (QAction *a : {aInsert, aCopy, aDelete, aEdit})
        a->setEnabled(false);
}

// ---- price documents

TFormFinEntPriceDoc::TFormFinEntPriceDoc(QWidget *AOwner, const QString &Section) : TFormFlowDocNumDat(AOwner, Section)
{
    setWindowTitle(S("Прейскурант цен"));
    GridColumnSet *cols = Grid->columns();
    // The base window may already have a number column. In that case only its caption changes;
    // adding another would show the number twice.
    if (const int num = cols->indexOfField(S("Num")); num >= 0)
        cols->edit(num).caption = S("Приказ №");
    else
        cols->addColumn(BookColumn("Num", "Приказ №", 70, true));
    cols->addColumn(BookColumn("DatBeg", "Прейскурант действует с", 110, true));
    cols->changed();
    // Called after both columns are in place, so that the new ones are covered as well.
    declareColumnFields(this);
}

TFormFinEntPriceDocDlg::TFormFinEntPriceDocDlg(QWidget *AOwner, const QString &Section)
    : TFormFlowDocNumDatDlg(AOwner, Section)
{
    setWindowTitle(S("Прейскурант цен"));
    auto *head = static_cast<QFormLayout *>(Dlg->PanelHead->layout());
    // The number edit sits inside a container, and the layout knows its row by that container,
    // hence parentWidget. If no label is found, the inherited caption stays.
    if (auto *label = qobject_cast<QLabel *>(head->labelForField(Doc->edNum->parentWidget())))
        label->setText(S("Приказ №"));
    edDatBeg = new TqdlDBDateEdit(Dlg->PanelHead);
    edDatBeg->setObjectName(S("edDatBeg"));
    head->addRow(S("Действует с"), edDatBeg);
    Bind(edDatBeg, S("DatBeg"));
    // The control shows Pdr.Name while the choice is kept in PdrId, so the binding and the key
    // field differ on purpose.
    edpPdr = chooser(Dlg->PanelHead, "edpPdr", "PdrId", 6002);
    head->addRow(S("Подразделение"), edpPdr);
    Bind(edpPdr, S("Pdr.Name"));
    // The grid's rows are the document's lines: their fields take the lines' types.
    declareRowFields(this, &TpdFinEntPriceLine::staticMetaObject,
                     {S("FinEntRaboty.Kod"), S("FinEntRaboty.Name"), S("FinEntRaboty.FinEntTypeRaboty.Name"),
                      S("FinEntRaboty.Ediz.NameShort"), S("CostNde"), S("PercentNds"), S("PsumNds"), S("PsumSNds")});
    // Choosing a code from book 18001 sets the work, and the name, type and unit follow from it as
    // read-only columns. The price and VAT rate are entered; the VAT amount and the price with VAT
    // are not.
    Book = new TSmallBook(this, {{"FinEntRaboty.Kod", "Код", 70, true, true, 0, 18001, "FinEntRabotyId"},
                                 {"FinEntRaboty.Name", "Работа", 220, true},
                                 {"FinEntRaboty.FinEntTypeRaboty.Name", "Тип работы", 140, true},
                                 {"FinEntRaboty.Ediz.NameShort", "Ед изм", 60, true},
                                 {"CostNde", "Цена", 90},
                                 {"PercentNds", "% НДС", 50},
                                 {"PsumNds", "Сумма НДС", 90, true},
                                 {"PsumSNds", "Цена с НДС", 90, true}});
    // The link to the document has no column, so its field is declared separately.
    FDataset->AddField(S("DocId"), FieldType::LargeInt);
    resize(820, 520);
}

void TFormFinEntPriceDocDlg::FormShow()
{
    // The pick lists must be ready before the base class shows the grid.
    Book->FillPickLists();
    TFormFlowDocNumDatDlg::FormShow();
}

// ---- the price document's print form

TFormFinEntPriceDocReport::TFormFinEntPriceDocReport(QWidget *AOwner, const QString &Section)
    : TFormBaseReport(AOwner, Section)
{
    // These paths are the fields offered to the template for each line. The document's own fields
    // are declared on FDataset below, so the report has two sources, one for the head and one for
    // the lines.
    QStringList fields;
    for (const char *f : {"CostNde", "PercentNds", "PsumNds", "PsumSNds", "FinEntRaboty.Kod", "FinEntRaboty.Name",
                          "FinEntRaboty.Ediz.NameShort", "FinEntRaboty.FinEntTypeRaboty.Kod",
                          "FinEntRaboty.FinEntTypeRaboty.Name"})
        fields << QString::fromLatin1(f);
    // The data source name is what a template refers to, and FormShow looks the source up by it;
    // changing it here breaks templates that use it.
    m_lines = std::make_shared<TFinPrintRows>(S("frDBDataSetLines"), fields);
    setWindowTitle(S("Прейскурант"));
    FDataset->AddField(S("ID"), FieldType::LargeInt);
    FDataset->AddField(S("Dat"), FieldType::DateTime);
    FDataset->AddField(S("Num"), FieldType::Float);
    FDataset->AddField(S("DatBeg"), FieldType::DateTime);
    FDataset->AddField(S("Pdr.Name"), FieldType::String);
}

void TFormFinEntPriceDocReport::FillPrintList()
{
    // The caller may pass one ID or a list of them, and a list is reduced to its first entry. An
    // empty list gives an invalid variant, which reads as 0, so no document is loaded.
    const QVariant first = DocIds.typeId() == QMetaType::QVariantList ? DocIds.toList().value(0) : DocIds;
    // Held by the smart pointer until it is handed to ReportList, so that the list is freed if
    // loading the document throws.
    std::unique_ptr<TPDList> list(TPDList::CreateFor(GetPDListClass(), GetSession(), GetPDClass(), nullptr));
    TpdFinEntPriceDoc *doc = nullptr;
    if (first.toLongLong() != 0)
        doc = qobject_cast<TpdFinEntPriceDoc *>(TPDObject::CreateById(GetPDClass(), list.get(), first.toLongLong()));
    // The document was created in this list, so the list is handed on and not freed: the lines
    // below are still read from the document.
    ReportList.reset(list.release());
    // The lines by work code, then name.
    QList<TPDObject *> rows;
    // Without a document the loop does not run and Fill gets no rows, which also clears lines from
    // an earlier call.
    for (int i = 0; doc && i < doc->Lines()->Count(); ++i)
        rows << doc->Lines()->Items(i);
    const auto key = [](QObject *O) {
        // Both parts of the key are compared as text, so code "10" sorts before code "9". The name
        // decides only between equal codes.
        return std::pair{TFinPrintRows::PathValue(O, S("FinEntRaboty.Kod")).toString(),
                         TFinPrintRows::PathValue(O, S("FinEntRaboty.Name")).toString()};
    };
    // A stable sort keeps lines with the same code and name in the order they have in the
    // document.
    std::stable_sort(rows.begin(), rows.end(), [&](TPDObject *A, TPDObject *B) { return key(A) < key(B); });
    m_lines->Fill(rows);
}

void TFormFinEntPriceDocReport::FormShow()
{
    // A template that is already loaded is not replaced by the default one.
    if (!TemplateLoaded)
        LoadDefaultTemplate();
    TfrxReport *r = frReport.get();
    LoadShippedPrintTemplate(this, r);
    // The sources are looked up by name before they are added, so showing the form again does not
    // register them twice. This happens before the base class shows the report, which needs its
    // data in place.
    if (!r->dataSource(m_lines->name())) {
        if (!r->dataSource(frDBDataSet->name()))
            r->addDataSource(frDBDataSet);
        r->addDataSource(m_lines);
    }
    TFormBaseReport::FormShow();
}

// ---- the organisations' discounts

TFormFinEntOrgDiscount::TFormFinEntOrgDiscount(QWidget *AOwner, const QString &Section) : TFormBaseDBGrid(AOwner, Section)
{
    setWindowTitle(S("Скидки"));
    // The state names come from the class itself through a function, so the column offers exactly
    // the names that the object knows.
    Book = new TSmallBook(this, {{"IsActive.Name", "Состояние", 70, false, true, 0, 0, nullptr, -100, {},
                                  [] { return TpdFinEntOrgDiscount::IsActiveNames(); }},
                                 {"OrgTree.Name", "Группа", 140, true, true, 0, 6004, "OrgTreeId"},
                                 {"Org.Name", "Организация", 180, true, true, 0, 6001, "OrgId"},
                                 {"PsumMonth", "Сумма в мес", 90},
                                 {"FinDiscountType.Percent", "Процент", 70, true, true, 0, 19137, "FinDiscountTypeId", 4,
                                  [] { return QVariant(1); }},
                                 {"Coefficient", "К-т", 50},
                                 {"DatBeg", "С", 80},
                                 {"DatEnd", "По", 80},
                                 {"ChangeTime", "Изменен", 110, true}});
    // The existing handler is kept and runs first, so the coefficient of 1 is set on top of the
    // base defaults and not overwritten by them.
    auto newRecord = FDataset->OnNewRecord;
    FDataset->OnNewRecord = [this, newRecord](TDataSet *D) {
        if (newRecord)
            newRecord(D);
        if (auto *row = currentRow<TpdFinEntOrgDiscount>(this))
            row->SetCoefficient(1);
    };
    // Which of the two columns takes Tab depends on the current row, so it is worked out again at
    // each move, after any earlier handler.
    auto scroll = FDataset->AfterScroll;
    FDataset->AfterScroll = [this, scroll](TDataSet *D) {
        if (scroll)
            scroll(D);
        UpdateOrgColumns();
    };
    aCheckDiscount = new QAction(S("Проверка скидки"), this);
    aCheckDiscount->setObjectName(S("aCheckDiscount"));
    pmMainMenu->addAction(aCheckDiscount);
    addAction(aCheckDiscount);
    connect(aCheckDiscount, &QAction::triggered, this, [this] { RunGuarded([this] { CheckDiscountExecute(); }); });
    // A choice made through a button can change the row's group or organisation without a move to
    // another row, so scrolling alone would not catch it.
    connect(Grid, &GridView::editButtonClicked, this, [this] { UpdateOrgColumns(); });
}

void TFormFinEntOrgDiscount::CreateListForMode()
{
    const qint64 org = GetParams() ? GetParams()->ModeValue.toLongLong() : 0;
    // Both scripts take the same organisation parameter; list mode 3 selects the tree variant.
    List = CreateListByBoundScript(&TpdFinEntOrgDiscountList::staticMetaObject, GetSession(),
                                   &TpdFinEntOrgDiscount::staticMetaObject,
                                   ListMode == 3 ? S("CreateByOrgIDTree") : S("CreateByOrgID"), {S("aOrgID")}, {org});
}

void TFormFinEntOrgDiscount::UpdateOrgColumns()
{
    auto *row = currentRow<TpdFinEntOrgDiscount>(this);
    GridColumnSet *cols = Grid->columns();
    const int org = cols->indexOfField(S("Org.Name")), group = cols->indexOfField(S("OrgTree.Name"));
    // An empty list has no current row, and either column may be missing; in both cases the
    // columns are left as they are.
    if (!row || org < 0 || group < 0)
        return;
    // Names are not typed here: each column stops Tab while the other is
    // empty, and its chooser button works in every row.
    const bool noGroup = row->OrgTreeId() == 0, noOrg = row->OrgId() == 0;
    GridColumn &o = cols->edit(org), &g = cols->edit(group);
    // Most moves between rows change nothing here, and leaving early avoids announcing the columns
    // to the grid on each scroll.
    if (o.tabStop == noGroup && o.readOnly == noGroup && g.tabStop == noOrg && g.readOnly == noOrg)
        return;
    o.tabStop = o.readOnly = noGroup;
    g.tabStop = g.readOnly = noOrg;
    cols->changed();
}

void TFormFinEntOrgDiscount::CheckDiscountExecute()
{
    // The check runs on the selected rows one after another; an object of another class is passed
    // over.
    ForEachSelected(QVariant(), true, true, [](TPDObject *Obj, const QVariant &) {
        if (auto *d = qobject_cast<TpdFinEntOrgDiscount *>(Obj))
            d->CheckByTurnover();
    });
    // One commit covers the whole selection, and the list is then read again to show the results.
    GetSession()->Commit();
    RefreshExecute(true);
}

void TFormFinEntOrgDiscount::FormShow()
{
    Book->FillPickLists();
    TFormBaseDBGrid::FormShow();
    // Sets the columns for the first row shown, once the base class has loaded the list.
    UpdateOrgColumns();
}

void registerFinEntPriceWindows()
{
    RegisterFormClass(TFormClassOf<TFormFinEntRaboty>(), S("Работы (услуги)"));
    RegisterFormClass(TFormClassOf<TFormFinEntDiscountRef>(), QString());
    RegisterFormClass(TFormClassOf<TFormFinEntTypeRaboty>(), S("Виды оказываемых услуг"));
    RegisterFormClass(TFormClassOf<TFormFinEntTypeCost>(), S("Тип цены"));
    RegisterFormClass(TFormClassOf<TFormFinTypeCost>(), S("Типы цен"));
    RegisterFormClass(TFormClassOf<TFormFinUslugiCost>(), S("Расценки за услуги"));
    RegisterFormClass(TFormClassOf<TFormFinEntPrice>(), S("Прайс - лист"));
    RegisterFormClass(TFormClassOf<TFormFinEntPriceDoc>(), S("Прейскурант цен"));
    RegisterDialogForm(TFormClassOf<TFormFinEntPriceDocDlg>(), S("Прейскурант цен"));
    RegisterFormClass(TFormClassOf<TFormFinEntPriceDocReport>(), QString());
    // The print form is registered a second time as a report, with a caption, besides its plain
    // registration as a form class above.
    RegisterReportForm(TFormClassOf<TFormFinEntPriceDocReport>(), S("Печатная форма прейскуранта"));
    RegisterFormClass(TFormClassOf<TFormFinEntOrgDiscount>(), S("Скидки"));
    // Qt runs post routines while the application object is being destroyed, so the unregistering
    // happens at shutdown without an explicit call.
    qAddPostRoutine(unregisterFinEntPriceWindows);
}

void unregisterFinEntPriceWindows()
{
    UnregisterFormClass(TFormClassOf<TFormFinTypeCost>());
    UnregisterFormClass(TFormClassOf<TFormFinUslugiCost>());
}
