#pragma once
// A database with the finance model's tables over the reference books'
// fixture (users Ann and Bob, a session logged in as Ann), and small makers
// of the records the finance tests start from.
#include "books_fixture.h"
#include "fin_pd_article.h"
#include "fin_pd_balance_article.h"
#include "fin_pd_contract.h"
#include "sprstd_pd_banks.h"

namespace finfx {

// Every finance table, in the order their keys need them.
QList<const QMetaObject *> financeClasses();
// The finance tables, their triggers and indexes in a new database; commits.
void createFinanceDatabase(TSDSession *Session);
// The value of Org's parameter Code; the parameter is made on first use.
void orgParam(TSDSession *Session, TObjectID Org, const QString &Code, const QString &Value,
              const QString &NameRus = QString());

class FinanceTest : public testfx::BooksTest
{
protected:
    static void SetUpTestSuite();
    // The finance database, then the layers of a fixture built on it.
    static void makeFinanceDatabase(const QList<Layer> &More);
    void SetUp() override;
    void TearDown() override;
    // Empties the finance tables and the books they refer to; other suites of
    // the program then find the books as they left them.
    void wipeFinance();

    TObjectID org(const QString &Kod, const QString &Name = QString());
    TObjectID currency(const QString &Kod);
    TObjectID bankAcc(TObjectID OrgID, TObjectID CurrencyID, const QString &Number);
    TObjectID article(const QString &Kod, TObjectID Parent = 0, bool Folder = false, int Sign = 1);
    TObjectID account(const QString &Kod, TObjectID Parent = 0, const QString &GlBookAcc = QString());
    TObjectID contract(TObjectID OrgKontrID, const QString &NumContract = QString(), TObjectID Parent = 0);
};

} // namespace finfx
