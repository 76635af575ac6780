#include "fin_offset_dlg.h"
#include "finance_ui_register.h"
#include "fin_money_dlg_controls.h"
#include "fin_pd_money_control.h"
#include "flow_dialog_forms.h"
#include "fw_pd_list_dataset.h"
#include "grid_column.h"
#include "grid_view.h"
#include "qdl_controls.h"
#include "ui_service.h"
#include <QAction>
#include <QFormLayout>
#include <QSignalBlocker>
#include <cmath>

using namespace finui;

namespace {

// One row describes both a grid column and the dataset field behind it, so the two can't drift
// apart.
struct LineColumn
{
    const char *field;
    const char *caption;
    // Position in kBands, counted from 0: 2 puts the column under "Разноска". Reordering the bands
    // moves the columns with them.
    int band;
    FieldType type;
    bool button;
    // MoneyControlInfo is read-only but has a button, so its record changes through the chooser
    // and not by typing.
    bool readOnly;
};

const char *const kBands[] = {"Задолженность", "Договор", "Разноска"};
const LineColumn kLineColumns[] = {
    {"LineType", "Тип линии", 0, FieldType::String, false, true},
    {"MoneyControlInfo", "Тип, №, дата", 0, FieldType::String, true, true},
    {"MoneyControlSum", "Сумма", 0, FieldType::Float, false, true},
    {"ContractName", "Договор", 1, FieldType::String, false, true},
    {"EnclosureName", "Приложение", 1, FieldType::String, false, true},
    {"PsumCur", "Сумма", 2, FieldType::Float, false, false},
};

QVariant id(qint64 Value) { return QVariant::fromValue<qint64>(Value); }

} // namespace

TFormFinMoneyDoc2VzDlg::TFormFinMoneyDoc2VzDlg(QWidget *AOwner, const QString &Section)
    : TFormFlowDocNumDatDlg(AOwner, Section)
{
    setWindowTitle(S("Взаимозачет"));
    auto *head = static_cast<QFormLayout *>(Dlg->PanelHead->layout());
    Psum = edit(Dlg->PanelHead, "Psum", true);
    OrgName = chooser(Dlg->PanelHead, "OrgName", "OrgId", 6001);
    edpTypeOpl = new TqdlDBPickEdit(Dlg->PanelHead);
    edpTypeOpl->setObjectName(S("edpTypeOpl"));
    edX = edit(Dlg->PanelHead, "edX");
    head->addRow(S("Сумма"), Psum);
    head->addRow(S("Организация"), OrgName);
    head->addRow(S("Тип"), edpTypeOpl);
    head->addRow(S("X"), edX);
    head->setRowVisible(edX, false);
    Bind(Psum, S("Psum"));
    Bind(OrgName, S("Org.Name"));
    Bind(edpTypeOpl, S("TypeOpl.Name"));
    Bind(edX, S("X"));

    GridColumnSet *columns = Grid->columns();
    for (const char *band : kBands) {
        GridBand b;
        b.caption = S(band);
        columns->addBand(b);
    }
    for (const LineColumn &lc : kLineColumns) {
        GridColumn c;
        c.name = c.fieldName = S(lc.field);
        c.caption = S(lc.caption);
        c.bandIndex = lc.band;
        c.readOnly = lc.readOnly;
        c.width = lc.type == FieldType::Float ? 90 : 140;
        if (lc.type == FieldType::Float)
            c.displayFormat = S(",0.######");
        if (lc.button)
            c.editorKind = GridEditorKind::Button;
        FDataset->AddField(c.fieldName, lc.type);
        columns->addColumn(c);
    }
    // These fields get no column. chooseRecord writes MoneyControlId through the dataset, so the
    // field must exist even though the grid doesn't show it.
    for (const char *f : {"MoneyControlId", "CurrencyId"})
        FDataset->AddField(S(f), FieldType::LargeInt);
    columns->changed();
    resize(820, 560);

    connect(Grid, &GridView::editButtonClicked, this, [this](int, int Column, int) {
        if (Grid->columns()->at(Column).fieldName == QLatin1String("MoneyControlInfo"))
            RunGuarded([this] { DBGridMoneyControlTypeDocButtonClick(); });
    });
    // The handler set by the base is kept and runs first; assigning AfterPost without it would
    // drop the base's own work after a post.
    auto afterPost = FDataset->AfterPost;
    FDataset->AfterPost = [this, afterPost](TDataSet *D) {
        if (afterPost)
            afterPost(D);
        RunGuarded([this] { DBGridPsumCurChange(); });
    };
    // The base has already tied these actions to this window. Without the disconnect, one click
    // would run the base's handler as well as the one connected below.
    for (QAction *a : {aInsert, aEdit, aDelete})
        a->disconnect(this);
    connect(aInsert, &QAction::triggered, this, [this] { RunGuarded([this] { InsertExecute(); }); });
    connect(aEdit, &QAction::triggered, this, [this] { RunGuarded([this] { EditExecute(); }); });
    connect(aDelete, &QAction::triggered, this, [this] { RunGuarded([this] { DeleteExecute(); }); });
    aX = new QAction(S("X"), this);
    aX->setObjectName(S("aX"));
    aX->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_P));
    aX->setShortcutContext(Qt::WindowShortcut);
    addAction(aX);
    connect(aX, &QAction::triggered, this, [this] { aXExecute(); });
}

