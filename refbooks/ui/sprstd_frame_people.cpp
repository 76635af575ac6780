/*
 * Lists the people of the host organisation and sends every change through the person dialog.
 * SetHostOrg supplies the organisation, whose own people list feeds the grid; the frame holds no
 * copy. InsertExecute and EditExecute both end in editPerson, which runs the dialog inside a
 * savepoint of the main session and then commits or takes the new person back. The grid's keys
 * trigger the same actions as its commands.
 */
#include "sprstd_frame_people.h"
#include "form_base_db.h"
#include "form_registry.h"
#include "fw_dm_object.h"
#include "fw_main_session.h"
#include "fw_pd_list_dataset.h"
#include "grid_view.h"
#include "sprstd_grid_helpers.h"
#include "sprstd_pd_org.h"
#include "sprstd_pd_people.h"
#include "sprstd_people_dlg.h"
#include <QAction>
#include <QKeyEvent>

namespace {
// Marks the open transaction; a cancelled person goes back to it, and what
// the organisation's dialog wrote before stays.
const QString kPersonPoint = QStringLiteral("FRAME_PEOPLE");
} // namespace

TFramePeople::TFramePeople(QWidget *AOwner) : TFrameBaseGrid(AOwner)
{
    setObjectName(QStringLiteral("FramePeople1"));
    GridColumnSet *cols = DBGrid->columns();
    cols->addColumn(BookColumn("Kod", "Код", 50, true));
    cols->addColumn(BookColumn("Surname", "Фамилия", 110, true));
    cols->addColumn(BookColumn("FirstName", "Имя", 90, true));
    cols->addColumn(BookColumn("SecondName", "Отчество", 100, true));
    cols->addColumn(BookColumn("Telephone", "Телефон", 90, true));
    cols->addColumn(BookColumn("Address", "Адрес", 160, true, false));
    cols->addColumn(BookColumn("Passport", "Паспортные данные", 140, true, false));
    cols->addColumn(BookColumn("Rem", "Описание", 140, true));
    // People are edited in their dialog, never in the grid.
    for (QAction *a : {aRefresh, aInsert, aEdit})
        disconnect(a, &QAction::triggered, this, nullptr);
    // The handlers connected before were cut above; otherwise one command would run both the old
    // and the new one.
    connect(aRefresh, &QAction::triggered, this, [this] { RefreshExecute(); });
    connect(aInsert, &QAction::triggered, this, [this] { InsertExecute(); });
    connect(aEdit, &QAction::triggered, this, [this] { EditExecute(); });
    OnForm = [this] { EditExecute(); };
    aForm->setVisible(false);
}

void TFramePeople::SetHostOrg(TpdOrg *Org)
{
    // The pointer is a QPointer: once the organisation is destroyed it reads as null, and
    // RefreshExecute then shows an empty grid.
    m_hostOrg = Org;
    RefreshExecute();
}

void TFramePeople::RefreshExecute()
{
    // The current person's identifier is taken before the list is set, because setting it can lose
    // the current row. With no current person 0 is looked for.
    TPDObject *current = CurrentObject();
    const QVariant id = current ? current->GetID() : QVariant(qint64(0));
    // Set anew, so that the commands follow whether there are rows.
    SetList(m_hostOrg ? m_hostOrg->PeopleList() : nullptr);
    FDataset->Locate(QStringLiteral("ID"), id);
}

void TFramePeople::InsertExecute()
{
    if (ReadOnly() || !m_hostOrg)
        return;
    TpdPeopleList *people = m_hostOrg->PeopleList();
    TpdPeople *person = people->New();
    // The link to the organisation is set before the dialog opens, so the dialog already works on
    // a person who belongs to it.
    person->SetOrgID(m_hostOrg->GetID());
    RefreshExecute();
    // The row is found by its place in the list, since a person not yet saved cannot be relied on
    // to have an identifier to locate.
    FDataset->SetCurrentIndex(people->IndexOfChild(person));
    editPerson(person, emInsert);
}

void TFramePeople::EditExecute()
{
    if (ReadOnly())
        return;
    if (auto *person = qobject_cast<TpdPeople *>(CurrentObject()))
        editPerson(person, emEdit);
}

// Person must belong to the list shown. Mode emInsert marks a person made just for this dialog,
// who is destroyed when the dialog is cancelled; in emEdit the object stays.
void TFramePeople::editPerson(TpdPeople *Person, int Mode)
{
    TDMSession *session = MainSession();
    session->Savepoint(kPersonPoint);
    const int result = ExecEditDialogSession(TFormClassOf<TFormPeopleDlg>(), Person, Mode, session);
    if (result == mrOk) {
        // This commits the whole open transaction of the main session, including what was written
        // before the savepoint. The commit also ends the savepoint, so this path returns without
        // releasing it.
        session->Commit();
        // ReloadCurrent works on the current row, so the person is located first.
        FDataset->Locate(QStringLiteral("ID"), QVariant(qint64(Person->GetID())));
        FDataset->ReloadCurrent();
        // The reopened grid stays on the person.
        RefreshExecute();
        if (m_hostOrg)
            m_hostOrg->SetModified(true);
        return;
    }
    if (Mode == emInsert) {
        // The object is removed before the rollback, so that whatever its deletion writes is taken
        // back too. Person must not be used after this.
        Person->Delete();
        delete Person;
        // Only the person's writes go back: the organisation's dialog keeps its own.
        session->RollbackToSavepoint(kPersonPoint);
        RefreshExecute();
    }
    // Rolling back to a savepoint leaves it in place, so it still has to be released.
    session->ReleaseSavepoint(kPersonPoint);
}

// Insert opens a new person and either Enter key the current one. Returning true keeps the grid
// from handling the key as well. With Shift or Ctrl held the keys keep their base meaning.
bool TFramePeople::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == DBGrid && Event->type() == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(Event);
        if (ke->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier))
            return TFrameBaseGrid::eventFilter(Watched, Event);
        switch (ke->key()) {
        case Qt::Key_Insert: aInsert->trigger(); return true;
        case Qt::Key_Return:
        case Qt::Key_Enter: aEdit->trigger(); return true;
        default: break;
        }
    }
    return TFrameBaseGrid::eventFilter(Watched, Event);
}
