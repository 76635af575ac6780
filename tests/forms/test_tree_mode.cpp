// The tree mode of reference books on the test database: an older list
// window over records with a parent and a folder mark, driven by its keys,
// menu items and double clicks: the folder condition, walking into folders
// and back with the path in the caption, the flat mode, a choice of several
// records kept across folders, inserting, deleting, moving (never into a
// record's own subtree) and finding records, and the tree of folders.
#include "codepage.h"
#include "form_base_db.h"
#include "form_base_dbgrid.h"
#include "form_base_parameter.h"
#include "form_base_parent.h"
#include "form_registry.h"
#include "forms_fixture.h"
#include "fw_bin.h"
#include "fw_main_session.h"
#include "fw_pd_list_dataset.h"
#include "fw_sd_session.h"
#include "grid_view.h"
#include "qdl_controls.h"
#include "sprstd_dm_object_parent.h"
#include "sys_tree.h"
#include "tree_list.h"
#include <QAction>
#include <QApplication>
#include <QFormLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <memory>

// A tree book of the tests: records with a parent, a folder mark, a name and a code.
class TpdFormTTree : public TpdObjectParent
{
    Q_OBJECT
    V_STR(Name)
    V_INT(Kod)
public:
    Q_INVOKABLE explicit TpdFormTTree(TFWObject *AOwner = nullptr) : TpdObjectParent(AOwner) {}
    bool LoadByKodValue(const QVariant &Value) override
    {
        bool ok = false;
        const int kod = Value.toString().trimmed().toInt(&ok);
        return ok && LoadByFilterValues(QStringLiteral("Kod"), kod) && HasID();
    }
};

class TpdFormTTreeList : public TPDListT<TpdFormTTree>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFormTTreeList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};

class TdmFormTTree : public TdmObjectParent
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFormTTree(TDMSession *Session)
        : TdmObjectParent(Session, QStringLiteral("FORMT_TREE"), QStringLiteral("ID"))
    {
        const QMetaObject *c = &TpdFormTTree::staticMetaObject;
        MapProperty(c, QStringLiteral("Name"), 0, 60, QString(), QStringLiteral("name"));
        MapProperty(c, QStringLiteral("Kod"), 0, 9, QString(), QStringLiteral("kod"));
        MapProperty(c, QStringLiteral("Owner"), 0, 30, QString(), QStringLiteral("owner"));
        MapProperty(c, QStringLiteral("ChangeTime"), 0, 0, QString(), QStringLiteral("changetime"));
    }
};

namespace {

// The edit dialog of new records: their name.
class TFormTreeDlgT : public TFormBaseDB
{
    Q_OBJECT
    VELTRA_FORM(TFormTreeDlgT)
public:
    TFormTreeDlgT(QWidget *AOwner, const QString &Section) : TFormBaseDB(AOwner, Section)
    {
        auto *lay = new QFormLayout(ClientArea);
        edName = new TqdlDBEdit(ClientArea);
        edName->setObjectName(QStringLiteral("edName"));
        lay->addRow(QStringLiteral("Название"), edName);
    }
    void InitDialog() override
    {
        TFormBaseDB::InitDialog();
        Bind(edName, QStringLiteral("Name"));
    }
    TqdlDBEdit *edName;
};

// The tree book's window. As the chooser of "Переместить в папку" it gives
// the folder the test sets.
class TFormTreeBookT : public TFormBaseDBGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormTreeBookT)
public:
    TFormTreeBookT(QWidget *AOwner, const QString &Section) : TFormBaseDBGrid(AOwner, Section)
    {
        for (const char *f : {"DBGridTypeZap111", "Name", "Kod"}) {
            GridColumn c;
            c.name = QString::fromLatin1(f);
            c.fieldName = c.name == QLatin1String("DBGridTypeZap111") ? QStringLiteral("TypeZap") : c.name;
            c.caption = c.fieldName;
            Grid->columns()->addColumn(c);
        }
    }
    static const QMetaObject *GetPDClass() { return &TpdFormTTree::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdFormTTreeList::staticMetaObject; }
    static bool ShowChooser(TChooseRequest &Request)
    {
        Requests.append(Request);
        if (!Answer.isValid())
            return false;
        Request.Value = Answer;
        return true;
    }
    inline static QList<TChooseRequest> Requests;
    inline static QVariant Answer;
    inline static bool WithTree = false;

    std::unique_ptr<TFormBaseParent> Parent;

