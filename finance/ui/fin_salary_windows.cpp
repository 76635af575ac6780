/*
 * Provides the salary windows: the list of accruals with their lines below, the dialog of one
 * accrual, and the list and dialogs of the older salary documents. In the accrual list,
 * calculation covers the loaded rows and then AccrueAll, while payment and report work on the
 * current row. The dialogs share their state through the edited object: handlers change it, have
 * its sums derived from the lines, and refresh the binder to show them. On saving, the accrual
 * dialog takes the typed period into the object first, and only then checks uniqueness,
 * recalculates and builds the debt record.
 */
#include "fin_salary_windows.h"
#include "fin_list_columns.h"
#include "fin_salary_pay_dlg.h"
#include "fin_money_dlg_controls.h"
#include "fin_pd_money_doc_pay.h"
#include "flow_base_report_pattern_int.h"
#include "flow_dialog_forms.h"
#include "flow_pd_processes.h"
#include "form_registry.h"
#include "dataset_model.h"
#include "fw_pd_list_dataset.h"
#include "grid_view.h"
#include "refbooks_constants.h"
#include "sprstd_grid_helpers.h"
#include "sys_tree.h"
#include <QAction>
#include <QApplication>
#include <cmath>
#include <tuple>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

using namespace finui;

namespace {

// Condition on the counterparty book that leaves only the organisations listed in main_org; the
// accrual dialog passes it for both of its organisation fields.
const char *const kOwnOrgs = " org_id in (select org_id from main_org)";

struct LineCol
{
    const char *field, *caption;
    int width;
    bool button = false;
};

// The accrual's lines as both windows show them.
void addLineColumns(GridView *Grid, TPDListDataset *Data, bool ReadOnly)
{
    // With ReadOnly false, the article is chosen by its button and Psum and Info can be typed in.
    // Process and currency stay read-only in both windows.
    const LineCol cols[] = {{"FlowProcessIn.Name", "Процесс", 160},
                            {"FinArticle.Name", "Статья ", 160, true},
                            {"CurrencyLine.Kod", "Валюта", 50},
                            {"Psum", "Начислено", 90},
                            {"Info", "Примечание", 200}};
    GridColumnSet *set = Grid->columns();
    for (const LineCol &k : cols) {
        GridColumn c = BookColumn(k.field, k.caption, k.width, ReadOnly || !k.button);
        if (QLatin1String(k.field) == QLatin1String("Psum")) {
            c.displayFormat = S(",0.00");
            c.readOnly = ReadOnly;
        } else if (QLatin1String(k.field) == QLatin1String("Info")) {
            c.readOnly = ReadOnly;
        }
        if (k.button && !ReadOnly)
            c.editorKind = GridEditorKind::Button;
        set->addColumn(c);
        // Psum is the one column declared as a number, as the footer below adds it up.
        Data->AddField(c.fieldName, QLatin1String(k.field) == QLatin1String("Psum") ? FieldType::Float : FieldType::String);
    }
    // These two have no column. chooseArticle reads and writes FinArticleId, while the grid shows
    // the article's name.
    Data->AddField(S("ID"), FieldType::LargeInt);
    Data->AddField(S("FinArticleId"), FieldType::LargeInt);
    set->setShowFooter(true);
    SummaryItem total;
    total.column = S("Psum");
    total.kind = SummaryKind::Sum;
    total.format = S(",0.00");
    set->addFooterItem(total);
    set->changed();
}

} // namespace

void TFinSalaryBookmark::FillDefault(QStringList &Names)
{
    Names = {S("В обработке"), S("Обработан"), S("Все")};
}

// ---- the lines below the list

TFrameSalaryLine::TFrameSalaryLine(QWidget *AOwner) : TFrameBaseGrid(AOwner)
{
    setObjectName(S("FrameSalaryLine"));
    // Read-only here: the lines are edited in the accrual's dialog, which calls the same function
    // with false.
    addLineColumns(DBGrid, FDataset, true);
}

TFormFrameSalaryLine::TFormFrameSalaryLine(TFormBaseDBGrid *AListForm)
    : TFormFrameAdapter(AListForm, new TFrameSalaryLine(AListForm), true)
{
}

