/*
 * Keeps the book of calculation types and edits one type together with its posting settings. The
 * list window owns the transaction: it saves or locks the type, runs the dialog on it in the same
 * session, saves again after OK, then lets finish() commit or roll back. The dialog only changes
 * the object in memory: header fields through bound editors, settings rows through a dataset laid
 * over the type's own list. A formula button writes into the current row, posting the row checks
 * it and marks the type as changed, and the list window does the final save.
 */
#include "fin_type_calc.h"
#include "fin_formula_sum.h"
#include "dataset_model.h"
#include "form_group_tree.h"
#include "fw_dm_object.h"
#include "fw_pd_list_dataset.h"
#include "grid_view.h"
#include "list_core.h"
#include "qdl_controls.h"
#include "sprstd_grid_helpers.h"
#include "sprstd_small_lists.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QAction>
#include <QFormLayout>

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
constexpr int kDebitTag = 1, kCreditTag = 2;
} // namespace

// ---- the list

TFormTypeCalc::TFormTypeCalc(QWidget *AOwner, const QString &Section) : TFormBaseEQGrid(AOwner, Section)
{
    setWindowTitle(S("Типы финансовых расчётов (учетные операции)"));
    Book = new TSmallBook(this, {{"Name", "Наименование", 250, true},
                                 {"ShortName", "Сокращение", 120, true},
                                 {"Kod", "Код", 60, true},
                                 {"Info", "Описание", 250, true},
                                 {"Owner", "Владелец", 80, true, false},
                                 {"ChangeTime", "Время модификации", 110, true, false}});
    // The inherited handlers must go first, otherwise one click would run both the base action and
    // the guarded one connected below. Copy gets no new handler and is hidden.
    for (QAction *a : {aInsert, aEdit, aCopy})
        disconnect(a, &QAction::triggered, this, nullptr);
    connect(aInsert, &QAction::triggered, this, [this] { RunGuarded([this] { AddTypeCalc(); }); });
    connect(aEdit, &QAction::triggered, this, [this] { RunGuarded([this] { EditTypeCalc(); }); });
    aCopy->setVisible(false);
    aView = new QAction(S("Просмотр"), this);
    pmGridList->addAction(aView);
    connect(aView, &QAction::triggered, this, [this] { RunGuarded([this] { ViewTypeCalc(); }); });
    OnForm = [this] { RunGuarded([this] { ViewTypeCalc(); }); };
    resize(760, 420);
}

bool TFormTypeCalc::finish(int Result)
{
    // A list opened without parameters commits for itself. With AutoCommit off the transaction is
    // left as it stands, yet the return value still tells OK from anything else.
    const bool autoCommit = !GetParams() || GetParams()->AutoCommit;
    if (autoCommit)
        Result == mrOk ? GetSession()->Commit() : GetSession()->Rollback();
    return Result == mrOk;
}

void TFormTypeCalc::AddTypeCalc()
{
    if (ReadOnly() || !CanInsert())
        return;
    FDataset->CheckBrowseMode();
    TDMSession *session = GetSession();
    auto type = std::make_unique<TpdFinTypeCalc>(session);
    int result = mrCancel;
    try {
        // Stored at once: its settings name it. Nobody else sees the row before the commit.
        type->SetModified(true);
        // The first save comes before the dialog because settings rows refer to the type's ID; the
        // second, after OK, writes what was entered. Both belong to one transaction, so a rollback
        // in finish() removes the row and its settings together.
        type->Save();
        result = ExecEditDialogSession(TFormClassOf<TFormTypeCalcDlg>(), type.get(), emInsert, session, QVariant(), nullptr);
        if (result == mrOk) {
            type->SetModified(true);
            type->Save();
        }
    } catch (...) {
        // An exception from either save or from the dialog ends the transaction before it travels
        // on to RunGuarded, so no half-entered type stays pending in the session.
        finish(mrCancel);
        throw;
    }
    if (!finish(result)) {
        RefreshExecute(true);
        return;
    }
    // The new row can be located only after the refresh has brought it into the list, so its ID is
    // kept across the reload.
    const TObjectID id = type->GetID();
    RefreshExecute(true);
    LocateValue(S("ID"), QVariant::fromValue<qint64>(id));
}

