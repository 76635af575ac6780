// The optional close, export and open procedures on Firebird, run by the
// engine from the processes that list them: a late bank statement charges
// penalties, a cash order is checked for its foundation and the cash left,
// cash documents export primary documents, conversions and moves between
// cashiers get their incoming mirrors, and a statement reopens only when
// nothing it made is still in use.
#include "error_of.h"
#include "fin_alloc_fixture.h"
#include "fin_pd_bank_docs.h"
#include "fin_pd_kassa.h"
#include "fin_pd_money_fine_doc.h"
#include "fin_pd_primary_doc.h"
#include "fin_pd_process_in.h"
#include "fin_settings.h"
#include "flow_pd_processes.h"
#include "flow_proc_factory.h"
#include "fw_quiet_errors.h"
#include "fw_sql_object.h"

namespace {

using finfx::AllocTest;

// Prepares a rouble contract, an own bank account and a target process for primary documents, and
// offers builders for processes and bank statements. Procedures are reached in two ways: through
// Close and Open of a document whose process lists them, or directly through runExport(). Results
// are read back after ClearCache or by SQL, so what is checked is what reached the database.
class FinOptionalProcs : public AllocTest
{
protected:
    void SetUp() override
    {
        AllocTest::SetUp();
        c = rubContract(QStringLiteral("П-1"));
        ownAcc = bankAcc(own, rub, QStringLiteral("40702810"));
        TpdFinProcessIn pd(session);
        pd.SetKod(QStringLiteral("PD"));
        pd.SetName(QStringLiteral("Первичные документы"));
        pd.SetPDSClass(QStringLiteral("TpdPrimaryDoc"));
        pd.Save();
        primary = pd.GetID();
    }
    // A process whose close and open run the named procedures.
    TObjectID processWith(const QString &Kod, const QString &Close, const QString &Open = QString())
    {
        // The process is created first and loaded again as an object, because its list of outgoing
        // steps is filled through that object. An empty name adds no step, so a process may have a
        // close procedure and no open one.
        const TObjectID id = process(Kod);
        std::unique_ptr<TpdFinProcessIn> p(TPDObject::CreateById<TpdFinProcessIn>(session, id));
        for (const auto &[kind, proc] : {std::pair{int(ekClose), Close}, std::pair{int(ekOpen), Open}}) {
            if (proc.isEmpty())
                continue;
            TpdProcessOut *e = p->ProcessList()->New();
            e->TypeObject()->SetValueIndex(kind);
            e->SetProcExport(proc);
            e->SetName(proc);
        }
        p->Save();
        return id;
    }
    // A saved statement of day 15 whose lines pay 1000 each against the
    // given debt records (0: a payment without an invoice).
    std::unique_ptr<TpdBankDK> statement(const QList<TObjectID> &Debts)
    {
        // The process is made on first use and its ID kept in the fixture, so several statements
        // in one test share it and tests without statements do not create it.
        if (statements == 0)
            statements = processWith(QStringLiteral("BS"), QStringLiteral("CloseFinMoneyDoc4FineLine"),
                                     QStringLiteral("OpenFinMoneyDoc4FineLine"));
        auto d = std::make_unique<TpdBankDK>(session);
        d->SetFlowProcessInID(statements);
        d->SetProcessStatusID(TpdFlowDoc::psInWork);
        d->SetBankAccId(ownAcc);
        d->SetCurrencyId(rub);
        d->SetOrgId(buyer);
        d->SetDat(day(15));
        d->SetDatWire(day(15));
        d->SetNum(17);
        for (TObjectID debt : Debts) {
            auto *l = static_cast<TpdBankDKContract *>(d->MoneyDocContractList()->New());
            l->SetCurrencyID(rub);
            l->SetContractId(c);
            if (debt)
                l->SetMoneyControlId(debt);
            l->SetPsumIn(1000);
        }
        d->Save();
        // The commit puts the statement beyond the reach of a later Rollback. Tests of a refused
        // reopen roll back and then still read this document.
        session->Commit();
        return d;
    }
    TObjectID lineOf(TpdFinMoneyDoc *D, int I) { return D->MoneyDocContractList()->Items(I)->GetID(); }
    // The penalty line charged for a statement line, read afresh; null without one.
    std::unique_ptr<TpdFinMoneyFineLine> fineLineOf(TObjectID Line)
    {
        // Closing and reopening change penalty lines in the database, so a cached object could
        // show a line that is gone or miss a new one.
        session->ClearCache();
        std::unique_ptr<TpdFinMoneyFineLineList> l(TPDListCreate<TpdFinMoneyFineLineList>::ByFilterValues(
            session, QStringLiteral("MoneyDocContractId"), QVariant(qint64(Line))));
        if (l->Count() == 0)
            return nullptr;
        // More than one penalty line for the same statement line is reported here, but the test
        // goes on with the first.
        EXPECT_EQ(l->Count(), 1);
        return std::unique_ptr<TpdFinMoneyFineLine>(TPDObject::CreateById<TpdFinMoneyFineLine>(session, l->Items(0)->GetID()));
    }
    std::unique_ptr<TpdFinMoneyFineDoc> fineDoc(TObjectID ID)
    {
        session->ClearCache();
        return std::unique_ptr<TpdFinMoneyFineDoc>(TPDObject::CreateById<TpdFinMoneyFineDoc>(session, ID));
    }
    // The status is read from the table, so it shows what was stored even where the object in
    // memory says something else.
    int status(TObjectID Doc)
    {
        return value(QStringLiteral("select status from fin_money_doc where money_doc_id = %1").arg(Doc)).toInt();
    }
    // Calls the procedure without closing the document, so no route has to be set up. The cash
    // exports return the ID of their source document, the conversion export the ID of the new
    // mirror.
    TObjectID runExport(const QString &Proc, TObjectID DocID, TObjectID Target)
    {
        TFlowExportArgs a;
        a.Session = session;
        a.DocID = DocID;
        a.TargetID = Target;
        return TFlowExportFactory::Instance()->RunProc(Proc, a);
    }

