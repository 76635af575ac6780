/*
 * Shows, edits and prints reconciliation acts: a list, a dialog with a variant for a group of
 * counterparties, and a print form. The dialog keeps the head, the turnovers and the tabs of lines
 * over lists that belong to one act; filling or clearing changes those lists, after which
 * bindLists, OpenDetails and the button state must follow. Choosing a line leads back to its
 * source document through viewDocument. The print form copies the lines into memory tables, tied
 * to the act by DocId, and gives them to the template as detail sources.
 */
#include "fin_act_sverki.h"
#include "report_print_ids.h"
#include "conventions.h"
#include "fin_settings.h"
#include "flow_dialog_forms.h"
#include "flow_operations.h"
#include "form_group_tree.h"
#include "form_registry.h"
#include "form_services.h"
#include "frx_dataset.h"
#include "frx_report.h"
#include "fw_bin.h"
#include "fw_dm_object.h"
#include "fw_pd_list_dataset.h"
#include "grid_view.h"
#include "mem_table.h"
#include "mem_table_model.h"
#include "qdl_controls.h"
#include "refbooks_constants.h"
#include "sprstd_grid_helpers.h"
#include "sprstd_script_lists.h"
#include "sys_functions.h"
#include "ui_service.h"
#include <QAction>
#include <QBuffer>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabWidget>
#include <QVBoxLayout>
#include <memory>

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }

struct Col
{
    // The index addBand returned, or 0 where the grid defines no bands of its own.
    int band;
    const char *field, *caption;
    FieldType type;
};

// Adds each field to the grid and to the dataset together, so the two can't drift apart. Float
// columns also get a number format and a sum in the footer, which shows once the caller turns the
// footer on.
void addColumns(GridView *Grid, TPDListDataset *Dataset, std::initializer_list<Col> Cols, bool ReadOnly)
{
    GridColumnSet *cols = Grid->columns();
    for (const Col &k : Cols) {
        GridColumn c = BookColumn(k.field, k.caption, k.type == FieldType::Float ? 90 : 80, ReadOnly);
        c.bandIndex = k.band;
        if (k.type == FieldType::Float) {
            c.displayFormat = S(",0.##");
            cols->addFooterItem({c.fieldName, QString(), SummaryKind::Sum, S(",0.##"), false});
        }
        cols->addColumn(c);
        Dataset->AddField(c.fieldName, k.type);
    }
}

int addBand(GridView *Grid, const char *Caption)
{
    GridBand b;
    b.caption = S(Caption);
    return Grid->columns()->addBand(b);
}

// Opens the document DocID of the process for viewing; nothing for a 0.
void viewDocument(TDMSession *Session, TObjectID ProcessID, TObjectID DocID)
{
    if (ProcessID == 0 || DocID == 0)
        return;
    TProcOperationsDoc ops;
    ops.FastMode = true;
    ops.Session = Session;
    ops.Operation = foView;
    ops.ProcessInID = ProcessID;
    ops.DocID = DocID;
    ops.KeepOpen = true;
    ops.Execute();
}

// The values of Fields (property paths) of the objects of List as a table;
// DocId ties each row to its act. A field takes the kind of its first
// value; dates (properties typed so by their class) become date-times.
std::unique_ptr<MemTable> tableOf(TPDList *List, const QStringList &Fields, TObjectID DocId)
{
    QList<QVariantList> rows;
    // A type is settled while the rows are read, so the rows are gathered first and the table is
    // built after them. Unknown marks a field that has given no value yet.
    QList<FieldType> types(Fields.size(), FieldType::Unknown);
    for (int i = 0; List && i < List->Count(); ++i) {
        // The act's id goes first in the row because the "DocId" field is put first below; the
        // values are matched to the fields by position.
        QVariantList row{qint64(DocId)};
        for (int f = 0; f < Fields.size(); ++f) {
            QObject *o = List->Items(i);
            const QStringList path = Fields.at(f).split(QLatin1Char('.'));
            QVariant v;
            // Follows the path one property at a time: for "CurrencyOpl.Kod" the first step reads
            // the object CurrencyOpl, the second reads Kod from it. A null object on the way ends
            // the walk.
            for (int p = 0; o && p < path.size(); ++p) {
                const QByteArray name = path.at(p).toLatin1();
                v = o->property(name.constData());
                // The class info is looked up on the object that holds the last property, so it
                // works for a nested path too. A date of 0 means no date and becomes an empty
                // value, yet the column is still typed as date-time.
                if (p + 1 == path.size() && o->metaObject()->indexOfClassInfo("Type." + name) >= 0) {
                    v = v.toDouble() != 0 ? QVariant(dt::toDateTime(v.toDouble())) : QVariant();
                    types[f] = FieldType::DateTime;
                }
                o = p + 1 < path.size() ? v.value<QObject *>() : nullptr;
            }
            // The first valid value fixes the type and later rows don't change it: a Double gives
            // Float, an Int or LongLong gives LargeInt, anything else String.
            if (types.at(f) == FieldType::Unknown && v.isValid())
                types[f] = v.typeId() == QMetaType::Double ? FieldType::Float
                           : (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int) ? FieldType::LargeInt
                                                                                                 : FieldType::String;
            row << v;
        }
        rows << row;
    }
    QList<DataField> fields;
    DataField key;
    key.name = S("DocId");
    key.type = FieldType::LargeInt;
    fields << key;
    for (int f = 0; f < Fields.size(); ++f) {
        DataField d;
        d.name = Fields.at(f);
        // A field without a single value, as in a table made from a null list, still gets its
        // column, as String, so the set of columns doesn't depend on the data.
        d.type = types.at(f) == FieldType::Unknown ? FieldType::String : types.at(f);
        fields << d;
    }
    auto t = std::make_unique<MemTable>(fields);
    for (const QVariantList &r : rows)
        t->appendRow(r);
    return t;
}