void TFormTypeCalc::EditTypeCalc()
{
    auto *current = qobject_cast<TpdFinTypeCalc *>(CurrentObject());
    if (!current)
        return;
    if (ReadOnly()) {
        ViewTypeCalc();
        return;
    }
    if (!CanEditCurrent()) {
        Ui().message(S("Нет прав на редактирование данной записи"), UiMessageKind::Information, S("Предупреждение"));
        return;
    }
    TDMSession *session = GetSession();
    // The dialog gets a separate object loaded by ID, not the one behind the grid row, so
    // cancelled input never shows in the list. The lock is taken before the dialog opens; if it is
    // refused, finish(mrCancel) ends the transaction and nothing is edited.
    std::unique_ptr<TpdFinTypeCalc> type(TPDObject::CreateById<TpdFinTypeCalc>(session, current->GetID()));
    if (!CheckLockState(type->Lock())) {
        finish(mrCancel);
        return;
    }
    int result = mrCancel;
    try {
        result = ExecEditDialogSession(TFormClassOf<TFormTypeCalcDlg>(), type.get(), emEdit, session, QVariant(), nullptr);
        if (result == mrOk) {
            type->SetModified(true);
            type->Save();
        }
    } catch (...) {
        finish(mrCancel);
        throw;
    }
    finish(result);
    // The ID comes from the separately loaded object, since the list's own may not outlive the
    // refresh. The list is reloaded after Cancel as well, which also brings in changes made by
    // others.
    const TObjectID id = type->GetID();
    RefreshExecute(true);
    LocateValue(S("ID"), QVariant::fromValue<qint64>(id));
}

void TFormTypeCalc::ViewTypeCalc()
{
    if (auto *current = qobject_cast<TpdFinTypeCalc *>(CurrentObject()))
        ExecEditDialogSession(TFormClassOf<TFormTypeCalcDlg>(), current, emView, GetSession(), QVariant(), nullptr);
}

// ---- the dialog

