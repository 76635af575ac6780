/*
 * Builds the cash dialogs for money documents and keeps the sums on their lines in step with the
 * document's own sum. The constructors create and bind the controls, InitDialog fills a new
 * document and FormShow adapts the columns to the direction of payment. Entering the grid,
 * inserting, posting and deleting then recalculate PSumOst, the part of the sum not yet on lines.
 * The employee dialog adds work by debt records and the counterparty dialog builds on that,
 * changing steps through virtual methods. LineMode and m_enteringLines are shared state: the first
 * selects the posting check, the second stops focus changes from re-entering the grid logic.
 */
#include "fin_money_doc2_cash_dlg.h"
#include "conventions.h"
#include "fin_money_dlg_controls.h"
#include "fin_settings.h"
#include "flow_dialog_forms.h"
#include "fw_dm_object.h"
#include "fw_pd_list_dataset.h"
#include "grid_column.h"
#include "grid_view.h"
#include "refbooks_constants.h"
#include "sprstd_pd_employes.h"
#include "sprstd_pd_pdr.h"
#include "sys_functions.h"
#include "ui_service.h"
#include <QAction>
#include <QScopedValueRollback>
#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

using namespace finui;

namespace {
// KeepControlState compares these with control names, so an entry has to match the name a control
// was created with, letter for letter. A control renamed in the constructor but not here drops out
// of the accounting exception without an error.
const QStringList kAccountingControls = {S("edFinBalance"), S("edFinBalanceMol"), S("edFinAnalytics"),
                                         S("edPSumCurr"),   S("edWireKurs"),      S("DBGridFinBalanceKod"),
                                         S("DBFinArticle")};

// Adds one grid column together with the dataset field behind it. The column name equals the field
// name, which lets later code find a column by its field. The caller has to call changed() on the
// column set after its last addition.
void addColumn(TFormBaseCxGrid *Form, const char *Field, const char *Caption, int Band, FieldType Type,
               bool Button = false, bool Visible = true, bool ReadOnly = false)
{
    GridColumn c;
    c.name = c.fieldName = S(Field);
    c.caption = S(Caption);
    c.bandIndex = Band;
    c.visible = Visible;
    c.readOnly = ReadOnly;
    c.width = Type == FieldType::Float ? 90 : 110;
    if (Type == FieldType::Float)
        c.displayFormat = S(",0.00;-,0.00");
    if (Button)
        c.editorKind = GridEditorKind::Button;
    // The employee dialog adds further columns after the base constructor has run, so a field may
    // already be there. The check keeps one field from being defined twice.
    if (!Form->FDataset->FindField(c.fieldName))
        Form->FDataset->AddField(c.fieldName, Type);
    Form->Grid->columns()->addColumn(c);
}
} // namespace

