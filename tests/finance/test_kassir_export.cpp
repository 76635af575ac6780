// The money documents' export routes on Firebird that make no primary
// documents: a closed cash document entered into the cashier report of its
// day (opened with the previous report's rest when there is none), the cash
// order made from a bank document and the mirror of an outgoing cash move.
#include "error_of.h"
#include "fin_alloc_fixture.h"
#include "fin_pd_process_in.h"
#include "fin_settings.h"
#include "flow_pd_processes.h"

namespace {

using finfx::AllocTest;

class KassirExport : public AllocTest
{
protected:
    void SetUp() override
    {
        AllocTest::SetUp();
        cashier = employee(QStringLiteral("Кассир"));
        SetKassirPeriod(session, 0);
        TpdFinProcessIn r(session);
        r.SetKod(QStringLiteral("KR"));
        r.SetName(QStringLiteral("Отчёт кассира"));
        r.SetPDSClass(QStringLiteral("TpdFinKassirDoc"));
        r.Save();
        reportProcess = r.GetID();
        TpdFinProcessIn c(session);
        c.SetKod(QStringLiteral("CASH"));
        c.SetName(QStringLiteral("Касса"));
        c.SetPDSClass(QStringLiteral("TpdFinMoneyDoc2"));
        TpdProcessOut *e = c.ProcessList()->New();
        e->TypeObject()->SetValueIndex(ekExport);
        e->SetProcExport(QStringLiteral("ExportFinMoneyDoc2ToKassirDoc"));
        e->SetName(QStringLiteral("В отчёт кассира"));
        e->SetInExt(1);
        e->SetKodNextProcess(QStringLiteral("KR"));
        c.Save();
        cashProcess = c.GetID();
    }
    // A cash document of the cashier on Day, closed through the route.
    TObjectID close(int Day, double Sum, bool Out = false, int X = 0)
    {
        std::unique_ptr<TpdFinMoneyDoc2> d = Out ? std::unique_ptr<TpdFinMoneyDoc2>(std::make_unique<TpdFinMoneyDoc2Out>(session))
                                                 : std::make_unique<TpdFinMoneyDoc2>(session);
        d->SetMolTgtId(cashier);
        d->SetFlowProcessInID(cashProcess);
        initDoc(d.get(), QStringLiteral("F"), 0, Sum, Day);
        d->SetX(X);
        d->CalcSums();
        d->Save();
        session->Commit();
        const QString error = errorOf([&] { d->Close(); });
        if (!error.isEmpty()) {
            session->Rollback();
            last = error;
            return 0;
        }
        session->Commit();
        last.clear();
        return d->GetID();
    }
    TObjectID tiedTo(TObjectID Doc)
    {
        return value(QStringLiteral("select fin_kassir_line_id from fin_money_doc where money_doc_id = %1").arg(Doc))
            .toLongLong();
    }
    // "in/oborot in/oborot out/out #num" of a cashier line.
    QString lineOf(TObjectID Line)
    {
        std::unique_ptr<TpdFinKassirLine> l(TPDObject::CreateById<TpdFinKassirLine>(session, Line));
        return QStringLiteral("%1/%2/%3/%4 #%5")
            .arg(l->PsumCurrIn())
            .arg(l->PsumCurrOborotIn())
            .arg(l->PsumCurrOborotOut())
            .arg(l->PsumCurrOut())
            .arg(l->Num());
    }

    TObjectID cashier = 0, reportProcess = 0, cashProcess = 0;
    QString last;
};

TEST_F(KassirExport, ACashDocumentEntersTheReportOfItsDayOpenedWithTheCarriedRest)
{
    // The report of the first days ends with 500.
    TpdFinKassirDoc prev(session);
    prev.SetCurrencyId(rub);
    prev.SetMolId(cashier);
    prev.SetDatBeg(day(1));
    prev.SetDat(day(3));
    prev.SetNum(1);
    prev.SetProcessStatusID(TpdFlowDoc::psClosed);
    auto *p = static_cast<TpdFinKassirLine *>(prev.Lines()->New());
    p->SetCurrencyId(rub);
    p->SetMolId(cashier);
    p->SetPsumCurrOut(500);
    p->SetNum(4);
    p->SetDat(day(3));
    prev.Save();
    session->Commit();

    const TObjectID first = close(5, 100);
    ASSERT_NE(first, 0) << last.toStdString();
    const TObjectID line = tiedTo(first);
    ASSERT_NE(line, 0);
    EXPECT_EQ(lineOf(line), QStringLiteral("500/100/0/600 #5")) << "opened with the previous report's rest";
    std::unique_ptr<TpdFinKassirLine> l(TPDObject::CreateById<TpdFinKassirLine>(session, line));
    std::unique_ptr<TpdFinKassirDoc> r(TPDObject::CreateById<TpdFinKassirDoc>(session, l->DocId()));
    EXPECT_EQ(r->ProcessStatusID(), TpdFlowDoc::psInWork);
    EXPECT_EQ(r->FlowProcessInID(), reportProcess);
    EXPECT_EQ(r->MolId(), cashier);
    EXPECT_DOUBLE_EQ(r->DatBeg(), day(5));
    EXPECT_DOUBLE_EQ(r->Dat(), day(5));

    // The same day's receipt and payout go to the same line; X = 1 stays out.
    const TObjectID second = close(5, 40), payout = close(5, 30, true), marked = close(5, 7, false, 1);
    EXPECT_EQ(tiedTo(second), line);
    EXPECT_EQ(tiedTo(payout), line);
    EXPECT_EQ(tiedTo(marked), 0);
    EXPECT_EQ(lineOf(line), QStringLiteral("500/140/30/610 #5"));
    EXPECT_EQ(count(QStringLiteral("fin_kassir_doc")), 2);

    // A closed report takes no more documents of its day: the close is undone.
    exec(QStringLiteral("update fin_kassir_doc set status = 2 where fin_kassir_doc_id = %1").arg(r->GetID()));
    session->Commit();
    EXPECT_EQ(close(5, 9), 0);
    EXPECT_EQ(last, QStringLiteral("Дата попадает в период закрытого отчета"));
    EXPECT_EQ(lineOf(line), QStringLiteral("500/140/30/610 #5"));
    EXPECT_EQ(count(QStringLiteral("fin_money_doc"), QStringLiteral("status = 2 and psum = 9")), 0);
}

} // namespace
