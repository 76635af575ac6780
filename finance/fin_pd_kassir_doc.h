#pragma once
// The cashier report: for one currency, one kind of payment ("касса",
// "банк", "зачет") and, by the settings KASSIR_USE_MOL and KASSIR_USE_ACC,
// one cashier or one own bank account, it carries per currency a line with
// the rest at the start of its period, the period's incoming and outgoing
// turnover of the allocation documents and the rest at its end. Each counted
// document is tied to the line that counted it.
#include "flow_pd_doc_numdat.h"
#include "sprstd_pd_banks.h"
#include "sprstd_pd_currency.h"
#include "sprstd_pd_employes.h"
#include "sprstd_pd_org.h"

class TpdFinKassirDoc;
class TpdFinMoneyDoc2List;

class IdmFinKassirDoc
{
public:
    virtual ~IdmFinKassirDoc() = default;
    virtual bool NumExistsSQL(int Kind, double Num, TObjectID Account, TObjectID ID, TObjectID CurrencyID) = 0;
    virtual double MaxNumSQL(int Kind, TObjectID ID, TObjectID CurrencyID, TObjectID Account) = 0;
    virtual void OpenPrev(int Kind, bool ClosedOnly, TDateTime Date, TObjectID CurrencyID, TObjectID Account) = 0;
    virtual void OpenNext(int Kind, bool ClosedOnly, TDateTime Date, TObjectID CurrencyID, TObjectID Account) = 0;
    virtual void OpenCovering(int Kind, TDateTime Date, TObjectID CurrencyID, TObjectID Account) = 0;
    virtual bool CountLater(int Kind, TDateTime Date, TObjectID CurrencyID, TObjectID Account) = 0;
    virtual bool CountEarlierOpen(int Kind, TDateTime Date, TObjectID CurrencyID, TObjectID Account) = 0;
    virtual bool CountOtherOpen(TObjectID ID) = 0;
    virtual void OpenForExport(TDateTime DateTo, TDateTime DateFrom) = 0;
    virtual QString ProcessFilter(int TreeID) = 0;
};

class IdmFinKassirLine
{
public:
    virtual ~IdmFinKassirLine() = default;
    virtual void OpenLastBefore(TDateTime Date, TObjectID CurrencyID, TObjectID MolID) = 0;
};

class TpdFinKassirLine : public TpdFlowLineDatNum
{
    Q_OBJECT
    V_FLOAT(PsumCurrIn)
    V_FLOAT(PsumCurrOborotIn)
    V_FLOAT(PsumCurrOborotOut)
    V_FLOAT(PsumCurrOut)
    V_LINK_AS(TpdCurrency, Currency, CurrencyId)
    V_LINK_AS(TpdEmployes, Mol, MolId)
    V_FLOAT(Num)
    V_DATE(Dat)
public:
    Q_INVOKABLE explicit TpdFinKassirLine(TFWObject *AOwner = nullptr) : TpdFlowLineDatNum(AOwner) {}
    // The owning report (loaded by DocId when the line stands alone).
    TpdFinKassirDoc *KassirDoc();
    const QMetaObject *GetDocClass() const override;
    // Unties the documents the line counted, then deletes the row; one step.
    void Delete() override;
    static TpdFinKassirLine *CreateLastBefore(TFWObject *AOwner, TDateTime Date, TObjectID CurrencyID, TObjectID MolID);
    QString GetRevision() const override { return TPDObject::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
};

class TpdFinKassirDoc : public TpdFlowDocDatNum
{
    Q_OBJECT
    V_LINK_AS(TpdOrg, OrgSobstv, OrgSobstvID)
    V_DATE(DatBeg)
    Q_PROPERTY(double PsumCurrIn READ PsumCurrIn)
    Q_PROPERTY(double PsumCurrOborotIn READ PsumCurrOborotIn)
    Q_PROPERTY(double PsumCurrOborotOut READ PsumCurrOborotOut)
    Q_PROPERTY(double PsumCurrOut READ PsumCurrOut)
    Q_PROPERTY(TPickObject *TypeOpl READ TypeOpl)
    Q_PROPERTY(int TypeOplIndex READ TypeOplIndex WRITE SetTypeOplIndex)
    V_LINK_AS(TpdEmployes, Mol, MolId)
    V_LINK_AS(TpdCurrency, Currency, CurrencyId)
    V_LINK_AS(TpdOrgBankAcc, BankAccOrg, BankAccOrgId)
public:
    Q_INVOKABLE explicit TpdFinKassirDoc(TFWObject *AOwner = nullptr) : TpdFlowDocDatNum(AOwner) {}
    ~TpdFinKassirDoc() override;