// Expects the base constructor to have made PanelHead with a form layout, Grid, FDataset, Doc,
// Binder and the insert and delete actions, since it uses them without checks. Derived
// constructors run after this one and rebind or hide what it made, so changes to control names,
// band order or handlers here reach them too.
TFormFinMoneyDoc2CashDlg::TFormFinMoneyDoc2CashDlg(QWidget *AOwner, const QString &Section)
    : TFormFlowDocCurDlg(AOwner, Section)
{
    setWindowTitle(S("Внутренние платежи"));
    QWidget *head = PanelHead;
    edOrgSobstv = chooser(head, "edOrgSobstv", "OrgSobstvID", 6001, 2);
    edPdrSrc = chooser(head, "edPdrSrc", "PdrSrcId", 6002);
    edMol = chooser(head, "edMol", "MolTgtId", 6039, 2);
    edMolSrc = chooser(head, "edMolSrc", "MolSrcId", 6039);
    edOrgTgt = chooser(head, "edOrgTgt", "OrgId", 12086);
    edOrgTgt->SetReadOnly(true);
    edOrgTgt->setVisible(false);
    edPsum = edit(head, "edPsum");
    edpFoundation = chooser(head, "edpFoundation", "", 12014);
    DBFinArticle = chooser(head, "DBFinArticle", "FinArticleID", 12015);
    edRem = new TqdlDBMemo(head);
    edRem->setObjectName(S("edRem"));
    edRem->setMaximumHeight(48);
    cbAuto = new QCheckBox(S("Баланс"), head);
    cbAuto->setObjectName(S("cbAuto"));
    cbAuto->setVisible(false);
    edX = edit(head, "edX");
    edX->setVisible(false);
    edPSumOst = edit(head, "edPSumOst", true);
    edSumInKassa = edit(head, "edSumInKassa", true);
    addHeadRow(S("Касса"), edOrgSobstv);
    addHeadRow(S("Подр."), edPdrSrc);
    addHeadRow(S("Кассир"), edMol);
    addHeadRow(S("Ф.И.О."), edMolSrc);
    addHeadRow(S("Сумма"), edPsum);
    addHeadRow(S("Основ."), edpFoundation);
    addHeadRow(S("Фин. ст."), DBFinArticle);
    addHeadRow(S("Прим."), edRem);
    addHeadRow(QString(), cbAuto);
    addHeadRow(S("Не разнесено"), edPSumOst);
    addHeadRow(S("Остаток"), edSumInKassa);
    // The accounting fields share one group box so that InitDialog can show or hide them together,
    // depending on IsAccountant().
    gbAccountant = new QGroupBox(head);
    gbAccountant->setObjectName(S("gbAccountant"));
    auto *acc = new QFormLayout(gbAccountant);
    edFinBalance = chooser(gbAccountant, "edFinBalance", "FinBalanceID", 12002);
    edFinBalanceMol = chooser(gbAccountant, "edFinBalanceMol", "FinBalanceMolID", 12002);
    edFinAnalytics = chooser(gbAccountant, "edFinAnalytics", "FinAnalyticsID", 12039);
    edWireKurs = edit(gbAccountant, "edWireKurs", true);
    edPSumCurr = edit(gbAccountant, "edPSumCurr");
    acc->addRow(S("Д-т"), edFinBalance);
    acc->addRow(S("К-т"), edFinBalanceMol);
    acc->addRow(S("Доп. аналитика"), edFinAnalytics);
    acc->addRow(S("Курс"), edWireKurs);
    acc->addRow(S("НДЕ"), edPSumCurr);
    static_cast<QFormLayout *>(head->layout())->addRow(gbAccountant);
    // The choosers were created with identifier fields such as PdrSrcId, while the bindings name
    // the text to show, such as PdrSrc.Name. A choice therefore changes one field and the box
    // displays another.
    const std::pair<QWidget *, const char *> bound[] = {
        {edOrgSobstv, "OrgSobstv.Name"}, {edPdrSrc, "PdrSrc.Name"},   {edMol, "MolTgt.Name"},
        {edMolSrc, "MolSrc.Name"},       {edOrgTgt, "Org.Name"},      {edPsum, "Psum"},
        {edpFoundation, "Foundation"},   {DBFinArticle, "FinArticle.ShortName"}, {edRem, "Rem"},
        {edX, "X"},                      {edPSumOst, "PSumOst"},      {edSumInKassa, "SumInKassa"},
        {edFinBalance, "FinBalance.Kod"}, {edFinBalanceMol, "FinBalanceMol.Kod"},
        {edFinAnalytics, "FinAnalytics.Name"}, {edWireKurs, "WireKurs"}, {edPSumCurr, "PSumCurr"}};
    for (const auto &[control, field] : bound)
        Bind(control, S(field));

    // The order of the bands matters, because addColumn refers to them by index: 0 is "Разноска"
    // and 1 is "Аналитика". The employee dialog later moves these columns to other indexes.
    GridColumnSet *columns = Grid->columns();
    for (const char *band : {"Разноска", "Аналитика"}) {
        GridBand b;
        b.caption = S(band);
        columns->addBand(b);
    }
    // PsumIn and PsumOut carry the same caption because FormShow leaves one of them visible,
    // according to the direction of the document.
    addColumn(this, "PsumIn", "Сумма", 0, FieldType::Float);
    addColumn(this, "PsumOut", "Сумма", 0, FieldType::Float);
    addColumn(this, "FinBalance.Kod", "Счет", 0, FieldType::String, true, true, true);
    addColumn(this, "Dat", "Период", 0, FieldType::DateTime);
    addColumn(this, "ContractName", "Основание", 1, FieldType::String, true, false, true);
    addColumn(this, "FinArticleShortName", "Фин. статья", 1, FieldType::String, true, true, true);
    addColumn(this, "Info", "Инфо", 1, FieldType::String);
    addColumn(this, "Course", "Курс", 1, FieldType::Float);
    addColumn(this, "PsumNde", "НДЕ", 1, FieldType::Float);
    // These identifiers get dataset fields but no columns. Code still needs them by name:
    // reopenLines locates a row by ID, and the choice of a debt writes MoneyControlId.
    for (const char *f : {"ID", "MoneyControlId", "CurrencyId", "ContractId", "FinBalanceID", "FinArticleID"})
        FDataset->AddField(S(f), FieldType::LargeInt);
    columns->changed();
    resize(900, 760);

    // The handler already installed is kept and runs first, so whatever the base does before
    // posting still happens. BeforePostLine is virtual and is called when a row is posted, long
    // after construction, so a derived dialog's rule applies.
    auto beforePost = FDataset->BeforePost;
    FDataset->BeforePost = [this, beforePost](TDataSet *D) {
        if (beforePost)
            beforePost(D);
        BeforePostLine();
    };
    auto afterPost = FDataset->AfterPost;
    FDataset->AfterPost = [this, afterPost](TDataSet *D) {
        if (afterPost)
            afterPost(D);
        AfterPostLine();
    };
    // Removes the connections from these actions to this form before new ones are made. If an
    // older handler stayed connected, one press would run both it and the new one.
    for (QAction *a : {aInsert, aDelete})
        a->disconnect(this);
    connect(aInsert, &QAction::triggered, this, [this] { RunGuarded([this] { InsertExecute(); }); });
    connect(aDelete, &QAction::triggered, this, [this] { RunGuarded([this] { DeleteExecute(); }); });
    Doc->btNextNum->disconnect(this);
    connect(Doc->btNextNum, &QToolButton::clicked, this, [this] { RunGuarded([this] { edNumButtonClick(); }); });
    // The action has no button. Adding it to the form makes the shortcut work, and the window
    // context lets it fire wherever the focus is inside the window.
    aX = new QAction(S("X"), this);
    aX->setObjectName(S("aX"));
    aX->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_P));
    aX->setShortcutContext(Qt::WindowShortcut);
    addAction(aX);
    connect(aX, &QAction::triggered, this, [this] { edX->setVisible(!edX->isVisible()); });
    // PostPending comes first because the typed sum has to be in the document before freeSum works
    // out the rest from it. The other order would show a rest based on the old sum.
    edPsum->OnExit = [this] {
        if (GetEditMode() == emView)
            return;
        RunGuarded([this] {
            edPsum->PostPending();
            if (TpdFinMoneyDoc2 *doc = MoneyDoc())
                doc->SetPSumOst(freeSum(doc));
            Binder->Refresh();
        });
    };
    // The chosen text goes in front of what is already there: choosing "Rent" when the field holds
    // "for May" gives "Rent for May". The cursor is then put at the end so the user can go on
    // typing.
    onButton(edpFoundation, this, [this] {
        TpdFinMoneyDoc2 *doc = MoneyDoc();
        QVariant name;
        if (!doc || !ChooseFromRefBook(S("name"), name, 12014, 0))
            return;
        doc->SetFoundation(firstChosen(name).toString() + S(" ") + doc->Foundation());
        Binder->Refresh();
        edpFoundation->lineEdit()->end(false);
    });
    // Counts as entering when focus comes from outside the grid to the grid or one of its
    // children; moving between a cell and its editor does not. The flag is needed because
    // DBGridEnter reloads rows and may insert one, which can move the focus again.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *Old, QWidget *Now) {
        const auto inGrid = [this](QWidget *W) { return W && (W == Grid || Grid->isAncestorOf(W)); };
        if (inGrid(Now) && !inGrid(Old) && !m_enteringLines) {
            m_enteringLines = true;
            RunGuarded([this] { DBGridEnter(); });
            m_enteringLines = false;
        }
    });
    // A department or a person may be typed by name.
    const std::pair<TqdlDBButtonEdit *, std::function<void(const QString &)>> typed[] = {
        {edPdrSrc, [this](const QString &T) { DatasetHeadPdrSrcNameSetText(T); }},
        {edMolSrc, [this](const QString &T) { DatasetHeadMolSrcNameSetText(T); }}};
    // The lambda copies the box pointer and the resolver, since the loop variables are gone by the
    // time the user leaves the field.
    for (const auto &[box, resolve] : typed) {
        box->lineEdit()->setReadOnly(false);
        box->OnExit = [this, box = box, resolve = resolve] {
            // The DataField comparison turns name lookup off when a derived dialog binds the box
            // to something else. The employee dialog binds edMolSrc to "Employes", so text typed
            // there is not resolved as MolSrc.Name.
            if (GetEditMode() == emView || box->ReadOnly() || box->DataField() != QLatin1String(box == edPdrSrc ? "PdrSrc.Name" : "MolSrc.Name"))
                return;
            const QString text = box->lineEdit()->text();
            // Unchanged text is skipped, so passing through the field with Tab starts no search
            // and cannot bring up a "not found" error.
            if (text != Binder->FieldValue(box->DataField()).toString())
                RunGuarded([resolve, text] { resolve(text); });
        };
    }
    // Writes the box's state to the document as "T" or "F". In view mode the document is left as
    // it is.
    connect(cbAuto, &QCheckBox::toggled, this, [this](bool On) {
        TpdFinMoneyDoc2 *doc = MoneyDoc();
        if (doc && GetEditMode() != emView)
            doc->SetDistrib(On ? S("T") : S("F"));
    });
    // Sets the box from the document after a binder change. Without the signal blocker, setChecked
    // would emit toggled and the refresh would write back to the document as if the user had
    // clicked.
    connect(Binder, &TFormBinder::Changed, cbAuto, [this] {
        const QSignalBlocker quiet(cbAuto);
        cbAuto->setChecked(Distributing());
    });
}