    TObjectID c = 0, ownAcc = 0, primary = 0, statements = 0;
};

TEST_F(FinOptionalProcs, TheProceduresAreRegisteredWithTheirCaptionsAndClasses)
{
    struct Case
    {
        TFlowProcFactory *factory;
        const char *name, *caption;
        const QMetaObject *cls;
    };
    // Captions are compared character by character, including the space that ends the caption of
    // the cash order check. Classes are compared by the address of their meta object, so a base or
    // derived class in the registration would fail.
    const Case cases[] = {
        {TFlowCloseFactory::Instance(), "CloseFinMoneyDoc4FineLine", "Закрытие работы с банковской выпиской", &TpdBankDK::staticMetaObject},
        {TFlowCloseFactory::Instance(), "CloseFinKassirOrd", "Проверка остатка в кассе ", &TpdFinMoneyDoc2::staticMetaObject},
        {TFlowExportFactory::Instance(), "ExportKassaInOnOrg", "Создание п/д для кассы пост. на орг", &TpdKassa::staticMetaObject},
        {TFlowExportFactory::Instance(), "ExportKassaOutOnOrg", "Создание п/д для кассы выбытие на орг.", &TpdKassa::staticMetaObject},
        {TFlowExportFactory::Instance(), "ExportKassaOnMol", "Создание п/д для кассы с МОЛ", &TpdKassa::staticMetaObject},
        {TFlowExportFactory::Instance(), "ExportConvertionOut2In", "Конвертация валюты", &TpdFinMoneyConv::staticMetaObject},
        {TFlowExportFactory::Instance(), "ExportMoveMolOut2In", "Перемещение между кассирами", &TpdFinMoneyConvMol::staticMetaObject},
        {TFlowOpenFactory::Instance(), "OpenFinMoneyDoc4FineLine", "Возобновление работы с пеней", &TpdBankDK::staticMetaObject},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        const TFlowItem *item = k.factory->FindItem(QString::fromUtf8(k.name));
        // A missing registration ends the test here, because the checks below read through this
        // pointer.
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->Caption, QString::fromUtf8(k.caption));
        EXPECT_EQ(item->PDClass, k.cls);
        EXPECT_EQ(item->Revision, QStringLiteral("$Revision:1.0$"));
    }
}

