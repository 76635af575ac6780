// Two users paying one debt, and closing invoices of one contract, at the
// same time: two program processes on one database of a Firebird server
// that the test starts. The paid sum and the balance end right; a debt is
// not paid twice; no contract total is lost.
#include "fin_server_fixture.h"
#include "fin_pd_money_control.h"
#include <QRegularExpression>
#include <QThread>

namespace {

class DebtPaymentsOnServer : public finfx::ServerTest
{
protected:
    // A rouble debt of -100 of a buyer, on a contract.
    void SetUp() override
    {
        ASSERT_TRUE(s_failure.isEmpty()) << s_failure.toStdString();
        std::unique_ptr<TSDSession> s(open());
        std::unique_ptr<QSqlQuery> q(s->CreateQuery());
        for (const char *table : {"fin_money_doc_contract", "fin_money_doc", "fin_test_invoice", "money_control",
                                  "fin_contract", "currency_kurs", "org", "currency"})
            s->ExecSQL(q.get(), QStringLiteral("delete from ") + QLatin1String(table), nullptr, nullptr);
        s->ReleaseQuery(q.release());
        TpdCurrency rub(s.get());
        rub.SetKod(QStringLiteral("RUB"));
        rub.SetRoundTo(2);
        rub.Save();
        // The peers know no national currency: the rouble's rate is a rate of the table.
        std::unique_ptr<QSqlQuery> k(s->CreateQuery());
        s->ExecSQL(k.get(), QStringLiteral("insert into currency_kurs (ID, currency_id, dat, kurs, koef) "
                                           "values (1, %1, '01.01.2024', 1, 1)").arg(rub.GetID()),
                   nullptr, nullptr);
        s->ReleaseQuery(k.release());
        TpdOrg buyer(s.get());
        buyer.SetKod(QStringLiteral("B1"));
        buyer.SetName(QStringLiteral("Покупатель"));
        buyer.Save();
        TpdContract c(s.get());
        c.InitNew(QVariant());
        c.SetOrgKontrID(buyer.GetID());
        c.SetCurrencyID(rub.GetID());
        c.Save();
        TpdMoneyControl r(s.get());
        r.SetCurrencyId(rub.GetID());
        r.SetCourse(0);
        r.SetTypeDKFull(tdkDebet);
        r.SetPsumAccount(-100);
        r.SetOrgID(buyer.GetID());
        r.SetContractId(c.GetID());
        r.SetNumDoc(QStringLiteral("12"));
        r.SetDatInvoice(dt::encodeDate(2024, 3, 1));
        r.Save();
        s->Commit();
        m_contract = c.GetID();
        m_debt = r.GetID();
        s->Disconnect();
        ServerTest::SetUp();
    }

    QString pay(double Amount, const char *Mode)
    {
        return QStringLiteral("pay %1 %2 -100 %3").arg(m_debt).arg(Amount).arg(QLatin1String(Mode));
    }
    double column(const char *Column)
    {
        return valueOf(QStringLiteral("select %1 from money_control where money_control_id = %2")
                           .arg(QLatin1String(Column))
                           .arg(m_debt))
            .toDouble();
    }
    int lines() { return valueOf(QStringLiteral("select count(*) from fin_money_doc_contract")).toInt(); }

