/*
 * Provides the dialogs that spread a money document over its lines, by debts or freely, with
 * variants for transfers, several currencies and bank accounts. InitDialog prepares the document
 * and FormShow fits the view to it; after that, changes to lines or sums pass through
 * RefreshPSumOst, which recalculates the undistributed rest and redraws the head. CheckBeforeSave
 * compares that rest with zero, and Save completes the lines and remembers the head values for the
 * next document. StartNextMoneyDoc saves and starts over in the same window, so InitDialog must be
 * able to run more than once. m_enteringLines holds back focus handling while rows are inserted.
 */
#include "fin_money_doc2_org_dlg.h"
#include "fin_money_dlg_controls.h"
#include "flow_dialog_forms.h"
#include "form_group_tree.h"
#include "fin_settings.h"
#include "form_settings.h"
#include "fw_pd_list_dataset.h"
#include "grid_column.h"
#include "grid_view.h"
#include "qdl_controls.h"
#include "refbooks_constants.h"
#include "sys_functions.h"
#include "conventions.h"
#include "fw_dm_object.h"
#include "sprstd_pd_org.h"
#include "sprstd_script_lists.h"
#include "ui_service.h"
#include <QAction>
#include <QScopedValueRollback>
#include <QCheckBox>
#include <QApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <cmath>

using namespace finui;

namespace {

// One row of the column table below. The band is an index into kBands, and button asks for an
// editor button whose click arrives in lineButtonClicked.
struct LineColumn
{
    const char *field;
    const char *caption;
    int band;
    FieldType type;
    bool button;
    bool readOnly;
    bool visible;
};

// Bands and columns of the lines, in their order.
const char *const kBands[] = {"Оплачиваемый документ", "Оплачено", "Разноска", "Сальдо по операции", "Аналитика",
                              "Прочее"};
// The order here is the order in the grid, and bands count from 0, so MoneyControlSum with band 3
// stands under "Сальдо по операции". Reordering kBands means renumbering this table and the fixed
// band indexes in UpdateDistribView. Columns marked invisible still create their dataset fields.
const LineColumn kLineColumns[] = {
    {"MoneyControl.DatInvoice", "Дата", 0, FieldType::DateTime, false, true, true},
    {"MoneyControl.FlowProcessIn.Name", "№", 0, FieldType::String, true, true, true},
    {"MoneyControl.NumDoc", "Номер", 0, FieldType::String, false, true, false},
    {"PsumIn", "Сумма", 1, FieldType::Float, false, false, true},
    {"PsumOut", "Сумма", 1, FieldType::Float, false, false, true},
    {"FinBalance.Kod", "К-т", 2, FieldType::String, true, true, true},
    {"Dat", "Период", 2, FieldType::DateTime, false, false, true},
    {"KursForNde", "Курс", 2, FieldType::Float, false, false, true},
    {"PsumNde", "НДЕ", 2, FieldType::Float, false, false, true},
    {"MoneyControlSum", "Конечное", 3, FieldType::Float, false, true, true},
    {"PsumMoneyControlIn", "Начальное", 3, FieldType::Float, false, true, true},
    {"FinArticleShortName", "Фин.ст.", 4, FieldType::String, true, true, true},
    {"Info", "Инфо", 4, FieldType::String, false, false, true},
    {"AddInfo", "Код", 4, FieldType::String, false, false, true},
    {"EnclosureName", "Договор", 4, FieldType::String, true, true, false},
    {"ContractName", "Основание", 4, FieldType::String, true, true, false},
    {"ID", "ID", 5, FieldType::LargeInt, false, true, false},
};

// Names that KeepControlState looks up. They have to match the object names given in the
// constructor, for example edpFinBalance, which differs in spelling from edFinBalanceMol.
const QStringList kAccountingControls = {S("edpFinBalance"), S("edFinBalanceMol"), S("edAnalytics"),
                                         S("TableView1FinBalanceKod"), S("edPSumCurr"), S("edWireKurs"),
                                         S("DBFinArticle"), S("edDatWire")};

} // namespace

