/*
 * Edits a bank statement: the head holds the own account, date and balances, and the grid holds
 * the lines with their counterparties, accounts and postings. What the user types or picks goes
 * through the line model or the button handler into key fields of the dataset, and typed text that
 * matches nothing can create a new book entry after a question. The menu commands work on stored
 * rows, so they post the row being edited first, and most of them end in reopenLines, which reads
 * the lines again and recomputes the sums. Transactions differ: taking orders, detaching,
 * exporting and the administrator's commands commit at once, while a file load stays under a
 * savepoint and in the dialog's open transaction. The small dialog at the end asks for the amount
 * carried out when a line is split or part of it is put aside.
 */
#include "bank_money_doc_dlg.h"
#include "bank_pd_doc.h"
#include "conventions.h"
#include "fin_pd_bank_serv.h"
#include "sprstd_script_lists.h"
#include "fin_pd_balance_article.h"
#include "form_params.h"
#include "sprstd_pd_banks.h"
#include "sprstd_pd_excel_import.h"
#include "sprstd_pd_org.h"
#include "fin_money_dlg_controls.h"
#include "flow_dialog_forms.h"
#include "form_group_tree.h"
#include "form_services.h"
#include "fw_dm_object.h"
#include "fw_pd_list_dataset.h"
#include "grid_data_controller.h"
#include "grid_view.h"
#include "qdl_controls.h"
#include "ui_service.h"
#include "dataset_model.h"
#include "fin_pd_wire.h"
#include "sys_functions.h"
#include "refbooks_constants.h"
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>

namespace {
QString S(const char *Text) { return QString::fromUtf8(Text); }
// Keys travel as 64-bit variants, so that a literal such as the 0 that clears a reference has the
// same type as a real key.
QVariant id(qint64 Value) { return QVariant::fromValue<qint64>(Value); }

// What stays editable in a closed statement: the accounting of its lines.
const QStringList kClosedEditable = {S("edArticle"), S("An1.Name"), S("An2.Name"), S("An3.Name"), S("An4.Name"),
                                     S("An5.Name"), S("FinBalance.Kod"), S("KodExp"), S("DocFoundation"),
                                     S("DocDat"), S("Rem"), S("DocName"), S("Org.Name")};

// Text typed into the lines' lookup columns is resolved against the books
// instead of renaming the entry the line points to.
class TBankLineModel : public TDataSetModel
{
public:
    TBankLineModel(TDataSet *DataSet, TFormBankMoneyDocDlg *Form) : TDataSetModel(DataSet, Form), m_form(Form) {}
    // An edit has three fates: a lookup column passes its text to a dialog handler, a button-only
    // column swallows it, and any other column is written by the base model. Non-edit roles and
    // rows past the record count also go to the base.
    bool setData(const QModelIndex &Index, const QVariant &Value, int Role) override
    {
        TField *f = FieldOf(Index.column());
        TDataSet *d = DataSet();
        if (Role != Qt::EditRole || !f || !d || Index.row() >= d->RecordCount())
            return TDataSetModel::setData(Index, Value, Role);
        const QString name = f->FieldName();
        void (TFormBankMoneyDocDlg::*handler)(const QString &) = nullptr;
        if (name == QLatin1String("BankAccOrg.BankAcc"))
            handler = &TFormBankMoneyDocDlg::FDatasetBankAccOrgBankAccSetText;
        else if (name == QLatin1String("Org.Name"))
            handler = &TFormBankMoneyDocDlg::FDatasetOrgNameSetText;
        else if (name == QLatin1String("FinBalance.Kod"))
            handler = &TFormBankMoneyDocDlg::FDatasetFinBalanceKodSetText;
        else if (name == QLatin1String("BankKodOrg") || name == QLatin1String("FinAnalitica.ShortName") ||
                 (name.startsWith(QLatin1String("An")) && name.endsWith(QLatin1String(".Name"))))
            return true; // chosen by the button only
        else
            return TDataSetModel::setData(Index, Value, Role);
        // The handlers know nothing of the index and write to the current line, so the dataset is
        // moved to the edited row first. Record numbers count from one: model row 0 is record 1.
        if (d->CurrentRow() != Index.row())
            d->SetRecNo(Index.row() + 1);
        const QString text = Value.toString().trimmed();
        // The text is captured by value, and the edit is reported as accepted even when the
        // handler left the old reference in place; the cell then shows what the line really points
        // to.
        RunGuarded([this, handler, text] { (m_form->*handler)(text); });
        return true;
    }

private:
    // Not owned: the dialog creates this model and is passed to the base as its parent.
    TFormBankMoneyDocDlg *m_form;
};

// A read-only field for a figure the statement computes or looks up. The object name matters,
// because KeepControlState decides by name what stays editable.
TqdlDBEdit *shown(QWidget *Parent, const char *Name)
{
    auto *e = new TqdlDBEdit(Parent);
    e->setObjectName(S(Name));
    e->SetReadOnly(true);
    return e;
}
} // namespace