// Used for the operations and for the payments alike, so both printed tables have the same
// columns, "DocId" coming before them.
const char *const kLineFields[] = {"DatLine", "NumDoc", "Info", "CurrencyDog.Kod", "PsumAccount", "AccountDt",
                                   "AccountKt", "CurrencyOpl.Kod", "PsumOplCurr", "CourseOplDog", "PsumOplCurrDog",
                                   "OplDt", "OplKt", "Org.Name"};
} // namespace

// ---- frames

TFrameFinActSverkiLine::TFrameFinActSverkiLine(QWidget *AOwner) : TFrameBasecxGrid(AOwner)
{
    const int opl = addBand(DBGrid, "В валюте оплаты"), dog = addBand(DBGrid, "В валюте договора");
    addColumns(DBGrid, FDataset,
               {{opl, "DatLine", "Дата", FieldType::DateTime},
                {opl, "CurrencyOpl.Kod", "Вал.", FieldType::String},
                {opl, "PsumOplCurr", "Сумма", FieldType::Float},
                {dog, "CourseOplDog", "Курс", FieldType::Float},
                {dog, "CurrencyDog.Kod", "Вал.", FieldType::String},
                {dog, "PsumOplCurrDog", "Сумма", FieldType::Float},
                {dog, "OplDt", "По дебету", FieldType::Float},
                {dog, "OplKt", "По кредиту", FieldType::Float},
                {dog, "Info", "Описание", FieldType::String},
                {dog, "Org.Name", "Контрагент", FieldType::String}},
               false);
    // The debit, credit and counterparty columns can't be typed into, even in the frame whose
    // other cells are open for editing.
    for (const char *f : {"OplDt", "OplKt", "Org.Name"})
        DBGrid->columns()->edit(DBGrid->columns()->indexOfField(S(f))).readOnly = true;
    // Ids without a grid column: the grid shows the currency code or the name, while the record
    // refers to the object by these.
    for (const char *f : {"CurrencyOplId", "CurrencyDogId", "OrgId", "DocId"})
        FDataset->AddField(S(f), FieldType::LargeInt);
    DBGrid->columns()->setShowBands(true);
    DBGrid->columns()->setShowFooter(true);
    SetCurrencyButtons(true);
    connect(DBGrid, &GridView::editButtonClicked, this, [this](int, int Column, int) {
        const QString field = DBGrid->columns()->at(Column).fieldName;
        // SetCurrencyButtons gives buttons to two columns, so what isn't the payment currency is
        // taken as the contract's. Another button column would need its own case here.
        const QString id = field == QLatin1String("CurrencyOpl.Kod") ? S("CurrencyOplId") : S("CurrencyDogId");
        auto *line = qobject_cast<TpdActSverkiLine *>(CurrentObject());
        if (!line)
            return;
        RunGuarded([&] {
            QVariant v;
            if (ChooseFromRefBook(S("ID"), v, 6009)) {
                // The choice may come back as a list, of which the first id is taken. It is
                // written to the line object and not into the cell, hence the rewriting of the
                // dataset's fields after it.
                line->setProperty(id.toLatin1().constData(),
                                  v.typeId() == QMetaType::QVariantList ? v.toList().value(0) : v);
                FDataset->RewriteFieldValues();
            }
        });
    });
    // A new line belongs to the act and its counterparty, once the act passes its check.
    auto onNew = FDataset->OnNewRecord;
    // The handler set before runs first, so its defaults are in place before the ids are written.
    // Without an act the new line stays as that handler left it.
    FDataset->OnNewRecord = [this, onNew](TDataSet *D) {
        if (onNew)
            onNew(D);
        if (!Act)
            return;
        Act->CheckHeader();
        if (auto *line = qobject_cast<TpdActSverkiLine *>(FDataset->CurrentObject())) {
            line->SetDocId(Act->GetID());
            line->SetOrgId(Act->OrgId());
        }
    };
}

// Switches the two currency cells between a chooser and plain text. The dialog turns the buttons
// off for the payments and the accounting notes, whose frames are read-only, and leaves them on
// for the corrections.
void TFrameFinActSverkiLine::SetCurrencyButtons(bool On)
{
    GridColumnSet *cols = DBGrid->columns();
    for (const char *f : {"CurrencyOpl.Kod", "CurrencyDog.Kod"})
        cols->edit(cols->indexOfField(S(f))).editorKind = On ? GridEditorKind::Button : GridEditorKind::Text;
    cols->changed();
}

TFrameFinActSverkiOborot::TFrameFinActSverkiOborot(QWidget *AOwner) : TFrameBasecxGrid(AOwner)
{
    addColumns(DBGrid, FDataset,
               {{0, "BalanceIn", "Сальдо вход.", FieldType::Float},
                {0, "OborotDt", "Обороты Дт", FieldType::Float},
                {0, "OborotKt", "Обороты Кт", FieldType::Float},
                {0, "BalanceOut", "Сальдо исход.", FieldType::Float},
                {0, "Currency.Kod", "Вал.", FieldType::String},
                {0, "Owner", "Владелец", FieldType::String},
                {0, "ChangeTime", "Время изменения", FieldType::DateTime}},
               false);
    GridColumnSet *cols = DBGrid->columns();
    for (const char *f : {"Owner", "ChangeTime", "Currency.Kod"})
        cols->edit(cols->indexOfField(S(f))).readOnly = true;
    // "Владелец" and "Время изменения" are loaded but hidden at first.
    for (const char *f : {"Owner", "ChangeTime"})
        cols->edit(cols->indexOfField(S(f))).visible = false;
    cols->changed();
}