protected:
    void FormShow() override
    {
        if (!Parent) {
            Parent = std::make_unique<TFormBaseParent>(this);
            Parent->DialogClass = TFormClassOf<TFormTreeDlgT>();
            Parent->ShowTree = WithTree;
        }
        TFormBaseDBGrid::FormShow();
        Parent->Attach();
    }
};

// Runs Act on the modal window that Open shows, once it is up; a window
// Act leaves open is closed (and the test fails) rather than waited for.
void withModal(const std::function<void(QWidget *)> &Act, const std::function<void()> &Open)
{
    QTimer::singleShot(0, [Act] {
        QWidget *d = QApplication::activeModalWidget();
        if (!d) {
            ADD_FAILURE() << "no modal window";
            return;
        }
        Act(d);
        QTimer::singleShot(1000, [d = QPointer<QWidget>(d)] {
            if (d && d->isVisible()) {
                ADD_FAILURE() << "the modal window stayed open";
                d->close();
            }
        });
    });
    Open();
}

void typeText(QWidget *W, const QString &Text)
{
    for (const QChar c : Text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(W, &press);
    }
}

class TreeModeTest : public ListFormsTest
{
protected:
    static void SetUpTestSuite()
    {
        ListFormsTest::SetUpTestSuite();
        static const bool registered = [] {
            RegisterPDClass<TpdFormTTree>(QStringLiteral("Дерево (тест форм)"));
            RegisterFactory<TpdFormTTreeList>();
            TSQLObjectFactory::Instance()->RegisterClasses<TpdFormTTree, TdmFormTTree>();
            formsfx::makeTables({&TpdFormTTree::staticMetaObject});
            RegisterFormClass(TFormClassOf<TFormTreeBookT>(), QStringLiteral("Дерево"));
            return true;
        }();
        Q_UNUSED(registered);
    }

    void SetUp() override
    {
        ListFormsTest::SetUp();
        exec(QStringLiteral("update formt_tree set parent_id = null"));
        exec(QStringLiteral("delete from formt_tree"));
        TFormTreeBookT::Requests.clear();
        TFormTreeBookT::Answer = QVariant();
        TFormTreeBookT::WithTree = false;
        // Склад (folder): Полка (folder): Винт; Склад: Гайка; the root: Шайба, Болт (no parent at all).
        store = node(QStringLiteral("Склад"), 0, 1, 10);
        shelf = node(QStringLiteral("Полка"), store, 1, 11);
        screw = node(QStringLiteral("Винт"), shelf, 0, 12);
        nut = node(QStringLiteral("Гайка"), store, 0, 13);
        washer = node(QStringLiteral("Шайба"), 0, 0, 14);
        bolt = node(QStringLiteral("Болт"), 0, 0, 15);
        exec(QStringLiteral("update formt_tree set parent_id = null where id = %1").arg(bolt));
        VeltraStore().AddEntry(QStringLiteral("SQL\\FORMT_TREE\\CreateTree.sql"),
                               toWin1251(QStringLiteral("begin Result := 'select id, parent_id, type_zap, name, id tov_nom_id "
                                                        "from formt_tree where type_zap = 1 order by name'; end.")));
    }

    static void exec(const QString &SQL)
    {
        QSqlQuery q(static_cast<TSDSession *>(MainSession())->DataConnection());
        q.exec(SQL);
        MainSession()->Commit();
    }
    static TObjectID node(const QString &Name, TObjectID Parent, int TypeZap, int Kod)
    {
        TpdFormTTree o(MainSession());
        o.SetName(Name);
        o.SetKod(Kod);
        o.SetParentId(Parent);
        o.SetTypeZap(TypeZap);
        o.Save();
        MainSession()->Commit();
        return o.GetID();
    }
    static TObjectID parentOf(TObjectID ID)
    {
        QSqlQuery q(static_cast<TSDSession *>(MainSession())->DataConnection());
        q.exec(QStringLiteral("select coalesce(parent_id, 0) from formt_tree where id = %1").arg(ID));
        return q.next() ? q.value(0).toLongLong() : -1;
    }