// Rearranges what the base constructor has built: the head rows are taken apart and laid out anew,
// the result and the recalculation button go to the bottom panel, and the grid gets its fields,
// columns and menu. The fields have to be added before the line model is made over them.
TFormBankMoneyDocDlg::TFormBankMoneyDocDlg(QWidget *AOwner, const QString &Section) : TFormFlowDocCurDlg(AOwner, Section)
{
    setWindowTitle(S("Выписка банка"));
    QWidget *head = Dlg->PanelHead;
    auto *lay = static_cast<QFormLayout *>(head->layout());
    // The statement's own number is a text: the base's numeric one gives way.
    Bind(Doc->edNum, S("NumStr"));
    Doc->btNextNum->setVisible(false);
    Doc->btPrint->setVisible(false);
    Cur->edCurrency->SetReadOnly(true);
    edpBankAcc = finui::chooser(head, "edpBankAcc", "BankAccId", 6046, 3);
    edpBankAcc->SelectReadOnly = true;
    edBank = shown(head, "edBank");
    edArticle = finui::chooser(head, "edArticle", "BalArtId", 12002);
    edArticle->SelectFieldRefresh = S("BalArt.Kod");
    edOstIn = shown(head, "edOstIn");
    edOstInNde = shown(head, "edOstInNde");
    edDatIn = new TqdlDBDateEdit(head);
    edDatIn->setObjectName(S("edDatIn"));
    edDatIn->SetReadOnly(true);
    edObDt = shown(head, "edObDt");
    edObDtNde = shown(head, "edObDtNde");
    edObKt = shown(head, "edObKt");
    edObKtNde = shown(head, "edObKtNde");
    mInfo = new TqdlDBMemo(head);
    mInfo->setObjectName(S("mInfo"));
    mInfo->setMaximumHeight(44);
    // The base's number, date, currency and rate rows join the statement's own, two or three to a row.
    QWidget *num = Doc->edNum->parentWidget();
    // Taking a row out of a form layout does not destroy its widgets. The old captions are deleted
    // by hand, while for the fields just the layout item goes, because the number, date, currency
    // and rate editors are placed again below.
    while (lay->rowCount() > 0) {
        const QFormLayout::TakeRowResult r = lay->takeRow(0);
        if (r.labelItem) {
            delete r.labelItem->widget();
            delete r.labelItem;
        }
        delete r.fieldItem;
    }
    // Puts several editors on one form row. A null caption adds no label, and the equal stretch of
    // 1 shares the width among the parts; adding a part to the inner layout also moves it under
    // the new row widget.
    const auto row = [head, lay](const char *Caption, std::initializer_list<std::pair<const char *, QWidget *>> Parts) {
        auto *w = new QWidget(head);
        auto *l = new QHBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        for (const auto &[caption, part] : Parts) {
            if (caption)
                l->addWidget(new QLabel(S(caption), w));
            l->addWidget(part, 1);
        }
        lay->addRow(S(Caption), w);
    };
    row("Счет", {{nullptr, edpBankAcc}, {"Банк", edBank}});
    row("учет.", {{nullptr, edArticle}, {"№", num}, {"за", Doc->edDat}});
    row("Валюта", {{nullptr, Cur->edCurrency}, {"Курс", Cur->edCourse}});
    row("Вх.остаток", {{nullptr, edOstIn}, {nullptr, edOstInNde}, {"за", edDatIn}});
    row("Приход", {{nullptr, edObDt}, {nullptr, edObDtNde}});
    row("Расход", {{nullptr, edObKt}, {nullptr, edObKtNde}});
    lay->addRow(S("Примечание"), mInfo);

    edOstOut = shown(BottomPanel, "edOstOut");
    edOstOutNde = shown(BottomPanel, "edOstOutNde");
    btRecalc = new QPushButton(S("Пересчитать"), BottomPanel);
    btRecalc->setObjectName(S("btRecalc"));
    // Without this, Enter pressed in a field of the dialog could trigger the recalculation as the
    // default button.
    btRecalc->setAutoDefault(false);
    auto *bottom = static_cast<QHBoxLayout *>(BottomPanel->layout());
    bottom->insertWidget(0, new QLabel(S("Исходящий остаток"), BottomPanel));
    bottom->insertWidget(1, edOstOut);
    bottom->insertWidget(2, new QLabel(S("(в НДЕ)"), BottomPanel));
    bottom->insertWidget(3, edOstOutNde);
    bottom->insertWidget(4, btRecalc);
    connect(btRecalc, &QPushButton::clicked, this, [this] { RunGuarded([this] { btRecalcClick(); }); });

    const std::pair<QWidget *, const char *> bound[] = {
        {edpBankAcc, "BankAcc.BankAcc"}, {edBank, "BankAcc.Bank.Name"}, {edArticle, "BalArt.Kod"},
        {edOstIn, "PsumOstIn"},          {edOstInNde, "PsumOstInNde"},  {edDatIn, "Dat"},
        {edObDt, "PsumObDt"},            {edObDtNde, "PsumObDtNde"},    {edObKt, "PsumObKt"},
        {edObKtNde, "PsumObKtNde"},      {mInfo, "Info"},               {edOstOut, "PsumOstOut"},
        {edOstOutNde, "PsumOstOutNde"}};
    for (const auto &[control, field] : bound)
        Bind(control, S(field));
    // Lets eventFilter see the arrow keys in the date and the moment the focus leaves it.
    Doc->edDat->installEventFilter(this);
    // The number is typed to be looked up, never to renumber the account.
    edpBankAcc->lineEdit()->setReadOnly(false);
    // Runs each time the focus leaves the account. A read-only statement stops here unless
    // KeepControlState still allows the account, which it does for a closed statement that has
    // none.
    edpBankAcc->OnExit = [this] {
        TpdBankMoneyDoc *d = Statement();
        if (!d || (ReadOnly() && !KeepControlState(edpBankAcc->objectName())))
            return;
        const QString text = edpBankAcc->lineEdit()->text().trimmed();
        // The lookup runs when the text differs from the stored number, so merely passing through
        // the field opens no chooser. The recalculation below runs either way.
        if (text != d->BankAcc()->BankAcc())
            RunGuarded([this, text] { DatasetHeadBankAccBankAccSetText(text); });
        // Another account, other balances.
        RunGuarded([this] { btRecalcClick(); });
    };

    // The lines.
    GridColumnSet *cols = Grid->columns();
    // Each entry gives field, caption, type, tag, read-only flag and number of buttons. A null
    // caption makes a dataset field without a grid column; the key fields are there because
    // setLineField finds its target by name in the dataset.
    const std::tuple<const char *, const char *, FieldType, int, bool, int> columns[] = {
        {"BankKodOrg", "Код банка", FieldType::String, 0, false, 1},
        {"BankAccOrg.BankAcc", "Расчетный счет", FieldType::String, 0, false, 1},
        {"Org.Name", "Организация", FieldType::String, 0, false, 2},
        {"Num", "Документ", FieldType::String, 0, false, 0},
        {"PsumObDt", "Дебет", FieldType::Float, 2, false, 0},
        {"PsumObDtNde", "В НДЕ", FieldType::Float, 3, true, 0},
        {"PsumObKt", "Кредит", FieldType::Float, 2, false, 0},
        {"PsumObKtNde", "В НДЕ", FieldType::Float, 3, true, 0},
        {"FinBalance.Kod", "Сч.", FieldType::String, 0, false, 1},
        {"Rem", "Назначение", FieldType::String, 0, false, 0},
        {"FinAnalitica.ShortName", "Статья", FieldType::String, 0, false, 1},
        {"DocDat", "Дата", FieldType::DateTime, 0, false, 0},
        {"DocName", "Название", FieldType::String, 0, false, 0},
        {"SummaBankPercent", "%", FieldType::Float, 0, false, 0},
        {"DocFoundation", "Основание", FieldType::String, 0, false, 1},
        {"An1.Name", "Аналитика 1", FieldType::String, 0, true, 1},
        {"An2.Name", "Аналитика 2", FieldType::String, 0, true, 1},
        {"An3.Name", "Аналитика 3", FieldType::String, 0, true, 1},
        {"An4.Name", "Аналитика 4", FieldType::String, 0, true, 1},
        {"An5.Name", "Аналитика 5", FieldType::String, 0, true, 1},
        {"KodExp", "Код exp", FieldType::String, 0, false, 0},
        {"PsumDoc", "Сумма док.", FieldType::Float, 2, true, 0},
        {"IsExported", nullptr, FieldType::Integer, 0, true, 0},
        {"ParentID", nullptr, FieldType::LargeInt, 0, true, 0},
        {"OrgId", nullptr, FieldType::LargeInt, 0, false, 0},
        {"BankAccOrgId", nullptr, FieldType::LargeInt, 0, false, 0},
        {"FinBalanceId", nullptr, FieldType::LargeInt, 0, false, 0},
        {"FinAnaliticaId", nullptr, FieldType::LargeInt, 0, false, 0},
        {"An1ID", nullptr, FieldType::LargeInt, 0, false, 0},
        {"An2ID", nullptr, FieldType::LargeInt, 0, false, 0},
        {"An3ID", nullptr, FieldType::LargeInt, 0, false, 0},
        {"An4ID", nullptr, FieldType::LargeInt, 0, false, 0},
        {"An5ID", nullptr, FieldType::LargeInt, 0, false, 0}};
    // The typed lookups are written through the line model, not into the entries they show.
    const QStringList typed = {S("BankAccOrg.BankAcc"), S("Org.Name"), S("FinBalance.Kod")};
    for (const auto &[field, caption, type, tag, readOnly, buttons] : columns) {
        FDataset->AddField(S(field), type, 0, typed.contains(S(field)) ? 1 : 0);
        if (!caption)
            continue;
        GridColumn c;
        c.name = c.fieldName = S(field);
        c.caption = S(caption);
        c.fieldType = type;
        c.readOnly = readOnly;
        c.tag = tag;
        c.width = type == FieldType::String ? 130 : 85;
        if (type == FieldType::Float)
            c.displayFormat = S(",0.##");
        // The button count matters to LineButtonClick: Org.Name has two, the first for choosing
        // and the second for opening the card, while the other button columns have one.
        if (buttons > 0) {
            c.editorKind = GridEditorKind::Button;
            c.buttonCount = buttons;
        }
        // The third to fifth analytics are there for those who show them.
        c.visible = !c.name.startsWith(S("An")) || c.name < S("An3");
        // The comparison above is textual: An2.Name sorts below An3 and stays visible, while
        // An3.Name is longer than its prefix, sorts above it and is hidden. FormShow then settles
        // the first two by the user's role.
        cols->addColumn(c);
    }
    // The model held so far is replaced, so that edits of the lookup columns reach
    // TBankLineModel::setData and not the entries they display.
    delete DatasetModel;
    DatasetModel = new TBankLineModel(FDataset, this);
    // The row is ignored because LineButtonClick works on the current line. The column index is
    // turned into a field name, so the handler does not depend on the order of the columns.
    connect(Grid, &GridView::editButtonClicked, this, [this](int, int Column, int Button) {
        const QString field = Grid->columns()->at(Column).fieldName;
        RunGuarded([this, field, Button] { LineButtonClick(field, Button); });
    });
    // The purpose reads under each line, and the current line's as the grid's hint.
    cols->setPreview(S("Rem"), 3);
    cols->changed();
    // The read-only flag belongs to a whole column, not to a cell, so it has to be worked out
    // again whenever another line becomes current.
    connect(Grid, &GridView::focusedRowChanged, this, [this] {
        TpdBankMoneyLine *l = CurrentLine();
        Grid->setToolTip(l ? l->Rem() : QString());
        ApplyColumnStates();
    });

    // Makes one command of the line menu. The action is added to the dialog as well as to the
    // menu, so that a shortcut such as Ctrl+Insert works while the menu is closed.
    const auto item = [this](const char *Name, const char *Caption, std::function<void()> Run) {
        auto *a = new QAction(S(Caption), this);
        a->setObjectName(S(Name));
        connect(a, &QAction::triggered, this, [Run] { RunGuarded(Run); });
        pmGridList->addAction(a);
        addAction(a);
        return a;
    };
    pmGridList->addSeparator();
    aInsertExported = item("aInsertExported", "Загрузить платежки", [this] { aInsertExportedExecute(); });
    aInsertExported->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Insert));
    aInsertExported->setShortcutContext(Qt::WindowShortcut);
    aDeleteExported = item("aDeleteExported", "Отменить загрузку", [this] { aDeleteExportedExecute(); });
    btLoadFromFile = item("btLoadFromFile", "Загрузить из файла", [this] { btLoadFromFileClick(); });
    pmKartoteka = item("pmKartoteka", "Положить в картотеку", [this] { pmKartotekaClick(); });
    pm = item("pm", "Разбить линию", [this] { pmClick(); });
    pmRunExportToMoneyDoc = item("pmRunExportToMoneyDoc", "Экспортировать", [this] { pmRunExportToMoneyDocClick(); });
    pmRunUnExportToMoneyDoc = item("pmRunUnExportToMoneyDoc", "Отменить экспорт", [this] { pmRunUnExportToMoneyDocClick(); });
    pmGridList->addSeparator();
    pmBankServ = item("pmBankServ", "Добавить в настройку счетов", [this] { pmBankServClick(); });
    // The same for commands under the administrator's button, which get no shortcut and are not
    // added to the dialog itself.
    const auto admin = [this](const char *Name, const char *Caption, std::function<void()> Run) {
        QAction *a = btAdmin->addAction(S(Caption));
        a->setObjectName(S(Name));
        connect(a, &QAction::triggered, this, [Run] { RunGuarded(Run); });
        return a;
    };
    pmAddAllLines = admin("pmAddAllLines", "Загрузить все линии", [this] { pmAddAllLinesClick(); });
    DelUnknownLines = admin("DelUnknownLines", "Удалить незагруженные", [this] { DelUnknownLinesClick(); });
    resize(980, 620);
}

