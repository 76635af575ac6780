// The reference-book window with a tree of groups on the test database: the
// root group of an empty book, walking the groups by tree, keys and double
// clicks, the flat mode, records dropped on the tree, a group that is no
// choice, new rows and groups, deleting a group; and the style window.
#include "form_base_spr.h"
#include "form_base_style.h"
#include "form_params.h"
#include "form_registry.h"
#include "forms_fixture.h"
#include "fw_main_session.h"
#include "fw_pd_list_dataset.h"
#include "fw_sd_session.h"
#include "grid_view.h"
#include "refbooks_constants.h"
#include "sprstd_pd_object_parent.h"
#include "sys_tree.h"
#include "tree_list.h"
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <memory>

// Goods grouped in a tree: a named record with a code.
class TpdFormTGroup : public TpdObjectParented
{
    Q_OBJECT
    V_INT(Kod)
public:
    Q_INVOKABLE explicit TpdFormTGroup(TFWObject *AOwner = nullptr) : TpdObjectParented(AOwner) {}
    QString KodFieldName() const override { return QStringLiteral("Kod"); }
};

class TpdFormTGroupList : public TPDListT<TpdFormTGroup>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFormTGroupList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};

class TdmFormTGroup : public TSQLObject3, public IDMObjectParented
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFormTGroup(TDMSession *Session) : TSQLObject3(Session)
    {
        const QMetaObject *c = &TpdFormTGroup::staticMetaObject;
        MapProperty(c, QStringLiteral("Name"), 0, 100, QString(), QStringLiteral("name"));
        MapProperty(c, QStringLiteral("TypeZap"), 0, 0, QString(), QStringLiteral("type_zap"));
        MapProperty(c, QStringLiteral("ParentId"), 0, 0, QString(), QStringLiteral("parent_id"));
        MapProperty(c, QStringLiteral("Kod"), 0, 9, QString(), QStringLiteral("kod"));
        MapProperty(c, QStringLiteral("Owner"), 0, 30, QString(), QStringLiteral("owner"));
        MapProperty(c, QStringLiteral("ChangeTime"), 0, 0, QString(), QStringLiteral("changetime"));
    }
    void GetTableName(QString &Name) const override { Name = QStringLiteral("FORMT_GROUP"); }
    void SelectChildren(const QString &Filter, TObjectID ParentID) override
    {
        const QString parent = ParentID == 0 ? QStringLiteral("(parent_id = 0 or parent_id is null)")
                                             : QStringLiteral("parent_id = %1").arg(ParentID);
        RunSQL(SelectSQL() + QStringLiteral(" where ") + parent +
                   (Filter.isEmpty() ? QString() : QStringLiteral(" and (") + Filter + QLatin1Char(')')),
               nullptr, QStringLiteral("SelectChildren"));
    }
    void SelectFolders(const QString &Filter) override
    {
        RunSQL(SelectSQL() + QStringLiteral(" where type_zap = 1") +
                   (Filter.isEmpty() ? QString() : QStringLiteral(" and (") + Filter + QLatin1Char(')')),
               nullptr, QStringLiteral("SelectFolders"));
    }
};

namespace {

class TFormSprT : public TFormBaseSpr
{
    Q_OBJECT
    VELTRA_FORM(TFormSprT)
public:
    TFormSprT(QWidget *AOwner, const QString &Section) : TFormBaseSpr(AOwner, Section) {}
    static const QMetaObject *GetPDClass() { return &TpdFormTGroup::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdFormTGroupList::staticMetaObject; }
    bool RootGroupHasKod() override { return true; }
};

class SprBaseTest : public ListFormsTest
{
protected:
    static void SetUpTestSuite()
    {
        ListFormsTest::SetUpTestSuite();
        static const bool registered = [] {
            RegisterPDClass<TpdFormTGroup>(QStringLiteral("Группы (тест форм)"));
            RegisterFactory<TpdFormTGroupList>();
            TSQLObjectFactory::Instance()->RegisterClasses<TpdFormTGroup, TdmFormTGroup>();
            formsfx::makeTables({&TpdFormTGroup::staticMetaObject});
            return true;
        }();
        Q_UNUSED(registered);
    }

    void SetUp() override
    {
        ListFormsTest::SetUp();
        // The administrator keeps the book: he may add rows on any node.
        formsfx::login(QStringLiteral("Boss"));
        exec(QStringLiteral("update formt_group set parent_id = null"));
        exec(QStringLiteral("delete from formt_group"));
    }