    std::unique_ptr<TFormTreeBookT> open(bool Admin = false)
    {
        if (Admin) {
            // The administrator's own records, which the node shows him.
            formsfx::login(QStringLiteral("Boss"));
            exec(QStringLiteral("update formt_tree set owner = 'Boss'"));
        }
        static int nodes = 0; // the tree keeps the nodes of earlier tests
        TpdTree *n = formsfx::addNode(QStringLiteral("Дерево %1").arg(++nodes), 9300 + nodes,
                                      QStringLiteral("TFormTreeBookT"));
        std::unique_ptr<QObject> made(TFormClassOf<TFormTreeBookT>()->CreateMDI(nullptr, n, QStringLiteral("Склад")));
        std::unique_ptr<TFormTreeBookT> w(static_cast<TFormTreeBookT *>(made.release()));
        w->resize(640, 360);
        w->show();
        QApplication::setActiveWindow(w.get());
        QApplication::processEvents();
        w->Grid->setFocus();
        return w;
    }

    static QStringList names(TFormTreeBookT *W)
    {
        QAbstractItemModel *m = W->GridModel();
        QStringList out;
        if (!m)
            return out;
        GridDataController *c = W->Grid->controller();
        const int col = c->sourceColumnOfField(QStringLiteral("Name"));
        for (int r = 0; r < c->dataRowCount(); ++r)
            out << m->index(c->sourceRowAt(r), col).data().toString();
        out.sort();
        return out;
    }
    static void focus(TFormTreeBookT *W, const QString &Name)
    {
        ASSERT_TRUE(W->LocateValue(QStringLiteral("Name"), Name)) << Name.toStdString();
    }
    static void key(TFormTreeBookT *W, int Key, Qt::KeyboardModifiers Mods = Qt::NoModifier)
    {
        W->Grid->setFocus();
        QTest::keyClick(W->Grid, Qt::Key(Key), Mods);
        QApplication::processEvents();
    }
    static QString current(TFormTreeBookT *W)
    {
        GridDataController *c = W->Grid->controller();
        const int row = c->focusedSourceRow();
        return row < 0 ? QString()
                       : W->GridModel()->index(row, c->sourceColumnOfField(QStringLiteral("Name"))).data().toString();
    }
    static void selectRow(TFormTreeBookT *W, const QString &Name)
    {
        focus(W, Name);
        key(W, Qt::Key_Space, Qt::ControlModifier);
    }

    TObjectID store = 0, shelf = 0, screw = 0, nut = 0, washer = 0, bolt = 0;
};

} // namespace

// The folder condition: a folder's records, the root's (an empty parent
// included), and in the flat mode every plain record.
TEST_F(TreeModeTest, FolderConditionOfTheRootAFolderAndTheFlatMode)
{
    auto w = open();
    TFormBaseParent *p = w->Parent.get();
    EXPECT_EQ(p->FolderCondition(), QStringLiteral(" (parent_id = 0 or parent_id is null) "));
    EXPECT_EQ(names(w.get()), (QStringList{"Болт", "Склад", "Шайба"})) << "the root lists records without a parent too";
    focus(w.get(), QStringLiteral("Склад"));
    key(w.get(), Qt::Key_Return);
    EXPECT_EQ(p->FolderCondition(), QStringLiteral(" parent_id = %1").arg(store));
    EXPECT_EQ(names(w.get()), (QStringList{"Гайка", "Полка"}));
    // Ctrl+H switches to the flat mode: every plain record, no folder; kept with the window's settings.
    key(w.get(), Qt::Key_H, Qt::ControlModifier);
    EXPECT_FALSE(p->IsParented());
    EXPECT_FALSE(p->pmIsParented->isChecked());
    EXPECT_EQ(p->FolderCondition(), QStringLiteral("(type_zap = 0 or type_zap is null)"));
    EXPECT_EQ(names(w.get()), (QStringList{"Болт", "Винт", "Гайка", "Шайба"}));
    EXPECT_EQ(w->Storage()->Value(QStringLiteral("Config\\IsParented")).toBool(), false);
    // Back in the hierarchical mode the root is shown.
    p->pmIsParented->trigger();
    EXPECT_TRUE(p->IsParented());
    EXPECT_EQ(p->CurrentFolder(), 0);
    EXPECT_EQ(names(w.get()), (QStringList{"Болт", "Склад", "Шайба"}));
    w->close();
    // The next window starts in the mode stored last.
    p->pmIsParented->trigger();
    auto again = open();
    EXPECT_EQ(names(again.get()), (QStringList{"Болт", "Винт", "Гайка", "Шайба"}));
}

