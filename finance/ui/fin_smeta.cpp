/*
 * Shows the expense estimate grouped by year and edits it a whole year at a time. The list's add,
 * edit and view commands meet in runDialog, which opens the dialog on one line and settles the
 * session's transaction from its result. The dialog takes just the year from that line and loads
 * the year's lines into m_lines, which it owns and the dataset reads through a plain pointer.
 * Changing the year saves the old lines into the session before the new ones load. The commit
 * comes from the list, so cancelling takes back every year visited, provided the list commits
 * itself.
 */
#include "fin_smeta.h"
#include "dataset_model.h"
#include "form_group_tree.h"
#include "fw_dm_object.h"
#include "fw_pd_list_dataset.h"
#include "fw_types.h"
#include "grid_view.h"
#include "sprstd_grid_helpers.h"
#include "sprstd_small_lists.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QAction>
#include <QFormLayout>
#include <QLineEdit>

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }

// Puts the columns of Fields into bands captioned Captions, in order.
void bandColumns(GridView *Grid, const QList<QPair<const char *, QStringList>> &Bands)
{
    GridColumnSet *cols = Grid->columns();
    for (int b = 0; b < Bands.size(); ++b) {
        // The first caption takes over band 0 where the grid already has one, so no uncaptioned
        // band is left in front.
        const int band = b == 0 && cols->bandCount() > 0 ? 0 : cols->addBand(GridBand{S(Bands.at(b).first)});
        if (b == 0)
            cols->editBand(0).caption = S(Bands.at(b).first);
        for (const QString &f : Bands.at(b).second) {
            // A field without a column is skipped, so a band may name more fields than the grid
            // holds.
            const int i = cols->indexOfField(f);
            if (i >= 0)
                cols->edit(i).bandIndex = band;
        }
    }
    cols->changed();
}
} // namespace

// ---- the list

TFormSmeta::TFormSmeta(QWidget *AOwner, const QString &Section) : TFormBaseEQGrid(AOwner, Section)
{
    setWindowTitle(S("Смета раходов"));
    Book = new TSmallBook(this, {{"CurrencyKod", "Вал.", 50, true},
                                 {"FinArticleKod", "Код фин. статьи", 90, true},
                                 {"FinArticleName", "Наименование фин. статьи", 200, true},
                                 {"Year", "Год", 60, true},
                                 {"PSum1", "1 Квартал", 90, true},
                                 {"PSum2", "2 Квартал", 90, true},
                                 {"PSum3", "3 Квартал", 90, true},
                                 {"PSum4", "4 Квартал", 90, true},
                                 {"PSumYear", "Годовая", 100, true},
                                 {"Owner", "Пользователь", 80, true, false},
                                 {"ChangeTime", "Время изменения", 110, true, false}});
    bandColumns(Grid, {{"Смета", {S("CurrencyKod"), S("FinArticleKod"), S("FinArticleName"), S("Year")}},
                       {"Сумма", {S("PSum1"), S("PSum2"), S("PSum3"), S("PSum4"), S("PSumYear")}},
                       {"Прочее", {S("Owner"), S("ChangeTime")}}});
    GridColumnSet *cols = Grid->columns();
    // Index 2 is "Прочее" by its place in the list above; a band put before it must move this
    // index too.
    cols->editBand(2).visible = false;
    // The index goes straight into edit(), so "Year" has to stay among the book's columns above.
    GridColumn &year = cols->edit(cols->indexOfField(S("Year")));
    year.sortOrder = GridSortOrder::Ascending;
    year.sortIndex = 0;
    year.groupIndex = 0;
    cols->changed();

    aEditSmeta = new QAction(S("Редактировать смету"), this);
    aAddSmeta = new QAction(S("Добавить смету"), this);
    pmGridList->addAction(aEditSmeta);
    pmGridList->addAction(aAddSmeta);
    // The inherited handlers go before the new ones are connected. In the other order this
    // disconnect would drop the new ones as well, and without it one click would run both.
    for (QAction *a : {aInsert, aEdit, aCopy})
        disconnect(a, &QAction::triggered, this, nullptr);
    connect(aInsert, &QAction::triggered, this, [this] { RunGuarded([this] { AddSmeta(); }); });
    connect(aAddSmeta, &QAction::triggered, this, [this] { RunGuarded([this] { AddSmeta(); }); });
    connect(aEdit, &QAction::triggered, this, [this] { RunGuarded([this] { EditSmeta(); }); });
    connect(aEditSmeta, &QAction::triggered, this, [this] { RunGuarded([this] { EditSmeta(); }); });
    // Copy has lost its handler above and gets no new one, so it is hidden.
    aCopy->setVisible(false);
    OnForm = [this] { RunGuarded([this] { ViewSmeta(); }); };
    resize(820, 420);
}

