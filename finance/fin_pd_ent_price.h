#pragma once
// Price lists ("Прейскурант цен"): a price for each work from a start date
// for a department. Closing a price list publishes its lines as the
// department's current prices ("Прайс"), valid until the far date; only the
// department's latest list may be reopened, which takes its prices back.
#include "fin_pd_ent_works.h"
#include "flow_pd_doc_numdat.h"
#include "sprstd_pd_currency.h"
#include "sprstd_pd_pdr.h"

class TpdFinEntPriceDoc;

// The VAT of a price without VAT in the national currency: the price is
// rounded to that currency, the VAT of it too.
class TEntPriceVat
{
public:
    // Each stores a changed value on an idle Holder and derives the VAT.
    void SetCostNde(TPDObject *Holder, double Value);
    void SetPercentNds(TPDObject *Holder, double Value);
    void SetPsumNds(TPDObject *Holder, double Value) { Holder->SetFloatField(m_psumNds, Value); }
    double CostNde() const { return m_costNde; }
    double PercentNds() const { return m_percentNds; }
    double PsumNds() const { return m_psumNds; }
    double PsumSNds() const { return m_costNde + m_psumNds; }

private:
    TpdCurrency *national(TPDObject *Holder);
    void recalc(TPDObject *Holder);
    double m_costNde = 0, m_percentNds = 0, m_psumNds = 0;
    TLinkCache<TpdCurrency> m_national;
};

#define ENT_PRICE_VAT_PROPERTIES                                                                     \
    Q_PROPERTY(double CostNde READ CostNde WRITE SetCostNde)                                         \
    Q_PROPERTY(double PercentNds READ PercentNds WRITE SetPercentNds)                                \
    Q_PROPERTY(double PsumNds READ PsumNds WRITE SetPsumNds)                                         \
    Q_PROPERTY(double PsumSNds READ PsumSNds)                                                        \
public:                                                                                              \
    double CostNde() const { return m_vat.CostNde(); }                                               \
    void SetCostNde(double v) { m_vat.SetCostNde(this, v); }                                         \
    double PercentNds() const { return m_vat.PercentNds(); }                                         \
    void SetPercentNds(double v) { m_vat.SetPercentNds(this, v); }                                   \
    double PsumNds() const { return m_vat.PsumNds(); }                                               \
    void SetPsumNds(double v) { m_vat.SetPsumNds(this, v); }                                         \
    double PsumSNds() const { return m_vat.PsumSNds(); }                                             \
                                                                                                     \
private:                                                                                             \
    TEntPriceVat m_vat;

class TpdFinEntPriceLine : public TpdFlowLineDatNum
{
    Q_OBJECT
    V_LINK_AS(TpdFinEntRaboty, FinEntRaboty, FinEntRabotyId)
    ENT_PRICE_VAT_PROPERTIES
    V_FLOAT(PsumCurrSprecl)
    V_FLOAT(CostCurr)
public:
    Q_INVOKABLE explicit TpdFinEntPriceLine(TFWObject *AOwner = nullptr) : TpdFlowLineDatNum(AOwner) {}
    const QMetaObject *GetDocClass() const override;
    QString GetRevision() const override { return TpdFlowLineDatNum::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
};

class TpdFinEntPriceLineList : public TPDListT<TpdFinEntPriceLine>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinEntPriceLineList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};

class IDMFinEntPriceDoc
{
public:
    virtual ~IDMFinEntPriceDoc() = default;
    // No price list of the department of ID starts later than ID.
    virtual bool IsLatestPriceDoc(TObjectID ID) = 0;
    // The price lists started on or before Date, the latest first.
    virtual void OpenLatestOnDate(TDateTime Date) = 0;
};

class TpdFinEntPriceDoc : public TpdFlowDocDatNum
{
    Q_OBJECT
    V_DATE(DatBeg)
    V_LINK_AS(TpdPdr, Pdr, PdrId)
public:
    Q_INVOKABLE explicit TpdFinEntPriceDoc(TFWObject *AOwner = nullptr) : TpdFlowDocDatNum(AOwner) {}
    TpdFinEntPriceLine *Line(int Index) { return static_cast<TpdFinEntPriceLine *>(Lines()->Items(Index)); }

    bool IsLatest();
    // The current prices of the list's department go.
    void ClearCurrentPrices();
    // The department's current prices become the lines', until 01.01.3000;
    // then the close of every document. All or nothing.
    bool Close() override;
    // Refused with "Открытие невозможно, существует более поздний прайс"
    // while a later list of the department exists.
    bool CanOpen() override;
    // The department's current prices go, then the list reopens.
    void Open() override;
    // A new number, and a saved copy of every line of Source that names a work.
    void AssignAsNew(TPDObject *Source) override;
    const QMetaObject *GetLineClass() const override { return &TpdFinEntPriceLine::staticMetaObject; }
    QString GetRevision() const override { return TpdFlowDocDatNum::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
};

class TpdFinEntPriceDocList : public TPDListT<TpdFinEntPriceDoc>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinEntPriceDocList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};

class IDMFinEntPrice
{
public:
    virtual ~IDMFinEntPrice() = default;
    // The current prices of the work valid on Date.
    virtual void OpenByRabotyDate(TObjectID RabotyID, TDateTime Date) = 0;
};

// A current price of a work, published by the close of a price list of the
// department PdrId.
class TpdFinEntPrice : public TPDObject
{
    Q_OBJECT
    Q_PROPERTY(TpdFinEntRaboty *FinEntRaboty READ FinEntRaboty)
    Q_PROPERTY(qint64 FinEntRabotyId READ FinEntRabotyId WRITE SetFinEntRabotyId)
    Q_PROPERTY(TpdEDIZ *Ediz READ Ediz)
    Q_PROPERTY(qint64 EdizId READ EdizId WRITE SetEdizId)
    ENT_PRICE_VAT_PROPERTIES
    V_FLOAT(PsumCurrSprecl)
    V_FLOAT(CostCurr)
    V_DATE(DatEnd)
    V_LINK_AS(TpdPdr, Pdr, PdrId)
public:
    Q_INVOKABLE explicit TpdFinEntPrice(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}

    TpdFinEntRaboty *FinEntRaboty() { return GetLinkedObject(m_raboty.Ptr(), m_rabotyId); }
    qint64 FinEntRabotyId() const { return m_raboty.Get() ? m_raboty.Get()->GetID() : m_rabotyId; }
    // The unit follows the work.
    void SetFinEntRabotyId(qint64 Value);
    TpdEDIZ *Ediz() { return GetLinkedObject(m_ediz.Ptr(), m_edizId); }
    qint64 EdizId() const { return m_ediz.Get() ? m_ediz.Get()->GetID() : m_edizId; }
    // While edited the unit is always the work's, whatever is given.
    void SetEdizId(qint64 Value);
    QString GetRevision() const override { return TPDObject::GetRevision() + QStringLiteral(".$Revision:1.0$"); }

private:
    qint64 m_rabotyId = 0, m_edizId = 0;
    TLinkCache<TpdFinEntRaboty> m_raboty;
    TLinkCache<TpdEDIZ> m_ediz;
};

class TpdFinEntPriceList : public TPDListT<TpdFinEntPrice>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinEntPriceList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};