// Gives null when no accrual is current. Otherwise each call creates a new list, holding the lines
// whose fin_salary_id is the ID of the current row.
TPDList *TFormFrameSalaryLine::GetDetailList()
{
    const TObjectID doc = ListForm->CurrentRowID();
    if (doc == 0)
        return nullptr;
    return TPDList::CreateWhere(&TpdFinSalaryLineList::staticMetaObject, ListForm->GetSession(),
                                &TpdFinSalaryLine::staticMetaObject, S("fin_salary_id = %1").arg(doc));
}

// ---- the accruals

TFormFinSalaryNew::TFormFinSalaryNew(QWidget *AOwner, const QString &Section) : TFormFlowDocCur(AOwner, Section)
{
    setWindowTitle(S("Начисление з/п"));
    GridColumnSet *cols = Grid->columns();
    cols->beginUpdate();
    // The inherited date column serves as the start of the period and sorts the newest accruals
    // first. If the base list has no such column, the index is negative and the step is passed
    // over.
    if (const int dat = cols->indexOfField(S("Dat")); dat >= 0) {
        GridColumn &c = cols->edit(dat);
        c.caption = S("С");
        c.sortOrder = GridSortOrder::Descending;
        c.sortIndex = 0;
    }
    cols->addColumn(BookColumn("Org.Name", "Организация", 180, true));
    cols->addColumn(BookColumn("Employes.Name", "Сотрудник", 180, true));
    GridColumn rest = BookColumn("Rest", "Сальдо", 90, true);
    rest.displayFormat = S(",0.00");
    cols->addColumn(rest);
    cols->changed(false);
    cols->endUpdate();
    FDataset->AddField(S("Rest"), FieldType::Float);
    declareColumnFields(this);

    // The action is added to the window as well as to the menu, because a shortcut such as the one
    // of aPay works only for an action that belongs to a widget. Run is a member pointer, so that
    // every command goes through RunGuarded in the same way.
    const auto item = [this](const char *Name, const char *Caption, void (TFormFinSalaryNew::*Run)()) {
        auto *a = new QAction(S(Caption), this);
        a->setObjectName(QLatin1String(Name));
        pmMainMenu->addAction(a);
        addAction(a);
        connect(a, &QAction::triggered, this, [this, Run] { RunGuarded([this, Run] { (this->*Run)(); }); });
        return a;
    };
    aCalc = item("aCalc", "Рассчитать", &TFormFinSalaryNew::CalcExecute);
    aPay = item("aPay", "Разноска платежей", &TFormFinSalaryNew::PayExecute);
    aPay->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F3));
    aPay->setShortcutContext(Qt::WindowShortcut);
    aReport = item("aReport", "Отчет по ЗП", &TFormFinSalaryNew::ReportExecute);
    Detail = new TFormFrameSalaryLine(this);
    resize(900, 560);
}

// Works in two passes, first over the loaded accruals still in work and then through AccrueAll for
// the business process. With AutoCommit both passes stand or fall together: an exception in the
// second also rolls back what the first one saved. Without it, neither commit nor rollback is done
// here.
void TFormFinSalaryNew::CalcExecute()
{
    TDMSession *session = GetSession();
    const TDateTime work = GetDateWork();
    try {
        if (TPDList *list = FDataset->PDList()) {
            for (int i = 0; i < list->Count(); ++i) {
                auto *s = qobject_cast<TpdFinSalary *>(list->Items(i));
                // Accruals in another state keep their sums, and so do rows that are not loaded in
                // this window, since the loop sees only the dataset's list.
                if (!s || s->ProcessStatusID() != TpdFlowDoc::psInWork)
                    continue;
                s->Calculate();
                // Closing comes after Calculate and before Save, so the closed accrual is stored
                // with its last sums. With whole dates and DatEnd on 31 January, a work date of 31
                // January leaves it in work and 1 February closes it.
                if (work > s->DatEnd())
                    s->Close();
                s->Save();
            }
        }
        // The process is found by the tree node this window was opened from, and the first match
        // is taken. Without a node or a match it stays 0 and the calculation is refused.
        TObjectID process = 0;
        if (Tree) {
            std::unique_ptr<TpdProcessInList> found(TPDListCreate<TpdProcessInList>::ByFilterValues(
                session, S("TreeID"), QVariant::fromValue<qint64>(Tree->GetID())));
            if (found->Count() > 0)
                process = found->Items(0)->GetID();
        }
        if (process == 0)
            throw EVeltraError(S("Бизнес операция для ЗП не найдена."));
        TpdFinSalary::AccrueAll(session, work, process);
        if (AutoCommit())
            session->Commit();
    } catch (...) {
        // The exception goes on to RunGuarded after the rollback, so the refresh below is not
        // reached.
        if (AutoCommit())
            session->Rollback();
        throw;
    }
    RefreshExecute(true);
}