TEST_F(FinOptionalProcs, ALateStatementChargesEachLineAndAnInvoiceWithoutPenaltyDocumentStopsNone)
{
    struct Case
    {
        const char *what;
        double fine, fineMax;
        int fineEnd;
        bool invoice, fined;
        double days, penalty, cap;
    };
    // The statement is of day 15 and pays 1000 on every line.
    const Case cases[] = {
        {"ten days late", 0.1, 0, 5, true, true, 10, 10, 0},
        {"an invoice without a penalty document", 0.1, 0, 5, true, false, 0, 0, 0},
        {"capped: 12 against at most 10", 0.12, 0.1, 5, true, true, 10, 10, 10},
        {"paid before the penalty starts", 0.1, 0, 20, true, true, 0, 0, 0},
        {"no penalty period", 0.1, 0, 0, true, true, 0, 0, 0},
        {"a payment without an invoice", 0, 0, 0, false, false, 0, 0, 0},
    };
    QList<TObjectID> debts, docs;
    for (const Case &k : cases) {
        // Resetting doc for every case keeps 0 where no penalty document belongs. The debts and
        // docs lists must stay in step with cases, as the checks look them up by the same index.
        TObjectID doc = 0;
        debts << (k.invoice ? fineDebt(c, k.fine, k.fineMax, k.fineEnd, k.fined, &doc) : 0);
        docs << doc;
    }
    std::unique_ptr<TpdBankDK> d = statement(debts);
    // An exception from Close becomes a text that is compared with the empty string, so a failure
    // shows its message. The inner assertion leaves the lambda alone.
    ASSERT_EQ(errorOf([&] { ASSERT_TRUE(d->Close()); }), QString());
    session->Commit();
    EXPECT_EQ(status(d->GetID()), TpdFlowDoc::psClosed);

    for (int i = 0; i < int(std::size(cases)); ++i) {
        const Case &k = cases[i];
        SCOPED_TRACE(k.what);
        std::unique_ptr<TpdFinMoneyFineLine> l = fineLineOf(lineOf(d.get(), i));
        // An invoice without a penalty document gets no line, and the lines after it in the same
        // statement must still be charged.
        if (k.invoice && !k.fined) {
            EXPECT_EQ(l, nullptr);
            continue;
        }
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->DocId(), docs.at(i));
        EXPECT_EQ(l->OrgId(), buyer);
        EXPECT_EQ(l->CurrencyId(), rub);
        EXPECT_EQ(l->ContractId(), c);
        EXPECT_EQ(l->MoneyControlId(), d->MoneyDocContractList()->Items(i)->MoneyControlId());
        // Closing gives a debt record even to the line that had no invoice, so the link is filled
        // in all the cases that reach this point.
        EXPECT_NE(l->MoneyControlId(), 0);
        EXPECT_DOUBLE_EQ(l->DatFineBeg(), k.fineEnd ? day(k.fineEnd) : 0);
        EXPECT_DOUBLE_EQ(l->Fine(), k.fine);
        EXPECT_DOUBLE_EQ(l->DatOpl(), day(15));
        EXPECT_DOUBLE_EQ(l->PsumOpl(), 1000);
        EXPECT_DOUBLE_EQ(l->FineDay(), k.days);
        EXPECT_DOUBLE_EQ(l->PsumFine(), k.penalty);
        EXPECT_DOUBLE_EQ(l->PsumFineMax(), k.cap);
        // A payment without an invoice has a penalty line but no penalty document to sum, hence
        // the check for 0. Each document here has a single line, so its totals equal that line's
        // figures.
        if (docs.at(i) != 0) {
            std::unique_ptr<TpdFinMoneyFineDoc> f = fineDoc(docs.at(i));
            EXPECT_DOUBLE_EQ(f->PsumFine(), k.penalty) << "the penalty document is summed again";
            EXPECT_DOUBLE_EQ(f->PsumOpl(), 1000);
        }
    }
}

