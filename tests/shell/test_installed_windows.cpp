// Windows of the program as an administrator of a new installation meets
// them, driven from the main window by key and action on the database of a
// first start: the task-tree node's properties, the counterparty dialog's
// groups, typed texts over a field's limit, the rate list after an added
// rate, and stored grid layouts of another revision of a window.
#include "form_base_cx_operations_dlg.h"
#include "form_base_cxgrid.h"
#include "form_settings.h"
#include "form_tree_dlg.h"
#include "form_veltra_objects.h"
#include "fw_main_session.h"
#include "fw_sd_session.h"
#include "grid_data_controller.h"
#include "grid_view.h"
#include "login_frames.h"
#include "main_form.h"
#include "modal_driver.h"
#include "qdl_controls.h"
#include "shell_first_start.h"
#include "shell_fixture.h"
#include "sprstd_currency_kurs.h"
#include "sprstd_currency_kurs_day_add_dlg.h"
#include "sprstd_employes.h"
#include "sprstd_employes_dlg.h"
#include "sprstd_form_org.h"
#include "sprstd_form_org_dlg.h"
#include "sys_tree.h"
#include "ui_service.h"
#include "utf8_text.h"
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>
#include <memory>

using namespace shellfx;

namespace {

std::unique_ptr<TSDSession> otherSession()
{
    return std::unique_ptr<TSDSession>(OpenFirebirdSession(TFrameSDIBLogin::OfferedDatabase(), ReadDbAccount()));
}

// One value as another user's program reads it.
QVariant stored(const QString &Sql)
{
    auto s = otherSession();
    QSqlQuery q(s->DataConnection());
    if (!q.exec(Sql) || !q.next()) {
        ADD_FAILURE() << Sql.toStdString() << " " << q.lastError().text().toStdString();
        return QVariant();
    }
    return q.value(0);
}

void exec(const QString &Sql)
{
    auto s = otherSession();
    QSqlQuery q(s->DataConnection());
    ASSERT_TRUE(q.exec(Sql)) << Sql.toStdString() << " " << q.lastError().text().toStdString();
    s->Commit();
}

class InstalledWindows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sharedInstallation();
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
    QTreeWidgetItem *treeItem(const std::function<bool(TpdTree *)> &Is)
    {
        for (QTreeWidgetItemIterator it(w->TreeView); *it; ++it)
            if (TpdTree *n = w->NodeOf(*it); n && Is(n))
                return *it;
        return nullptr;
    }
    // A key on a widget of the main window, which is made active again first.
    void key(QWidget *Target, int Key)
    {
        QApplication::setActiveWindow(w.get());
        Target->setFocus();
        QTest::keyClick(Target, Qt::Key(Key));
        QCoreApplication::processEvents();
    }
    // Opens the node of the number by Enter on its row of the task tree.
    template <class W> W *open(qint64 Num)
    {
        QTreeWidgetItem *item = treeItem([Num](TpdTree *n) { return n->Num() == Num; });
        EXPECT_TRUE(item) << Num;
        if (!item)
            return nullptr;
        w->TreeView->setCurrentItem(item);
        key(w->TreeView, Qt::Key_Return);
        QMdiSubWindow *sub = w->MdiArea->activeSubWindow();
        return sub ? qobject_cast<W *>(sub->widget()) : nullptr;
    }

    std::unique_ptr<TMainForm> w;
};

} // namespace