// Creates the head, the bound fields, the grid columns and the handlers in that order, on top of
// the panels, grid and dataset made by the base. The section is kept because settings() needs it
// later to build its own storage path.
TFormFinMoneyDoc2OrgDlg::TFormFinMoneyDoc2OrgDlg(QWidget *AOwner, const QString &Section)
    : TFormFlowCxDocNumDatDlg(AOwner, Section), m_section(Section)
{
    setWindowTitle(S("Расчёты в валюте операции"));
    QWidget *head = PanelHead;
    edOrgSobstv = chooser(head, "edOrgSobstv", "OrgSobstvID", 6001);
    edOrgSobstv->SelectPDListNum = 2;
    edpTypeOpl = new TqdlDBPickEdit(head);
    edpTypeOpl->setObjectName(S("edpTypeOpl"));
    edpMol = chooser(head, "edpMol", "MolTgtId", 6039);
    edpMol->SelectPDListNum = 2;
    OrgName = chooser(head, "OrgName", "OrgId", 6001);
    OrgName->setToolTip(S("Введите шаблон для поиска"));
    edpCurrency = chooser(head, "edpCurrency", "CurrencyId", 6009);
    edCourse = edit(head, "edCourse");
    Psum = edit(head, "Psum");
    edpFoundation = chooser(head, "edpFoundation", "", 12014);
    DBFinArticle = chooser(head, "DBFinArticle", "FinArticleID", 12015);
    mRem = new TqdlDBMemo(head);
    mRem->setObjectName(S("mRem"));
    mRem->setMaximumHeight(48);
    cbAuto = new QCheckBox(head);
    cbAuto->setObjectName(S("cbAuto"));
    cbAuto->setText(S("Баланс"));
    edX = edit(head, "edX");
    edX->setVisible(false);
    edPSumOst = edit(head, "edPSumOst", true);
    edSumInKassa = edit(head, "edSumInKassa", true);
    NewDoc = new QPushButton(S("Новый"), ButtonPanel);
    NewDoc->setObjectName(S("NewDoc"));
    // In a QDialog an auto-default button can be pressed by the Enter key. Turning that off keeps
    // Enter in a field from saving and starting a new document.
    NewDoc->setAutoDefault(false);
    static_cast<QHBoxLayout *>(ButtonPanel->layout())->insertWidget(1, NewDoc);

    // The label is kept as a member because the bank dialog changes its text with the direction.
    lbOrgSobstv = new QLabel(S("Касса"), head);
    static_cast<QFormLayout *>(head->layout())->addRow(lbOrgSobstv, edOrgSobstv);
    addHeadRow(S("Тип"), edpTypeOpl);
    addHeadRow(S("Кассир"), edpMol);
    addHeadRow(S("Клиент"), OrgName);
    addHeadRow(S("Вал"), edpCurrency);
    addHeadRow(S("Курс"), edCourse);
    addHeadRow(S("Сумма"), Psum);
    addHeadRow(S("Основ."), edpFoundation);
    addHeadRow(S("Фин.ст."), DBFinArticle);
    addHeadRow(S("Прим."), mRem);
    addHeadRow(QString(), cbAuto);
    addHeadRow(S("Не разнесено"), edPSumOst);
    // This label is also kept, so that InitDialog can hide it together with its field.
    lbSumInKassa = new QLabel(S("Остаток"), head);
    static_cast<QFormLayout *>(head->layout())->addRow(lbSumInKassa, edSumInKassa);
    static_cast<QFormLayout *>(head->layout())->addRow(S("X"), edX);
    // The form layout creates the label itself and does not hide it with the field, so it is
    // hidden here and switched together with edX by the shortcut.
    static_cast<QFormLayout *>(head->layout())->labelForField(edX)->setVisible(false);

    gbAccountant = new QGroupBox(head);
    gbAccountant->setObjectName(S("gbAccountant"));
    auto *acc = new QFormLayout(gbAccountant);
    edpFinBalance = chooser(gbAccountant, "edpFinBalance", "FinBalanceID", 12002);
    edFinBalanceMol = chooser(gbAccountant, "edFinBalanceMol", "FinBalanceMolID", 12002);
    edDatWire = edit(gbAccountant, "edDatWire");
    edAnalytics = chooser(gbAccountant, "edAnalytics", "FinAnalyticsID", 12039);
    edAnalytics->SelectFieldRefresh = S("FinAnalytics.Name;FinArticle.ShortName");
    edWireKurs = edit(gbAccountant, "edWireKurs", true);
    edPSumCurr = edit(gbAccountant, "edPSumCurr");
    acc->addRow(S("Дт"), edpFinBalance);
    acc->addRow(S("Кт"), edFinBalanceMol);
    acc->addRow(S("Дата"), edDatWire);
    acc->addRow(S("Доп. аналитика"), edAnalytics);
    acc->addRow(S("Курс"), edWireKurs);
    // The form layout takes one widget per row, so the sum and its recalculation button are put in
    // a small container without margins.
    auto *nde = new QWidget(gbAccountant);
    auto *ndeLay = new QHBoxLayout(nde);
    ndeLay->setContentsMargins(0, 0, 0, 0);
    ndeLay->addWidget(edPSumCurr, 1);
    auto *recalc = new QPushButton(S("…"), nde);
    recalc->setObjectName(S("btPSumCurr"));
    recalc->setAutoDefault(false);
    ndeLay->addWidget(recalc);
    acc->addRow(S("НДЕ"), nde);
    static_cast<QFormLayout *>(head->layout())->addRow(gbAccountant);

    const std::pair<QWidget *, const char *> bound[] = {
        {edOrgSobstv, "OrgSobstv.Name"}, {edpTypeOpl, "TypeOpl.Name"},  {edpMol, "MolTgt.Name"},
        {OrgName, "Org.Name"},           {edpCurrency, "Currency.Kod"}, {edCourse, "Course"},
        {Psum, "Psum"},                  {edpFoundation, "Foundation"}, {DBFinArticle, "FinArticle.ShortName"},
        {mRem, "Rem"},                   {edX, "X"},
        {edPSumOst, "PSumOst"},          {edSumInKassa, "SumInKassa"},  {edpFinBalance, "FinBalance.Kod"},
        {edFinBalanceMol, "FinBalanceMol.Kod"}, {edDatWire, "DatWire"}, {edAnalytics, "FinAnalytics.Name"},
        {edWireKurs, "WireKurs"},        {edPSumCurr, "PSumCurr"}};
    // The bindings name the display text, such as Org.Name, while the choosers above were given
    // the identifier, such as OrgId.
    for (const auto &[control, field] : bound)
        Bind(control, S(field));

    // The lines.
    GridColumnSet *columns = Grid->columns();
    for (const char *band : kBands) {
        GridBand b;
        b.caption = S(band);
        // Bands are recognised by caption here, so renaming this one in kBands also loses its
        // fixed width.
        if (QLatin1String(band) == QLatin1String("Аналитика"))
            b.width = 388;
        columns->addBand(b);
    }
    for (const LineColumn &lc : kLineColumns) {
        GridColumn c;
        c.name = c.fieldName = S(lc.field);
        c.caption = S(lc.caption);
        c.bandIndex = lc.band;
        c.readOnly = lc.readOnly;
        c.visible = lc.visible;
        c.width = lc.type == FieldType::Float ? 90 : 110;
        if (lc.type == FieldType::Float)
            c.displayFormat = S(",0.######");
        if (lc.button)
            c.editorKind = GridEditorKind::Button;
        // Fields are added without looking for an existing one, so a field name may appear just
        // once in the table. Columns added by a derived dialog need names of their own too.
        FDataset->AddField(c.fieldName, lc.type);
        columns->addColumn(c);
    }
    // Identifiers that code reads and writes by name but the grid does not show. ID is missing
    // from this list because the column table already creates it.
    for (const char *f : {"MoneyControlId", "CurrencyId", "ContractId", "FinBalanceID", "FinArticleID"})
        FDataset->AddField(S(f), FieldType::LargeInt);
    // The footer adds up both directions; FormShow hides the column that is not in use. The count
    // under the document date gives the number of lines.
    for (const char *f : {"PsumIn", "PsumOut", "PsumNde", "PsumMoneyControlIn", "MoneyControlSum"})
        columns->addFooterItem({S(f), QString(), SummaryKind::Sum, S(",0.######"), false});
    columns->addFooterItem({S("MoneyControl.DatInvoice"), QString(), SummaryKind::Count, S("0"), false});
    columns->setShowFooter(true);
    columns->changed();
    resize(960, 860);

    // The signal carries the column's index, and lineButtonClicked turns it into a field name, so
    // moving columns does not upset the handling.
    connect(Grid, &GridView::editButtonClicked, this,
            [this](int, int Column, int) { RunGuarded([this, Column] { lineButtonClicked(Column); }); });
    // Entering the lines, wherever inside the grid the focus lands.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *Old, QWidget *Now) {
        const auto inGrid = [this](QWidget *W) { return W && (W == Grid || Grid->isAncestorOf(W)); };
        // Only a move from outside the grid counts, not one between its cells and editors. The
        // flag stops a second run when LinesEntered itself reloads or inserts rows and the focus
        // moves.
        if (inGrid(Now) && !inGrid(Old) && !m_enteringLines) {
            m_enteringLines = true;
            RunGuarded([this] { LinesEntered(); });
            m_enteringLines = false;
        }
    });

    // A new line: the row before it is posted, it takes the document's currency and article.
    auto beforeInsert = FDataset->BeforeInsert;
    // A row still being edited is posted first so that its data is not lost to the insert. The
    // contract is remembered at this point because once the new row exists, CurrentLine refers to
    // that row instead of the one the user was on.
    FDataset->BeforeInsert = [this, beforeInsert](TDataSet *D) {
        if (D->RecordCount() > 0 && D->Editing())
            D->Post();
        if (beforeInsert)
            beforeInsert(D);
        TpdFinMoneyLine2Org *current = CurrentLine();
        m_rememberedContract = current ? current->ContractId() : 0;
    };
    auto newRecord = FDataset->OnNewRecord;
    // Gives a new row its starting values. The contract of the previous line is carried over, so a
    // run of payments under one contract needs it entered once; 0 is carried when there was no
    // line.
    FDataset->OnNewRecord = [this, newRecord](TDataSet *D) {
        if (newRecord)
            newRecord(D);
        TpdFinMoneyLine2Org *line = CurrentLine();
        TpdFinMoneyDoc2 *doc = MoneyDoc();
        if (!line || !doc)
            return;
        line->SetCurrencyId(doc->CurrencyId());
        line->FillArticleDefaults();
        line->SetContractId(m_rememberedContract);
    };
    auto afterPost = FDataset->AfterPost;
    // A posted row changes how much of the document is left, so the head is recalculated after the
    // base's own handler.
    FDataset->AfterPost = [this, afterPost](TDataSet *D) {
        if (afterPost)
            afterPost(D);
        RefreshPSumOst();
    };

    // Drops the connections made earlier from these actions to this form, so that one press runs
    // just the handlers connected below.
    for (QAction *a : {aInsert, aDelete})
        a->disconnect(this);
    connect(aInsert, &QAction::triggered, this, [this] { RunGuarded([this] { InsertExecute(); }); });
    connect(aDelete, &QAction::triggered, this, [this] { RunGuarded([this] { DeleteExecute(); }); });
    connect(NewDoc, &QPushButton::clicked, this, [this] { NewDocClick(); });
    // Page Down anywhere in the dialog, the lines included.
    aNewDoc = new QAction(S("Новый"), this);
    aNewDoc->setObjectName(S("aNewDoc"));
    aNewDoc->setShortcut(QKeySequence(Qt::Key_PageDown));
    aNewDoc->setShortcutContext(Qt::WindowShortcut);
    addAction(aNewDoc);
    connect(aNewDoc, &QAction::triggered, this, [this] { NewDocClick(); });
    btAddPrePay = new QAction(S("Разнести предоплату"), this);
    btAddPrePay->setObjectName(S("btAddPrePay"));
    Grid->addAction(btAddPrePay);
    // With this policy Qt builds the grid's context menu from the actions added to it, which is
    // how the prepayment action is reached.
    Grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(btAddPrePay, &QAction::triggered, this, [this] { RunGuarded([this] { btAddPrePayClick(); }); });
    aX = new QAction(S("X"), this);
    aX->setObjectName(S("aX"));
    aX->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_P));
    aX->setShortcutContext(Qt::WindowShortcut);
    addAction(aX);
    connect(aX, &QAction::triggered, this, [this] {
        edX->setVisible(!edX->isVisible());
        static_cast<QFormLayout *>(PanelHead->layout())->labelForField(edX)->setVisible(edX->isVisible());
    });
    // "Баланс" shows "T" as checked and writes "T" or "F".
    connect(cbAuto, &QCheckBox::toggled, this, [this] { cbAutoChange(); });
    // The blocker keeps this update from raising toggled, which would call cbAutoChange and treat
    // a refresh as a user's choice.
    connect(Binder, &TFormBinder::Changed, cbAuto, [this] {
        const QSignalBlocker quiet(cbAuto);
        cbAuto->setChecked(Distributing());
    });
    connect(recalc, &QPushButton::clicked, this, [this] { RunGuarded([this] { edPSumCurrButtonClick(); }); });
    // The typed sum has to reach the document before the rest is worked out from it. The bank
    // dialog replaces this handler with a longer one.
    Psum->OnExit = [this] { RunGuarded([this] {
        Psum->PostPending();
        RefreshPSumOst();
    }); };
    onButton(edpFoundation, this, [this] { edpFoundationButtonClick(); });
    // A typed name is resolved by the counterparty's name; the text box stays open to typing.
    OrgName->lineEdit()->setReadOnly(false);
    OrgName->OnExit = [this] {
        const QString text = OrgName->lineEdit()->text();
        TpdFinMoneyDoc2 *doc = MoneyDoc();
        // Leaving the box with the name unchanged starts no lookup. The comparison is with the
        // organisation in the document, so this handler makes sense only while the box shows
        // Org.Name.
        if (doc && text != doc->Org()->Name())
            RunGuarded([this, text] { DatasetHeadOrgNameSetText(text); });
    };
}