// Enter and a double click open a folder, Backspace goes back up (and does
// nothing at the root) to the folder just left; the caption shows the path;
// a double click on a plain record runs the window's own handling.
TEST_F(TreeModeTest, WalkingIntoFoldersAndBack)
{
    auto w = open();
    TFormBaseParent *p = w->Parent.get();
    const QString caption = p->SavedCaption;
    EXPECT_EQ(w->windowTitle(), caption + QStringLiteral("    "));
    key(w.get(), Qt::Key_Backspace);
    EXPECT_EQ(names(w.get()), (QStringList{"Болт", "Склад", "Шайба"})) << "Backspace at the root";
    focus(w.get(), QStringLiteral("Склад"));
    key(w.get(), Qt::Key_Return);
    focus(w.get(), QStringLiteral("Полка"));
    QTest::mouseDClick(w->Grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                       w->Grid->cellRect(w->Grid->focusedRow(), 1).center());
    EXPECT_EQ(names(w.get()), QStringList{"Винт"});
    EXPECT_EQ(w->windowTitle(), caption + QStringLiteral("    \\Склад\\Полка"));
    int opened = 0;
    w->OnForm = [&] { ++opened; };
    w->aForm->setEnabled(true);
    focus(w.get(), QStringLiteral("Винт"));
    QTest::mouseDClick(w->Grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                       w->Grid->cellRect(w->Grid->focusedRow(), 1).center());
    EXPECT_EQ(opened, 1) << "a record goes to the window";
    EXPECT_EQ(names(w.get()), QStringList{"Винт"});
    key(w.get(), Qt::Key_Backspace);
    EXPECT_EQ(names(w.get()), (QStringList{"Гайка", "Полка"}));
    EXPECT_EQ(current(w.get()), QStringLiteral("Полка")) << "the folder just left is current";
    EXPECT_EQ(w->windowTitle(), caption + QStringLiteral("    \\Склад"));
    // Each list sheet keeps its own folder.
    w->ListSet->addTab(QStringLiteral("Второй"));
    w->ListSet->setCurrentIndex(1);
    w->aRefresh->trigger();
    EXPECT_EQ(names(w.get()), (QStringList{"Болт", "Склад", "Шайба"}));
    EXPECT_EQ(w->windowTitle(), caption + QStringLiteral("    "));
    w->ListSet->setCurrentIndex(0);
    w->aRefresh->trigger();
    EXPECT_EQ(names(w.get()), (QStringList{"Гайка", "Полка"}));
}

// With several records to choose, rows selected in one folder are kept when
// another is shown: the result lists the rows selected where the list is now
// first, then the kept ones; coming back, the kept rows are selected again.
// A folder cannot be selected.
TEST_F(TreeModeTest, ChoiceOfSeveralRecordsIsKeptAcrossFolders)
{
    auto w = open();
    TFormBaseParent *p = w->Parent.get();
    w->SetMultiSelect(true);
    selectRow(w.get(), QStringLiteral("Шайба"));
    selectRow(w.get(), QStringLiteral("Склад"));
    EXPECT_EQ(w->Grid->controller()->selectedCount(), 1) << "the folder stays unselected";
    focus(w.get(), QStringLiteral("Склад"));
    key(w.get(), Qt::Key_Return);
    selectRow(w.get(), QStringLiteral("Гайка"));
    EXPECT_EQ(p->SelectedValues().toList(), (QVariantList{nut, washer}));
    w->GetParams()->KeyField = QStringLiteral("ID");
    EXPECT_EQ(w->GetSelectedValues().toList(), (QVariantList{nut, washer})) << "what the chooser returns";
    key(w.get(), Qt::Key_Backspace);
    EXPECT_EQ(w->SelectedKeys(QStringLiteral("ID")), QVariantList{washer}) << "selected again where it stands";
    EXPECT_EQ(p->SelectedValues().toList(), (QVariantList{washer, nut}));
    // Nothing selected anywhere: the current row alone.
    w->Grid->controller()->clearSelection();
    p->RememberedIDs.clear();
    focus(w.get(), QStringLiteral("Болт"));
    EXPECT_EQ(p->SelectedValues().toList(), QVariantList{bolt});
}