void TFormFinSalaryNew::PayExecute()
{
    const TObjectID id = CurrentRowID();
    if (id == 0)
        return;
    // The payment sheet is the finance module's; the salary one registers under this name.
    const TFormClass *dialog = FindDialogForm(S("TFormFinDocPayDlgSalary"));
    TDMSession *session = GetSession();
    // Declared before pay because pay refers to this object through a bare pointer: locals are
    // destroyed in reverse order, so the accrual outlives the payment.
    std::unique_ptr<TpdFinSalary> salary(TPDObject::CreateById<TpdFinSalary>(session, id));
    TpdFinMoneyDocPaySalary pay(session);
    pay.SalaryDoc = salary.get();
    TParamsEdit params;
    params.Object = &pay;
    params.EditMode = emEdit;
    params.Session = session;
    params.Tree = Tree;
    const int result = ShowEditDialog(dialog, &params);
    // mrSavedCancel commits just as mrOk does; any other result undoes what was done in the
    // session while the sheet was open.
    if (AutoCommit()) {
        if (result == mrOk || result == mrSavedCancel)
            session->Commit();
        else
            session->Rollback();
    }
    // The refresh may move the current row, so the accrual is looked up again by the ID taken at
    // the start.
    RefreshExecute(true);
    LocateValue(S("ID"), QVariant::fromValue<qint64>(id));
}

void TFormFinSalaryNew::ReportExecute()
{
    const TObjectID id = CurrentRowID();
    if (id == 0)
        return;
    // The report window is found by its registered name, so no header of it is needed here; if the
    // class is not registered, an error is thrown.
    const TFormClass *report = FindFormClass(S("TFormRepFinSalaryAll"));
    if (!report)
        throw EVeltraError(S("Класс TFormRepFinSalaryAll не найден"));
    TFormBaseReportPatternInt::RunReportOf(report, QVariantList{QVariant::fromValue<qint64>(id)}, false, Tree, QString(), 0,
                                           QVariant(), QString(), QString(), QString(), QString());
}

// ---- the accrual dialog