// Null when the grid has no current record or the object is of another class; callers test for it
// before they touch the line.
TpdBankMoneyLine *TFormBankMoneyDocDlg::CurrentLine() const
{
    return qobject_cast<TpdBankMoneyLine *>(FDataset->CurrentObject());
}

// The base runs first, then a new statement is given an account by TakeOwnBankAcc. A copied or
// reopened one is left with the account it has. The refresh shows a value that was set on the
// object behind the controls' back.
void TFormBankMoneyDocDlg::InitDialog()
{
    TFormFlowDocCurDlg::InitDialog();
    TpdBankMoneyDoc *d = Statement();
    if (!d)
        return;
    if (GetEditMode() == emInsert)
        d->TakeOwnBankAcc();
    Binder->Refresh();
}

// Chooses the visible columns by role after the base has shown the form: An1 and An2 for the
// accountant, export code and article for the others. The grid is told once, after all four flags
// are set.
void TFormBankMoneyDocDlg::FormShow()
{
    TFormFlowDocCurDlg::FormShow();
    // The accountant posts by analytics; the others route by export code and article.
    const bool accountant = IsAccountant();
    GridColumnSet *cols = Grid->columns();
    for (const char *name : {"An1.Name", "An2.Name"})
        cols->edit(cols->indexOf(S(name))).visible = accountant;
    for (const char *name : {"KodExp", "FinAnalitica.ShortName"})
        cols->edit(cols->indexOf(S(name))).visible = !accountant;
    cols->changed();
    ApplyColumnStates();
    // A copy opens with the cursor in the date, where Up and Down step it by a day.
    if (GetEditMode() == emCopy)
        Doc->edDat->setFocus();
}

// The date check stands before the base save, so an exception from it leaves the statement
// unsaved.
bool TFormBankMoneyDocDlg::Save()
{
    if (TpdBankMoneyDoc *d = Statement())
        d->CheckUniqueDate();
    return TFormFlowDocCurDlg::Save();
}