// Line must outlive the dialog, and after a changed year it carries the year last shown, because
// the dialog's Save writes that into it.
void TFormSmeta::runDialog(TpdFinSmeta *Line, int Mode)
{
    TDMSession *session = GetSession();
    // No parameters count as committing here. With AutoCommit off the transaction belongs to the
    // caller and is neither committed nor rolled back in this method.
    const bool autoCommit = !GetParams() || GetParams()->AutoCommit;
    int result = mrCancel;
    try {
        result = ExecEditDialogSession(TFormClassOf<TFormSmetaDlg>(), Line, Mode, session, QVariant(), nullptr);
    } catch (...) {
        // AddSmeta may have copied a year into the session already, so a failing dialog must not
        // leave those rows pending.
        if (autoCommit)
            session->Rollback();
        throw;
    }
    // Viewing changes nothing, so the transaction and the list stay as they are.
    if (Mode == emView)
        return;
    if (result != mrOk) {
        if (autoCommit)
            session->Rollback();
        // The refresh follows the rollback, so the list is read without the cancelled rows.
        RefreshExecute(true);
        return;
    }
    if (autoCommit)
        session->Commit();
    // Read before the refresh, since Line may be one of this list's own objects: EditSmeta hands
    // over the current one.
    const int year = Line->Year();
    RefreshExecute(true);
    // The cursor goes to the first line of the edited year. If 2025 was typed over 2024 in the
    // dialog, it lands on 2025.
    for (int i = 0; List && i < List->Count(); ++i)
        if (static_cast<TpdFinSmeta *>(List->Items(i))->Year() == year) {
            LocateValue(S("ID"), QVariant::fromValue<qint64>(List->Items(i)->GetID()));
            break;
        }
}

void TFormSmeta::AddSmeta()
{
    if (ReadOnly() || !CheckCanInsert())
        return;
    FDataset->CheckBrowseMode();
    TDMSession *session = GetSession();
    TpdFinSmeta probe(session);
    const int last = probe.LastYear();
    // With nothing to copy from, the dialog starts on a blank line; it lives on the stack, as
    // runDialog returns after the dialog has closed.
    if (!List || List->Count() == 0 || last == 0) {
        TpdFinSmeta line(session);
        line.SetModified(true);
        runDialog(&line, emInsert);
        return;
    }
    // The copies are made before the dialog opens, in the session runDialog later commits or rolls
    // back. With 2024 as the latest year, the lines read back next are those of 2025.
    TpdFinSmeta::CopyToNextYear(session);
    std::unique_ptr<TpdFinSmetaList> next(TpdFinSmetaList::CreateByYear(session, last + 1));
    // The copy may yield no lines; the dialog then opens in insert mode on a blank line that
    // already has the new year.
    if (next->Count() == 0) {
        TpdFinSmeta line(session);
        line.SetYear(last + 1);
        runDialog(&line, emInsert);
        return;
    }
    // Any line of the year would do, as the dialog loads them all by year. The object belongs to
    // next, which lives until runDialog returns.
    runDialog(next->Items(0), emEdit);
}

void TFormSmeta::EditSmeta()
{
    auto *line = qobject_cast<TpdFinSmeta *>(CurrentObject());
    if (!line)
        return;
    if (ReadOnly()) {
        ViewSmeta();
        return;
    }
    runDialog(line, emEdit);
}

void TFormSmeta::ViewSmeta()
{
    if (auto *line = qobject_cast<TpdFinSmeta *>(CurrentObject()))
        runDialog(line, emView);
}

// ---- the dialog