// ---- the list

TFormFinActSverki::TFormFinActSverki(QWidget *AOwner, const QString &Section) : TFormFlowcxDoc2(AOwner, Section)
{
    setWindowTitle(S("Акт сверки"));
    GridColumnSet *cols = Grid->columns();
    for (const auto &[field, caption, width] :
         {std::tuple{"Dat", "Дата", 80}, std::tuple{"Num", "№", 50}, std::tuple{"Org.Name", "Контрагент", 180},
          std::tuple{"OrgTree.Name", "Группа", 120}, std::tuple{"Contract.ContractInfo", "Договор", 160},
          std::tuple{"DatBeg", "C", 80}, std::tuple{"DatEnd", "По", 80}, std::tuple{"Employes.Name", "Составил", 120},
          std::tuple{"Info", "Примечание", 150}})
        cols->addColumn(BookColumn(field, caption, width, true));
    cols->changed();
}

// ---- the dialog

TFormActSverkiDlg::TFormActSverkiDlg(QWidget *AOwner, const QString &Section) : TFormFlowCxDocNumDatDlg(AOwner, Section)
{
    setWindowTitle(S("Акт сверки"));
    // The cast isn't checked: the base dialog has to give PanelHead a QFormLayout, and likewise a
    // QVBoxLayout to ClientArea and a QHBoxLayout to ButtonPanel further down.
    auto *headLayout = static_cast<QFormLayout *>(PanelHead->layout());
    auto *gbOrg = new QGroupBox(S("Клиент"), PanelHead);
    gbOrg->setObjectName(S("gbOrg"));
    auto *orgLay = new QVBoxLayout(gbOrg);
    edOrg = new TqdlDBButtonEdit(gbOrg);
    edOrg->setObjectName(S("edOrg"));
    // SelectFieldID names the property that takes the chosen id, while Bind below ties the visible
    // text to the name; both must point at the same reference.
    edOrg->SelectFieldID = S("OrgId");
    edOrg->SelectTreeNum = 6001;
    edOrgTree = new TqdlDBButtonEdit(gbOrg);
    edOrgTree->setObjectName(S("edOrgTree"));
    edOrgTree->SelectFieldID = S("OrgTreeId");
    edOrgTree->SelectTreeNum = 6001;
    orgLay->addWidget(edOrg);
    orgLay->addWidget(edOrgTree);
    headLayout->addRow(gbOrg);

    auto *gbPeriod = new QGroupBox(S("Период"), PanelHead);
    gbPeriod->setObjectName(S("gbPeriod"));
    auto *perLay = new QHBoxLayout(gbPeriod);
    edDatBeg = new TqdlDBDateEdit(gbPeriod);
    edDatBeg->setObjectName(S("edDatBeg"));
    edDatEnd = new TqdlDBDateEdit(gbPeriod);
    edDatEnd->setObjectName(S("edDatEnd"));
    perLay->addWidget(new QLabel(S("C"), gbPeriod));
    perLay->addWidget(edDatBeg);
    perLay->addWidget(new QLabel(S("По"), gbPeriod));
    perLay->addWidget(edDatEnd);
    headLayout->addRow(gbPeriod);

    auto *gbContract = new QGroupBox(S("Договор"), PanelHead);
    auto *conLay = new QVBoxLayout(gbContract);
    // Not bound by Bind like the other head fields: ReloadContracts fills its items and passes the
    // Binder along, because the choice depends on the counterparty.
    edContract = new TqdlDBNsiEdit(gbContract);
    edContract->setObjectName(S("edContract"));
    edContract->SelectFieldID = S("ContractId");
    conLay->addWidget(edContract);
    headLayout->addRow(gbContract);

    auto *gbInfo = new QGroupBox(S("Примечание"), PanelHead);
    auto *infoLay = new QVBoxLayout(gbInfo);
    mInfo = new TqdlDBMemo(gbInfo);
    mInfo->setObjectName(S("mInfo"));
    mInfo->setMaximumHeight(40);
    infoLay->addWidget(mInfo);
    headLayout->addRow(gbInfo);

    btFillAct = new QPushButton(S("Заполнить акт"), PanelHead);
    btFillAct->setObjectName(S("btFillAct"));
    // Keeps Enter in a head field from pressing this button, which would refill the act.
    btFillAct->setAutoDefault(false);
    headLayout->addRow(btFillAct);

    Bind(edOrg, S("Org.Name"));
    Bind(edOrgTree, S("OrgTree.Name"));
    Bind(edDatBeg, S("DatBeg"));
    Bind(edDatEnd, S("DatEnd"));
    Bind(mInfo, S("Info"));

    // The turnover rows under the head, the pages of lines under them.
    FrameOborot = new TFrameFinActSverkiOborot(ClientArea);
    FrameOborot->setObjectName(S("FrameOborot"));
    FrameOborot->setMaximumHeight(110);
    auto *client = static_cast<QVBoxLayout *>(ClientArea->layout());
    client->insertWidget(client->indexOf(PanelHead) + 1, FrameOborot);
    Pages = new QTabWidget(ClientArea);
    Pages->setObjectName(S("Pages"));
    Pages->setToolTip(S("Двойнойк клик для просмотра документа"));
    // The tab widget takes the splitter's place before the splitter becomes its first page. The
    // other way round, addTab would reparent the splitter out of the layout and its position would
    // be lost.
    client->replaceWidget(Splitter, Pages);
    // The order of the addTab calls matters: ClearTabExecute and ViewSource compare currentIndex()
    // with the tab constants, and InitDialog hides the group page by its index. A page inserted in
    // between shifts those after it.
    Pages->addTab(Splitter, S("Операции"));
    FrameVyp = new TFrameFinActSverkiLine(Pages);
    FrameVyp->setObjectName(S("FrameVyp"));
    FrameVyp->SetCurrencyButtons(false);
    Pages->addTab(FrameVyp, S("Платежи"));
    FrameGroup = new TFrameBasecxGrid(Pages);
    FrameGroup->setObjectName(S("FrameGroup"));
    FrameGroup->DBGrid->columns()->addColumn(BookColumn("Name", "Наименование", 250, true));
    FrameGroup->DBGrid->columns()->changed();
    FrameGroup->FDataset->AddField(S("Name"), FieldType::String);
    Pages->addTab(FrameGroup, S("Список группы"));
    FrameManual = new TFrameFinActSverkiLine(Pages);
    FrameManual->setObjectName(S("FrameManual"));
    Pages->addTab(FrameManual, S("Корректировка"));
    FrameWire = new TFrameFinActSverkiLine(Pages);
    FrameWire->setObjectName(S("FrameWire"));
    FrameWire->SetCurrencyButtons(false);
    Pages->addTab(FrameWire, S("Бух. справка"));

    // The operation lines.
    GridColumnSet *cols = Grid->columns();
    const struct
    {
        const char *field, *caption;
        FieldType type;
    } lineCols[] = {{"NumDoc", "№ Док-та", FieldType::String},       {"DatLine", "Дата", FieldType::DateTime},
                    {"CurrencyDog.Kod", "Вал.", FieldType::String},  {"PsumAccount", "Сумма", FieldType::Float},
                    {"AccountDt", "Сумма Дт", FieldType::Float},     {"AccountKt", "Сумма Кт", FieldType::Float},
                    {"Info", "Описание", FieldType::String},          {"Org.Name", "Контрагент", FieldType::String}};
    for (const auto &lc : lineCols) {
        // The last argument makes a column read-only, so "NumDoc" is the one left open; it gets a
        // button below and sets the debt record the line stands for.
        GridColumn c = BookColumn(lc.field, lc.caption, lc.type == FieldType::Float ? 90 : 90,
                                  QLatin1String(lc.field) != QLatin1String("NumDoc"));
        if (lc.type == FieldType::Float) {
            c.displayFormat = S(",0.##");
            cols->addFooterItem({c.fieldName, QString(), SummaryKind::Sum, S(",0.##"), false});
        }
        if (QLatin1String(lc.field) == QLatin1String("NumDoc"))
            c.editorKind = GridEditorKind::Button;
        cols->addColumn(c);
        FDataset->AddField(c.fieldName, lc.type);
    }
    // Fields without a column; MoneyControlId among them links an operation line to its detail
    // rows.
    for (const char *f : {"MoneyControlId", "CurrencyDogId", "OrgId", "DocId"})
        FDataset->AddField(S(f), FieldType::LargeInt);
    cols->setShowFooter(true);
    cols->changed();

    Details = new MemTableModel(this);
    Details->setFields({{S("LINEID"), FieldType::LargeInt},
                        {S("LineInfo1"), FieldType::String},
                        {S("LineInfo2"), FieldType::String},
                        {S("LineInfo3"), FieldType::String},
                        {S("LinePsum"), FieldType::Float}});
    DetailColumns = new GridColumnSet(this);
    for (const auto &[field, caption] : {std::pair{"LineInfo1", "Инфо 1"}, std::pair{"LineInfo2", "Инфо 2"},
                                         std::pair{"LineInfo3", "Инфо 3"}, std::pair{"LinePsum", "Сумма"}}) {
        GridColumn c = BookColumn(field, caption, field == std::string_view("LinePsum") ? 90 : 160, true);
        if (field == std::string_view("LinePsum"))
            c.displayFormat = S(",0.##");
        DetailColumns->addColumn(c);
    }
    GridView::DetailLevel details;
    details.caption = S("Подробно");
    details.model = Details;
    details.columns = DetailColumns;
    // A line whose MoneyControlId is 57 expands to the rows of Details with LINEID 57. OpenDetails
    // loads the rows for the whole act at once, and the grid picks them by this pair.
    details.masterKeyField = S("MoneyControlId");
    details.detailKeyField = S("LINEID");
    Grid->addDetailLevel(details);

    // The bottom panel.
    auto *buttons = static_cast<QHBoxLayout *>(ButtonPanel->layout());
    btFillTab = new QPushButton(S("Заполнить вкладку"), ButtonPanel);
    btFillTab->setObjectName(S("btFillTab"));
    btClearTab = new QPushButton(S("Очистить вкладку"), ButtonPanel);
    btClearTab->setObjectName(S("btClearTab"));
    for (QPushButton *b : {btFillTab, btClearTab})
        b->setAutoDefault(false);
    edEmployes = new TqdlDBButtonEdit(ButtonPanel);
    edEmployes->setObjectName(S("edEmployes"));
    edEmployes->SelectFieldID = S("EmployesID");
    edEmployes->SelectTreeNum = 6003;
    Bind(edEmployes, S("Employes.Name"));
    buttons->insertWidget(0, btFillTab);
    buttons->insertWidget(1, btClearTab);
    buttons->insertWidget(2, new QLabel(S("Составил"), ButtonPanel));
    buttons->insertWidget(3, edEmployes);

    // Both fill buttons run the same FillExecute and differ in the flag it hands on to LoadLines.
    // RunGuarded wraps the handlers here because the calls under it can throw, as the check before
    // posting does.
    connect(btFillAct, &QPushButton::clicked, this, [this] { RunGuarded([this] { FillExecute(true); }); });
    connect(btFillTab, &QPushButton::clicked, this, [this] { RunGuarded([this] { FillExecute(false); }); });
    connect(btClearTab, &QPushButton::clicked, this, [this] { RunGuarded([this] { ClearTabExecute(); }); });
    connect(aRefresh, &QAction::triggered, this, [this] { RunGuarded([this] { RefreshActLines(); }); });

    aView = new QAction(S("Просмотр"), this);
    aView->setObjectName(S("aView"));
    addAction(aView);
    connect(aView, &QAction::triggered, this, [this] { RunGuarded([this] { ViewSource(); }); });
    // The menu action, OnForm and the double click all end in ViewSource, which finds the line
    // from the current tab, so the handlers needn't say which grid they came from.
    OnForm = [this] { ViewSource(); };
    for (TFrameFinActSverkiLine *f : {FrameVyp, FrameManual, FrameWire}) {
        f->pmMainMenu->addAction(aView);
        f->OnForm = [this] { ViewSource(); };
        connect(f->DBGrid, &GridView::cellDoubleClicked, this, [this] { RunGuarded([this] { ViewSource(); }); });
    }

    // An operation line stands for a debt record; "№ Док-та" chooses it.
    auto beforePost = FDataset->BeforePost;
    // Throwing here stops the post, so an operation line can't be stored without its debt record.
    // The handler set earlier still runs first.
    FDataset->BeforePost = [this, beforePost](TDataSet *D) {
        if (beforePost)
            beforePost(D);
        auto *line = qobject_cast<TpdActSverkiLine *>(FDataset->CurrentObject());
        if (line && line->MoneyControlId() == 0)
            throw EVeltraError(S("Не заполнена ссылка на таблицу баланса."));
    };
    connect(Grid, &GridView::editButtonClicked, this, [this](int, int Column, int) {
        if (Grid->columns()->at(Column).fieldName != QLatin1String("NumDoc"))
            return;
        RunGuarded([this] {
            auto *line = qobject_cast<TpdActSverkiLine *>(FDataset->CurrentObject());
            TpdActSverkiDoc *act = Act();
            if (!line || !act)
                return;
            QVariant v;
            // The chooser gets its restrictions by position: counterparty, contract, 0, group, and
            // 1 or 0 for the act's setting. The order has to stay as it is.
            const QVariantList mode{qint64(act->OrgId()), qint64(act->ContractId()), 0, qint64(act->OrgTreeId()),
                                    GetFinActNotUseApplyed(act) ? 1 : 0};
            if (!ChooseFromRefBook(S("ID"), v, 12032, 4, mode))
                return;
            line->SetMoneyControlId((v.typeId() == QMetaType::QVariantList ? v.toList().value(0) : v).toLongLong());
            FDataset->RewriteFieldValues();
        });
    });
    // Covers a name typed by hand; a counterparty changed in another way is noticed in FormShow by
    // comparing with m_orgShown.
    connect(edOrg->lineEdit(), &QLineEdit::editingFinished, this, [this] { RunGuarded([this] { ReloadContracts(); }); });
    resize(980, 820);
}

