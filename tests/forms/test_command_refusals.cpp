// Commands of the list windows that refuse, driven as a user drives them (a
// key on the grid, a tool button, a menu command through the event loop): the
// refusal reaches the user as a message and the window stays usable.
#include "form_base_dbgrid.h"
#include "form_registry.h"
#include "forms_fixture.h"
#include "frame_base_grid.h"
#include "fw_main_session.h"
#include "fw_pd_list_dataset.h"
#include "fw_sd_session.h"
#include "grid_view.h"
#include "qdl_button.h"
#include "sys_login.h"
#include "sys_rights.h"
#include "sys_tree.h"
#include "sys_user_group.h"
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>
#include <memory>

namespace {

// Both test windows and the grid frame get the same two columns, so "Name" and "Kod" must be
// fields of the TpdFormTItem rows they show.
void addColumns(GridView *Grid)
{
    for (const char *f : {"Name", "Kod"}) {
        GridColumn c;
        c.name = c.fieldName = c.caption = QString::fromLatin1(f);
        Grid->columns()->addColumn(c);
    }
}

class TFormRefuseNewT : public TFormBaseCxGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormRefuseNewT)
public:
    TFormRefuseNewT(QWidget *AOwner, const QString &Section) : TFormBaseCxGrid(AOwner, Section) { addColumns(Grid); }
    static const QMetaObject *GetPDClass() { return &TpdFormTItem::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdFormTItemList::staticMetaObject; }
};

// Differs from TFormRefuseNewT only in its base. open() casts every window to TFormBaseCxGrid, so
// TFormBaseDBGrid has to derive from it for the shared checks to run on both.
class TFormRefuseOldT : public TFormBaseDBGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormRefuseOldT)
public:
    TFormRefuseOldT(QWidget *AOwner, const QString &Section) : TFormBaseDBGrid(AOwner, Section) { addColumns(Grid); }
    static const QMetaObject *GetPDClass() { return &TpdFormTItem::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdFormTItemList::staticMetaObject; }
};

// The books the administrator's commands open, their nodes naming window
// classes no module registered.
const struct
{
    int num;
    const char *form;
} kUnregisteredBooks[] = {{6113, "TFormVeltraPdInfo"}, {6115, "TFormLostColumnsT"}, {6123, "TFormLostVColumnsT"}};

// Walks the logged-in user's task tree depth first, the root included, and returns borrowed
// pointers; the nodes still belong to the tree.
QList<TpdTree *> treeNodes(const std::function<bool(TpdTree *)> &Which)
{
    QList<TpdTree *> found;
    // A std::function because the lambda calls itself by name, which one declared with auto could
    // not do.
    std::function<void(TpdTree *)> walk = [&](TpdTree *n) {
        if (Which(n))
            found << n;
        for (int i = 0; i < n->Children()->Count(); ++i)
            walk(n->Children()->Items(i));
    };
    walk(LoginContext().Root);
    return found;
}

// treeNodes() gathers all matches before the first Delete(), so deleting cannot disturb the walk.
// The commit comes before LoadTaskTree(), which brings the tree in memory back in step with the
// table.
void deleteNodes(const std::function<bool(TpdTree *)> &Which)
{
    for (TpdTree *n : treeNodes(Which))
        n->Delete();
    MainSession()->Commit();
    LoadTaskTree();
}

class CommandRefusalsTest : public ListFormsTest
{
protected:
    static void SetUpTestSuite()
    {
        ListFormsTest::SetUpTestSuite();
        RegisterFormClass(TFormClassOf<TFormRefuseNewT>(), QStringLiteral("Отказы (новое окно)"));
        RegisterFormClass(TFormClassOf<TFormRefuseOldT>(), QStringLiteral("Отказы (старое окно)"));
    }
    void TearDown() override
    {
        // The windows go first, while the session and the tree nodes they were opened from still
        // exist.
        m_windows.clear();
        QSqlQuery q(static_cast<TSDSession *>(MainSession())->DataConnection());
        for (TObjectID id : std::as_const(m_rights)) {
            // The detail rows name the rights row in parent_id, so they are deleted before it.
            // Neither delete commits by itself; the commit inside deleteNodes() below follows on
            // the same session.
            q.exec(QStringLiteral("delete from tree_rights_add where parent_id = %1").arg(id));
            q.exec(QStringLiteral("delete from tree_rights where id = %1").arg(id));
        }
        deleteNodes([this](TpdTree *n) { return m_nodes.contains(n->GetID()); });
        ListFormsTest::TearDown();
    }