// The base still tells of changes while it is destroyed: nothing here may hear of them.
TFormFinMoneyDoc2OrgDlg::~TFormFinMoneyDoc2OrgDlg()
{
    cbAuto->disconnect(this);
    FDataset->BeforeInsert = nullptr;
    FDataset->OnNewRecord = nullptr;
    FDataset->AfterPost = nullptr;
    qApp->disconnect(this);
}

void TFormFinMoneyDoc2OrgDlg::addHeadRow(const QString &Caption, QWidget *Control)
{
    static_cast<QFormLayout *>(PanelHead->layout())->addRow(Caption, Control);
}

// Null without an edited object of this class; callers check it.
TpdFinMoneyDoc2 *TFormFinMoneyDoc2OrgDlg::MoneyDoc() const { return qobject_cast<TpdFinMoneyDoc2 *>(EditObject); }

// Null when the dataset is closed or has no current line. Reloading can replace the row objects,
// so code that needs the line afterwards keeps its identifier rather than the pointer.
TpdFinMoneyLine2Org *TFormFinMoneyDoc2OrgDlg::CurrentLine() const
{
    return FDataset->Active() ? qobject_cast<TpdFinMoneyLine2Org *>(FDataset->CurrentObject()) : nullptr;
}

bool TFormFinMoneyDoc2OrgDlg::Distributing() const
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    return doc && doc->ByDebts();
}

int TFormFinMoneyDoc2OrgDlg::column(const QString &Field) const { return Grid->columns()->indexOf(Field); }

// Columns that do not exist are skipped without an error.
void TFormFinMoneyDoc2OrgDlg::setColumnVisible(const QString &Field, bool Visible)
{
    if (const int i = column(Field); i >= 0)
        Grid->columns()->setVisible(i, Visible);
}

// Reloads the lines from the document. Pass the identifier of a line to return to it, or 0 to
// leave the position alone.
void TFormFinMoneyDoc2OrgDlg::reopenLines(TObjectID Locate)
{
    Doc->RefreshLines();
    if (Locate)
        FDataset->Locate(S("ID"), QVariant::fromValue<qint64>(Locate));
}

// Used as a filter for the debt list; 0 when no line is current.
qint64 TFormFinMoneyDoc2OrgDlg::GetLineCurrencyId()
{
    TpdFinMoneyLine2Org *line = CurrentLine();
    return line ? line->CurrencyId() : 0;
}

