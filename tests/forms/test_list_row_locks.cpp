// Rights and row locks of the row commands, with a second user on the same
// database: a delete of several rows checks every one of them before any
// goes, and a command that neither saves nor deletes gives its locks back
// at once, whoever owns the transaction.
#include "form_base_cxgrid.h"
#include "form_base_dbgrid.h"
#include "forms_fixture.h"
#include "frame_base_grid.h"
#include "fw_dm_object.h"
#include "fw_main_session.h"
#include "fw_pd_list_dataset.h"
#include "fw_sd_session.h"
#include "grid_data_controller.h"
#include "grid_view.h"
#include "refbooks_constants.h"
#include "sys_rights.h"
#include "sys_tree.h"
#include "sys_user_group.h"
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QSqlQuery>
#include <QVBoxLayout>
#include <memory>

namespace {

// Gives both object windows the same columns and record classes. Q_OBJECT stands in the concrete
// windows below because moc does not support it in a class template. currentID() reads the ID
// column, so that column has to stay among the three.
template <class Base> class TFormLocksT : public Base
{
public:
    TFormLocksT(QWidget *AOwner, const QString &Section) : Base(AOwner, Section)
    {
        for (const char *f : {"ID", "Name", "Kod"}) {
            GridColumn c;
            c.name = c.fieldName = c.caption = QString::fromLatin1(f);
            this->Grid->columns()->addColumn(c);
        }
    }
    static const QMetaObject *GetPDClass() { return &TpdFormTItem::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdFormTItemList::staticMetaObject; }
};

// The newer list window and the older one over the same rows, as objects.
class TFormLocksNew : public TFormLocksT<TFormBaseCxGrid>
{
    Q_OBJECT
    VELTRA_FORM(TFormLocksNew)
public:
    using TFormLocksT::TFormLocksT;
};

class TFormLocksOld : public TFormLocksT<TFormBaseDBGrid>
{
    Q_OBJECT
    VELTRA_FORM(TFormLocksOld)
public:
    using TFormLocksT::TFormLocksT;
};

// The rows of a list script (its ".column" file makes the window's mode).
class TFormLocksSql : public TFormBaseCxGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormLocksSql)
public:
    // Adds no columns: they come from the ".column" file that SetUp() stores, and with them the
    // dataset mode that open() checks.
    TFormLocksSql(QWidget *AOwner, const QString &Section) : TFormBaseCxGrid(AOwner, Section) {}
    static const QMetaObject *GetPDClass() { return &TpdFormTItem::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdFormTItemList::staticMetaObject; }
};

// The values index kWindowNames and select the case in open(); a new kind has to be added to both,
// or open() would go on with a null window.
enum Window { NewObjects, OldObjects, ScriptList };
const char *kWindowNames[] = {"newer window", "older window", "script list"};

class ListRowLocksTest : public ListFormsTest
{
protected:
    void SetUp() override
    {
        ListFormsTest::SetUp();
        const QString form = QStringLiteral("TFormLocksSql");
        store(form, form + QStringLiteral(".column"),
              QStringLiteral("1\tНаименование\tNAME\t200\t\t0\t1\n2\tКод\tKOD\t60\t\t0\t2\n3\tИд\tID\t60\t\t0\t3\n"
                             "4\tВладелец\tOWNER\t60\t\t0\t4\n"));
        // GetFilterStrDocIds starts with its own "or", so the condition before it stands in
        // parentheses and the "or" applies to it as a whole.
        store(form, QStringLiteral("0.sql"),
              QStringLiteral("begin Result := 'select id, name, kod, owner from formt_item "
                             "where (' + GetFilterStr + ')' + GetFilterStrDocIds + ' order by kod'; end."));
    }
    void TearDown() override
    {
        // Ends both transactions before the base fixture tears down, so that a test cut short by
        // an ASSERT leaves no row lock behind.
        releaseRow();
        MainSession()->Rollback();
        ListFormsTest::TearDown();
    }

