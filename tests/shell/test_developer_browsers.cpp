// The developers' browsers on the shared installation: the class browser with
// a class registered before its parent, the list-window catalogue opened from
// its node, the description of a class, and a window shown as designed.
#include "error_of.h"
#include "form_class_browser.h"
#include "form_veltra_objects.h"
#include "fw_pd_list_dataset.h"
#include "fw_dm_object.h"
#include "fw_main_session.h"
#include "grid_data_controller.h"
#include "grid_view.h"
#include "main_form.h"
#include "shell_fixture.h"
#include "sys_user_group.h"
#include "ui_service.h"
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>

using namespace shellfx;

class TpdBrowserParent : public TPDObject
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdBrowserParent(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}
};

class TpdBrowserChild : public TpdBrowserParent
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdBrowserChild(TFWObject *AOwner = nullptr) : TpdBrowserParent(AOwner) {}
};

// A list window whose task-tree number no node has, and which counts its showings.
class TFormBrowserProbe : public TFormBaseMDI
{
    Q_OBJECT
    VELTRA_FORM(TFormBrowserProbe)
public:
    TFormBrowserProbe(QWidget *AOwner, const QString &Section) : TFormBaseMDI(AOwner, Section) {}
    static int GetTreeNum() { return 9977; }
    static inline int Shown = 0;

protected:
    void FormShow() override
    {
        ++Shown;
        TFormBaseMDI::FormShow();
    }
};

namespace {

class DeveloperBrowsers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sharedInstallation();
        registerShellWindows();
        static bool done = false;
        if (!done) {
            done = true;
            RegisterFormClass(TFormClassOf<TFormBrowserProbe>(), QStringLiteral("Проба"));
        }
        autologin(kAdmin, kAdminPassword);
        w = std::make_unique<TMainForm>();
        ASSERT_TRUE(w->FormCreate());
        w->resize(1000, 700);
        w->show();
    }
    void TearDown() override
    {
        if (w)
            w->MdiArea->closeAllSubWindows();
        w.reset();
        logout();
        QFile::remove(sharedInstallation().exeIni());
    }
    template <class T> T *openNode(int Num)
    {
        w->OpenNodeForm(w->FindNodeByNum(Num));
        QApplication::processEvents();
        return w->MdiArea->activeSubWindow() ? qobject_cast<T *>(w->MdiArea->activeSubWindow()->widget()) : nullptr;
    }
    static QStringList names(TFormBaseCxGrid *L)
    {
        QStringList n;
        for (int i = 0; L->List && i < L->List->Count(); ++i)
            n << L->List->Items(i)->property("Name").toString();
        return n;
    }
    std::unique_ptr<TMainForm> w;
};

} // namespace

// A class registered before its parent gets the parent's row first and sits
// under it; the parent's own registration adds no second row; refreshing
// keeps the focus on the class it was on.
TEST_F(DeveloperBrowsers, TheClassBrowserPlacesAChildRegisteredBeforeItsParent)
{
    if (!FindPDClass(QStringLiteral("TpdBrowserChild"))) {
        RegisterPDClass<TpdBrowserChild>(QStringLiteral("Потомок"));
        RegisterPDClass<TpdBrowserParent>(QStringLiteral("Предок"));
    }
    auto *b = openNode<TFormClassBrowser>(6106);
    ASSERT_TRUE(b);
    int parents = 0;
    QTreeWidgetItem *child = nullptr;
    for (QTreeWidgetItemIterator it(b->tvClasses); *it; ++it) {
        parents += (*it)->text(0) == QLatin1String("TpdBrowserParent");
        if ((*it)->text(0) == QLatin1String("TpdBrowserChild"))
            child = *it;
    }
    EXPECT_EQ(parents, 1);
    ASSERT_TRUE(child);
    ASSERT_TRUE(child->parent());
    EXPECT_EQ(child->parent()->text(0), QStringLiteral("TpdBrowserParent"));
    EXPECT_EQ(child->parent()->parent()->text(0), QStringLiteral("TPDObject"));
    b->tvClasses->setCurrentItem(child);
    b->aRefresh->trigger();
    b->aRefresh->trigger();
    ASSERT_TRUE(b->tvClasses->currentItem());
    EXPECT_EQ(b->tvClasses->currentItem()->text(0), QStringLiteral("TpdBrowserChild"));
}