TFormActSverkiDlg::~TFormActSverkiDlg()
{
    // The frames are child widgets, destroyed by the base class after this body has run. They let
    // go of the act's lists here, so as not to hold them through the rest of the teardown.
    for (TFrameBaseGrid *f : {static_cast<TFrameBaseGrid *>(FrameVyp), static_cast<TFrameBaseGrid *>(FrameManual),
                              static_cast<TFrameBaseGrid *>(FrameWire), static_cast<TFrameBaseGrid *>(FrameOborot),
                              static_cast<TFrameBaseGrid *>(FrameGroup)})
        f->SetList(nullptr);
}

void TFormActSverkiDlg::FormShow()
{
    TFormFlowCxDocNumDatDlg::FormShow();
    // The counterparty may have changed through its edit: its contracts follow.
    if (Act() && Act()->OrgId() != m_orgShown)
        RunGuarded([this] { ReloadContracts(); });
}

// Points the frames at the act's current lists, and is called again after each fill, clear or
// refresh. It needs an act: InitDialog and RefreshActLines return earlier when there is none. The
// group page gets a list only if the act names a group.
void TFormActSverkiDlg::bindLists()
{
    TpdActSverkiDoc *act = Act();
    for (TFrameFinActSverkiLine *f : {FrameVyp, FrameManual, FrameWire})
        f->Act = act;
    FrameVyp->SetList(act->LinesVyp());
    FrameManual->SetList(act->LinesManual());
    FrameWire->SetList(act->LinesWire());
    FrameOborot->SetList(act->LinesOborot());
    FrameGroup->SetList(act->OrgTreeId() != 0 ? static_cast<TPDList *>(act->OrgTree()->Orgs()) : nullptr);
}

