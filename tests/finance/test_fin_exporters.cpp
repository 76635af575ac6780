// The finance export routes on Firebird: a closed statement gives a primary
// document per counterparty and contract with a detail per currency and
// article, a VAT detail only under FIN_ARTICLE_NDS, and the accounts of the
// statements with correspondent accounts on the right sides.
#include "fin_alloc_fixture.h"
#include "fin_pd_bank_docs.h"
#include "fin_pd_kurs_razn_doc.h"
#include "fin_pd_primary_doc.h"
#include "fin_pd_primary_doc_article.h"
#include "fin_pd_process_in.h"
#include "fin_settings.h"
#include "flow_pd_processes.h"

namespace {

using finfx::AllocTest;

// Tests build a source document whose process has an export attached, close it, and read the
// primary documents back by the source's identifier. Closing is what triggers the export, so
// settings such as those of useVat must be in place before it.
class FinExporters : public AllocTest
{
protected:
    void SetUp() override
    {
        AllocTest::SetUp();
        TpdFinProcessIn p(session);
        // statementProcess names its next process by this code, so the two literals must stay
        // equal.
        p.SetKod(QStringLiteral("PD"));
        p.SetName(QStringLiteral("Первичные документы"));
        p.SetPDSClass(QStringLiteral("TpdPrimaryDoc"));
        p.Save();
        // The expected texts list contract 1 first after a sort by ContractID, so c1 has to
        // receive the lower identifier.
        c1 = contract(buyer, QStringLiteral("1"));
        c2 = contract(buyer, QStringLiteral("2"));
        x = article(QStringLiteral("X"));
        y = article(QStringLiteral("Y"));
        ownAcc = bankAcc(own, rub, QStringLiteral("40702810"));
        docAccount = account(QStringLiteral("51"));
        lineAccount = account(QStringLiteral("62"));
    }
    // The statements' process, exporting through Proc; its documents of PDClass.
    TObjectID statementProcess(const QString &Proc, const QString &PDClass = QString())
    {
        // The counter gives each call its own code, S1, S2 and so on, so one test can create
        // several processes. The process is then loaded as an object so that an export step can be
        // added to its list.
        std::unique_ptr<TpdFinProcessIn> p(
            TPDObject::CreateById<TpdFinProcessIn>(session, process(QStringLiteral("S%1").arg(++processes))));
        // Without a class, the process keeps whatever the process() helper gave it.
        if (!PDClass.isEmpty())
            p->SetPDSClass(PDClass);
        TpdProcessOut *r = p->ProcessList()->New();
        r->TypeObject()->SetValueIndex(ekExport);
        r->SetProcExport(Proc);
        r->SetName(QStringLiteral("Первичные документы"));
        r->SetInExt(1);
        r->SetKodNextProcess(QStringLiteral("PD"));
        p->Save();
        return p->GetID();
    }
    // One statement line. The tests fill either in or out and leave the other at zero, according
    // to the direction of the export.
    struct Line
    {
        TObjectID contract, article;
        double in, out, nds;
    };
    // A closed statement with correspondent accounts exporting through Proc.
    TObjectID closedStatement(const QString &Proc, const QList<Line> &Lines)
    {
        // primaryOf checks the same literals: day 6, registration day 7, number 17 and the remark.
        // Change them in both places. The two dates differ so that a mix-up would show.
        TpdBankDK d(session);
        d.SetFlowProcessInID(statementProcess(Proc));
        d.SetProcessStatusID(TpdFlowDoc::psInWork);
        d.SetBankAccId(ownAcc);
        d.SetBalanceArticleId(docAccount);
        d.SetCurrencyId(rub);
        d.SetOrgId(buyer);
        d.SetDat(day(6));
        d.SetDatWire(day(7));
        d.SetNum(17);
        d.SetRem(QStringLiteral("Выписка"));
        for (const Line &l : Lines) {
            auto *line = static_cast<TpdBankDKContract *>(d.MoneyDocContractList()->New());
            line->SetContractId(l.contract);
            line->SetFinArticleId(l.article);
            // The line carries 62 and the header 51, so the order of the pair in a primary
            // document shows which side each account was booked on.
            line->SetBalanceArticleId(lineAccount);
            line->SetPsumIn(l.in);
            line->SetPsumOut(l.out);
            line->SetPSumNDS(l.nds);
        }
        d.Save();
        // An EXPECT is used because GoogleTest's ASSERT macros return without a value and do not
        // compile in a function that returns an identifier. A failed close is recorded and the
        // test goes on.
        EXPECT_TRUE(d.Close());
        session->Commit();
        return d.GetID();
    }
    // "contract:article psum/psum_nds[ type] ..." of the primary documents of
    // a source, by contract and detail; with Accounts the debit>credit pair.
    QString primaryOf(TObjectID Source, bool Accounts = false)
    {
        std::unique_ptr<TpdPrimaryDocList> docs(TpdPrimaryDocList::CreateByDocID(session, Source));
        docs->Sort(QStringLiteral("ContractID"));
        QStringList out;
        for (int i = 0; i < docs->Count(); ++i) {
            TpdPrimaryDoc *d = docs->Items(i);
            // The parties are fixed for incoming money, buyer to own. An outgoing statement swaps
            // them, so its test reads the documents itself instead of calling this helper.
            EXPECT_EQ(d->OrgSupID(), buyer) << "the payer";
            EXPECT_EQ(d->OrgRecID(), own);
            EXPECT_DOUBLE_EQ(d->Dat(), day(6));
            EXPECT_DOUBLE_EQ(d->DatReg(), day(7));
            EXPECT_DOUBLE_EQ(d->NumReg(), 17);
            EXPECT_EQ(d->Rem(), QStringLiteral("Выписка"));
            QStringList lines;
            TpdPrimaryDocDetailList *l = d->PrimaryDocDetail();
            l->Sort(QStringLiteral("ID"));
            for (int j = 0; j < l->Count(); ++j) {
                TpdPrimaryDocDetail *e = l->Items(j);
                QString t = name(e->FinArticleID()) + QStringLiteral(" %1/%2").arg(e->PSum()).arg(e->PSumNDS());
                // A detail without a type gets no suffix, the VAT type gets " vat" and any other
                // type gets " ?", so an unexpected type breaks the comparison instead of passing
                // unnoticed.
                if (e->PrimaryDocArticleID() != 0)
                    t += e->PrimaryDocArticleID() == vatType ? QStringLiteral(" vat") : QStringLiteral(" ?");
                if (Accounts)
                    t += QLatin1Char(' ') + accountName(e->BalanceArticleSrID()) + QLatin1Char('>') + accountName(e->BalanceArticleObID());
                lines << t;
            }
            out << (d->ContractID() == c1 ? QStringLiteral("1") : d->ContractID() == c2 ? QStringLiteral("2") : QStringLiteral("-")) + QLatin1Char(':') + lines.join(QStringLiteral(", "));
        }
        return out.join(QStringLiteral("; "));
    }
    QString name(TObjectID ID)
    {
        // The map is built on each call, so it picks up the VAT article even when useVat runs in
        // the middle of a test. An unknown identifier is printed as its number, which makes a
        // mismatch readable.
        const QMap<TObjectID, QString> names = {{x, QStringLiteral("X")}, {y, QStringLiteral("Y")}, {nds, QStringLiteral("НДС")}};
        return names.value(ID, ID == 0 ? QStringLiteral("-") : QString::number(ID));
    }
    QString accountName(TObjectID ID)
    {
        // Any account other than these two, if not zero, reads as "50". In the exchange difference
        // test that means the gains account, although it was created with code 91.1.
        return ID == docAccount ? QStringLiteral("51") : ID == lineAccount ? QStringLiteral("62") : ID == 0 ? QStringLiteral("-") : QStringLiteral("50");
    }
    // Two settings are made: the article for VAT details and the type that marks them. vatType
    // stays zero until this has run.
    void useVat()
    {
        TpdArticle a(session);
        a.SetKod(QStringLiteral("НДС"));
        a.Save();
        nds = a.GetID();
        ASSERT_TRUE(SetFinArticleNds(session, &a));
        TpdPrimaryDocArticle t(session);
        t.SetName(QStringLiteral("НДС"));
        t.Save();
        vatType = t.GetID();
        ASSERT_TRUE(SetNdsTypeLinePd(session, vatType));
    }