TFormSmetaDlg::TFormSmetaDlg(QWidget *AOwner, const QString &Section) : TFormBaseGridDetailsDB(AOwner, Section)
{
    setWindowTitle(S("Смета расходов"));
    auto *head = new QFormLayout(Dlg->PanelHead);
    edYear = new QLineEdit(Dlg->PanelHead);
    edYear->setObjectName(S("edYear"));
    edYear->setInputMask(S("9999;_"));
    edYear->setMaximumWidth(80);
    head->addRow(S("Год"), edYear);
    Book = new TSmallBook(this, {{"FinArticleKod", "Код эк. статьи", 90, false, true, 0, 12015, "FinArticleId"},
                                 {"FinArticleName", "Название эк. статьи ", 200, true},
                                 {"CurrencyKod", "Вал. ", 50, false, true, 0, 6009, "CurrencyId"},
                                 {"PSum1", "1 Квартал ", 90},
                                 {"PSum2", "2 Квартал ", 90},
                                 {"PSum3", "3 Квартал ", 90},
                                 {"PSum4", "4 Квартал ", 90},
                                 {"PSumYear", "Годовая ", 100, true}});
    // The year has no column here because the rows shown share it, yet the dataset still needs the
    // field.
    FDataset->AddField(S("Year"), FieldType::Integer);
    bandColumns(Grid, {{"Смета", {S("FinArticleKod"), S("FinArticleName"), S("CurrencyKod")}},
                       {"Сумма", {S("PSum1"), S("PSum2"), S("PSum3"), S("PSum4"), S("PSumYear")}}});
    // A new line belongs to the year shown.
    const auto inherited = FDataset->OnNewRecord;
    // The inherited handler runs first, so its defaults cannot overwrite the year. The year comes
    // from m_shownYear and not from the edit, which may already hold a year that is not loaded.
    FDataset->OnNewRecord = [this, inherited](TDataSet *D) {
        if (inherited)
            inherited(D);
        if (auto *line = qobject_cast<TpdFinSmeta *>(FDataset->CurrentObject()))
            line->SetYear(m_shownYear);
    };
    const auto post = FDataset->BeforePost;
    // The duplicate check comes before the inherited handler, so a refused row never reaches it.
    FDataset->BeforePost = [this, post](TDataSet *D) {
        if (auto *line = qobject_cast<TpdFinSmeta *>(FDataset->CurrentObject()); line && line->Check())
            throw EVeltraError(S("Такая запись уже существует."));
        if (post)
            post(D);
    };
    ShowPostRefusals(this);
    // With 2024 shown, typing 2025 reloads the lines and typing 2024 again does nothing. A text
    // that is no year brings the focus back, while an empty field may be left.
    connect(edYear, &QLineEdit::editingFinished, this, [this] {
        if (TypedYear() != 0 && TypedYear() != m_shownYear)
            RunGuarded([this] { RefreshExecute(); });
        else if (TypedYear() == 0 && !edYear->text().trimmed().isEmpty())
            edYear->setFocus();
    });
    resize(800, 460);
}

TFormSmetaDlg::~TFormSmetaDlg()
{
    // m_lines is destroyed before the base class, whose dataset still points at it; the dataset is
    // closed and detached first.
    if (FDataset->Active())
        FDataset->Close();
    FDataset->SetPDList(nullptr);
}

// The text must be a positive number and also form a date as 1 January: "2024" is tried as
// "01.01.2024" and gives 2024, "0" gives 0.
int TFormSmetaDlg::TypedYear() const
{
    const QString text = edYear->text().trimmed();
    TDateTime d = 0;
    bool ok = false;
    const int year = text.toInt(&ok);
    if (!ok || year <= 0 || !dt::tryStrToDate(S("01.01.") + text, d))
        return 0;
    return year;
}

void TFormSmetaDlg::InitDialog()
{
    TFormBaseGridDetailsDB::InitDialog();
    if (EditObject)
        EditObject->SetModified(true);
    auto *line = qobject_cast<TpdFinSmeta *>(EditObject);
    edYear->setText(line && line->Year() > 0 ? QString::number(line->Year()) : S("0"));
    edYear->setReadOnly(GetEditMode() == emView);
    SetListReadOnly(GetEditMode() == emView);
    RunGuarded([this] { RefreshExecute(); });
}

void TFormSmetaDlg::RefreshExecute()
{
    // An empty year leaves the lines on screen untouched.
    if (edYear->text().trimmed().isEmpty())
        return;
    if (FDataset->Active()) {
        // What was typed for the year shown is kept before another is shown.
        PostRow();
        FDataset->Close();
    }
    const int year = TypedYear();
    if (year == 0)
        throw EVeltraError(S("Неправильно заполнен год"));
    // This writes the previous year's lines into the session without committing, so they can still
    // be rolled back when the dialog is cancelled.
    if (m_lines)
        m_lines->Save();
    // The reset destroys the old list, which is why the dataset was closed above; it gets the new
    // pointer before it opens again.
    m_lines.reset(TpdFinSmetaList::CreateByYear(GetSession(), year));
    m_shownYear = year;
    FDataset->SetPDList(m_lines.get());
    FDataset->Open();
    if (Grid->model() != DatasetModel)
        Grid->setModel(DatasetModel);
}

// False keeps the base Save from running. EAbort ends quietly, other EVeltraError failures show a
// message, and errors of the base Save itself pass to the caller.
bool TFormSmetaDlg::Save()
{
    try {
        PostRow();
        if (m_lines)
            m_lines->Save();
        // The handed line follows the year last shown, so the base Save and the list's search in
        // runDialog both see that year.
        if (auto *line = qobject_cast<TpdFinSmeta *>(EditObject); line && m_shownYear)
            line->SetYear(m_shownYear);
    } catch (const EAbort &) {
        return false;
    } catch (const EVeltraError &) {
        Ui().message(S("Ошибка при сохранении"), UiMessageKind::Error, S("Ошибка"));
        return false;
    }
    return TFormBaseGridDetailsDB::Save();
}
