// Departments and numerators on a real database, opened from their nodes and
// driven through their actions: the department number (unique, 0 becoming
// the identifier) and the counters users may see and change.
#include "books_ui_fixture.h"
#include "form_registry.h"
#include "form_services.h"
#include "fw_pd_list_dataset.h"
#include "grid_data_controller.h"
#include "grid_view.h"
#include "refbooks_ui_register.h"
#include "sprstd_filter_frames.h"
#include "sprstd_pdr.h"
#include "sprstd_sequences.h"
#include "sprstd_small_lists.h"
#include "sys_functions.h"
#include "sys_helpers.h"
#include "sys_login.h"
#include "ui_service.h"
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QTreeWidget>

namespace {

// The suite makes one database for all its tests, then gives each test emptied tables, a fresh
// login and a loaded task tree. Most tests open a window by its node number, work it through its
// actions or its current object, commit, and read the result back by SQL. Windows are closed
// before the test ends, and a ScriptedUi standing in the scope supplies the answers and records
// the messages.
class SmallBooks : public testfx::BooksTest
{
protected:
    static void SetUpTestSuite()
    {
        // The tests and windows below work on the tables of these classes, so a new book needs its
        // class here as well as a node further down.
        makeDatabase({&TpdCurrency::staticMetaObject, &TpdFormBaseNsi::staticMetaObject, &TpdCountry::staticMetaObject,
                      &TpdCity::staticMetaObject, &TpdOrg::staticMetaObject, &TpdPdr::staticMetaObject,
                      &TpdSequences::staticMetaObject, &TpdOwnerAuto::staticMetaObject,
                      &TpdObjectPriobretenia::staticMetaObject, &TpdTypeDostavka::staticMetaObject,
                      &TpdKursType::staticMetaObject, &TpdCourseTypeTask::staticMetaObject});
        registerRefbooksUiModule();
        // No test has logged in yet at this point, so the nodes are written through a session of
        // their own, committed and disconnected before the first test starts.
        std::unique_ptr<TSDSession> s(BooksTest::open());
        testfx::addAdministrator(s.get());
        testfx::addNode(s.get(), 6002, QStringLiteral("TFormPdr"));
        testfx::addNode(s.get(), 6040, QStringLiteral("TFormSequences"));
        testfx::addNode(s.get(), 6001, QStringLiteral("TFormOrg"));
        // These numbers are the ones the tests pass to openNode() and FindTreeNode(). A chooser
        // reports its book by the same number, as 6065 is checked for the rate type column.
        for (const auto &[num, form] : {std::pair{6058, "TFormOwnerAuto"}, std::pair{6052, "TFormObjectPriobretenia"},
                                        std::pair{6059, "TFormTypeDostavka"}, std::pair{6065, "TFormKursType"},
                                        std::pair{6095, "TFormCourseTypeTask"}})
            testfx::addNode(s.get(), num, QString::fromLatin1(form));
        s->Commit();
        s->Disconnect();
    }

    void SetUp() override
    {
        BooksTest::SetUp();
        // Referring tables stand before the ones they point to: course_type_task holds
        // kurs_types_id and so precedes kurs_types, and org comes last. The sequences table is not
        // emptied here, so a test that adds counters removes its own leftovers first.
        wipe({"pdr", "owner_auto", "object_priobretenia", "st_type_dostavka", "course_type_task", "kurs_types", "org"});
        login(QStringLiteral("Chief"));
        LoadTaskTree();
    }

    template <class W> static std::unique_ptr<W> openNode(int Num) { return testfx::openNode<W>(Num); }

    // Adds a department through the window's own insert and save actions, so that the checks made
    // on saving take part. It does not commit; the caller does. A failed ASSERT_ leaves only this
    // helper, and the calling test goes on.
    static void postPdr(TFormPdr *W, const QString &Name, int Num)
    {
        W->aInsert->trigger();
        ASSERT_TRUE(W->FDataset->Editing());
        auto *p = qobject_cast<TpdPdr *>(W->FDataset->CurrentObject());
        ASSERT_TRUE(p);
        p->SetName(Name);
        p->SetNum(Num);
        W->aSave->trigger();
    }