void TFormActSverkiDlg::InitDialog()
{
    TFormFlowCxDocNumDatDlg::InitDialog();
    TpdActSverkiDoc *act = Act();
    if (!act)
        return;
    // Only a new act takes its "Составил" from the current user's record, and only if that record
    // has an id; an existing act keeps the one it was saved with.
    if (GetEditMode() == emInsert) {
        TPDObject *mol = GetCurrentMol(act);
        if (mol && mol->GetID() != 0)
            act->SetEmployesID(mol->GetID());
    }
    bindLists();
    // Payments and accounting notes are read-only in each mode, since they come from other
    // documents; turnovers, corrections and operation lines follow the mode of the dialog.
    const bool view = GetEditMode() == emView || ReadOnly();
    FrameVyp->SetReadOnly(true);
    FrameWire->SetReadOnly(true);
    FrameOborot->SetReadOnly(view);
    FrameManual->SetReadOnly(view);
    FrameGroup->SetReadOnly(true);
    SetListReadOnly(view);
    edEmployes->SetReadOnly(!IsTreeAdmin(Tree));
    // One of the two edits is visible: the counterparty for a plain act, the group for a group
    // act, which also shows the page with the group's members.
    edOrg->setVisible(!GroupMode());
    edOrgTree->setVisible(GroupMode());
    Pages->setTabVisible(tabGroup, GroupMode());
    // updateButtons leaves the fill button untouched in view mode, so what is disabled here stays
    // disabled.
    if (view)
        for (QPushButton *b : {btFillAct, btFillTab, btClearTab})
            b->setEnabled(false);
    updateButtons();
    OpenDetails();
    ReloadContracts();
}