TFormFinMoneyDoc2CashDlg::~TFormFinMoneyDoc2CashDlg()
{
    // Qt drops connections to this object in the QObject destructor, which is after this class's
    // part is gone. While the base and the child widgets are being torn down, focus changes, box
    // signals or dataset posts could still reach lambdas that use members of this class, so they
    // are cut off here first.
    qApp->disconnect(this);
    cbAuto->disconnect(this);
    FDataset->BeforePost = nullptr;
    FDataset->AfterPost = nullptr;
}

// The cast is unchecked: the layout of PanelHead has to be a QFormLayout.
void TFormFinMoneyDoc2CashDlg::addHeadRow(const QString &Caption, QWidget *Control)
{
    static_cast<QFormLayout *>(PanelHead->layout())->addRow(Caption, Control);
}

// Gives null when there is no edited object or it is of another class, so callers test the result
// before use.
TpdFinMoneyDoc2 *TFormFinMoneyDoc2CashDlg::MoneyDoc() const { return qobject_cast<TpdFinMoneyDoc2 *>(EditObject); }

// Null when the dataset is closed or has no current line of this class. The pointer belongs to the
// current row, so ask for it again after the lines are reopened or the cursor moves.
TpdFinMoneyLine2Org *TFormFinMoneyDoc2CashDlg::CurrentLine() const
{
    return FDataset->Active() ? qobject_cast<TpdFinMoneyLine2Org *>(FDataset->CurrentObject()) : nullptr;
}

