// The editable grid frame of the dialogs: deleting several rows with one
// question, editing that goes on from row to row with Enter and commits each
// row, and the stored layout that "Загружать по умолчанию" erases.
#include "form_base.h"
#include "form_base_dbgrid.h"
#include "form_registry.h"
#include "form_settings.h"
#include "forms_fixture.h"
#include "frame_base_grid.h"
#include "fw_main_session.h"
#include "fw_pd_list_dataset.h"
#include "fw_sd_session.h"
#include "grid_data_controller.h"
#include "grid_view.h"
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QAction>
#include <QSqlQuery>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

namespace {

class TFormLinesDlg : public QDialog
{
    Q_OBJECT
public:
    TFormLinesDlg()
    {
        Lines = new TFrameBaseGrid(this);
        // The object name is part of the key the layout is stored under, so the storage test
        // depends on it.
        Lines->setObjectName(QStringLiteral("FrameLines"));
        // The order matters to the tests: Name becomes column 0 and Kod column 1, the last one.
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

// The class-information book (6113): it keeps what it was asked.
class TFormPdInfoFrameT : public TFormBaseList
{
    Q_OBJECT
    VELTRA_FORM(TFormPdInfoFrameT)
public:
    TFormPdInfoFrameT(QWidget *AOwner, const QString &Section) : TFormBaseList(AOwner, Section) {}
    // The request is kept and the choice reported as cancelled, so a test can look at what was
    // asked without a window waiting for its user.
    static bool ShowChooser(TChooseRequest &Request)
    {
        Requests.append(Request);
        return false;
    }
    inline static QList<TChooseRequest> Requests;
};

class FrameBaseGridTest : public FormsTest
{
protected:
    void TearDown() override
    {
        // Done here and not in the test, so that the switch is off again even if a check ends the
        // test early.
        SetLoadDefaultLayouts(false);
        m_list.reset(); // before the session that holds it goes
        FormsTest::TearDown();
    }
    // A dialog over the rows From..To, shown.
    std::unique_ptr<TFormLinesDlg> open(int From, int To)
    {
        for (int k = From; k <= To; ++k)
            formsfx::addItem(QStringLiteral("Строка %1").arg(k), k);
        // The fixture owns the list and the frame gets a plain pointer to it. A dialog from an
        // earlier call must be gone before this is called again, since the old list is deleted
        // here.
        m_list.reset(TPDList::CreateWhere(&TpdFormTItemList::staticMetaObject, MainSession(),
                                          &TpdFormTItem::staticMetaObject,
                                          QStringLiteral("kod between %1 and %2 order by kod").arg(From).arg(To)));
        auto d = std::make_unique<TFormLinesDlg>();
        d->Lines->SetList(m_list.get());
        d->show();
        QApplication::processEvents();
        return d;
    }
    // Rows are found by their code because row numbers shift when rows are deleted or added.
    static int rowOfKod(TFrameBaseGrid *F, int Kod)
    {
        return F->DBGrid->controller()->findSourceRow(QStringLiteral("Kod"), Kod, false, false);
    }
    static QString stored(const QString &Condition)
    {
        // A connection of its own sees committed rows only, so the result tells what was really
        // saved. The query is declared after the connection and so is destroyed before it.
        std::unique_ptr<TSDSession> other(formsfx::connect(QStringLiteral("OTHER")));
        QSqlQuery q(other->DataConnection());
        // The inner query sorts and the outer one joins the codes with commas, so rows 702 and 704
        // come back as "702,704".
        q.exec(QStringLiteral("select list(kod, ',') from (select kod from formt_item where ") + Condition
               + QStringLiteral(" order by kod)"));
        q.next();
        return q.value(0).toString();
    }
    std::unique_ptr<TPDList> m_list;
};

} // namespace

TEST_F(FrameBaseGridTest, SeveralSelectedRowsGoWithOneQuestionAndTheFocusComesBack)
{
    auto d = open(701, 705);
    TFrameBaseGrid *f = d->Lines;
    f->SetMultiRows(true);
    f->AutoCommit = true;
    GridDataController *c = f->DBGrid->controller();
    for (int kod : {701, 703, 705})
        c->selectSourceRow(rowOfKod(f, kod));
    // The focus goes to 702, which is not among the selected rows: deletion must follow the
    // selection and leave the focused row alone.
    c->locateSourceRow(rowOfKod(f, 702));
    ScriptedUi ui;
    // The first attempt is refused and must leave all five rows; the second is confirmed.
    ui.answers = {UiButton::No, UiButton::Yes};
    f->aDeleteExecute();
    EXPECT_EQ(stored(QStringLiteral("kod between 701 and 705")), QStringLiteral("701,702,703,704,705"));
    f->aDeleteExecute();
    // Two questions for two attempts: three selected rows do not bring three questions.
    EXPECT_EQ(ui.questions(), QStringList(2, QStringLiteral("Удалить строку?")));
    EXPECT_EQ(stored(QStringLiteral("kod between 701 and 705")), QStringLiteral("702,704"));
    EXPECT_EQ(c->dataRowCount(), 2);
    ASSERT_TRUE(f->CurrentObject());
    EXPECT_EQ(static_cast<TpdFormTItem *>(f->CurrentObject())->Kod(), 702);
}

TEST_F(FrameBaseGridTest, MenuFiltersTheGridAndShowsTheClassInformationToAdministratorsOnly)
{
    RegisterFormClass(TFormClassOf<TFormPdInfoFrameT>(), QStringLiteral("Классы"));
    formsfx::addNode(QStringLiteral("Классы"), 6113, QStringLiteral("TFormPdInfoFrameT"));
    TFormPdInfoFrameT::Requests.clear();
    {
        auto d = open(1741, 1742);
        auto *filter = d->Lines->findChild<QAction *>(QStringLiteral("btFilter"));
        ASSERT_TRUE(filter);
        // The action is a toggle: the first trigger shows the filter row and the second hides it.
        filter->trigger();
        EXPECT_TRUE(d->Lines->DBGrid->showFilterRow());
        filter->trigger();
        EXPECT_FALSE(d->Lines->DBGrid->showFilterRow());
        EXPECT_TRUE(d->Lines->findChild<QAction *>(QStringLiteral("btExport")));
        // Ann is no administrator.
        EXPECT_EQ(errorOf([&] { d->Lines->btShowPDClick(); }),
                  QStringLiteral("Данная функция доступно только для администратора."));
        // The refusal comes before the book is asked for anything.
        EXPECT_TRUE(TFormPdInfoFrameT::Requests.isEmpty());
    }
    // The first dialog has ended with its block; the list it showed must go too before another
    // user logs in.
    m_list.reset();
    formsfx::login(QStringLiteral("Boss"));
    auto d = open(1743, 1744);
    d->Lines->btShowPDClick();
    ASSERT_EQ(TFormPdInfoFrameT::Requests.size(), 1);
    const TChooseRequest &r = TFormPdInfoFrameT::Requests[0];
    // The book is told the class of the rows and the class of the frame that shows them.
    EXPECT_EQ(r.ModeValue, (QVariantList{QStringLiteral("TpdFormTItem"), QStringLiteral("TFrameBaseGrid")}));
    EXPECT_EQ(r.ListMode, 1);
    EXPECT_TRUE(r.ReadOnly);
    d.reset();
}

TEST_F(FrameBaseGridTest, EnterInTheLastCellCommitsTheRowAndEditsTheNextOne)
{
    auto d = open(711, 713);
    TFrameBaseGrid *f = d->Lines;
    f->AutoCommit = true;
    GridView *g = f->DBGrid;
    g->controller()->locateSourceRow(rowOfKod(f, 711));
    f->aEditExecute();
    ASSERT_TRUE(f->FDataset->Editing());
    g->setFocusedColumn(g->columns()->indexOf(QStringLiteral("Kod")));
    // Kod has index 1 in the column set, yet IsLast is true for 2 and false for 1: its numbers run
    // one higher than the index.
    ASSERT_TRUE(f->IsLast(2));
    ASSERT_FALSE(f->IsLast(1));
    ASSERT_TRUE(g->showEditor());
    auto *editor = g->findChild<QLineEdit *>();
    ASSERT_TRUE(editor);
    // With the old text selected the typing replaces it, so 711 turns into 771 and is not added
    // to.
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("771"));
    QTest::keyClick(editor, Qt::Key_Return);
    // The range reaches up to 771 so that the changed row is found under its new code; 711 must be
    // missing.
    EXPECT_EQ(stored(QStringLiteral("kod between 711 and 771")), QStringLiteral("712,713,771")) << "committed";
    ASSERT_TRUE(f->CurrentObject());
    EXPECT_EQ(static_cast<TpdFormTItem *>(f->CurrentObject())->Kod(), 712);
    EXPECT_TRUE(f->FDataset->Editing()) << "editing goes on in the next row";
    EXPECT_TRUE(g->isEditing());

