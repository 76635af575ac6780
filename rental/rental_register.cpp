/*
 * Makes the rental classes known to the framework: captions and factories for the business
 * objects, and the mapper that stores each of them. The finance module goes first, then the rental
 * tables from the referenced to the referring, then the payments, which reuse the finance mappers.
 * Database objects and the close and export procedures come last. The order of the calls matters,
 * so a new class belongs after the classes its rows refer to.
 */
#include "rental_register.h"
#include "finance_register.h"
#include "fw_sql_object.h"
#include "jkk_close_procedures.h"
#include "jkk_dm_sql_account_rent_doc.h"
#include "jkk_dm_sql_building.h"
#include "jkk_dm_sql_contract_doc.h"
#include "jkk_dm_sql_costs_doc.h"
#include "fin_dm_sql_bank_docs.h"
#include "fw_schema_objects.h"
#include "jkk_dm_sql_generator_acc_rent_doc.h"
#include "jkk_export_procedures.h"
#include "jkk_pd_money_doc.h"

namespace {
// Registers a business class, its list and its mapper in one go. The three types must belong
// together: the compiler accepts a mapper of another class as long as the templates do.
template <class PD, class List, class DM> void registerClass(const QString &Caption)
{
    RegisterPDClass<PD>(Caption);
    RegisterFactory<List>();
    TSQLObjectFactory::Instance()->RegisterClasses<PD, DM>();
}
} // namespace

void registerRentalModule()
{
    // Lets a program and its tests call this repeatedly: the second and later calls return without
    // registering anything twice.
    static bool done = false;
    if (done)
        return;
    done = true;
    // The payments below use the finance mappers and TpdMoneyControl, so the finance classes are
    // registered before them.
    registerFinanceModule();
    // Referenced tables first: a new database makes them in this order.
    registerClass<TpdJkkBuilding, TpdJkkBuildingList, TdmJkkBuilding>(QStringLiteral("Здание"));
    registerClass<TpdJkkRoom, TpdJkkRoomList, TdmJkkRoom>(QStringLiteral("Помещение"));
    registerClass<TpdJkkObjectRent, TpdJkkObjectRentList, TdmJkkObjectRent>(QStringLiteral("Целевое назначение"));
    registerClass<TpdJkkServiceRabot, TpdJkkServiceRabotList, TdmJkkServiceRabot>(QStringLiteral("Сервис доп. услуг"));
    registerClass<TpdJkkContractDoc, TpdJkkContractDocList, TdmJkkContractDoc>(QStringLiteral("Договор аренды"));
    // After both the contract and the room, since a contract line carries DocId and JkkRoomId.
    registerClass<TpdJkkContractLine, TpdJkkContractLineList, TdmJkkContractLine>(
        QStringLiteral("Линия договора аренды"));
    registerClass<TpdJkkServiceContract, TpdJkkServiceContractList, TdmJkkServiceContract>(
        QStringLiteral("Сервис доп. услуг"));
    // Before the invoices, which keep the id of the generator that made them.
    registerClass<TpdJkkGeneratorAccRentDoc, TpdJkkGeneratorAccRentDocList, TdmJkkGeneratorAccRentDoc>(
        QStringLiteral("Генератор счетов за аренду"));
    registerClass<TpdJkkAccountRentDoc, TpdJkkAccountRentDocList, TdmJkkAccountRentDoc>(
        QStringLiteral("Счет за аренду"));
    // No list class is registered with these lines, so the two steps are written out instead of
    // using registerClass. The cost invoice's lines below do the same.
    RegisterPDClass<TpdJkkAccountRentLine>(QStringLiteral("Линия счета за аренду"));
    TSQLObjectFactory::Instance()->RegisterClasses<TpdJkkAccountRentLine, TdmJkkAccountRentLine>();
    registerClass<TpdJkkCostsDoc, TpdJkkCostsDocList, TdmJkkCostsDoc>(QStringLiteral("Расходы по обслуживанию зданий"));
    registerClass<TpdJkkCostsLine, TpdJkkCostsLineList, TdmJkkCostsLine>(
        QStringLiteral("Линия расходов по обслуживанию зданий"));
    registerClass<TpdJkkAccountCostsDoc, TpdJkkAccountCostsDocList, TdmJkkAccountCostsDoc>(
        QStringLiteral("Исполнительный счет"));
    RegisterPDClass<TpdJkkAccountCostsLine>(QStringLiteral("Линия банковской исполнительного счета"));
    TSQLObjectFactory::Instance()->RegisterClasses<TpdJkkAccountCostsLine, TdmJkkAccountCostsLine>();
    // The payments live in the bank statements' tables, through their mappers.
    RegisterPDClass<TpdjkkMoneyDocAccountRent>(QStringLiteral("Банковская выписка за аренду"));
    RegisterPDClass<TpdjkkMoneyDocAccountRentLine>(QStringLiteral("Линия банковской выписки за аренду"));
    RegisterPDClass<TpdjkkMoneyDocAccountCost>(QStringLiteral("Банковская выписка по исп. счету"));
    RegisterPDClass<TpdjkkMoneyDocAccountCostLine>(QStringLiteral("Линия банковской выписки по исп. счету"));
    // Two business classes share one mapper here, and so do their lines below. A change to
    // TdmBankDK or TdmBankDKContract therefore reaches both payment kinds.
    TSQLObjectFactory::Instance()->RegisterClasses<TpdjkkMoneyDocAccountRent, TdmBankDK>();
    TSQLObjectFactory::Instance()->RegisterClasses<TpdjkkMoneyDocAccountCost, TdmBankDK>();
    TSQLObjectFactory::Instance()->RegisterClasses<TpdjkkMoneyDocAccountRentLine, TdmBankDKContract>();
    TSQLObjectFactory::Instance()->RegisterClasses<TpdjkkMoneyDocAccountCostLine, TdmBankDKContract>();
    // A payment settles its invoices while it is closed, as it counts on
    // the contract: the debt records leave out the lines of the others.
    for (const QMetaObject *c : {&TpdjkkMoneyDocAccountRent::staticMetaObject, &TpdjkkMoneyDocAccountCost::staticMetaObject})
        TpdMoneyControl::RegisterPaidWhenClosed(QLatin1String(c->className()));
    // Each of the two objects is given by its name, its SQL file and the name of another database
    // object.
    RegisterSchemaObject(QStringLiteral("MONEY_CONTROL_PAID_WHEN_CLOSED"), QStringLiteral("MoneyControlPaidWhenClosed.sql"),
                         QStringLiteral("FLOW_PROCESS_IN"));
    RegisterSchemaObject(QStringLiteral("FIN_MONEY_DOC_STATUS_PAID"), QStringLiteral("MoneyDocStatusPaid.sql"),
                         QStringLiteral("MONEY_CONTROL"));
    registerJkkCloseProcedures();
    registerJkkExportProcedures();
}