TEST_F(FinOptionalProcs, ReopeningDropsThePenaltiesAndTheStatementsOwnDebtRecords)
{
    // Neither line has an invoice, so Close has to make the debt records itself. Such records are
    // the ones a reopen may remove.
    std::unique_ptr<TpdBankDK> d = statement({0, 0});
    ASSERT_TRUE(d->Close());
    session->Commit();
    QList<TObjectID> records;
    for (int i = 0; i < 2; ++i) {
        // The IDs are noted before Open, which clears the links on the lines; afterwards there
        // would be nothing left to look the deleted records up by.
        records << d->MoneyDocContractList()->Items(i)->MoneyControlId();
        ASSERT_NE(records.last(), 0);
        ASSERT_NE(fineLineOf(lineOf(d.get(), i)), nullptr);
    }
    ASSERT_EQ(errorOf([&] { d->Open(); }), QString());
    session->Commit();
    EXPECT_EQ(status(d->GetID()), TpdFlowDoc::psInWork);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(fineLineOf(lineOf(d.get(), i)), nullptr);
        EXPECT_EQ(count(QStringLiteral("money_control"), QStringLiteral("money_control_id = %1").arg(records.at(i))), 0);
        EXPECT_EQ(value(QStringLiteral("select coalesce(money_control_id, 0) from fin_money_doc_contract "
                                       "where money_doc_contract_id = %1").arg(lineOf(d.get(), i))).toLongLong(), 0);
    }
    // Closed again, the statement makes its records and penalty lines once more.
    session->ClearCache();
    std::unique_ptr<TpdBankDK> again(TPDObject::CreateById<TpdBankDK>(session, d->GetID()));
    ASSERT_EQ(errorOf([&] { ASSERT_TRUE(again->Close()); }), QString());
    session->Commit();
    // The whole table is counted: two records mean that the first pair is gone and that closing
    // again made exactly one for each line.
    EXPECT_EQ(count(QStringLiteral("money_control")), 2);
    EXPECT_NE(fineLineOf(lineOf(again.get(), 1)), nullptr);
}

TEST_F(FinOptionalProcs, AReopenIsRefusedByAClosedPenaltyDocumentOrAnInvoiceAndChangesNothing)
{
    struct Case
    {
        int fineStatus;
        const char *error;
    };
    // Closed and exported penalty documents are refused with a message of their own. The other
    // statuses pass that check and meet the second obstacle, the invoice's debt record, which the
    // statement did not make.
    const Case cases[] = {
        {TpdFlowDoc::psClosed, "Документ по пени закрыт. Возобновление невозможно."},
        {TpdFlowDoc::psExported, "Документ по пени закрыт. Возобновление невозможно."},
        // These leave the penalties to go; the invoice's own record stops the reopen.
        {TpdFlowDoc::psInWork, "Возобновление работы невозможно."},
        {TpdFlowDoc::psQueued, "Возобновление работы невозможно."},
        {TpdFlowDoc::psPosted, "Возобновление работы невозможно."},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.fineStatus);
        TObjectID doc = 0;
        const TObjectID debt = fineDebt(c, 0.1, 0, 5, true, &doc);
        // The first line has no invoice and could be reopened by itself; the second pays the
        // invoice. Together they show that one refused line keeps the other from being changed as
        // well.
        std::unique_ptr<TpdBankDK> d = statement({0, debt});
        ASSERT_TRUE(d->Close());
        // The status is written by SQL after closing, so that any status can be tried without
        // running the penalty document's own process.
        exec(QStringLiteral("update fin_money_fine_doc set status = %1 where fin_money_fine_doc_id = %2")
                 .arg(k.fineStatus)
                 .arg(doc));
        session->Commit();
        session->ClearCache();
        std::unique_ptr<TpdBankDK> closed(TPDObject::CreateById<TpdBankDK>(session, d->GetID()));
        EXPECT_EQ(errorOf([&] { closed->Open(); }), QString::fromUtf8(k.error));
        // Open may have removed penalty lines before it met the obstacle, so the rollback is what
        // brings them back. Without it the checks below would see half a reopen.
        session->Rollback();
        EXPECT_EQ(status(d->GetID()), TpdFlowDoc::psClosed);
        EXPECT_NE(fineLineOf(lineOf(d.get(), 0)), nullptr) << "the line without an invoice keeps its penalty line";
        EXPECT_NE(fineLineOf(lineOf(d.get(), 1)), nullptr);
        EXPECT_DOUBLE_EQ(fineDoc(doc)->PsumFine(), 10);
        // The stored link is compared with d, the object that did the closing. The refused reopen
        // ran on a separate object, so d still holds the value from before it.
        EXPECT_EQ(value(QStringLiteral("select coalesce(money_control_id, 0) from fin_money_doc_contract "
                                       "where money_doc_contract_id = %1").arg(lineOf(d.get(), 0))).toLongLong(),
                  d->MoneyDocContractList()->Items(0)->MoneyControlId());
    }
}

