// The settings editor: levels written to Levels.ini and read back onto a
// grid, views stored in their own ini file, edits through the editor.
#include "grid_fixture.h"
#include "grid_settings_editor.h"
#include "grid_view.h"
#include "ui_service.h"
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A main grid with one detail level, index 0. The view receives pointers to the models and to the
// detail columns, so these are declared before it and destroyed after it.
struct LevelsGrid
{
    LevelsGrid()
    {
        model.setTable(sampleTable());
        addSampleColumns(*view.columns());
        view.setModel(&model);
        lines.setFields({{QStringLiteral("ID"), FieldType::LargeInt, 0, true},
                         {QStringLiteral("PARENT_ID"), FieldType::LargeInt, 0, false}});
        GridColumn c;
        c.name = c.fieldName = QStringLiteral("ID");
        detailColumns.addColumn(c);
        view.addDetailLevel({QStringLiteral("Начисления"), &lines, &detailColumns});
    }
    MemTableModel model;
    MemTableModel lines;
    GridColumnSet detailColumns;
    GridView view;
};

// Finds a property by the name in the first column, or gives -1. The rows depend on the current
// object, so the tests look them up again and keep no row numbers.
int propertyRow(QTableWidget *t, const char *name)
{
    for (int r = 0; r < t->rowCount(); ++r)
        if (t->item(r, 0)->text() == QLatin1String(name))
            return r;
    return -1;
}

} // namespace

TEST(GridSettings, EditorSavesLevelsAndViews)
{
    QTemporaryDir dir;
    // Collects the messages shown to the user, so the save button can be clicked without a dialog
    // waiting for an answer.
    ScriptedUi ui;
    LevelsGrid g;
    // Index -1 means the main level of the grid, 0 its first detail level. Both objects work on
    // the same view.
    GridLevelSettings first(&g.view, -1, QStringLiteral("cxGrid1Level1"));
    GridLevelSettings child(&g.view, 0, QStringLiteral("AChildLevel1"));
    GridViewSettings view(&g.view, QStringLiteral("AView1"));
    QObject other;
    GridSettingsEditor in;
    in.setSettingsFolder(dir.path());
    in.addObject(first.objectName(), &first);
    in.addObject(child.objectName(), &child);
    in.addObject(view.objectName(), &view);
    in.addObject(QStringLiteral("FilterFrame"), &other);
    in.resize(320, 300);
    // The index follows the order of the addObject calls: 0 main level, 1 detail level, 2 view, 3
    // a plain QObject without settings.
    in.setCurrentObject(1);

    // Edits in the property list reach the grid; what it refuses reads back.
    QTableWidget *props = in.propertyTable();
    ASSERT_EQ(props->rowCount(), 3);
    props->item(propertyRow(props, "Caption"), 1)->setText(QStringLiteral("Платежи"));
    EXPECT_EQ(g.view.detailLevelCaption(0), QStringLiteral("Платежи"));
    QTableWidgetItem *tabs = props->item(propertyRow(props, "DetailTabsPosition"), 1);
    // "сверху" is not one of the accepted names. The grid keeps its position, and the cell returns
    // to the name of that value, dtpTop.
    tabs->setText(QStringLiteral("сверху"));
    EXPECT_EQ(tabs->text(), QStringLiteral("dtpTop"));
    tabs->setText(QStringLiteral("dtpLeft"));
    EXPECT_EQ(g.view.detailTabs(), GridView::DetailTabs::Left);
    props->item(propertyRow(props, "TabsForEmptyDetails"), 1)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(g.view.tabsForEmptyDetails());
    in.grab().save(QDir::temp().filePath(QStringLiteral("grid_settings_editor.png")));

    // The button saves the current object, the detail level, and reports the path. The main level
    // is saved afterwards into the same Levels.ini, which must keep the section already there.
    in.findChild<QPushButton *>(QStringLiteral("bSaveSettings"))->click();
    const QString levels = QDir(dir.path()).filePath(QStringLiteral("Levels.ini"));
    ASSERT_EQ(ui.records.size(), 1);
    EXPECT_EQ(ui.records[0].caption, QStringLiteral("Сохранение настроек"));
    EXPECT_EQ(ui.records[0].text, QStringLiteral("Сохранено в ") + QDir::toNativeSeparators(levels));
    in.setCurrentObject(0);
    EXPECT_EQ(in.save(), levels);
    {
        QSettings s(levels, QSettings::IniFormat);
        EXPECT_EQ(s.value(QStringLiteral("AChildLevel1/Caption")).toString(), QStringLiteral("Платежи"));
        EXPECT_EQ(s.value(QStringLiteral("AChildLevel1/DetailTabsPosition")).toString(), QStringLiteral("dtpLeft"));
        // This property was edited while the detail level was current, yet it appears under the
        // main level too, because it belongs to the view that both share.
        EXPECT_EQ(s.value(QStringLiteral("cxGrid1Level1/TabsForEmptyDetails")).toString(), QStringLiteral("false"));
    }

    // A fresh window reads them back; an unreadable file changes nothing.
    LevelsGrid fresh;
    // A path that does not exist must leave the designed caption in place. This has to run before
    // the real file is applied, which changes that caption.
    applyLevelsIni(&fresh.view, QDir(dir.path()).filePath(QStringLiteral("none.ini")), QStringLiteral("cxGrid1Level1"),
                   {QStringLiteral("AChildLevel1")});
    EXPECT_EQ(fresh.view.detailLevelCaption(0), QStringLiteral("Начисления"));
    applyLevelsIni(&fresh.view, levels, QStringLiteral("cxGrid1Level1"), {QStringLiteral("AChildLevel1")});
    EXPECT_EQ(fresh.view.detailLevelCaption(0), QStringLiteral("Платежи"));
    EXPECT_EQ(fresh.view.detailTabs(), GridView::DetailTabs::Left);
    EXPECT_FALSE(fresh.view.tabsForEmptyDetails());

    // A view: its options and columns in "<name>.ini".
    in.setCurrentObject(2);
    props->item(propertyRow(props, "MultiSelect"), 1)->setCheckState(Qt::Checked);
    EXPECT_TRUE(g.view.multiSelect());
    // The width is changed on the grid and not in the property list, so saving has to read the
    // columns as they are at that moment.
    g.view.columns()->edit(g.view.columns()->indexOf(QStringLiteral("colName"))).width = 222;
    const QString viewFile = in.save();
    EXPECT_EQ(viewFile, QDir(dir.path()).filePath(QStringLiteral("AView1.ini")));
    // The second view is given the same name, AView1, as the one that was saved, and the file is
    // read back onto it.
    GridViewSettings freshView(&fresh.view, QStringLiteral("AView1"));
    ASSERT_TRUE(freshView.restoreFromIniFile(viewFile));
    EXPECT_TRUE(fresh.view.multiSelect());
    EXPECT_EQ(fresh.view.columns()->at(fresh.view.columns()->indexOf(QStringLiteral("colName"))).width, 222);

    // Other objects are not saved.
    ui.clear();
    in.setCurrentObject(3);
    EXPECT_EQ(props->rowCount(), 0);
    // An empty path is how save() says that nothing was written.
    EXPECT_TRUE(in.save().isEmpty());
    EXPECT_TRUE(ui.records.isEmpty());
}
