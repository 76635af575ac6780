// Departments and numerators on a real database, opened from their nodes and
// driven through their actions: the department number (unique, 0 becoming
// the identifier) and the counters users may see and change.
#include "books_ui_fixture.h"
#include "form_registry.h"
#include "form_services.h"
#include "fw_pd_list_dataset.h"
#include "grid_view.h"
#include "refbooks_ui_register.h"
#include "sprstd_pdr.h"
#include "sprstd_sequences.h"
#include "sys_functions.h"
#include "sys_login.h"
#include "ui_service.h"
#include <QAction>
#include <QApplication>

namespace {

class SmallBooks : public testfx::BooksTest
{
protected:
    static void SetUpTestSuite()
    {
        makeDatabase({&TpdCurrency::staticMetaObject, &TpdFormBaseNsi::staticMetaObject, &TpdCountry::staticMetaObject,
                      &TpdCity::staticMetaObject, &TpdOrg::staticMetaObject, &TpdPdr::staticMetaObject,
                      &TpdSequences::staticMetaObject});
        registerRefbooksUiModule();
        std::unique_ptr<TSDSession> s(BooksTest::open());
        testfx::addAdministrator(s.get());
        testfx::addNode(s.get(), 6002, QStringLiteral("TFormPdr"));
        testfx::addNode(s.get(), 6040, QStringLiteral("TFormSequences"));
        s->Commit();
        s->Disconnect();
    }

    void SetUp() override
    {
        BooksTest::SetUp();
        wipe({"pdr"});
        login(QStringLiteral("Chief"));
        LoadTaskTree();
    }

    template <class W> static std::unique_ptr<W> openNode(int Num) { return testfx::openNode<W>(Num); }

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

    static QStringList shownNames(TFormBaseCxGrid *W)
    {
        QStringList out;
        for (int i = 0; i < W->List->Count(); ++i)
            out << W->List->Items(i)->property("Name").toString();
        out.sort();
        return out;
    }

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
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(stored(QStringLiteral("select num from pdr where name = 'Бухгалтерия'")), id);

    postPdr(w.get(), QStringLiteral("Склад"), 12);
    session->Commit();
    ScriptedUi ui;
    postPdr(w.get(), QStringLiteral("Касса"), 12);
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Запись не уникальна.")});
    EXPECT_TRUE(w->FDataset->Editing());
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
        EXPECT_EQ(w->GetFilterSQL(), QStringLiteral(" id > 0  and not name like 'OBJECTID_%'"));
        const QStringList names = shownNames(w.get());
        EXPECT_TRUE(names.contains(QStringLiteral("DOC_NUM")));
        EXPECT_FALSE(names.contains(QStringLiteral("OBJECTID_ORG")));
        for (QAction *a : {w->aInsert, w->aDelete, w->aCopy})
            EXPECT_FALSE(a->isVisible() || a->isEnabled()) << a->text().toStdString();
        w->aInsert->trigger();
        EXPECT_FALSE(w->FDataset->Editing());
        w->aDelete->trigger();
        EXPECT_EQ(stored(QStringLiteral("select count(*) from sequences where id in (901, 902)")), QStringLiteral("2"));
        w->close();
    }
    SetDeveloperMode(true);
    auto w = openNode<TFormSequences>(6040);
    EXPECT_TRUE(shownNames(w.get()).contains(QStringLiteral("OBJECTID_ORG")));
    EXPECT_TRUE(w->aInsert->isVisible());
    w->close();
    SetDeveloperMode(false);
}

} // namespace