// The base still tells of posts while it is destroyed.
TFormFinMoneyDoc2VzDlg::~TFormFinMoneyDoc2VzDlg() { FDataset->AfterPost = nullptr; }

TpdFinMoneyDoc2 *TFormFinMoneyDoc2VzDlg::MoneyDoc() const { return qobject_cast<TpdFinMoneyDoc2 *>(EditObject); }

TpdFinMoneyLine2Org *TFormFinMoneyDoc2VzDlg::CurrentLine() const
{
    return FDataset->Active() ? qobject_cast<TpdFinMoneyLine2Org *>(FDataset->CurrentObject()) : nullptr;
}

// The debt is known only by being first in the document's list, so anything that reorders the
// lines changes which one is the debt. Null when there is no document or no line yet.
TpdFinMoneyLine2Org *TFormFinMoneyDoc2VzDlg::DebtLine() const
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    TPDList *lines = doc ? doc->Lines() : nullptr;
    return lines && lines->Count() > 0 ? qobject_cast<TpdFinMoneyLine2Org *>(lines->Items(0)) : nullptr;
}

// Starts at 1 to pass over the debt line. Except lets a line that is about to get a new amount
// leave its old one out of the total. The document isn't checked here, so callers make sure of it
// first.
double TFormFinMoneyDoc2VzDlg::ClosingSum(const TpdFinMoneyLine2Org *Except) const
{
    TPDList *lines = MoneyDoc()->Lines();
    double sum = 0;
    for (int i = 1; i < lines->Count(); ++i)
        if (auto *l = qobject_cast<TpdFinMoneyLine2Org *>(lines->Items(i)); l && l != Except)
            sum += l->PsumCur();
    return round5(sum);
}

// The opposite of the debt's kind: a debt of kind 1 asks for closing records of kind 2, any other
// kind, or no debt line, gives 1.
int TFormFinMoneyDoc2VzDlg::GetClosingKind()
{
    TpdFinMoneyLine2Org *debt = DebtLine();
    return debt && debt->MoneyControl()->TypeDKFull() == 1 ? 2 : 1;
}

qint64 TFormFinMoneyDoc2VzDlg::GetDebtOwnerId() { return MoneyDoc()->OrgId(); }

void TFormFinMoneyDoc2VzDlg::reopenHead() { Binder->Refresh(); }

// Rereading the lines can lose the current row, so a caller that needs it passes the line's ID.
// With 0 no row is looked for.
void TFormFinMoneyDoc2VzDlg::reopenLines(TObjectID Locate)
{
    Doc->RefreshLines();
    if (Locate)
        FDataset->Locate(S("ID"), id(Locate));
}

