/*
 * Registers the classes, list factories, SQL mappers and schema objects of finance in one fixed
 * sequence. Two small templates do the repeated work: one for a class whose list type is named in
 * the call, one for a kind that names no list. The main function runs once, starts with the
 * docflow registration and goes on from reference books to money documents, reports, primary
 * documents, invoices and enterprise services. Schema objects and some procedures go in between
 * the classes, the other procedures after them. A new class belongs after the classes it refers
 * to.
 */
#include "finance_register.h"
#include "docflow_register.h"
#include "fin_dm_sql_act_sverki.h"
#include "fin_dm_sql_analitica.h"
#include "fin_export_procedures.h"
#include "fin_flow_procedures.h"
#include "fin_dm_sql_article.h"
#include "fin_dm_sql_balance.h"
#include "fin_dm_sql_primary_doc.h"
#include "fin_export_flow_process.h"
#include "fin_dm_sql_balance_article.h"
#include "fin_dm_sql_main_org.h"
#include "fin_dm_sql_services.h"
#include "fin_dm_sql_type_pay.h"
#include "fin_dm_sql_wire.h"
#include "fin_dm_sql_bank_serv.h"
#include "fin_dm_sql_contract.h"
#include "fin_dm_sql_employes_salary.h"
#include "fin_dm_sql_fin_doc.h"
#include "fin_dm_sql_bank_docs.h"
#include "fin_dm_sql_kassa.h"
#include "fin_dm_sql_kassir_doc.h"
#include "fin_dm_sql_money_control.h"
#include "fin_dm_sql_money_doc.h"
#include "fin_dm_sql_money_doc2.h"
#include "fin_dm_sql_money_fine_doc.h"
#include "fin_dm_sql_money_oborot.h"
#include "fin_dm_sql_process_in.h"
#include "fin_dm_sql_raboty.h"
#include "fin_dm_sql_rep_mcosv_saldo.h"
#include "fin_dm_sql_sald.h"
#include "fin_dm_sql_kurs_razn.h"
#include "fin_dm_sql_spravka_doc.h"
#include "fin_pd_rep_analysis.h"
#include "fin_dm_sql_type_calc.h"
#include "fin_dm_sql_credit_check.h"
#include "fin_dm_sql_fin_pay.h"
#include "fin_dm_sql_fiscal.h"
#include "fin_dm_sql_type_cost.h"
#include "fin_dm_sql_account.h"
#include "fin_dm_sql_proforma.h"
#include "fin_dm_sql_ent_contract.h"
#include "fin_dm_sql_ent_accounts.h"
#include "fw_schema_objects.h"
#include "fin_dm_sql_discount_type.h"
#include "fin_dm_sql_ent_price.h"
#include "fin_dm_sql_ent_works.h"
#include "fin_dm_sql_order.h"
#include "fin_dm_sql_tmc.h"
#include "fw_sql_object.h"
#include "fin_dm_sql_salary.h"
#include "fin_pd_money_doc_pay.h"
#include "fin_dm_sql_doc_reestr.h"
#include "fin_dm_sql_dover_doc.h"
#include "fin_dm_sql_smeta.h"
#include "fin_ent_procedures.h"
#include "fin_invoice_exports.h"
#include "fin_optional_close_procedures.h"
#include "fin_optional_export_procedures.h"
#include "fin_optional_open_procedures.h"

namespace {
// Makes three registrations that belong together: PD with its caption, the factory for List, and
// the pair that ties PD to its mapper DM. Mappers need not be unique: TdmFinMoneyDoc is given to
// TpdFinMoneyDoc, TpdFinKassa and TpdKassa, each of which has its own list.
template <class PD, class List, class DM> void registerClass(const QString &Caption)
{
    RegisterPDClass<PD>(Caption);
    RegisterFactory<List>();
    // Within this helper only this call links the class with a mapper. The balance sheet rows
    // below go without it because they are registered by RegisterPDClass alone.
    TSQLObjectFactory::Instance()->RegisterClasses<PD, DM>();
}
// A kind that shares its base's list class and table.
template <class PD, class DM> void registerKind(const QString &Caption)
{
    // No list factory is registered here. A kind with a list type of its own needs a separate
    // RegisterFactory call, as TpdPrimaryDocDetailRep and TpdFinAccountByLine have below. The
    // mapper is still named for each kind, so a kind may keep the mapper of its base or bring
    // another.
    RegisterPDClass<PD>(Caption);
    TSQLObjectFactory::Instance()->RegisterClasses<PD, DM>();
}
} // namespace