// Tells whether a control or grid column stays usable although the dialog is read-only. While the
// statement is in work the base decides. Afterwards the account may be filled in if it is empty,
// and a name in kClosedEditable also needs the consent of closedAccountingEditable. The names are
// of both kinds, object names of controls and field names of columns, since LineButtonClick asks
// with a field name.
bool TFormBankMoneyDocDlg::KeepControlState(const QString &ControlName) const
{
    TpdBankMoneyDoc *d = Statement();
    if (!d || d->ProcessStatusID() == TpdFlowDoc::psInWork)
        return TFormFlowDocCurDlg::KeepControlState(ControlName);
    if (ControlName == QLatin1String("edpBankAcc"))
        return d->BankAccId() == 0;
    // The accounting of a closed statement is completed by the node's
    // administrators only, and never once postings are formed.
    return kClosedEditable.contains(ControlName) && finui::closedAccountingEditable(d, Tree);
}

// Gives a new line the account and currency of the statement. pmClick calls it too, before it
// copies the divided line over the new one.
void TFormBankMoneyDocDlg::InitNewLine(TPDObject *Line)
{
    TFormFlowDocCurDlg::InitNewLine(Line);
    auto *l = qobject_cast<TpdBankMoneyLine *>(Line);
    TpdBankMoneyDoc *d = Statement();
    if (!l || !d)
        return;
    l->SetBankAccId(d->BankAccId());
    l->SetCurrencyID(d->CurrencyId());
}

// Handles the date's keys and its loss of focus, and passes everything but the two arrows on to
// the base.
bool TFormBankMoneyDocDlg::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == Doc->edDat && Event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(Event)->key();
        TpdBankMoneyDoc *d = Statement();
        // Up is the next day and Down the previous one. Dates are day counts, so the step crosses
        // month ends by itself: Up on 31 January gives 1 February. Returning true keeps the editor
        // from acting on the same key as well.
        if (d && !ReadOnly() && (key == Qt::Key_Up || key == Qt::Key_Down)) {
            d->SetDat(d->Dat() + (key == Qt::Key_Up ? 1 : -1));
            Binder->Refresh();
            return true;
        }
    }
    // Balances are recomputed on leaving the date, not at each arrow press, so stepping over
    // several days costs one recalculation. The event itself still goes on to the base.
    if (Watched == Doc->edDat && Event->type() == QEvent::FocusOut)
        RunGuarded([this] { btRecalcClick(); });
    return TFormFlowDocCurDlg::eventFilter(Watched, Event);
}

// Shared by the button, the date and the account. Without a date or an account it quietly does
// nothing, since there is nothing to compute from. CalcSums comes after the two opening values are
// renewed, and the refresh last, so the controls show the finished figures.
void TFormBankMoneyDocDlg::btRecalcClick()
{
    TpdBankMoneyDoc *d = Statement();
    if (!d || d->Dat() == 0 || d->BankAccId() == 0)
        return;
    d->RecalcOstIn();
    d->RecalcDatPrev();
    d->CalcSums();
    Binder->Refresh();
}

// The common ending of the commands that change lines: read the lines, compute the sums from what
// was read, then show them. Another order would show sums of the lines as they were before.
void TFormBankMoneyDocDlg::reopenLines()
{
    Doc->RefreshLines();
    if (TpdBankMoneyDoc *d = Statement())
        d->CalcSums();
    Binder->Refresh();
}

// Takes chosen payment-order lines into the statement. Each line is saved together with the posted
// status of its order under a savepoint of its own; the lines that succeeded are then attached and
// committed in one go. In view mode the method just reads the lines again.
void TFormBankMoneyDocDlg::aInsertExportedExecute()
{
    TpdBankMoneyDoc *d = Statement();
    if (!d)
        return;
    if (GetEditMode() != emView) {
        QVariant chosen;
        // The choice is narrowed by the statement's currency, date, balance article and account.
        // Cancelling leaves at once, without even rereading the lines.
        if (!ChooseFromRefBook(S("ID"), chosen, 6148, 1,
                               QVariantList{id(d->CurrencyId()), d->Dat(), id(d->BalArtId()), id(d->BankAccId())},
                               true, true, QString(), true))
            return;
        // The chooser may return one key or a list of them; a single key is wrapped so that the
        // loop handles both.
        const QVariantList ids = chosen.typeId() == QMetaType::QVariantList ? chosen.toList() : QVariantList{chosen};
        std::unique_ptr<TpdBankMoneyLineList> taken(new TpdBankMoneyLineList(GetSession()));
        QStringList failed;
        for (const QVariant &v : ids) {
            // A line that fails leaves nothing of its own behind; the others are taken.
            const QString point = S("take_line");
            GetSession()->Savepoint(point);
            auto *line = static_cast<TpdBankMoneyLine *>(taken->New());
            try {
                line->Load(v.toLongLong());
                line->RecalcNde();
                line->Save();
                // The order is found through the line's ParentID. When it does not exist the
                // exception also undoes the line saved just above, so no line is taken without its
                // order being marked as posted.
                TpdBankPdDoc order(GetSession());
                order.Load(line->ParentID());
                if (!order.HasID())
                    throw EVeltraError(S("платёжное поручение не найдено"));
                order.SetProcessStatusID(TpdFlowDoc::psPosted);
                order.Save();
                GetSession()->ReleaseSavepoint(point);
            } catch (const EVeltraError &e) {
                GetSession()->RollbackToSavepoint(point);
                // The number is read before the line is deleted. Errors of other types are not
                // caught here and leave the method before anything is attached or committed.
                failed << S("№") + line->Num() + S(": ") + e.message();
                delete line;
            }
        }
        d->AttachLines(taken.get());
        GetSession()->Commit();
        // The warning comes after the commit, so no transaction is held open while the user reads
        // it.
        if (!failed.isEmpty())
            Ui().message(S("Не загружены линии:\r\n") + failed.join(S("\r\n")), UiMessageKind::Warning);
    }
    reopenLines();
}

// Works on the statement's whole line list, whatever is selected in the grid, and commits at once;
// closing the dialog with Cancel does not bring the links back.
void TFormBankMoneyDocDlg::aDeleteExportedExecute()
{
    TpdBankMoneyDoc *d = Statement();
    if (!d || GetEditMode() == emView)
        return;
    d->DetachOrderLines(d->Lines());
    GetSession()->Commit();
    reopenLines();
}

// Exports the selected lines or undoes their export, using the current line when nothing is
// selected. The row being edited is posted first, so that the routes see its latest values.
void TFormBankMoneyDocDlg::walk(bool Export)
{
    PostRow();
    QList<TpdBankMoneyLine *> lines;
    TPDList *list = FDataset->PDList();
    for (int row : Grid->controller()->selectedSourceRows())
        if (auto *l = qobject_cast<TpdBankMoneyLine *>(list ? list->Items(row) : nullptr))
            lines << l;
    if (lines.isEmpty())
        if (TpdBankMoneyLine *l = CurrentLine())
            lines << l;
    // The guard rereads the lines on an exception too. Each line is committed separately: if the
    // third of five fails, the first two stay exported and the last two are not tried.
    const auto reload = qScopeGuard([this] { reopenLines(); });
    for (TpdBankMoneyLine *l : lines) {
        if (Export)
            l->ExportByRoutes();
        else
            l->UndoExport();
        GetSession()->Commit();
    }
}

void TFormBankMoneyDocDlg::pmRunExportToMoneyDocClick() { walk(true); }
void TFormBankMoneyDocDlg::pmRunUnExportToMoneyDocClick() { walk(false); }