// What is still to be closed: a debt of 1000 with closing lines of 700 leaves 300. It goes below
// zero when the lines close more than the sum.
void TFormFinMoneyDoc2VzDlg::refreshPSumOst()
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    doc->SetPSumOst(doc->Psum() - ClosingSum());
}

void TFormFinMoneyDoc2VzDlg::InitDialog()
{
    TFormFlowDocNumDatDlg::InitDialog();
    // Every line of an offset stands on a debt record.
    if (TpdFinMoneyDoc2 *doc = MoneyDoc(); doc && GetEditMode() == emInsert)
        doc->SetDistrib(S("T"));
}

void TFormFinMoneyDoc2VzDlg::FormShow()
{
    TFormFlowDocNumDatDlg::FormShow();
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    if (!doc)
        return;
    {
        // Refilling the list would otherwise signal a changed choice to whoever listens to the
        // picker.
        const QSignalBlocker quiet(edpTypeOpl);
        edpTypeOpl->clear();
        edpTypeOpl->addItems({S("касса"), S("банк"), S("зачет")});
    }
    doc->SetTypeOplIndex(TpdFinMoneyDoc2::toOffset);
    reopenHead();
}

// Returns 0 when the user cancels or picks nothing, and the line is then left as it was. Otherwise
// the record goes in through the dataset, and the Post runs DBGridPsumCurChange before the caller
// has set the line's amount.
TObjectID TFormFinMoneyDoc2VzDlg::chooseRecord(const QVariantList &ModeValue)
{
    QVariant chosen = FDataset->FieldByName(S("MoneyControlId"))->Value();
    if (!ChooseFromRefBook(S("ID"), chosen, 12032, 5, ModeValue))
        return 0;
    const TObjectID record = firstChosen(chosen).toLongLong();
    if (record == 0)
        return 0;
    if (!FDataset->Editing())
        FDataset->Edit();
    FDataset->FieldByName(S("MoneyControlId"))->SetValue(id(record));
    FDataset->Post();
    return record;
}

// Both sides are cleared first, so only one of them ever holds the amount, even when the new
// record has the other sign. For a record of -300 and an amount of 200, PsumIn becomes 200 and
// PsumOut stays 0.
void TFormFinMoneyDoc2VzDlg::setLineAmount(TpdFinMoneyLine2Org *Line, double Amount)
{
    Line->SetPsumIn(0);
    Line->SetPsumOut(0);
    if (Line->MoneyControlSum() >= 0)
        Line->SetPsumOut(Amount);
    else
        Line->SetPsumIn(Amount);
    Line->SetPsumCur(Amount);
}

void TFormFinMoneyDoc2VzDlg::DBGridMoneyControlTypeDocButtonClick()
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    TpdFinMoneyLine2Org *line = CurrentLine();
    if (!doc || !line || GetEditMode() == emView || doc->Lines()->Count() == 0)
        return;
    // Taken before the lines are reread, so that the same row can be found again at the end.
    const TObjectID lineID = line->GetID();
    if (line == DebtLine()) {
        // The debt may be in any currency and of any kind, so those places are 0 here; the closing
        // lines below fill them from the debt and the header.
        if (!chooseRecord({id(GetDebtOwnerId()), 0, 0, 0, doc->X(), 0}))
            return;
        TpdMoneyControl *record = line->MoneyControl();
        // The header takes over the record's currency because the closing lines are chosen by the
        // header's currency, not by the debt line's.
        doc->SetCurrencyId(record->CurrencyId());
        doc->SetPsum(std::abs(line->PsumMoneyControlIn()));
        doc->SetPSumOst(doc->Psum());
        doc->Save();
        reopenHead();
        line->SetCurrencyId(record->CurrencyId());
        setLineAmount(line, std::abs(line->MoneyControlSum()));
    } else {
        TpdFinMoneyLine2Org *debt = DebtLine();
        const qint64 sign = qint64(std::trunc(debt->MoneyControl()->PsumAccount()));
        if (!chooseRecord({id(doc->OrgId()), 0, id(doc->CurrencyId()), GetClosingKind(), doc->X(), id(sign)}))
            return;
        line->SetCurrencyId(line->MoneyControl()->CurrencyId());
        // A closing line gets what is still free, but no more than its record holds. With a debt
        // of 1000, 700 closed by other lines and a record of 500, it gets 300. If the other lines
        // already exceed the debt, the result is 0 and not a negative amount.
        const double free = round5(doc->Psum() - ClosingSum(line));
        setLineAmount(line, std::max(0.0, std::min(free, std::abs(line->PsumMoneyControlIn()))));
    }
    line->SetModified(true);
    line->Save();
    refreshPSumOst();
    reopenHead();
    reopenLines(lineID);
}