TFormFinSalatyNewDlg::TFormFinSalatyNewDlg(QWidget *AOwner, const QString &Section) : TFormFlowDocCurDlg(AOwner, Section)
{
    setWindowTitle(S("Начисление з/п"));
    auto *head = static_cast<QFormLayout *>(Dlg->PanelHead->layout());
    // Number and date give way to the period field, which InitDialog fills from Dat and SetPeriod
    // reads back. The number's row is found through the parent of edNum, as the editor sits inside
    // a container there.
    head->setRowVisible(Doc->edNum->parentWidget(), false);
    head->setRowVisible(Doc->edDat, false);
    edOrg = chooser(Dlg->PanelHead, "edOrg", "OrgId", 6001);
    edEmployes = chooser(Dlg->PanelHead, "edEmployes", "EmployesId", 6039);
    edPeriod = new QLineEdit(Dlg->PanelHead);
    edPeriod->setObjectName(S("edPeriod"));
    // Month and year with a fixed century: each 9 takes a digit, and the escaped 2 and 0 stand as
    // they are, so typing 0324 gives 03.2024. An unescaped 0 would itself be a mask character. The
    // mask would accept month 13, which is why the answer of SetPeriod is tested.
    edPeriod->setInputMask(S("99.\\2\\099;_"));
    edDatCalc = new TqdlDBDateEdit(Dlg->PanelHead);
    edDatCalc->setObjectName(S("edDatCalc"));
    edDatCalc->SetReadOnly(true);
    edPsumCalc = edit(Dlg->PanelHead, "edPsumCalc", true);
    edPsumMin = edit(Dlg->PanelHead, "edPsumMin");
    edPSumFin = edit(Dlg->PanelHead, "edPSumFin", true);
    edOrgSobstv = chooser(Dlg->PanelHead, "edOrgSobstv", "OrgSobstvId", 6001);
    head->insertRow(0, S("Организация"), edOrg);
    head->insertRow(1, S("Сотрудник"), edEmployes);
    head->addRow(S("Период"), edPeriod);
    head->addRow(S("Дата расчета"), edDatCalc);
    head->addRow(S("Рассчитано"), edPsumCalc);
    head->addRow(S("Оклад"), edPsumMin);
    head->addRow(S("Итого"), edPSumFin);
    head->addRow(S("Собств. организация"), edOrgSobstv);
    btCalc = new QPushButton(S("Рассчитать"), Dlg->PanelHead);
    btCalc->setObjectName(S("btCalc"));
    head->addRow(QString(), btCalc);
    Bind(edOrg, S("Org.Name"));
    Bind(edEmployes, S("Employes.Name"));
    Bind(edDatCalc, S("DatCalc"));
    Bind(edPsumCalc, S("PsumCalc"));
    Bind(edPsumMin, S("PsumMin"));
    Bind(edPSumFin, S("PSumFin"));
    Bind(edOrgSobstv, S("OrgSobstv.Name"));
    // Both organisation fields choose among the own organisations only.
    const auto ownOrg = [this](TqdlDBButtonEdit *Edit, void (TpdFinSalary::*Set)(qint64), qint64 (TpdFinSalary::*Get)() const) {
        onButton(Edit, this, [this, Set, Get] {
            TpdFinSalary *s = Salary();
            // In view mode the button does nothing.
            if (!s || GetEditMode() == emView)
                return;
            // The variable carries the present organisation into the book and brings the choice
            // back, from which firstChosen takes one ID. When the choice is cancelled, the accrual
            // is left unchanged.
            QVariant id = QVariant::fromValue<qint64>((s->*Get)());
            if (!ChooseFromRefBook(S("ID"), id, 6001, -100, QVariant(), false, false, QString(), false, nullptr,
                                   S(kOwnOrgs)))
                return;
            (s->*Set)(firstChosen(id).toLongLong());
            // The setter writes straight to the object, past the bound controls, so the change is
            // marked by hand and the binder refreshed to show the new name.
            MarkModified();
            Binder->Refresh();
        });
    };
    ownOrg(edOrg, &TpdFinSalary::SetOrgId, &TpdFinSalary::OrgId);
    ownOrg(edOrgSobstv, &TpdFinSalary::SetOrgSobstvId, &TpdFinSalary::OrgSobstvId);
    // The period field is not bound to the object, so it has to report changes itself. The signal
    // textEdited comes only from the user's typing, so the setText in InitDialog does not mark the
    // document as modified.
    connect(edPeriod, &QLineEdit::textEdited, this, [this] { MarkModified(); });
    connect(btCalc, &QPushButton::clicked, this, [this] { RunGuarded([this] { CalcClick(); }); });

    addLineColumns(Grid, FDataset, false);
    connect(Grid, &GridView::editButtonClicked, this, [this](int, int Column, int) {
        if (Grid->columns()->at(Column).fieldName == QLatin1String("FinArticle.Name"))
            RunGuarded([this] { chooseArticle(); });
    });
    // The handler already installed is copied and called first, so replacing it loses nothing and
    // the sums are derived after its work. Deletion below is chained the same way, since removing
    // a line changes the totals too.
    auto afterPost = FDataset->AfterPost;
    FDataset->AfterPost = [this, afterPost](TDataSet *D) {
        if (afterPost)
            afterPost(D);
        recalcLines();
    };
    auto afterDelete = FDataset->AfterDelete;
    FDataset->AfterDelete = [this, afterDelete](TDataSet *D) {
        if (afterDelete)
            afterDelete(D);
        recalcLines();
    };
    resize(760, 600);
}

// Null when no object is set or it is of another class, which is why the callers test the result.
TpdFinSalary *TFormFinSalatyNewDlg::Salary() const { return qobject_cast<TpdFinSalary *>(EditObject); }

void TFormFinSalatyNewDlg::InitDialog()
{
    TFormFlowDocCurDlg::InitDialog();
    TpdFinSalary *s = Salary();
    if (!s)
        return;
    // Only a new accrual gets defaults: the work date and, if there is a current organisation,
    // that one as the paying side. They are set before the period text is made, so a new accrual
    // opens on the period of the work date.
    if (GetEditMode() == emInsert) {
        s->SetDat(GetDateWork());
        if (TPDObject *own = GetCurrentOrg(GetSession()))
            s->SetOrgSobstvId(own->GetID());
    }
    edPeriod->setText(TpdFinSalary::PeriodText(s->Dat(), false));
    btCalc->setVisible(GetEditMode() != emView);
    edPeriod->setReadOnly(GetEditMode() == emView);
    Binder->Refresh();
}

