// The dialog commands of a list window (TStdBookDialogs) as the form
// framework gives them to any list window, here one of the framework's own
// tests that no reference book knows: "Добавить", "Копировать",
// "Редактировать" and the form command open the window's dialog, and a
// read-only list opens none of it but the view.
#include "form_base_cx_operations_dlg.h"
#include "form_base_cxgrid.h"
#include "form_base_db.h"
#include "forms_fixture.h"
#include "fw_main_session.h"
#include "fw_sd_session.h"
#include "grid_view.h"
#include "modal_driver.h"
#include "qdl_controls.h"
#include <QApplication>
#include <QFormLayout>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <memory>

namespace {

class TFormCmdItemDlg : public TFormBaseDB
{
    Q_OBJECT
    VELTRA_FORM(TFormCmdItemDlg)
public:
    TFormCmdItemDlg(QWidget *AOwner, const QString &Section) : TFormBaseDB(AOwner, Section)
    {
        auto *lay = new QFormLayout(ClientArea);
        edName = new TqdlDBEdit(ClientArea);
        edKod = new TqdlDBEdit(ClientArea);
        lay->addRow(QStringLiteral("Название"), edName);
        lay->addRow(QStringLiteral("Код"), edKod);
        Bind(edName, QStringLiteral("Name"));
        Bind(edKod, QStringLiteral("Kod"));
        resize(360, 160);
    }
    // Saves the record it hands back, as the dialog operations expect.
    bool Save() override
    {
        TFormBaseDB::Save();
        if (TParamsEdit *p = EditParams(); p && p->Object && GetEditMode() != emView)
            p->Object->Save();
        return true;
    }
    TqdlDBEdit *edName, *edKod;
};

// A plain list of the framework's test records with the dialog commands.
class TFormCmdItems : public TFormBaseCxGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormCmdItems)
public:
    TFormCmdItems(QWidget *AOwner, const QString &Section)
        : TFormBaseCxGrid(AOwner, Section), Dialogs(this, TFormClassOf<TFormCmdItemDlg>(), false, true)
    {
        for (const char *f : {"ID", "Name", "Kod"}) {
            GridColumn c;
            c.name = c.fieldName = c.caption = QString::fromLatin1(f);
            Grid->columns()->addColumn(c);
        }
    }
    static const QMetaObject *GetPDClass() { return &TpdFormTItem::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdFormTItemList::staticMetaObject; }
    TStdBookDialogs Dialogs;
};

class ListDialogCommandsTest : public ListFormsTest
{
protected:
    // The list of the rows of the condition (each test its own codes).
    std::unique_ptr<TFormCmdItems> open(const QString &Filter)
    {
        params.Filter = Filter;
        params.AutoCommit = true;
        auto w = std::make_unique<TFormCmdItems>(nullptr, QStringLiteral("DEF"));
        w->SetParams(&params);
        w->resize(520, 260);
        w->show();
        QApplication::processEvents();
        return w;
    }
    // Name and code of the stored rows of codes From..From+98, as another user reads them.
    static QStringList stored(int From = 3101)
    {
        std::unique_ptr<TSDSession> s(formsfx::connect());
        QSqlQuery q(s->DataConnection());
        q.exec(QStringLiteral("select name, kod from formt_item where kod between %1 and %2 order by kod, name")
                   .arg(From)
                   .arg(From + 98));
        QStringList rows;
        while (q.next())
            rows << q.value(0).toString() + QLatin1Char('|') + q.value(1).toString();
        return rows;
    }
    static void retype(QLineEdit *Edit, const QString &Text)
    {
        Edit->setFocus();
        Edit->selectAll();
        QTest::keyClick(Edit, Qt::Key_Delete);
        QTest::keyClicks(Edit, Text);
    }
    TParamsCxGrid params;
    ScriptedUi ui;
};

} // namespace