// Runs after each post. If a line had 300 in PsumOut and the user types 200 into PsumCur, the two
// differ and 200 is written to the proper side. Once they agree nothing is saved again, and the
// debt line is left out because its amount follows its record or Save.
void TFormFinMoneyDoc2VzDlg::DBGridPsumCurChange()
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    TpdFinMoneyLine2Org *line = CurrentLine();
    if (!doc || !line)
        return;
    // The record is paid what the line shows, not what it was first given.
    if (line != DebtLine() && line->MoneyControlId() != 0
        && round5(line->PsumIn() + line->PsumOut()) != round5(line->PsumCur())) {
        setLineAmount(line, line->PsumCur());
        line->Save();
    }
    refreshPSumOst();
    reopenHead();
}

// Comparing the row count before and after tells whether a line was really added; if not, the
// current row stays where it was.
void TFormFinMoneyDoc2VzDlg::InsertExecute()
{
    const int before = FDataset->Active() ? FDataset->RecordCount() : 0;
    TFormFlowDocNumDatDlg::InsertExecute(false);
    // The new line is the one whose record is chosen next, wherever the lines were reread.
    if (FDataset->Active() && FDataset->RecordCount() > before && !FDataset->Editing())
        FDataset->Last();
}

void TFormFinMoneyDoc2VzDlg::WarnDeleteClosingFirst()
{
    Ui().message(S("Удалите сначала линии закрытия задолженности!"), UiMessageKind::Warning);
}

// The closing lines took their currency and limits from the debt, so the debt line can't be edited
// while any of them exists.
void TFormFinMoneyDoc2VzDlg::EditExecute()
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    if (doc && CurrentLine() && CurrentLine() == DebtLine() && doc->Lines()->Count() > 1) {
        WarnDeleteClosingFirst();
        return;
    }
    TFormFlowDocNumDatDlg::EditExecute();
}

void TFormFinMoneyDoc2VzDlg::DeleteExecute()
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    if (doc && CurrentLine() && CurrentLine() == DebtLine()) {
        if (doc->Lines()->Count() > 1) {
            WarnDeleteClosingFirst();
            return;
        }
        doc->SetPsum(0);
    }
    // The rest is recalculated only after the base has deleted, since ClosingSum reads the lines
    // that remain.
    TFormFlowDocNumDatDlg::DeleteExecute();
    if (doc) {
        refreshPSumOst();
        reopenHead();
    }
}

void TFormFinMoneyDoc2VzDlg::aXExecute()
{
    auto *head = static_cast<QFormLayout *>(Dlg->PanelHead->layout());
    // isVisibleTo asks about the field's own state inside the panel, whether or not the window
    // itself is on screen.
    head->setRowVisible(edX, !edX->isVisibleTo(Dlg->PanelHead));
}