    static void exec(const QString &SQL)
    {
        QSqlQuery q(static_cast<TSDSession *>(MainSession())->DataConnection());
        q.exec(SQL);
        MainSession()->Commit();
    }
    static QVariant value(const QString &SQL)
    {
        std::unique_ptr<TSDSession> s(formsfx::connect());
        QSqlQuery q(s->DataConnection());
        q.exec(SQL);
        const QVariant v = q.next() ? q.value(0) : QVariant();
        s->Rollback();
        return v;
    }
    static TObjectID record(const QString &Name, TObjectID Parent, int TypeZap, int Kod = 0)
    {
        TpdFormTGroup o(MainSession());
        o.SetName(Name);
        o.SetParentId(Parent);
        o.SetTypeZap(TypeZap);
        o.SetKod(Kod);
        o.Save();
        MainSession()->Commit();
        return o.GetID();
    }
    // Товары: Крепёж (Мелочь: -; Болт, Гайка), Клей.
    void goods()
    {
        root = record(QStringLiteral("Товары"), 0, 1, 1);
        fasteners = record(QStringLiteral("Крепёж"), root, 1);
        small = record(QStringLiteral("Мелочь"), fasteners, 1);
        bolt = record(QStringLiteral("Болт"), fasteners, 0);
        nut = record(QStringLiteral("Гайка"), fasteners, 0);
        glue = record(QStringLiteral("Клей"), root, 0);
    }

    std::unique_ptr<TFormSprT> open()
    {
        static int nodes = 0;
        TpdTree *n = formsfx::addNode(QStringLiteral("Товары %1").arg(++nodes), 9400 + nodes, QStringLiteral("TFormSprT"));
        std::unique_ptr<QObject> made(TFormClassOf<TFormSprT>()->CreateMDI(nullptr, n, QStringLiteral("Товары")));
        std::unique_ptr<TFormSprT> w(static_cast<TFormSprT *>(made.release()));
        w->setWindowTitle(QStringLiteral("Товары")); // as the main window names its child windows
        w->resize(700, 360);
        w->show();
        QApplication::setActiveWindow(w.get());
        QApplication::processEvents();
        return w;
    }

    // The names in the list, in its order.
    static QStringList names(TFormSprT *W)
    {
        QStringList out;
        QAbstractItemModel *m = W->GridModel();
        GridDataController *c = W->Grid->controller();
        const int col = c->sourceColumnOfField(QStringLiteral("NAME"));
        for (int r = 0; m && r < c->dataRowCount(); ++r)
            out << m->index(c->sourceRowAt(r), col).data().toString();
        return out;
    }
    static void focus(TFormSprT *W, const QString &Name)
    {
        ASSERT_TRUE(W->LocateValue(QStringLiteral("Name"), Name)) << Name.toStdString();
        W->Grid->setFocus();
    }
    static void key(TFormSprT *W, int Key, Qt::KeyboardModifiers Mods = Qt::NoModifier)
    {
        W->Grid->setFocus();
        QTest::keyClick(W->Grid, Qt::Key(Key), Mods);
        QApplication::processEvents();
    }
    static void clickTree(TFormSprT *W, TObjectID Group)
    {
        const QModelIndex node = W->dxDBTree->treeModel()->findNodeByData(QVariant::fromValue<qint64>(Group));
        ASSERT_TRUE(node.isValid());
        W->dxDBTree->scrollTo(node);
        const QRect r = W->dxDBTree->visualRect(node);
        QTest::mouseClick(W->dxDBTree->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(r.left() + 8, r.center().y()));
        QApplication::processEvents();
    }

    TObjectID root = 0, fasteners = 0, small = 0, bolt = 0, nut = 0, glue = 0;
};

} // namespace

// A book without any group gets its root group, named after the window, with
// the code 1; it is made once.
TEST_F(SprBaseTest, AnEmptyBookGetsItsRootGroupNamedAfterTheWindow)
{
    {
        auto w = open();
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Товары"));
        EXPECT_EQ(w->dxDBTree->treeModel()->nodeCount(), 1);
        w->close();
    }
    EXPECT_EQ(value(QStringLiteral("select count(*) from formt_group")).toInt(), 1) << "saved and committed";
    EXPECT_EQ(value(QStringLiteral("select name || ':' || cast(kod as integer) || ':' || cast(type_zap as integer) from formt_group")).toString(),
              QStringLiteral("Товары:1:1"));
    auto again = open();
    EXPECT_EQ(value(QStringLiteral("select count(*) from formt_group")).toInt(), 1);
}

