#pragma once
// Primary documents: the accounting records the export engine makes from
// closed source documents, their lines (one amount with its VAT and taxes on
// a pair of accounts of the chart) and the book of line types. The balance
// records hang on the lines; reopening a primary document removes them.
#include "fin_pd_analitica.h"
#include "fin_pd_article.h"
#include "fin_pd_balance_article.h"
#include "fin_pd_contract.h"
#include "fin_pd_money_control.h"
#include "fin_pd_primary_doc_article.h"
#include "flow_pd_doc.h"
#include "sprstd_pd_currency.h"
#include "sprstd_pd_employes.h"
#include "sprstd_pd_org.h"

class TpdPrimaryDocDetailList;

class IDMPrimaryDocDetail
{
public:
    virtual ~IDMPrimaryDocDetail() = default;
    // The lines of documents with a contract registered up to DatTo, of
    // contracts of the role FormulaOrg (empty: any).
    virtual void OpenForReport(TDateTime DatTo, const QString &FormulaOrg) = 0;
};

class TpdPrimaryDoc : public TpdFlowDoc
{
    Q_OBJECT
    V_LINK(TpdMol, MolTgt)
    V_LINK(TpdMol, MolSrc)
    Q_PROPERTY(TpdPrimaryDocDetailList *PrimaryDocDetail READ PrimaryDocDetail)
    V_LINK(TpdOrg, OrgSup)
    V_LINK(TpdContract, Contract)
    V_LINK(TpdOrg, OrgRec)
    V_ID(DocID)
    Q_PROPERTY(QString OrgKontrName READ OrgKontrName)
    Q_PROPERTY(QString OnlyEnclosureInfo READ OnlyEnclosureInfo)
    Q_PROPERTY(QString OnlyContractInfo READ OnlyContractInfo)
    Q_PROPERTY(QString ContractEnclosureInfo READ ContractEnclosureInfo)
    V_INT(TypeDoc)
    V_STR(Rem)
    V_FLOAT(Num)
    V_DATE(Dat)
    V_FLOAT(NumReg)
    V_DATE(DatReg)
    Q_PROPERTY(QString ContractInfo READ ContractInfo)
    Q_PROPERTY(QString OrgSupName READ OrgSupName)
    Q_PROPERTY(QString OrgRecName READ OrgRecName)
public:
    Q_INVOKABLE explicit TpdPrimaryDoc(TFWObject *AOwner = nullptr) : TpdFlowDoc(AOwner) {}

    TpdPrimaryDocDetailList *PrimaryDocDetail();
    // The recipient's name when it is not the own organisation, then the
    // supplier's when it is not: the supplier wins when both are others.
    QString OrgKontrName();
    QString OnlyEnclosureInfo();
    QString OnlyContractInfo();
    QString ContractEnclosureInfo() { return Contract()->ContractEnclosureName(); }
    QString ContractInfo() { return Contract()->ContractInfo(); }
    QString OrgSupName() { return OrgSup()->Name(); }
    QString OrgRecName() { return OrgRec()->Name(); }

    QString GetRevision() const override { return TpdFlowDoc::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    // A new document gets its row first: its lines refer to it.
    void Save() override;
    // The lines go first, then the document's own row.
    void Delete() override;
    // Removes the balance records of the lines, then reopens.
    void Open() override;
    QString GetExportDescription() override;

private:
    TpdPrimaryDocDetailList *m_lines = nullptr;
};

class TpdPrimaryDocList : public TPDListT<TpdPrimaryDoc>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdPrimaryDocList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
    // The primary documents made from the source document DocID.
    static TpdPrimaryDocList *CreateByDocID(TFWObject *AOwner, TObjectID DocID);
    static TpdPrimaryDocList *CreateInWorkPeriod(TFWObject *AOwner);
    static TpdPrimaryDocList *CreateByRegPeriod(TFWObject *AOwner, TDateTime DatFrom, TDateTime DatTo, int Status);
    // In work, and registered on or after Date (0: any date).
    static bool IsEditableFrom(TpdPrimaryDoc *Doc, TDateTime Date);
    // What reopening a source document does to the primary documents made
    // from it: each must still be in status 5; they are reopened (their
    // balance records go) and deleted.
    static void DeleteBySourceDoc(TDMSession *Session, TObjectID DocID);
};