TEST_F(FinOptionalProcs, ARecordStillInUseRefusesTheReopenAndTheErrorWindowComesBack)
{
    std::unique_ptr<TpdBankDK> d = statement({0});
    ASSERT_TRUE(d->Close());
    session->Commit();
    const TObjectID r = d->MoneyDocContractList()->Items(0)->MoneyControlId();
    // Another statement pays the record the first one made.
    std::unique_ptr<TpdBankDK> other = statement({r});
    ASSERT_EQ(other->MoneyDocContractList()->Items(0)->MoneyControlId(), r);

    session->ClearCache();
    std::unique_ptr<TpdBankDK> closed(TPDObject::CreateById<TpdBankDK>(session, d->GetID()));
    EXPECT_EQ(errorOf([&] { closed->Open(); }),
              QStringLiteral("Записи таблицы баланса используются.\nВозобновление работы невозможно."));
    // The failed reopen must not leave the session in quiet mode, or later database errors would
    // go unseen. The check comes before the rollback, so it is the reopen that has to restore the
    // mode, even when it ends in an exception.
    EXPECT_FALSE(IsQuietErrors(static_cast<TSQLSession *>(session)));
    session->Rollback();
    EXPECT_EQ(status(d->GetID()), TpdFlowDoc::psClosed);
    EXPECT_EQ(count(QStringLiteral("money_control"), QStringLiteral("money_control_id = %1").arg(r)), 1);
    EXPECT_NE(fineLineOf(lineOf(d.get(), 0)), nullptr);
}

TEST_F(FinOptionalProcs, ACashOrderNeedsAFoundationAndCashLeft)
{
    const TObjectID cashier = employee(QStringLiteral("Кассир"));
    const TObjectID orders = processWith(QStringLiteral("KO"), QStringLiteral("CloseFinKassirOrd"));
    // 100 came into the cash desk on the 2nd.
    std::unique_ptr<TpdFinMoneyDoc2> in = std::make_unique<TpdFinMoneyDoc2>(session);
    in->SetMolTgtId(cashier);
    initDoc(in.get(), QStringLiteral("F"), 0, 100, 2);
    in->CalcSums();
    // The status is set directly instead of calling Close, as this document is just the source of
    // the 100 in the cash desk and has no checks to pass.
    in->SetProcessStatusID(TpdFlowDoc::psClosed);
    in->Save();
    session->Commit();
    struct Case
    {
        const char *foundation;
        double out;
        const char *error;
    };
    // Three characters of foundation are too few and four are enough. Orders refused for their
    // foundation ask for 10, which the desk could pay, so that check alone stops them. Against 100
    // in cash, 150 leaves -50 and is refused, while 100 leaves 0 and passes. The accepted order
    // comes last because it empties the desk.
    const Case cases[] = {
        {"abc", 10, "Не заполнено основание!"},
        {"", 10, "Не заполнено основание!"},
        {"abcd", 150, "Остаток в кассе отрицательный!"},
        {"abcd", 100, ""},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(QStringLiteral("%1 / %2").arg(QString::fromUtf8(k.foundation)).arg(k.out).toStdString());
        auto d = std::make_unique<TpdFinMoneyDoc2Out>(session);
        d->SetMolTgtId(cashier);
        initDoc(d.get(), QStringLiteral("F"), 0, k.out, 5);
        d->SetFlowProcessInID(orders);
        d->SetFoundation(QString::fromUtf8(k.foundation));
        d->CalcSums();
        d->Save();
        session->Commit();
        // An empty expected text means that Close must succeed; otherwise the message has to match
        // and the document has to stay in work.
        EXPECT_EQ(errorOf([&] { d->Close(); }), QString::fromUtf8(k.error));
        session->Commit();
        EXPECT_EQ(status(d->GetID()), *k.error ? TpdFlowDoc::psInWork : TpdFlowDoc::psClosed);
        if (*k.error == 0)
            EXPECT_DOUBLE_EQ(d->SumInKassa(), 0) << "all of the cash went";
        else
            d->Delete();
        // Commits the deletion of a refused order as well, so it cannot weigh on the cash balance
        // of the next case.
        session->Commit();
    }
}