// Loads lines from a DBF file in stages: choose the template and file, import, drop rows that do
// not belong, ask about unknown organizations and accounts, create them, attach the lines and
// save. From the import on, everything happens under one savepoint, so a refusal or an error
// restores the state before it.
void TFormBankMoneyDocDlg::btLoadFromFileClick()
{
    TpdBankMoneyDoc *d = Statement();
    if (!d || GetEditMode() == emView)
        return;
    PostRow();
    const QString lineClass = S("TpdBankMoneyLine");
    // The template is the import description registered for the line class. None is an error, a
    // single one is used without asking, and among several the user chooses; cancelling or an
    // empty key ends the load before any file is opened.
    TObjectID templateID = 0;
    {
        std::unique_ptr<TpdExcelImportList> templates(
            TPDListCreate<TpdExcelImportList>::ByFilterValues(GetSession(), S("PdName"), lineClass));
        if (templates->Count() == 0)
            throw EVeltraError(S("Не заполнен справочник загрузки из Excel 6061"));
        if (templates->Count() == 1) {
            templateID = templates->Items(0)->GetID();
        } else {
            QVariant chosen;
            if (!ChooseFromRefBook(S("ID"), chosen, 6061, 1, lineClass) || chosen.toLongLong() == 0)
                return;
            templateID = chosen.toLongLong();
        }
    }
    const QString file = Ui().chooseOpenFile(S("Загрузить из файла"), QString(), S("*.dbf|*.dbf"));
    if (file.isEmpty())
        return;
    TpdExcelImport importer(GetSession());
    importer.Load(templateID);

    // The file is read whole and checked before anything stays: a refusal
    // or an error takes every row of the load back.
    const QString point = S("load_lines");
    GetSession()->Savepoint(point);
    try {
        // Held by the statement, the lines find their accounts in its currency.
        auto loaded = std::make_unique<TpdBankMoneyLineList>(d);
        importer.ImportFromDbf(file, loaded.get(), nullptr, QVariant());
        const QString currency = d->Currency()->Kod();
        // The walk goes backwards because rows are removed on the way. A row goes when its
        // currency code differs or its date is later than the statement's: for a statement of 10
        // March a row of 11 March is dropped and one of 10 March stays. A row whose date cannot be
        // read is kept. Delete removes the stored row, and the object is freed after it.
        for (int i = loaded->Count() - 1; i >= 0; --i) {
            TpdBankMoneyLine *l = loaded->Items(i);
            TDateTime dat = 0;
            const bool dated = TryStrToDate(l->TmpDAT().trimmed(), dat);
            if (l->TmpCURR_KOD().trimmed() != currency || (dated && dat > d->Dat())) {
                l->Delete();
                delete l;
            }
        }
        // What the books lack, for the user to agree to first.
        QStringList newOrgs, newAccs;
        // Maps an upper-cased name to its key, with 0 for an organization the book lacks. Names
        // that differ just in case share one entry, so each is looked up and reported once, and
        // the second pass fills in the keys it creates.
        QHash<QString, TObjectID> orgs;
        for (int i = 0; i < loaded->Count(); ++i) {
            TpdBankMoneyLine *l = loaded->Items(i);
            const QString name = l->TmpORG_NAME().trimmed();
            if (!orgs.contains(name.toUpper())) {
                TpdOrg o(GetSession());
                orgs.insert(name.toUpper(), o.LoadByName(name) ? o.GetID() : 0);
                if (!o.HasID())
                    newOrgs << name;
            }
            // The label joins number and organization, so the same number under two organizations
            // is listed twice and repeated rows of one pair once.
            const QString acc = l->BankAccOrgName().trimmed() + S(" (") + name + S(")");
            if (l->BankAccOrgId() == 0 && !l->BankAccOrgName().trimmed().isEmpty() && !newAccs.contains(acc))
                newAccs << acc;
        }
        if (!newOrgs.isEmpty() || !newAccs.isEmpty()) {
            QString text;
            if (!newOrgs.isEmpty())
                text += S("В справочнике нет организаций:\r\n") + newOrgs.join(S("\r\n")) + S("\r\n");
            if (!newAccs.isEmpty())
                text += S("В справочнике нет счетов:\r\n") + newAccs.join(S("\r\n")) + S("\r\n");
            UiQuestion q;
            q.text = text + S("Создать их и загрузить линии?");
            q.caption = S("Вопрос");
            q.defaultButton = UiButton::No;
            // No is the default button, and any answer other than Yes undoes the load. The line
            // objects are released before their rows are rolled back, and the cache is cleared
            // because it can still hold what the rollback removed.
            if (Ui().ask(q) != UiButton::Yes) {
                loaded.reset();
                GetSession()->RollbackToSavepoint(point);
                GetSession()->ClearCache();
                return;
            }
        }
        QStringList made;
        // Number and organization of the accounts created in this pass. A later row with the same
        // pair may still have no account key of its own, and this set keeps it from creating the
        // account a second time.
        QSet<QString> madeAccs;
        for (int i = 0; i < loaded->Count(); ++i) {
            TpdBankMoneyLine *l = loaded->Items(i);
            const QString name = l->TmpORG_NAME().trimmed();
            TObjectID org = orgs.value(name.toUpper());
            // The key of a new organization is put into the map, so the following rows with that
            // name use it instead of creating another.
            if (org == 0) {
                TpdOrg o(GetSession());
                o.SetName(name);
                o.Save();
                org = o.GetID();
                orgs.insert(name.toUpper(), org);
                made << S("Создана организация ") + o.Name();
            }
            l->SetOrgId(org);
            const QString number = l->BankAccOrgName().trimmed();
            if (l->BankAccOrgId() == 0 && !number.isEmpty() && !madeAccs.contains(number.toUpper() + QString::number(org))) {
                madeAccs.insert(number.toUpper() + QString::number(org));
                TpdOrgBankAcc acc(GetSession());
                acc.SetOrgId(org);
                acc.SetCurrencyId(d->CurrencyId());
                acc.SetBankAcc(number);
                // At the bank the file names, so that the next file finds the account.
                TpdBanks bank(GetSession());
                // The bank is set when the file gives a code and the book knows it; otherwise the
                // account is created without one.
                if (!l->BankKodOrg().trimmed().isEmpty() && bank.LoadByKodValue(l->BankKodOrg().trimmed()))
                    acc.SetBankId(bank.GetID());
                acc.Save();
                made << S("Создан счет ") + acc.BankAcc() + S(" организации ") + name;
            }
            // A posting account code that is not in the book leaves the line's posting account as
            // it was and does not stop the load.
            TpdBalanceArticle article(GetSession());
            if (article.LoadByKod(l->TmpKOR_ACCOUN().trimmed()))
                l->SetFinBalanceId(article.GetID());
        }
        d->AttachLines(loaded.get());
        loaded.reset();
        // Counted in characters from the end: an old log of 1900, a line break of 2 and 300 new
        // characters make 2202, so the first 202 are cut, possibly in the middle of an entry.
        if (!made.isEmpty())
            // The log holds 2000 characters: the oldest entries give way.
            d->SetImpLog(((d->ImpLog().isEmpty() ? QString() : d->ImpLog() + S("\r\n")) + made.join(S("\r\n"))).right(2000));
        d->SetModified(true);
        // Saved before the savepoint is released, so a failure of the save itself still takes the
        // whole load back.
        d->Save();
        GetSession()->ReleaseSavepoint(point);
    } catch (...) {
        // Unwinding has already destroyed the loaded list here, so no line object outlives its
        // row. The lines are reread to match the restored state, and the error goes on to the
        // caller.
        GetSession()->RollbackToSavepoint(point);
        GetSession()->ClearCache();
        reopenLines();
        throw;
    }
    // Nothing is committed in this method: the rows become permanent with the dialog's
    // transaction, and the dialog is marked as changed for that reason.
    MarkModified();
    reopenLines();
}

