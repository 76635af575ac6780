/*
 * Maps the properties of TpdWire to the columns of its table and registers the class, its list and
 * this mapper with the framework's factories, which lets the bank windows meet postings in tests.
 */
#include "bank_test_wire.h"
#include "fw_sql_object.h"

TdmWire::TdmWire(TDMSession *Session) : TSQLObject3(Session)
{
    // The names below must match the properties declared in TpdWire. The three links also name the
    // table they lead to; both sides of a posting lead to fin_balance_article through different
    // columns.
    const QMetaObject *c = &TpdWire::staticMetaObject;
    MapProperty(c, QStringLiteral("Dat"), 0, 0, QString(), QStringLiteral("dat"));
    MapProperty(c, QStringLiteral("dtID"), 0, 0, QStringLiteral("fin_balance_article"), QStringLiteral("debet_id"));
    MapProperty(c, QStringLiteral("ktID"), 0, 0, QStringLiteral("fin_balance_article"), QStringLiteral("credit_id"));
    MapProperty(c, QStringLiteral("CurrencyId"), 0, 0, QStringLiteral("currency"), QStringLiteral("currency_id"));
    MapProperty(c, QStringLiteral("Kurs"), 0, 0, QString(), QStringLiteral("kurs"));
    MapProperty(c, QStringLiteral("PsummCurr"), 0, 0, QString(), QStringLiteral("psum_cur"));
    MapProperty(c, QStringLiteral("PSumNde"), 0, 0, QString(), QStringLiteral("psum_nde"));
    MapProperty(c, QStringLiteral("Overview"), 0, 250, QString(), QStringLiteral("overview"));
    MapProperty(c, QStringLiteral("DocInId"), 0, 0, QString(), QStringLiteral("doc_in_id"));
    MapProperty(c, QStringLiteral("FlowProcessInID"), 0, 0, QString(), QStringLiteral("flow_process_in_id"));
}

// The static flag makes a second call return at once, so several suites of one process may call
// it.
void registerTestWire()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterPDClass<TpdWire>(QStringLiteral("Проводки"));
    RegisterFactory<TpdWireList>();
    TSQLObjectFactory::Instance()->RegisterClasses<TpdWire, TdmWire>();
}