// Runs when the dialog opens and again for each document started by StartNextMoneyDoc, so nothing
// here may depend on being called once. Defaults are filled in insert mode only; the rest of the
// method applies to existing documents as well.
void TFormFinMoneyDoc2OrgDlg::InitDialog()
{
    TFormFlowCxDocNumDatDlg::InitDialog();
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    if (!doc)
        return;
    if (GetEditMode() == emInsert) {
        // The constant "ORG" is the fallback. The current department's organisation takes its
        // place when there is one.
        TObjectID own = GetConstID(S("ORG"));
        if (const TObjectID pdr = CurrentPdrID()) {
            TpdPdr p(GetSession());
            p.Load(pdr);
            if (p.OrgId())
                own = p.OrgId();
        }
        doc->SetOrgSobstvID(own);
        doc->SetCurrencyId(GetCurrencyID());
        // The values written by writeSettings at the last save come back here as defaults, under
        // the same keys. A key changed in one place has to be changed in the other.
        doc->SetTypeOplIndex(settings()->Value(S("Config\\TypeOpl"), 1).toInt());
        // Nothing stored: no account and no article, rather than whatever record has identifier 1.
        doc->SetFinBalanceID(settings()->Value(S("Config\\FinBalanceKod"), 0).toLongLong());
        doc->SetFinBalanceMolID(settings()->Value(S("Config\\FinBalanceMolKod"), 0).toLongLong());
        doc->SetFinArticleID(settings()->Value(S("Config\\FinArticleID"), 0).toLongLong());
        // isVisibleTo asks whether the box would be seen once the dialog is shown; isVisible would
        // be false at this stage for a window not yet open. When the box is hidden the user could
        // not switch the mode, so the document starts spread by debts.
        doc->SetDistrib(GetAutoDistrib(doc) || !cbAuto->isVisibleTo(this) ? S("T") : S("F"));
    }
    if (doc->GetDirection() == 2)
        Psum->SetReadOnly(false);
    gbAccountant->setVisible(IsAccountant());
    btAddPrePay->setEnabled(GetEditMode() != emView);
    lbSumInKassa->setVisible(ShowSumInKassa());
    edSumInKassa->setVisible(ShowSumInKassa());
    // The balance is calculated only when its field is shown, which spares the work in dialogs
    // without it.
    if (ShowSumInKassa())
        doc->SetSumInKassa(doc->CalcSumInKassa());
    // The rest is calculated once the defaults are in place, and the head is redrawn after that,
    // so both show the same state.
    doc->SetPSumOst(freeSum(doc));
    reopenHead();
    UpdateDistribView();
}

void TFormFinMoneyDoc2OrgDlg::FormShow()
{
    TFormFlowCxDocNumDatDlg::FormShow();
    DocumentShown();
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    if (!doc)
        return;
    {
        // Refilling the list is no choice of the user's.
        const QSignalBlocker quiet(edpTypeOpl);
        // The list is refilled at each showing, hence the clear; LoadValue then selects the entry
        // the document holds, since clearing has dropped the selection.
        edpTypeOpl->clear();
        edpTypeOpl->addItems({S("касса"), S("банк")});
    }
    edpTypeOpl->LoadValue();
    const bool incoming = doc->GetDirection() == 1;
    setColumnVisible(S("PsumIn"), incoming);
    setColumnVisible(S("PsumOut"), !incoming);
    // The index is used unchecked because the column table contains this field. The caption names
    // the side opposite to the head account: credit for incoming money, debit for outgoing.
    const int acc = column(S("FinBalance.Kod"));
    Grid->columns()->edit(acc).caption = incoming ? S("К-т") : S("Д-т");
    Grid->columns()->changed();
    {
        const QSignalBlocker quiet(cbAuto);
        cbAuto->setChecked(Distributing());
    }
    cbAuto->setEnabled(GetEditMode() != emView);
    // The box was set with its signals blocked, so cbAutoChange has not run and the view has to be
    // updated here directly.
    UpdateDistribView();
}

// Matches the grid to the way the document is spread. By debts, the bands for the paid document
// and its balance appear and the account column goes away; otherwise accountants see the account.
// LineMode in the document follows the same switch, 0 for debts and 3 without them.
void TFormFinMoneyDoc2OrgDlg::UpdateDistribView()
{
    const bool distrib = Distributing();
    const bool accountant = IsAccountant();
    setColumnVisible(S("FinBalance.Kod"), !distrib && accountant);
    setColumnVisible(S("PsumNde"), accountant);
    setColumnVisible(S("KursForNde"), accountant);
    if (TpdFinMoneyDoc2 *doc = MoneyDoc())
        doc->LineMode = distrib ? 0 : 3;
    GridColumnSet *columns = Grid->columns();
    columns->editBand(0).visible = distrib;
    columns->editBand(3).visible = distrib;
    columns->changed();
}

// The document is written only when the value differs and editing is allowed. The view is updated
// in either case and follows the document, not the box.
void TFormFinMoneyDoc2OrgDlg::cbAutoChange()
{
    // The box writes "1"/"0"; the document keeps "T"/"F".
    if (TpdFinMoneyDoc2 *doc = MoneyDoc()) {
        const QString value = cbAuto->isChecked() ? S("T") : S("F");
        if (doc->Distrib() != value && GetEditMode() != emView)
            doc->SetDistrib(value);
    }
    UpdateDistribView();
}

// The one place that renews the rest after a change of sum or lines. It reopens the head, so text
// typed in a head field has to be posted before the call.
void TFormFinMoneyDoc2OrgDlg::RefreshPSumOst()
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    if (!doc)
        return;
    doc->SetPSumOst(freeSum(doc));
    reopenHead();
}

void TFormFinMoneyDoc2OrgDlg::InsertExecute()
{
    // The grid takes the focus for the new line: that is no entering of the lines.
    const QScopedValueRollback<bool> inserting(m_enteringLines, true);
    if (GetEditMode() == emView)
        return;
    // The counts before and after show whether the base really added a row; if not, the current
    // line is an old one and must stay untouched.
    const int before = FDataset->Active() ? FDataset->RecordCount() : 0;
    InsertLine(false);
    if (!FDataset->Active() || FDataset->RecordCount() == before)
        return;
    // The new row is posted before the reload so that it is among the lines read back. The cursor
    // then goes to the last row, which is opened for editing.
    if (FDataset->Editing())
        FDataset->Post();
    TpdFinMoneyLine2Org *line = CurrentLine();
    reopenLines(line ? line->GetID() : 0);
    FDataset->Last();
    FDataset->Edit();
    // In the debt mode a line is nothing without a debt, so the choice follows at once. If the
    // user picks none, ChooseDebts removes the line again.
    if (Distributing())
        ChooseDebts();
}

void TFormFinMoneyDoc2OrgDlg::DeleteExecute()
{
    TFormBaseCxGrid::DeleteExecute();
    RefreshPSumOst();
}

