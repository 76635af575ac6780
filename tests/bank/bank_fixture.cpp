/*
 * Adds the bank tables to the finance test database and makes the bank documents that tests start
 * from. The database and the shipped scripts are prepared once per suite. Bank rows refer to
 * finance rows, so SetUp and TearDown both empty the bank tables before the finance fixture clears
 * its own. The makers save through the fixture's session and leave the commit to the caller.
 */
#include "bank_fixture.h"
#include "flow_pd_doc_in.h"
#include "bank_pd_doc_and_fin_contract.h"
#include "bank_pd_doc_cur_details.h"
#include "bank_pd_doc_pt.h"
#include "bank_pd_reestr.h"
#include "bank_money_doc_link.h"
#include "bank_register.h"
#include "fin_pd_process_in.h"
#include "shipped_store.h"
#include "sprstd_pd_org.h"

namespace bankfx {

QList<const QMetaObject *> bankClasses()
{
    return {&TpdBankAccCorr::staticMetaObject,          &TpdBankReestr::staticMetaObject,
            &TpdBankPdDocCur::staticMetaObject,         &TpdBankPdDocCurDetails::staticMetaObject,
            &TpdBankDocAndFinContract::staticMetaObject, &TpdBankMoneyDoc::staticMetaObject,
            &TpdBankMoneyLine::staticMetaObject,        &TpdFlowDocIn::staticMetaObject};
}

void createBankDatabase(TSDSession *Session)
{
    registerBankModule();
    finfx::createFinanceDatabase(Session);
    testfx::createMapperTables(Session, bankClasses(), false);
    Session->Commit();
}

// The bank tables are created by a callback handed to the finance fixture. The script store is
// cleared before loading, so entries from an earlier suite do not remain.
void BankTest::SetUpTestSuite()
{
    registerBankModule();
    makeFinanceDatabase(
        {{QStringLiteral("bank"), [](TSDSession *S) { testfx::createMapperTables(S, bankClasses(), false); }}});
    VeltraStore().Clear();
    testfx::loadShippedStore(QStringLiteral(VELTRA_RESOURCES_DIR));
}

// Lines and details are deleted before their documents, and orders before registers. The
// unique_ptr owns the query until ReleaseQuery takes it, so a delete that throws does not leak it.
void BankTest::wipeBank(TSDSession *Session)
{
    std::unique_ptr<QSqlQuery> q(Session->CreateQuery());
    for (const char *table : {"fin_money_bank_line", "fin_money_bank_doc", "bank_pd_doc_details", "bank_doc_and_fin_contract",
                              "bank_pd_doc", "bank_reestr", "bank_acc_corr", "flow_doc_in"})
        Session->ExecSQL(q.get(), QStringLiteral("delete from ") + QLatin1String(table), nullptr, nullptr);
    Session->ReleaseQuery(q.release());
    Session->Commit();
}

void BankTest::SetUp()
{
    {
        // The finance tables are emptied next; the bank rows refer to them.
        std::unique_ptr<TSDSession> s(open());
        wipeBank(s.get());
        // This session is separate from the fixture's own and is disconnected before the finance
        // setup starts.
        s->Disconnect();
    }
    MoneyTest::SetUp();
    ownAcc = bankAcc(own, rub, QStringLiteral("BY00RUB"));
    session->Commit();
}

void BankTest::TearDown()
{
    if (session) {
        session->Rollback();
        wipeBank(session);
    }
    MoneyTest::TearDown();
}

TObjectID BankTest::bankProcess(const QString &Kod, const QString &PDSClass)
{
    TpdProcessIn p(session);
    p.SetKod(Kod);
    p.SetName(QStringLiteral("Процесс ") + Kod);
    p.SetPDSClass(PDSClass);
    p.Save();
    return p.GetID();
}

TObjectID BankTest::order(const QString &Num, double Summa, TObjectID Process, qint64 Status)
{
    TpdBankPdDoc o(session);
    o.SetFlowProcessInID(Process);
    o.SetProcessStatusID(Status);
    o.SetCurrencyId(rub);
    o.SetNum(Num);
    o.SetDat(day(4));
    o.SetOrgId(buyer);
    o.SetSumma(Summa);
    o.Save();
    return o.GetID();
}

// The class is looked up at run time, and the static_cast is unchecked, so it must derive from
// TpdFlowDoc.
TObjectID BankTest::moneyDoc(qint64 Status)
{
    std::unique_ptr<TPDObject> d(TPDObject::Create(BankMoneyDocClass(), session));
    auto *doc = static_cast<TpdFlowDoc *>(d.get());
    doc->SetProcessStatusID(Status);
    doc->Save();
    return doc->GetID();
}

// The caller owns the returned object. Its number is the day itself, so day 5 gives "5".
TpdBankMoneyDoc *BankTest::statement(TObjectID Acc, int Day)
{
    auto *d = new TpdBankMoneyDoc(session);
    d->SetBankAccId(Acc);
    d->SetDat(day(Day));
    d->SetNumStr(QString::number(Day));
    d->SetProcessStatusID(TpdFlowDoc::psInWork);
    d->Save();
    return d;
}

} // namespace bankfx
