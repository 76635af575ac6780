// The list window over the grid: a list loaded through its script into the
// grid in dataset mode, the object mode's list of the filter condition, and
// the page-by-page reading of the rows.
#include "codepage.h"
#include "form_base_cxgrid.h"
#include "form_settings.h"
#include "dataset_model.h"
#include "forms_fixture.h"
#include "fw_bin.h"
#include "fw_main_session.h"
#include "grid_source.h"
#include "grid_view.h"
#include "list_sql_model.h"
#include "sys_tree.h"
#include <QApplication>
#include <memory>

namespace {

// A reference book that is nothing but its registration and settings files.
class TFormListT : public TFormBaseCxGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormListT)
public:
    TFormListT(QWidget *AOwner, const QString &Section) : TFormBaseCxGrid(AOwner, Section) {}
    static const QMetaObject *GetPDClass() { return &TpdFormTItem::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdFormTItemList::staticMetaObject; }
};

// Object mode: the window designs its own columns.
class TFormListObjT : public TFormBaseCxGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormListObjT)
public:
    TFormListObjT(QWidget *AOwner, const QString &Section) : TFormBaseCxGrid(AOwner, Section)
    {
        for (const char *f : {"Name", "Kod"}) {
            GridColumn c;
            c.name = c.fieldName = c.caption = QString::fromLatin1(f);
            Grid->columns()->addColumn(c);
        }
    }
    static const QMetaObject *GetPDClass() { return &TpdFormTItem::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdFormTItemList::staticMetaObject; }
};

class ListWindowTest : public FormsTest
{
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        VeltraStore().Clear();
        SetUseVeltraStore(true);
    }
    void TearDown() override
    {
        VeltraStore().Clear();
        FormsTest::TearDown();
    }
    static void store(const QString &Form, const QString &Name, const QString &Text)
    {
        VeltraStore().AddEntry(SettingsFile(GetFormSettingsDir(Form), Name), toWin1251(Text));
    }
    static QStringList columnTexts(GridView *Grid, const QString &Field)
    {
        while (Grid->model()->canFetchMore(QModelIndex()))
            Grid->model()->fetchMore(QModelIndex());
        QStringList values;
        const int col = gridSourceColumn(Grid->model(), Field);
        for (int r = 0; r < Grid->model()->rowCount(); ++r)
            values << Grid->model()->index(r, col).data(Qt::EditRole).toString();
        return values;
    }
};

} // namespace

TEST_F(ListWindowTest, ScriptListOpensFromTheTreeWithTheColumnsOfItsColumnFile)
{
    formsfx::addItemAs(QStringLiteral("Ann"), QStringLiteral("Касса"), 301);
    formsfx::addItemAs(QStringLiteral("Ann"), QStringLiteral("Банк"), 302);
    formsfx::addItemAs(QStringLiteral("Bob"), QStringLiteral("Чужая касса"), 303);
    MainSession()->Commit();
    const QString form = QStringLiteral("TFormListT");
    store(form, form + QStringLiteral(".column"),
          QStringLiteral("1\tНаименование\tNAME\t220\tОсновное\t0\t1\n"
                         "2\tКод\tKOD\t60\tОсновное\t0\t2\n"
                         "3\tВладелец\tOWNER\t90\tСлужебное\t0\t3\t0\t1\n"
                         "4\tИдентификатор\tID\t60\tСлужебное\t0\t4\t0\t0\t0\t\t\t0\t1\n"));
    store(form, QStringLiteral("0.sqlib"),
          QStringLiteral("begin Result := 'select id, name, kod, owner from formt_item where ' + GetFilterStr + "
                         "' and kod between 301 and 399 order by kod'; end."));
    TpdTree *node = formsfx::addNode(QStringLiteral("Тестовый справочник"), 9201, form);
    ASSERT_TRUE(node);

    std::unique_ptr<QObject> made(TFormClassOf<TFormListT>()->CreateMDI(nullptr, node, QString()));
    auto *w = static_cast<TFormListT *>(made.get());
    EXPECT_TRUE(w->DatasetMode);
    w->resize(640, 300);
    w->show();
    QApplication::processEvents();
    ASSERT_EQ(w->GridModel(), static_cast<QAbstractItemModel *>(w->SqlModel));
    EXPECT_EQ(checkGridSource(w->GridModel()), QStringList());
    // The rights of the node: Bob's row stays out.
    EXPECT_EQ(columnTexts(w->Grid, QStringLiteral("NAME")), (QStringList{QStringLiteral("Касса"), QStringLiteral("Банк")}));

    GridColumnSet *cols = w->Grid->columns();
    const int name = cols->indexOfField(QStringLiteral("NAME"));
    ASSERT_GE(name, 0);
    EXPECT_EQ(cols->at(name).caption, QStringLiteral("Наименование"));
    EXPECT_EQ(cols->at(name).width, 220);
    EXPECT_EQ(cols->band(cols->at(name).bandIndex).caption, QStringLiteral("Основное"));
    // Only administrators see the owner column; the identifier is there but hidden.
    EXPECT_EQ(cols->indexOfField(QStringLiteral("OWNER")), -1);
    const int id = cols->indexOfField(QStringLiteral("ID"));
    ASSERT_GE(id, 0);
    EXPECT_FALSE(cols->at(id).visible);
    EXPECT_EQ(cols->band(cols->at(id).bandIndex).caption, QStringLiteral("Служебное"));
    formsfx::look(w, QStringLiteral("list_window_script"));

    // A row another session added appears with the refresh command.
    formsfx::addItemAs(QStringLiteral("Ann"), QStringLiteral("Склад"), 304);
    w->aRefresh->trigger();
    EXPECT_EQ(w->GridModel()->rowCount(), 3);
    w->close();
}