// True when the document is spread over debts. The views, the locks and the automatic insert take
// their mode from here rather than from the check box, so the document stays the single source.
bool TFormFinMoneyDoc2CashDlg::Distributing() const
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    return doc && doc->ByDebts();
}

// A field with no column is ignored, so callers may name columns that a given dialog does not
// have.
void TFormFinMoneyDoc2CashDlg::setColumnVisible(const QString &Field, bool Visible)
{
    if (const int i = Grid->columns()->indexOf(Field); i >= 0)
        Grid->columns()->setVisible(i, Visible);
}

// Reloads the lines and, given a non-zero identifier, puts the cursor back on that line. With 0 no
// position is restored.
void TFormFinMoneyDoc2CashDlg::reopenLines(TObjectID Locate)
{
    Doc->RefreshLines();
    if (Locate)
        FDataset->Locate(S("ID"), QVariant::fromValue<qint64>(Locate));
}

// The base runs first, then the values a new document needs, and last the rest and the locks that
// depend on them.
void TFormFinMoneyDoc2CashDlg::InitDialog()
{
    TFormFlowDocCurDlg::InitDialog();
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    if (!doc)
        return;
    const bool accountant = IsAccountant();
    gbAccountant->setVisible(accountant);
    setColumnVisible(S("PsumNde"), accountant);
    doc->SetSumInKassa(doc->CalcSumInKassa());
    // Mode 3 switches on the sum check in BeforePostLine. The employee dialog may replace it with
    // 0 after this method returns, so its call to UpdateDistribView has to come after this one.
    doc->LineMode = 3;
    if (GetEditMode() == emInsert) {
        // The organisation starts as the constant "ORG" and is replaced by that of the current
        // department, if there is a department and it has an organisation. With neither, the
        // constant stays.
        TObjectID own = GetConstID(S("ORG"));
        if (const TObjectID pdr = CurrentPdrID()) {
            TpdPdr p(GetSession());
            p.Load(pdr);
            if (p.OrgId())
                own = p.OrgId();
        }
        doc->SetOrgSobstvID(own);
        doc->SetTypeOplIndex(TpdFinMoneyDoc2::toCash);
        doc->SetDistrib(GetAutoDistrib(doc) ? S("T") : S("F"));
        // Set anew, the currency brings its rate of the day.
        const qint64 currency = doc->CurrencyId();
        doc->SetCurrencyId(0);
        doc->SetCurrencyId(currency);
    }
    doc->SetPSumOst(freeSum(doc));
    Binder->Refresh();
    cbAuto->setEnabled(GetEditMode() != emView);
    UpdateHeadReadOnly();
}

void TFormFinMoneyDoc2CashDlg::FormShow()
{
    TFormFlowDocCurDlg::FormShow();
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    if (!doc)
        return;
    // Direction 1 is incoming money, entered in PsumIn; another direction uses PsumOut. The
    // account column stands for the opposite side of the entry, so its caption is credit for
    // incoming money and debit for outgoing.
    const bool incoming = doc->GetDirection() == 1;
    setColumnVisible(S("PsumIn"), incoming);
    setColumnVisible(S("PsumOut"), !incoming);
    // The index is used without a check because the constructor adds this column. Removing it
    // there would break the two lines that follow.
    const int acc = Grid->columns()->indexOf(S("FinBalance.Kod"));
    Grid->columns()->edit(acc).caption = incoming ? S("К-т") : S("Д-т");
    Grid->columns()->edit(acc).visible = IsAccountant();
    Grid->columns()->changed();
}

// Once lines exist, the cashier, currency and other party are locked, because the lines were made
// for them. The date is locked only when the lines are also spread over debts: with one ordinary
// line the currency is closed but the date can still change. Deleting the last line opens the
// fields again, since DeleteExecute calls this method.
void TFormFinMoneyDoc2CashDlg::UpdateHeadReadOnly()
{
    const bool hasLines = FDataset->Active() && FDataset->RecordCount() > 0;
    if (GetEditMode() == emView)
        return;
    cbAuto->setEnabled(!hasLines);
    for (TqdlDataControl *c : std::initializer_list<TqdlDataControl *>{edMol, Cur->edCurrency, edMolSrc, edOrgTgt})
        c->SetReadOnly(hasLines);
    Doc->edDat->SetReadOnly(hasLines && Distributing());
}

// Expects a document: InsertExecute tests it before calling. The direction tells AddNdsLine
// whether the tax belongs to incoming money, and the reload brings the new line into the grid.
void TFormFinMoneyDoc2CashDlg::AddVatLine()
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    doc->AddNdsLine(doc->GetDirection() == 1);
    reopenLines();
}