// Reads the detail rows from the database by the act's id. An act without an id has nothing stored
// yet, so the table is just emptied.
void TFormActSverkiDlg::OpenDetails()
{
    Details->clearRows();
    TpdActSverkiDoc *act = Act();
    if (!act || !act->HasID())
        return;
    QSqlQuery *q = OpenBoundScript(GetSession(), &TpdActSverkiLine::staticMetaObject, S("CreateDetails"), {S("DocID")},
                                   {qint64(act->GetID())});
    if (!q)
        return;
    const QSqlRecord r = q->record();
    QList<int> at;
    // A column the script doesn't return gives index -1 and is filled with an empty value below,
    // so the row keeps its five positions.
    for (const char *f : {"LINEID", "LINEINFO1", "LINEINFO2", "LINEINFO3", "LINEPSUM"})
        at << r.indexOf(S(f));
    // The query may already stand on its first row; that row is then used as it is, where an
    // unconditional next() would skip it. Otherwise next() moves to the first row.
    for (bool row = q->isValid() || q->next(); row; row = q->next()) {
        QVariantList values;
        for (int c : at)
            values << (c >= 0 ? q->value(c) : QVariant());
        Details->appendRow(values);
    }
}

void TFormActSverkiDlg::updateButtons()
{
    // Filling the whole act is offered while it has no operation lines. In view mode the state set
    // by InitDialog is kept.
    if (GetEditMode() != emView && !ReadOnly())
        btFillAct->setEnabled(Act()->Lines()->Count() == 0);
}

void TFormActSverkiDlg::ReloadContracts()
{
    TpdActSverkiDoc *act = Act();
    if (!act)
        return;
    // Remembered so that FormShow reloads the contracts only after the counterparty has really
    // changed.
    m_orgShown = act->OrgId();
    const QString org = QString::number(act->OrgId());
    // For counterparty 42 the filter takes contracts without a parent where 42 stands in org_id or
    // org_kontr_id. Without a counterparty "0<>0" is false for each row, so the list comes out
    // empty instead of holding everybody's contracts.
    ContractFilter = act->OrgId() != 0 ? S("  (parent_id = 0 or parent_id is null)   and ( org_id =") + org +
                                             S(" or  org_kontr_id =") + org + S(")")
                                       : S(" 0<>0 ");
    edContract->SelectFilter = ContractFilter;
    std::unique_ptr<TPDList> contracts(TPDListCreate<TpdContractList>::Where(GetSession(), ContractFilter));
    // Ids and names are parallel lists, the n-th name belonging to the n-th id. They are copied
    // out as strings because the contract list is freed at the end of the method.
    QStringList ids, names;
    for (int i = 0; i < contracts->Count(); ++i) {
        auto *c = static_cast<TpdContract *>(contracts->Items(i));
        ids << QString::number(c->GetID());
        names << c->ContractInfo();
    }
    edContract->FillNsiItems(ids, names, Binder);
}

void TFormActSverkiDlg::InitNewLine(TPDObject *Line)
{
    TFormFlowCxDocNumDatDlg::InitNewLine(Line);
    TpdActSverkiDoc *act = Act();
    // The head is checked before the line takes the counterparty from it, as for a new line in the
    // correction frame.
    act->CheckHeader();
    if (auto *line = qobject_cast<TpdActSverkiLine *>(Line))
        line->SetOrgId(act->OrgId());
}

void TFormActSverkiDlg::FillExecute(bool Whole)
{
    TpdActSverkiDoc *act = Act();
    // Values still being typed are posted first, so that the check and the fill work with what the
    // user sees.
    PostPendingEdits();
    act->CheckHeader();
    Grid->setUpdatesEnabled(false);
    // Turns the grid's painting on again on leaving the method, also when a step below throws;
    // otherwise the grid would stay frozen.
    struct Unlock
    {
        GridView *g;
        ~Unlock() { g->setUpdatesEnabled(true); }
    } unlock{Grid};
    // A refill starts from the records again: the operation lines it made
    // before would otherwise come twice. Typed corrections stay.
    for (TPDList *l : {static_cast<TPDList *>(act->Lines()), static_cast<TPDList *>(act->LinesVyp()),
                       static_cast<TPDList *>(act->LinesWire())}) {
        // Each list is emptied and saved before LoadLines runs, so the old rows are dealt with
        // before new ones are added.
        l->Clear();
        l->Save();
    }
    act->LoadLines(Whole);
    Doc->RefreshLines();
    // The lists have changed under the frames, so they are bound again, and the details are read
    // anew for the new operation lines.
    bindLists();
    FDataset->Refresh();
    OpenDetails();
    MarkModified();
    updateButtons();
}

