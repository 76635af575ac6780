// The export engine on Firebird: source invoices grouped into primary
// documents and lines, the second (VAT) line, failures that leave nothing
// behind, and what reopening a source document does to its primary documents.
#include "error_of.h"
#include "fin_export_flow_process.h"
#include "fin_money_fixture.h"
#include "fin_pd_balance.h"
#include "fin_pd_process_in.h"

namespace {

using finfx::MoneyTest;

// One primary document per invoice text (Info), one line per counterparty
// with the run's sum; no balance line.
class TExportInvoicesPlain : public TExportWithBalance
{
public:
    // The group's first source supplies the whole header: its date goes in as both the document
    // and the registration date, its number plus 100 becomes the registration number, and its
    // identifier goes last. That identifier is the link CreateByDocID and DeleteBySourceDoc later
    // search by, so without it the reopening test would find nothing.
    void FillHeader(TpdPrimaryDoc *Doc, TPDList *Group) override
    {
        auto *first = static_cast<TpdFinTestInvoice *>(Group->Items(0));
        FillPrimaryDocHeader(Doc, first->Info(), first->Dat(), first->Dat(), first->Num(), first->Num() + 100,
                             first->OrgId(), 0, 0, first->GetID());
    }
    void FillLine(TpdPrimaryDocDetail *Detail, TPDList *Run) override
    {
        // The run holds the sources of one group that share a counterparty, so the amounts of 100
        // and 30 for one buyer in A become a single line of 130. The VAT position stays zero,
        // which stored() prints as "130/0".
        double sum = 0;
        for (int i = 0; i < Run->Count(); ++i)
            sum += static_cast<TpdFinTestInvoice *>(Run->Items(i))->Psum();
        auto *first = static_cast<TpdFinTestInvoice *>(Run->Items(0));
        SetDetail(Detail, first->CurrencyId(), 0, sum, 0, 0, sum, 0, 0);
    }
};

// The same with a VAT line of a fifth of the run.
class TExportInvoicesVat : public TExportInvoicesPlain
{
public:
    // Header and main line are inherited, so only the second line differs. It repeats the run's
    // sum but puts a fifth of it in the VAT position and leaves the amount at zero: a run of 130
    // prints as "0/26".
    void FillBalanceLine(TpdPrimaryDocDetail *Detail, TPDList *Run) override
    {
        double sum = 0;
        for (int i = 0; i < Run->Count(); ++i)
            sum += static_cast<TpdFinTestInvoice *>(Run->Items(i))->Psum();
        auto *first = static_cast<TpdFinTestInvoice *>(Run->Items(0));
        SetDetail(Detail, first->CurrencyId(), 0, 0, sum / 5, 0, 0, 0, 0);
        Detail->SetInfo(QStringLiteral("НДС"));
    }
};

class ExportEngine : public MoneyTest
{
protected:
    void SetUp() override
    {
        // The base fixture must come first, because the session and the org() helper used below
        // belong to it.
        MoneyTest::SetUp();
        TpdFinProcessIn p(session);
        p.SetKod(QStringLiteral("PD"));
        p.SetName(QStringLiteral("Первичные документы"));
        p.SetPDSClass(QStringLiteral("TpdPrimaryDoc"));
        p.Save();
        // RunExport receives this process as its target, and stored() requires it on the documents
        // it reads.
        target = p.GetID();
        // A second counterparty is needed to get two runs inside one document.
        other = org(QStringLiteral("B2"), QStringLiteral("Второй покупатель"));
    }
    // Invoices of Info, counterparty and sum, in this order.
    std::unique_ptr<TpdFinTestInvoiceList> sources(const QList<std::tuple<QString, TObjectID, double>> &Rows)
    {
        std::unique_ptr<TpdFinTestInvoiceList> l(TPDListCreate<TpdFinTestInvoiceList>::Empty(session));
        int num = 1;
        // Numbers follow the order of Rows from 1, so a number still tells which row an invoice
        // came from after the export has sorted the list. Each invoice is saved before it is
        // added, and the list must hold its own copy because d is destroyed at the end of the
        // pass.
        for (const auto &[info, orgID, sum] : Rows) {
            std::unique_ptr<TpdFinTestInvoice> d(invoice(orgID));
            d->SetInfo(info);
            d->SetNum(num++);
            d->SetPsum(sum);
            d->Save();
            l->AddCopy(d.get());
        }
        return l;
    }
    // "rem:psum/psum_nds;..." of every primary document, by remark and line.
    QString stored()
    {
        QStringList docs;
        // The whole table is read, so the text is exact only if the test started without primary
        // documents. Rem carries the source's Info, and sorting by it makes the text independent
        // of the order of reading.
        std::unique_ptr<TpdPrimaryDocList> all(TPDListCreate<TpdPrimaryDocList>::All(session));
        all->Sort(QStringLiteral("Rem"));
        for (int i = 0; i < all->Count(); ++i) {
            TpdPrimaryDoc *d = all->Items(i);
            EXPECT_EQ(d->ProcessStatusID(), TpdFlowDoc::psImported);
            EXPECT_EQ(d->FlowProcessInID(), target);
            QStringList lines;
            TpdPrimaryDocDetailList *l = d->PrimaryDocDetail();
            // Lines are put in identifier order, which is how a main line comes to stand before
            // its VAT line in the expected texts.
            l->Sort(QStringLiteral("ID"));
            for (int j = 0; j < l->Count(); ++j)
                lines << QStringLiteral("%1/%2").arg(l->Items(j)->PSum()).arg(l->Items(j)->PSumNDS());
            docs << d->Rem() + QLatin1Char(':') + lines.join(QLatin1Char(' '));
        }
        return docs.join(QLatin1Char(';'));
    }
    // The name is pasted into the SQL as it is, so pass only literal table names. The count covers
    // the whole table, not one export.
    int count(const char *Table) { return value(QStringLiteral("select count(*) from ") + QLatin1String(Table)).toInt(); }