TEST_F(FinOptionalProcs, TheMirrorOfAConversionSwapsCurrenciesRatesAndAmounts)
{
    rate(usd, 1, 2.5);
    const TObjectID cashier = employee(QStringLiteral("Кассир")), other = employee(QStringLiteral("Второй"));
    const TObjectID target = process(QStringLiteral("CONV-IN"));
    TpdFinMoneyConv src(session);
    initDoc(&src, QStringLiteral("F"), 0, 0, 5);
    src.SetMolSrcId(cashier);
    src.SetMolTgtId(other);
    src.SetOrgSobstvID(own);
    src.SetRem(QStringLiteral("Обмен"));
    src.SetCurrToID(usd);
    // The two rates and sums fit together: 100 * 1 / 0.4 = 250. PsumNds carries the amount in the
    // second currency here, so the mirror must hold 250 in Psum and 100 in PsumNds, with the rates
    // exchanged in the same way.
    src.SetCourse(1);
    src.SetCourseTo(0.4);
    src.SetPsum(100);
    src.SetPsumNds(250);
    src.Save();
    session->Commit();

    const TObjectID id = runExport(QStringLiteral("ExportConvertionOut2In"), src.GetID(), target);
    session->Commit();
    // The mirror is a document of its own, linked to its source through ParentDocId; returning the
    // source's ID would mean that nothing was made.
    ASSERT_NE(id, src.GetID());
    session->ClearCache();
    std::unique_ptr<TpdFinMoneyConv> m(TPDObject::CreateById<TpdFinMoneyConv>(session, id));
    EXPECT_EQ(m->CurrencyId(), usd);
    EXPECT_EQ(m->CurrToID(), rub);
    EXPECT_DOUBLE_EQ(m->Psum(), 250);
    EXPECT_DOUBLE_EQ(m->PsumNds(), 100);
    EXPECT_DOUBLE_EQ(m->PsumDoc(), 250);
    EXPECT_DOUBLE_EQ(m->Course(), 0.4);
    EXPECT_DOUBLE_EQ(m->CourseTo(), 1);
    EXPECT_DOUBLE_EQ(m->Dat(), src.Dat());
    EXPECT_DOUBLE_EQ(m->Num(), src.Num());
    EXPECT_EQ(m->Rem(), QStringLiteral("Обмен"));
    // Unlike a move between cashiers, a conversion keeps both persons on their sides.
    EXPECT_EQ(m->MolSrcId(), cashier);
    EXPECT_EQ(m->MolTgtId(), other);
    EXPECT_EQ(m->OrgSobstvID(), own);
    EXPECT_EQ(m->FlowProcessInID(), target);
    EXPECT_EQ(m->ParentDocId(), src.GetID());
    EXPECT_EQ(m->ProcessStatusID(), TpdFlowDoc::psImported);
}

