#pragma once
// The books of services documents pick from: the finance module's services
// (fin_uslugi) and the cash system's priced services (scs_sp_uslugi); and
// the named grounds of payment offered when money documents are filled in
// (fin_foundation).
#include "sprstd_pd_base_nsi.h"
#include "sprstd_pd_currency.h"
#include "sprstd_pd_ediz.h"

class TpdFinUslugi : public TpdBaseNsi
{
    Q_OBJECT
    V_STR(Name)
    V_LINK_AS(TpdEDIZ, EdIz, EdIzId)
    V_FLOAT(PercentNDS)
public:
    Q_INVOKABLE explicit TpdFinUslugi(TFWObject *AOwner = nullptr) : TpdBaseNsi(AOwner) {}
    QString GetRevision() const override { return TpdBaseNsi::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
};

class TpdFinUslugiList : public TPDListT<TpdFinUslugi>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinUslugiList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};

class TpdScsSpUslugi : public TpdBaseNsi
{
    Q_OBJECT
    V_STR(Name)
    V_FLOAT(PercentNds)
    V_FLOAT(PercentTax)
    V_LINK_AS(TpdEDIZ, Ediz, EdizId)
    V_FLOAT(PSum)
    V_LINK_AS(TpdCurrency, Currency, CurrencyId)
public:
    Q_INVOKABLE explicit TpdScsSpUslugi(TFWObject *AOwner = nullptr) : TpdBaseNsi(AOwner) {}
    // Before the services window posts a row: a code another service has
    // (letter case aside) is only warned about; a price needs its currency.
    void Check();
    QString GetRevision() const override { return TpdBaseNsi::GetRevision() + QStringLiteral(".$Revision:1.1$"); }
};

class TpdScsSpUslugiList : public TPDListT<TpdScsSpUslugi>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdScsSpUslugiList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};

class TpdFinFoundation : public TpdBaseNsi
{
    Q_OBJECT
    V_STR(Name)
public:
    Q_INVOKABLE explicit TpdFinFoundation(TFWObject *AOwner = nullptr) : TpdBaseNsi(AOwner) {}
};

class TpdFinFoundationList : public TPDListT<TpdFinFoundation>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinFoundationList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};