// Passes part of a payment through this statement and leaves the remainder as a separate line with
// no statement. The credit is first set to what the balance can bear, and the user may correct it
// in the small dialog.
void TFormBankMoneyDocDlg::pmKartotekaClick()
{
    TpdBankMoneyDoc *d = Statement();
    PostRow();
    TpdBankMoneyLine *l = CurrentLine();
    if (!d || !l)
        return;
    const double doc = l->PsumDoc();
    // However the command ends, the line keeps its document's sum.
    const auto restore = qScopeGuard([this, l, doc] {
        l->SetPsumDoc(doc);
        reopenLines();
    });
    // The credit that brings the outgoing balance to zero.
    if (l->PsumObKt() + d->PsumOstOut() > 0)
        l->SetPsumObKt(l->PsumObKt() + d->PsumOstOut());
    // The amount offered follows from the sums: a credit of 100 with an outgoing balance of -30 is
    // offered as 70. With a balance of -150 the result would be below zero, so the credit stays at
    // 100 for the user to decide.
    if (ExecEditDialog(TFormClassOf<TFormBankSummaKartoteka>(), l, emEdit, QVariant(), 0, Tree) != mrOk)
        return;
    if (doc > l->PsumObKt()) {
        // The rest of the document waits in the card index, outside any statement.
        TpdBankMoneyLine rest(GetSession());
        // The copy comes first because it would overwrite the values set below it. With a document
        // of 100 and 70 passed, the remainder carries a credit of 30, while both lines keep 100 as
        // the document's sum.
        rest.Assign(l);
        rest.SetDocId(0);
        rest.SetIsExported(0);
        rest.SetPsumObKt(doc - l->PsumObKt());
        rest.SetPsumDoc(doc);
        rest.SetModified(true);
        rest.Save();
    }
    // Just the opening balance is renewed here; the guard then rereads the lines and computes the
    // sums on leaving the method.
    d->RecalcOstIn();
}

// Splits the current line: the user enters the part that stays, and the difference becomes a new
// line on the same side. The guard rereads the lines on cancel as well.
void TFormBankMoneyDocDlg::pmClick()
{
    TpdBankMoneyDoc *d = Statement();
    PostRow();
    TpdBankMoneyLine *l = CurrentLine();
    if (!d || !l)
        return;
    const auto reopen = qScopeGuard([this] { reopenLines(); });
    const double doc = l->PsumDoc();
    // The side and the original amount are fixed before the dialog opens, since the dialog writes
    // the new amount straight into the line.
    const bool debit = l->PsumObDt() > 0;
    const double amount = debit ? l->PsumObDt() : l->PsumObKt();
    if (ExecEditDialog(TFormClassOf<TFormBankSummaKartoteka>(), l, emEdit, QVariant(), 0, Tree) != mrOk)
        return;
    l->SetPsumDoc(doc);
    // An amount of 100 edited down to 60 leaves 40 for the new line. Raising it or leaving it
    // unchanged adds no line, and rounding by the currency keeps a tiny floating-point remainder
    // from producing one.
    const double left = amount - (debit ? l->PsumObDt() : l->PsumObKt());
    if (d->Currency()->Round(left) > 0) {
        auto *part = static_cast<TpdBankMoneyLine *>(d->Lines()->New());
        InitNewLine(part);
        // Assign brings the full set of copied values over the defaults of InitNewLine, including
        // the reduced amount, so the amount of the new part is set after it.
        part->Assign(l);
        if (debit)
            part->SetPsumObDt(d->Currency()->Round(left));
        else
            part->SetPsumObKt(d->Currency()->Round(left));
        part->SetPsumDoc(doc);
    }
    d->RecalcOstIn();
}

// Turns the current line into an account-setup rule made of its organization, account, currency
// and posting account. The checks run in that method's order and the first empty value is
// reported; an existing rule is refused rather than duplicated.
void TFormBankMoneyDocDlg::pmBankServClick()
{
    TpdBankMoneyDoc *d = Statement();
    PostRow();
    TpdBankMoneyLine *l = CurrentLine();
    if (!d || !l)
        return;
    // Returns nothing, which allows each check to report and leave in a single statement.
    const auto refused = [](const char *Text) {
        ShowTrayBalloon(S("Добавление"), S(Text), BalloonKind::Error);
    };
    if (l->CurrencyID() == 0)
        return refused("Валюта не заполнена");
    if (l->OrgId() == 0)
        return refused("Организация не заполнена");
    if (l->BankAccOrgId() == 0)
        return refused("Счет не заполнен");
    if (l->FinBalanceId() == 0)
        return refused("Бух. счет не заполнен");
    // The rules are looked up by the stored line: it is stored as it reads now.
    if (l->GetModified() || !l->HasID())
        l->Save();
    // The script receives just the key of the line and reads the rest from the database, which is
    // why unsaved values would not be seen.
    std::unique_ptr<TPDList> found(CreateListByBoundScript(&TpdBankServList::staticMetaObject, GetSession(),
                                                           &TpdBankServ::staticMetaObject, S("CreateForAdd"),
                                                           {S("LineID")}, {id(l->GetID())}));
    if (found->Count() > 0)
        return refused("Такая настройка уже существует");
    TpdBankServ rule(GetSession());
    rule.SetOrgID(l->OrgId());
    rule.SetBankAccId(l->BankAccOrgId());
    rule.SetCurrencyID(l->CurrencyID());
    rule.SetBalanceArticleId(l->FinBalanceId());
    rule.Save();
    MarkModified();
    ShowTrayBalloon(S("Добавление"), S("Настройка добавлена"), BalloonKind::Info);
}

// Lets the statement gather its lines by AttachAllLines and commits at once; in view mode the
// lines are only read again.
void TFormBankMoneyDocDlg::pmAddAllLinesClick()
{
    TpdBankMoneyDoc *d = Statement();
    if (!d)
        return;
    PostRow();
    if (GetEditMode() != emView) {
        d->AttachAllLines();
        GetSession()->Commit();
    }
    reopenLines();
}

// The script gets no parameters, so neither the open statement nor the selected lines narrow what
// it works on. Its result is committed at once.
void TFormBankMoneyDocDlg::DelUnknownLinesClick()
{
    OpenBoundScript(GetSession(), &TpdBankMoneyLine::staticMetaObject, S("DeleteUnknownLines"), {}, {});
    GetSession()->Commit();
}