// Insert needs the window's right to add records; it asks at the root and
// not inside a folder; the dialog's OK keeps the new record (a folder with
// "Создать папку"), Cancel takes it back.
TEST_F(TreeModeTest, InsertAndCreateFolderThroughTheDialog)
{
    ScriptedUi ui;
    {
        auto plain = open();
        plain->aInsert->trigger();
        EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Нет прав на добавление записи")});
        EXPECT_EQ(ui.questions(), QStringList());
        ui.clear();
    }
    auto w = open(true);
    const auto typeAndOk = [](QWidget *D) {
        auto *edit = D->findChild<QLineEdit *>(QStringLiteral("edName"));
        typeText(edit, QStringLiteral("Ящик"));
        QTest::mouseClick(static_cast<TFormBaseDB *>(D)->btnOk, Qt::LeftButton);
    };
    ui.answers.push_back(UiButton::No);
    w->aInsert->trigger();
    EXPECT_EQ(ui.questions(), QStringList{QStringLiteral("Вы уверены, что хотите добавить запись в корневой узел?")});
    EXPECT_EQ(names(w.get()).size(), 3);
    focus(w.get(), QStringLiteral("Склад"));
    key(w.get(), Qt::Key_Return);
    ui.clear();
    withModal(typeAndOk, [&] { w->Parent->pmAddRoute->trigger(); });
    EXPECT_EQ(ui.questions(), QStringList()) << "inside a folder nothing is asked";
    EXPECT_EQ(names(w.get()), (QStringList{"Гайка", "Полка", "Ящик"}));
    EXPECT_EQ(current(w.get()), QStringLiteral("Ящик"));
    const TObjectID box = w->Grid->controller()->keyOfSource(w->Grid->controller()->focusedSourceRow()).toLongLong();
    EXPECT_EQ(parentOf(box), store);
    TpdFormTTree saved(MainSession());
    saved.Load(box);
    EXPECT_EQ(saved.TypeZap(), 1) << "a folder";
    // Cancel: the record made for the dialog goes again.
    withModal([](QWidget *D) { static_cast<TFormBase *>(D)->CloseWith(mrCancel); }, [&] { w->aInsert->trigger(); });
    EXPECT_EQ(names(w.get()), (QStringList{"Гайка", "Полка", "Ящик"}));
    QSqlQuery q(static_cast<TSDSession *>(MainSession())->DataConnection());
    q.exec(QStringLiteral("select count(*) from formt_tree"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 7);
}

// Deleting the last record of a folder shows the folder's own level; a folder
// with records is deleted with all of them after its own question only.
TEST_F(TreeModeTest, DeletingTheLastRecordReturnsToTheParentLevel)
{
    ScriptedUi ui;
    auto w = open();
    focus(w.get(), QStringLiteral("Склад"));
    key(w.get(), Qt::Key_Return);
    focus(w.get(), QStringLiteral("Полка"));
    key(w.get(), Qt::Key_Return);
    ui.answers.push_back(UiButton::Yes);
    w->aDelete->trigger();
    EXPECT_EQ(ui.questions(), QStringList{QStringLiteral("Удалить запис(и)ь?")});
    EXPECT_EQ(names(w.get()), (QStringList{"Гайка", "Полка"})) << "the folder's own level";
    EXPECT_EQ(current(w.get()), QStringLiteral("Полка"));
    EXPECT_EQ(w->windowTitle(), w->Parent->SavedCaption + QStringLiteral("    \\Склад"));
    // A folder with records: one question, then it goes with everything in it.
    key(w.get(), Qt::Key_Backspace);
    ui.clear();
    ui.answers.push_back(UiButton::Yes);
    focus(w.get(), QStringLiteral("Склад"));
    w->aDelete->trigger();
    EXPECT_EQ(ui.questions(), QStringList{QStringLiteral("Папка не пустая. Удалить её со всем содержимым?")});
    EXPECT_EQ(names(w.get()), (QStringList{"Болт", "Шайба"}));
    EXPECT_EQ(parentOf(nut), -1) << "gone with its folder";
    EXPECT_TRUE(w->ConfirmDelete) << "the window's own question is back";
    // No: nothing goes.
    const TObjectID box = node(QStringLiteral("Ящик"), 0, 1, 20);
    node(QStringLiteral("Гвоздь"), box, 0, 21);
    w->aRefresh->trigger();
    focus(w.get(), QStringLiteral("Ящик"));
    ui.clear();
    ui.answers.push_back(UiButton::No);
    w->aDelete->trigger();
    EXPECT_EQ(names(w.get()), (QStringList{"Болт", "Шайба", "Ящик"}));
}

// Moving: into the folder chosen from the book (only folders offered), to
// the root, never into the record itself or a folder under it.
TEST_F(TreeModeTest, MovingIntoAFolderButNeverIntoItsOwnSubtree)
{
    ScriptedUi ui;
    auto w = open(true);
    TFormBaseParent *p = w->Parent.get();
    ASSERT_TRUE(p->pmAddToDefinedGroup && p->pmAddToRoute) << "an administrator moves records";
    QList<std::pair<TObjectID, TObjectID>> moved;
    p->OnMoved = [&](TObjectID NewTop, TObjectID OldTop) { moved << std::make_pair(NewTop, OldTop); };
    // Шайба into Полка.
    TFormTreeBookT::Answer = QVariant::fromValue<qint64>(shelf);
    focus(w.get(), QStringLiteral("Шайба"));
    p->pmAddToDefinedGroup->trigger();
    ASSERT_EQ(TFormTreeBookT::Requests.size(), 1);
    EXPECT_EQ(TFormTreeBookT::Requests.first().Filter, QStringLiteral(" type_zap = 1 "));
    EXPECT_FALSE(TFormTreeBookT::Requests.first().MultiSelect);
    EXPECT_EQ(parentOf(washer), shelf);
    EXPECT_EQ(names(w.get()), (QStringList{"Болт", "Склад"}));
    EXPECT_EQ(moved, (QList<std::pair<TObjectID, TObjectID>>{{store, washer}}));
    // Склад into itself, into Полка under it: refused, nothing moves.
    focus(w.get(), QStringLiteral("Склад"));
    for (const TObjectID target : {store, shelf}) {
        ui.clear();
        TFormTreeBookT::Answer = QVariant::fromValue<qint64>(target);
        p->pmAddToDefinedGroup->trigger();
        EXPECT_EQ(ui.messages(), QStringList{target == store ? QStringLiteral("Добавление записи в себя невозможно.")
                                                             : QStringLiteral("Запись нельзя подчинить ей самой или записи, подчинённой ей.")});
        EXPECT_EQ(parentOf(store), 0);
    }
    // Nothing chosen: nothing moves.
    TFormTreeBookT::Answer = QVariant();
    focus(w.get(), QStringLiteral("Болт"));
    p->pmAddToDefinedGroup->trigger();
    EXPECT_EQ(parentOf(bolt), 0);
    // Винт to the root.
    focus(w.get(), QStringLiteral("Склад"));
    key(w.get(), Qt::Key_Return);
    focus(w.get(), QStringLiteral("Полка"));
    key(w.get(), Qt::Key_Return);
    focus(w.get(), QStringLiteral("Винт"));
    moved.clear();
    p->pmAddToRoute->trigger();
    EXPECT_EQ(parentOf(screw), 0);
    EXPECT_EQ(moved, (QList<std::pair<TObjectID, TObjectID>>{{0, store}}));
}

// Folders whose stored parents run in a circle: the top folder of a moved
// record is still found and the move ends.
TEST_F(TreeModeTest, MovingOutOfFoldersThatRunInACircleEnds)
{
    ScriptedUi ui;
    const TObjectID a = node(QStringLiteral("Круг А"), 0, 1, 30);
    const TObjectID b = node(QStringLiteral("Круг Б"), a, 1, 31);
    const TObjectID leaf = node(QStringLiteral("Лист"), b, 0, 32);
    exec(QStringLiteral("update formt_tree set parent_id = %1 where id = %2").arg(b).arg(a));
    auto w = open(true);
    TFormBaseParent *p = w->Parent.get();
    p->ShowFolder(b);
    EXPECT_EQ(names(w.get()), (QStringList{"Круг А", "Лист"}));
    EXPECT_EQ(w->windowTitle(), p->SavedCaption + QStringLiteral("    \\Круг А\\Круг Б")) << "the path stops at the circle";
    TObjectID oldTop = -1;
    p->OnMoved = [&](TObjectID, TObjectID OldTop) { oldTop = OldTop; };
    focus(w.get(), QStringLiteral("Лист"));
    p->pmAddToRoute->trigger();
    EXPECT_EQ(parentOf(leaf), 0);
    EXPECT_EQ(oldTop, a);
}

// "Поиск в группах": the record of the typed code is shown in its folder;
// an unknown code says so.
TEST_F(TreeModeTest, FindInGroupsShowsTheRecordInItsFolder)
{
    ScriptedUi ui;
    auto w = open();
    const auto answer = [](const QString &Text) {
        return [Text](QWidget *D) {
            EXPECT_EQ(D->windowTitle(), QStringLiteral("Введите ключ поиска"));
            auto *edit = D->findChild<QLineEdit *>(QStringLiteral("edParam"));
            edit->setText(Text);
            static_cast<TFormBase *>(D)->CloseWith(mrOk);
        };
    };
    withModal(answer(QStringLiteral("12")), [&] { w->Parent->pmFind->trigger(); });
    EXPECT_EQ(names(w.get()), QStringList{"Винт"});
    EXPECT_EQ(current(w.get()), QStringLiteral("Винт"));
    EXPECT_EQ(w->windowTitle(), w->Parent->SavedCaption + QStringLiteral("    \\Склад\\Полка"));
    withModal(answer(QStringLiteral("999")), [&] { w->Parent->pmFind->trigger(); });
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Объект не найден.")});
}

// The tree of folders beside the list: choosing a folder shows it; a folder
// with records cannot be deleted from the tree.
TEST_F(TreeModeTest, FolderTreeBesideTheList)
{
    ScriptedUi ui;
    TFormTreeBookT::WithTree = true;
    auto w = open();
    TFormBaseParent *p = w->Parent.get();
    ASSERT_TRUE(p->FolderTree);
    EXPECT_FALSE(p->pmFind) << "no search with the tree";
    TreeListModel *m = p->FolderTree->treeModel();
    const QModelIndex storeNode = m->findNodeByData(QVariant::fromValue<qint64>(store));
    ASSERT_TRUE(storeNode.isValid());
    EXPECT_EQ(m->value(storeNode, 0).toString(), QStringLiteral("Склад"));
    const QModelIndex shelfNode = m->findNodeByData(QVariant::fromValue<qint64>(shelf));
    EXPECT_EQ(shelfNode.parent(), storeNode);
    p->FolderTree->setCurrentIndex(shelfNode);
    EXPECT_EQ(names(w.get()), QStringList{"Винт"});
    p->FolderTree->setCurrentIndex(storeNode);
    p->pmDeleteFolter->trigger();
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Папка не пустая.")});
    QTest::mouseClick(p->ButtonBack, Qt::LeftButton);
    EXPECT_EQ(names(w.get()), (QStringList{"Болт", "Склад", "Шайба"}));
    formsfx::look(w.get(), QStringLiteral("tree_mode"));
}

#include "test_tree_mode.moc"