void TFormFinMoneyDoc2CashDlg::InsertExecute()
{
    // The grid takes the focus for the new line: that is no entering of the lines.
    const QScopedValueRollback<bool> inserting(m_enteringLines, true);
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    if (!doc || GetEditMode() == emView)
        return;
    // The tax line is added ahead of the first ordinary line, so one insert can leave two rows.
    // The row count is taken after it; otherwise the tax line alone would look like a successful
    // insert.
    if (doc->PsumNds() != 0 && FDataset->RecordCount() == 0)
        AddVatLine();
    const int before = FDataset->Active() ? FDataset->RecordCount() : 0;
    TFormBaseCxGrid::InsertExecute(false);
    // An unchanged row count means that the base inserted nothing. Going on would overwrite
    // whichever line happens to be current.
    if (!FDataset->Active() || FDataset->RecordCount() == before)
        return;
    TpdFinMoneyLine2Org *line = CurrentLine();
    if (!line)
        return;
    if (!FDataset->Editing())
        FDataset->Edit();
    // InitNew comes before the assignments that follow, so that they have the last word on the
    // values of the new line. As an example of the sum, a document of 100 with 60 on other lines
    // gives this one 40.
    line->InitNew(QVariant());
    // A new line takes what the others left; 0 when nothing is left, for the user to type.
    if (doc->GetDirection() == 1 && line->PsumIn() == 0)
        line->SetPsumIn(freeSum(doc));
    else if (doc->GetDirection() == 2 && line->PsumOut() == 0)
        line->SetPsumOut(freeSum(doc));
    line->SetCurrencyId(doc->CurrencyId());
    line->FillArticleDefaults();
    line->SetDat(doc->Dat());
    line->SetDocId(doc->GetID());
    // Posting runs BeforePostLine and so applies the sum check to the proposed value. The lines
    // are then reloaded and the last row is opened for editing, ready for the user to correct the
    // sum.
    FDataset->Post();
    reopenLines();
    FDataset->Last();
    FDataset->Edit();
    UpdateHeadReadOnly();
}

// The locks and the rest both depend on which lines remain, so they are worked out after the base
// has deleted the row.
void TFormFinMoneyDoc2CashDlg::DeleteExecute()
{
    TFormBaseCxGrid::DeleteExecute();
    UpdateHeadReadOnly();
    if (TpdFinMoneyDoc2 *doc = MoneyDoc())
        doc->SetPSumOst(freeSum(doc));
    Binder->Refresh();
}

// Refuses a row that would push the lines over the document's sum. This check applies in line mode
// 3; in the debt mode an excess is caught by Save.
void TFormFinMoneyDoc2CashDlg::BeforePostLine()
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    TpdFinMoneyLine2Org *line = CurrentLine();
    if (doc && line && doc->LineMode == 3) {
        const bool incoming = doc->GetDirection() == 1;
        const char *side = incoming ? "PsumIn" : "PsumOut";
        // The current row's sum is read from the dataset field, which holds what the user has just
        // typed, and the loop leaves that line out. Counting its object as well would add the same
        // row twice.
        const double own = FDataset->FieldByName(S(side))->Value().toDouble();
        double total = 0;
        TPDList *lines = doc->Lines();
        for (int i = 0; i < lines->Count(); ++i) {
            auto *l = qobject_cast<TpdFinMoneyLine2Org *>(lines->Items(i));
            if (l && l != line)
                total += incoming ? l->PsumIn() : l->PsumOut();
        }
        if (round5(total + own - doc->Psum()) > 0) {
            // Cuts the entry down to what still fits before reporting the error. With a document
            // of 100, other lines of 70 and a typed 50, the field becomes 50 + 100 - 120 = 30, so
            // the user finds a value that can be posted.
            FDataset->FieldByName(S(side))->SetValue(own + doc->Psum() - (total + own));
            raiseError(S("Сумма разноски не может превышать сумму документа"));
        }
    }
    UpdateHeadReadOnly();
}

// Brings the line sums up to date with the head before the user works on them, and returns to the
// row that was current. An empty grid gets its first line at once, except in the debt mode, where
// a line should start from a chosen debt.
void TFormFinMoneyDoc2CashDlg::DBGridEnter()
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    if (!doc || GetEditMode() == emView)
        return;
    doc->RecalcLineSums();
    Binder->Refresh();
    reopenLines(CurrentLine() ? CurrentLine()->GetID() : 0);
    if (FDataset->RecordCount() == 0 && !Distributing())
        aInsert->trigger();
}

// Looks the typed department up by name. The callback stores the identifier that was found, and
// the refresh replaces the typed text with the document's own value.
void TFormFinMoneyDoc2CashDlg::DatasetHeadPdrSrcNameSetText(const QString &Text)
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    if (!doc)
        return;
    resolveTypedName(GetSession(), Text, &TpdPdrList::staticMetaObject, &TpdPdr::staticMetaObject,
                     S("Подразделение ") + Text + S(" не найдено"), 6002, 9, [doc](TObjectID ID) { doc->SetPdrSrcId(ID); });
    Binder->Refresh();
}

void TFormFinMoneyDoc2CashDlg::DatasetHeadMolSrcNameSetText(const QString &Text)
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    if (!doc)
        return;
    resolveTypedName(GetSession(), Text, &TpdEmployesList::staticMetaObject, &TpdEmployes::staticMetaObject,
                     Text + S(" не найден"), 6039, 8, [doc](TObjectID ID) { doc->SetMolSrcId(ID); });
    Binder->Refresh();
}