// Offers the debts of the document's organisation and puts the selection on lines. The first debt
// goes to the current line and each further one gets a line of its own, so choosing three debts
// fills this line and adds two.
void TFormFinMoneyDoc2OrgDlg::ChooseDebts()
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    TpdFinMoneyLine2Org *line = CurrentLine();
    if (!doc || !line)
        return;
    // Kept because the row is cancelled or reloaded below and has to be found again by its
    // identifier.
    const TObjectID lineID = line->GetID();
    const QVariantList mode = {QVariant::fromValue<qint64>(doc->OrgId()), 0,
                               QVariant::fromValue<qint64>(GetLineCurrencyId()), 0,
                               doc->GetDirection() == 1 ? 1 : 2, GetDebtFilterText(), QString(), doc->X()};
    QVariant chosen;
    const bool ok = ChooseFromRefBook(S("ID"), chosen, 12032, 7, mode, true, true, QString(), true);
    // The selection comes back as a single value or as a list, and both are turned into one list.
    // A single empty value would otherwise count as one chosen debt, so it is cleared in the next
    // step together with a cancelled choice.
    QVariantList ids = chosen.typeId() == QMetaType::QVariantList ? chosen.toList() : QVariantList{chosen};
    if (!ok || chosen.isNull())
        ids.clear();
    if (ids.isEmpty()) {
        // A line that already has a debt survives a cancelled choice and goes back to editing.
        if (line->MoneyControlId() != 0) {
            if (!FDataset->Editing())
                FDataset->Edit();
            return;
        }
        // A fresh line that took no debt has nothing to say.
        FDataset->DisableControls();
        if (FDataset->Editing())
            FDataset->Cancel();
        // The line is located by its identifier before the delete, because Cancel may have moved
        // the cursor or removed the row. Without the check a neighbouring line could be deleted.
        if (FDataset->Locate(S("ID"), QVariant::fromValue<qint64>(lineID)))
            FDataset->Delete();
        FDataset->EnableControls();
        reopenLines();
        RefreshPSumOst();
        return;
    }
    if (!FDataset->Editing())
        FDataset->Edit();
    // Marked as modified so that the save goes ahead even if no value has changed yet. The line is
    // stored before the debt is attached to it.
    line->SetModified(true);
    line->Save();
    FDataset->FieldByName(S("MoneyControlId"))->SetValue(QVariant::fromValue<qint64>(ids.first().toLongLong()));
    AfterDebtChosen(line);
    FDataset->Post();
    // Starts at 1 because the first debt is already on the current line. These lines are made
    // directly in the document, past the dataset, so they need the document's identifier, currency
    // and defaults set by hand; OnNewRecord is not what fills them.
    for (int i = 1; i < ids.size(); ++i) {
        TpdFinMoneyLine2Org *more = doc->NewLine();
        more->SetDocId(doc->GetID());
        more->SetMoneyControlId(ids.at(i).toLongLong());
        more->SetCurrencyId(doc->CurrencyId());
        AfterDebtChosen(more);
        more->FillArticleDefaults();
        more->SetContractId(m_rememberedContract);
        more->Save();
    }
    // Brings the lines created in the loop into the grid and returns to the first one before the
    // rest is recalculated.
    reopenLines(lineID);
    RefreshPSumOst();
    FDataset->Edit();
}

void TFormFinMoneyDoc2OrgDlg::btAddPrePayClick()
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    if (!doc || GetEditMode() == emView)
        return;
    PostRow();
    // The rest has to be fresh at this point, since MakePrepayLine takes the prepayment's sum from
    // the head.
    RefreshPSumOst();
    TpdFinMoneyLine2Org *line = CurrentLine();
    // A current line with no sum on either side is reused; one that already carries money is left
    // alone and a new line is made.
    if (!line || line->PsumIn() != 0 || line->PsumOut() != 0)
        line = doc->NewLine();
    MakePrepayLine(line);
    RefreshPSumOst();
    reopenLines(line->GetID());
}

// Fills the line as a prepayment for everything not yet spread. With a document of 100 and 70 on
// other lines, the rest of 30 goes to PsumIn for incoming money or PsumOut for outgoing.
void TFormFinMoneyDoc2OrgDlg::MakePrepayLine(TpdFinMoneyLine2Org *Line)
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    // The rest as the header shows it, before this line changes.
    const double rest = doc->PSumOst();
    Line->SetIsPrePay(true);
    Line->InitNew(QVariant());
    Line->SetPsumCur(doc->Psum());
    Line->FillArticleDefaults();
    if (doc->GetDirection() == 1)
        Line->SetPsumIn(rest);
    else
        Line->SetPsumOut(rest);
    Line->SetDocId(doc->GetID());
    Line->Save();
}

// Tells the user about a difference but blocks nothing. A missing contract, or one without a
// currency, gives no message because there is nothing to compare.
void TFormFinMoneyDoc2OrgDlg::WarnContractCurrency(TpdFinMoneyLine2Org *Line)
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    TpdContract *c = Line ? Line->Contract() : nullptr;
    if (doc && c && c->HasID() && c->CurrencyID() != 0 && c->CurrencyID() != doc->CurrencyId())
        Ui().message(S("Валюта договора не совпадает с валютой выписки!"), UiMessageKind::Information);
}

// Chooses the action by field name rather than position, so columns may be moved or added freely.
// Buttons on fields not listed here are ignored, which leaves room for handlers in derived
// dialogs.
void TFormFinMoneyDoc2OrgDlg::lineButtonClicked(int Column)
{
    const QString field = Grid->columns()->at(Column).fieldName;
    TpdFinMoneyLine2Org *line = CurrentLine();
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    if (!line || !doc || GetEditMode() == emView)
        return;
    // Offers a reference book starting from the current identifier and writes the choice to the
    // given field. It returns false when the user cancels, and the row is then untouched; a
    // multiple selection counts by its first entry.
    auto chooseId = [&](const char *IdField, int Book, int Mode, const QVariant &ModeValue) {
        QVariant id = FDataset->FieldByName(S(IdField))->Value();
        if (!ChooseFromRefBook(S("ID"), id, Book, Mode, ModeValue))
            return false;
        if (!FDataset->Editing())
            FDataset->Edit();
        const QVariant first = id.typeId() == QMetaType::QVariantList ? id.toList().value(0) : id;
        FDataset->FieldByName(S(IdField))->SetValue(QVariant::fromValue<qint64>(first.toLongLong()));
        return true;
    };
    if (field == QLatin1String("MoneyControl.FlowProcessIn.Name")) {
        ChooseDebts();
    } else if (field == QLatin1String("FinArticleShortName")) {
        chooseId("FinArticleID", 12015, -100, QVariant());
    } else if (field == QLatin1String("FinBalance.Kod")) {
        // If the document has no account in its head, the line is posted straight away and both
        // lines and head are read again, so that the head reflects the account chosen on the line.
        // With a head account the row simply stays in editing.
        if (chooseId("FinBalanceID", 12002, -100, QVariant()) && doc->FinBalanceID() == 0) {
            FDataset->Post();
            reopenLines(line->GetID());
            reopenHead();
        }
    } else if (field == QLatin1String("ContractName")) {
        if (chooseId("ContractId", 12003, 2, QVariant::fromValue<qint64>(doc->OrgId())))
            WarnContractCurrency(line);
    } else if (field == QLatin1String("EnclosureName") && line->MoneyControlId() == 0) {
        // The contract can be chosen here only for a line without a debt. The document's process,
        // number and currency and the line's date go along to the reference book.
        const QVariantList mode = {QVariant::fromValue<qint64>(doc->OrgId()), doc->FlowProcessIn()->Name(),
                                   line->Dat(), QVariant::fromValue<qint64>(doc->CurrencyId()), doc->NumStr()};
        if (chooseId("ContractId", 12003, 4, mode))
            WarnContractCurrency(line);
    }
}

