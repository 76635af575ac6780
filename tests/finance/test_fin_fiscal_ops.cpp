// Register operations and rests on a real database: the operation kinds,
// an operation moving the rest of its register and currency, a shift
// closing resetting the register's rests, and the tables reaching an
// installed database through the structure update.
#include "error_of.h"
#include "fin_money_fixture.h"
#include "fin_pd_fiscal_ops.h"
#include "fw_schema_objects.h"
#include "fw_structure_updates.h"

namespace {

// The tests store rests for a register and currency, record operations against them and read the
// rests back from the database. rest() saves a row and returns its ID, operation() fills an
// operation without saving it, and restRow() reloads a row past the cache. Record() is the step
// under test: it finds the rest by register and currency, moves both of its sums and stores the
// operation. A matching rest must therefore exist before Record() is called.
class FiscalOps : public finfx::MoneyTest
{
protected:
    TObjectID rest(const char *Register, const char *Cur, int Section, double PSumm = 0)
    {
        TpdFiscalRest r(session);
        r.SetRegisterNum(QLatin1String(Register));
        r.SetCurrencyKod(QLatin1String(Cur));
        r.SetSection(Section);
        r.SetPSumm(PSumm);
        r.SetPSummNde(PSumm);
        r.Save();
        return r.GetID();
    }
    std::unique_ptr<TpdFiscalRest> restRow(TObjectID ID)
    {
        // Record() and the shift closing may change the row without touching an object already
        // loaded, so the cache is cleared to make the reload show the stored sums.
        session->ClearCache();
        return std::unique_ptr<TpdFiscalRest>(TPDObject::CreateById<TpdFiscalRest>(session, ID));
    }
    void operation(TpdFiscalOperations &Op, const char *Register, const char *Cur, double PSumm, int TypeRec, int Num)
    {
        Op.SetRegisterNum(QLatin1String(Register));
        Op.SetCurrencyKod(QLatin1String(Cur));
        Op.SetPSumm(PSumm);
        // The second sum is twice the first so that a mix-up of the two shows: with 100 recorded
        // on a rest of 10, they become 110 and 210.
        Op.SetPSummNde(PSumm * 2);
        Op.SetTypeRec(TypeRec);
        Op.SetNumCheck(Num);
    }
};

TEST_F(FiscalOps, TheKindsOfOperationByIndex)
{
    TpdFiscalOperations op(session);
    // Index 0 is the unset kind with an empty name, which is why a new operation starts there and
    // the list has 13 entries for 12 named kinds.
    EXPECT_EQ(op.TypeOper()->ValueIndex(), 0);
    EXPECT_EQ(op.TypeOper()->Name(), QString());
    const QStringList names = op.TypeOper()->Names();
    // A fatal check, because the reads up to index 12 below would run past a shorter list.
    ASSERT_EQ(names.size(), 13);
    EXPECT_EQ(names.at(1), QStringLiteral("Продажа"));
    EXPECT_EQ(names.at(9), QStringLiteral("Служебное внесение наличных"));
    EXPECT_EQ(names.at(11), QStringLiteral("Операция без чека (внесение)"));
    EXPECT_EQ(names.at(12), QStringLiteral("Операция без чека ( изъятие)"));
}

TEST_F(FiscalOps, AnOperationMovesTheRestOfItsRegisterAndCurrency)
{
    // Three rests that differ from each other in register or currency: the rouble rest of R1
    // should move, and the other two show that neither the register nor the currency is matched
    // alone.
    const TObjectID rub1 = rest("R1", "RUB", 1, 10), usd1 = rest("R1", "USD", 2), other = rest("R2", "RUB", 1);
    TpdFinCheck check(session);
    check.SetCurrencyId(rub);
    check.NewLine()->SetPsum(100);
    check.Save();

    TpdFiscalOperations sale(session);
    operation(sale, "R1", "RUB", 100, TpdFiscalOperations::trPrinted, 17);
    sale.TypeOper()->SetValueIndex(1);
    sale.SetFinCheckId(check.GetID());
    const TDateTime before = dt::now();
    sale.Record();
    session->Commit();
    EXPECT_EQ(sale.FiscalRestID(), rub1);
    // Record() stamps the time itself. A day is 1, so 1.0 / 86400 is one second, allowed in case
    // the stamp drops the fraction of a second.
    EXPECT_GE(sale.FrDat(), before - 1.0 / 86400);
    EXPECT_DOUBLE_EQ(restRow(rub1)->PSumm(), 110);
    EXPECT_DOUBLE_EQ(restRow(rub1)->PSummNde(), 210);
    EXPECT_DOUBLE_EQ(restRow(usd1)->PSumm(), 0);
    EXPECT_DOUBLE_EQ(restRow(other)->PSumm(), 0);
    std::unique_ptr<TpdFiscalOperationsList> ops(TpdFiscalOperationsList::CreateByFinCheckID(session, check.GetID()));
    ASSERT_EQ(ops->Count(), 1);
    EXPECT_EQ(ops->Items(0)->NumCheck(), 17);
    EXPECT_EQ(ops->Items(0)->TypeOper()->Name(), QStringLiteral("Продажа"));
    // The check object was not reloaded or changed after the operation was recorded; it becomes
    // printed because an operation now refers to it.
    EXPECT_TRUE(check.IsPrinted());

    // A withdrawal without a receipt: its own kind, its number negated.
    TpdFiscalOperations out(session);
    // The kind is not set here. For trWithoutCheck Record() picks it by the sign of the amount:
    // -30 is a withdrawal, and number 4 becomes -4, while the deposit of 5 keeps its number.
    operation(out, "R1", "RUB", -30, TpdFiscalOperations::trWithoutCheck, 4);
    out.Record();
    TpdFiscalOperations in(session);
    operation(in, "R1", "RUB", 5, TpdFiscalOperations::trWithoutCheck, 5);
    in.Record();
    session->Commit();
    EXPECT_EQ(out.TypeOper()->ValueIndex(), TpdFiscalOperations::toWithoutCheckOut);
    EXPECT_EQ(out.NumCheck(), -4);
    EXPECT_EQ(in.TypeOper()->ValueIndex(), TpdFiscalOperations::toWithoutCheckIn);
    // 110 - 30 + 5 = 85, so a withdrawal is passed as a negative amount and simply added.
    EXPECT_DOUBLE_EQ(restRow(rub1)->PSumm(), 85);
}

TEST_F(FiscalOps, AnOperationWithoutARestIsNotWritten)
{
    rest("R1", "RUB", 1);
    TpdFiscalOperations op(session);
    // R1 has a rouble rest but none in EUR, so the register alone is not enough for a match.
    operation(op, "R1", "EUR", 10, TpdFiscalOperations::trPrinted, 1);
    EXPECT_EQ(errorOf([&] { op.Record(); }),
              QStringLiteral("Не найден остаток денежных средств регистратора R1 в валюте EUR: операция не записана."));
    // The refusal comes before anything is written: the operation has no ID and the table stays
    // empty, so no operation exists that a rest does not reflect.
    EXPECT_FALSE(op.HasID());
    EXPECT_EQ(value(QStringLiteral("select count(*) from fiscal_operations")).toInt(), 0);
}

TEST_F(FiscalOps, ClosingAShiftResetsTheRestsOfItsRegister)
{
    const TObjectID a = rest("R1", "RUB", 1, 500), b = rest("R1", "USD", 2, 7), other = rest("R2", "RUB", 1, 40);
    // Day 3 at 18:00. The fraction checks that the closing time is kept with the date.
    const TDateTime closed = day(3) + 0.75;
    // Closing goes by register alone: the rouble and dollar rests of R1 both drop to zero and take
    // the closing time and the report ID 555, while R2 keeps its 40.
    CloseFiscalShift(session, QStringLiteral("R1"), closed, 555);
    session->Commit();
    for (TObjectID id : {a, b}) {
        std::unique_ptr<TpdFiscalRest> r = restRow(id);
        EXPECT_DOUBLE_EQ(r->PSumm(), 0);
        EXPECT_DOUBLE_EQ(r->PSummNde(), 0);
        EXPECT_DOUBLE_EQ(r->FrDat(), closed);
        EXPECT_EQ(r->ScsReportID(), 555);
    }
    EXPECT_DOUBLE_EQ(restRow(other)->PSumm(), 40);
    EXPECT_DOUBLE_EQ(restRow(other)->FrDat(), 0);
}

TEST_F(FiscalOps, OnlyPayableTablesLearnTheReceiptNumber)
{
    // The table name must match a payable table as a whole; text that merely begins with fin_pay
    // is refused like any other, and the message quotes it unchanged.
    for (const char *table : {"SCS_SALE", "fin_pay set x = 1 --", "ORG"})
        EXPECT_EQ(errorOf([&] { UpdatePayedDoc(session, QLatin1String(table), 1, 12); }),
                  QStringLiteral("Документы таблицы «%1» не оплачиваются через кассу.").arg(QLatin1String(table)));
}

// An installed database gets the register tables from the structure update,
// before any statement of their mappers; the mappers never make them.
TEST(FiscalTables, ComeWithTheStructureUpdateNotWithTheFirstStatement)
{
    // This test has no fixture, so it registers the modules and the schema folder itself, before
    // the structure updates are collected from them.
    registerFrameworkModule();
    registerSystemObjects();
    registerRefbooksModule();
    registerFinanceModule();
    SetSchemaFolder(QStringLiteral(VELTRA_RESOURCES_DIR) + QStringLiteral("/schema"));
    const QString path = testfx::TempFirebird::shared().createFresh(QStringLiteral("fiscal_update.fdb"));
    std::unique_ptr<TSDSession> s(static_cast<TSDSession *>(TSDIBObjectFactory::Instance()->CreateSession()));
    s->Params = {QStringLiteral("USER NAME=") + testfx::TempFirebird::user(),
                 QStringLiteral("PASSWORD=") + testfx::TempFirebird::password(),
                 QStringLiteral("REMOTE DATABASE=") + path};
    s->Connect();
    // Creates the system tables; the finance tables are still absent, as the failing list below
    // confirms.
    testfx::makeSystemDatabase(s.get(), {});
    s->Commit();

    {
        // The list must fail for want of its table. If the mapper created it on first use, errorOf
        // would return an empty string.
        std::unique_ptr<TpdFiscalOperationsList> none;
        EXPECT_NE(errorOf([&] { none.reset(TpdFiscalOperationsList::CreateByFinCheckID(s.get(), 1)); }), QString());
        // Ends the transaction of the failed statement, so the update check starts in a new one.
        s->Rollback();
    }
    QString created;
    // The updates are collected but not run: a creation statement is offered only while the table
    // is missing, so finding it also shows that the failed query created nothing.
    for (const TStructureUpdate &u : CollectStructureUpdates(s.get()))
        if (u.Kind == 0 && u.Table == QLatin1String("FISCAL_OPERATIONS"))
            created = u.Statement;
    ASSERT_FALSE(created.isEmpty()) << "the statement's first use made the table";
    for (const char *column : {"TYPE_OPER", "FR_DAT", "PSUMM", "PSUMM_NDE", "CURRENCY_KOD", "COURSE", "REGISTER_NUM",
                               "NUM_CHECK", "FISCAL_REST_ID", "REPORT_ID", "FIN_CHECK_ID", "TYPE_OPL", "FTYPE", "INFO",
                               "REG_COUNT", "CHANGETIME", "OWNER"})
        EXPECT_TRUE(created.contains(QLatin1String(column) + QLatin1Char(' '))) << column;
    s->Disconnect();
}

} // namespace
