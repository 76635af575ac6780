#pragma once
// A posting as the accounting module keeps it (table wire), with only what
// the bank windows show of it; registered under the module's class name for
// the tests of the postings tab.
#include "fin_pd_balance_article.h"
#include "fw_sql_object3.h"
#include "sprstd_pd_currency.h"

class TpdWire : public TPDObject
{
    Q_OBJECT
    V_DATE(Dat)
    V_LINK_AS(TpdBalanceArticle, Dt, dtID)
    V_LINK_AS(TpdBalanceArticle, Kt, ktID)
    V_LINK_AS(TpdCurrency, Currency, CurrencyId)
    V_FLOAT(Kurs)
    V_FLOAT(PsummCurr)
    V_FLOAT(PSumNde)
    V_STR(Overview)
    V_ID(DocInId)
    V_ID(FlowProcessInID)
public:
    Q_INVOKABLE explicit TpdWire(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}
};

class TpdWireList : public TPDListT<TpdWire>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdWireList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};

class TdmWire : public TSQLObject3
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmWire(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("wire"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("wire_id"); }
};

// Registers the class and its mapper once.
void registerTestWire();