TEST_F(ListWindowTest, ObjectModeListsTheFilterConditionThroughTheDatasetAdapter)
{
    for (int k = 401; k <= 404; ++k)
        formsfx::addItem(QStringLiteral("Объект %1").arg(k), k);
    TParamsCxGrid params;
    params.Filter = QStringLiteral("kod between 402 and 403");
    TFormListObjT w(nullptr, QStringLiteral("DEF"));
    w.SetParams(&params);
    EXPECT_FALSE(w.DatasetMode);
    w.resize(480, 240);
    w.show();
    QApplication::processEvents();
    ASSERT_EQ(w.GridModel(), static_cast<QAbstractItemModel *>(w.DatasetModel));
    EXPECT_EQ(columnTexts(w.Grid, QStringLiteral("Name")),
              (QStringList{QStringLiteral("Объект 402"), QStringLiteral("Объект 403")}));
    EXPECT_EQ(w.List->Count(), 2);
    formsfx::look(&w, QStringLiteral("list_window_objects"));
    w.close();
}

TEST_F(ListWindowTest, SqlRowsArriveInPagesAndAllOfThem)
{
    for (int k = 501; k <= 507; ++k)
        formsfx::addItem(QStringLiteral("Строка %1").arg(k), k);
    TSqlListModel model;
    model.SetPageSize(3);
    const QString sql = QStringLiteral("select id, name, kod from formt_item where kod between 501 and 599 order by kod");
    model.Open(MainSession(), sql);
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_TRUE(model.canFetchMore(QModelIndex()));
    model.fetchMore(QModelIndex());
    EXPECT_EQ(model.rowCount(), 6);
    model.FetchAll();
    EXPECT_EQ(model.rowCount(), 7);
    EXPECT_FALSE(model.canFetchMore(QModelIndex()));
    EXPECT_EQ(model.Value(6, QStringLiteral("NAME")).toString(), QStringLiteral("Строка 507"));
    EXPECT_EQ(checkGridSource(&model), QStringList());

    // In the background the rest arrives while the event loop turns.
    model.SetBackgroundFetch(true);
    model.Open(MainSession(), sql);
    EXPECT_EQ(model.rowCount(), 3);
    for (int i = 0; i < 10 && !model.AllFetched(); ++i)
        QApplication::processEvents();
    EXPECT_EQ(model.rowCount(), 7);

    EXPECT_FALSE(errorOf([&] { model.Open(MainSession(), QStringLiteral("select nothing from nowhere")); }).isEmpty());
    EXPECT_EQ(model.rowCount(), 0);
}

#include "test_list_window.moc"
