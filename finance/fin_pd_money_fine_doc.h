#pragma once
// Penalty documents: the penalty charged to a counterparty for late payment.
// Each line charges one debt record, either on a late payment of it or on
// its outstanding rest over the days since the record was last charged. A
// document of the kind "Предъявить" turns its total into a debt of the
// counterparty when it closes and withdraws that debt when it reopens. The
// header may carry the penalty terms of one source invoice (DocId).
//
// What the other money paths call:
//   TpdFinMoneyFineDoc::CreateForDebt   a new document for an invoice's debt record;
//   TpdFinMoneyFineDoc::FindByDoc       the document of an invoice, if any;
//   TpdFinMoneyFineDoc::ChargePayments  an allocation document closes: its late payments are charged;
//   TpdFinMoneyFineDoc::ChargeRests     the outstanding rests are charged up to the document's date;
//   TpdFinMoneyFineDoc::GenerateForDebts a document for every counterparty with overdue rests;
//   Delete                              the document goes with its lines, rewinding its records.
#include "fin_pd_contract.h"
#include "fin_pd_money_control.h"
#include "fin_pd_money_doc.h"
#include "flow_pd_doc_cur.h"

class TpdFinMoneyDoc2;
class TpdFinMoneyFineDoc;

class IdmFinMoneyFineDoc
{
public:
    virtual ~IdmFinMoneyFineDoc() = default;
    // Mode 1: not closed; 2: dated before the work date and in the work
    // period; 3: in the work period. Condition is the program's own SQL
    // condition ("0=0" for none); any other mode opens nothing.
    virtual void OpenByMode(int Mode, const QString &Condition) = 0;
    // The documents charged on the source document DocID, oldest first.
    virtual void OpenByDocId(TObjectID DocID) = 0;
};

class IdmFinMoneyFineLine
{
public:
    virtual ~IdmFinMoneyFineLine() = default;
    virtual void OpenFree() = 0;
    // The lines of the counterparty's documents whose invoice date lies in DatFrom..DatTo.
    virtual void OpenByOrgPeriod(TObjectID OrgID, TDateTime DatTo, TDateTime DatFrom) = 0;
};

class TpdFinMoneyFineLine : public TpdFlowLineCur
{
    Q_OBJECT
    V_LINK_AS(TpdContract, Contract, ContractId)
    V_LINK_AS(TpdOrg, Org, OrgId)
    V_LINK_AS(TpdCurrency, Currency, CurrencyId)
    V_LINK_AS(TpdFinMoneyDocContract, MoneyDocContract, MoneyDocContractId)
    V_LINK_AS(TpdMoneyControl, MoneyControl, MoneyControlId)
    V_DATE(DatFineBeg)
    V_FLOAT(FineDay)
    V_FLOAT(Fine)
    Q_PROPERTY(double PsumFine READ PsumFine WRITE SetPsumFine)
    V_DATE(DatOpl)
    Q_PROPERTY(double PsumOpl READ PsumOpl WRITE SetPsumOpl)
    Q_PROPERTY(double PsumFineMax READ PsumFineMax WRITE SetPsumFineMax)
    Q_PROPERTY(TpdFinMoneyFineDoc *DocFine READ DocFine)
    Q_PROPERTY(double PsumRest READ PsumRest WRITE SetPsumRest)
public:
    Q_INVOKABLE explicit TpdFinMoneyFineLine(TFWObject *AOwner = nullptr) : TpdFlowLineCur(AOwner) {}

    double PsumFine() const { return m_psumFine; }
    void SetPsumFine(double Value) { SetCurSum(m_psumFine, Value); }
    double PsumOpl() const { return m_psumOpl; }
    void SetPsumOpl(double Value) { SetCurSum(m_psumOpl, Value); }
    double PsumFineMax() const { return m_psumFineMax; }
    void SetPsumFineMax(double Value) { SetCurSum(m_psumFineMax, Value); }
    double PsumRest() const { return m_psumRest; }
    void SetPsumRest(double Value) { SetCurSum(m_psumRest, Value); }
    TpdFinMoneyFineDoc *DocFine();
    // The line charges a payment of Sum made on Paid against Record: the
    // days since the record's penalty period ended (none before it starts or
    // without one) at the record's rate a day, capped at its ceiling rate a
    // day (none when 0). Nothing is rounded here.
    void ChargePayment(TpdMoneyControl *Record, TDateTime Paid, double Sum);

    // The line rounds to its own currency, not to the document's.
    TpdCurrency *GetCurrency() override { return Currency(); }
    const QMetaObject *GetDocClass() const override;
    // A rest line gives its record back the end date it had before: refused
    // with "Удаление невозможно. Есть более новый документ пени." once a newer
    // document charged the record. A payment line moved no date and just goes.
    void Delete() override;
    QString GetRevision() const override { return TpdFlowLineCur::GetRevision() + QStringLiteral(".$Revision:1.0$"); }

private:
    double m_psumFine = 0, m_psumOpl = 0, m_psumFineMax = 0, m_psumRest = 0;
};

class TpdFinMoneyFineLineList : public TPDListT<TpdFinMoneyFineLine>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinMoneyFineLineList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
    static TpdFinMoneyFineLineList *CreateFree(TFWObject *AOwner);
    static TpdFinMoneyFineLineList *CreateByOrgPeriod(TFWObject *AOwner, TObjectID OrgID, TDateTime DatTo,
                                                      TDateTime DatFrom);
};