void TFormActSverkiDlg::ClearTabExecute()
{
    TpdActSverkiDoc *act = Act();
    TPDList *list = nullptr;
    switch (Pages->currentIndex()) {
    case tabLines: list = act->Lines(); break;
    case tabPayments: list = act->LinesVyp(); break;
    case tabWire: list = act->LinesWire(); break;
    default: return; // the typed corrections and the group stay
    }
    list->Clear();
    list->Save();
    // The turnovers are computed from the lines, so they are recalculated after the cleared list
    // is saved and before the frames are bound again.
    act->RecalcTurnovers(false);
    Doc->RefreshLines();
    bindLists();
    OpenDetails();
    MarkModified();
    // Clearing one of the three tabs offers the whole fill again, even if operation lines remain;
    // updateButtons would keep the button off in that case.
    btFillAct->setEnabled(GetEditMode() != emView);
}

void TFormActSverkiDlg::RefreshActLines()
{
    TpdActSverkiDoc *act = Act();
    if (!act || !act->HasID())
        return;
    // The stored rows are read into temporary lists first; the act's own lists are emptied only
    // after both reads have succeeded.
    std::unique_ptr<TpdActSverkiLineList> vyp(TpdActSverkiLineList::CreatePayments(GetSession(), act->GetID()));
    std::unique_ptr<TpdActSverkiLineList> wire(TpdActSverkiLineList::CreateWire(GetSession(), act->GetID()));
    // The act's own lists take the stored rows.
    for (auto [own, stored] : {std::pair{act->LinesVyp(), vyp.get()}, std::pair{act->LinesWire(), wire.get()}}) {
        own->FreeAll();
        // Giving a row a new parent takes it out of the temporary list, so Items(0) is the next
        // row each time and the loop ends at Count() 0. The rows moved this way outlive the
        // temporary lists, which are freed on return.
        while (stored->Count() > 0)
            stored->Items(0)->SetParent(own);
    }
    bindLists();
}

// Each kind of line finds its document differently: an operation through its debt record, a
// payment through its money document, an accounting note through a script. A line without the link
// opens nothing, and neither do the corrections and the group page.
void TFormActSverkiDlg::ViewSource()
{
    TDMSession *s = GetSession();
    switch (Pages->currentIndex()) {
    case tabLines: {
        auto *line = qobject_cast<TpdActSverkiLine *>(FDataset->CurrentObject());
        if (!line || line->MoneyControlId() == 0)
            return;
        TpdMoneyControl *r = line->MoneyControl();
        viewDocument(s, r->FlowProcessInId(), r->IdAccount());
        return;
    }
    case tabPayments: {
        auto *line = qobject_cast<TpdActSverkiLine *>(FrameVyp->CurrentObject());
        if (!line || line->MoneyDocId() == 0)
            return;
        viewDocument(s, line->MoneyDoc()->FlowProcessInID(), line->MoneyDocId());
        return;
    }
    case tabWire: {
        auto *line = qobject_cast<TpdActSverkiLine *>(FrameWire->CurrentObject());
        if (!line || line->WireID() == 0)
            return;
        QSqlQuery *q = OpenBoundScript(s, &TpdActSverkiLine::staticMetaObject, S("CreateSpravkaByWireId"),
                                       {S("WireID")}, {qint64(line->WireID())});
        // The script returns the document id in column 0 and the process id in column 1, while
        // viewDocument takes the process first, hence the reversed order.
        if (q && q->isValid())
            viewDocument(s, q->value(1).toLongLong(), q->value(0).toLongLong());
        return;
    }
    default: return;
    }
}

bool TFormActSverkiDlg::CheckBeforeSave()
{
    if (!TFormFlowCxDocNumDatDlg::CheckBeforeSave())
        return false;
    TpdActSverkiDoc *act = Act();
    act->CheckHeader();
    // A repeated number is allowed if the user confirms it; "No" is the default answer, so a hasty
    // Enter doesn't save a duplicate.
    if (act->NumExistsInYear()) {
        UiQuestion q;
        q.text = S("Введенный номер по данной организации в текущем году уже существует.\r\nСохранить документ?");
        q.defaultButton = UiButton::No;
        if (Ui().ask(q) != UiButton::Yes)
            return false;
    }
    return true;
}

bool TFormActSverkiDlg::Save()
{
    if (!TFormFlowCxDocNumDatDlg::Save())
        return false;
    // The turnovers follow the lines as saved.
    Act()->RecalcTurnovers(false);
    return true;
}

TFormActSverkiGroupDlg::TFormActSverkiGroupDlg(QWidget *AOwner, const QString &Section) : TFormActSverkiDlg(AOwner, Section)
{
    setWindowTitle(S("Акт сверки на группу"));
    edOrgTree->SelectTreeNum = 6001;
}

// ---- the print form

TFormFinActSverkiReport::TFormFinActSverkiReport(QWidget *AOwner, const QString &Section) : TFormBaseReport(AOwner, Section)
{
    setWindowTitle(S("Акт сверки"));
    // Types follow from the names: "DatBeg" starts with "Dat" and "Contract.Dat" ends with ".Dat",
    // so both are dates. "ID" and "Num" are compared whole, which leaves "Contract.NumContract" a
    // string.
    for (const char *f : {"ID", "Dat", "Num", "DatBeg", "DatEnd", "Info", "Org.Name", "Org.WholeName", "Org.UNN",
                          "OrgTree.Name", "Contract.ContractInfo", "Contract.NumContract", "Contract.Dat",
                          "Employes.Name", "CurrentOrg.WholeName", "CurrentOrg.UNN"})
        FDataset->AddField(S(f), QLatin1String(f).startsWith(QLatin1String("Dat")) || QLatin1String(f).endsWith(QLatin1String(".Dat"))
                                      ? FieldType::DateTime
                                      : (QLatin1String(f) == QLatin1String("ID") ? FieldType::LargeInt
                                         : QLatin1String(f) == QLatin1String("Num") ? FieldType::Float : FieldType::String));
}