    // A node of window class Form on which Ann writes her own rows and only
    // reads Bob's; Ann is logged in again to take the rights.
    TObjectID nodeForAnn(const QString &Name, int Num, const QString &Form)
    {
        // The ID is kept, not the pointer, because a new login follows; open() looks the node up
        // again in the tree that is current by then.
        const TObjectID node = formsfx::addNode(Name, Num, Form)->GetID();
        m_nodes << node;
        m_rights << grantAnn(node);
        formsfx::login(QStringLiteral("Ann"));
        return node;
    }
    // The rights row of the node; its objects go before the session does.
    static TObjectID grantAnn(TObjectID Node)
    {
        // The FindByName() results below are used without a check, so the test database must hold
        // entries named Ann and Bob.
        std::unique_ptr<TpdUserGroupList> all(TPDListCreate<TpdUserGroupList>::All(MainSession()));
        std::unique_ptr<TpdTreeRights> rights(new TpdTreeRights(MainSession()));
        rights->SetTreeId(Node);
        rights->SetGroupId(all->FindByName(QStringLiteral("Ann"))->GetID());
        rights->SetEnabled(QStringLiteral("1"));
        rights->SetTreeAdmin(QStringLiteral("0"));
        rights->SetOnlyOwn(QStringLiteral("0"));
        // Saved ahead of its detail rows, which carry this row's ID as their parent.
        rights->Save();
        // Both rows allow reading and differ only in writing: "1" for Ann, "0" for Bob. That
        // difference lets Ann's window find Bob's record and still have its deletion refused.
        for (const auto &[who, write] : {std::pair{"Ann", "1"}, std::pair{"Bob", "0"}}) {
            std::unique_ptr<TpdTreeRightsAdd> add(new TpdTreeRightsAdd(MainSession()));
            add->SetParentId(rights->GetID());
            add->SetGroupId(all->FindByName(QString::fromLatin1(who))->GetID());
            add->SetCanRead(QStringLiteral("1"));
            add->SetCanWrite(QString::fromLatin1(write));
            add->Save();
        }
        // One commit covers the rights row and both detail rows, and it must happen before
        // nodeForAnn() logs Ann in to read them.
        MainSession()->Commit();
        return rights->GetID();
    }
    // The window of the node, opened as the task tree opens it, shown and active.
    TFormBaseCxGrid *open(TObjectID Node)
    {
        const QList<TpdTree *> found = treeNodes([Node](TpdTree *n) { return n->GetID() == Node; });
        // An EXPECT, since gtest's ASSERT macros work only in functions returning void and this
        // one returns the window.
        EXPECT_EQ(found.size(), 1);
        TpdTree *node = found.value(0);
        const TFormClass *cls = GetTreeNodeFormClass(node);
        std::unique_ptr<QObject> made(cls->CreateMDI(nullptr, node, QString()));
        auto *w = qobject_cast<TFormBaseCxGrid *>(made.get());
        // Ownership passes to the fixture here, so the returned pointer is borrowed and stays
        // valid until TearDown() clears m_windows. A test may therefore have several windows open
        // at once.
        m_windows.emplace_back(made.release());
        w->resize(600, 300);
        w->show();
        // With an earlier window possibly still open, this one is made active so that focus and
        // keys go to it; processEvents() then delivers the pending show and resize events.
        QApplication::setActiveWindow(w);
        QApplication::processEvents();
        return w;
    }
    static void triggerFromEventLoop(QAction *Action)
    {
        // A queued call runs inside processEvents(), so an exception from the command passes
        // through the application's event dispatch, as after a real click. A direct trigger()
        // would throw it straight into the test.
        QMetaObject::invokeMethod(Action, &QAction::trigger, Qt::QueuedConnection);
        QApplication::processEvents();
    }
    // Reads through the main session's own connection, so even a delete that had not been
    // committed would show here as 0.
    static int rowsWithId(TObjectID ID)
    {
        QSqlQuery q(static_cast<TSDSession *>(MainSession())->DataConnection());
        q.exec(QStringLiteral("select count(*) from formt_item where id = %1").arg(ID));
        q.next();
        return q.value(0).toInt();
    }
    QList<TObjectID> m_nodes, m_rights;
    std::vector<std::unique_ptr<QObject>> m_windows;
};

} // namespace

