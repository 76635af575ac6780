#pragma once
// The cash-desk and advance kinds of the money document: the salary payment,
// the cashier's receipts and payments (plain, with chart accounts and debt
// links, with a counterparty), the advance reports, and the cash order a
// print form reads. They keep the money document's tables; what a kind adds
// is a column or two.
#include "fin_pd_balance_article.h"
#include "fin_pd_money_doc.h"

// ---- salary and advance report (the bases of the cash-desk kinds)

class TpdFinKassa : public TpdFinMoneyDoc
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinKassa(TFWObject *AOwner = nullptr) : TpdFinMoneyDoc(AOwner) {}
    // The posting date follows the document date.
    void DatChanged() override { SetDatWire(Dat()); }
    // Psum := the lines' incoming amounts, or their outgoing ones when those are 0.
    void SetPsumFromLines();
    QString GetRevision() const override { return TpdFinMoneyDoc::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
};

class TpdFinKassaList : public TPDListT<TpdFinKassa>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinKassaList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};

class TpdAvansReport;

class TpdAvansReportContract : public TpdFinMoneyDocContract
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdAvansReportContract(TFWObject *AOwner = nullptr) : TpdFinMoneyDocContract(AOwner) {}
    const QMetaObject *MoneyDocClass() const override;
    QString GetRevision() const override
    {
        return TpdFinMoneyDocContract::GetRevision() + QStringLiteral(".$Revision:1.0$");
    }
};

class TpdAvansReport : public TpdFinMoneyDoc
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdAvansReport(TFWObject *AOwner = nullptr) : TpdFinMoneyDoc(AOwner) {}
    void DatChanged() override { SetDatWire(Dat()); }
    // The accountable person's cash just before this document; shown only,
    // the document's amount stays as it is.
    double LeaveDB() override { return MolRest(Dat(), MolSrcId(), CurrencyId()); }
    const QMetaObject *LineClass() const override { return &TpdAvansReportContract::staticMetaObject; }
    QString GetRevision() const override { return TpdFinMoneyDoc::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
};

// ---- the cashier's documents

class TpdKassa : public TpdFinKassa
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdKassa(TFWObject *AOwner = nullptr) : TpdFinKassa(AOwner) {}
    // The cashier's cash in the currency just before this document: earlier
    // days, and the documents of the same day stored before it.
    double LeaveDB() override { return MolRest(Dat(), MolSrcId(), CurrencyId()); }
    QString GetRevision() const override { return TpdFinKassa::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
};

class TpdKassaList : public TPDListT<TpdKassa>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdKassaList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};

class TpdKassaDK;

class TpdKassaDKContract : public TpdFinMoneyDocContract
{
    Q_OBJECT
    V_LINK_AS(TpdBalanceArticle, BalanceArticle, BalanceArticleId)
    Q_PROPERTY(QString BalanceArticleKod READ BalanceArticleKod WRITE SetBalanceArticleKod)
    Q_PROPERTY(TpdMoneyControl *MoneyControl READ MoneyControl)
public:
    Q_INVOKABLE explicit TpdKassaDKContract(TFWObject *AOwner = nullptr) : TpdFinMoneyDocContract(AOwner) {}
    void SetBalanceArticle(TpdBalanceArticle *Value) { SetBalanceArticleId(Value ? Value->GetID() : 0); }
    QString BalanceArticleKod() { return BalanceArticle()->Kod(); }
    // Acts at any time, also while the line is read.
    void SetBalanceArticleKod(const QString &Value);
    TpdMoneyControl *MoneyControl();

    const QMetaObject *MoneyDocClass() const override;
    TObjectID GetMoneyControlIDValue() override { return MoneyControlId(); }
    TpdMoneyControl *GetMoneyControlValue() override { return MoneyControl(); }
    void FillMoneyControlID(TObjectID ID) override { SetMoneyControlId(ID); }
    bool HasMoneyControl() const override { return true; }
    QString GetRevision() const override
    {
        return TpdFinMoneyDocContract::GetRevision() + QStringLiteral(".$Revision:1.0$");
    }

private:
    TLinkCache<TpdMoneyControl> m_moneyControl;
    TObjectID m_moneyControlCachedFor = 0;
};

class TpdKassaDK : public TpdKassa
{
    Q_OBJECT
    V_LINK_AS(TpdBalanceArticle, BalanceArticle, BalanceArticleId)
    Q_PROPERTY(QString BalanceArticleKod READ BalanceArticleKod WRITE SetBalanceArticleKod)
    V_LINK_AS(TpdBalanceArticle, BalanceArticleMol, BalanceArticleMolId)
    Q_PROPERTY(QString BalanceArticleMolKod READ BalanceArticleMolKod WRITE SetBalanceArticleMolKod)
public:
    Q_INVOKABLE explicit TpdKassaDK(TFWObject *AOwner = nullptr) : TpdKassa(AOwner) {}
    void SetBalanceArticle(TpdBalanceArticle *Value) { SetBalanceArticleId(Value ? Value->GetID() : 0); }
    void SetBalanceArticleMol(TpdBalanceArticle *Value) { SetBalanceArticleMolId(Value ? Value->GetID() : 0); }
    QString BalanceArticleKod() { return BalanceArticle()->Kod(); }
    void SetBalanceArticleKod(const QString &Value);
    QString BalanceArticleMolKod() { return BalanceArticleMol()->Kod(); }
    void SetBalanceArticleMolKod(const QString &Value);