    // A node on which Ann reads Bob's rows but may not change them; Ann is
    // logged in again to take the rights.
    TpdTree *nodeWithBobsRowsReadOnly(const QString &Name, qint64 Num)
    {
        formsfx::addNode(Name, Num, QStringLiteral("TFormLocksNew"));
        {
            // A session of its own writes the rights and commits them before Ann logs in again
            // below. It is declared before the records that use it and so destroyed after them.
            std::unique_ptr<TSDSession> s(formsfx::connect());
            std::unique_ptr<TpdUserGroup> ann(new TpdUserGroup(s.get())), bob(new TpdUserGroup(s.get()));
            ann->LoadByKodValue(QStringLiteral("Ann"));
            bob->LoadByKodValue(QStringLiteral("Bob"));
            std::unique_ptr<TpdTree> node(new TpdTree(s.get()));
            node->Load(formsfx::findNode(Name)->GetID());
            std::unique_ptr<TpdTreeRights> rights(new TpdTreeRights(s.get()));
            rights->SetTreeId(node->GetID());
            rights->SetGroupId(ann->GetID());
            rights->SetEnabled(QStringLiteral("1"));
            rights->SetTreeAdmin(QStringLiteral("0"));
            rights->SetOnlyOwn(QStringLiteral("0"));
            // Saved before Bob's entry, which refers to it by ID.
            rights->Save();
            std::unique_ptr<TpdTreeRightsAdd> bobs(new TpdTreeRightsAdd(s.get()));
            bobs->SetParentId(rights->GetID());
            bobs->SetGroupId(bob->GetID());
            // This pair of values is what the delete test needs: Bob's rows appear in Ann's list,
            // but a command that would change them is refused.
            bobs->SetCanRead(QStringLiteral("1"));
            bobs->SetCanWrite(QStringLiteral("0"));
            bobs->Save();
            s->Commit();
        }
        formsfx::login(QStringLiteral("Ann"));
        SetUserConstValue(QStringLiteral("FORM_FOLDER"), m_forms.path());
        return formsfx::findNode(Name);
    }

    std::unique_ptr<TFormBaseCxGrid> open(Window Kind, TParamsCxGrid &Params)
    {
        std::unique_ptr<TFormBaseCxGrid> w;
        switch (Kind) {
        case NewObjects: w = std::make_unique<TFormLocksNew>(nullptr, QStringLiteral("DEF")); break;
        case OldObjects: w = std::make_unique<TFormLocksOld>(nullptr, QStringLiteral("DEF")); break;
        case ScriptList: w = std::make_unique<TFormLocksSql>(nullptr, QStringLiteral("DEF")); break;
        }
        w->SetParams(&Params);
        w->SetMultiSelect(true);
        w->resize(520, 260);
        w->show();
        QApplication::processEvents();
        EXPECT_EQ(w->DatasetMode, Kind == ScriptList);
        return w;
    }
    static int sourceRowOf(TFormBaseCxGrid *W, TObjectID ID)
    {
        return W->Grid->controller()->findSourceRow(QStringLiteral("ID"), ID, false, false);
    }
    static TObjectID currentID(TFormBaseCxGrid *W)
    {
        const GridDataController *c = W->Grid->controller();
        return W->GridModel()->index(c->focusedSourceRow(), c->sourceColumnOfField(QStringLiteral("ID")))
            .data(Qt::EditRole)
            .toLongLong();
    }
    // Rows ids[i] selected in this order; the first of them current.
    static void select(TFormBaseCxGrid *W, const QList<TObjectID> &IDs)
    {
        for (TObjectID id : IDs)
            W->Grid->controller()->selectSourceRow(sourceRowOf(W, id));
        // The focus goes to the first row at the end, whatever the selecting did to it, so a test
        // can tell when a command moves it to another row.
        W->Grid->controller()->locateSourceRow(sourceRowOf(W, IDs.first()));
    }
    // What another user meets who locks the row now: 0 when it is free.
    static int lockOfAnotherUser(TObjectID ID)
    {
        // Loads the row afresh in a new session, so an earlier change does not count against it,
        // and then tries the lock. The result is kept before the rollback, which gives the probe's
        // own lock back so that it does not disturb the commands that follow.
        std::unique_ptr<TSDSession> other(formsfx::connect(QStringLiteral("OTHER")));
        std::unique_ptr<TpdFormTItem> row(new TpdFormTItem(other.get()));
        row->Load(ID);
        const int result = row->Lock();
        other->Rollback();
        return result;
    }
    // Another user's open change of the row, held until the test ends.
    void holdRow(TObjectID ID)
    {
        m_holder.reset(formsfx::connect(QStringLiteral("HOLDER")));
        m_holder->CheckTransaction();
        // Setting the name to itself changes no value, yet the database keeps the row locked for
        // this transaction until releaseRow() rolls it back.
        ASSERT_TRUE(QSqlQuery(m_holder->DataConnection())
                        .exec(QStringLiteral("update formt_item set name = name where id = %1").arg(ID)));
    }
    static qint64 count(const QString &Condition)
    {
        QSqlQuery q(static_cast<TSDSession *>(MainSession())->DataConnection());
        q.exec(QStringLiteral("select count(*) from formt_item where ") + Condition);
        q.next();
        return q.value(0).toLongLong();
    }
    void releaseRow()
    {
        if (m_holder)
            m_holder->Rollback();
        m_holder.reset();
    }
    std::unique_ptr<TSDSession> m_holder;
};

} // namespace