TEST_F(CommandRefusalsTest, DeletingARecordWithoutTheRightSaysSoInBothListFamilies)
{
    const TObjectID bobs = formsfx::addItemAs(QStringLiteral("Bob"), QStringLiteral("Запись Боба"), 1901);
    const TObjectID newer = nodeForAnn(QStringLiteral("Отказы: новое"), 9901, QStringLiteral("TFormRefuseNewT"));
    const TObjectID older = nodeForAnn(QStringLiteral("Отказы: старое"), 9902, QStringLiteral("TFormRefuseOldT"));
    const struct
    {
        const char *way;
        std::function<void(TFormBaseCxGrid *)> press;
    } ways[] = {
        {"Delete on the grid",
         [](TFormBaseCxGrid *w) {
             w->Grid->setFocus();
             QTest::keyClick(w->Grid, Qt::Key_Delete);
         }},
        {"the tool button",
         [](TFormBaseCxGrid *w) {
             auto *b = w->findChild<TqdlButton *>(QStringLiteral("qdlDelete"));
             // A failed ASSERT leaves only this lambda, not the test; the message check after the
             // press then fails too.
             ASSERT_TRUE(b && b->isVisible());
             QTest::mouseClick(b, Qt::LeftButton);
         }},
        {"the command", [](TFormBaseCxGrid *w) { triggerFromEventLoop(w->aDelete); }},
    };
    for (TObjectID node : {newer, older}) {
        TFormBaseCxGrid *w = open(node);
        // The record is located once per window, and all three ways act on it, so each refusal
        // must also leave the current row where it was.
        ASSERT_TRUE(w->FDataset->Locate(QStringLiteral("ID"), bobs)) << "Ann reads Bob's record";
        for (const auto &way : ways) {
            SCOPED_TRACE(std::string(w->metaObject()->className()) + ", " + way.way);
            // A fresh script for each way, so exactly one message is expected each time instead of
            // a growing list.
            ScriptedUi ui;
            way.press(w);
            EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Нет прав на удаление записи")});
            ASSERT_EQ(ui.records.size(), 1);
            EXPECT_EQ(ui.records[0].kind, int(UiMessageKind::Error));
            EXPECT_EQ(rowsWithId(bobs), 1);
            EXPECT_TRUE(w->isVisible());
        }
    }
}

TEST_F(CommandRefusalsTest, AdministratorsCommandsOfBooksWithoutTheirWindowSayWhichClassIsMissing)
{
    formsfx::login(QStringLiteral("Boss"));
    // Only the nodes of this test answer for these books.
    deleteNodes([](TpdTree *n) {
        // Matched by number alone, whatever window class the node names: any node numbered 6115
        // goes, and the loop below adds one naming TFormLostColumnsT.
        for (const auto &b : kUnregisteredBooks)
            if (n->Num() == b.num)
                return true;
        return false;
    });
    for (const auto &b : kUnregisteredBooks)
        m_nodes << formsfx::addNode(QString::fromLatin1(b.form), b.num, QString::fromLatin1(b.form))->GetID();
    const TObjectID node = formsfx::addNode(QStringLiteral("Отказы: администратор"), 9903, QStringLiteral("TFormRefuseOldT"))->GetID();
    m_nodes << node;
    TFormBaseCxGrid *w = open(node);
    const struct
    {
        const char *action;
        const char *message;
    } cases[] = {
        {"aShowPD", "Класс TFormVeltraPdInfo не найден"},
        {"btColumnSet", "Класс TFormLostColumnsT не найден"},
        {"btVColumnSet", "Класс TFormLostVColumnsT не найден"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.action);
        auto *a = w->findChild<QAction *>(QLatin1String(c.action));
        // QAction::trigger() does nothing on a disabled action, so without this check a disabled
        // command would look like a missing message.
        ASSERT_TRUE(a && a->isEnabled());
        ScriptedUi ui;
        triggerFromEventLoop(a);
        EXPECT_EQ(ui.messages(), QStringList{QString::fromUtf8(c.message)});
    }
    EXPECT_TRUE(w->isVisible());
}

