#pragma once
// The accounting certificate ("Справка"): lines that each name a debit and a
// credit side with an amount. Closing it turns every line into a primary
// document with one detail per side, from which postings are made;
// reopening takes them back while none of them has moved on.
#include "fin_pd_analitica.h"
#include "fin_pd_article.h"
#include "fin_pd_balance_article.h"
#include "fin_pd_contract.h"
#include "flow_pd_doc_cur.h"
#include "sprstd_pd_employes.h"
#include "sprstd_pd_org.h"

class TpdFinSpravkaDoc;

class TpdFinSpravkaLine : public TpdFlowLineCur
{
    Q_OBJECT
    Q_CLASSINFO("Type.Dat", "TDateTime")
    Q_PROPERTY(double Dat READ Dat WRITE SetDat)
    V_LINK_AS(TpdOrg, OrgSr, OrgSrId)
    V_FLOAT(PrBalance)
    V_LINK_AS(TpdBalanceArticle, BalanceArticleOb, BalanceArticleObId)
    V_LINK_AS(TpdBalanceArticle, BalanceArticleSr, BalanceArticleSrId)
    V_STR(InfoSr)
    Q_PROPERTY(double Psum READ Psum WRITE SetPsum)
    Q_PROPERTY(double PsumNde READ PsumNde WRITE SetPsumNde)
    V_LINK_AS(TpdArticle, FinArticleSr, FinArticleSrId)
    V_LINK_AS(TpdFinAnalitica, FinAnaliticaSr, FinAnaliticaSrId)
    Q_PROPERTY(double Kurs READ Kurs WRITE SetKurs)
    V_LINK_AS(TpdOrg, OrgOb, OrgObId)
    V_LINK_AS(TpdEmployes, MolSr, MolSrId)
    V_LINK_AS(TpdEmployes, MolOb, MolObId)
    V_LINK_AS(TpdContract, FinContractSr, FinContractSrId)
    V_LINK_AS(TpdContract, FinContractOb, FinContractObId)
    V_LINK_AS(TpdArticle, FinArticleOb, FinArticleObId)
    V_LINK_AS(TpdFinAnalitica, FinAnaliticaOb, FinAnaliticaObId)
    V_STR(InfoOb)
    Q_PROPERTY(qint64 CurrencyId READ CurrencyId WRITE SetCurrencyId)
    Q_PROPERTY(TpdCurrency *Currency READ Currency)
public:
    Q_INVOKABLE explicit TpdFinSpravkaLine(TFWObject *AOwner = nullptr) : TpdFlowLineCur(AOwner) {}

    TDateTime Dat() const { return m_dat; }
    // While edited, a new date or currency takes the day's rate, and a new
    // rate or amount the national amount; loading recomputes nothing.
    void SetDat(TDateTime Value);
    qint64 CurrencyId() const { return m_currency.Get() ? m_currency.Get()->GetID() : m_currencyId; }
    void SetCurrencyId(qint64 Value);
    TpdCurrency *Currency() { return GetLinkedObject(m_currency.Ptr(), m_currencyId); }
    double Psum() const { return m_psum; }
    void SetPsum(double Value);
    double PsumNde() const { return m_psumNde; }
    void SetPsumNde(double Value);
    double Kurs() const { return m_kurs; }
    void SetKurs(double Value);
    void UpdateKurs();
    void RecalcNde();

    TpdCurrency *GetCurrency() override { return Currency(); }
    TpdCurrency *GetWorkCurrency() override;
    const QMetaObject *GetDocClass() const override;
    QString GetRevision() const override { return TpdFlowLineCur::GetRevision() + QStringLiteral(".$Revision:1.0$"); }

private:
    TDateTime m_dat = 0;
    qint64 m_currencyId = 0;
    TLinkCache<TpdCurrency> m_currency;
    TLinkCache<TpdCurrency> m_national;
    double m_psum = 0, m_psumNde = 0, m_kurs = 0;
};

class TpdFinSpravkaLineList : public TPDListT<TpdFinSpravkaLine>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinSpravkaLineList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};

class TpdFinSpravkaDoc : public TpdFlowDocDatNum
{
    Q_OBJECT
    V_STR(Info)
    Q_PROPERTY(bool UsePrimaryDoc READ UsePrimaryDoc)
public:
    Q_INVOKABLE explicit TpdFinSpravkaDoc(TFWObject *AOwner = nullptr) : TpdFlowDocDatNum(AOwner) {}
    virtual bool UsePrimaryDoc() const { return true; }
    TpdFinSpravkaLine *Line(int Index) { return static_cast<TpdFinSpravkaLine *>(Lines()->Items(Index)); }

    const QMetaObject *GetLineClass() const override;
    // A primary document in status 5 with a debit and a credit detail per
    // line, then the close of every document; all or nothing.
    bool Close() override;
    // Refused with "Возобновление работы невозможно. " and a line break and
    // " Созданный первичный документ имеет статус отличный от импортирован."
    // once a primary document made by the close has moved on.
    bool CanOpen() override;
    // The primary documents are reopened and deleted, then the certificate reopens.
    void Open() override;
    QString GetRevision() const override { return TpdFlowDocDatNum::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
};

class TpdFinSpravkaDocList : public TPDListT<TpdFinSpravkaDoc>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinSpravkaDocList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};