class TpdPrimaryDocDetail : public TPDObject
{
    Q_OBJECT
    V_LINK(TpdCurrency, Currency)
    Q_PROPERTY(qint64 PrimaryDocID READ PrimaryDocID WRITE SetPrimaryDocID)
    Q_PROPERTY(TPDObject *PrimaryDoc READ PrimaryDocObject)
    V_LINK(TpdArticle, FinArticle)
    V_LINK(TpdPrimaryDocArticle, PrimaryDocArticle)
    V_LINK(TpdBalanceArticle, BalanceArticleOb)
    V_LINK(TpdBalanceArticle, BalanceArticleSr)
    V_LINK_AS(TpdFinAnalitica, FinAnalitica, FinAnaliticaId)
    Q_PROPERTY(QString BalanceArticleSrKod READ BalanceArticleSrKod)
    Q_PROPERTY(QString BalanceArticleObKod READ BalanceArticleObKod)
    Q_PROPERTY(bool IsMade READ IsMade WRITE SetIsMade)
    Q_PROPERTY(QString CurrencyKod READ CurrencyKod)
    Q_PROPERTY(QString FinArticleShortName READ FinArticleShortName)
    Q_PROPERTY(QString PrimaryDocArticleShortName READ PrimaryDocArticleShortName)
    Q_PROPERTY(QString DocProcess READ DocProcess)
    Q_CLASSINFO("Type.DocDat", "TDate")
    Q_PROPERTY(double DocDat READ DocDat)
    Q_PROPERTY(QString DocNum READ DocNum)
    Q_PROPERTY(QString DocOrg READ DocOrg)
    V_FLOAT(PSum)
    V_FLOAT(PSumUch)
    V_FLOAT(PSumNDS)
    V_FLOAT(Tax1)
    V_FLOAT(Tax2)
    V_FLOAT(Tax3)
    V_FLOAT(Tax4)
    V_FLOAT(PSumNDE)
    V_FLOAT(PSumUchNDE)
    V_FLOAT(PSumNDSNDE)
    V_FLOAT(Tax1NDE)
    V_FLOAT(Tax2NDE)
    V_FLOAT(Tax3NDE)
    V_FLOAT(Tax4NDE)
    V_STR(Info)
    V_INT(TypeDK)
    V_FLOAT(Psum2)
    V_FLOAT(Psum2Nde)
    V_FLOAT(Psum3)
    V_FLOAT(Psum3Nde)
public:
    Q_INVOKABLE explicit TpdPrimaryDocDetail(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}

    // The owning document's when the line sits in its list.
    qint64 PrimaryDocID() const;
    void SetPrimaryDocID(qint64 Value);
    TpdPrimaryDoc *PrimaryDoc();
    TPDObject *PrimaryDocObject() { return PrimaryDoc(); }
    QString BalanceArticleSrKod() { return BalanceArticleSr()->Kod(); }
    QString BalanceArticleObKod() { return BalanceArticleOb()->Kod(); }
    bool IsMade() const { return m_isMade; }
    void SetIsMade(bool Value) { m_isMade = Value; }
    QString CurrencyKod() { return Currency()->Kod(); }
    QString FinArticleShortName() { return FinArticle()->ShortName(); }
    QString PrimaryDocArticleShortName() { return PrimaryDocArticle()->ShortName(); }
    QString DocProcess() { return PrimaryDoc()->FlowProcessName(); }
    double DocDat() { return PrimaryDoc()->Dat(); }
    QString DocNum();
    QString DocOrg() { return PrimaryDoc()->OrgKontrName(); }

    QString GetRevision() const override { return TPDObject::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    // The line's analytics record goes with it, unless it is used elsewhere.
    void Delete() override;

private:
    TpdPrimaryDoc *owningDoc() const;
    bool m_isMade = false;
    qint64 m_primaryDocID = 0;
    TLinkCache<TpdPrimaryDoc> m_primaryDoc;
};

class TpdPrimaryDocDetailList : public TPDListT<TpdPrimaryDocDetail>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdPrimaryDocDetailList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
    static TpdPrimaryDocDetailList *CreateByPrimaryDoc(TFWObject *AOwner, TObjectID PrimaryDocID);
};