// Writes a value through the dataset field, not the line's setter, and switches the row to editing
// first unless it already is. The row stays in editing until something posts it, as PostRow does
// at the start of the commands.
void TFormBankMoneyDocDlg::setLineField(const char *Field, const QVariant &Value)
{
    if (!FDataset->Editing())
        FDataset->Edit();
    FDataset->FieldByName(S(Field))->SetValue(Value);
}

// Chooses a book entry for a key field. The current key is passed in as the starting value,
// cancelling leaves the field untouched, and the first entry is taken if the chooser returns
// several.
void TFormBankMoneyDocDlg::chooseInto(const char *KeyField, const char *Field, int Book, int ListMode,
                                      const QVariant &ModeValue)
{
    QVariant chosen = FDataset->FieldByName(S(Field))->Value();
    if (!ChooseFromRefBook(S(KeyField), chosen, Book, ListMode, ModeValue))
        return;
    setLineField(Field, id(finui::firstChosen(chosen).toLongLong()));
}

// Adapts the five analytics columns to the current line. An analytics value can be changed when
// one is set and it does not stand for the line's counterparty: with OrgId 15, a value whose IdIn
// is 15 is locked and one with 27 is open. Without a line all five are locked.
void TFormBankMoneyDocDlg::ApplyColumnStates()
{
    TpdBankMoneyLine *l = CurrentLine();
    Grid->setToolTip(l ? l->Rem() : QString());
    GridColumnSet *cols = Grid->columns();
    bool changed = false;
    for (int i = 1; i <= 5; ++i) {
        const int c = cols->indexOf(S("An%1.Name").arg(i));
        bool editable = false;
        if (l) {
            TpdWireNsi *value = i == 1 ? l->An1() : i == 2 ? l->An2() : i == 3 ? l->An3() : i == 4 ? l->An4() : l->An5();
            // A value that stands for the counterparty follows the counterparty.
            editable = value && value->GetID() != 0 && value->IdIn() != l->OrgId();
        }
        // Equal flags mean the column is in the wrong state, because read-only has to be the
        // opposite of editable. The grid is notified only after a real change, which matters since
        // this runs on each move between lines.
        if (cols->at(c).readOnly == editable) {
            cols->edit(c).readOnly = !editable;
            changed = true;
        }
    }
    if (changed)
        cols->changed();
    // The read-only look comes last, on top of the column states just set.
    if (UseReadOnlyStyle())
        SetReadOnlyLook(ReadOnly());
}

// Answers a button in a grid cell. The row is posted first so that the choosers are narrowed by
// its present values, and a read-only statement lets through just the fields KeepControlState
// allows. The column states are renewed at the end because a new counterparty or analytics value
// can change them.
void TFormBankMoneyDocDlg::LineButtonClick(const QString &Field, int Button)
{
    PostRow();
    TpdBankMoneyLine *l = CurrentLine();
    if (!l || (ReadOnly() && !KeepControlState(Field)))
        return;
    if (Field == QLatin1String("BankKodOrg")) {
        QVariant chosen = l->BankKodOrg();
        if (ChooseFromRefBook(S("Kod"), chosen, 6021))
            setLineField("BankKodOrg", finui::firstChosen(chosen).toString());
    } else if (Field == QLatin1String("BankAccOrg.BankAcc")) {
        // The accounts are narrowed by the line's bank code and counterparty, with no number
        // given.
        chooseInto("ID", "BankAccOrgId", 6046, 6, QVariantList{QString(), l->BankKodOrg(), id(l->OrgId())});
    } else if (Field == QLatin1String("Org.Name")) {
        if (Button == 0)
            chooseInto("ID", "OrgId", 6001);
        else
            orgCard();
    } else if (Field == QLatin1String("FinBalance.Kod")) {
        chooseInto("ID", "FinBalanceId", 12002);
    } else if (Field == QLatin1String("FinAnalitica.ShortName")) {
        chooseInto("ID", "FinAnaliticaId", 12015);
    } else if (Field == QLatin1String("DocFoundation")) {
        QVariant chosen = l->DocFoundation();
        if (ChooseFromRefBook(S("name"), chosen, 12014))
            setLineField("DocFoundation", finui::firstChosen(chosen).toString());
    } else if (Field.startsWith(QLatin1String("An")) && Field.endsWith(QLatin1String(".Name"))) {
        // The digit is cut out of the field name: An3.Name gives 3, which selects the third
        // dimension of the posting account and the key field An3ID. Without a posting account the
        // dimension stays 0.
        const int n = Field.mid(2, 1).toInt();
        // The values of the dimension the line's posting account keeps in that place.
        qint64 dimension = 0;
        if (l->FinBalanceId() != 0) {
            TpdWireBalanceArticle account(GetSession());
            account.Load(l->FinBalanceId());
            const qint64 dims[] = {account.An1ID(), account.An2ID(), account.An3ID(), account.An4ID(), account.An5ID()};
            dimension = dims[n - 1];
        }
        const QByteArray field = QStringLiteral("An%1ID").arg(n).toLatin1();
        chooseInto("ID", field.constData(), 1249, 2, id(dimension));
    }
    ApplyColumnStates();
}

// Opens the card of the line's counterparty, or an empty card for a new one when the line has
// none. In view mode this takes the rights of a tree administrator. The line gets the key after
// OK, and only if the organization was really stored.
void TFormBankMoneyDocDlg::orgCard()
{
    TpdBankMoneyLine *l = CurrentLine();
    const TFormClass *card = FindFormClass(S("TFormOrgDlg"));
    if (!l || !card || (GetEditMode() == emView && !IsTreeAdmin(Tree)))
        return;
    TpdOrg org(GetSession());
    if (l->OrgId() != 0)
        org.Load(l->OrgId());
    if (ExecEditDialog(card, &org, org.HasID() ? emEdit : emInsert, QVariant(), 0, Tree) != mrOk || !org.HasID())
        return;
    setLineField("OrgId", id(org.GetID()));
    MarkModified();
}