void TFormFinSalatyNewDlg::chooseArticle()
{
    if (!FDataset->CurrentObject() || GetEditMode() == emView)
        return;
    QVariant id = FDataset->FieldByName(S("FinArticleId"))->Value();
    if (!ChooseFromRefBook(S("ID"), id, 12015))
        return;
    // The row must be in edit state before a field is set. The new article stays in the pending
    // row, and the sums are derived once that row is posted.
    if (!FDataset->Editing())
        FDataset->Edit();
    FDataset->FieldByName(S("FinArticleId"))->SetValue(QVariant::fromValue<qint64>(firstChosen(id).toLongLong()));
}

// In view mode the stored sums are shown as they are and nothing is recalculated.
void TFormFinSalatyNewDlg::recalcLines()
{
    if (TpdFinSalary *s = Salary(); s && GetEditMode() != emView) {
        s->CalcSums();
        Binder->Refresh();
    }
}

// Expects Salary() to be non-null; both callers test that first. A zero in the date, organisation,
// currency or employee counts as not filled.
void TFormFinSalatyNewDlg::checkFilled()
{
    TpdFinSalary *s = Salary();
    if (s->Dat() == 0 || s->OrgId() == 0 || s->CurrencyId() == 0 || s->EmployesId() == 0)
        throw EVeltraError(S("Документ не заполнен."));
}

void TFormFinSalatyNewDlg::CalcClick()
{
    TpdFinSalary *s = Salary();
    if (!s || GetEditMode() == emView)
        return;
    // A cell still being edited is posted first, so that Calculate sees its value. The filling
    // check and the period come next, and a refusal by either leaves the sums uncalculated.
    PostPendingEdits();
    checkFilled();
    if (!s->SetPeriod(edPeriod->text()))
        throw EVeltraError(S("Неверный период."));
    s->Calculate();
    // Calculate works on the object behind the controls, so both the lines and the head fields
    // have to be shown anew.
    Doc->RefreshLines();
    Binder->Refresh();
}

bool TFormFinSalatyNewDlg::CheckBeforeSave()
{
    if (TpdFinSalary *s = Salary(); s && GetEditMode() != emView)
        checkFilled();
    return TFormFlowDocCurDlg::CheckBeforeSave();
}

bool TFormFinSalatyNewDlg::Save()
{
    TpdFinSalary *s = Salary();
    if (!s || GetEditMode() == emView)
        return TFormFlowDocCurDlg::Save();
    // Read again here, because the user may have typed another period since the last calculation,
    // or never have pressed the button.
    if (!s->SetPeriod(edPeriod->text()))
        throw EVeltraError(S("Неверный период."));
    // Refused before the debt record is written, so that a refusal writes nothing.
    s->CheckUnique();
    // The sums are brought up to date before the debt record is built, and the base class writes
    // the document last.
    s->CalcSums();
    s->BuildMoneyControl();
    return TFormFlowDocCurDlg::Save();
}

// ---- the older salary documents

TFormSalary::TFormSalary(QWidget *AOwner, const QString &Section) : TFormFlowDoc2(AOwner, Section)
{
    setWindowTitle(S("Зарплата"));
    addListColumns(this, {{"Num", "№", 60},          {"Dat", "Дата", 80},          {"CurrencyKod", "Вал.", 40},
                          {"Psum", "Сумма", 90},     {"MolSrcName", "Кассир", 140}, {"Rem", "Примечание", 200}});
    Grid->columns()->changed();
    declareColumnFields(this);
    resize(900, 460);
}