    TObjectID m_contract = 0, m_debt = 0;
};

const QString kPaidMeanwhile = QStringLiteral("error Задолженность по документу № 12 от 01.03.2024 тем временем "
                                              "оплачена другим платежом: остаток 0. Платёж 100 больше остатка и не "
                                              "записан; выберите задолженность заново.");

TEST_F(DebtPaymentsOnServer, ASecondUserWaitsAndIsNotLetPayAgain)
{
    ASSERT_TRUE(a.ask(pay(100, "hold")).startsWith(QLatin1String("ok ")));
    b.send(pay(100, "commit"));
    // B waits for the debt while A's transaction holds it, then finds it paid.
    ASSERT_EQ(a.ask(QStringLiteral("commit")), QStringLiteral("ok"));
    EXPECT_EQ(b.answer(), kPaidMeanwhile);
    EXPECT_DOUBLE_EQ(column("psum_opl"), 100);
    EXPECT_DOUBLE_EQ(column("psum_ost"), 0);
    EXPECT_EQ(lines(), 1);
}

// The allocation line sees the balance itself when it takes the debt.
TEST_F(DebtPaymentsOnServer, AnAllocationMadeAgainstABalancePaidMeanwhileIsRefused)
{
    // B has chosen the debt while it was still open; A pays it and holds it.
    ASSERT_EQ(b.ask(QStringLiteral("prepare %1 100").arg(m_debt)), QStringLiteral("ok"));
    const QString first = a.ask(QStringLiteral("allocate %1 100 hold").arg(m_debt));
    ASSERT_TRUE(first.startsWith(QLatin1String("ok "))) << first.toStdString();
    b.send(QStringLiteral("save"));
    ASSERT_EQ(a.ask(QStringLiteral("commit")), QStringLiteral("ok"));
    EXPECT_EQ(b.answer(), kPaidMeanwhile);
    EXPECT_DOUBLE_EQ(column("psum_opl"), 100);
    EXPECT_EQ(lines(), 1);
}

TEST_F(DebtPaymentsOnServer, OfTwoFullPaymentsAtOnceOneIsWritten)
{
    a.send(pay(100, "commit"));
    b.send(pay(100, "commit"));
    const QStringList answers = {a.answer(), b.answer()};
    EXPECT_EQ(answers.filter(QRegularExpression(QStringLiteral("^ok \\d+$"))).size(), 1) << answers.join(" | ").toStdString();
    EXPECT_TRUE(answers.contains(kPaidMeanwhile)) << answers.join(" | ").toStdString();
    EXPECT_DOUBLE_EQ(column("psum_opl"), 100);
    EXPECT_DOUBLE_EQ(column("psum_ost"), 0);
    EXPECT_EQ(lines(), 1);
}

TEST_F(DebtPaymentsOnServer, TwoPartsPaidAtOnceBothCount)
{
    a.send(pay(40, "commit"));
    b.send(pay(60, "commit"));
    EXPECT_TRUE(a.answer().startsWith(QLatin1String("ok ")));
    EXPECT_TRUE(b.answer().startsWith(QLatin1String("ok ")));
    EXPECT_DOUBLE_EQ(column("psum_opl"), 100);
    EXPECT_DOUBLE_EQ(column("psum_ost"), 0);
}

TEST_F(DebtPaymentsOnServer, InvoicesOfOneContractClosedAtOnceLoseNoTotal)
{
    constexpr int kEach = 25;
    for (finfx::Peer *peer : {&a, &b})
        peer->send(QStringLiteral("invoices %1 10 %2").arg(m_contract).arg(kEach));
    for (finfx::Peer *peer : {&a, &b})
        EXPECT_EQ(peer->answer(), QStringLiteral("ok"));
    EXPECT_DOUBLE_EQ(valueOf(QStringLiteral("select psum_doc from fin_contract where contract_id = %1").arg(m_contract))
                         .toDouble(),
                     2 * kEach * 10);
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from money_control where contract_id = %1 and money_control_id <> %2")
                          .arg(m_contract)
                          .arg(m_debt))
                  .toInt(),
              2 * kEach);
}

// The first user's invoice holds the contract's totals until it commits: the
// second one's waits for them and then adds to what the first one wrote.
TEST_F(DebtPaymentsOnServer, AnInvoiceWaitsForTheContractAnotherUserHolds)
{
    ASSERT_EQ(a.ask(QStringLiteral("invoice %1 10").arg(m_contract)), QStringLiteral("ok"));
    b.send(QStringLiteral("invoices %1 15 1").arg(m_contract));
    QThread::msleep(500);
    ASSERT_EQ(a.ask(QStringLiteral("commit")), QStringLiteral("ok"));
    EXPECT_EQ(b.answer(), QStringLiteral("ok"));
    EXPECT_DOUBLE_EQ(valueOf(QStringLiteral("select psum_doc from fin_contract where contract_id = %1").arg(m_contract))
                         .toDouble(),
                     25);
}

TEST_F(DebtPaymentsOnServer, AContractHeldLongerThanTheWaitIsReportedAndTheInvoiceWritesNothing)
{
    ASSERT_EQ(a.ask(QStringLiteral("invoice %1 10").arg(m_contract)), QStringLiteral("ok"));
    EXPECT_EQ(b.ask(QStringLiteral("invoices %1 15 1").arg(m_contract)),
              QStringLiteral("error Договор сейчас изменяет другой пользователь: суммы по договору не записаны. "
                             "Повторите позже."));
    ASSERT_EQ(a.ask(QStringLiteral("commit")), QStringLiteral("ok"));
    EXPECT_DOUBLE_EQ(valueOf(QStringLiteral("select psum_doc from fin_contract where contract_id = %1").arg(m_contract))
                         .toDouble(),
                     10);
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from money_control where money_control_id <> %1").arg(m_debt))
                  .toInt(),
              1);
}

} // namespace