    // Reads the names through the Name property, so it serves any book whose class has one. The
    // result is sorted, so comparisons do not depend on the row order of the grid.
    static QStringList shownNames(TFormBaseCxGrid *W)
    {
        QStringList out;
        for (int i = 0; i < W->List->Count(); ++i)
            out << W->List->Items(i)->property("Name").toString();
        out.sort();
        return out;
    }

    // Everything is compared as text; a null value reads as an empty string.
    static QString stored(const QString &Sql) { return valueOf(Sql).toString(); }
};

// A department posted with number 0 ends with its identifier as number; a
// number another department has is refused with a message and the row
// stays to be corrected.
TEST_F(SmallBooks, DepartmentNumberIsUniqueAndZeroBecomesTheIdentifier)
{
    auto w = openNode<TFormPdr>(6002);
    postPdr(w.get(), QStringLiteral("Бухгалтерия"), 0);
    session->Commit();
    const QString id = stored(QStringLiteral("select cast(pdr_id as varchar(20)) from pdr where name = 'Бухгалтерия'"));
    // Without this check a missing row would give two empty strings, and the comparison below
    // would pass.
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(stored(QStringLiteral("select num from pdr where name = 'Бухгалтерия'")), id);

    postPdr(w.get(), QStringLiteral("Склад"), 12);
    session->Commit();
    // Created only now, so the message list holds just what the third post causes and nothing from
    // the two accepted ones.
    ScriptedUi ui;
    postPdr(w.get(), QStringLiteral("Касса"), 12);
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Запись не уникальна.")});
    EXPECT_TRUE(w->FDataset->Editing());
    // Drops the refused row, which is still being edited, so the window closes with nothing
    // pending and the count finds only the one row with number 12.
    w->FDataset->Cancel();
    session->Commit();
    EXPECT_EQ(stored(QStringLiteral("select count(*) from pdr where num = 12")), QStringLiteral("1"));
    w->close();
}

// Outside developer mode the identifier counters are not listed and no
// counter can be added, copied or deleted; in developer mode they can.
TEST_F(SmallBooks, NumeratorsHideIdentifierCountersOutsideDeveloperMode)
{
    exec(QStringLiteral("delete from sequences where name in ('OBJECTID_ORG', 'DOC_NUM')"));
    exec(QStringLiteral("insert into sequences (id, name, fvalue) values (901, 'OBJECTID_ORG', 5)"));
    exec(QStringLiteral("insert into sequences (id, name, fvalue) values (902, 'DOC_NUM', 7)"));
    session->Commit();
    {
        auto w = openNode<TFormSequences>(6040);
        // In LIKE the underscore stands for exactly one character, so the pattern needs at least
        // one more after OBJECTID. OBJECTID_ORG is hidden, while a counter named just OBJECTID
        // would stay listed. The text is compared exactly, double space included.
        EXPECT_EQ(w->GetFilterSQL(), QStringLiteral(" id > 0  and not name like 'OBJECTID_%'"));
        const QStringList names = shownNames(w.get());
        EXPECT_TRUE(names.contains(QStringLiteral("DOC_NUM")));
        EXPECT_FALSE(names.contains(QStringLiteral("OBJECTID_ORG")));
        for (QAction *a : {w->aInsert, w->aDelete, w->aCopy})
            EXPECT_FALSE(a->isVisible() || a->isEnabled()) << a->text().toStdString();
        // Triggering from code goes around the hidden buttons, so this shows that neither adding
        // nor deleting happens that way either.
        w->aInsert->trigger();
        EXPECT_FALSE(w->FDataset->Editing());
        w->aDelete->trigger();
        EXPECT_EQ(stored(QStringLiteral("select count(*) from sequences where id in (901, 902)")), QStringLiteral("2"));
        w->close();
    }
    // The mode is not tied to a window, so it must be switched off again at the end for the tests
    // that follow. The checks in between are EXPECT_, which do not return early and skip that. A
    // second window is opened to be built under the new mode.
    SetDeveloperMode(true);
    auto w = openNode<TFormSequences>(6040);
    EXPECT_TRUE(shownNames(w.get()).contains(QStringLiteral("OBJECTID_ORG")));
    EXPECT_TRUE(w->aInsert->isVisible());
    w->close();
    SetDeveloperMode(false);
}

// In list mode 1 the vehicle owners and the purchase purposes of an
// organisation are its own rows, or the common ones (no organisation) when it
// has none.
TEST_F(SmallBooks, OrganisationModeFallsBackToTheCommonRows)
{
    auto org = [this](const char *Name) {
        TpdOrg o(session);
        o.SetName(QString::fromUtf8(Name));
        o.Save();
        return o.GetID();
    };
    const TObjectID with = org("С владельцами"), without = org("Без владельцев");
    auto owner = [this](const char *Auto, TObjectID Org) {
        TpdOwnerAuto o(session);
        o.SetAutomobile(QString::fromUtf8(Auto));
        o.SetOrgPoluhId(Org);
        o.Save();
    };
    auto purpose = [this](const char *Name, TObjectID Org) {
        TpdObjectPriobretenia o(session);
        o.SetName(QString::fromUtf8(Name));
        o.SetOrgId(Org);
        o.Save();
    };
    // Each book gets one own and one common row. Finding a single row for the first organisation
    // therefore also proves that the common row is left out, not added to its own.
    owner("A 001 AA", with);
    owner("B 002 BB", 0);
    purpose("Своя", with);
    purpose("Общая", 0);
    session->Commit();

    const struct
    {
        TObjectID org;
        QString owners, purposes;
    } cases[] = {{with, "A 001 AA", "Своя"}, {without, "B 002 BB", "Общая"}};
    for (const auto &c : cases) {
        // Opens the window by hand because openNode() takes no list mode. The window works with
        // the raw pointer, while the returned unique_ptr keeps ownership, so the caller must hold
        // it as long as the window lives.
        auto open = [&](auto *W, int Num) {
            auto params = new TParamsCxGrid;
            params->Session = session;
            params->Tree = FindTreeNode(Num);
            params->ListMode = 1;
            params->ModeValue = qint64(c.org);
            W->SetParams(params);
            W->show();
            QApplication::processEvents();
            return std::unique_ptr<TParamsCxGrid>(params);
        };
        // The windows go before their parameters.
        std::unique_ptr<TParamsCxGrid> p1, p2;
        TFormOwnerAuto owners(nullptr, QStringLiteral("DEF"));
        p1 = open(&owners, 6058);
        ASSERT_TRUE(owners.List);
        ASSERT_EQ(owners.List->Count(), 1);
        EXPECT_EQ(owners.List->Items(0)->property("Automobile").toString(), c.owners);
        TFormObjectPriobretenia purposes(nullptr, QStringLiteral("DEF"));
        p2 = open(&purposes, 6052);
        ASSERT_TRUE(purposes.List);
        EXPECT_EQ(shownNames(&purposes), QStringList{c.purposes});
        owners.close();
        purposes.close();
    }
}

// A chooser column writes the chosen record's identifier into the row and
// shows its name; drop-downs hold their names; delivery codes are kept in
// upper case.
TEST_F(SmallBooks, GridColumnsChooseRecordsAndOfferTheirNames)
{
    TpdKursType rate(session);
    rate.SetName(QStringLiteral("Коммерческий"));
    rate.Save();
    session->Commit();
    {
        auto types = openNode<TFormKursType>(6065);
        GridColumnSet *cols = types->Grid->columns();
        EXPECT_EQ(cols->at(cols->indexOf(QStringLiteral("TypeOper.Name"))).pickItems,
                  (QStringList{QString(), QStringLiteral("касса"), QStringLiteral("банк"), QStringLiteral("зачет")}));
        EXPECT_EQ(cols->at(cols->indexOf(QStringLiteral("TypeOperFin.Name"))).pickItems,
                  (QStringList{QString(), QStringLiteral("продажа (>)"), QStringLiteral("покупка (<)")}));
        types->close();
    }
    auto w = openNode<TFormCourseTypeTask>(6095);
    w->aInsert->trigger();
    ASSERT_TRUE(w->FDataset->Editing());
    const int col = w->Grid->columns()->indexOf(QStringLiteral("KursType.Name"));
    ScriptedUi ui;
    // The answer has to be queued before the click, since the chooser takes it during the call.
    // The signal stands for a click on the column's button in the focused row, the one just
    // inserted.
    ui.choices.push_back(qint64(rate.GetID()));
    emit w->Grid->editButtonClicked(w->Grid->controller()->focusedSourceRow(), col, 0);
    ASSERT_EQ(ui.chooserCalls.size(), 1);
    EXPECT_EQ(ui.chooserCalls[0].book, 6065);
    w->aSave->trigger();
    session->Commit();
    EXPECT_EQ(stored(QStringLiteral("select count(*) from course_type_task where kurs_types_id = ") +
                     QString::number(rate.GetID())),
              QStringLiteral("1"));
    auto *row = qobject_cast<TpdCourseTypeTask *>(w->FDataset->CurrentObject());
    ASSERT_TRUE(row);
    EXPECT_EQ(row->KursType()->Name(), QStringLiteral("Коммерческий"));
    w->close();

    auto d = openNode<TFormTypeDostavka>(6059);
    d->aInsert->trigger();
    auto *t = qobject_cast<TpdTypeDostavka *>(d->FDataset->CurrentObject());
    ASSERT_TRUE(t);
    // The code is set on the object and not typed into the grid, so the upper case found in the
    // table cannot come from a cell editor.
    t->SetKod(QStringLiteral("express"));
    t->SetName(QStringLiteral("Экспресс"));
    d->aSave->trigger();
    session->Commit();
    EXPECT_EQ(stored(QStringLiteral("select kod from st_type_dostavka")), QStringLiteral("EXPRESS"));
    d->close();
}

// The organisation filter offers the organisations of the host's group node
// when it is set, else all of them, and lists an organisation chosen twice
// twice; the department filter names its book.
TEST_F(SmallBooks, OrganisationFilterAddsWhatIsChosen)
{
    TpdOrg org(session);
    org.SetName(QStringLiteral("Ромашка"));
    org.Save();
    session->Commit();
    TFrameOrgFilter frame;
    EXPECT_EQ(frame.gbSpr->title(), QStringLiteral("Организация"));
    ScriptedUi ui;
    // One answer for each of the two triggers. Each is a list, unlike the single identifier given
    // to the grid column, because this chooser allows several records.
    ui.choices.push_back(QVariantList{qint64(org.GetID())});
    ui.choices.push_back(QVariantList{qint64(org.GetID())});
    frame.pmInsert->trigger();
    // The first trigger ran without a node and asks in mode 0; from here the frame asks in mode 3
    // with 77 as the value. No such node has to exist, because the scripted chooser only records
    // the call.
    frame.TreeNodeID = 77;
    frame.pmInsert->trigger();
    ASSERT_EQ(ui.chooserCalls.size(), 2);
    EXPECT_EQ(ui.chooserCalls[0].listMode, 0);
    EXPECT_EQ(ui.chooserCalls[1].listMode, 3);
    EXPECT_EQ(ui.chooserCalls[1].modeValue.toLongLong(), 77);
    EXPECT_TRUE(ui.chooserCalls[1].multiSelect);
    ASSERT_EQ(frame.dxSpr->topLevelItemCount(), 2);
    EXPECT_EQ(frame.dxSpr->topLevelItem(1)->text(0), org.Name());
    EXPECT_TRUE(frame.Changed);

    TFramePdrFilter pdr;
    EXPECT_EQ(pdr.gbSpr->title(), QStringLiteral("Подразделение"));
    EXPECT_EQ(pdr.GetRefBookNum(), 6002);
    EXPECT_EQ(pdr.GetKeyField(), QStringLiteral("pdr_id"));
}

} // namespace