class TpdFinMoneyFineDoc : public TpdFlowDocCur
{
    Q_OBJECT
    V_LINK_AS(TpdContract, Contract, ContractId)
    V_LINK_AS(TpdOrg, Org, OrgId)
    V_STR(Info)
    Q_PROPERTY(double PsumFine READ PsumFine WRITE SetPsumFine)
    Q_PROPERTY(double PsumInvoice READ PsumInvoice WRITE SetPsumInvoice)
    V_DATE(DatInvoice)
    V_FLOAT(Fine)
    V_DATE(FineDat)
    V_FLOAT(FineMax)
    Q_PROPERTY(double PsumOpl READ PsumOpl WRITE SetPsumOpl)
    V_STR(NumInvoice)
    V_ID(DocId)
    Q_PROPERTY(double PSumFineCalc READ PSumFineCalc)
    Q_PROPERTY(TPickObject *PrDoc READ PrDoc)
    // The stored index of PrDoc.
    Q_PROPERTY(int PrDocIndex READ PrDocIndex WRITE SetPrDocIndex)
    V_LINK_AS(TpdMoneyControl, MoneyControl, MoneyControlId)
public:
    Q_INVOKABLE explicit TpdFinMoneyFineDoc(TFWObject *AOwner = nullptr) : TpdFlowDocCur(AOwner) {}

    enum { pdClaim = 0, pdAnnul = 1, pdEmpty = 2 };
    // "Предъявить", "Аннулировать", "Пусто".
    static const QStringList &PrDocNames();

    double PsumFine() const { return m_psumFine; }
    void SetPsumFine(double Value) { SetCurSum(m_psumFine, Value); }
    double PsumInvoice() const { return m_psumInvoice; }
    void SetPsumInvoice(double Value) { SetCurSum(m_psumInvoice, Value); }
    double PsumOpl() const { return m_psumOpl; }
    void SetPsumOpl(double Value) { SetCurSum(m_psumOpl, Value); }
    // The penalty of the source invoice as of the work date, capped at
    // FineMax percent of the unpaid sum.
    double PSumFineCalc();
    TPickObject *PrDoc();
    // The pick's index once the pick exists: choosing there is storing.
    int PrDocIndex() const { return m_prDocPick ? m_prDocPick->ValueIndex() : m_prDoc; }
    void SetPrDocIndex(int Value);
    TpdFinMoneyFineLine *Line(int Index) { return static_cast<TpdFinMoneyFineLine *>(Lines()->Items(Index)); }

    // A new document in work for the debt record of an invoice: the
    // counterparty, contract and currency of the record, the invoice's
    // penalty terms in the header; not saved.
    static TpdFinMoneyFineDoc *CreateForDebt(TFWObject *AOwner, TpdMoneyControl *Record);
    // The oldest penalty document charged on the source document DocID; null without one.
    static TpdFinMoneyFineDoc *FindByDoc(TFWObject *AOwner, TObjectID DocID);
    // The allocation document Payment closed: each of its lines that pays a
    // debt record whose source document has a penalty document gets a line
    // there for the days it came late. Every document touched is saved.
    static void ChargePayments(TpdFinMoneyDoc2 *Payment);
    // The outstanding rests of the records the script "PenaltyFee" gives for
    // the document's date, contract, currency and counterparty, each charged
    // from the end of its last charged period up to the document's date,
    // which becomes the record's new end. Saves the document; the number of
    // lines made.
    int ChargeRests();
    // One new document per record of the script "PenaltyFeeDocs" for Work,
    // each in the process ProcessID, numbered, dated Work and charged by
    // ChargeRests; one step. The number of documents made.
    static int GenerateForDebts(TDMSession *Session, TDateTime Work, TObjectID ProcessID);

    const QMetaObject *GetLineClass() const override;
    void CalcSums() override;
    // "Предъявить": refused while something was paid against the debt record.
    bool CanOpen() override;
    bool Close() override;
    void Open() override;
    // A newer document of the same source takes over the source link, then
    // the document goes with its lines.
    void Delete() override;
    QString GetRevision() const override { return TpdFlowDocCur::GetRevision() + QStringLiteral(".$Revision:1.0$"); }

private:
    double m_psumFine = 0, m_psumInvoice = 0, m_psumOpl = 0;
    int m_prDoc = 0;
    TPickObject *m_prDocPick = nullptr;
};

class TpdFinMoneyFineDocList : public TPDListT<TpdFinMoneyFineDoc>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinMoneyFineDocList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
    static TpdFinMoneyFineDocList *CreateByMode(TFWObject *AOwner, int Mode, const QString &Condition);
};

// The scripts of the penalty run on the debt records.
// "PenaltyFee": the records whose rest is subject to penalty on Dat (a filter of 0 is left out).
TpdMoneyControlList *CreatePenaltyFeeList(TFWObject *AOwner, TDateTime Dat, TObjectID ContractID,
                                          TObjectID CurrencyID, TObjectID OrgID);
// "PenaltyFeeDocs": one record per document to make, carrying its counterparty, currency and contract.
TpdMoneyControlList *CreatePenaltyFeeDocsList(TFWObject *AOwner, TDateTime Dat);