// Runs when the focus comes into the grid. The line sums are brought up to date, the same row is
// made current again and the rest renewed.
void TFormFinMoneyDoc2OrgDlg::LinesEntered()
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    if (!doc || GetEditMode() == emView)
        return;
    doc->RecalcLineSums();
    reopenLines(CurrentLine() ? CurrentLine()->GetID() : 0);
    RefreshPSumOst();
    // A first line is added without asking, provided the document is not spread by debts and has a
    // sum. With a sum of 0 there would be nothing to put on it.
    if (FDataset->RecordCount() == 0 && doc->Distrib() == QLatin1String("F") && doc->Psum() != 0)
        aInsert->trigger();
}

// Finds the organisation for the typed name and stores its identifier through the callback. The
// document is marked as modified and the head reopened, so the box shows the stored name instead
// of the typed text.
void TFormFinMoneyDoc2OrgDlg::DatasetHeadOrgNameSetText(const QString &Text)
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    if (!doc)
        return;
    resolveTypedName(GetSession(), Text, &TpdOrgList::staticMetaObject, &TpdOrg::staticMetaObject,
                     S("Организация ") + Text + S(" не найдена"), 6001, 9, [doc](TObjectID ID) { doc->SetOrgId(ID); });
    doc->SetModified(true);
    reopenHead();
}

void TFormFinMoneyDoc2OrgDlg::edpFoundationButtonClick()
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    QVariant name;
    if (!doc || !ChooseFromRefBook(S("name"), name, 12014, 0))
        return;
    // The book may return one value or a list, of which the first is taken. It goes in front of
    // the present text, so "Rent" chosen over "for May" gives "Rent for May".
    const QString chosen = name.typeId() == QMetaType::QVariantList ? name.toList().value(0).toString() : name.toString();
    doc->SetFoundation(chosen + S(" ") + doc->Foundation());
    reopenHead();
    edpFoundation->lineEdit()->end(false);
}

void TFormFinMoneyDoc2OrgDlg::edSumInKassaButtonClick()
{
    if (TpdFinMoneyDoc2 *doc = MoneyDoc()) {
        doc->SetSumInKassa(doc->CalcSumInKassa());
        reopenHead();
    }
}

// Recalculates the accounting-currency sums and saves them, then reloads the lines at the same row
// and the head.
void TFormFinMoneyDoc2OrgDlg::edPSumCurrButtonClick()
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    if (!doc)
        return;
    doc->RecalcNdeSums(true);
    doc->Save();
    reopenLines(CurrentLine() ? CurrentLine()->GetID() : 0);
    reopenHead();
}

// Returning false stops the save. With a document of 100, lines of 110 leave -10 and are refused
// outright, while lines of 60 leave 40 and the user is asked whether to go back. A rest of exactly
// 0 passes without a question.
bool TFormFinMoneyDoc2OrgDlg::CheckBeforeSave()
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    if (!doc || GetEditMode() == emView)
        return true;
    // The row being edited is posted first, so that its sum counts in the rest.
    PostRow();
    doc->SetPSumOst(freeSum(doc));
    const double rest = round5(doc->PSumOst());
    // More on the lines than the document holds would pay debts with money nobody received.
    if (rest < 0) {
        Ui().message(S("Сумма по линиям докумета не может превышать сумму по документу!"), UiMessageKind::Warning);
        return false;
    }
    if (rest > 0) {
        UiQuestion q;
        q.text = S("Разнесена не вся сумма!\nВернуться к редактированию?");
        if (Ui().ask(q) == UiButton::Yes)
            return false;
    }
    return true;
}

bool TFormFinMoneyDoc2OrgDlg::Save()
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    if (!doc)
        return TFormFlowCxDocNumDatDlg::Save();
    // Checked before the lines are touched, so a document without a cashier is turned down with
    // nothing changed.
    if (doc->MolTgtId() == 0)
        raiseError(S("Не задан кассир. Документ создать невозможно."));
    TPDList *lines = doc->Lines();
    // Lines left without a currency take that of the document and are saved one by one. CalcSums
    // follows, so the totals are made from completed lines.
    for (int i = 0; i < lines->Count(); ++i)
        if (auto *line = qobject_cast<TpdFinMoneyLine2Org *>(lines->Items(i)); line && line->CurrencyId() == 0) {
            line->SetCurrencyId(doc->CurrencyId());
            line->Save();
        }
    doc->CalcSums();
    const bool saved = TFormFlowCxDocNumDatDlg::Save();
    // Remembers the head values of this document as defaults for the next new one.
    writeSettings();
    return saved;
}

// Uses the window's own storage once it is open and until then one made on first need and kept for
// later calls. The path contains the name of the actual class, so the bank dialog and the general
// one keep separate defaults.
TFormStorage *TFormFinMoneyDoc2OrgDlg::settings()
{
    if (Storage())
        return Storage();
    // The set-up of a new document comes before the window shows and opens its storage.
    if (!m_settings)
        m_settings = std::make_unique<TFormStorage>(FormRegistryRoot() + QLatin1Char('\\')
                                                    + QLatin1String(metaObject()->className()) + m_section);
    return m_settings.get();
}

// Expects a document, which Save has checked. Identifiers are written as text and read back as
// numbers in InitDialog.
void TFormFinMoneyDoc2OrgDlg::writeSettings()
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    settings()->SetValue(S("Config\\TypeOpl"), doc->TypeOplIndex());
    settings()->SetValue(S("Config\\FinBalanceKod"), QString::number(doc->FinBalanceID()));
    settings()->SetValue(S("Config\\FinBalanceMolKod"), QString::number(doc->FinBalanceMolID()));
    settings()->SetValue(S("Config\\FinArticleID"), QString::number(doc->FinArticleID()));
}

// True for the listed accounting controls when closedAccountingEditable allows it for this
// document; other controls and a missing document give false.
bool TFormFinMoneyDoc2OrgDlg::KeepControlState(const QString &ControlName) const
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    return doc && kAccountingControls.contains(ControlName) && finui::closedAccountingEditable(doc, Tree);
}

// Saves the current document and turns the same open form into a new one. It works on any grid
// form editing a money document, and the caller passes in Shown what has to happen once the new
// document is in place. Without a document, a template object or edit rights it does nothing.
void StartNextMoneyDoc(TFormBaseCxGrid *Form, const std::function<void()> &Shown)
{
    auto *doc = qobject_cast<TpdFinMoneyDoc2 *>(Form->EditObject);
    TParamsEdit *params = Form->EditParams();
    if (!doc || !params || !params->Object || Form->GetEditMode() == emView)
        return;
    // Pending text and the open row are posted before the test for changes; otherwise the last
    // entry would not be noticed and could be lost.
    Form->PostPendingEdits();
    Form->PostRow();
    if (Form->IsModified() || doc->GetModified()) {
        if (!Form->CheckBeforeSave())
            return;
        Form->Save();
    }
    // The finished document is committed before its object is reused, so that undoing the next one
    // does not take it along.
    Form->GetSession()->Commit();
    // The saved one is the caller's now; a Cancel later keeps it.
    params->SavedInDialog = true;
    doc->Reset();
    doc->SetID(0);
    // The old lines are released so that they do not pass to the new document.
    doc->FreeLines();
    doc->AssignAsNew(params->Object);
    // The identifier is cleared again because AssignAsNew fills the object from the template. A
    // non-zero one left here could make the save below hit an existing record.
    doc->SetID(0);
    doc->SetModified(true);
    doc->Save();
    // The mode has to be set before InitDialog, which fills in defaults only for an insert.
    Form->SetEditMode(emInsert);
    Form->InitDialog();
    doc->SetModified(true);
    Form->MarkModified();
    params->RefreshNeeded = true;
    // The window is already open and is not shown a second time, so the work tied to showing has
    // to be started from here.
    Shown();
}