// The node's properties dialog shows and keeps every property of the node:
// module (in lower case), window class, column settings file, filters,
// weight, state, links and the two switches; "Название" takes number,
// module, class and caption from the catalogue of windows, "Состояние" a
// record state of the node's number, the file button a ".column" file.
TEST_F(InstalledWindows, NodeDialogKeepsEveryPropertyOfTheNode)
{
    exec(QStringLiteral("insert into tree (tree_id, parent_id, name, num, icon_id, forder, is_clone, show_toolbar) "
                        "values (-77, -1, 'Проба', 0, 2, 50, 0, 0)"));
    const TObjectID state = stored(QStringLiteral("select min(flow_condition_id) from flow_condition")).toLongLong();
    ASSERT_NE(state, 0) << "the first start loads the record states";
    w->LoadTaskTree(-77);
    QTreeWidgetItem *item = treeItem([](TpdTree *n) { return n->GetID() == -77; });
    ASSERT_TRUE(item);
    w->TreeView->setCurrentItem(item);

    ScriptedUi ui;
    ui.files = {QStringLiteral("/opt/reports/FormSettings/Orders.column")};
    bool seen = false;
    testfx::driveModal<TFormTreeDlg>([&](TFormTreeDlg &d) {
        seen = true;
        EXPECT_EQ(d.edID->text(), QStringLiteral("-77"));
        EXPECT_FALSE(d.lbTitle->text().isEmpty()) << "the icon's description is the title";
        // The catalogue of windows opens as the chooser; the user takes the departments' window.
        testfx::driveModal<TFormVeltraMdi>([](TFormVeltraMdi &book) {
            ASSERT_TRUE(book.LocateValue(QStringLiteral("Name"), QStringLiteral("TFormPdr")));
            GridView *g = book.Grid;
            QTest::mouseDClick(g->viewport(), Qt::LeftButton, Qt::NoModifier,
                               g->cellRect(g->focusedRow(), g->columns()->indexOf(QStringLiteral("Name"))).center());
        });
        QTest::mouseClick(d.btName, Qt::LeftButton);
        EXPECT_EQ(d.edNum->text(), QStringLiteral("6002"));
        EXPECT_EQ(d.edDll->text(), QStringLiteral("sprstd_.bpl"));
        EXPECT_EQ(d.edForm->text(), QStringLiteral("TFormPdr"));
        EXPECT_EQ(d.edName->text(), S("Подразделения"));

        d.edDll->clear();
        d.edDll->setFocus();
        QTest::keyClicks(d.edDll, QStringLiteral("SPRSTD"));
        EXPECT_EQ(d.edDll->text(), QStringLiteral("sprstd"));
        QTest::mouseClick(d.btFormSettings, Qt::LeftButton);
        EXPECT_EQ(d.edFormSettings->text(), QStringLiteral("Orders"));
        ui.choices = {QVariant::fromValue<qint64>(state)};
        QTest::mouseClick(d.btCondition, Qt::LeftButton);
        ASSERT_FALSE(ui.chooserCalls.isEmpty());
        EXPECT_EQ(ui.chooserCalls.last().book, 1030);
        EXPECT_EQ(ui.chooserCalls.last().modeValue, (QVariantList{QVariant::fromValue<qint64>(6002), 0, 0}));
        EXPECT_FALSE(d.edCondition->text().isEmpty());
        for (auto [edit, text] : {std::pair{d.edFilterName, QStringLiteral("Ф1")}, {d.edFilterSQL, QStringLiteral("org_id = 7")},
                                  {d.edOrder, QStringLiteral("2,5")}, {d.edSyncURL, QStringLiteral("http://sync/x")},
                                  {d.edHelpURL, QStringLiteral("http://help/x")}}) {
            // Typed as a user types it; QTest sends no keys of Cyrillic letters.
            edit->clear();
            edit->setFocus();
            edit->insert(text);
        }
        // Two clicks in a row at the same spot would make a double click: the second switch by its key.
        QTest::mouseClick(d.cbShowToolbar, Qt::LeftButton);
        d.cbIsClone->setFocus();
        QTest::keyClick(d.cbIsClone, Qt::Key_Space);
        QTest::mouseClick(d.btOK, Qt::LeftButton);
    });
    w->miTreeProperties->trigger();
    EXPECT_TRUE(seen);
    const QString row = QStringLiteral("from tree where tree_id = -77");
    EXPECT_EQ(stored(QStringLiteral("select num ") + row).toLongLong(), 6002);
    EXPECT_EQ(stored(QStringLiteral("select name ") + row).toString(), S("Подразделения"));
    EXPECT_EQ(stored(QStringLiteral("select dll ") + row).toString(), QStringLiteral("sprstd"));
    EXPECT_EQ(stored(QStringLiteral("select form ") + row).toString(), QStringLiteral("TFormPdr"));
    EXPECT_EQ(stored(QStringLiteral("select formsettings ") + row).toString(), QStringLiteral("Orders"));
    EXPECT_EQ(stored(QStringLiteral("select filter_name ") + row).toString(), S("Ф1"));
    EXPECT_EQ(stored(QStringLiteral("select filter_sql ") + row).toString(), QStringLiteral("org_id = 7"));
    EXPECT_DOUBLE_EQ(stored(QStringLiteral("select forder ") + row).toDouble(), 2.5);
    EXPECT_EQ(stored(QStringLiteral("select condition_id ") + row).toLongLong(), state);
    EXPECT_EQ(stored(QStringLiteral("select sync_url ") + row).toString(), QStringLiteral("http://sync/x"));
    EXPECT_EQ(stored(QStringLiteral("select help_url ") + row).toString(), QStringLiteral("http://help/x"));
    EXPECT_EQ(stored(QStringLiteral("select show_toolbar ") + row).toInt(), 1);
    EXPECT_EQ(stored(QStringLiteral("select is_clone ") + row).toInt(), 1);
    exec(QStringLiteral("delete from tree where tree_id = -77"));
}

