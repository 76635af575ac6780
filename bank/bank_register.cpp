/*
 * Makes the bank module's classes known to the framework, then adds its procedures, exports and
 * card imports. The finance module is registered first, and the classes come before the
 * procedures. A static flag makes repeated calls harmless.
 */
#include "bank_register.h"
#include "bank_card_imports.h"
#include "bank_close_procedures.h"
#include "bank_export_procedures.h"
#include "bank_open_procedures.h"
#include "bank_primary_doc_export.h"
#include "bank_dm_sql_doc.h"
#include "bank_dm_sql_doc_and_fin_contract.h"
#include "bank_dm_sql_doc_pp_cur.h"
#include "bank_dm_sql_doc_pp_cur_details.h"
#include "bank_dm_sql_doc_pt.h"
#include "bank_dm_sql_money_doc.h"
#include "bank_dm_sql_money_line.h"
#include "bank_dm_sql_reestr.h"
#include "bank_pd_doc_pt.h"
#include "finance_register.h"
#include "fw_sql_object.h"

namespace {
// Registers one persistent class in three places: PD under its caption, List with the object
// factory, and DM as the SQL mapper for PD. A class without a caption has to be registered by
// hand, as the contract links are below.
template <class PD, class List, class DM> void registerClass(const QString &Caption)
{
    RegisterPDClass<PD>(Caption);
    RegisterFactory<List>();
    TSQLObjectFactory::Instance()->RegisterClasses<PD, DM>();
}
} // namespace

void registerBankModule()
{
    static bool done = false;
    if (done)
        return;
    // Set before the work starts, so a call arriving from inside one of the registrations below
    // returns at once instead of starting over.
    done = true;
    registerFinanceModule();
    // Orders first: the registers, statement lines and links refer to them.
    registerClass<TpdBankPdDoc, TpdBankPdDocList, TdmBankPdDoc>(QStringLiteral("Платёжное поручение"));
    registerClass<TpdBankPdDocPT, TpdBankPdDocPTList, TdmBankPdDocPT>(QStringLiteral("Платежное требование"));
    registerClass<TpdBankPdDocCur, TpdBankPdDocCurList, TdmBankPdDocPPCur>(QStringLiteral("Платёжное поручение валютное"));
    registerClass<TpdBankPdDocCurDetails, TpdBankPdDocCurDetailsList, TdmBankPdDocPPCurDetails>(
        QStringLiteral("Доп. параметры вал. платежки"));
    // The contract links are no class users pick: a factory and a mapper only.
    RegisterFactory<TpdBankDocAndFinContract>();
    RegisterFactory<TpdBankDocAndFinContractList>();
    TSQLObjectFactory::Instance()->RegisterClasses<TpdBankDocAndFinContract, TdmBankDocAndFinContract>();
    registerClass<TpdBankReestr, TpdBankReestrList, TdmBankReestr>(QStringLiteral("PD-объект для Реестра"));
    registerClass<TpdBankMoneyDoc, TpdBankMoneyDocList, TdmBankMoneyDoc>(QStringLiteral("Выписка банка"));
    registerClass<TpdBankMoneyLine, TpdBankMoneyLineList, TdmBankMoneyLine>(QStringLiteral("Линия выписки банка"));
    // These come last, when the classes above are already registered.
    registerBankCloseProcedures();
    registerBankOpenProcedures();
    registerBankExportProcedures();
    registerBankPrimaryDocExports();
    registerCardImports();
}