// The tree chooses the group the list shows, groups first; Enter (and
// Ctrl+Down) on a group opens it, Backspace (and Ctrl+Up) goes up to the group
// just left and at a top group changes nothing; the flat mode lists every
// record, and back in the hierarchical mode the tree is on the record's group.
TEST_F(SprBaseTest, TreeKeysAndFlatModeWalkTheGroups)
{
    goods();
    auto w = open();
    EXPECT_EQ(w->dxDBTree->treeModel()->nodeCount(), 3);
    clickTree(w.get(), root);
    EXPECT_EQ(w->GroupID, root);
    EXPECT_EQ(names(w.get()), (QStringList{"Крепёж", "Клей"}));
    focus(w.get(), QStringLiteral("Крепёж"));
    key(w.get(), Qt::Key_Return);
    EXPECT_EQ(w->TreeGroup(), fasteners);
    EXPECT_EQ(names(w.get()).first(), QStringLiteral("Мелочь")) << "groups first";
    EXPECT_EQ(names(w.get()).size(), 3);
    key(w.get(), Qt::Key_Backspace);
    EXPECT_EQ(w->TreeGroup(), root);
    EXPECT_EQ(w->CurrentObject()->GetID(), fasteners) << "the group just left is current";
    key(w.get(), Qt::Key_Backspace);
    EXPECT_EQ(w->TreeGroup(), root) << "a top group: the view stays";
    EXPECT_EQ(names(w.get()), (QStringList{"Крепёж", "Клей"}));
    focus(w.get(), QStringLiteral("Крепёж"));
    key(w.get(), Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(w->TreeGroup(), fasteners);
    key(w.get(), Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(w->TreeGroup(), root);

    // Ctrl+I: every record; back, the tree goes to the current record's group.
    key(w.get(), Qt::Key_I, Qt::ControlModifier);
    EXPECT_FALSE(w->TreeMode);
    EXPECT_EQ(names(w.get()).size(), 6);
    focus(w.get(), QStringLiteral("Гайка"));
    w->pmTreeMode->trigger();
    EXPECT_TRUE(w->TreeMode);
    EXPECT_EQ(w->TreeGroup(), fasteners);
    EXPECT_EQ(w->CurrentObject()->GetID(), nut);
}

// Records dragged from the list and dropped on the tree go into the group
// dropped on (the tree's current group then), several at once, committed.
TEST_F(SprBaseTest, RecordsDroppedOnTheTreeMoveIntoTheGroup)
{
    goods();
    auto w = open();
    clickTree(w.get(), fasteners);
    w->SetMultiSelect(true);
    for (const char *name : {"Болт", "Гайка"}) {
        focus(w.get(), QString::fromUtf8(name));
        key(w.get(), Qt::Key_Space, Qt::ControlModifier);
    }
    std::unique_ptr<QMimeData> data(w->DragData());
    EXPECT_EQ(w->DraggedIDs, (QStringList{QString::number(nut), QString::number(bolt)})) << "the last selected first";
    const QModelIndex target = w->dxDBTree->treeModel()->findNodeByData(QVariant::fromValue<qint64>(small));
    w->dxDBTree->scrollTo(target);
    const QRect r = w->dxDBTree->visualRect(target);
    const QPoint at(r.left() + 8, r.center().y());
    QDragEnterEvent enter(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w->dxDBTree->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted()) << "the tree takes every drop";
    QDropEvent drop(QPointF(at), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w->dxDBTree->viewport(), &drop);
    EXPECT_EQ(w->TreeGroup(), small);
    for (const TObjectID id : {bolt, nut})
        EXPECT_EQ(value(QStringLiteral("select parent_id from formt_group where id = %1").arg(id)).toLongLong(), small);
    EXPECT_EQ(names(w.get()), (QStringList{"Болт", "Гайка"}));
    // Something that is not records of the list moves nothing.
    QMimeData other;
    other.setText(QString::number(glue));
    QDropEvent foreign(QPointF(at), Qt::MoveAction, &other, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w->dxDBTree->viewport(), &foreign);
    EXPECT_EQ(value(QStringLiteral("select parent_id from formt_group where id = %1").arg(glue)).toLongLong(), root);
}

// A chooser of one record: OK on a group keeps the window open with the list
// focused; OK on a record chooses it.
TEST_F(SprBaseTest, OkOnAGroupIsNoChoice)
{
    goods();
    TParamsDBGrid params;
    params.KeyField = QStringLiteral("ID");
    TFormSprT w(nullptr, QStringLiteral("DEF"));
    w.SetParams(&params);
    w.resize(700, 360);
    w.show();
    QApplication::setActiveWindow(&w);
    QApplication::processEvents();
    clickTree(&w, fasteners);
    focus(&w, QStringLiteral("Мелочь"));
    QTest::mouseClick(w.btnOk, Qt::LeftButton);
    EXPECT_TRUE(w.isVisible()) << "a group is no choice";
    focus(&w, QStringLiteral("Болт"));
    QTest::mouseClick(w.btnOk, Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.ModalResult(), int(mrOk));
    EXPECT_EQ(w.GetSelectedValues().toLongLong(), bolt);
}

// "Добавить группу" and insert add rows to the group shown, a group or a
// record; a new group appears in the tree. A group with records is deleted
// after its own question, and the tree loses it.
TEST_F(SprBaseTest, NewRowsGoIntoTheGroupShownAndGroupsIntoTheTree)
{
    ScriptedUi ui;
    goods();
    auto w = open();
    clickTree(w.get(), fasteners);
    w->aInsertGroup->trigger();
    ASSERT_TRUE(w->FDataset->Editing());
    w->FDataset->FieldByName(QStringLiteral("Name"))->SetValue(QStringLiteral("Шурупы"));
    w->aSave->trigger();
    const TObjectID screws = value(QStringLiteral("select id from formt_group where name = 'Шурупы'")).toLongLong();
    ASSERT_NE(screws, 0);
    EXPECT_EQ(value(QStringLiteral("select type_zap from formt_group where id = %1").arg(screws)).toInt(), 1);
    EXPECT_EQ(value(QStringLiteral("select parent_id from formt_group where id = %1").arg(screws)).toLongLong(), fasteners);
    EXPECT_TRUE(w->dxDBTree->treeModel()->findNodeByData(QVariant::fromValue<qint64>(screws)).isValid());
    EXPECT_EQ(w->TreeGroup(), fasteners) << "the tree stays on its group";
    w->aInsert->trigger();
    w->FDataset->FieldByName(QStringLiteral("Name"))->SetValue(QStringLiteral("Шайба"));
    w->aSave->trigger();
    EXPECT_EQ(value(QStringLiteral("select cast(coalesce(type_zap, 0) as integer) || ':' || parent_id from formt_group where name = 'Шайба'"))
                  .toString(),
              QStringLiteral("0:%1").arg(fasteners));

    // Крепёж with everything in it.
    clickTree(w.get(), root);
    focus(w.get(), QStringLiteral("Крепёж"));
    ui.answers.push_back(UiButton::Yes);
    w->aDelete->trigger();
    EXPECT_EQ(ui.questions(), QStringList{QStringLiteral("Папка не пустая. Удалить её со всем содержимым?")});
    EXPECT_EQ(value(QStringLiteral("select count(*) from formt_group")).toInt(), 2);
    EXPECT_EQ(w->dxDBTree->treeModel()->nodeCount(), 1);
    EXPECT_EQ(names(w.get()), QStringList{"Клей"});
    formsfx::look(w.get(), QStringLiteral("spr_base"));
}

// The style window starts on the stored style and stores the chosen one;
// without a chosen style there is nothing to store (never -1).
TEST_F(SprBaseTest, StyleWindowStoresTheChosenStyle)
{
    formsfx::setConstant(QStringLiteral("STYLE_CONTROLLER"), QStringLiteral("2"));
    {
        TFormStyleConroller w(nullptr, QStringLiteral("DEF"));
        w.show();
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Настройка стилей"));
        EXPECT_EQ(w.cbStyleController->currentText(), QStringLiteral("Градиент"));
        w.cbStyleController->setFocus();
        QTest::keyClick(w.cbStyleController, Qt::Key_Down);
        EXPECT_EQ(w.cbStyleController->currentText(), QStringLiteral("Real"));
        QTest::mouseClick(w.BitBtn1, Qt::LeftButton);
        EXPECT_FALSE(w.isVisible());
    }
    EXPECT_EQ(value(QStringLiteral("select fvalue from constants where kod = 'STYLE_CONTROLLER' and indication = 0")),
              QStringLiteral("3"));
    TFormStyleConroller w(nullptr, QStringLiteral("DEF"));
    w.show();
    w.cbStyleController->setCurrentIndex(-1);
    EXPECT_FALSE(w.BitBtn1->isEnabled());
    w.BitBtn1Click();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(GetStyleController(), 3);
    QTest::mouseClick(w.BitBtn2, Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
    formsfx::setConstant(QStringLiteral("STYLE_CONTROLLER"), QString());
}

#include "test_spr_base.moc"
