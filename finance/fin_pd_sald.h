#pragma once
// Grouped sums of the balance records of one account on one side before a
// date, per currency and, as asked, per organisation with contract and
// enclosure, finance article, finance analytic and responsible person.
#include "fw_pd_list.h"

namespace saldo {
// The parameters of the saldo query. The filters are identifier lists; the
// condition is the program's own SQL over fin_balance columns, or empty.
struct TSaldoParam
{
    TDateTime Dat = 0;
    TObjectID BalanceArticleID = 0, CurrencyID = 0;
    bool GroupByOrg = false, GroupByFinArticle = false, GroupByAnalitica = false, GroupByMol = false;
    QList<TObjectID> OrgFilter, FinArticleFilter, MolFilter;
    QString Filter;
};
} // namespace saldo

namespace saldo {
// The postings of a period on the account, summed per key, currency and
// correspondent account; the sides as stored, where the account stands.
struct TTurnover
{
    TObjectID CurrencyID = 0, OrgID = 0, ContractID = 0, EnclosureID = 0, FinArticleID = 0, FinAnaliticaID = 0,
              MolID = 0, CorID = 0;
    double Sr = 0, Ob = 0, SrNde = 0, ObNde = 0;
};
} // namespace saldo

class IdmSaldo
{
public:
    virtual ~IdmSaldo() = default;
    virtual void OpenDebit(const saldo::TSaldoParam &P) = 0;
    virtual void OpenCredit(const saldo::TSaldoParam &P) = 0;
    // The records dated DatFrom to DatTo in which the account of P stands on
    // either side, with the filters of P, summed in the database.
    virtual QList<saldo::TTurnover> Turnovers(const saldo::TSaldoParam &P, TDateTime DatFrom, TDateTime DatTo) = 0;
};

class TpdSaldo : public TPDObject
{
    Q_OBJECT
    V_INT(SaldoType)
    V_ID(CurrencyID)
    V_ID(OrgID)
    V_ID(ContractID)
    V_ID(EnclosureID)
    V_ID(FinArticleID)
    V_ID(FinAnaliticaID)
    V_ID(MolID)
    V_FLOAT(Saldo)
    V_FLOAT(SaldoNde)
    V_INT(Tag)
public:
    Q_INVOKABLE explicit TpdSaldo(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}
    void Save() override {}
    QString GetRevision() const override { return TPDObject::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
};

class TpdSaldoList : public TPDListT<TpdSaldo>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdSaldoList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
    static TpdSaldoList *CreateDebit(TFWObject *AOwner, const saldo::TSaldoParam &P);
    static TpdSaldoList *CreateCredit(TFWObject *AOwner, const saldo::TSaldoParam &P);
    // The debit sums followed by the credit ones.
    static TpdSaldoList *CreateBoth(TFWObject *AOwner, const saldo::TSaldoParam &P);
};