// Reached from the button and from Page Down. Both use the shared function, with DocumentShown as
// its last step.
void TFormFinMoneyDoc2OrgDlg::NewDocClick()
{
    RunGuarded([this] { StartNextMoneyDoc(this, [this] { DocumentShown(); }); });
}

// ---- the kinds

TFormFinMoneyDoc2DlgTransfer::TFormFinMoneyDoc2DlgTransfer(QWidget *AOwner, const QString &Section)
    : TFormFinMoneyDoc2OrgDlg(AOwner, Section)
{
    setWindowTitle(S("Переброска денег"));
    edMoneyDocParent = chooser(PanelHead, "edMoneyDocParent", "MoneyDocParentId", 12058);
    // The cancelled document is picked with the button, not typed, because the text shown is put
    // together from several values and cannot be looked up.
    edMoneyDocParent->lineEdit()->setReadOnly(true);
    addHeadRow(S("Аннулировано"), edMoneyDocParent);
    Bind(edMoneyDocParent, S("OrgNumDat"));
    onButton(edMoneyDocParent, this, [this] { edMoneyDocParentButtonClick(); });
}

// Works only for the transfer document class, which owns the parent reference; with another
// document the cast gives null and the click is ignored.
void TFormFinMoneyDoc2DlgTransfer::edMoneyDocParentButtonClick()
{
    auto *doc = qobject_cast<TpdFinMoneyDoc2Transfer *>(MoneyDoc());
    if (!doc || GetEditMode() == emView)
        return;
    QVariant id = QVariant::fromValue<qint64>(doc->MoneyDocParentId());
    if (!ChooseFromRefBook(S("ID"), id, 12058))
        return;
    doc->SetMoneyDocParentId((id.typeId() == QMetaType::QVariantList ? id.toList().value(0) : id).toLongLong());
    reopenHead();
}

// Adds the currency columns after those of the base. They are read-only in the grid, and the
// line's currency is changed through its button.
TFormFinMoneyDoc3OrgDlg::TFormFinMoneyDoc3OrgDlg(QWidget *AOwner, const QString &Section)
    : TFormFinMoneyDoc2OrgDlg(AOwner, Section)
{
    setWindowTitle(S("Расчёты в разных валютах"));
    GridColumnSet *columns = Grid->columns();
    const std::tuple<const char *, const char *, int, FieldType, bool> extra[] = {
        {"PsumCur", "Сумма", 1, FieldType::Float, false},
        {"Currency.Kod", "Вал", 1, FieldType::String, true},
        {"MoneyControl.Currency.Kod", "Вал", 0, FieldType::String, false}};
    for (const auto &[field, caption, band, type, button] : extra) {
        GridColumn c;
        c.name = c.fieldName = S(field);
        c.caption = S(caption);
        c.bandIndex = band;
        c.readOnly = true;
        c.width = 70;
        if (button)
            c.editorKind = GridEditorKind::Button;
        FDataset->AddField(c.fieldName, type);
        columns->addColumn(c);
    }
    columns->changed();
    // A second handler beside the base's. They do not clash, since lineButtonClicked does nothing
    // for Currency.Kod.
    connect(Grid, &GridView::editButtonClicked, this, [this](int, int Column, int) {
        if (Grid->columns()->at(Column).fieldName == QLatin1String("Currency.Kod"))
            RunGuarded([this] { CurButtonClick(); });
    });
}

void TFormFinMoneyDoc3OrgDlg::UpdateDistribView()
{
    TFormFinMoneyDoc2OrgDlg::UpdateDistribView();
    // The base hides the account in the debt mode and from users who are not accountants. This
    // dialog shows it regardless, so the call has to come after the base's.
    setColumnVisible(S("FinBalance.Kod"), true);
}

// Writes the chosen currency to the current row and leaves the row in editing; it is stored when
// the row is posted.
void TFormFinMoneyDoc3OrgDlg::CurButtonClick()
{
    TpdFinMoneyLine2Org *line = CurrentLine();
    if (!line || GetEditMode() == emView)
        return;
    QVariant id = QVariant::fromValue<qint64>(line->CurrencyId());
    if (!ChooseFromRefBook(S("ID"), id, 6009))
        return;
    if (!FDataset->Editing())
        FDataset->Edit();
    FDataset->FieldByName(S("CurrencyId"))
        ->SetValue(QVariant::fromValue<qint64>((id.typeId() == QMetaType::QVariantList ? id.toList().value(0) : id).toLongLong()));
}

TFormFinMoneyDoc2BankDlg::TFormFinMoneyDoc2BankDlg(QWidget *AOwner, const QString &Section)
    : TFormFinMoneyDoc2OrgDlg(AOwner, Section)
{
    setWindowTitle(S("Разноска банковской выписки"));
    edBankAcc = chooser(PanelHead, "edBankAcc", "BankAccId", 6046);
    edBankAcc->SelectPDListNum = 5;
    edBankAccOrg = chooser(PanelHead, "edBankAccOrg", "BankAccOrgId", 6046);
    edBankAccOrg->SelectPDListNum = 5;
    edBankKod = edit(PanelHead, "edBankKod", true);
    edRateNds = edit(PanelHead, "edRateNds");
    edPsumNds = edit(PanelHead, "edPsumNds");
    edSumWithoutNds = edit(PanelHead, "edSumWithoutNds", true);
    addHeadRow(S("р/сч"), edBankAcc);
    addHeadRow(S("р/сч"), edBankAccOrg);
    addHeadRow(S("Код"), edBankKod);
    addHeadRow(S("НДС"), edRateNds);
    addHeadRow(S("(%)"), edPsumNds);
    addHeadRow(S("Сумма без НДС"), edSumWithoutNds);
    Bind(edBankAcc, S("BankAcc.BankAcc"));
    Bind(edBankAccOrg, S("BankAccOrg.BankAcc"));
    Bind(edBankKod, S("BankAccOrg.Bank.Kod"));
    Bind(edRateNds, S("RateNds"));
    Bind(edPsumNds, S("PsumNds"));
    // The accounts offered belong to the own organisation for this box and to the counterparty for
    // the next one. The identifiers are read and written as Qt properties by name, because the
    // pointer is of the general document type.
    onButton(edBankAcc, this, [this] {
        TpdFinMoneyDoc2 *doc = MoneyDoc();
        QVariant id = doc->property("BankAccId");
        if (ChooseFromRefBook(S("ID"), id, 6046, 5, QVariant::fromValue<qint64>(doc->OrgSobstvID()))) {
            doc->setProperty("BankAccId", (id.typeId() == QMetaType::QVariantList ? id.toList().value(0) : id));
            reopenHead();
        }
    });
    onButton(edBankAccOrg, this, [this] {
        TpdFinMoneyDoc2 *doc = MoneyDoc();
        QVariant id = doc->property("BankAccOrgId");
        if (ChooseFromRefBook(S("ID"), id, 6046, 5, QVariant::fromValue<qint64>(doc->OrgId()))) {
            doc->setProperty("BankAccOrgId", (id.typeId() == QMetaType::QVariantList ? id.toList().value(0) : id));
            reopenHead();
        }
    });
    // Replaces the base's handler for Psum and gives the tax fields the same one, since a change
    // in any of the three alters the sum without tax.
    for (TqdlDBEdit *e : {Psum, edRateNds, edPsumNds})
        e->OnExit = [this, e] { RunGuarded([this, e] {
            e->PostPending();
            RefreshPSumOst();
            RefreshSumWithoutNds();
        }); };
    edpCurrency->SetReadOnly(true);
    edpMol->SetReadOnly(true);
}

