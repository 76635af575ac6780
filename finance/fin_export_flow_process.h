#pragma once
// The export engine: turns a list of source objects into primary documents,
// one for every group of objects that agree on the document key, with one
// line (two with balance) for every run of them that agrees on the line key.
// Concrete exporters of other modules derive from TExportWithBalance and say
// how a header and a line are filled; the engine groups, creates the
// documents through their business process, sets their status and saves.
#include "fin_pd_primary_doc.h"
#include <memory>

class TExportFlowProcess
{
public:
    virtual ~TExportFlowProcess() = default;

    // Runs an exporter of class E over List: sorts List by DocFields, makes
    // the documents in ProcessInID's process and their lines. Any failure
    // comes back as "Ошибка создания первичного документа. " with its
    // message, and what the run wrote is undone.
    template <class E>
    static void RunExport(TFWObject *Owner, TPDList *List, const QString &DocFields, const QString &LineFields,
                          TObjectID ProcessInID, bool WithBalance)
    {
        E exporter;
        exporter.run(Owner, List, DocFields, LineFields, ProcessInID, WithBalance);
    }

    virtual bool ExportGroup(TPDList *GroupList);
    virtual void ExportLine(TPDList *LineList, TObjectID PrimaryDocID);
    virtual void FillHeader(TpdPrimaryDoc *Doc, TPDList *GroupList) = 0;
    virtual void FillLine(TpdPrimaryDocDetail *Detail, TPDList *LineList) = 0;
    // Only exporters run with balance fill a second line.
    virtual void FillBalanceLine(TpdPrimaryDocDetail *Detail, TPDList *LineList);
    virtual void SetDetail(TpdPrimaryDocDetail *Detail, TObjectID CurrencyID, TObjectID FinArticleID, double PSum,
                           double PSumNDS, TObjectID PrimaryDocArticleID, double PSumUch, TObjectID BalanceArticleObID,
                           TObjectID BalanceArticleSrID);
    virtual void AfterExport(TpdPrimaryDoc *Doc) {}

    void FillPrimaryDocHeader(TpdPrimaryDoc *Doc, const QString &Rem, TDateTime Dat, TDateTime DatReg, double Num,
                              double NumReg, TObjectID OrgSupID, TObjectID OrgRecID, TObjectID ContractID,
                              TObjectID DocID);
    // A new document of the process in status 2; nullptr when there is none.
    TpdPrimaryDoc *CreateTargetDoc();

    TFWObject *Owner() const { return m_owner; }
    TPDList *List() const { return m_list; }
    QString DocFields() const { return m_docFields; }
    QString LineFields() const { return m_lineFields; }
    TObjectID ProcessInID() const { return m_processInID; }
    bool WithBalance() const { return m_withBalance; }

protected:
    void run(TFWObject *Owner, TPDList *List, const QString &DocFields, const QString &LineFields,
             TObjectID ProcessInID, bool WithBalance);

private:
    void runGroups();
    // An empty list of the source list's class under the owner.
    std::unique_ptr<TPDList> newGroup() const;

    TFWObject *m_owner = nullptr;
    TPDList *m_list = nullptr;
    QString m_docFields, m_lineFields;
    TObjectID m_processInID = 0;
    bool m_withBalance = false;
};

class TExportWithBalance : public TExportFlowProcess
{
public:
    void AfterExport(TpdPrimaryDoc *Doc) override {}
};

// What a received or issued invoice hands to the documents that settle it.
class TPutDoc : public TPDObject
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TPutDoc(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}
    TPutDoc(TFWObject *AOwner, TObjectID ProcessInID, TObjectID OrgID, TObjectID ContractParentID, TDateTime Dat,
            const QString &NumReg, TObjectID CurrencyID, TObjectID InvoiceID, double InvoiceSum);

    TObjectID ProcessInID() const { return m_processInID; }
    TObjectID OrgID() const { return m_orgID; }
    TObjectID ContractParentID() const { return m_contractParentID; }
    TDateTime Dat() const { return m_dat; }
    QString NumReg() const { return m_numReg; }
    TObjectID CurrencyID() const { return m_currencyID; }
    TObjectID InvoiceID() const { return m_invoiceID; }
    double InvoiceSum() const { return m_invoiceSum; }
    TObjectID MoneyControlID() const { return m_moneyControl.Get() ? m_moneyControl.Get()->GetID() : m_moneyControlID; }
    void SetMoneyControlID(TObjectID Value);
    TpdMoneyControl *MoneyControl() { return GetLinkedObject(m_moneyControl.Ptr(), m_moneyControlID); }
    QString GetRevision() const override { return TPDObject::GetRevision() + QStringLiteral(".$Revision:1.0$"); }

private:
    TObjectID m_processInID = 0, m_orgID = 0, m_contractParentID = 0, m_currencyID = 0, m_invoiceID = 0;
    TObjectID m_moneyControlID = 0;
    TDateTime m_dat = 0;
    QString m_numReg;
    double m_invoiceSum = 0;
    TLinkCache<TpdMoneyControl> m_moneyControl;
};