void TFormFinMoneyDoc2CashDlg::edNumButtonClick()
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    if (!doc || GetEditMode() == emView)
        return;
    // The common numbering runs first and the number by currency, where it is used, overwrites it.
    // Swapping the two would leave the common number in the document.
    Doc->NextNumber();
    // Separate numerators per currency: the document knows its own.
    if (GetUseDifNum(doc))
        doc->SetNum(doc->GetNextNum());
    Binder->Refresh();
}

void TFormFinMoneyDoc2CashDlg::edSumInKassaButtonClick()
{
    if (TpdFinMoneyDoc2 *doc = MoneyDoc()) {
        doc->SetSumInKassa(doc->CalcSumInKassa());
        Binder->Refresh();
    }
}

// Recalculates the accounting-currency sums and saves the document before reloading, so that both
// the lines and the head show the new figures.
void TFormFinMoneyDoc2CashDlg::edPSumCurrButtonClick()
{
    if (TpdFinMoneyDoc2 *doc = MoneyDoc()) {
        doc->RecalcNdeSums(true);
        doc->Save();
        reopenLines();
        Binder->Refresh();
    }
}

// In view mode the checks are skipped and the base decides. Otherwise the sum and the cashier are
// required and the lines are compared with the document before the base saves.
bool TFormFinMoneyDoc2CashDlg::Save()
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    if (!doc || GetEditMode() == emView)
        return TFormFlowDocCurDlg::Save();
    // A row still being edited has to be posted first, or its sum would be missing from the
    // comparison below.
    PostRow();
    if (doc->Psum() == 0)
        raiseError(S("Не заполнена сумма по документу"));
    if (doc->MolTgtId() == 0)
        raiseError(S("Не заполнен кассир!"));
    doc->SetPSumOst(freeSum(doc));
    const double rest = round5(doc->PSumOst());
    if (rest < 0) {
        // The lines never pay more than the document holds: the sum follows them, or nothing is saved.
        UiQuestion q;
        q.text = S("Сумма в линиях превышает сумму документа!\nПересчитать сумму документа?");
        if (Ui().ask(q) != UiButton::Yes)
            raiseError(S("Сумма в линиях превышает сумму документа!"));
        // PSumOst is negative here, so subtracting it raises the sum: a document of 100 with 120
        // on its lines has a rest of -20 and becomes 120. The rest is then worked out again and
        // should come to zero.
        doc->SetPsum(doc->Psum() - doc->PSumOst());
        doc->SetPSumOst(freeSum(doc));
    } else if (rest > 0 && doc->GetDirection() == 1) {
        UiQuestion q;
        q.text = S("Разнесена не вся сумма!\nВернуться к редактированю?");
        if (Ui().ask(q) == UiButton::Yes)
            return false;
    }
    if (doc->Lines()->Count() == 0)
        doc->Save();
    return TFormFlowDocCurDlg::Save();
}

// Lets the listed accounting controls keep their state when closedAccountingEditable agrees for
// this document. A name outside the list, or a missing document, gives false.
bool TFormFinMoneyDoc2CashDlg::KeepControlState(const QString &ControlName) const
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    return doc && kAccountingControls.contains(ControlName) && finui::closedAccountingEditable(doc, Tree);
}

// ---- settlements with employees

TFormFinMoneyDoc2CashMolDlg::TFormFinMoneyDoc2CashMolDlg(QWidget *AOwner, const QString &Section)
    : TFormFinMoneyDoc2CashDlg(AOwner, Section)
{
    setWindowTitle(S("Ведомость расчётов с сотрудниками"));
    cbAuto->setVisible(true);
    // Rebinding also ends the lookup of typed names set up by the base constructor, because that
    // handler checks which field the box is bound to.
    Bind(edMolSrc, S("Employes"));
    edMolSrc->button(0)->setVisible(false);
    GridColumnSet *columns = Grid->columns();
    // Bands: "Оплачиваемый документ", "Разноска", "Обороты в валюте операции", "Сальдо по операции", "Аналитика".
    columns->editBand(0).caption = S("Оплачиваемый документ");
    columns->editBand(1).caption = S("Разноска");
    for (const char *band : {"Обороты в валюте операции", "Сальдо по операции", "Аналитика"}) {
        GridBand b;
        b.caption = S(band);
        columns->addBand(b);
    }
    // Moves the columns made by the base to the new band numbers: PsumIn goes from 0 to 1 and Info
    // from 1 to 4. This has to happen before the columns below are added, since they already use
    // the final numbers and would be moved as well.
    for (int i = 0; i < columns->count(); ++i)
        columns->edit(i).bandIndex = columns->at(i).bandIndex == 0 ? 1 : 4;
    addColumn(this, "MoneyControl.DatInvoice", "Дата", 0, FieldType::DateTime, false, true, true);
    addColumn(this, "MoneyControlInfo", "Название", 0, FieldType::String, true, true, true);
    addColumn(this, "Currency.Kod", "Вал", 2, FieldType::String, false, true, true);
    addColumn(this, "PsumCur", "Сумма", 2, FieldType::Float, false, true, true);
    addColumn(this, "PsumMoneyControlIn", "Начальное", 3, FieldType::Float, false, true, true);
    addColumn(this, "MoneyControlSum", "Конечное", 3, FieldType::Float, false, true, true);
    columns->changed();
    lbSumWithoutNds = new QLabel(PanelHead);
    lbSumWithoutNds->setObjectName(S("lbSumWithoutNds"));
    lbSumWithoutNds->setVisible(false);
    addHeadRow(S("Сумма без НДС"), lbSumWithoutNds);
    // Reacts to the debt column's button and leaves other columns alone.
    connect(Grid, &GridView::editButtonClicked, this, [this](int, int Column, int) {
        if (Grid->columns()->at(Column).fieldName == QLatin1String("MoneyControlInfo"))
            RunGuarded([this] { DBGridMoneyControlTypeDocButtonClick(); });
    });
    // Qt calls slots in the order they were connected. The base's handler was connected earlier
    // and has already stored the new mode in the document, so the view reads the right value.
    connect(cbAuto, &QCheckBox::toggled, this, [this] { UpdateDistribView(); });
    // OnExit holds a single handler, so this one replaces the base's and repeats its steps before
    // updating the sum without tax. A change to the base's handler has to be made here as well.
    edPsum->OnExit = [this] {
        if (GetEditMode() == emView)
            return;
        RunGuarded([this] {
            edPsum->PostPending();
            if (TpdFinMoneyDoc2 *doc = MoneyDoc())
                doc->SetPSumOst(freeSum(doc));
            Binder->Refresh();
            RefreshSumWithoutNds();
        });
    };
}

