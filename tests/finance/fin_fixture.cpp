/*
 * Creates the finance test database, empties it around each test and makes the basic records that
 * tests start from. makeFinanceDatabase passes createFinanceDatabase to makeDatabase as the first
 * layer, with the layers of derived fixtures after it; that function makes the tables of
 * financeClasses, then the triggers and indexes. SetUp and TearDown both call wipeFinance, so that
 * tests do not see each other's finance rows. Creation follows the order the foreign keys need,
 * and emptying has to respect the same keys from the other side.
 */
#include "fin_fixture.h"
#include "sprstd_pd_org.h"
#include "fin_pd_analitica.h"
#include "fin_pd_balance.h"
#include "fin_pd_bank_docs.h"
#include "fin_pd_bank_serv.h"
#include "fin_pd_kassa.h"
#include "fin_pd_employes_salary.h"
#include "fin_pd_money_doc.h"
#include "fin_pd_kassir_doc.h"
#include "fin_pd_money_doc2_kinds.h"
#include "fin_pd_act_sverki.h"
#include "fin_pd_kurs_razn_doc.h"
#include "fin_pd_money_fine_doc.h"
#include "fin_pd_spravka_doc.h"
#include "fin_pd_salary.h"
#include "fin_pd_doc_reestr.h"
#include "fin_pd_dover_doc.h"
#include "fin_pd_smeta.h"
#include "fin_pd_fiscal_ops.h"
#include "fin_pd_credit_check.h"
#include "fin_pd_fin_pay.h"
#include "fin_pd_type_cost.h"
#include "fin_pd_account.h"
#include "fin_pd_proforma.h"
#include "fin_pd_ent_accounts.h"
#include "fin_pd_ent_contract.h"
#include "fin_test_invoice.h"
#include "flow_pd_export.h"
#include "flow_pd_process_status.h"
#include "fw_schema_objects.h"
#include "sprstd_pd_currency_kurs.h"
#include "sprstd_pd_kurs_type.h"
#include "fin_pd_process_in.h"
#include "fin_pd_raboty.h"
#include "fin_pd_type_calc.h"
#include "fin_pd_main_org.h"
#include "fin_pd_services.h"
#include "fin_pd_type_pay.h"
#include "fin_pd_wire.h"
#include "fin_pd_ent_price.h"
#include "fin_pd_order.h"
#include "fin_pd_tmc.h"
#include "flow_pd_address.h"
#include "flow_pd_program.h"
#include "flow_pd_task.h"
#include "flow_pd_type.h"
#include "sprstd_pd_country.h"
#include "sprstd_pd_ediz.h"
#include "sprstd_pd_form_base_nsi.h"
#include "sprstd_pd_pdr.h"
#include "sprstd_pd_people.h"
#include "sprstd_pd_sequences.h"