TEST_F(CommandRefusalsTest, TheGridFramesClassInformationRefusesWhoIsNoAdministrator)
{
    formsfx::addItem(QStringLiteral("Строка рамки"), 1911);
    // Declared before the dialog and therefore destroyed after it: the frame is given a bare
    // pointer to this list.
    std::unique_ptr<TPDList> list(TPDList::CreateWhere(&TpdFormTItemList::staticMetaObject, MainSession(),
                                                       &TpdFormTItem::staticMetaObject, QStringLiteral("kod = 1911")));
    QDialog d;
    auto *frame = new TFrameBaseGrid(&d);
    addColumns(frame->DBGrid);
    (new QVBoxLayout(&d))->addWidget(frame);
    frame->SetList(list.get());
    d.show();
    QApplication::processEvents();
    auto *showPD = frame->findChild<QAction *>(QStringLiteral("btShowPD"));
    ASSERT_TRUE(showPD);
    ScriptedUi ui;
    triggerFromEventLoop(showPD);
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Данная функция доступно только для администратора.")});
    EXPECT_TRUE(d.isVisible());
}

namespace {
// Global because qInstallMessageHandler() takes a plain function pointer, which cannot capture a
// local list.
QStringList g_logged;
void keepErrorsLog(QtMsgType Type, const QMessageLogContext &Context, const QString &Text)
{
    // Everything but critical messages of this category is dropped while the handler is installed;
    // nothing is passed on to the previous one.
    if (QLatin1String(Context.category) == QLatin1String("veltra.errors") && Type == QtCriticalMsg)
        g_logged << Text;
}
} // namespace

TEST(EventHandlerFailures, SilentAbortsShowNothingUserErrorsShowEachTimeProgrammingErrorsShowOnce)
{
    const struct
    {
        const char *what;
        std::function<void()> fail;
        QStringList shown;
        // Log entries over both rounds. A programming error is shown once but logged twice, while
        // a user error is shown twice and not logged.
        int logged;
    } cases[] = {
        {"silent abort", [] { raiseAbort(); }, {}, 0},
        {"user error", [] { raiseError(QStringLiteral("Нет связи")); }, {QStringLiteral("Нет связи"), QStringLiteral("Нет связи")}, 0},
        {"programming error", [] { throw std::runtime_error("TList index out of bounds"); },
         {QStringLiteral("Внутренняя ошибка программы: TList index out of bounds")}, 2},
        {"unknown exception", [] { throw 42; }, {QStringLiteral("Внутренняя ошибка программы: unknown exception")}, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedUi ui;
        g_logged.clear();
        const QtMessageHandler previous = qInstallMessageHandler(keepErrorsLog);
        // Twice, as a timer that keeps failing would.
        for (int i = 0; i < 2; ++i) {
            QTimer::singleShot(0, qApp, c.fail);
            QApplication::processEvents();
        }
        // Restored before the checks, so their own output no longer goes through the filter.
        qInstallMessageHandler(previous);
        EXPECT_EQ(ui.messages(), c.shown);
        for (const auto &r : std::as_const(ui.records))
            EXPECT_EQ(r.kind, int(UiMessageKind::Error));
        EXPECT_EQ(g_logged.size(), c.logged);
    }
}

// A message box runs the event loop while it is up; meanwhile a timer fails again.
class LoopingUi : public ScriptedUi
{
public:
    void message(const QString &text, UiMessageKind kind, const QString &caption) override
    {
        ScriptedUi::message(text, kind, caption);
        // Bounds the recursion if messages do stack: each nested message records itself first, so
        // the sixth returns without starting another timer and the test fails on the count instead
        // of hanging.
        if (records.size() > 5)
            return; // enough to see them stack
        QTimer::singleShot(0, qApp, failAgain);
        QApplication::processEvents();
    }
    // Must be set before the first message arrives, since calling an empty std::function throws
    // std::bad_function_call.
    std::function<void()> failAgain;
};

TEST(EventHandlerFailures, WhatFailsWhileAMessageIsUpStacksNoMoreMessages)
{
    for (const QString &kind : {QStringLiteral("user"), QStringLiteral("programming")}) {
        SCOPED_TRACE(kind.toStdString());
        LoopingUi ui;
        // kind is captured by value because copies of this function are handed to the timers.
        ui.failAgain = [kind] {
            if (kind == QLatin1String("user"))
                raiseError(QStringLiteral("Сбой таймера"));
            throw std::logic_error("timer failed: " + kind.toStdString());
        };
        QTimer::singleShot(0, qApp, ui.failAgain);
        QApplication::processEvents();
        // One message even for the user error, which the test above expects twice when the
        // failures come one after the other; here the second arrives while the first is still up.
        EXPECT_EQ(ui.messages().size(), 1) << ui.messages().join(QLatin1Char('|')).toStdString();
    }
}

#include "test_command_refusals.moc"
