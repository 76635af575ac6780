// Lists made by the books' SQL script files on a real database: the typed
// values are bound, and a list leaves the book's mapper as it found it, so
// that records saved afterwards on the same session are stored.
#include "books_fixture.h"
#include "sprstd_org_lists.h"
#include "sprstd_pd_banks.h"
#include "sprstd_script_lists.h"

namespace {

class ScriptLists : public testfx::BooksTest
{
protected:
    static void SetUpTestSuite()
    {
        makeDatabase({&TpdCurrency::staticMetaObject, &TpdFormBaseNsi::staticMetaObject, &TpdCountry::staticMetaObject,
                      &TpdCity::staticMetaObject, &TpdOrg::staticMetaObject, &TpdBanks::staticMetaObject});
    }

    void SetUp() override
    {
        BooksTest::SetUp();
        wipe({"bank", "org"});
    }
};

TEST_F(ScriptLists, RecordsSavedAfterAScriptListAreStored)
{
    const auto names = [](TPDList *L) {
        QStringList out;
        for (int i = 0; i < L->Count(); ++i)
            out << L->Items(i)->property("Name").toString();
        return out;
    };
    const QString quoted = QStringLiteral("O'NEIL");
    // The rows come from elsewhere: the list is the first use of the mappers.
    exec(QStringLiteral("insert into bank (bank_id, name) values (9001, 'O''NEIL')"));
    exec(QStringLiteral("insert into org (org_id, name) values (9002, 'O''NEIL')"));
    session->Commit();
    {
        std::unique_ptr<TPDList> found(CreateListByBoundScript(&TpdBanksList::staticMetaObject, session,
                                                               &TpdBanks::staticMetaObject, QStringLiteral("CreateLikeName"),
                                                               {QStringLiteral("aName")}, {QStringLiteral("O'N")}));
        EXPECT_EQ(names(found.get()), QStringList{quoted});
        std::unique_ptr<TpdBanks> next(new TpdBanks(session));
        next->SetName(QStringLiteral("ВТОРОЙ"));
        EXPECT_NO_THROW(next->Save());
    }
    {
        std::unique_ptr<TpdOrgList> found(
            CreateOrgListByScript(session, QStringLiteral("CreateLikeName"), {QStringLiteral("aName")}, {QStringLiteral("O'N")}));
        EXPECT_EQ(names(found.get()), QStringList{quoted});
        std::unique_ptr<TpdOrg> next(new TpdOrg(session));
        next->SetName(QStringLiteral("ВТОРАЯ"));
        EXPECT_NO_THROW(next->Save());
    }
    session->Commit();
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from bank")).toInt(), 2);
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from org")).toInt(), 2);
}

} // namespace