namespace finfx {

// The order matters to the foreign keys: TpdOrg and TpdCurrency stand before TpdOrgBankAcc, which
// points at both, and TpdContract before TpdMoneyControl. A class added here goes after the
// classes it refers to, and if tests write its table, that table also needs a place in
// wipeFinance.
QList<const QMetaObject *> financeClasses()
{
    return {&TpdCurrency::staticMetaObject,       &TpdFormBaseNsi::staticMetaObject,
            &TpdCountry::staticMetaObject,        &TpdCity::staticMetaObject,
            &TpdOrg::staticMetaObject,            &TpdBanks::staticMetaObject,
            &TpdOrgBankAcc::staticMetaObject,     &TpdPdr::staticMetaObject,
            &TpdPost::staticMetaObject,           &TpdPeople::staticMetaObject,
            &TpdEmployes::staticMetaObject,       &TpdEDIZ::staticMetaObject,
            &TpdSequences::staticMetaObject,      &TpdFlowProgram::staticMetaObject,
            &TpdTask::staticMetaObject,           &TpdFlowType::staticMetaObject,
            &TpdFlowAddress::staticMetaObject,    &TpdProcessIn::staticMetaObject,
            &TpdProcessOut::staticMetaObject,     &TpdBalanceArticle::staticMetaObject,
            &TpdWireBalanceArticle::staticMetaObject, &TpdWireNsi::staticMetaObject,
            &TpdFinUslugi::staticMetaObject,      &TpdScsSpUslugi::staticMetaObject,
            &TpdFinFoundation::staticMetaObject,  &TpdTypePay::staticMetaObject,
            &TpdMainOrg::staticMetaObject,
            &TpdArticle::staticMetaObject,        &TpdRaboty::staticMetaObject,
            &TpdContract::staticMetaObject,       &TpdFinTypeCalc::staticMetaObject,
            &TpdBalanceSetting::staticMetaObject, &TpdFinProcessIn::staticMetaObject,
            &TpdFinAnalitica::staticMetaObject,   &TpdFinAnalytics::staticMetaObject,
            &TpdBankServ::staticMetaObject,       &TpdEmployesSalary::staticMetaObject,
            &TpdKursType::staticMetaObject,       &TpdCurrencyKurs::staticMetaObject,
            &TpdProcessStatus::staticMetaObject,  &TpdExport::staticMetaObject,
            &TpdMoneyControl::staticMetaObject,
            &TpdFinMoneyOborot::staticMetaObject, &TpdFinMoneyDoc::staticMetaObject,
            &TpdFinMoneyDocContract::staticMetaObject, &TpdFinTestInvoice::staticMetaObject,
            &TpdFinKassirDoc::staticMetaObject,   &TpdFinKassirLine::staticMetaObject,
            &TpdFinMoneyDoc2::staticMetaObject,   &TpdFinMoneyDoc2Bank::staticMetaObject,
            &TpdFinMoneyDoc2CrCheck::staticMetaObject, &TpdFinMoneyDoc2Transfer::staticMetaObject,
            &TpdFinMoneyConv::staticMetaObject,   &TpdFinMoneyLine2Org::staticMetaObject,
            &TpdPrimaryDocArticle::staticMetaObject, &TpdPrimaryDoc::staticMetaObject,
            &TpdPrimaryDocDetail::staticMetaObject, &TpdBalance::staticMetaObject,
            &TpdBalanceRule::staticMetaObject,    &TpdConnectedFilter::staticMetaObject,
            &TpdKassaDK::staticMetaObject,        &TpdKassaDKContract::staticMetaObject,
            &TpdAvansReportNew::staticMetaObject, &TpdAvansReportNewContract::staticMetaObject,
            &TpdBankDK::staticMetaObject,         &TpdBankDKContract::staticMetaObject,
            &TpdFinMoneyFineDoc::staticMetaObject, &TpdFinMoneyFineLine::staticMetaObject,
            &TpdOrgTree::staticMetaObject,        &TpdOrgTreeRef::staticMetaObject,
            &TpdActSverkiDoc::staticMetaObject,   &TpdActSverkiLine::staticMetaObject,
            &TpdFinActSverkiDocOborot::staticMetaObject,
            &TpdFinKursRaznDoc::staticMetaObject, &TpdFinKursRaznLine::staticMetaObject,
            &TpdFinKursRaznDocCurr::staticMetaObject, &TpdFinKursRaznDocAccount::staticMetaObject,
            &TpdFinKursRaznService::staticMetaObject,
            &TpdFinSpravkaDoc::staticMetaObject,  &TpdFinSpravkaLine::staticMetaObject,
            &TpdEmployesSalaryFrez::staticMetaObject, &TpdFinSalary::staticMetaObject,
            &TpdFinSalaryLine::staticMetaObject,  &TpdFinDoverDoc::staticMetaObject,
            &TpdFinDoverLine::staticMetaObject,   &TpdFinKomandirovkaDoc::staticMetaObject,
            &TpdFinSmeta::staticMetaObject,       &TpdFinDocReestr::staticMetaObject,
            &TpdTmc::staticMetaObject,            &TpdFinDiscountType::staticMetaObject,
            &TpdFinOrder::staticMetaObject,       &TpdFinEntTypeRaboty::staticMetaObject,
            &TpdFinEntRaboty::staticMetaObject,   &TpdFinEntTypeCost::staticMetaObject,
            &TpdFinEntDiscountRef::staticMetaObject, &TpdFinEntOrgDiscount::staticMetaObject,
            &TpdFinEntPriceDoc::staticMetaObject, &TpdFinEntPriceLine::staticMetaObject,
            &TpdFinEntPrice::staticMetaObject,
            &TpdFinCheckReport::staticMetaObject, &TpdFinCheck::staticMetaObject,
            &TpdFinCheckLine::staticMetaObject,   &TpdFiscalRest::staticMetaObject,
            &TpdFiscalOperations::staticMetaObject,
            &TpdFinTypeCost::staticMetaObject,    &TpdFinUslugiCost::staticMetaObject,
            &TpdScsSpCreditCheck::staticMetaObject, &TpdFinPay::staticMetaObject,
            &TpdFinProforma::staticMetaObject,    &TpdFinProformaLine::staticMetaObject,
            &TpdFinAccountSale::staticMetaObject, &TpdFinAccountLine::staticMetaObject,
            &TpdEDIZRecalc::staticMetaObject,
            &TpdFinEntContract::staticMetaObject, &TpdFinEntAgreementPricing::staticMetaObject,
            &TpdFinEntAgreementPricingUslugi::staticMetaObject, &TpdFinEntOrder::staticMetaObject,
            &TpdFinEntAccountsDoc::staticMetaObject, &TpdFinEntAccountsLine::staticMetaObject,
            &TpdFinEntAccountsDocOpl::staticMetaObject};
}

void createFinanceDatabase(TSDSession *Session)
{
    // financeClasses lists the test invoice among the tables, so its class is registered before
    // they are made.
    registerFinTestInvoice();
    testfx::createMapperTables(Session, financeClasses(), false);
    // The tables are committed before the triggers and indexes that are built on them.
    Session->Commit();
    // The triggers that keep the debts' balances, and the indexes, as a new
    // installation makes them.
    SetSchemaFolder(QStringLiteral(VELTRA_RESOURCES_DIR) + QStringLiteral("/schema"));
    // Relies on the folder set just above, so the two calls stay in this order.
    CreateSchemaObjects(Session);
    Session->Commit();
}

void orgParam(TSDSession *Session, TObjectID Org, const QString &Code, const QString &Value, const QString &NameRus)
{
    TpdOrgParams p(Session);
    // The first call for a Code makes the parameter; later calls find it by code and leave its
    // name alone, so NameRus counts only the first time. An empty NameRus falls back to Code.
    if (!p.LoadByKodValue(Code)) {
        p.SetKod(Code);
        p.SetNameRus(NameRus.isEmpty() ? Code : NameRus);
        p.Save();
    }
    // The value is a new row on each call, tied to the parameter and to Org, so p needs its
    // identifier by now, loaded or just saved.
    TpdOrgParamsValues v(Session);
    v.SetOrgParamsID(p.GetID());
    v.SetOrgID(Org);
    v.SetFvalue(Value);
    v.Save();
}

void FinanceTest::SetUpTestSuite() { makeFinanceDatabase({}); }

void FinanceTest::makeFinanceDatabase(const QList<Layer> &More)
{
    // Done here as well as in createFinanceDatabase, so that the class is registered whether or
    // not makeDatabase runs that function.
    registerFinTestInvoice();
    const QString schema = QStringLiteral(VELTRA_RESOURCES_DIR) + QStringLiteral("/schema");
    SetSchemaFolder(schema);
    // The layer's name contains a hash of the schema folder, so an edit to the files there changes
    // the name and sets the layer apart from one built from older files.
    QList<Layer> layers{{QStringLiteral("finance ") + testfx::folderHash(schema), createFinanceDatabase}};
    layers += More;
    makeDatabase({}, layers);
}

void FinanceTest::SetUp()
{
    BooksTest::SetUp();
    // The base SetUp comes first, since the wipe works through the session. Wiping here as well as
    // in TearDown covers rows left by a run that broke off.
    wipeFinance();
}

void FinanceTest::TearDown()
{
    // The session may be null when SetUp failed early, and then there is nothing to roll back or
    // wipe with.
    if (session) {
        // Drops what the test left uncommitted before the deletes start.
        session->Rollback();
        wipeFinance();
    }
    BooksTest::TearDown();
}

void FinanceTest::wipeFinance()
{
    // The service contracts first: they point at finance contracts and services.
    exec(QStringLiteral("update fin_ent_contract set parent_contract_id = null"));
    wipe({"fin_agreement_pricing", "fin_ent_contract", "fin_ent_accounts_doc_opl", "fin_ent_accounts_line",
          "fin_ent_accounts_doc"});
    // These tables point at themselves. A contract 2 whose parent_id is 1 would block deleting
    // contract 1 while contract 2 still exists, so the links are cleared and the rows can then go
    // in any order.
    exec(QStringLiteral("update fin_contract set parent_id = null"));
    exec(QStringLiteral("update fin_article set parent_id = null"));
    exec(QStringLiteral("update fin_raboty set parent_id = null"));
    exec(QStringLiteral("update fin_balance_article set parent_id = null"));
    // flow_process_in is emptied after fin_type_calc and fin_article in the last list below, so
    // its links to them are cleared first.
    exec(QStringLiteral("update flow_process_in set type_calc_id = null, fin_article_id = null"));
    exec(QStringLiteral("update fin_money_doc set money_doc_parent_id = null"));
    exec(QStringLiteral("update fin_primary_doc_article set parent_id = null"));
    // Finance documents go before the debts, contracts and organisations of the last list, which
    // they refer to. Within this list a line table stands before its head, as fin_salary_line
    // before fin_salary.
    wipe({"fin_spravka_line", "fin_spravka_doc", "fin_kurs_razn_line", "fin_kurs_razn_doc_curr", "fin_kurs_razn_doc_account", "fin_kurs_razn_service",
          "fin_kurs_razn_doc", "act_sverki_line", "act_sverki_doc_oborot", "act_sverki_doc", "fin_money_fine_line", "fin_money_fine_doc",
          "wire_nsi", "fin_uslugi", "scs_sp_uslugi", "fin_foundation", "scs_type_pay", "main_org", "fin_balance", "fin_balance_rule", "fin_connected_filter", "fin_primary_doc_detail", "fin_primary_doc",
          "fin_primary_doc_article", "flow_export", "fin_money_doc_contract", "fin_money_oborot", "fin_money_doc", "fin_test_invoice",
          "fin_kassir_line", "fin_kassir_doc",
          "fin_salary_line", "fin_salary", "employes_salary_frez", "fin_dover_line", "fin_dover_doc",
          "fin_komandirovka_doc", "fin_smeta", "fin_doc_reestr",
          "fiscal_operations", "fiscal_rest", "fin_check_line", "fin_check", "fin_check_report",
          "fin_uslugi_cost", "fin_type_cost", "scs_sp_credit_check", "fin_pay",
          "fin_account_line", "fin_account", "fin_proforma_line", "fin_proforma", "ediz_recalc"});
    exec(QStringLiteral("update money_control set parent_id = null"));
    // Starts with money_control, which points at contracts, organisations and currencies and so
    // has to go before them; employes goes before people for the same reason. pdr is in none of
    // these lists, so departments outlive the wipe.
    wipe({"money_control", "currency_kurs", "bank_service", "fin_balance_setting", "fin_type_calc", "fin_analytics", "fin_analitica", "fin_contract",
          "employes_salary", "employes", "people", "fin_article", "fin_raboty", "fin_balance_article", "flow_process_out", "flow_process_in",
          "org_bank_acc", "org", "currency",
          "fin_ent_price", "fin_ent_price_line", "fin_ent_price_doc", "fin_ent_org_discount", "fin_ent_discount_ref",
          "fin_ent_raboty", "fin_ent_type_raboty", "fin_ent_type_cost", "fin_order", "fin_discount_type", "tmc"});
}

// This maker and the ones below save without committing; a caller that needs the rows to outlast a
// rollback commits them. Without a Name, Kod B1 is called Организация B1.
TObjectID FinanceTest::org(const QString &Kod, const QString &Name)
{
    TpdOrg o(session);
    o.SetKod(Kod);
    o.SetName(Name.isEmpty() ? QStringLiteral("Организация ") + Kod : Name);
    o.Save();
    return o.GetID();
}

TObjectID FinanceTest::currency(const QString &Kod)
{
    TpdCurrency c(session);
    c.SetKod(Kod);
    c.Save();
    return c.GetID();
}

TObjectID FinanceTest::bankAcc(TObjectID OrgID, TObjectID CurrencyID, const QString &Number)
{
    TpdOrgBankAcc a(session);
    a.SetOrgId(OrgID);
    a.SetCurrencyId(CurrencyID);
    a.SetBankAcc(Number);
    a.Save();
    return a.GetID();
}

TObjectID FinanceTest::article(const QString &Kod, TObjectID Parent, bool Folder, int Sign)
{
    TpdArticle a(session);
    a.SetKod(Kod);
    a.SetName(QStringLiteral("Статья ") + Kod);
    a.SetParentId(Parent);
    a.SetTypeZap(Folder ? 1 : 0);
    a.SetSign(Sign);
    a.Save();
    return a.GetID();
}

TObjectID FinanceTest::account(const QString &Kod, TObjectID Parent, const QString &GlBookAcc)
{
    TpdBalanceArticle a(session);
    {
        // Stored as given, without the rules of a typed code.
        TPDLoadingGuard loading(&a);
        a.SetKod(Kod);
        // Only a null GlBookAcc, the default, is replaced by Kod: account 51 made without it has
        // 51 in both fields. A string that is not null is stored as given, even when it is empty.
        a.SetGlBookAcc(GlBookAcc.isNull() ? Kod : GlBookAcc);
    }
    a.SetName(QStringLiteral("Счёт ") + Kod);
    a.SetParentId(Parent);
    // Marked as changed explicitly, so that saving does not depend on whether the setters under
    // the guard did so.
    a.SetModified(true);
    a.Save();
    return a.GetID();
}

TObjectID FinanceTest::contract(TObjectID OrgKontrID, const QString &NumContract, TObjectID Parent)
{
    TpdContract c(session);
    // The parent is set before InitNew, which can then take it into account. The counterparty and
    // the number come after it, so that they stand over whatever InitNew fills in.
    c.SetParentId(Parent);
    c.InitNew(QVariant());
    c.SetOrgKontrID(OrgKontrID);
    c.SetNumContract(NumContract);
    c.Save();
    return c.GetID();
}

} // namespace finfx