// The field is bound to no data, so it is refreshed by hand. A sum of 120 with a tax of 20 shows
// 100.
void TFormFinMoneyDoc2BankDlg::RefreshSumWithoutNds()
{
    if (TpdFinMoneyDoc2 *doc = MoneyDoc())
        edSumWithoutNds->setText(FloatToStr(doc->Psum() - doc->PsumNds()));
}

void TFormFinMoneyDoc2BankDlg::InitDialog()
{
    TFormFinMoneyDoc2OrgDlg::InitDialog();
    auto *doc = qobject_cast<TpdFinMoneyDoc2Bank *>(MoneyDoc());
    // These steps follow the base's defaults and override them: the payment type is fixed at 1,
    // whatever was stored from the last document.
    if (doc && GetEditMode() == emInsert) {
        doc->SelectOnlyOwnAccount();
        doc->SetTypeOplIndex(1);
        doc->Save();
        reopenHead();
    }
    RefreshSumWithoutNds();
}

void TFormFinMoneyDoc2BankDlg::FormShow()
{
    TFormFinMoneyDoc2OrgDlg::FormShow();
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    if (!doc)
        return;
    // A document without its own organisation takes the current one, so the accounts of the first
    // chooser have an owner to go by.
    if (doc->OrgSobstvID() == 0)
        doc->SetOrgSobstvID(doc->CurrentOrg()->GetID());
    // The own organisation pays when money goes out and receives it otherwise, so the label
    // changes with the direction.
    lbOrgSobstv->setText(doc->GetDirection() == 2 ? S("Плат.") : S("Получ."));
    reopenHead();
}

// While the sum is spread by debts the tax fields are locked. In view mode they keep the state
// they already have.
void TFormFinMoneyDoc2BankDlg::UpdateDistribView()
{
    TFormFinMoneyDoc2OrgDlg::UpdateDistribView();
    if (GetEditMode() != emView) {
        edRateNds->SetReadOnly(Distributing());
        edPsumNds->SetReadOnly(Distributing());
    }
}

// The own bank account is required before the common checks and the save run.
bool TFormFinMoneyDoc2BankDlg::Save()
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    if (doc && doc->property("BankAccId").toLongLong() == 0)
        raiseError(S("Не указан собственный банковский счет!"));
    return TFormFinMoneyDoc2OrgDlg::Save();
}

TFormFinMoneyDoc2OrgBankDlg::TFormFinMoneyDoc2OrgBankDlg(QWidget *AOwner, const QString &Section)
    : TFormFinMoneyDoc2OrgDlg(AOwner, Section)
{
    setWindowTitle(S("Движение по расчетному счету"));
    edBankAccOrg = chooser(PanelHead, "edBankAccOrg", "BankAccOrgId", 6046);
    edBankAccOrg->SelectPDListNum = 5;
    addHeadRow(S("р/сч"), edBankAccOrg);
    Bind(edBankAccOrg, S("BankAccOrg.BankAcc"));
}

TFormFinMoneyDoc2OrgBankEmployesDlg::TFormFinMoneyDoc2OrgBankEmployesDlg(QWidget *AOwner, const QString &Section)
    : TFormFinMoneyDoc2OrgBankDlg(AOwner, Section)
{
    setWindowTitle(S("Расчеты с сотрудниками с банковского счета"));
    // The box now shows an employee, so the base's lookup by organisation name must not run on
    // leaving it. It would compare the text with Org()->Name() and search for a person among
    // organisations.
    OrgName->OnExit = nullptr;
    OrgName->lineEdit()->setReadOnly(true);
    Bind(OrgName, S("Employes"));
    edBankAcc = chooser(PanelHead, "edBankAcc", "BankAccId", 6046);
    addHeadRow(S("р/сч"), edBankAcc);
    Bind(edBankAcc, S("BankAcc.BankAcc"));
    onButton(OrgName, this, [this] { OrgNameButtonClick(); });
}

void TFormFinMoneyDoc2OrgBankEmployesDlg::OrgNameButtonClick()
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    if (!doc || GetEditMode() == emView)
        return;
    // The request and the answer follow the order of the field list: id, name, passport. The
    // present name goes in as the starting value, with 0 for the identifier.
    QVariant value = QVariantList{0, doc->Employes()};
    if (!ChooseFromRefBook(S("id;name;passport"), value, 6038))
        return;
    QVariantList row = value.toList();
    // The answer may be one row or a list of rows; in the second case the first row is taken.
    if (!row.isEmpty() && row.first().typeId() == QMetaType::QVariantList)
        row = row.first().toList();
    // The name goes to Employes and the passport to Rem, replacing the remark that was there. A
    // value missing from the row comes out empty, because QList::value returns a default beyond
    // the end.
    Binder->SetFieldValue(S("Employes"), row.value(1));
    Binder->SetFieldValue(S("Rem"), row.value(2));
    doc->SetModified(true);
    reopenHead();
}

// Registers the six dialogs with the form registry; a new dialog class needs an entry here before
// it can be opened through it.
void registerFinMoneyDoc2OrgDialogs()
{
    RegisterDialogForm(TFormClassOf<TFormFinMoneyDoc2OrgDlg>(), S("Расчеты по валюте"));
    RegisterDialogForm(TFormClassOf<TFormFinMoneyDoc2DlgTransfer>(), S("Переброска денег"));
    RegisterDialogForm(TFormClassOf<TFormFinMoneyDoc3OrgDlg>(), S("Разноска по валютам"));
    RegisterDialogForm(TFormClassOf<TFormFinMoneyDoc2BankDlg>(), QString());
    RegisterDialogForm(TFormClassOf<TFormFinMoneyDoc2OrgBankDlg>(), QString());
    RegisterDialogForm(TFormClassOf<TFormFinMoneyDoc2OrgBankEmployesDlg>(), QString());
}