TEST_F(FinOptionalProcs, ClosingAMoveMakesItsMirrorWithCashiersAndOrganisationsSwapped)
{
    const TObjectID giver = employee(QStringLiteral("Кассир")), taker = employee(QStringLiteral("Второй"));
    const TObjectID target = process(QStringLiteral("MOVE-IN"));
    // The outgoing moves' process exports along a route into MOVE-IN.
    std::unique_ptr<TpdFinProcessIn> p(TPDObject::CreateById<TpdFinProcessIn>(session, process(QStringLiteral("MOVE"))));
    // The export step names its procedure and, by code, the process that receives the result. That
    // is how the mirror ends up in MOVE-IN without the test passing a target.
    TpdProcessOut *e = p->ProcessList()->New();
    e->TypeObject()->SetValueIndex(ekExport);
    e->SetProcExport(QStringLiteral("ExportMoveMolOut2In"));
    e->SetName(QStringLiteral("Поступление"));
    e->SetInExt(1);
    e->SetKodNextProcess(QStringLiteral("MOVE-IN"));
    p->Save();
    TpdFinMoneyConvMol src(session);
    initDoc(&src, QStringLiteral("F"), 0, 75, 6);
    src.SetFlowProcessInID(p->GetID());
    src.SetMolSrcId(giver);
    src.SetMolTgtId(taker);
    src.SetOrgSobstvID(own);
    src.SetRem(QStringLiteral("Передача"));
    src.CalcSums();
    src.Save();
    session->Commit();
    // An outgoing move is stored with a negative cash amount. The mirror has to show +75, so that
    // the two cancel out across the cashiers.
    ASSERT_DOUBLE_EQ(src.PsumDoc(), -75);

    ASSERT_EQ(errorOf([&] { ASSERT_TRUE(src.Close()); }), QString());
    session->Commit();
    // Close does not hand back the ID of what it exported, so the mirror is found through its link
    // to the source.
    const TObjectID id =
        value(QStringLiteral("select money_doc_id from fin_money_doc where parent_doc_id = %1").arg(src.GetID())).toLongLong();
    ASSERT_NE(id, 0);
    session->ClearCache();
    std::unique_ptr<TpdFinMoneyConvMol> m(TPDObject::CreateById<TpdFinMoneyConvMol>(session, id));
    EXPECT_EQ(m->MolSrcId(), taker);
    EXPECT_EQ(m->MolTgtId(), giver);
    // The source has the buyer as its counterparty and the own organisation as owner, and in the
    // mirror the two change places along with the cashiers.
    EXPECT_EQ(m->OrgId(), own);
    EXPECT_EQ(m->OrgSobstvID(), buyer);
    EXPECT_EQ(m->CurrencyId(), rub);
    EXPECT_EQ(m->TypeOplIndex(), 0);
    EXPECT_DOUBLE_EQ(m->Psum(), 75);
    EXPECT_DOUBLE_EQ(m->PsumDoc(), 75) << "the cash arrives";
    EXPECT_DOUBLE_EQ(m->Dat(), src.Dat());
    EXPECT_DOUBLE_EQ(m->Num(), src.Num());
    EXPECT_EQ(m->Rem(), QStringLiteral("Передача"));
    EXPECT_EQ(m->ParentDocId(), src.GetID());
    EXPECT_EQ(m->FlowProcessInID(), target);
    EXPECT_EQ(m->ProcessStatusID(), TpdFlowDoc::psImported);
}