bool TFormFinMoneyDoc2VzDlg::Save()
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    TpdFinMoneyLine2Org *debt = DebtLine();
    if (!doc || !debt || GetEditMode() == emView)
        return TFormFlowDocNumDatDlg::Save();
    // A row still being typed must be posted first, or the totals below would miss it.
    PostRow();
    const double closing = ClosingSum();
    // Closing more than is owed would pay a debt that does not exist.
    const auto past = [](TpdFinMoneyLine2Org *L, double Sum) { return Sum > round5(std::abs(L->PsumMoneyControlIn())); };
    if (past(debt, closing))
        raiseError(S("Сумма закрытия задолженности больше остатка задолженности!"));
    TPDList *lines = doc->Lines();
    for (int i = 1; i < lines->Count(); ++i)
        if (auto *l = qobject_cast<TpdFinMoneyLine2Org *>(lines->Items(i)); l && past(l, round5(l->PsumCur())))
            raiseError(S("Сумма закрытия больше остатка записи %1!").arg(l->MoneyControlInfo().trimmed()));
    if (round5(doc->Psum()) == closing) {
        doc->CalcSums();
        return TFormFlowDocNumDatDlg::Save();
    }
    // The debt is brought down to what was closed, and the save still stops with an error so that
    // the user sees the change. With a sum of 1000 and closing lines of 800, both the debt line
    // and the header become 800; a second save with the same lines then finds them equal and goes
    // through.
    setLineAmount(debt, closing);
    debt->SetModified(true);
    debt->Save();
    doc->SetPsum(closing);
    refreshPSumOst();
    reopenHead();
    reopenLines();
    raiseError(S("Сумма задолженности не равна сумме закрытия задолженности!"));
}

TFormFinMoneyDoc2VzPrepayDlg::TFormFinMoneyDoc2VzPrepayDlg(QWidget *AOwner, const QString &Section)
    : TFormFinMoneyDoc2VzDlg(AOwner, Section)
{
    setWindowTitle(S("Разноска авансов"));
}

// Here both sides have the same kind: a debt of kind 1 is closed by records of kind 1, where the
// base dialog would ask for 2. Gives 0 without a debt line.
int TFormFinMoneyDoc2VzPrepayDlg::GetClosingKind()
{
    TpdFinMoneyLine2Org *debt = DebtLine();
    return debt ? int(debt->MoneyControl()->TypeDKFull()) : 0;
}

TFormFinMoneyDoc2VzTransferDlg::TFormFinMoneyDoc2VzTransferDlg(QWidget *AOwner, const QString &Section)
    : TFormFinMoneyDoc2VzPrepayDlg(AOwner, Section)
{
    setWindowTitle(S("Переброска денег"));
    edOrgSobstv = chooser(Dlg->PanelHead, "edOrgSobstv", "OrgSobstvID", 6001);
    static_cast<QFormLayout *>(Dlg->PanelHead->layout())->addRow(S("Организация"), edOrgSobstv);
    Bind(edOrgSobstv, S("OrgSobstv.Name"));
    // The own organisation changes what the whole header shows.
    onButton(edOrgSobstv, this, [this] {
        TpdFinMoneyDoc2 *doc = MoneyDoc();
        QVariant chosen = id(doc->OrgSobstvID());
        if (GetEditMode() == emView || !ChooseFromRefBook(S("ID"), chosen, 6001))
            return;
        doc->SetOrgSobstvID(firstChosen(chosen).toLongLong());
        reopenHead();
    });
}

// Changes only the list for the debt line. The closing lines are still chosen by the document's
// OrgId.
qint64 TFormFinMoneyDoc2VzTransferDlg::GetDebtOwnerId() { return MoneyDoc()->OrgSobstvID(); }

void registerFinanceOffsetWindows()
{
    RegisterDialogForm(TFormClassOf<TFormFinMoneyDoc2VzDlg>(), QString());
    RegisterDialogForm(TFormClassOf<TFormFinMoneyDoc2VzPrepayDlg>(), QString());
    RegisterDialogForm(TFormClassOf<TFormFinMoneyDoc2VzTransferDlg>(), QString());
}