    double PsumCurrIn() { return sumOf(&TpdFinKassirLine::PsumCurrIn); }
    double PsumCurrOborotIn() { return sumOf(&TpdFinKassirLine::PsumCurrOborotIn); }
    double PsumCurrOborotOut() { return sumOf(&TpdFinKassirLine::PsumCurrOborotOut); }
    double PsumCurrOut() { return sumOf(&TpdFinKassirLine::PsumCurrOut); }
    // A cash report by default; an idle report drops the key of the other kind.
    TPickObject *TypeOpl();
    int TypeOplIndex();
    void SetTypeOplIndex(int Value);
    // The cashier of a cash report, the own bank account of the others.
    TObjectID KassaAccountId();

    // The latest report ending before Date (only closed ones with
    // ClosedOnly), or an empty report.
    static TpdFinKassirDoc *CreatePrevReport(TFWObject *AOwner, int Kind, bool ClosedOnly, TDateTime Date,
                                             TObjectID CurrencyID, TObjectID Account);
    // The earliest report beginning after Date, or an empty report.
    static TpdFinKassirDoc *CreateNextReport(TFWObject *AOwner, int Kind, bool ClosedOnly, TDateTime Date,
                                             TObjectID CurrencyID, TObjectID Account);
    bool HasLaterReport(int Kind, TDateTime Date, TObjectID CurrencyID, TObjectID Account);

    // The day after the previous report (the latest one while the report has
    // no date), or the start of cash operations.
    TDateTime GetBeginDate();
    // The period of a new report around Date, by the setting KASSIR_PERIOD.
    void SetPeriodByDate(TDateTime Date);
    // The allocation documents the report counted (kept until freed).
    TpdFinMoneyDoc2List *MoneyDocList();
    void FreeMoneyDocList();
    // Unties every counted document and deletes all lines.
    void ClearLines();
    // Carries the previous report's rests and counts the documents not yet
    // counted; the report's lines must have been cleared.
    void FillLines();

    // Refused while a later report of the account is closed; a later open
    // report is cleared and filled again. One step with the close itself.
    bool Close() override;
    double GetNextNum() override;
    bool NumExists(const QVariant &Num, const QVariant &Extra = QVariant()) override;
    const QMetaObject *GetLineClass() const override;
    QString GetRevision() const override { return TpdFlowDocDatNum::GetRevision() + QStringLiteral(".$Revision:1.0$"); }

private:
    IdmFinKassirDoc *Mapper();
    double sumOf(double (TpdFinKassirLine::*Field)() const);
    int m_typeOpl = 0;
    TPickObject *m_typeOplPick = nullptr;
    TpdFinMoneyDoc2List *m_moneyDocs = nullptr;
};

class TpdFinKassirDocList : public TPDListT<TpdFinKassirDoc>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinKassirDocList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
    static TpdFinKassirDocList *CreateByDate(TFWObject *AOwner, int Kind, TDateTime Date, TObjectID CurrencyID,
                                             TObjectID Account);
    static TpdFinKassirDocList *CreateForExport(TFWObject *AOwner, const QMetaObject *PDClass, TDateTime DateTo,
                                                TDateTime DateFrom);
    // The list filter of a task-tree node.
    static void ProcessTreeFilter(TDMSession *Session, QString &Filter, int TreeID);
};