TEST_F(FinOptionalProcs, ACashDocumentExportsPrimaryDocumentsOnCounterpartiesAndOnTheCashier)
{
    const TObjectID c2 = contract(buyer, QStringLiteral("П-2"));
    const TObjectID x = article(QStringLiteral("X")), y = article(QStringLiteral("Y"));
    const TObjectID cashier = employee(QStringLiteral("Кассир"));
    TpdKassa d(session);
    d.SetFlowProcessInID(process(QStringLiteral("KAS")));
    d.SetProcessStatusID(TpdFlowDoc::psClosed);
    d.SetCurrencyId(rub);
    d.SetOrgId(buyer);
    d.SetMolTgtId(cashier);
    d.SetDat(day(8));
    d.SetNum(3);
    d.SetRem(QStringLiteral("Касса"));
    struct Line
    {
        TObjectID contract, article;
        double in;
    };
    // Two lines share both contract and article, so they have to merge into one detail: 10 + 20 =
    // 30. Outgoing sums are a tenth of the incoming ones, 1 + 2 = 3, 0.5 and 0.7, which tells at
    // once which column an export has read.
    for (const Line &l : {Line{c, x, 10}, Line{c, x, 20}, Line{c, y, 5}, Line{c2, x, 7}}) {
        TpdFinMoneyDocContract *line = d.MoneyDocContractList()->New();
        line->SetCurrencyID(rub);
        line->SetContractId(l.contract);
        line->SetFinArticleId(l.article);
        line->SetPsumIn(l.in);
        line->SetPsumOut(l.in / 10);
    }
    d.SetPsum(42);
    d.Save();
    session->Commit();

    // "contract: sum ..." per primary document, with the document's orgs.
    auto primaryOf = [&](TObjectID Source) {
        session->ClearCache();
        std::unique_ptr<TpdPrimaryDocList> docs(TpdPrimaryDocList::CreateByDocID(session, Source));
        docs->Sort(QStringLiteral("ContractID"));
        QStringList out;
        for (int i = 0; i < docs->Count(); ++i) {
            TpdPrimaryDoc *p = docs->Items(i);
            EXPECT_DOUBLE_EQ(p->Dat(), day(8));
            EXPECT_DOUBLE_EQ(p->NumReg(), 3);
            EXPECT_EQ(p->Rem(), QStringLiteral("Касса"));
            QStringList sums;
            TpdPrimaryDocDetailList *l = p->PrimaryDocDetail();
            l->Sort(QStringLiteral("PSum"));
            for (int j = 0; j < l->Count(); ++j)
                sums << QString::number(l->Items(j)->PSum());
            const QString who = p->OrgSupID() == buyer ? QStringLiteral("from") : p->OrgRecID() == buyer ? QStringLiteral("to") : QStringLiteral("-");
            out << who + QLatin1Char(' ') + (p->ContractID() == c ? QStringLiteral("1") : p->ContractID() == c2 ? QStringLiteral("2") : QStringLiteral("0")) + QLatin1Char(':') + sums.join(QLatin1Char(' '));
        }
        // The exported rows are removed after reading, details before their documents, so that the
        // next export from the same source is not mixed with them.
        exec(QStringLiteral("delete from fin_primary_doc_detail"));
        exec(QStringLiteral("delete from fin_primary_doc"));
        return out.join(QStringLiteral("; "));
    };
    EXPECT_EQ(runExport(QStringLiteral("ExportKassaInOnOrg"), d.GetID(), primary), d.GetID());
    EXPECT_EQ(primaryOf(d.GetID()), QStringLiteral("from 1:5 30; from 2:7"));
    EXPECT_EQ(runExport(QStringLiteral("ExportKassaOutOnOrg"), d.GetID(), primary), d.GetID());
    EXPECT_EQ(primaryOf(d.GetID()), QStringLiteral("to 1:0.5 3; to 2:0.7"));
    // The export on the cashier ignores contracts and counterparties: one document without either,
    // holding the document's whole amount of 42.
    EXPECT_EQ(runExport(QStringLiteral("ExportKassaOnMol"), d.GetID(), primary), d.GetID());
    EXPECT_EQ(primaryOf(d.GetID()), QStringLiteral("- 0:42"));

    // With the VAT article set, every detail gets its VAT detail.
    TpdArticle vat(session);
    vat.SetKod(QStringLiteral("НДС"));
    vat.Save();
    // The setting comes after the first three exports, since it adds details to what they would
    // produce.
    ASSERT_TRUE(SetFinArticleNds(session, &vat));
    EXPECT_EQ(runExport(QStringLiteral("ExportKassaInOnOrg"), d.GetID(), primary), d.GetID());
    // The cash document was given no VAT, so the added details are 0. The first contract has two
    // details and gets two zeros, the second has one and gets one; sorted by sum, they stand in
    // front.
    EXPECT_EQ(primaryOf(d.GetID()), QStringLiteral("from 1:0 0 5 30; from 2:0 7"));
}

} // namespace