// The list-window browser: editing, adding and deleting do nothing; "Только
// неиспользуемые" drops the windows that nodes open; a window with a
// task-tree number that no node has cannot be opened from it.
TEST_F(DeveloperBrowsers, TheListWindowBrowserLooksOnly)
{
    auto *b = openNode<TFormVeltraMdi>(6100);
    ASSERT_TRUE(b);
    const QStringList all = names(b);
    EXPECT_TRUE(all.contains(QStringLiteral("TFormUserGroupDetails")));
    for (QAction *a : {b->aEdit, b->aInsert, b->aDelete}) {
        EXPECT_FALSE(a->isVisible());
        a->trigger();
    }
    EXPECT_EQ(names(b), all);
    b->btNotUsed->trigger();
    EXPECT_TRUE(b->btNotUsed->isChecked());
    EXPECT_FALSE(names(b).contains(QStringLiteral("TFormUserGroupDetails")));
    EXPECT_TRUE(names(b).contains(QStringLiteral("TFormBrowserProbe")));

    ASSERT_TRUE(b->LocateValue(QStringLiteral("Name"), QStringLiteral("TFormBrowserProbe")));
    EXPECT_EQ(errorOf([&] { b->aFormExecute(); }), QStringLiteral("Данной формы нет в дереве."));
    EXPECT_EQ(TFormBrowserProbe::Shown, 0);
}

// Entries without a caption or a domain class of their own are red, also
// when their domain class is TPDObject itself.
TEST_F(DeveloperBrowsers, TheCatalogueMarksIncompleteEntries)
{
    TpdVeltraObject e(MainSession());
    const struct
    {
        const char *pdClass, *info;
        bool red;
    } cases[] = {{"TpdUserGroup", "Пользователи", false}, {"TPDObject", "Подпись есть", true}, {"", "Подпись", true},
                 {"TpdUserGroup", "", true}};
    for (const auto &c : cases) {
        e.SetPDClass(QString::fromUtf8(c.pdClass));
        e.SetInfo(QString::fromUtf8(c.info));
        EXPECT_EQ(TFormVeltraObject::IsIncomplete(&e), c.red) << c.pdClass << " / " << c.info;
    }
    auto *b = openNode<TFormVeltraObject>(6104);
    ASSERT_TRUE(b);
    ASSERT_GT(b->List->Count(), 0);
    int red = 0, plain = 0;
    for (int row = 0; row < b->Grid->controller()->visibleRowCount(); ++row) {
        const int source = b->Grid->controller()->sourceRow(row);
        auto *entry = qobject_cast<TpdVeltraObject *>(b->List->Items(source));
        const bool isRed = b->Grid->cellStyle(row, 1).background == QColor(255, 0, 0);
        EXPECT_EQ(isRed, TFormVeltraObject::IsIncomplete(entry)) << entry->Name().toStdString();
        (isRed ? red : plain)++;
    }
    EXPECT_GT(red, 0);
    EXPECT_GT(plain, 0);
}

// The description of a class: from its node without a class it says so;
// asked with [class, form, number] it names all three in its caption.
TEST_F(DeveloperBrowsers, TheClassDescriptionNamesWhatItWasAskedFor)
{
    ScriptedUi ui;
    openNode<TFormVeltraPdInfo>(6113);
    EXPECT_TRUE(ui.messages().contains(QStringLiteral("Пд класс не выбран."))) << ui.messages().join('|').toStdString();

    TParamsDBGrid params;
    params.ListMode = 1;
    params.ModeValue = QVariantList{QStringLiteral("TpdUserGroup"), QStringLiteral("TFormUserGroupDetails"), 3};
    params.Session = MainSession();
    TFormVeltraPdInfo info(nullptr, QStringLiteral("DEF"));
    info.SetParams(&params);
    info.show();
    QApplication::processEvents();
    EXPECT_TRUE(info.windowTitle().startsWith(QStringLiteral("Велтра3 - описание пд-объекта: TpdUserGroup (")))
        << info.windowTitle().toStdString();
    EXPECT_TRUE(info.windowTitle().endsWith(QStringLiteral(") Форма: TFormUserGroupDetails 3")))
        << info.windowTitle().toStdString();
    ASSERT_TRUE(info.List);
    EXPECT_GT(info.List->Count(), 3);
}

// "Показать" shows a window as designed: none of its own show handling runs.
TEST_F(DeveloperBrowsers, TheFormBrowserShowsAWindowWithoutItsOwnHandlers)
{
    auto *b = openNode<TFormFormBrowser>(6109);
    ASSERT_TRUE(b);
    QTreeWidgetItem *probe = nullptr;
    for (QTreeWidgetItemIterator it(b->tvForms); *it; ++it)
        if ((*it)->text(0) == QLatin1String("TFormBrowserProbe"))
            probe = *it;
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->text(3), QStringLiteral("9977"));
    b->tvForms->setCurrentItem(probe);
    bool seen = false;
    QTimer::singleShot(0, [&seen] {
        if (auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            seen = QString::fromLatin1(modal->metaObject()->className()) == QLatin1String("TFormBrowserProbe");
            modal->reject();
        }
    });
    b->aShow->trigger();
    EXPECT_TRUE(seen);
    EXPECT_EQ(TFormBrowserProbe::Shown, 0);
}

#include "test_developer_browsers.moc"