// Tells whose debts to offer; 0 without a document. The counterparty dialog overrides it to give
// the organisation instead of the person.
qint64 TFormFinMoneyDoc2CashMolDlg::GetDebtOwnerId() const { return MoneyDoc() ? MoneyDoc()->MolSrcId() : 0; }

// The label is not bound to a field, so it has to be refreshed by hand after the sum or the tax
// changes. With a sum of 120 and a tax of 20 it shows 100.
void TFormFinMoneyDoc2CashMolDlg::RefreshSumWithoutNds()
{
    if (TpdFinMoneyDoc2 *doc = MoneyDoc())
        lbSumWithoutNds->setText(FloatToStr(doc->Psum() - doc->PsumNds()));
}

void TFormFinMoneyDoc2CashMolDlg::InitDialog()
{
    TFormFinMoneyDoc2CashDlg::InitDialog();
    lbSumWithoutNds->setVisible(true);
    RefreshSumWithoutNds();
    // Must follow the base's InitDialog, which sets line mode 3 regardless of how the document is
    // spread.
    UpdateDistribView();
    resize(width(), qMax(height(), 360));
}

void TFormFinMoneyDoc2CashMolDlg::FormShow()
{
    TFormFinMoneyDoc2CashDlg::FormShow();
    UpdateDistribView();
}

// Fits the grid to the mode: the bands for the paid document and the turnover make sense only when
// lines refer to debts. It also sets LineMode, where 0 lets lines be posted without the base's sum
// check and 3 turns it on.
void TFormFinMoneyDoc2CashMolDlg::UpdateDistribView()
{
    const bool distrib = Distributing();
    GridColumnSet *columns = Grid->columns();
    columns->editBand(0).visible = distrib;
    columns->editBand(2).visible = distrib;
    columns->changed();
    if (TpdFinMoneyDoc2 *doc = MoneyDoc())
        doc->LineMode = distrib ? 0 : 3;
    if (GetEditMode() != emView)
        edMolSrc->SetReadOnly(distrib);
    edMolSrc->button(0)->setVisible(false);
}

void TFormFinMoneyDoc2CashMolDlg::DBGridMoneyControlTypeDocButtonClick()
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    TpdFinMoneyLine2Org *line = CurrentLine();
    if (!doc || !line || GetEditMode() == emView)
        return;
    // The debt list is asked for the side that matches the direction, 1 for incoming and 2 for
    // outgoing money. Owner and list mode come from virtual methods, so the counterparty dialog
    // reuses this method with its own debts.
    const int kind = doc->GetDirection() == 1 ? 1 : 2;
    QVariant id = QVariant::fromValue<qint64>(line->MoneyControlId());
    const QVariantList mode = {QVariant::fromValue<qint64>(GetDebtOwnerId()), 0, 0, kind, doc->X(), 0};
    if (!FDataset->Editing())
        FDataset->Edit();
    if (ChooseFromRefBook(S("ID"), id, 12032, GetDebtListMode(), mode))
        FDataset->FieldByName(S("MoneyControlId"))->SetValue(QVariant::fromValue<qint64>(firstChosen(id).toLongLong()));
    line->SetFinBalanceID(doc->FinBalanceID());
    line->SetFinArticleID(doc->FinArticleID());
    // A line without a debt has no amount to take over, so it gets the document's currency and
    // what is left of the sum, on the side given by the direction.
    if (line->MoneyControlId() == 0) {
        line->SetCurrencyId(doc->CurrencyId());
        if (doc->GetDirection() == 1)
            line->SetPsumIn(freeSum(doc));
        else
            line->SetPsumOut(freeSum(doc));
    }
    line->SetCurrencyId(line->MoneyControlId() ? line->MoneyControl()->CurrencyId() : 0);
    FDataset->Post();
    FDataset->ReloadCurrent();
    FDataset->Edit();
}

