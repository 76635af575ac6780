// The finance tables reach an installed database through the structure
// update: the processes table of the engine gains the finance columns, and
// the finance books work on what the update made.
#include "fin_fixture.h"
#include "fin_pd_process_in.h"
#include "flow_pd_program.h"
#include "flow_pd_task.h"
#include "flow_pd_type.h"
#include "fw_schema_objects.h"
#include "fw_structure_updates.h"

namespace {

// Starts from a fresh Firebird database that holds the system tables and four tables of the
// engine, and asks CollectStructureUpdates what the registered modules still lack there. The
// answer is used twice: first it is compared with the expected changes, then its statements are
// run against the same database. A second collection must then leave nothing but schema objects.
// At the end, objects of the finance model are saved and one is read back, which shows that the
// mappers and the updated tables agree. The steps build on each other, so a failed statement ends
// the test at once.
TEST(FinanceTables, MadeByTheStructureUpdateOfAnInstalledDatabase)
{
    // The registrations and the schema folder take no session, so they are settled before a
    // database is opened and compared with them.
    registerFrameworkModule();
    registerSystemObjects();
    registerRefbooksModule();
    registerFinanceModule();
    SetSchemaFolder(QStringLiteral(VELTRA_RESOURCES_DIR) + QStringLiteral("/schema"));
    const QString path = testfx::TempFirebird::shared().createFresh(QStringLiteral("finance_update.fdb"));
    // The unique_ptr owns the session, so it is also destroyed when one of the ASSERT lines below
    // leaves the test before Disconnect().
    std::unique_ptr<TSDSession> s(static_cast<TSDSession *>(TSDIBObjectFactory::Instance()->CreateSession()));
    s->Params = {QStringLiteral("USER NAME=") + testfx::TempFirebird::user(),
                 QStringLiteral("PASSWORD=") + testfx::TempFirebird::password(),
                 QStringLiteral("REMOTE DATABASE=") + path};
    s->Connect();
    // The engine tables that follow are built from TpdProcessIn, while the end of the test saves a
    // TpdFinProcessIn. The difference between the two classes is what the update has to find.
    testfx::makeSystemDatabase(s.get(), {});
    // Installed before the finance model: the engine's processes without its columns.
    testfx::createMapperTables(s.get(), {&TpdFlowProgram::staticMetaObject, &TpdTask::staticMetaObject,
                                         &TpdFlowType::staticMetaObject, &TpdProcessIn::staticMetaObject},
                               false);
    // Firebird completes table changes at commit, so the comparison needs this one to see the
    // tables as installed.
    s->Commit();

    const QList<TStructureUpdate> updates = CollectStructureUpdates(s.get());
    QStringList processes, made;
    // Sorts the updates into two lists. For FLOW_PROCESS_IN the kind goes into the text, as in "2
    // TYPE_CALC_ID NUMERIC(18,0)", so a right description under a wrong kind fails too.
    for (const TStructureUpdate &u : updates) {
        if (u.Table == QLatin1String("FLOW_PROCESS_IN"))
            processes << QString::number(u.Kind) + QLatin1Char(' ') + u.Description;
        // FIN_TEST_INVOICE is kept out, so the expected list holds whether or not that table is
        // reported.
        if (u.Kind == 0 && u.Table.startsWith(QLatin1String("FIN_")) && u.Table != QLatin1String("FIN_TEST_INVOICE"))
            made << u.Table;
    }
    // QStringList equality depends on order, and the order in which updates are collected is not
    // under test here.
    processes.sort();
    made.sort();
    // An exact match: a further change to the processes table fails as surely as a missing one.
    // The literals must stand in sorted order, since this list does not pass through the helper
    // below.
    EXPECT_EQ(processes, QStringList({QStringLiteral("2 FIN_ARTICLE_ID NUMERIC(18,0)"),
                                      QStringLiteral("2 TYPE_CALC_ID NUMERIC(18,0)"), QStringLiteral("3 FIN_ARTICLE"),
                                      QStringLiteral("3 FIN_TYPE_CALC")}));
    // The tables of later modules are listed at the end.
    const auto sorted = [](QStringList l) { l.sort(); return l; };
    // The helper sorts the expected names, so a new table can be added at any place in the list. A
    // missing, an unexpected and a doubly reported table all fail.
    EXPECT_EQ(made, sorted({QStringLiteral("FIN_ANALITICA"), QStringLiteral("FIN_ANALYTICS"),
                                 QStringLiteral("FIN_ARTICLE"), QStringLiteral("FIN_BALANCE"),
                                 QStringLiteral("FIN_BALANCE_ARTICLE"), QStringLiteral("FIN_BALANCE_RULE"),
                                 QStringLiteral("FIN_BALANCE_SETTING"), QStringLiteral("FIN_CONNECTED_FILTER"),
                                 QStringLiteral("FIN_CONTRACT"), QStringLiteral("FIN_FOUNDATION"),
                                 QStringLiteral("FIN_KASSIR_DOC"), QStringLiteral("FIN_KASSIR_LINE"),
                                 QStringLiteral("FIN_KURS_RAZN_DOC"), QStringLiteral("FIN_KURS_RAZN_DOC_ACCOUNT"),
                                 QStringLiteral("FIN_KURS_RAZN_DOC_CURR"), QStringLiteral("FIN_KURS_RAZN_LINE"),
                                 QStringLiteral("FIN_KURS_RAZN_SERVICE"),
                                 QStringLiteral("FIN_MONEY_DOC"), QStringLiteral("FIN_MONEY_DOC_CONTRACT"),
                                 QStringLiteral("FIN_MONEY_FINE_DOC"), QStringLiteral("FIN_MONEY_FINE_LINE"),
                                 QStringLiteral("FIN_MONEY_OBOROT"), QStringLiteral("FIN_PRIMARY_DOC"),
                                 QStringLiteral("FIN_PRIMARY_DOC_ARTICLE"), QStringLiteral("FIN_PRIMARY_DOC_DETAIL"),
                                 QStringLiteral("FIN_RABOTY"), QStringLiteral("FIN_SPRAVKA_DOC"),
                                 QStringLiteral("FIN_SPRAVKA_LINE"), QStringLiteral("FIN_TYPE_CALC"),
                                 QStringLiteral("FIN_USLUGI"),
                                 QStringLiteral("FIN_SALARY"), QStringLiteral("FIN_SALARY_LINE"),
                                 QStringLiteral("FIN_DOVER_DOC"), QStringLiteral("FIN_DOVER_LINE"),
                                 QStringLiteral("FIN_KOMANDIROVKA_DOC"), QStringLiteral("FIN_SMETA"),
                                 QStringLiteral("FIN_DOC_REESTR"),
                                 QStringLiteral("FIN_DISCOUNT_TYPE"), QStringLiteral("FIN_ORDER"),
                                 QStringLiteral("FIN_ENT_TYPE_RABOTY"), QStringLiteral("FIN_ENT_RABOTY"),
                                 QStringLiteral("FIN_ENT_TYPE_COST"), QStringLiteral("FIN_ENT_DISCOUNT_REF"),
                                 QStringLiteral("FIN_ENT_ORG_DISCOUNT"), QStringLiteral("FIN_ENT_PRICE_DOC"),
                                 QStringLiteral("FIN_ENT_PRICE_LINE"), QStringLiteral("FIN_ENT_PRICE"),
                                 // Fiscal checks, service payments and prices.
                                 QStringLiteral("FIN_CHECK"), QStringLiteral("FIN_CHECK_LINE"),
                                 QStringLiteral("FIN_CHECK_REPORT"), QStringLiteral("FIN_PAY"),
                                 QStringLiteral("FIN_TYPE_COST"), QStringLiteral("FIN_USLUGI_COST"),
                                 // Invoices and pro-formas.
                                 QStringLiteral("FIN_ACCOUNT"), QStringLiteral("FIN_ACCOUNT_LINE"),
                                 QStringLiteral("FIN_PROFORMA"), QStringLiteral("FIN_PROFORMA_LINE"),
                                 // The service contracts, their agreed prices and the accounts documents for works.
                                 QStringLiteral("FIN_ENT_CONTRACT"), QStringLiteral("FIN_AGREEMENT_PRICING"),
                                 QStringLiteral("FIN_ENT_ACCOUNTS_DOC"), QStringLiteral("FIN_ENT_ACCOUNTS_LINE"),
                                 QStringLiteral("FIN_ENT_ACCOUNTS_DOC_OPL")}));
    // The statements run in the order they were collected; the sorting above touched only the
    // copies of their names.
    for (const TStructureUpdate &u : updates) {
        QString script = u.Statement;
        // A schema object goes to the server as one text, without being cut by TakeStatement.
        if (u.Kind == kStructureSchemaObject) {
            ASSERT_NO_THROW(s->ExecDDL(script)) << u.Table.toStdString();
            continue;
        }
        // The loop ends because TakeStatement shortens the script by the piece it returns. That is
        // why script is a copy and not the update's own text.
        while (!script.trimmed().isEmpty()) {
            const QString piece = TakeStatement(script).trimmed();
            // A piece that is blank after trimming is skipped, not sent as an empty command.
            if (!piece.isEmpty()) {
                ASSERT_NO_THROW(s->ExecDDL(piece)) << piece.toStdString();
            }
        }
    }
    // The second collection has to see the finished tables, so the changes are committed first.
    s->Commit();
    // Keeps the statements themselves and not a count, so a failure prints what is still to be
    // done.
    QStringList left;
    // (Indexes of tables this update made come with the next one.)
    for (const TStructureUpdate &u : CollectStructureUpdates(s.get()))
        if (u.Kind != kStructureSchemaObject)
            left << u.Statement;
    EXPECT_EQ(left, QStringList()) << "every table and column is in place";

    // The calculation type is saved first because the process stores its id in TYPE_CALC_ID, one
    // of the columns the update added.
    TpdFinTypeCalc type(s.get());
    type.SetKod(1);
    type.Save();
    TpdFinProcessIn p(s.get());
    p.SetKod(QStringLiteral("FIN"));
    p.SetTypeCalcId(type.GetID());
    p.Save();
    TpdContract c(s.get());
    c.InitNew(QVariant());
    c.Save();
    s->Commit();
    // Loaded by id into a second object, so the value compared is not simply the one still held by
    // p.
    std::unique_ptr<TpdFinProcessIn> back(TPDObject::CreateById<TpdFinProcessIn>(s.get(), p.GetID()));
    EXPECT_EQ(back->TypeCalcId(), type.GetID());
    // The contract table has just been made, so its first contract is number 1.
    EXPECT_DOUBLE_EQ(c.Num(), 1);
    s->Disconnect();
}

} // namespace