// A line seen by the penalty and claim reports, with the figures of its
// document's contract (the enclosure) and of the contract above it.
class TpdPrimaryDocDetailRep : public TpdPrimaryDocDetail
{
    Q_OBJECT
    Q_PROPERTY(qint64 ContractID READ ContractID)
    Q_PROPERTY(qint64 EnclosureID READ EnclosureID)
    Q_PROPERTY(QString FlowProcessName READ FlowProcessName)
    Q_PROPERTY(QString TypeDoc READ TypeDoc)
    Q_CLASSINFO("Type.DatOperation", "TDate")
    Q_PROPERTY(double DatOperation READ DatOperation)
    Q_PROPERTY(double SumDelive READ SumDelive)
    Q_PROPERTY(double SumPay READ SumPay)
    Q_CLASSINFO("Type.DatOperationByContract", "TDateTime")
    Q_PROPERTY(double DatOperationByContract READ DatOperationByContract)
    Q_PROPERTY(double DeliveDayRate READ DeliveDayRate)
    Q_PROPERTY(double RecipeDayRate READ RecipeDayRate)
    Q_PROPERTY(double PretenzSum READ PretenzSum WRITE SetPretenzSum)
    Q_PROPERTY(double Peni READ Peni)
    Q_PROPERTY(QString OrgName READ OrgName)
    Q_PROPERTY(QString WholeInfoContract READ WholeInfoContract)
    Q_PROPERTY(QString WholeInfoEnclosure READ WholeInfoEnclosure)
public:
    Q_INVOKABLE explicit TpdPrimaryDocDetailRep(TFWObject *AOwner = nullptr) : TpdPrimaryDocDetail(AOwner) {}
    qint64 ContractID() { return PrimaryDoc()->Contract()->ParentId(); }
    qint64 EnclosureID() { return PrimaryDoc()->ContractID(); }
    QString FlowProcessName() { return PrimaryDoc()->FlowProcessName(); }
    QString TypeDoc() { return PrimaryDoc()->FlowProcessIn()->FlowTypeName(); }
    double DatOperation() { return PrimaryDoc()->DatReg(); }
    // The amount when the document's side matches the contract's role.
    double SumDelive();
    double SumPay();
    double DatOperationByContract() { return PrimaryDoc()->Contract()->Dat(); }
    double DeliveDayRate() { return (DatOperationByContract() - DatOperation()) * PrimaryDoc()->Contract()->DeliveShtraf(); }
    double RecipeDayRate() { return (DatOperationByContract() - DatOperation()) * PrimaryDoc()->Contract()->PayShtraf(); }
    double PretenzSum() const { return m_pretenzSum; }
    void SetPretenzSum(double Value) { m_pretenzSum = Value; }
    double Peni();
    QString OrgName() { return PrimaryDoc()->OrgKontrName(); }
    QString WholeInfoContract();
    QString WholeInfoEnclosure();

private:
    // A recipient on a buyer's contract or a supplier on a supplier's (with
    // Matches false: on a contract of another role).
    bool sideIs(bool Matches);
    double m_pretenzSum = 0;
};

class TpdPrimaryDocDetailRepList : public TpdPrimaryDocDetailList
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdPrimaryDocDetailRepList(TFWObject *AOwner = nullptr) : TpdPrimaryDocDetailList(AOwner)
    {
        SetPDClass(&TpdPrimaryDocDetailRep::staticMetaObject);
    }
    const QMetaObject *DefaultPDClass() const override { return &TpdPrimaryDocDetailRep::staticMetaObject; }
    TpdPrimaryDocDetailRep *Items(int Index) override
    {
        return static_cast<TpdPrimaryDocDetailRep *>(TPDList::Items(Index));
    }
    // The lines of every document with a contract registered up to DatTo,
    // of contracts of the role FormulaOrg (letter case aside; empty: any).
    static TpdPrimaryDocDetailRepList *CreateForReport(TFWObject *AOwner, TDateTime DatTo, TDateTime Unused,
                                                       const QString &FormulaOrg);
};
