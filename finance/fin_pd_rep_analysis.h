#pragma once
// The analysis of one balance account over a period: one row per analytic
// key (finance article, organisation with contract and enclosure, finance
// analytic, responsible person and, for one currency, the currency) with
// the opening balance, the turnover per correspondent account and the
// closing balance, in currency and national currency. Built in memory from
// the balance records; nothing is stored. A key the records leave empty is
// -1 in the row (shown as "not given"), never written anywhere.
#include "fin_pd_article.h"
#include "fin_pd_analitica.h"
#include "fin_pd_balance_article.h"
#include "fin_pd_contract.h"
#include "fin_pd_sald.h"
#include "sprstd_pd_currency.h"
#include "sprstd_pd_employes.h"
#include "sprstd_pd_org.h"

class TpdBalance;
class TpdBalanceList;

namespace analysis {
// The side a balance shows on for the account type: 1 active (debit,
// negative when in credit), 2 passive (credit), else the positive side.
double DebitSide(double X, int TypeBal);
double CreditSide(double X, int TypeBal);
} // namespace analysis

class TpdRepAnalysisLine : public TPDObject
{
    Q_OBJECT
    V_FLOAT(OD)
    V_FLOAT(ODNDE)
    V_FLOAT(OC)
    V_FLOAT(OCNDE)
    V_STR(CorArticleKod)
public:
    Q_INVOKABLE explicit TpdRepAnalysisLine(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}
    bool IsEmpty() const { return OD() == 0 && OC() == 0 && ODNDE() == 0 && OCNDE() == 0; }
    void Save() override {}
    QString GetRevision() const override { return TPDObject::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
};

class TpdRepAnalysisLineList : public TPDListT<TpdRepAnalysisLine>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdRepAnalysisLineList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};

// The seven identifiers of a row.
struct TAnalysisKey
{
    TObjectID FinArticle = 0, Org = 0, Contract = 0, Enclosure = 0, Analitica = 0, Mol = 0, Currency = 0;
    bool operator==(const TAnalysisKey &O) const
    {
        return FinArticle == O.FinArticle && Org == O.Org && Contract == O.Contract && Enclosure == O.Enclosure &&
               Analitica == O.Analitica && Mol == O.Mol && Currency == O.Currency;
    }
};
size_t qHash(const TAnalysisKey &K, size_t Seed = 0);

class TpdRepAnalysis : public TPDObject
{
    Q_OBJECT
    V_FLOAT(ArticleType)
    V_LINK(TpdCurrency, Currency)
    Q_PROPERTY(QString CurrencyKod READ CurrencyKod)
    V_LINK(TpdOrg, Org)
    Q_PROPERTY(QString OrgName READ OrgName)
    V_LINK(TpdContract, Contract)
    Q_PROPERTY(QString ContractInfo READ ContractInfo)
    V_LINK(TpdContract, Enclosure)
    Q_PROPERTY(QString EnclosureInfo READ EnclosureInfo)
    V_LINK(TpdArticle, FinArticle)
    Q_PROPERTY(QString FinArticleName READ FinArticleName)
    V_LINK(TpdFinAnalitica, FinAnalitica)
    Q_PROPERTY(QString FinAnaliticaName READ FinAnaliticaName)
    V_LINK(TpdMol, Mol)
    Q_PROPERTY(QString MolName READ MolName)
    V_LINK(TpdBalanceArticle, Article)
    Q_PROPERTY(QString ArticleName READ ArticleName)
    V_DATETIME(Dat)
    Q_PROPERTY(double SND READ SND)
    Q_PROPERTY(double SNC READ SNC)
    Q_PROPERTY(double SNDNDE READ SNDNDE)
    Q_PROPERTY(double SNCNDE READ SNCNDE)
    Q_PROPERTY(double OD READ OD)
    Q_PROPERTY(double OC READ OC)
    Q_PROPERTY(double ODNDE READ ODNDE)
    Q_PROPERTY(double OCNDE READ OCNDE)
    Q_PROPERTY(double SKD READ SKD)
    Q_PROPERTY(double SKC READ SKC)
    Q_PROPERTY(double SKDNDE READ SKDNDE)
    Q_PROPERTY(double SKCNDE READ SKCNDE)
public:
    Q_INVOKABLE explicit TpdRepAnalysis(TFWObject *AOwner = nullptr);

    QString CurrencyKod() { return CurrencyID() == 0 ? QStringLiteral(" ") : Currency()->Kod(); }
    QString OrgName();
    QString ContractInfo();
    QString EnclosureInfo();
    QString FinArticleName();
    QString FinAnaliticaName();
    QString MolName();
    QString ArticleName();

    int type() const { return int(ArticleType()); }
    double SND() const { return analysis::DebitSide(m_d - m_c, type()); }
    double SNC() const { return analysis::CreditSide(m_c - m_d, type()); }
    double SNDNDE() const { return analysis::DebitSide(m_dn - m_cn, type()); }
    double SNCNDE() const { return analysis::CreditSide(m_cn - m_dn, type()); }
    double OD() const;
    double OC() const;
    double ODNDE() const;
    double OCNDE() const;
    double SKD() const { return analysis::DebitSide(OD() + (m_d - m_c) - OC(), type()); }
    double SKC() const { return analysis::CreditSide(OC() + (m_c - m_d) - OD(), type()); }
    double SKDNDE() const { return analysis::DebitSide(ODNDE() + (m_dn - m_cn) - OCNDE(), type()); }
    double SKCNDE() const { return analysis::CreditSide(OCNDE() + (m_cn - m_dn) - ODNDE(), type()); }