    int processes = 0;
    TObjectID c1 = 0, c2 = 0, x = 0, y = 0, ownAcc = 0, docAccount = 0, lineAccount = 0, nds = 0, vatType = 0;
};

TEST_F(FinExporters, AStatementGivesADocumentPerContractAndADetailPerArticle)
{
    // Contract 1 with article X occurs twice, first and last, and must merge: 100 + 10 = 110 and
    // 20 + 2 = 22. This first statement is closed before useVat, the second one with the same
    // lines after it.
    const QList<Line> lines = {{c1, x, 100, 0, 20}, {c1, y, 50, 0, 0}, {c2, x, 30, 0, 5}, {c1, x, 10, 0, 2}};
    const TObjectID plain = closedStatement(QStringLiteral("ExportBankIn"), lines);
    EXPECT_EQ(primaryOf(plain), QStringLiteral("1:X 110/22, Y 50/0; 2:X 30/5")) << "no VAT article: no VAT detail";

    useVat();
    const TObjectID vat = closedStatement(QStringLiteral("ExportBankIn"), lines);
    // Each detail is followed by its own VAT detail holding only the tax. Y has no tax and still
    // gets one, printed as 0/0.
    EXPECT_EQ(primaryOf(vat),
              QStringLiteral("1:X 110/22, НДС 0/22 vat, Y 50/0, НДС 0/0 vat; 2:X 30/5, НДС 0/5 vat"));
    // Only the run under the setting wrote VAT details.
    EXPECT_EQ(value(QStringLiteral("select count(*) from fin_primary_doc_detail where primary_doc_article_id is not null "
                                   "and primary_doc_article_id <> 0"))
                  .toInt(),
              3);
}

TEST_F(FinExporters, TheStatementsWithAccountsBookTheLineAgainstTheStatementsAccount)
{
    useVat();
    const TObjectID in = closedStatement(QStringLiteral("ExportBankInNew"), {{c1, x, 100, 0, 20}});
    // Unlike ExportBankIn, the VAT detail keeps article X instead of the VAT article and is
    // recognised by its type alone. The tax of 20 also stays on the main detail.
    EXPECT_EQ(primaryOf(in, true), QStringLiteral("1:X 100/20 51>62, X 0/20 vat 51>62"))
        << "incoming: the statement's account is the debit; the VAT detail counts the amount no second time";
    const TObjectID out = closedStatement(QStringLiteral("ExportBankOutNew"), {{c2, y, 0, 40, 0}});
    std::unique_ptr<TpdPrimaryDocList> docs(TpdPrimaryDocList::CreateByDocID(session, out));
    ASSERT_EQ(docs->Count(), 1);
    EXPECT_EQ(docs->Items(0)->OrgSupID(), own) << "the own organisation pays";
    EXPECT_EQ(docs->Items(0)->OrgRecID(), buyer);
    TpdPrimaryDocDetailList *l = docs->Items(0)->PrimaryDocDetail();
    l->Sort(QStringLiteral("ID"));
    // The line has no VAT, yet a second detail is still expected. The first one carries the
    // outgoing 40, with the accounts the other way round from the incoming case.
    ASSERT_EQ(l->Count(), 2);
    EXPECT_DOUBLE_EQ(l->Items(0)->PSum(), 40);
    EXPECT_EQ(accountName(l->Items(0)->BalanceArticleSrID()) + QLatin1Char('>') + accountName(l->Items(0)->BalanceArticleObID()),
              QStringLiteral("62>51"));
}

TEST_F(FinExporters, AnAllocationLineGetsItsOwnDocumentBookedByTheDocumentsDirection)
{
    const TObjectID giver = employee(QStringLiteral("Кассир")), taker = employee(QStringLiteral("Получатель"));
    // Expected values per document class. Each document is given giver as source and taker as
    // target, but the outgoing class is expected to arrive with the two swapped. Its account pair
    // also uses the account set by SetFinBalanceMolID, not the 51 set by SetFinBalanceID.
    struct Case
    {
        const char *cls;
        TObjectID sup, rec, molTgt, molSrc;
        const char *accounts;
    } cases[] = {
        {"TpdFinMoneyDoc2", buyer, own, taker, giver, "51>62"},
        {"TpdFinMoneyDoc2Out", own, buyer, giver, taker, "62>50"},
    };
    const TObjectID molAccount = account(QStringLiteral("50"));
    for (const Case &k : cases) {
        SCOPED_TRACE(k.cls);
        const bool out = QLatin1String(k.cls) == QLatin1String("TpdFinMoneyDoc2Out");
        // Both branches of the conditional need one type, so the outgoing document is converted
        // explicitly to a pointer to the base class. The 80 passed here equals the two lines
        // below, 50 + 30.
        std::unique_ptr<TpdFinMoneyDoc2> d = out ? std::unique_ptr<TpdFinMoneyDoc2>(doc<TpdFinMoneyDoc2Out>(QStringLiteral("F"), 1, 80))
                                                 : doc<TpdFinMoneyDoc2>(QStringLiteral("F"), 1, 80);
        // The process is created for the class of the document under test, so each case gets its
        // own.
        d->SetFlowProcessInID(statementProcess(QStringLiteral("ExportBank"), QString::fromLatin1(k.cls)));
        d->SetFinBalanceID(docAccount);
        d->SetFinBalanceMolID(molAccount);
        d->SetMolSrcId(giver);
        d->SetMolTgtId(taker);
        for (double sum : {50.0, 30.0}) {
            TpdFinMoneyLine2Org *l = d->NewLine();
            l->SetFinArticleID(x);
            l->SetFinBalanceID(lineAccount);
            if (out)
                l->SetPsumOut(sum);
            else
                l->SetPsumIn(sum);
            // Only the line of 50 has a bank percentage. It comes back as Tax1, giving "50/2"
            // against "30/0", which shows that the value stays with its own line.
            l->SetPsumBankPercent(sum == 50 ? 2 : 0);
        }
        d->Save();
        session->Commit();
        ASSERT_TRUE(d->Close());
        session->Commit();
        std::unique_ptr<TpdPrimaryDocList> docs(TpdPrimaryDocList::CreateByDocID(session, d->GetID()));
        // Both lines share article and account, so any grouping by these would have produced a
        // single document.
        ASSERT_EQ(docs->Count(), 2) << "one per line";
        docs->Sort(QStringLiteral("ID"));
        QStringList got;
        for (int i = 0; i < docs->Count(); ++i) {
            TpdPrimaryDoc *p = docs->Items(i);
            EXPECT_EQ(p->OrgSupID(), k.sup);
            EXPECT_EQ(p->OrgRecID(), k.rec);
            EXPECT_EQ(p->MolTgtID(), k.molTgt);
            EXPECT_EQ(p->MolSrcID(), k.molSrc);
            EXPECT_DOUBLE_EQ(p->NumReg(), d->Num());
            ASSERT_EQ(p->PrimaryDocDetail()->Count(), 1);
            TpdPrimaryDocDetail *e = p->PrimaryDocDetail()->Items(0);
            EXPECT_EQ(accountName(e->BalanceArticleSrID()) + QLatin1Char('>') + accountName(e->BalanceArticleObID()),
                      QLatin1String(k.accounts));
            got << QStringLiteral("%1/%2").arg(e->PSum()).arg(e->Tax1());
        }
        // Sorting the texts puts 30 before 50 whatever order the documents were created in.
        got.sort();
        EXPECT_EQ(got.join(QLatin1Char(' ')), QStringLiteral("30/0 50/2"));
    }
}

TEST_F(FinExporters, AnExchangeDifferenceGivesADocumentPerCounterpartyAndADetailPerAccountPair)
{
    const TObjectID mol = employee(QStringLiteral("Бухгалтер")), gains = account(QStringLiteral("91.1"));
    TpdFinKursRaznDoc d(session);
    d.SetFlowProcessInID(statementProcess(QStringLiteral("ExportKursRazn"), QStringLiteral("TpdFinKursRaznDoc")));
    d.SetProcessStatusID(TpdFlowDoc::psInWork);
    d.SetDat(day(10));
    // The accounting date differs from the document date so that the check of DatReg can tell
    // which one was used.
    d.SetDatAccount(day(11));
    d.SetNum(5);
    struct L
    {
        TObjectID contract, sr, ob;
        double diff;
    };
    // Counterparty, employee and currency are the same on all lines, so only contract and account
    // pair separate them. For contract 1, 10 and 5 share a pair and add up to 15, while -7 has the
    // reversed pair and must stay a detail of its own, not be netted to 8.
    for (const L &k : {L{c1, lineAccount, gains, 10}, L{c2, gains, lineAccount, -3}, L{c1, lineAccount, gains, 5},
                       L{c1, gains, lineAccount, -7}}) {
        TpdFinKursRaznLine *l = d.GetLines()->New();
        l->SetOrgId(buyer);
        l->SetEnclosureId(k.contract);
        l->SetMolId(mol);
        l->SetCurrencyId(usd);
        l->SetBalanceArticleSrId(k.sr);
        l->SetBalanceArticleObId(k.ob);
        l->SetPsumNdeKursRazn(k.diff);
    }
    d.Save();
    session->Commit();
    ASSERT_TRUE(d.Close());
    session->Commit();

    std::unique_ptr<TpdPrimaryDocList> docs(TpdPrimaryDocList::CreateByDocID(session, d.GetID()));
    docs->Sort(QStringLiteral("ContractID"));
    QStringList got;
    for (int i = 0; i < docs->Count(); ++i) {
        TpdPrimaryDoc *p = docs->Items(i);
        // No money changes hands, so the counterparty stands on both sides, and so does the
        // employee.
        EXPECT_EQ(p->OrgSupID(), buyer);
        EXPECT_EQ(p->OrgRecID(), buyer);
        EXPECT_EQ(p->MolTgtID(), mol);
        EXPECT_EQ(p->MolSrcID(), mol);
        EXPECT_DOUBLE_EQ(p->Dat(), day(10));
        EXPECT_DOUBLE_EQ(p->DatReg(), day(11)) << "registered on the accounting date";
        EXPECT_DOUBLE_EQ(p->NumReg(), 5);
        EXPECT_EQ(p->Rem(), QStringLiteral("Документ курсовой разницы"));
        TpdPrimaryDocDetailList *l = p->PrimaryDocDetail();
        // Details are ordered by the difference itself, which puts -7 before 15 in the expected
        // text.
        l->Sort(QStringLiteral("PSumNDE"));
        QStringList lines;
        for (int j = 0; j < l->Count(); ++j) {
            TpdPrimaryDocDetail *e = l->Items(j);
            EXPECT_EQ(e->CurrencyID(), usd);
            // The difference is carried by PSumNDE alone, even though the detail names a foreign
            // currency.
            EXPECT_DOUBLE_EQ(e->PSum(), 0) << "no currency amount";
            lines << QStringLiteral("%1%2%3").arg(accountName(e->BalanceArticleSrID()), QStringLiteral(">"),
                                                  accountName(e->BalanceArticleObID())) +
                         QStringLiteral(" %1").arg(e->PSumNDE());
        }
        got << (p->ContractID() == c1 ? QStringLiteral("1:") : QStringLiteral("2:")) + lines.join(QStringLiteral(", "));
    }
    EXPECT_EQ(got.join(QStringLiteral("; ")), QStringLiteral("1:50>62 -7, 62>50 15; 2:50>62 -3"));
}

} // namespace