TFormTypeCalcDlg::TFormTypeCalcDlg(QWidget *AOwner, const QString &Section) : TFormBaseGridDetailsDB(AOwner, Section)
{
    setWindowTitle(S("Типы финансовых расчётов (учетная операция)"));
    auto *head = new QFormLayout(Dlg->PanelHead);
    // Creates one header row: names the editor, captions it and binds it to a field of the type.
    // It returns the pointer with its concrete type, so the result fits the member directly; the
    // order of calls is the order of rows.
    const auto field = [&](auto *Editor, const char *Name, const char *Caption, const char *Field) {
        Editor->setObjectName(S(Name));
        head->addRow(S(Caption), Editor);
        Bind(Editor, S(Field));
        return Editor;
    };
    edKod = field(new TqdlDBEdit(Dlg->PanelHead), "edKod", "Код", "Kod");
    edShortName = field(new TqdlDBEdit(Dlg->PanelHead), "edShortName", "Сокращение", "ShortName");
    edShortName->setMaxLength(20);
    edName = field(new TqdlDBEdit(Dlg->PanelHead), "edName", "Наименование", "Name");
    edName->setMaxLength(250);
    edInfo = field(new TqdlDBMemo(Dlg->PanelHead), "edInfo", "Описание", "Info");
    edInfo->setMaximumHeight(60);

    declareRowFields(this, &TpdBalanceSetting::staticMetaObject,
                     {S("TypeDK"), S("BalanceArticleSr.Kod"), S("FormulaSr"), S("BalanceArticleOb.Kod"), S("FormulaOb"),
                      S("PrimaryDocArticleShortName"), S("BalanceArticleSrID"), S("BalanceArticleObID"),
                      S("PrimaryDocArticleID")});
    // An account column shows the code but stores the choice in the matching ID field: picking in
    // "BalanceArticleSr.Kod" sets BalanceArticleSrID. 12002 is the tree number of the chart for
    // postings.
    Book = new TSmallBook(this, {{"TypeDK", "Тип", 40, true},
                                 {"BalanceArticleSr.Kod", "Счет", 80, false, true, 0, 12002, "BalanceArticleSrID"},
                                 {"FormulaSr", "Формула", 160},
                                 {"BalanceArticleOb.Kod", "Счет", 80, false, true, 0, 12002, "BalanceArticleObID"},
                                 {"FormulaOb", "Формула", 160},
                                 {"PrimaryDocArticleShortName", "Типы линий П/Д", 120, false, true, 0, 12001, "PrimaryDocArticleID"},
                                 {"Sign", "Знак", 50, false, true, 0, 0, nullptr, -100, {},
                                  [] { return QStringList{S("+"), S("-")}; }}});
    GridColumnSet *cols = Grid->columns();
    const int dk = cols->indexOfField(S("TypeDK"));
    cols->edit(dk).editorKind = GridEditorKind::Image;
    cols->edit(dk).imageItems = {GridImageItem{0, 0, S("Д")}, GridImageItem{1, 1, S("К")}};
    // The tag is how a click finds its formula: the handler below passes it to FormulaButtonClick,
    // which maps 1 to FormulaSr and 2 to FormulaOb and ignores other values.
    for (const auto &[f, tag] : {std::pair{"FormulaSr", kDebitTag}, std::pair{"FormulaOb", kCreditTag}}) {
        GridColumn &c = cols->edit(cols->indexOfField(S(f)));
        c.editorKind = GridEditorKind::Button;
        c.tag = tag;
    }
    cols->editBand(0).caption = QString();
    // Six columns move into the three new bands; TypeDK stays alone in band 0, whose caption was
    // cleared above.
    for (const auto &[caption, fields] :
         {std::pair{"Дебет", QStringList{S("BalanceArticleSr.Kod"), S("FormulaSr")}},
          std::pair{"Кредит", QStringList{S("BalanceArticleOb.Kod"), S("FormulaOb")}},
          std::pair{"Аналитика", QStringList{S("PrimaryDocArticleShortName"), S("Sign")}}}) {
        const int band = cols->addBand(GridBand{S(caption)});
        for (const QString &f : fields)
            cols->edit(cols->indexOfField(f)).bandIndex = band;
    }
    cols->changed();
    connect(Grid, &GridView::editButtonClicked, this, [this](int, int Column, int) {
        RunGuarded([this, Column] { FormulaButtonClick(Grid->columns()->at(Column).tag); });
    });
    const auto post = FDataset->BeforePost;
    // A row needs a formula on at least one side. Two blanks, or only spaces, throw and stop the
    // post before the earlier handler runs; a debit formula with an empty credit one passes.
    FDataset->BeforePost = [this, post](TDataSet *D) {
        auto *row = qobject_cast<TpdBalanceSetting *>(FDataset->CurrentObject());
        if (row && row->FormulaSr().trimmed().isEmpty() && row->FormulaOb().trimmed().isEmpty())
            throw EVeltraError(S("Задайте формулу!"));
        if (post)
            post(D);
    };
    const auto posted = FDataset->AfterPost;
    // Posting a settings row touches no header field, so both the form and the edited type are
    // marked as changed here.
    FDataset->AfterPost = [this, posted](TDataSet *D) {
        MarkModified();
        if (EditObject)
            EditObject->SetModified(true);
        if (posted)
            posted(D);
    };
    ShowPostRefusals(this);
    resize(860, 480);
}

TFormTypeCalcDlg::~TFormTypeCalcDlg()
{
    // The rows belong to the edited type, which the caller of the dialog holds, so the dataset is
    // closed and then detached from them before the form goes.
    if (FDataset->Active())
        FDataset->Close();
    FDataset->SetPDList(nullptr);
}

void TFormTypeCalcDlg::InitDialog()
{
    TFormBaseGridDetailsDB::InitDialog();
    auto *type = qobject_cast<TpdFinTypeCalc *>(EditObject);
    if (!type)
        return;
    FDataset->Close();
    // The list is exchanged only while the dataset is closed, and opening it again reads the rows
    // of this type.
    FDataset->SetPDList(type->BalanceSettingList());
    FDataset->Open();
    if (Grid->model() != DatasetModel)
        Grid->setModel(DatasetModel);
    SetListReadOnly(GetEditMode() == emView);
}

void TFormTypeCalcDlg::FormulaButtonClick(int Tag)
{
    if (Tag != kDebitTag && Tag != kCreditTag)
        return;
    auto *row = qobject_cast<TpdBalanceSetting *>(FDataset->CurrentObject());
    if (!row || ListReadOnly())
        return;
    const QString field = Tag == kDebitTag ? S("FormulaSr") : S("FormulaOb");
    QString formula = FDataset->FieldByName(field)->Value().toString();
    // The editor works on a copy of the text. The row enters edit mode only after OK, so Cancel
    // leaves it untouched; the new formula then waits in the row for its post and the check there.
    if (!EditSumFormula(this, formula))
        return;
    if (!FDataset->Editing())
        FDataset->Edit();
    FDataset->FieldByName(field)->SetValue(formula);
}