// Resolves a typed account number. Empty text clears the reference, one match is taken, several
// open a chooser with the text, and no match leads to an offer to create the account. The guard
// renews the column states on each of these ways out.
void TFormBankMoneyDocDlg::FDatasetBankAccOrgBankAccSetText(const QString &Text)
{
    TpdBankMoneyLine *l = CurrentLine();
    if (!l)
        return;
    const auto states = qScopeGuard([this] { ApplyColumnStates(); });
    if (Text.isEmpty()) {
        setLineField("BankAccOrgId", id(0));
        return;
    }
    // The search uses the upper-cased text together with the line's bank code and counterparty, so
    // an account of another organization is not picked up by its number alone.
    std::unique_ptr<TPDList> found(CreateListByBoundScript(
        &TpdOrgBankAccList::staticMetaObject, GetSession(), &TpdOrgBankAcc::staticMetaObject, S("CreateLikeBankAcc"),
        {S("BankAcc"), S("BankKod"), S("OrgID")}, {Text.toUpper(), l->BankKodOrg(), id(l->OrgId())}));
    if (found->Count() == 1) {
        setLineField("BankAccOrgId", id(found->Items(0)->GetID()));
        return;
    }
    if (found->Count() > 1) {
        chooseInto("ID", "BankAccOrgId", 6046, 6, QVariantList{Text, l->BankKodOrg(), id(l->OrgId())});
        return;
    }
    if (!AskYesNo(S("Счет ") + Text + S(" не найден. Добавить?"))) {
        // Declining to create the account still leaves a choice, now without the typed number,
        // which has just matched nothing.
        chooseInto("ID", "BankAccOrgId", 6046, 6, QVariantList{QString(), l->BankKodOrg(), id(l->OrgId())});
        return;
    }
    QVariant bankId;
    // Cancelling the choice of bank aborts before anything is created, and the line keeps its
    // former account.
    if (!ChooseFromRefBook(S("ID"), bankId, 6021, 2, l->BankKodOrg()))
        throw EAbort();
    TpdBanks bank(GetSession());
    bank.Load(finui::firstChosen(bankId).toLongLong());
    TpdOrgBankAcc acc(GetSession());
    acc.SetBankAcc(Text);
    acc.SetBankId(bank.GetID());
    // The new account is the line's counterparty's, in the line's currency.
    acc.SetOrgId(l->OrgId());
    acc.SetCurrencyId(l->CurrencyID());
    acc.Save();
    setLineField("BankAccOrgId", id(acc.GetID()));
    // The line's bank code follows the bank chosen for the new account, so that both describe the
    // same place.
    setLineField("BankKodOrg", bank.Kod());
}

// Resolves the number typed in the head among the accounts of the organization held in the
// constant ORG. One match is taken, otherwise a chooser opens, with the text when several match
// and without it when none does. No account is created here, and on cancel the refresh puts the
// old number back over the typed one.
void TFormBankMoneyDocDlg::DatasetHeadBankAccBankAccSetText(const QString &Text)
{
    TpdBankMoneyDoc *d = Statement();
    if (!d)
        return;
    const auto refresh = qScopeGuard([this] { Binder->Refresh(); });
    const QVariant own = id(GetConstID(S("ORG")));
    std::unique_ptr<TPDList> found(CreateListByBoundScript(&TpdOrgBankAccList::staticMetaObject, GetSession(),
                                                           &TpdOrgBankAcc::staticMetaObject, S("CreateLikeBankAcc"),
                                                           {S("BankAcc"), S("BankKod"), S("OrgID")},
                                                           {Text.toUpper(), QString(), own}));
    if (found->Count() == 1) {
        d->SetBankAccId(found->Items(0)->GetID());
        return;
    }
    QVariant chosen = id(d->BankAccId());
    if (ChooseFromRefBook(S("ID"), chosen, 6046, 6, QVariantList{found->Count() > 1 ? Text : QString(), QString(), own}))
        d->SetBankAccId(finui::firstChosen(chosen).toLongLong());
}

// Resolves a typed counterparty name in the same steps as an account: clear, single match,
// chooser, offer to create. The search also takes the line's bank code into account.
void TFormBankMoneyDocDlg::FDatasetOrgNameSetText(const QString &Text)
{
    TpdBankMoneyLine *l = CurrentLine();
    if (!l)
        return;
    if (Text.isEmpty()) {
        setLineField("OrgId", id(0));
        return;
    }
    std::unique_ptr<TPDList> found(CreateListByBoundScript(&TpdOrgList::staticMetaObject, GetSession(),
                                                           &TpdOrg::staticMetaObject, S("CreateLikeName"),
                                                           {S("aName"), S("BankKod"), S("AccID")},
                                                           {Text.toUpper(), l->BankKodOrg(), QString()}));
    if (found->Count() == 1) {
        setLineField("OrgId", id(found->Items(0)->GetID()));
        return;
    }
    if (found->Count() > 1) {
        QVariant chosen;
        if (ChooseFromRefBook(S("ID"), chosen, 6001, 9, Text))
            setLineField("OrgId", id(finui::firstChosen(chosen).toLongLong()));
        return;
    }
    // A yes is not enough in view mode: there, creating an organization also takes the rights of a
    // tree administrator.
    if (!AskYesNo(S("Организация ") + Text + S(" не найдена. Добавить?")) || (GetEditMode() == emView && !IsTreeAdmin(Tree)))
        return;
    TpdOrg org(GetSession());
    org.SetName(Text);
    // Stored before the card opens, because the account below needs its key. The result of the
    // card is not looked at, so cancelling it keeps the organization and the line still points to
    // it.
    org.Save();
    // An account that belongs to nobody yet becomes the new counterparty's.
    if (TpdOrgBankAcc *acc = l->BankAccOrgId() != 0 ? l->BankAccOrg() : nullptr; acc && acc->OrgId() == 0) {
        acc->SetOrgId(org.GetID());
        acc->Save();
    }
    if (const TFormClass *card = FindFormClass(S("TFormOrgDlg")))
        ExecEditDialog(card, &org, emInsert, QVariant(), 0, Tree);
    setLineField("OrgId", id(org.GetID()));
    MarkModified();
}

// A comma is accepted for the dot of an account code: 60,1 is looked up as 60.1. Empty text or an
// unknown code leaves the posting account unchanged.
void TFormBankMoneyDocDlg::FDatasetFinBalanceKodSetText(const QString &Text)
{
    QString code = Text;
    code.replace(QLatin1Char(','), QLatin1Char('.'));
    TpdBalanceArticle account(GetSession());
    if (!code.isEmpty() && account.LoadByKod(code))
        setLineField("FinBalanceId", id(account.GetID()));
    ApplyColumnStates();
}

// A dialog with one amount, opened by pmKartotekaClick and pmClick on the line itself, so what is
// entered goes into that line and the callers compute the rest from it.
TFormBankSummaKartoteka::TFormBankSummaKartoteka(QWidget *AOwner, const QString &Section) : TFormBaseDB(AOwner, Section)
{
    setWindowTitle(S("Проведено"));
    auto *f = new QFormLayout(ClientArea);
    edPsumObKt = new TqdlDBEdit(ClientArea);
    edPsumObKt->setObjectName(S("edPsumObKt"));
    f->addRow(S("Проведено"), edPsumObKt);
    Bind(edPsumObKt, S("PsumObKt"));
    resize(300, 110);
}

void TFormBankSummaKartoteka::InitDialog()
{
    // A debit line is passed on its own side.
    if (auto *l = qobject_cast<TpdBankMoneyLine *>(EditObject); l && l->PsumObKt() == 0)
        Bind(edPsumObKt, S("PsumObDt"));
    // Comes after the choice of field, so the dialog is filled from the side the line really uses.
    TFormBaseDB::InitDialog();
}

// While the dialog is closing it counts as changed even if the user typed nothing, so an amount
// accepted as offered is treated like an entered one.
bool TFormBankSummaKartoteka::IsModified() const { return m_closing || TFormBaseDB::IsModified(); }

void TFormBankSummaKartoteka::FormShow()
{
    TFormBaseDB::FormShow();
    edPsumObKt->setFocus();
}

// Registers just the statement's dialog; the amount dialog is opened directly by its class.
void registerBankMoneyDocDlg() { RegisterDialogForm(TFormClassOf<TFormBankMoneyDocDlg>(), QString()); }