    // The rate follows as for every money document; the only cash account of
    // the new currency, when there is exactly one, becomes the document's.
    void SetCurrencyId(qint64 Value) override;
    // Refused while a line may not be deleted.
    void Delete() override;
    const QMetaObject *LineClass() const override { return &TpdKassaDKContract::staticMetaObject; }
    QString GetRevision() const override { return TpdKassa::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
};

class TpdKassaDKList : public TPDListT<TpdKassaDK>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdKassaDKList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};

class TpdKassaInOutOrgContract : public TpdFinMoneyDocContract
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdKassaInOutOrgContract(TFWObject *AOwner = nullptr) : TpdFinMoneyDocContract(AOwner) {}
    const QMetaObject *MoneyDocClass() const override;
    QString GetRevision() const override
    {
        return TpdFinMoneyDocContract::GetRevision() + QStringLiteral(".$Revision:1.0$");
    }
};

class TpdKassaInOutOrg : public TpdFinMoneyDoc
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdKassaInOutOrg(TFWObject *AOwner = nullptr) : TpdFinMoneyDoc(AOwner) {}
    QString SrcTgt() override { return Org()->Name(); }
    void DatChanged() override { SetDatWire(Dat()); }
    double LeaveDB() override { return MolRest(Dat(), MolSrcId(), CurrencyId()); }
    const QMetaObject *LineClass() const override { return &TpdKassaInOutOrgContract::staticMetaObject; }
    QString GetRevision() const override { return TpdFinMoneyDoc::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
};

class TpdAvansReportNewContract : public TpdAvansReportContract
{
    Q_OBJECT
    V_LINK_AS(TpdBalanceArticle, BalanceArticle, BalanceArticleId)
    Q_PROPERTY(QString BalanceArticleKod READ BalanceArticleKod WRITE SetBalanceArticleKod)
public:
    Q_INVOKABLE explicit TpdAvansReportNewContract(TFWObject *AOwner = nullptr) : TpdAvansReportContract(AOwner) {}
    void SetBalanceArticle(TpdBalanceArticle *Value) { SetBalanceArticleId(Value ? Value->GetID() : 0); }
    QString BalanceArticleKod() { return BalanceArticle()->Kod(); }
    // Among the accounts of the line's finance article.
    void SetBalanceArticleKod(const QString &Value);
    const QMetaObject *MoneyDocClass() const override;
    QString GetRevision() const override
    {
        return TpdAvansReportContract::GetRevision() + QStringLiteral(".$Revision:1.0$");
    }
};

class TpdAvansReportNew : public TpdAvansReport
{
    Q_OBJECT
    V_LINK(TpdBalanceArticle, BalanceArticle)
    Q_PROPERTY(QString BalanceArticleKod READ BalanceArticleKod)
public:
    Q_INVOKABLE explicit TpdAvansReportNew(TFWObject *AOwner = nullptr) : TpdAvansReport(AOwner) {}
    void SetBalanceArticle(TpdBalanceArticle *Value) { SetBalanceArticleID(Value ? Value->GetID() : 0); }
    QString BalanceArticleKod() { return BalanceArticle()->Kod(); }
    void SetCurrencyId(qint64 Value) override;
    const QMetaObject *LineClass() const override { return &TpdAvansReportNewContract::staticMetaObject; }
    QString GetRevision() const override { return TpdAvansReport::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
};

// ---- the cash order of the print forms

class TpdKassaDKOrder : public TpdKassaDK
{
    Q_OBJECT
    Q_PROPERTY(QString Osnovanie READ Osnovanie)
    Q_PROPERTY(QString CurrencyWholeName READ CurrencyWholeName)
    Q_PROPERTY(QString PSumWithNDSPropis READ PSumWithNDSPropis)
    Q_PROPERTY(QString PSumPropis READ PSumPropis)
    Q_PROPERTY(QString MonthPropis READ MonthPropis)
    Q_PROPERTY(TpdBalanceArticle *BalanceArticleCorrespondent READ BalanceArticleCorrespondent)
public:
    Q_INVOKABLE explicit TpdKassaDKOrder(TFWObject *AOwner = nullptr) : TpdKassaDK(AOwner) {}
    // The names of the lines' contracts in line order, joined by "; ".
    QString Osnovanie();
    QString CurrencyWholeName() { return Currency()->Name(); }
    QString PSumWithNDSPropis() { return Currency()->SumPropis(false, propisValue(Psum() + PsumNds())); }
    QString PSumPropis() { return Currency()->SumPropis(false, propisValue(Psum())); }
    // The month of Dat in the genitive ("мая").
    QString MonthPropis() const;
    // The account of the first line; none without lines.
    TpdBalanceArticle *BalanceArticleCorrespondent();
    QString GetRevision() const override { return TpdKassaDK::GetRevision() + QStringLiteral(".$Revision:1.0$"); }

private:
    // The amount as a fixed-point value of four decimals.
    static double propisValue(double Value);
};

// The month of Date in the genitive, "января" to "декабря"; empty without a date.
QString MonthGenitive(TDateTime Date);