void TFormFinMoneyDoc2CashMolDlg::BeforePostLine()
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    TpdFinMoneyLine2Org *line = CurrentLine();
    if (doc && line && line->MoneyControlId() == 0 && doc->LineMode != 3 && line->PsumOut() == 0)
        FDataset->FieldByName(S("PsumOut"))->SetValue(doc->PSumOst());
    TFormFinMoneyDoc2CashDlg::BeforePostLine();
}

// Keeps the rest in the head current after a posted row. BeforePostLine of the next row may take
// its sum from this value.
void TFormFinMoneyDoc2CashMolDlg::AfterPostLine()
{
    if (TpdFinMoneyDoc2 *doc = MoneyDoc()) {
        doc->SetPSumOst(freeSum(doc));
        Binder->Refresh();
    }
}

// ---- cash payments with a counterparty

TFormFinMoneyDoc2CashOrgDlg::TFormFinMoneyDoc2CashOrgDlg(QWidget *AOwner, const QString &Section)
    : TFormFinMoneyDoc2CashMolDlg(AOwner, Section)
{
    setWindowTitle(S("Внешние платежи"));
    edOrg = chooser(PanelHead, "edOrg", "OrgId", 6001);
    edRateNDS = edit(PanelHead, "edRateNDS");
    edPsumNDS = edit(PanelHead, "edPsumNDS");
    addHeadRow(S("Контрагент"), edOrg);
    addHeadRow(S(" НДС"), edRateNDS);
    addHeadRow(S("(%)"), edPsumNDS);
    Bind(edOrg, S("Org.Name"));
    Bind(edRateNDS, S("RateNds"));
    Bind(edPsumNDS, S("PsumNds"));
    // The department and the person have no use with a counterparty. Hiding a field does not hide
    // its label in the form layout, so the label is hidden separately, if there is one.
    for (QWidget *w : std::initializer_list<QWidget *>{edPdrSrc, edMolSrc}) {
        w->setVisible(false);
        if (QWidget *label = static_cast<QFormLayout *>(PanelHead->layout())->labelForField(w))
            label->setVisible(false);
    }
    Grid->columns()->editBand(2).visible = false;
    Grid->columns()->changed();
    // The pending text is posted before the refresh, so that the tax entered goes into the sum
    // without tax.
    for (TqdlDBEdit *e : {edRateNDS, edPsumNDS})
        e->OnExit = [this, e] { RunGuarded([this, e] {
            e->PostPending();
            Binder->Refresh();
            RefreshSumWithoutNds();
        }); };
}

qint64 TFormFinMoneyDoc2CashOrgDlg::GetDebtOwnerId() const { return MoneyDoc() ? MoneyDoc()->OrgId() : 0; }

void TFormFinMoneyDoc2CashOrgDlg::InitDialog()
{
    TFormFinMoneyDoc2CashMolDlg::InitDialog();
    RefreshSumWithoutNds();
}

bool TFormFinMoneyDoc2CashOrgDlg::KeepControlState(const QString &ControlName) const
{
    // The two tax fields are not in the accounting list, so the question is asked on behalf of
    // edFinBalance, which is. They are therefore editable in the same cases as the accounts.
    if (ControlName == QLatin1String("edRateNDS") || ControlName == QLatin1String("edPsumNDS"))
        return TFormFinMoneyDoc2CashMolDlg::KeepControlState(S("edFinBalance"));
    return TFormFinMoneyDoc2CashMolDlg::KeepControlState(ControlName);
}

// Changing the counterparty would leave existing lines or chosen debts belonging to someone else,
// so the field is locked in both cases.
void TFormFinMoneyDoc2CashOrgDlg::UpdateHeadReadOnly()
{
    TFormFinMoneyDoc2CashMolDlg::UpdateHeadReadOnly();
    if (GetEditMode() != emView)
        edOrg->SetReadOnly((FDataset->Active() && FDataset->RecordCount() > 0) || Distributing());
}

// No tax line is made while the sum is spread over debts; otherwise the base adds it.
void TFormFinMoneyDoc2CashOrgDlg::AddVatLine()
{
    if (!Distributing())
        TFormFinMoneyDoc2CashMolDlg::AddVatLine();
}

void TFormFinMoneyDoc2CashOrgDlg::UpdateDistribView()
{
    TFormFinMoneyDoc2CashMolDlg::UpdateDistribView();
    // The employee dialog shows this band in the debt mode, so it has to be hidden again after
    // that method has run.
    Grid->columns()->editBand(2).visible = false;
    Grid->columns()->changed();
    // The same lock as in UpdateHeadReadOnly. It is repeated because switching the check box calls
    // this method without the other.
    if (GetEditMode() != emView)
        edOrg->SetReadOnly(Distributing() || (FDataset->Active() && FDataset->RecordCount() > 0));
}

// Registers the three dialog classes with the form registry, which has to happen before one of
// them can be opened through it.
void registerFinMoneyDoc2CashDialogs()
{
    RegisterDialogForm(TFormClassOf<TFormFinMoneyDoc2CashDlg>(), S("оформление операций без контрагентов"));
    RegisterDialogForm(TFormClassOf<TFormFinMoneyDoc2CashMolDlg>(), QString());
    RegisterDialogForm(TFormClassOf<TFormFinMoneyDoc2CashOrgDlg>(), QString());
}
