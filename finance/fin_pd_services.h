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
    Q_PROPERTY(double PercentNDS READ PercentNDS WRITE SetPercentNDS)
public:
    Q_INVOKABLE explicit TpdFinUslugi(TFWObject *AOwner = nullptr) : TpdBaseNsi(AOwner) {}
    double PercentNDS() const { return m_percentNds; }
    // Compared exactly, never rounded.
    void SetPercentNDS(double Value) { storeIfChanged(m_percentNds, Value, false, m_percentNds == Value); }
    QString GetRevision() const override { return TpdBaseNsi::GetRevision() + QStringLiteral(".$Revision:1.0$"); }

private:
    double m_percentNds = 0;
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
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    V_FLOAT(PercentNds)
    V_FLOAT(PercentTax)
    V_LINK_AS(TpdEDIZ, Ediz, EdizId)
    V_FLOAT(PSum)
    V_LINK_AS(TpdCurrency, Currency, CurrencyId)
public:
    Q_INVOKABLE explicit TpdScsSpUslugi(TFWObject *AOwner = nullptr) : TpdBaseNsi(AOwner) {}
    QString Name() const { return m_name; }
    // A held service given a name is the service of that code.
    void SetName(const QString &Value) { SetStrField(m_name, Value, true); }
    // Before the services window posts a row: a code another service has
    // (letter case aside) is only warned about; a price needs its currency.
    void Check();
    QString GetRevision() const override { return TpdBaseNsi::GetRevision() + QStringLiteral(".$Revision:1.1$"); }

private:
    QString m_name;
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