    TObjectID target = 0, other = 0;
};

TEST_F(ExportEngine, SourcesAreGroupedIntoDocumentsAndRunsAfterSorting)
{
    // The second A stands after B, so the two A rows merge into 130 only if the export sorts by
    // Info before it cuts the groups.
    auto list = sources({{QStringLiteral("A"), buyer, 100}, {QStringLiteral("B"), buyer, 50}, {QStringLiteral("A"), buyer, 30}});
    TExportFlowProcess::RunExport<TExportInvoicesPlain>(session, list.get(), QStringLiteral("Info"),
                                                        QStringLiteral("OrgId"), target, false);
    EXPECT_EQ(stored(), QStringLiteral("A:130/0;B:50/0"));
    // The source list comes back sorted by the document key.
    QStringList order;
    for (int i = 0; i < list->Count(); ++i)
        order << list->Items(i)->Info();
    EXPECT_EQ(order.join(QString()), QStringLiteral("AAB"));

    // The header is the first source's: its number, date and counterparty, and its identifier.
    std::unique_ptr<TpdPrimaryDocList> b(TPDListCreate<TpdPrimaryDocList>::Where(session, QStringLiteral("rem = 'B'")));
    ASSERT_EQ(b->Count(), 1);
    // B was the second row but is last after sorting, hence index 2. It kept number 2, so the
    // registration number checked below is 102.
    EXPECT_EQ(b->Items(0)->DocID(), list->Items(2)->GetID());
    EXPECT_EQ(b->Items(0)->OrgSupID(), buyer);
    EXPECT_DOUBLE_EQ(b->Items(0)->NumReg(), list->Items(2)->Num() + 100);
    EXPECT_DOUBLE_EQ(b->Items(0)->DatReg(), day(1));
}

TEST_F(ExportEngine, WithBalanceEveryRunGetsItsSecondLine)
{
    // The two A rows of buyer are separated by other and by B, so they form one run only after
    // sorting by Info and then by OrgId. The VAT lines are 130/5 = 26, 20/5 = 4 and 50/5 = 10.
    auto list = sources({{QStringLiteral("A"), buyer, 100},
                         {QStringLiteral("A"), other, 20},
                         {QStringLiteral("B"), buyer, 50},
                         {QStringLiteral("A"), buyer, 30}});
    TExportFlowProcess::RunExport<TExportInvoicesVat>(session, list.get(), QStringLiteral("Info"),
                                                      QStringLiteral("OrgId"), target, true);
    const QString first = QStringLiteral("130/0 0/26"), second = QStringLiteral("20/0 0/4");
    // The runs of A come in the order of their counterparties' identifiers.
    const QString a = buyer < other ? first + QLatin1Char(' ') + second : second + QLatin1Char(' ') + first;
    EXPECT_EQ(stored(), QStringLiteral("A:") + a + QStringLiteral(";B:50/0 0/10"));
    // Three runs, two in A and one in B, with two lines each.
    EXPECT_EQ(count("fin_primary_doc_detail"), 6);
}

TEST_F(ExportEngine, AnEmptyListMakesNothing)
{
    // Process and balance flag are both valid here, so the empty list is the only special
    // condition. FillHeader reads Items(0) and therefore relies on never being given an empty
    // group.
    auto list = sources({});
    EXPECT_EQ(errorOf([&] {
                  TExportFlowProcess::RunExport<TExportInvoicesVat>(session, list.get(), QStringLiteral("Info"),
                                                                    QStringLiteral("OrgId"), target, true);
              }),
              QString());
    EXPECT_EQ(count("fin_primary_doc"), 0);
}

TEST_F(ExportEngine, AFailedRunLeavesNothingWritten)
{
    auto list = sources({{QStringLiteral("A"), buyer, 100}, {QStringLiteral("B"), buyer, 50}});
    // No second line can be filled: the first document and its line are undone too.
    const QString noBalance = errorOf([&] {
        // The plain exporter has no FillBalanceLine of its own, yet the last argument asks for a
        // balance line.
        TExportFlowProcess::RunExport<TExportInvoicesPlain>(session, list.get(), QStringLiteral("Info"),
                                                            QStringLiteral("OrgId"), target, true);
    });
    EXPECT_TRUE(noBalance.startsWith(QStringLiteral("Ошибка создания первичного документа. "))) << noBalance.toStdString();
    // The exact reason is not pinned down; the message only has to be longer than the prefix with
    // an empty reason. The next case, with process 0, yields exactly that shorter text.
    EXPECT_GT(noBalance.size(), QStringLiteral("Ошибка создания первичного документа.  ").size());
    // Without a process the run stops silently, and says so in the same words.
    EXPECT_EQ(errorOf([&] {
                  TExportFlowProcess::RunExport<TExportInvoicesVat>(session, list.get(), QStringLiteral("Info"),
                                                                    QStringLiteral("OrgId"), 0, true);
              }),
              QStringLiteral("Ошибка создания первичного документа.  "));
    // Checked after both failures, so neither run may leave rows behind.
    EXPECT_EQ(count("fin_primary_doc"), 0);
    EXPECT_EQ(count("fin_primary_doc_detail"), 0);
    // The caller's own work stays.
    EXPECT_EQ(count("fin_test_invoice"), 2);
}

TEST_F(ExportEngine, ReopeningTheSourceTakesItsPrimaryDocumentsAndTheirBalance)
{
    // Different Info values give two documents. The second one is the control: it must survive the
    // deletion of the first together with its balance entry.
    auto list = sources({{QStringLiteral("A"), buyer, 100}, {QStringLiteral("B"), buyer, 50}});
    TExportFlowProcess::RunExport<TExportInvoicesPlain>(session, list.get(), QStringLiteral("Info"),
                                                        QStringLiteral("OrgId"), target, false);
    const TObjectID source = list->Items(0)->GetID();
    const TObjectID acc = account(QStringLiteral("62")), bank = account(QStringLiteral("51"));
    std::unique_ptr<TpdPrimaryDocList> made(TpdPrimaryDocList::CreateByDocID(session, source));
    ASSERT_EQ(made->Count(), 1);
    // The entry hangs on the document's first line, not on the document itself, so removing it
    // means going through the lines. The amount of 100 is arbitrary and need not match the line,
    // which is 50 for B.
    auto entryOn = [&](TpdPrimaryDoc *Doc) {
        TpdBalance b(session);
        b.SetPrimaryDocDetailID(Doc->PrimaryDocDetail()->Items(0)->GetID());
        b.SetBalanceArticleSrID(bank);
        b.SetBalanceArticleObID(acc);
        b.SetCurrencyID(rub);
        b.SetDat(day(1));
        b.SetAmounts(100, 100);
        b.Save();
    };
    entryOn(made->Items(0));
    std::unique_ptr<TpdPrimaryDocList> others(TpdPrimaryDocList::CreateByDocID(session, list->Items(1)->GetID()));
    entryOn(others->Items(0));

    // A document that has moved on keeps the source closed.
    exec(QStringLiteral("update fin_primary_doc set status = 6 where doc_id = ") + QString::number(source));
    EXPECT_EQ(errorOf([&] { TpdPrimaryDocList::DeleteBySourceDoc(session, source); }),
              QStringLiteral("Возобновление работы невозможно. \r\n Созданный первичный документ имеет статус "
                             "отличный от импортирован."));
    // The refusal must come before anything is deleted, so both documents and both entries are
    // still there.
    EXPECT_EQ(count("fin_primary_doc"), 2);
    EXPECT_EQ(count("fin_balance"), 2);

    exec(QStringLiteral("update fin_primary_doc set status = 5 where doc_id = ") + QString::number(source));
    // The status was changed by direct SQL, past the objects. Clearing the cache keeps the
    // deletion from judging a document by a status loaded earlier.
    session->ClearCache();
    TpdPrimaryDocList::DeleteBySourceDoc(session, source);
    EXPECT_EQ(count("fin_primary_doc"), 1);
    EXPECT_EQ(count("fin_primary_doc_detail"), 1);
    // Only the other document's entry is left.
    EXPECT_EQ(value(QStringLiteral("select count(*) from fin_balance b join fin_primary_doc_detail l on "
                                   "l.primary_doc_detail_id = b.primary_doc_detail_id where l.primary_doc_id = ") +
                    QString::number(others->Items(0)->GetID()))
                  .toInt(),
              1);
    // The join above would miss an entry whose line is gone, so the plain total is needed to show
    // that no orphan remains.
    EXPECT_EQ(count("fin_balance"), 1);
}

} // namespace