// Six runs: each window once with a row Ann has no right to delete and once with a row another
// user holds. The refusal must come before the question, and whatever was locked up to then must
// be free again.
TEST_F(ListRowLocksTest, DeletingSeveralRowsChecksEveryRowBeforeAnyGoes)
{
    TpdTree *node = nodeWithBobsRowsReadOnly(QStringLiteral("Строки Боба для чтения"), 9401);
    struct Case
    {
        Window window;
        bool lockRefused; // else Bob's row, which Ann may not change, is among them
    };
    const Case cases[] = {{NewObjects, false}, {OldObjects, false}, {ScriptList, false},
                          {NewObjects, true},  {OldObjects, true},  {ScriptList, true}};
    // Each case takes codes of its own, since the rows of the case before are still there: 2101 to
    // 2103, then 2111 to 2113, up to 2151 to 2153.
    int base = 2100;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(kWindowNames[c.window]) + (c.lockRefused ? ", locked row" : ", Bob's row"));
        const QString range = QStringLiteral("kod between %1 and %2").arg(base + 1).arg(base + 3);
        const TObjectID first = formsfx::addItem(QStringLiteral("Первая Анны"), base + 1);
        // With lockRefused the row is added like the other two, so only the lock can stop the
        // delete; otherwise nobody holds it and only the rights can.
        const TObjectID refused = c.lockRefused ? formsfx::addItem(QStringLiteral("Занятая"), base + 2)
                                                : formsfx::addItemAs(QStringLiteral("Bob"), QStringLiteral("Боба"), base + 2);
        const TObjectID last = formsfx::addItem(QStringLiteral("Последняя Анны"), base + 3);
        base += 10;
        if (c.lockRefused)
            holdRow(refused);
        TParamsDBGrid params;
        params.Tree = node;
        params.Filter = range;
        auto w = open(c.window, params);
        ASSERT_EQ(w->GridModel()->rowCount(), 3) << "Ann reads Bob's row";
        // The refused row is neither first nor last: from whichever end the command starts, it
        // meets a row that passes before this one, and a lock taken on that row has to be given
        // back.
        select(w.get(), {first, refused, last});

        ScriptedUi ui;
        // A Yes is ready although no question is expected: if one were asked, the delete would go
        // ahead and the counts below would show it.
        ui.answers = {UiButton::Yes};
        const QString error = errorOf([&] { w->aDelete->trigger(); });
        EXPECT_EQ(error, c.lockRefused ? QString() : QStringLiteral("Нет прав на удаление записи"));
        EXPECT_EQ(ui.messages(), c.lockRefused ? QStringList{QStringLiteral("Запись заблокирована другим пользователем")}
                                               : QStringList());
        EXPECT_EQ(ui.questions(), QStringList()) << "refused before the question";
        EXPECT_EQ(count(range), 3) << "no row goes";
        EXPECT_EQ(w->GridModel()->rowCount(), 3);
        EXPECT_EQ(currentID(w.get()), refused) << "the refused row is shown to the user";
        EXPECT_EQ(w->Grid->controller()->selectedCount(), 3) << "the selection stays for another try";
        // The holder must let go first, or the probe below would meet its lock and not one left by
        // the window.
        releaseRow();
        // lrLocked means that the other user did get the lock, so it is the wanted result here:
        // the window holds none of the three rows.
        for (TObjectID id : {first, refused, last})
            EXPECT_EQ(lockOfAnotherUser(id), int(lrLocked)) << "row " << id << " is left locked";
        w->close();
    }
}