// A first start gives the organisation tree its root, so a new counterparty
// has a group to belong to; a new one that comes with more than two links
// opens on the third page.
TEST_F(InstalledWindows, CounterpartyDialogOfANewInstallationHasTheRootGroup)
{
    EXPECT_EQ(stored(QStringLiteral("select count(*) from org_tree where parent_id is null")).toInt(), 1);
    auto *list = open<TFormOrg>(6001);
    ASSERT_TRUE(list);
    bool seen = false;
    testfx::driveModal<TFormOrgDlg>([&](TFormOrgDlg &d) {
        seen = true;
        ASSERT_EQ(d.dxTreeListInclude->topLevelItemCount(), 1);
        QTreeWidgetItem *root = d.dxTreeListInclude->topLevelItem(0);
        EXPECT_EQ(root->text(0), S("Контрагенты"));
        EXPECT_EQ(root->checkState(1), Qt::Checked);
        EXPECT_EQ(d.PageControlLine->currentIndex(), 0);
        ScriptedUi close;
        close.answers = {UiButton::No};
        QTest::mouseClick(d.btnCancel, Qt::LeftButton);
    });
    list->aInsert->trigger();
    EXPECT_TRUE(seen);

    // Another part of the program links the new organisation to two groups as it is made.
    exec(QStringLiteral("insert into org_tree (id, parent_id, name) select -61, id, 'Арендаторы' from org_tree "
                        "where parent_id is null"));
    exec(QStringLiteral("insert into org_tree (id, parent_id, name) values (-62, -61, 'Офисы')"));
    list->Dialogs()->Ops()->OnNewObject = [](TPDObject *Org) {
        Org->SetModified(true);
        Org->Save();
        for (qint64 group : {-61, -62}) {
            QSqlQuery q(static_cast<TSDSession *>(Org->Session())->DataConnection());
            ASSERT_TRUE(q.exec(QStringLiteral("insert into org_tree_ref (id, org_id, tree_id) values (%1, %2, %3)")
                                   .arg(group - 100)
                                   .arg(Org->GetID())
                                   .arg(group)));
        }
    };
    seen = false;
    testfx::driveModal<TFormOrgDlg>([&](TFormOrgDlg &d) {
        seen = true;
        EXPECT_EQ(d.PageControlLine->currentWidget(), d.TabSheetType);
        ScriptedUi close;
        close.answers = {UiButton::No};
        QTest::mouseClick(d.btnCancel, Qt::LeftButton);
    });
    list->aInsert->trigger();
    EXPECT_TRUE(seen);
    list->Dialogs()->Ops()->OnNewObject = nullptr;
    MainSession()->Rollback();
    exec(QStringLiteral("delete from org_tree_ref where tree_id in (-62, -61)"));
    exec(QStringLiteral("delete from org_tree where id = -62"));
    exec(QStringLiteral("delete from org_tree where id = -61"));
}

// A text longer than its column: typed into a picker it is told by the
// script's field and its limit instead of the database error window; typed into a dialog
// field it is told before the dialog closes, field and limit as saving tells
// them, and the dialog stays to be corrected.
TEST_F(InstalledWindows, TypedTextOverItsLimitNamesTheFieldAndTheLimit)
{
    exec(QStringLiteral("insert into people (id, name, surname) values (-9, 'ЯКОВЛЕВ', 'ЯКОВЛЕВ')"));
    exec(QStringLiteral("insert into employes (id, people_id, tabnum) values (-9, -9, '9')"));
    ScriptedUi ui;
    TParamsCxGrid params;
    params.Session = MainSession();
    params.Tree = FindRefBookNode(6039);
    params.ListMode = 8;
    params.ModeValue = QString(300, QChar(0x042F));
    TFormEmployesq picker(nullptr, QStringLiteral("DEF"));
    picker.SetParams(&params);
    picker.show();
    QApplication::processEvents();
    EXPECT_EQ(ui.messages(), QStringList{S("Слишком длинное значение поля «aName»: символов 300, а допустимо не более 250. "
                                           "Сократите значение.")});
    picker.close();
    ui.clear();

    auto *list = open<TFormEmployesq>(6039);
    ASSERT_TRUE(list);
    bool seen = false;
    testfx::driveModal<TFormEmployesDlg>([&](TFormEmployesDlg &d) {
        seen = true;
        d.edSurname->setFocus();
        QTest::keyClicks(d.edSurname, QStringLiteral("Petrov"));
        d.edTabNum->setFocus();
        QTest::keyClicks(d.edTabNum, QString(25, QLatin1Char('7')));
        QTest::mouseClick(d.btnOk, Qt::LeftButton);
        EXPECT_TRUE(d.isVisible()) << "the dialog stays to be corrected";
        EXPECT_EQ(ui.messages(), QStringList{S("Слишком длинное значение поля «TabNum» (Сотрудник): символов 25, "
                                               "а допустимо не более 20. Сократите значение.")});
        ui.answers = {UiButton::No};
        QTest::mouseClick(d.btnCancel, Qt::LeftButton);
    });
    list->aInsert->trigger();
    EXPECT_TRUE(seen);
    MainSession()->Rollback();
    EXPECT_EQ(stored(QStringLiteral("select count(*) from employes")).toInt(), 1);
    exec(QStringLiteral("delete from employes where id = -9"));
    exec(QStringLiteral("delete from people where id = -9"));
}