// Defaulted here, where MemTable is a complete type, as the unique_ptr members need for deleting
// their tables.
TFormFinActSverkiReport::~TFormFinActSverkiReport() = default;

TpdActSverkiDoc *TFormFinActSverkiReport::act() const
{
    TPDList *list = ReportList.get();
    return list && list->Count() > 0 ? qobject_cast<TpdActSverkiDoc *>(list->Items(0)) : nullptr;
}

void TFormFinActSverkiReport::FillPrintList()
{
    // One act is printed: of a list of ids the first is taken, and an id of 0 leaves the report
    // list empty.
    const QVariant id = DocIds.typeId() == QMetaType::QVariantList ? DocIds.toList().value(0) : DocIds;
    std::unique_ptr<TPDList> list(TPDList::CreateFor(GetPDListClass(), GetSession(), GetPDClass(), nullptr));
    if (id.toLongLong() != 0)
        TPDObject::CreateById(GetPDClass(), list.get(), id.toLongLong());
    ReportList.reset(list.release());
    TpdActSverkiDoc *a = act();
    QStringList fields;
    for (const char *f : kLineFields)
        fields << S(f);
    // Without an act the tables are still created, with columns but no rows, so that none of the
    // three pointers is null afterwards.
    if (!a) {
        Lines = tableOf(nullptr, fields, 0);
        Payments = tableOf(nullptr, fields, 0);
        Turnovers = tableOf(nullptr, {}, 0);
        return;
    }
    // tableOf copies the rows in the order of the list, so the sorting has to come before it.
    a->Lines()->Sort(S("DatLine"));
    Lines = tableOf(a->Lines(), fields, a->GetID());
    // The payments are read into a separate list because merging by money document changes the
    // rows; the act's own LinesVyp stays as it is.
    m_payments.reset(TpdActSverkiLineList::CreatePayments(GetSession(), a->GetID()));
    m_payments->MergeByMoneyDoc();
    // Currency first, then date: payments in one currency stand together, in order of date within
    // it.
    m_payments->Sort(S("CurrencyOplId;DatLine"));
    Payments = tableOf(m_payments.get(), fields, a->GetID());
    Turnovers = tableOf(a->LinesOborot(), {S("Currency.Kod"), S("BalanceIn"), S("OborotDt"), S("OborotKt"), S("BalanceOut")},
                        a->GetID());
}

bool TFormFinActSverkiReport::ResolveOrgVariable(const QString &Name, QVariant &Value)
{
    if (!Name.startsWith(QLatin1String("ORG"), Qt::CaseInsensitive))
        return false;
    TpdActSverkiDoc *a = act();
    // mid(4) drops "ORG" and one separator, so "ORG_UNN" asks for "UNN". Any name beginning with
    // these letters, in either case, counts as resolved, with an empty string if there is no
    // counterparty, and doesn't reach the inherited resolver.
    Value = a && a->OrgId() != 0 ? a->Org()->ParamValue(Name.mid(4)) : QString();
    return true;
}

void TFormFinActSverkiReport::FormShow()
{
    if (!TemplateLoaded)
        LoadDefaultTemplate();
    LoadShippedPrintTemplate(this, frReport.get());
    TfrxReport *r = frReport.get();
    // The lines' source stands for the whole set: if it is present, the sources were added at an
    // earlier show and aren't added again.
    if (!r->dataSource(S("frDBDataSetLines"))) {
        r->addDataSource(frDBDataSet);
        const std::pair<const char *, std::unique_ptr<MemTable> *> sources[] = {
            {"frDBDataSetLines", &Lines}, {"frDBDataSetVyp", &Payments}, {"frDBDataSetOborot", &Turnovers}};
        for (const auto &[name, table] : sources) {
            if (!*table)
                *table = std::make_unique<MemTable>();
            auto src = std::make_shared<TfrxMemTableDataSource>(S(name), table->get());
            // Ties the detail rows to the printed act: the rows taken are those whose "DocId", put
            // first by tableOf, equals the master's "ID".
            src->setMaster(frDBDataSet.get(), S("ID"), S("DocId"));
            r->addDataSource(src);
        }
    }
    // The act's own names are tried first and the rest go to the resolver that was set before, so
    // its variables keep working. Both this and the sources must be in place before the base class
    // shows the report.
    const TfrxReport::ValueResolver inherited = r->valueResolver();
    r->setValueResolver([this, inherited](const QString &Name, QVariant &Value) {
        if (ResolveOrgVariable(Name, Value))
            return true;
        return inherited ? inherited(Name, Value) : false;
    });
    TFormBaseReport::FormShow();
}

// The windows are registered by kind: the list as a form, the plain and the group act as dialogs,
// the print form as a report. A new window of this module has to be added here with the call for
// its kind.
void registerFinActSverkiWindows()
{
    RegisterFormClass(TFormClassOf<TFormFinActSverki>(), S("Акт сверки"));
    RegisterDialogForm(TFormClassOf<TFormActSverkiDlg>(), S("Акт сверки"));
    RegisterDialogForm(TFormClassOf<TFormActSverkiGroupDlg>(), S("Акт сверки на группу"));
    RegisterReportForm(TFormClassOf<TFormFinActSverkiReport>(), S("Акт сверки"));
}