// One dialog serves both directions: In shows the accrued sum and hides the paid one, and false
// does the reverse. Both columns and both dataset fields exist either way.
TFormSalaryDlg::TFormSalaryDlg(QWidget *AOwner, const QString &Section, bool In) : TFormBaseGridDetailsDB(AOwner, Section)
{
    auto *head = qobject_cast<QFormLayout *>(PanelHead->layout());
    if (!head)
        head = new QFormLayout(PanelHead);
    edNum = edit(PanelHead, "edNum");
    edDat = new TqdlDBDateEdit(PanelHead);
    edDat->setObjectName(S("edDat"));
    edCurrency = edit(PanelHead, "edCurrency", true);
    edCourse = edit(PanelHead, "edCourse");
    edPdr = edit(PanelHead, "edPdr", true);
    edMol = edit(PanelHead, "edMol", true);
    edRem = edit(PanelHead, "edRem");
    head->addRow(S("№"), edNum);
    head->addRow(S("Дата"), edDat);
    head->addRow(S("Вал."), edCurrency);
    head->addRow(S("Курс"), edCourse);
    head->addRow(S("Подразделение"), edPdr);
    head->addRow(S("Кассир"), edMol);
    head->addRow(S("Примечание"), edRem);
    Bind(edNum, S("Num"));
    Bind(edDat, S("Dat"));
    Bind(edCurrency, S("CurrencyKod"));
    Bind(edCourse, S("Course"));
    Bind(edPdr, S("PdrSrcName"));
    Bind(edMol, S("MolSrcName"));
    Bind(edRem, S("Rem"));

    GridColumnSet *cols = Grid->columns();
    GridColumn number = BookColumn("RowNo", "№ п/п", 40, true);
    // The row number comes from the editor kind; RowNo is not declared as a dataset field.
    number.editorKind = GridEditorKind::RowNumber;
    cols->addColumn(number);
    for (const auto &[field, caption, width] : {std::tuple{"OrgName", "Сотрудник", 180},
                                                std::tuple{"ContractName", "Договор/ приложение", 180},
                                                std::tuple{"FinArticleShortName", "Статья", 120}}) {
        // The text cannot be typed, so the value changes only through the button, which picks it
        // from a book.
        GridColumn c = BookColumn(field, caption, width, true);
        c.editorKind = GridEditorKind::Button;
        cols->addColumn(c);
    }
    GridColumn in = BookColumn("PsumIn", "Начислено", 90);
    in.visible = In;
    GridColumn out = BookColumn("PsumOut", "Выдано", 90);
    out.visible = !In;
    cols->addColumn(in);
    cols->addColumn(out);
    cols->changed();
    for (const char *f : {"OrgName", "ContractName", "FinArticleShortName"})
        FDataset->AddField(S(f), FieldType::String);
    for (const char *f : {"PsumIn", "PsumOut"})
        FDataset->AddField(S(f), FieldType::Float);
    // Fields without columns. The buttons write OrgID, ContractId and FinArticleId, while the grid
    // shows the names that belong to them.
    for (const char *f : {"ID", "OrgID", "ContractId", "FinArticleId"})
        FDataset->AddField(S(f), FieldType::LargeInt);
    connect(Grid, &GridView::editButtonClicked, this, [this](int, int Column, int) {
        // The button is recognised by field name and not by column number, so the columns can
        // change places.
        const QString field = Grid->columns()->at(Column).fieldName;
        RunGuarded([this, field] {
            if (field == QLatin1String("OrgName"))
                OrgNameButtonClick();
            else if (field == QLatin1String("ContractName"))
                ContractNameButtonClick();
            else if (field == QLatin1String("FinArticleShortName"))
                ArticleButtonClick();
        });
    });
    resize(820, 560);
}

void TFormSalaryDlg::InitDialog()
{
    TFormBaseGridDetailsDB::InitDialog();
    TpdFinKassa *k = Kassa();
    if (!k)
        return;
    setWindowTitle(k->FlowProcessName());
    if (GetEditMode() == emInsert) {
        k->SetNum(k->GetNextNum());
        // The currency of the document the salary is made for, else the national one.
        auto *related = qobject_cast<TpdFinMoneyDoc *>(GetMaster());
        // Without a master document, with one of another class, or with one that has no currency,
        // the choice falls to GetCurrencyID().
        k->SetCurrencyId(related && related->CurrencyId() ? related->CurrencyId() : GetCurrencyID());
    }
    Binder->Refresh();
    // The dataset is reopened on the document's own list of lines, so what is edited in the grid
    // is what SetPsumFromLines works with on saving.
    FDataset->Close();
    FDataset->SetPDList(k->MoneyDocContractList());
    FDataset->Open();
    if (Grid->model() != DatasetModel)
        Grid->setModel(DatasetModel);
}