// The rate list: "Добавить" opens the day's entry; after OK the cursor stands
// on the rate added. The list saves no rows, so it offers no "Сохранить".
TEST_F(InstalledWindows, RateListGoesToTheAddedRateAndOffersNoSave)
{
    exec(QStringLiteral("insert into currency (currency_id, kod, name, is_model, koef) values (-5, 'EUR', 'Евро', 1, 1)"));
    exec(QStringLiteral("insert into currency (currency_id, kod, name, is_model, koef) values (-6, 'USD', 'Доллар', 1, 1)"));
    auto *list = open<TFormCurrencyKurs>(6024);
    ASSERT_TRUE(list);
    EXPECT_FALSE(list->aSave->isVisible());
    auto *save = list->findChild<QToolButton *>(QStringLiteral("qdlSave"));
    EXPECT_TRUE(!save || !save->isVisibleTo(list));

    ScriptedUi ui;
    testfx::driveModal<TFormCurrencyKursDayAdd>([](TFormCurrencyKursDayAdd &d) {
        // The second currency's rate is typed; the first is left at 0.
        GridView *g = d.Grid;
        const int kurs = g->columns()->indexOf(QStringLiteral("Kurs"));
        const int usd = g->controller()->findSourceRow(QStringLiteral("CurrencyKod"), QStringLiteral("USD"), false, false);
        ASSERT_GE(usd, 0);
        g->controller()->locateSourceRow(usd);
        g->setFocusedColumn(kurs);
        g->setFocus();
        QTest::keyClicks(g, QStringLiteral("92"));
        QTest::keyClick(g, Qt::Key_Return);
        QTest::mouseClick(d.btnOk, Qt::LeftButton);
    });
    list->aInsert->trigger();
    const TObjectID added = stored(QStringLiteral("select max(id) from currency_kurs where currency_id = -6")).toLongLong();
    ASSERT_NE(added, 0);
    auto *current = qobject_cast<TpdCurrencyKurs *>(list->CurrentObject());
    ASSERT_TRUE(current);
    EXPECT_EQ(current->GetID(), added);
    list->close();
    exec(QStringLiteral("delete from currency_kurs where currency_id in (-5, -6)"));
    exec(QStringLiteral("delete from currency where currency_id in (-5, -6)"));
}

// A grid layout the user stored belongs to the revision of the window it was
// stored by: the same revision restores it, another one starts over from the
// designed layout (and keeps the sheets).
TEST_F(InstalledWindows, StoredLayoutsOfAnotherRevisionAreDropped)
{
    auto widthOfName = [](TFormBaseCxGrid *W) {
        return W->Grid->columns()->at(W->Grid->columns()->indexOf(QStringLiteral("Name"))).width;
    };
    auto *list = open<TFormEmployesq>(6039);
    ASSERT_TRUE(list);
    const int designed = widthOfName(list);
    list->Grid->columns()->edit(list->Grid->columns()->indexOf(QStringLiteral("Name"))).width = designed + 77;
    w->MdiArea->closeAllSubWindows();
    QApplication::processEvents();
    const QString folder = GetFormSettingsFile(QStringLiteral("TFormEmployesq"), QString());
    QStringList layouts = QDir(folder).entryList({QStringLiteral("*.grid")});
    layouts.removeAll(QStringLiteral("tab_captions.grid"));
    ASSERT_FALSE(layouts.isEmpty()) << "closing stores the layout";

    list = open<TFormEmployesq>(6039);
    ASSERT_TRUE(list);
    EXPECT_EQ(widthOfName(list), designed + 77) << "the same revision restores the layout";
    w->MdiArea->closeAllSubWindows();
    QApplication::processEvents();

    // As an older program stored it.
    TFormStorage(FormRegistryRoot() + QStringLiteral("\\TFormEmployesq"))
        .SetValue(QStringLiteral("Layout\\Version"), QStringLiteral("1.3 1.0 1.1"));
    list = open<TFormEmployesq>(6039);
    ASSERT_TRUE(list);
    EXPECT_NE(widthOfName(list), designed + 77);
    for (const QString &file : layouts)
        EXPECT_FALSE(QFile::exists(QDir(folder).filePath(file))) << file.toStdString();
}