    // Escape gives the row back unchanged.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // The first Escape may close just the cell's editor; when the row is still being edited, a
    // second one to the grid cancels the row.
    if (f->FDataset->Editing())
        QTest::keyClick(g, Qt::Key_Escape);
    EXPECT_FALSE(f->FDataset->Editing());
}

TEST_F(FrameBaseGridTest, CopyAppendsTheCurrentRowsValuesAsANewRow)
{
    auto d = open(721, 722);
    TFrameBaseGrid *f = d->Lines;
    GridView *g = f->DBGrid;
    g->controller()->locateSourceRow(rowOfKod(f, 722));
    // The argument true asks for a copy of the focused row instead of an empty one.
    f->aInsertExecute(true);
    ASSERT_EQ(f->FDataset->State(), TDataSetState::Insert);
    auto *copy = static_cast<TpdFormTItem *>(f->CurrentObject());
    ASSERT_TRUE(copy);
    // Name and code are copied but the key is not: the new row has no number until it is saved.
    EXPECT_EQ(copy->GetID(), 0);
    EXPECT_EQ(copy->Name(), QStringLiteral("Строка 722"));
    EXPECT_EQ(copy->Kod(), 722);
    EXPECT_EQ(g->controller()->dataRowCount(), 3);
    // The grid's focus and the dataset's current row must agree, or editing would go to a row
    // other than the one shown.
    EXPECT_EQ(g->controller()->focusedSourceRow(), f->FDataset->CurrentRow());
    // Cancelling takes the unsaved copy out of the grid, so the count falls from three back to
    // two.
    f->FDataset->Cancel();
    EXPECT_EQ(g->controller()->dataRowCount(), 2);
    EXPECT_EQ(stored(QStringLiteral("kod = 722")), QStringLiteral("722")) << "nothing saved";
}

TEST_F(FrameBaseGridTest, StoredLayoutComesBackUnlessDefaultLayoutsAreAsked)
{
    QString key;
    int designed = 0;
    {
        auto d = open(721, 722);
        GridColumnSet *cols = d->Lines->DBGrid->columns();
        designed = cols->at(cols->indexOf(QStringLiteral("Name"))).width;
        // The width is moved away from the designed one by a clear amount, so a restored layout
        // cannot be mistaken for the default. It is stored as the dialog goes at the end of this
        // block.
        cols->setWidth(cols->indexOf(QStringLiteral("Name")), designed + 123);
        key = d->Lines->StorageKey();
    }
    EXPECT_TRUE(key.endsWith(QStringLiteral("\\TFormLinesDlg_FrameLines")));
    {
        // A new dialog starts with the designed width, so the wider column can only come from the
        // stored layout.
        TFormLinesDlg d;
        d.Lines->LoadSettings();
        GridColumnSet *cols = d.Lines->DBGrid->columns();
        EXPECT_EQ(cols->at(cols->indexOf(QStringLiteral("Name"))).width, designed + 123);
    }
    SetLoadDefaultLayouts(true);
    TFormLinesDlg d;
    d.Lines->LoadSettings();
    GridColumnSet *cols = d.Lines->DBGrid->columns();
    EXPECT_EQ(cols->at(cols->indexOf(QStringLiteral("Name"))).width, designed);
    // The stored layout is really erased and not just passed over. This is checked while the
    // dialog still lives, before its end could store anything anew.
    EXPECT_FALSE(TFormStorage(key).Contains(QStringLiteral("Config\\DBGrid")));
}

#include "test_frame_base_grid.moc"