TEST_F(ListRowLocksTest, ADeleteOfScriptRowsThatFailsOnTheWayKeepsEveryRowAndSaysWhy)
{
    // The rows pass their checks; the database refuses the last of them.
    std::unique_ptr<TSDSession> ddl(formsfx::connect());
    // The exception has to exist before the trigger that raises it. The trigger refuses just code
    // 2193, so the rights and lock checks pass and the failure comes from the delete itself.
    ddl->ExecDDL(QStringLiteral("create exception formt_kept 'kept by the database'"));
    ddl->ExecDDL(QStringLiteral("create trigger formt_item_kept for formt_item before delete as "
                                "begin if (old.kod = 2193) then exception formt_kept; end"));
    // Codes beyond those the suite's other tests add.
    QList<TObjectID> ids;
    for (int k = 2191; k <= 2193; ++k)
        ids << formsfx::addItem(QStringLiteral("Строка %1").arg(k), k);
    TParamsCxGrid params;
    params.Filter = QStringLiteral("kod between 2191 and 2193");
    auto w = open(ScriptList, params);
    select(w.get(), ids);
    ScriptedUi ui;
    ui.answers = {UiButton::Yes};
    w->aDelete->trigger();
    EXPECT_EQ(ui.questions().size(), 1);
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_TRUE(ui.messages().at(0).startsWith(QStringLiteral("Записи не удалены: "))) << ui.messages().at(0).toStdString();
    EXPECT_TRUE(ui.messages().at(0).contains(QStringLiteral("kept by the database")));
    // Counted on the main session, which would not see rows it had deleted itself, so 3 shows that
    // nothing of the failed delete remains in it.
    EXPECT_EQ(count(params.Filter), 3);
    EXPECT_EQ(w->GridModel()->rowCount(), 3);
    for (TObjectID id : ids)
        EXPECT_EQ(lockOfAnotherUser(id), int(lrLocked)) << "row " << id << " is left locked";
    w->close();
    // The trigger uses the exception, so it is dropped first. Both must go, or a later delete of
    // code 2193 would still be refused.
    ddl->ExecDDL(QStringLiteral("drop trigger formt_item_kept"));
    ddl->ExecDDL(QStringLiteral("drop exception formt_kept"));
}

namespace {

class TFormLinesLocksDlg : public QDialog
{
    Q_OBJECT
public:
    TFormLinesLocksDlg()
    {
        Lines = new TFrameBaseGrid(this);
        Lines->setObjectName(QStringLiteral("FrameLines"));
        for (const char *f : {"Name", "Kod"}) {
            GridColumn c;
            c.name = c.fieldName = c.caption = QString::fromLatin1(f);
            Lines->DBGrid->columns()->addColumn(c);
        }
        (new QVBoxLayout(this))->addWidget(Lines);
        resize(420, 240);
    }
    TFrameBaseGrid *Lines;
};

} // namespace

TEST_F(ListRowLocksTest, TheEditableFrameDeletesNoRowWhileAnotherUserHoldsOne)
{
    QList<TObjectID> ids;
    for (int k = 2201; k <= 2203; ++k)
        ids << formsfx::addItem(QStringLiteral("Строка %1").arg(k), k);
    std::unique_ptr<TPDList> list(TPDList::CreateWhere(&TpdFormTItemList::staticMetaObject, MainSession(),
                                                       &TpdFormTItem::staticMetaObject,
                                                       QStringLiteral("kod between 2201 and 2203 order by kod")));
    auto d = std::make_unique<TFormLinesLocksDlg>();
    // The frame gets a plain pointer while the test keeps the list, so at the end the dialog is
    // destroyed before the list.
    d->Lines->SetList(list.get());
    d->Lines->SetMultiRows(true);
    d->show();
    QApplication::processEvents();
    GridDataController *c = d->Lines->DBGrid->controller();
    // The row held below is selected last, so the two others come before it in selection order and
    // may already have been dealt with when the command reaches it.
    for (TObjectID id : {ids[0], ids[2], ids[1]})
        c->selectSourceRow(c->findSourceRow(QStringLiteral("ID"), id, false, false));
    holdRow(ids[1]);

    ScriptedUi ui;
    ui.answers = {UiButton::Yes};
    EXPECT_EQ(errorOf([&] { d->Lines->aDelete->trigger(); }), QString());
    // The frame asks first and meets the lock afterwards, the other way round from the list
    // windows, so a Yes alone must not cost any row.
    EXPECT_EQ(ui.questions(), QStringList{QStringLiteral("Удалить строку?")});
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Запись заблокирована другим пользователем")});
    EXPECT_EQ(count(QStringLiteral("kod between 2201 and 2203")), 3);
    EXPECT_EQ(d->Lines->FDataset->RecordCount(), 3);
    releaseRow();
    for (TObjectID id : ids)
        EXPECT_EQ(lockOfAnotherUser(id), int(lrLocked)) << "row " << id << " is left locked";

    // Once the row is free, one answer deletes all three.
    ui.clear();
    // Nothing is selected again: the refused try has to leave the selection in place for this one.
    ui.answers = {UiButton::Yes};
    d->Lines->aDelete->trigger();
    EXPECT_EQ(ui.messages(), QStringList());
    EXPECT_EQ(count(QStringLiteral("kod between 2201 and 2203")), 0);
    d.reset();
    list.reset();
}