// To add a class, choose the call by what the class has. A list and a mapper take registerClass, a
// mapper without a new list takes registerKind, and rows without a mapper take RegisterPDClass,
// with RegisterFactory for their list if there is one. A type that must stay out of the PD classes
// takes RegisterFactory and RegisterClasses directly, as TpdFinDoc does.
void registerFinanceModule()
{
    // The flag lives as long as the process, so a second call returns before it reaches a registry
    // and nothing is entered twice.
    static bool done = false;
    if (done)
        return;
    // Set before the work starts, so that a call arriving here during the registration returns at
    // once instead of starting a second pass.
    done = true;
    // The finance processes extend the engine's.
    registerDocflowModule();
    // Referenced books first: a new database makes their tables in this order.
    registerClass<TpdBalanceArticle, TpdBalanceArticleList, TSQLBalanceArticle>(QStringLiteral("Статьи баланса"));
    registerClass<TpdWireNsi, TpdWireNsiList, TdmWireNsi>(QStringLiteral("Справочники"));
    // No list is registered for this kind, but it does have a mapper of its own and does not use
    // the TdmWireNsi of the entry above.
    registerKind<TpdWireBalanceArticle, TdmWireBalanceArticle>(QStringLiteral("Счета для проводок"));
    registerClass<TpdFinUslugi, TpdFinUslugiList, TdmFinUslugi>(QStringLiteral("Услуги"));
    registerClass<TpdScsSpUslugi, TpdScsSpUslugiList, TdmScsSpUslugi>(QStringLiteral("Услуга"));
    registerClass<TpdFinFoundation, TpdFinFoundationList, TdmFinFoundation>(QStringLiteral("Основания"));
    registerClass<TpdTypePay, TpdTypePayList, TSQLpdTypePay>(QStringLiteral("Тип платежа"));
    registerClass<TpdMainOrg, TpdMainOrgList, TdmMainOrg>(QStringLiteral("Справочник собственных организаций"));
    registerClass<TpdArticle, TpdArticleList, TSQLArticle>(QStringLiteral("Финансовые статьи"));
    registerClass<TpdRaboty, TpdRabotyList, TSQLRaboty>(QStringLiteral("Услуги"));
    registerClass<TpdContract, TpdContractList, TSQLContract>(QStringLiteral("Договор"));
    // This class stands among the books, well ahead of TpdPrimaryDoc and its lines, so its table
    // comes before theirs.
    registerClass<TpdPrimaryDocArticle, TpdPrimaryDocArticleList, TdmPrimaryDocArticle>(
        QStringLiteral("Статьи первичного документа"));
    registerClass<TpdFinTypeCalc, TpdFinTypeCalcList, TdmFinTypeCalc>(
        QStringLiteral("Типы финансовых расчётов (учетные операции)"));
    registerClass<TpdBalanceSetting, TpdBalanceSettingList, TSQLBalanceSetting>(
        QStringLiteral("Настройка формирования баланса"));
    registerClass<TpdFinProcessIn, TpdFinProcessInList, TSQLpdFinProcessIn>(QStringLiteral("Бизнес процессы"));
    registerClass<TpdFinAnalitica, TpdFinAnaliticaList, TdmFinAnalitica>(QStringLiteral("Аналитики"));
    registerClass<TpdFinAnalytics, TpdFinAnalyticsList, TdmFinAnalytics>(QStringLiteral("Аналитики"));
    registerClass<TpdBankServ, TpdBankServList, TdmBankServ>(QStringLiteral("Сервис по задаче банк-касса"));
    registerClass<TpdEmployesSalary, TpdEmployesSalaryList, TdmEmployesSalary>(QStringLiteral("Сотрудники для зарплаты"));
    // Debts and money: the debt records, where money is held, the money
    // documents and their contract lines.
    registerClass<TpdMoneyControl, TpdMoneyControlList, TdmMoneyControl>(QStringLiteral("Контроль задолженности"));
    registerClass<TpdFinMoneyOborot, TpdFinMoneyOborotList, TdmFinMoneyOborot>(QStringLiteral("Обороты"));
    registerClass<TpdFinMoneyDoc, TpdFinMoneyDocList, TdmFinMoneyDoc>(QStringLiteral("Банковская выписка"));
    // Lines follow their document, here and in the later pairs of document and line, so that the
    // document's table is made first.
    registerClass<TpdFinMoneyDocContract, TpdFinMoneyDocContractList, TdmFinMoneyDocContract>(
        QStringLiteral("Линии банковской выписки"));
    // The bank kinds of the money document.
    registerKind<TpdBank, TdmFinMoneyDoc>(QStringLiteral("Банк"));
    // The list is its own but the mapper is shared: TdmFinMoneyDocContract also serves
    // TpdFinMoneyDocContract, TpdAvansReportContract and TpdKassaInOutOrgContract.
    registerClass<TpdFinBankContract, TpdFinBankContractList, TdmFinMoneyDocContract>(QStringLiteral("Линия банка"));
    registerKind<TpdBankSrc, TdmFinMoneyDoc>(
        QStringLiteral("PD-класс по банковской выписке выбытия денежных средств"));
    // Unlike TpdFinBankContract, this line class has both a list and a mapper of its own, although
    // its document TpdBankSrc uses the common document mapper.
    registerClass<TpdBankSrcContract, TpdBankSrcContractList, TDMBankSrcContract>(
        QStringLiteral("Линии банковской выписки"));
    // Document and line each bring their own mapper here and name no list. Their captions repeat
    // those of TpdBankSrc and TpdBankSrcContract, so the captions do not show which pair is meant.
    registerKind<TpdBankDK, TdmBankDK>(QStringLiteral("PD-класс по банковской выписке выбытия денежных средств"));
    registerKind<TpdBankDKContract, TdmBankDKContract>(QStringLiteral("Линии банковской выписки"));
    // The salary, cash-desk and advance kinds of the money document.
    registerClass<TpdFinKassa, TpdFinKassaList, TdmFinMoneyDoc>(QStringLiteral("Зарплата"));
    registerKind<TpdAvansReport, TdmFinMoneyDoc>(QStringLiteral("Авансовый отчёт"));
    registerKind<TpdAvansReportContract, TdmFinMoneyDocContract>(QStringLiteral("Линия авансового отчета"));
    registerClass<TpdKassa, TpdKassaList, TdmFinMoneyDoc>(QStringLiteral("Касса пост. выб. мол."));
    // TpdKassaDKOrder below uses this same TdmKassaDK and adds no list, so the mapper has to suit
    // both classes.
    registerClass<TpdKassaDK, TpdKassaDKList, TdmKassaDK>(QStringLiteral("Касса пост. выб. мол. (дебет/кредит)"));
    registerKind<TpdKassaDKContract, TdmKassaDKContract>(QStringLiteral("Линия кассовых операций"));
    registerKind<TpdKassaDKOrder, TdmKassaDK>(QStringLiteral("Касса пост. выб. мол. (дебет/кредит) для отчета"));
    registerKind<TpdKassaInOutOrg, TdmFinMoneyDoc>(QStringLiteral("Касса пост. выб. орг."));
    registerKind<TpdKassaInOutOrgContract, TdmFinMoneyDocContract>(QStringLiteral("Линия по кассе пост. выб. орг."));
    registerKind<TpdAvansReportNew, TdmAvansReportNew>(QStringLiteral("PD-класс по авансовым документам"));
    registerKind<TpdAvansReportNewContract, TdmAvansReportNewContract>(QStringLiteral("Линия авансового документа"));
    // Cashier reports, then the allocation documents they count, their kinds and lines.
    registerClass<TpdFinKassirDoc, TpdFinKassirDocList, TdmFinKassirDoc>(QStringLiteral("Отчет кассира"));
    registerKind<TpdFinKassirLine, TdmFinKassirLine>(QStringLiteral("Линия отчета кассира"));
    // TdmFinMoneyDoc2 serves this class and the five kinds that follow it, down to
    // TpdFinMoneyConvMol. Whatever is changed in it has to hold for all six.
    registerClass<TpdFinMoneyDoc2, TpdFinMoneyDoc2List, TdmFinMoneyDoc2>(QStringLiteral("Разноска"));
    registerKind<TpdFinMoneyDoc2Tov, TdmFinMoneyDoc2>(QStringLiteral("Разноска (товары)"));
    registerKind<TpdFinMoneyDoc2Out, TdmFinMoneyDoc2>(QStringLiteral("Движение денежных средств"));
    registerKind<TpdFinMoneyDoc2OutTov, TdmFinMoneyDoc2>(QStringLiteral("Движение денежных средств (товары)"));
    registerKind<TpdFinMoneyDoc2Report, TdmFinMoneyDoc2>(QString());
    registerKind<TpdFinMoneyConvMol, TdmFinMoneyDoc2>(QStringLiteral("Документ по перемещению"));
    // From here on the kinds use mappers other than the common one. The two bank kinds share
    // TdmFinMoneyDoc2Bank and even the caption. TpdFinMoneyConv and TpdFinMoneyConv2 share
    // TdmFinMoneyConv in the same way but differ in caption.
    registerKind<TpdFinMoneyDoc2Bank, TdmFinMoneyDoc2Bank>(QStringLiteral("Разноска Б/В"));
    registerKind<TpdFinMoneyDoc2BankCredit, TdmFinMoneyDoc2Bank>(QStringLiteral("Разноска Б/В"));
    registerKind<TpdFinMoneyDoc2CrCheck, TdmFinMoneyDoc2CrCheck>(QStringLiteral("Разноска К/Ч"));
    registerKind<TpdFinMoneyDoc2Transfer, TdmFinMoneyDoc2Transfer>(QString());
    registerKind<TpdFinMoneyConv, TdmFinMoneyConv>(QStringLiteral("Документ по конвертации"));
    registerKind<TpdFinMoneyConv2, TdmFinMoneyConv>(QStringLiteral("Документ по конвертации2"));
    registerClass<TpdFinMoneyLine2Org, TpdFinMoneyLine2OrgList, TdmFinMoneyLine2Org>(QStringLiteral("Линия разноски"));
    registerClass<TpdFinMoneyFineDoc, TpdFinMoneyFineDocList, TdmFinMoneyFineDoc>(QStringLiteral("Пеня"));
    registerClass<TpdFinMoneyFineLine, TpdFinMoneyFineLineList, TdmFinMoneyFineLine>(QStringLiteral("Линия пени"));
    registerClass<TpdActSverkiDoc, TpdActSverkiDocList, TdmActSverkiDoc>(QStringLiteral("Акт сверки"));
    registerClass<TpdActSverkiLine, TpdActSverkiLineList, TdmActSverkiLine>(QStringLiteral("Линии акта сверки"));
    registerClass<TpdFinActSverkiDocOborot, TpdFinActSverkiDocOborotList, TdmFinActSverkiDocOborot>(
        QStringLiteral("Оборотные линии акта сверки"));
    // The rows of the balance sheet and of the cash balance; the sums have a
    // mapper and no table.
    RegisterPDClass<TpdFinRepMCOSVWork>(QStringLiteral("Оборотно-сальдовая ведомость"));
    RegisterPDClass<TpdFinRepMCOSV>(QStringLiteral("Оборотно-сальдовая ведомость"));
    RegisterFactory<TpdFinRepMCOSVList>();
    // The opposite case to the rows above: the sums get a factory for the object, a factory for
    // the list and a mapper, but no RegisterPDClass call and therefore no caption.
    RegisterFactory<TpdFinRepMCOSVSaldo>();
    RegisterFactory<TpdFinRepMCOSVSaldoList>();
    TSQLObjectFactory::Instance()->RegisterClasses<TpdFinRepMCOSVSaldo, TdmFinRepMcosvSaldo>();
    RegisterPDClass<TpdFinRepMoneyRest>(QStringLiteral("Отчет по остаткам"));
    RegisterFactory<TpdFinRepMoneyRestList>();
    // The account analysis and the grouped sums it reads.
    RegisterPDClass<TpdRepAnalysis>(QStringLiteral("Анализ счета"));
    RegisterPDClass<TpdRepAnalysisKart>(QStringLiteral("Анализ счета"));
    RegisterPDClass<TpdRepAnalysisLine>(QStringLiteral("Линии анализа счета"));
    RegisterFactory<TpdRepAnalysisList>();
    RegisterFactory<TpdRepAnalysisLineList>();
    registerClass<TpdSaldo, TpdSaldoList, TdmSaldo>(QStringLiteral("Сальдо"));
    // Exchange-rate differences.
    registerClass<TpdFinKursRaznDoc, TpdFinKursRaznDocList, TdmFinKursRaznDoc>(
        QStringLiteral("Документ расчёта курсовой разницы"));
    registerClass<TpdFinKursRaznLine, TpdFinKursRaznLineList, TdmFinKursRaznLine>(
        QStringLiteral("Линия документа расчета курсовой разницы"));
    registerClass<TpdFinKursRaznDocCurr, TpdFinKursRaznDocCurrList, TdmFinKursRaznDocCurr>(
        QStringLiteral("Документ расчёта курсовой разницы"));
    registerClass<TpdFinKursRaznDocAccount, TpdFinKursRaznDocAccountList, TdmFinKursRaznDocAccount>(
        QStringLiteral("Документ расчёта курсовой разницы"));
    registerClass<TpdFinKursRaznService, TpdFinKursRaznServiceList, TdmFinKursRaznService>(
        QStringLiteral("Сервис курсовой разницы"));
    // Accounting certificates.
    registerClass<TpdFinSpravkaDoc, TpdFinSpravkaDocList, TdmFinSpravkaDoc>(QStringLiteral("Справка"));
    registerClass<TpdFinSpravkaLine, TpdFinSpravkaLineList, TdmFinSpravkaLine>(QStringLiteral("Линия справки"));
    // Primary documents, their lines, and the balance records on the lines.
    registerClass<TpdPrimaryDoc, TpdPrimaryDocList, TdmPrimaryDoc>(QStringLiteral("Первичный документ"));
    registerClass<TpdPrimaryDocDetail, TpdPrimaryDocDetailList, TdmPrimaryDocDetail>(
        QStringLiteral("Линии первичного документа"));
    // Mapper and caption are those of the ordinary line, but the list type is different. The kind
    // helper registers no list, so the factory follows by hand.
    registerKind<TpdPrimaryDocDetailRep, TdmPrimaryDocDetail>(QStringLiteral("Линии первичного документа"));
    RegisterFactory<TpdPrimaryDocDetailRepList>();
    registerClass<TpdBalance, TpdBalanceList, TdmBalance>(QStringLiteral("Фин баланс"));
    // Uses the TdmBalance already given to TpdBalance, so a change to that mapper touches both
    // classes.
    registerKind<TpdBalanceExt, TdmBalance>(QStringLiteral("Фин баланс"));
    registerClass<TpdBalanceRule, TpdBalanceRuleList, TdmBalanceRule>(QStringLiteral("!"));
    registerClass<TpdConnectedFilter, TpdConnectedFilterList, TdmConnectedFilter>(QStringLiteral("!"));
    // Entered without a list factory and without a mapper. Neither helper fits, since both require
    // a mapper type.
    RegisterPDClass<TPutDoc>(QStringLiteral("!"));
    // The finance document base has a mapper but no table of its own: only
    // its descendants are classes users and the structure update see.
    RegisterFactory<TpdFinDoc>();
    // The calls are written out because either helper would also call RegisterPDClass, and that
    // would turn the base into one of the registered classes.
    RegisterFactory<TpdFinDocList>();
    TSQLObjectFactory::Instance()->RegisterClasses<TpdFinDoc, TdmFinDoc>();
    // The debt's paid sum, balance and payment date follow its payment lines.
    // A trigger waits for the table it reads beside its own.
    RegisterSchemaObject(QStringLiteral("MONEY_CONTROL_PAID"), QStringLiteral("MoneyControlPaid.sql"),
                         QStringLiteral("FIN_MONEY_DOC_CONTRACT"));
    // This entry and MONEY_CONTROL_PAID cross over: that one waits for FIN_MONEY_DOC_CONTRACT,
    // this one for MONEY_CONTROL. Each needs the other's table, so neither can be tied to the
    // making of a single table.
    RegisterSchemaObject(QStringLiteral("FIN_MONEY_DOC_CONTRACT_PAID"), QStringLiteral("MoneyDocContractPaid.sql"),
                         QStringLiteral("MONEY_CONTROL"));
    // For this entry and the two after it, the table waited for is the one the object's own name
    // begins with, not a second table.
    RegisterSchemaObject(QStringLiteral("MONEY_CONTROL_ID_ACCOUNT"), QStringLiteral("MoneyControlIdAccount.sql"),
                         QStringLiteral("MONEY_CONTROL"));
    RegisterSchemaObject(QStringLiteral("FIN_MONEY_OBOROT_DAT"), QStringLiteral("MoneyOborotDat.sql"),
                         QStringLiteral("FIN_MONEY_OBOROT"));
    RegisterSchemaObject(QStringLiteral("FIN_MONEY_OBOROT_DOC"), QStringLiteral("MoneyOborotDoc.sql"),
                         QStringLiteral("FIN_MONEY_OBOROT"));
    // These two run in the middle of the sequence. The money, report and primary document classes
    // above are registered by now, the salary, invoice and service classes below are not.
    registerFinExportProcedures();
    registerFinFlowProcedures();
    // Salary accruals and the payment views of documents.
    registerClass<TpdFinSalary, TpdFinSalaryList, TdmFinSalary>(QStringLiteral("Начисления з/п"));
    registerClass<TpdFinSalaryLine, TpdFinSalaryLineList, TdmFinSalaryLine>(QStringLiteral("Линии начисления з/п"));
    // Only the classes are entered for the two payment views. They get no list factory and no
    // mapper, unlike the accruals just above.
    RegisterPDClass<TpdFinMoneyDocPay>(QStringLiteral("Оплата документов"));
    RegisterPDClass<TpdFinMoneyDocPaySalary>(QString());
    // Powers of attorney, business trips, expense estimates and the registers of exports.
    registerClass<TpdFinDoverDoc, TpdFinDoverDocList, TdmFinDoverDoc>(QStringLiteral("Доверенность"));
    registerClass<TpdFinDoverLine, TpdFinDoverLineList, TdmFinDoverLine>(QStringLiteral("Линия доверенности"));
    registerClass<TpdFinKomandirovkaDoc, TpdFinKomandirovkaDocList, TdmFinKomandirovkaDoc>(
        QStringLiteral("Командировка"));
    registerClass<TpdFinSmeta, TpdFinSmetaList, TdmFinSmeta>(QStringLiteral("Смета расходов"));
    registerClass<TpdFinDocReestr, TpdFinDocReestrList, TdmFinDocReestr>(
        QStringLiteral("Экспорт финансовых документов"));
    // The goods book, the discount types, the orders, and the works, price
    // lists and discounts of the enterprise services, referenced ones first.
    registerClass<TpdTmc, TpdTmcList, TdmTmc>(QStringLiteral("ТМЦ"));
    registerClass<TpdFinDiscountType, TpdFinDiscountTypeList, TdmFinDiscountType>(QString());
    registerClass<TpdFinOrder, TpdFinOrderList, TdmFinOrder>(QString());
    // The type of work precedes the work, and further down the price list document precedes its
    // lines. A new book that refers to one of these goes after it, or its table would be made
    // before the one it points to.
    registerClass<TpdFinEntTypeRaboty, TpdFinEntTypeRabotyList, TdmFinEntTypeRaboty>(QStringLiteral("Тип таможенных услуг"));
    registerClass<TpdFinEntRaboty, TpdFinEntRabotyList, TdmFinEntRaboty>(QStringLiteral("Работа (таможенные услуги)"));
    // The mapper is TdmTovTypeCost, which does not follow the class name as its neighbours'
    // mappers do. TdmFinTypeCost belongs to TpdFinTypeCost further down, so do not swap the two by
    // analogy.
    registerClass<TpdFinEntTypeCost, TpdFinEntTypeCostList, TdmTovTypeCost>(QStringLiteral("Тип цены"));
    registerClass<TpdFinEntDiscountRef, TpdFinEntDiscountRefList, TdmFinEntDiscountRef>(QString());
    registerClass<TpdFinEntOrgDiscount, TpdFinEntOrgDiscountList, TdmFinEntOrgDiscount>(
        QStringLiteral("Скидки для организации"));
    registerClass<TpdFinEntPriceDoc, TpdFinEntPriceDocList, TdmFinEntPriceDoc>(QStringLiteral("Прейскурант цен"));
    registerClass<TpdFinEntPriceLine, TpdFinEntPriceLineList, TdmFinEntPriceLine>(
        QStringLiteral("Линии прейскуранта цен"));
    registerClass<TpdFinEntPrice, TpdFinEntPriceList, TdmFinEntPrice>(QStringLiteral("Прайс"));
    // Fiscal checks, their cash reports, and what the registers did with money.
    registerClass<TpdFinCheckReport, TpdFinCheckReportList, TdmFinCheckReport>(QStringLiteral("Кассовый отчет"));
    registerClass<TpdFinCheck, TpdFinCheckList, TdmFinCheck>(QStringLiteral("Чеки"));
    registerClass<TpdFinCheckLine, TpdFinCheckLineList, TdmFinCheckLine>(QStringLiteral("Линии чека"));
    registerClass<TpdFiscalRest, TpdFiscalRestList, TdmFiscalRest>(QStringLiteral("Остатки денежных средств"));
    registerClass<TpdFiscalOperations, TpdFiscalOperationsList, TdmFiscalOperations>(QString());
    // Price types and service prices; card transactions; service payments.
    registerClass<TpdFinTypeCost, TpdFinTypeCostList, TdmFinTypeCost>(QStringLiteral("Типы цен"));
    registerClass<TpdFinUslugiCost, TpdFinUslugiCostList, TdmFinUslugiCost>(QStringLiteral("Расценки за услуги"));
    registerClass<TpdScsSpCreditCheck, TpdScsSpCreditCheckList, TdmScsSpCreditCheck>(QStringLiteral("Кредитный чек"));
    registerClass<TpdFinCreditCheck, TpdFinCreditCheckList, TdmFinCreditCheck>(QStringLiteral("Кредитные чеки"));
    registerClass<TpdFinPay, TpdFinPayList, TdmFinPay>(QString());
    // Received and issued invoices, and pro-forma invoices.
    registerClass<TpdFinAccount, TpdFinAccountList, TdmFinAccount>(QStringLiteral("Счета полученные. Прямой расчёт"));
    // Direct and reverse calculation go through the same mapper. Issued invoices bring
    // TdmFinAccountSale instead. Neither kind names a list of its own.
    registerKind<TpdFinAccountBy, TdmFinAccount>(QStringLiteral("Счета полученные. Обратный расчёт"));
    registerKind<TpdFinAccountSale, TdmFinAccountSale>(QStringLiteral("Счета выставленные"));
    registerClass<TpdFinAccountLine, TpdFinAccountLineList, TdmFinAccountLine>(QStringLiteral("Линия. Прямой расчёт"));
    registerKind<TpdFinAccountByLine, TdmFinAccountLine>(QStringLiteral("Линия. Обратный расчёт"));
    // The reverse-calculation lines share the line mapper but have their own list type, which
    // registerKind leaves out.
    RegisterFactory<TpdFinAccountByLineList>();
    registerClass<TpdFinProforma, TpdFinProformaList, TdmFinProforma>(QStringLiteral("Проформа"));
    registerClass<TpdFinProformaLine, TpdFinProformaLineList, TdmFinProformaLine>(QStringLiteral("Линия проформы"));
    // The service contracts and their agreed prices.
    registerClass<TpdFinEntContract, TpdFinEntContractList, TdmFinEntContract>(QStringLiteral("Договор на услуги"));
    registerClass<TpdFinEntAgreementPricing, TpdFinEntAgreementPricingList, TdmFinEntAgreementPricing>(QString());
    registerKind<TpdFinEntAgreementPricingUslugi, TdmFinEntAgreementPricingUslugi>(QString());
    // The service orders and the accounts documents for works.
    registerKind<TpdFinEntOrder, TdmFinEntOrder>(QString());
    // This class and TpdFinEntAccountsDocBn keep separate lists over one mapper.
    // TpdFinEntAccountsDocOpl below has both list and mapper to itself.
    registerClass<TpdFinEntAccountsDoc, TpdFinEntAccountsDocList, TdmFinEntAccountsDoc>(QStringLiteral("Счет за работу"));
    registerClass<TpdFinEntAccountsDocBn, TpdFinEntAccountsDocBnList, TdmFinEntAccountsDoc>(
        QStringLiteral("Счет за работу (б/н)"));
    registerClass<TpdFinEntAccountsLine, TpdFinEntAccountsLineList, TdmFinEntAccountsLine>(
        QStringLiteral("Линии счета за работу"));
    registerClass<TpdFinEntAccountsDocOpl, TpdFinEntAccountsDocOplList, TdmFinEntAccountsDocOpl>(
        QStringLiteral("Линии оплаты наличного счета за работу"));
    // The enterprise documents' close and open procedures and the invoices' exports.
    registerFinEntProcedures();
    registerFinInvoiceExports();
    // The optional close, export and open procedures of the money documents.
    registerFinOptionalCloseProcedures();
    registerFinOptionalExportProcedures();
    registerFinOptionalOpenProcedures();
}