TEST_F(ListDialogCommandsTest, AddCopyEditAndViewGoThroughTheWindowsDialog)
{
    formsfx::addItem(QStringLiteral("Sklad"), 3101);
    auto w = open(QStringLiteral("kod between 3101 and 3199"));
    ASSERT_EQ(w->GridModel()->rowCount(), 1);

    // "Добавить": a new record typed in the dialog, stored, and the row found in the list read again.
    bool seen = false;
    testfx::driveModal<TFormCmdItemDlg>([&](TFormCmdItemDlg &d) {
        seen = true;
        EXPECT_EQ(d.GetEditMode(), emInsert);
        retype(d.edName, QStringLiteral("Kassa"));
        retype(d.edKod, QStringLiteral("3102"));
        QTest::mouseClick(d.btnOk, Qt::LeftButton);
    });
    w->aInsert->trigger();
    EXPECT_TRUE(seen);
    EXPECT_EQ(stored(), (QStringList{QStringLiteral("Sklad|3101"), QStringLiteral("Kassa|3102")}));
    EXPECT_EQ(w->GridModel()->rowCount(), 2);
    ASSERT_TRUE(w->CurrentObject());
    EXPECT_EQ(w->CurrentObject()->property("Name").toString(), QStringLiteral("Kassa"));

    // "Копировать": the dialog opens on a copy of the current row.
    seen = false;
    testfx::driveModal<TFormCmdItemDlg>([&](TFormCmdItemDlg &d) {
        seen = true;
        EXPECT_EQ(d.edName->text(), QStringLiteral("Kassa"));
        retype(d.edKod, QStringLiteral("3103"));
        QTest::mouseClick(d.btnOk, Qt::LeftButton);
    });
    w->aCopy->trigger();
    EXPECT_TRUE(seen);
    EXPECT_EQ(stored(), (QStringList{QStringLiteral("Sklad|3101"), QStringLiteral("Kassa|3102"), QStringLiteral("Kassa|3103")}));

    // "Редактировать": the current row changed in the dialog.
    ASSERT_TRUE(w->LocateValue(QStringLiteral("Kod"), 3101));
    seen = false;
    testfx::driveModal<TFormCmdItemDlg>([&](TFormCmdItemDlg &d) {
        seen = true;
        EXPECT_EQ(d.GetEditMode(), emEdit);
        EXPECT_EQ(d.edName->text(), QStringLiteral("Sklad"));
        retype(d.edName, QStringLiteral("Sklad 2"));
        QTest::mouseClick(d.btnOk, Qt::LeftButton);

    });
    w->aEdit->trigger();
    EXPECT_TRUE(seen);
    EXPECT_EQ(stored(), (QStringList{QStringLiteral("Sklad 2|3101"), QStringLiteral("Kassa|3102"), QStringLiteral("Kassa|3103")}));

    // The form command only shows the row.
    seen = false;
    testfx::driveModal<TFormCmdItemDlg>([&](TFormCmdItemDlg &d) {
        seen = true;
        EXPECT_EQ(d.GetEditMode(), emView);
        d.reject();
    });
    w->aForm->trigger();
    EXPECT_TRUE(seen);
    EXPECT_EQ(ui.messages(), QStringList());
}

// Read-only as a chooser opens it (the window) or as a window makes its
// list for who may only look (the list, which leaves "Копировать" enabled).
TEST_F(ListDialogCommandsTest, AReadOnlyListOpensTheDialogOnlyToShowTheRow)
{
    formsfx::addItem(QStringLiteral("Arkhiv"), 3201);
    for (bool wholeWindow : {true, false}) {
        SCOPED_TRACE(wholeWindow ? "read-only window" : "read-only list");
        auto w = open(QStringLiteral("kod between 3201 and 3299"));
        if (wholeWindow)
            w->SetReadOnly(true);
        else
            w->SetListReadOnly(true);
        ASSERT_EQ(w->GridModel()->rowCount(), 1);
        int opened = 0;
        for (QAction *a : {w->aInsert, w->aCopy, w->aEdit}) {
            QTimer::singleShot(0, [&] {
                if (auto *d = qobject_cast<TFormCmdItemDlg *>(QApplication::activeModalWidget())) {
                    ++opened;
                    d->reject();
                }
            });
            a->trigger();
            QApplication::processEvents();
        }
        EXPECT_EQ(opened, 0) << "a read-only list adds, copies and edits nothing";
        bool viewed = false;
        testfx::driveModal<TFormCmdItemDlg>([&](TFormCmdItemDlg &d) {
            viewed = d.GetEditMode() == emView;
            d.reject();
        });
        w->aForm->trigger();
        EXPECT_TRUE(viewed);
        EXPECT_EQ(stored(3201), QStringList{QStringLiteral("Arkhiv|3201")});
    }
}

#include "test_list_dialog_commands.moc"