// Runs each path once with AutoCommit and once inside the caller's transaction. In both, giving
// the locks back must not undo other uncommitted work of the session.
TEST_F(ListRowLocksTest, ACommandThatNeitherSavesNorDeletesGivesItsLocksBack)
{
    enum Path { EditOfAChangedRow, DeleteAnsweredNo };
    struct Case
    {
        Window window;
        Path path;
    };
    const Case cases[] = {{NewObjects, EditOfAChangedRow}, {OldObjects, EditOfAChangedRow},
                          {NewObjects, DeleteAnsweredNo},  {OldObjects, DeleteAnsweredNo},
                          {ScriptList, DeleteAnsweredNo}};
    // Each round uses up two codes, such as 2301 for the listed row and 2302 for the pending one,
    // so the filter kod = 2301 does not show the pending row.
    int kod = 2301;
    for (const Case &c : cases) {
        for (bool autoCommit : {true, false}) {
            SCOPED_TRACE(std::string(kWindowNames[c.window]) + (c.path == EditOfAChangedRow ? ", edit" : ", delete")
                         + (autoCommit ? ", own transaction" : ", the caller's transaction"));
            const TObjectID id = formsfx::addItem(QStringLiteral("Строка"), kod);
            TParamsCxGrid params;
            params.Filter = QStringLiteral("kod = %1").arg(kod++);
            params.AutoCommit = autoCommit;
            auto w = open(c.window, params);
            ASSERT_EQ(w->GridModel()->rowCount(), 1);
            // Work of the session's owner not committed yet: it stays whatever the command does.
            std::unique_ptr<TpdFormTItem> pending(new TpdFormTItem(MainSession()));
            pending->SetName(QStringLiteral("Ещё не сохранено"));
            pending->SetKod(kod++);
            // Saved but not committed. A command that freed its locks by rolling back the whole
            // transaction would take this row with it, which the count by its ID below would show.
            pending->Save();

            ScriptedUi ui;
            if (c.path == EditOfAChangedRow) {
                std::unique_ptr<TSDSession> other(formsfx::connect(QStringLiteral("OTHER")));
                other->CheckTransaction();
                ASSERT_TRUE(QSqlQuery(other->DataConnection())
                                .exec(QStringLiteral("update formt_item set name = 'чужое', changetime = changetime + 1 "
                                                     "where id = %1")
                                          .arg(id)));
                // Committed, so that the edit meets a changed row and not a locked one; the window
                // read the row before this change.
                other->Commit();
                w->aEdit->trigger();
                EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Запись изменена другим пользователем")});
                EXPECT_NE(w->FDataset->State(), TDataSetState::Edit);
            } else {
                // The list windows check and lock the rows before they ask, as the refused deletes
                // above show, so a No has to release what is already locked.
                ui.answers = {UiButton::No};
                w->aDelete->trigger();
                EXPECT_EQ(ui.questions(), QStringList{QStringLiteral("Удалить запис(и)ь?")});
                EXPECT_EQ(count(QStringLiteral("id = %1").arg(id)), 1);
            }
            EXPECT_EQ(lockOfAnotherUser(id), int(lrLocked)) << "the row is left locked";
            EXPECT_EQ(count(QStringLiteral("id = %1").arg(pending->GetID())), 1) << "the owner's work is lost";
            // The window's next command still takes the row.
            if (c.path == DeleteAnsweredNo) {
                ui.clear();
                ui.answers = {UiButton::Yes};
                w->aDelete->trigger();
                EXPECT_EQ(ui.messages(), QStringList());
                EXPECT_EQ(count(QStringLiteral("id = %1").arg(id)), 0);
            }
            w->close();
            MainSession()->Rollback();
        }
    }
}

#include "test_list_row_locks.moc"
