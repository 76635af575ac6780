#pragma once
// The database of the finance benchmarks: the books' and the finance model's
// tables as a new installation makes them, with the triggers that keep the
// debts' balances and the indexes, and the benchmark's session on it.
#include "bench_database.h"
#include "fin_pd_article.h"
#include "fin_pd_balance_article.h"
#include "fin_pd_contract.h"
#include "fin_pd_money_control.h"
#include "fin_pd_money_doc.h"
#include "fin_pd_money_oborot.h"
#include "fin_pd_process_in.h"
#include "fin_pd_type_calc.h"
#include "flow_pd_process_status.h"
#include "flow_pd_program.h"
#include "flow_pd_task.h"
#include "flow_pd_type.h"
#include "fw_schema_objects.h"
#include "fw_sd_session.h"
#include "mapper_tables.h"
#include "sprstd_pd_banks.h"
#include "sprstd_pd_country.h"
#include "sprstd_pd_currency.h"
#include "sprstd_pd_currency_kurs.h"
#include "sprstd_pd_employes.h"
#include "sprstd_pd_form_base_nsi.h"
#include "sprstd_pd_kurs_type.h"
#include "sprstd_pd_org.h"
#include "sprstd_pd_pdr.h"
#include "sprstd_pd_people.h"
#include "sprstd_pd_sequences.h"
#include "sys_register.h"
#include <QSqlError>
#include <QSqlQuery>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace benchm {

struct Timing
{
    double wall = 0, cpu = 0;
};

template <class F> Timing timed(F f)
{
    const double c0 = cpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), cpuSeconds() - c0};
}

[[noreturn]] inline void fail(const QString &Text)
{
    std::fprintf(stderr, "%s\n", qPrintable(Text));
    std::exit(1);
}

inline void exec(QSqlQuery &Q)
{
    if (!Q.exec())
        fail(Q.lastError().text() + QStringLiteral(" in ") + Q.lastQuery());
}

// The session of the benchmark on the database at Path, with the system
// tables, the books and debts every finance benchmark needs, the tables of
// More after them, and the schema's triggers and indexes; committed.
inline TSDSession *financeSession(const QString &Path, const QList<const QMetaObject *> &More)
{
    auto *s = static_cast<TSDSession *>(TSDIBObjectFactory::Instance()->CreateSession());
    s->Params = QStringList{QStringLiteral("USER NAME=SYSDBA"), QStringLiteral("REMOTE DATABASE=") + Path};
    s->UserName = QStringLiteral("bench");
    s->Connect();
    for (const QString &ddl : s->SequencesTableDDL())
        s->ExecDDL(ddl);
    CreateSystemTables(s);
    s->Commit();
    QList<const QMetaObject *> classes{
        &TpdCurrency::staticMetaObject,        &TpdFormBaseNsi::staticMetaObject,  &TpdCountry::staticMetaObject,
        &TpdCity::staticMetaObject,            &TpdOrg::staticMetaObject,          &TpdBanks::staticMetaObject,
        &TpdOrgBankAcc::staticMetaObject,      &TpdPdr::staticMetaObject,          &TpdPost::staticMetaObject,
        &TpdPeople::staticMetaObject,          &TpdEmployes::staticMetaObject,     &TpdSequences::staticMetaObject,
        &TpdKursType::staticMetaObject,        &TpdCurrencyKurs::staticMetaObject, &TpdFlowProgram::staticMetaObject,
        &TpdTask::staticMetaObject,            &TpdFlowType::staticMetaObject,     &TpdProcessStatus::staticMetaObject,
        &TpdBalanceArticle::staticMetaObject,  &TpdArticle::staticMetaObject,      &TpdFinTypeCalc::staticMetaObject,
        &TpdFinProcessIn::staticMetaObject,    &TpdContract::staticMetaObject,     &TpdMoneyControl::staticMetaObject,
        &TpdFinMoneyOborot::staticMetaObject,  &TpdFinMoneyDoc::staticMetaObject,  &TpdFinMoneyDocContract::staticMetaObject};
    classes += More;
    testfx::createMapperTables(s, classes, false);
    s->Commit();
    SetSchemaFolder(QStringLiteral(VELTRA_RESOURCES_DIR) + QStringLiteral("/schema"));
    CreateSchemaObjects(s);
    s->Commit();
    return s;
}

} // namespace benchm