// Common path of the three buttons: IdField supplies the present value and receives the chosen ID,
// and Book is the number of the reference book. Nothing happens without a current line or in view
// mode, and a cancelled choice leaves the line as it was. The row stays unposted until something
// posts it, at the latest PostRow in CheckBeforeSave.
void TFormSalaryDlg::chooseInto(const char *IdField, int Book, int ListMode, const QVariant &ModeValue)
{
    if (!FDataset->CurrentObject() || GetEditMode() == emView)
        return;
    QVariant v = FDataset->FieldByName(S(IdField))->Value();
    if (!ChooseFromRefBook(S("ID"), v, Book, ListMode, ModeValue))
        return;
    if (!FDataset->Editing())
        FDataset->Edit();
    FDataset->FieldByName(S(IdField))->SetValue(QVariant::fromValue<qint64>(firstChosen(v).toLongLong()));
}

void TFormSalaryDlg::OrgNameButtonClick()
{
    if (!FindRefBookNode(6001))
        throw EVeltraError(S("Не доступен справочник № ") + S("6001"));
    chooseInto("OrgID", 6001, -100, QVariant());
}

void TFormSalaryDlg::ContractNameButtonClick()
{
    auto *line = qobject_cast<TpdFinMoneyDocContract *>(FDataset->CurrentObject());
    TpdFinKassa *k = Kassa();
    if (!line || !k)
        return;
    // The contract book is given the line's organisation together with the document's process
    // name, DatWire, currency and number. The values are passed by position, so their order must
    // be kept.
    chooseInto("ContractId", 12003, 4,
               QVariantList{QVariant::fromValue<qint64>(line->OrgID()), k->FlowProcessName(), double(k->DatWire()),
                            QVariant::fromValue<qint64>(k->CurrencyId()), k->Num()});
    // The contract's article comes with it.
    if (line->ContractId() != 0 && line->Contract()->FinArticleID() != 0)
        FDataset->FieldByName(S("FinArticleId"))->SetValue(QVariant::fromValue<qint64>(line->Contract()->FinArticleID()));
}

void TFormSalaryDlg::ArticleButtonClick() { chooseInto("FinArticleId", 12015, -100, QVariant()); }

bool TFormSalaryDlg::CheckBeforeSave()
{
    TpdFinKassa *k = Kassa();
    if (!k || GetEditMode() == emView)
        return TFormBaseGridDetailsDB::CheckBeforeSave();
    // Posts the line being edited before the checks, so that it is among the lines when Save
    // derives the total.
    PostRow();
    const auto refuse = [](const char *Text) {
        Ui().message(S(Text), UiMessageKind::Warning, QApplication::applicationName());
        return false;
    };
    if (k->Dat() == 0)
        return refuse("Не введена дата");
    const TDateTime from = GetDateWPeriodBegin(), to = GetDateWPeriodEnd();
    // A bound of 0 or kEmptyPeriodDate leaves that side of the working period open.
    const auto set = [](TDateTime Bound) { return Bound != 0 && Bound != kEmptyPeriodDate; };
    // Whole days are compared, so the time of day does not matter: a document dated 45322.75 still
    // falls in a period ending on 45322, as both round down to 45322.
    if ((set(from) && std::floor(k->Dat()) < std::floor(from)) || (set(to) && std::floor(k->Dat()) > std::floor(to)))
        return refuse("Документ не попадает в рабочий период");
    if (k->NumExists(k->Num()))
        return refuse("Номер документа должен быть уникален");
    return TFormBaseGridDetailsDB::CheckBeforeSave();
}

// The total is taken from the lines right before writing, so the stored sum agrees with them; in
// view mode it is left alone.
bool TFormSalaryDlg::Save()
{
    if (TpdFinKassa *k = Kassa(); k && GetEditMode() != emView)
        k->SetPsumFromLines();
    return TFormBaseGridDetailsDB::Save();
}

void registerFinSalaryWindows()
{
    RegisterFormClass(TFormClassOf<TFormSalary>(), S("Зарплата"));
    RegisterDialogForm(TFormClassOf<TFormSalaryDlgIn>(), S("Начисление зарплаты"));
    RegisterDialogForm(TFormClassOf<TFormSalaryDlgOut>(), S("Выдача зарплаты"));
    RegisterFormClass(TFormClassOf<TFormFinSalaryNew>(), S("Начисление з/п"));
    RegisterDialogForm(TFormClassOf<TFormFinSalatyNewDlg>(), S("Начисление з/п"));
    // Registers the payment sheet along with the windows above, as PayExecute finds it by name.
    registerFinSalaryPayDialog();
}