    TpdRepAnalysisLineList *Lines() const { return m_lines; }
    TAnalysisKey Key() const;
    void SetOpening(double D, double C, double Dn, double Cn);
    // Every figure is 0, or a line carries nothing.
    bool IsEmpty() const;
    void Save() override {}
    QString GetRevision() const override { return TPDObject::GetRevision() + QStringLiteral(".$Revision:1.0$"); }

private:
    QString orNone(TObjectID ID, const QString &Text, const char *None) const;
    double m_d = 0, m_c = 0, m_dn = 0, m_cn = 0;
    TpdRepAnalysisLineList *m_lines = nullptr;
};

class TpdRepAnalysisList : public TPDListT<TpdRepAnalysis>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdRepAnalysisList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
    ~TpdRepAnalysisList() override;

    // The analysis of the account AccountID in CurrencyID (0: every currency,
    // national sums only) from DatBeg to DatEnd. Condition is the program's
    // own SQL over fin_balance columns, or empty. A begin date after the end
    // date gives the balances at the end of the end date and no turnover.
    static TpdRepAnalysisList *CreateAnalysis(TDMSession *Session, const QString &Condition, TObjectID CurrencyID,
                                              TObjectID AccountID, TDateTime DatEnd, TDateTime DatBeg);
    // The current department's restriction on the balance records' primary
    // documents, joined to Condition; Condition alone without a department.
    static QString DepartmentDocFilter(TFWObject *Owner, const QString &Condition);

    TpdBalanceArticle *Account() const { return m_account; }

private:
    TpdRepAnalysis *findOrAddRow(const TAnalysisKey &Key, const TAnalysisKey &SaldoKey, bool MatchCurrency);
    // The turnover of a key with one correspondent account, seen from the account.
    void addTurnover(const TAnalysisKey &Key, const QString &CorKod, double Sr, double Ob, double SrNde, double ObNde,
                     bool WithCurrency);
    void dropEmptyRows();

    TObjectID m_currencyID = 0;
    TDateTime m_datBeg = 0, m_datEnd = 0;
    QString m_condition;
    TpdBalanceArticle *m_account = nullptr;
    TpdSaldoList *m_debit = nullptr, *m_credit = nullptr;
    QHash<TAnalysisKey, TpdRepAnalysis *> m_rows;
};

class TpdRepAnalysisKart : public TPDObject
{
    Q_OBJECT
    V_FLOAT(ArticleType)
    V_DATETIME(Dat)
    V_FLOAT(Kurs)
    V_STR(CurrencyKod)
    V_STR(DebetKod)
    V_STR(CreditKod)
    V_STR(Info)
    V_FLOAT(SND)
    V_FLOAT(SNC)
    V_FLOAT(SNDNDE)
    V_FLOAT(SNCNDE)
    Q_PROPERTY(double SN READ SN)
    Q_PROPERTY(double SNNDE READ SNNDE)
    Q_PROPERTY(QString SNTYPE READ SNTYPE)
    V_FLOAT(OD)
    V_FLOAT(OC)
    V_FLOAT(ODNDE)
    V_FLOAT(OCNDE)
    Q_PROPERTY(double SKD READ SKD)
    Q_PROPERTY(double SKC READ SKC)
    Q_PROPERTY(double SKDNDE READ SKDNDE)
    Q_PROPERTY(double SKCNDE READ SKCNDE)
    Q_PROPERTY(double SK READ SK)
    Q_PROPERTY(double SKNDE READ SKNDE)
    Q_PROPERTY(QString SKTYPE READ SKTYPE)
public:
    Q_INVOKABLE explicit TpdRepAnalysisKart(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}
    int type() const { return int(ArticleType()); }
    double SKD() const { return analysis::DebitSide(SND() - SNC() + OD() - OC(), type()); }
    double SKC() const { return analysis::CreditSide(SNC() - SND() + OC() - OD(), type()); }
    double SKDNDE() const { return analysis::DebitSide(SNDNDE() - SNCNDE() + ODNDE() - OCNDE(), type()); }
    double SKCNDE() const { return analysis::CreditSide(SNCNDE() - SNDNDE() + OCNDE() - ODNDE(), type()); }
    double SN() const { return opening(SND(), SNC()); }
    double SNNDE() const { return opening(SNDNDE(), SNCNDE()); }
    double SK() const { return closing(SKD(), SKC()); }
    double SKNDE() const { return closing(SKDNDE(), SKCNDE()); }
    QString SNTYPE() const;
    QString SKTYPE() const;
    void Save() override {}
    QString GetRevision() const override { return TPDObject::GetRevision() + QStringLiteral(".$Revision:1.0$"); }

private:
    double opening(double D, double C) const;
    double closing(double D, double C) const;
};
