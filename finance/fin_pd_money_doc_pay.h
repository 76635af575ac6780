#pragma once
// What the payment dialog needs to know of a document that is paid with
// money: the parties, the debt record, the currency, rate, date, amounts and
// business processes. A view of one kind of document answers from the real
// document; the view itself is never stored.
#include "fin_pd_money_control.h"
#include "fin_pd_process_in.h"
#include "sprstd_pd_employes.h"

class TpdFinMoneyDoc2;
class TpdFinSalary;

class TpdFinMoneyDocPay : public TPDObject
{
    Q_OBJECT
    Q_PROPERTY(TpdOrg *Org READ GetOrg)
    Q_PROPERTY(TpdOrg *OrgSobstv READ GetOrgSobstv)
    Q_PROPERTY(TpdMoneyControl *MoneyControl READ GetMoneyControl)
    Q_PROPERTY(TpdCurrency *Currency READ GetCurrency)
    Q_PROPERTY(double Course READ GetCourse)
    Q_PROPERTY(double PSumMoneyAll READ GetPSumMoneyAll WRITE SetPSumMoneyAll)
    Q_PROPERTY(double PSumMoneyOpl READ GetPSumMoneyOpl WRITE SetPSumMoneyOpl)
    Q_PROPERTY(double PSumMoneyRest READ GetPSumMoneyRest WRITE SetPSumMoneyRest)
    Q_PROPERTY(double PsumSNdsCurr READ GetPsumSNdsCurr WRITE SetPsumSNdsCurr)
    Q_CLASSINFO("Type.Dat", "TDateTime")
    Q_PROPERTY(double Dat READ GetDat)
    Q_PROPERTY(TpdEmployes *MolSrc READ GetMolSrc)
    Q_PROPERTY(TpdEmployes *MolTgt READ GetMolTgt)
    Q_PROPERTY(qint64 ProcessID READ GetProcessID)
    Q_PROPERTY(qint64 MoneyProcessID READ GetMoneyProcessID)
    Q_PROPERTY(qint64 FinArticleID READ GetFinArticleID)
    Q_PROPERTY(int TypeOpl READ GetTypeOpl)
    Q_PROPERTY(bool OnlyMol READ GetOnlyMol)
    Q_PROPERTY(QString ExtraMesage READ GetExtraMesage)
public:
    Q_INVOKABLE explicit TpdFinMoneyDocPay(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}

    virtual QString GetExtraMesage() { return QString(); }
    // The payment may go to a responsible person only.
    virtual bool GetOnlyMol() { return false; }
    virtual int GetTypeOpl() { return 0; }
    virtual TObjectID GetFinArticleID() { abstractCall("FinArticleID"); }
    virtual TpdEmployes *GetMolSrc() { abstractCall("MolSrc"); }
    virtual TpdEmployes *GetMolTgt() { abstractCall("MolTgt"); }
    // The process of the money document to make: incoming or outgoing by the settings.
    virtual TObjectID GetMoneyProcessID();
    virtual TObjectID GetProcessID() { abstractCall("ProcessID"); }
    virtual TpdOrg *GetOrgSobstv() { abstractCall("OrgSobstv"); }
    virtual double GetPSumMoneyRest() { abstractCall("PSumMoneyRest"); }
    virtual void SetPSumMoneyRest(double) { abstractCall("PSumMoneyRest"); }
    virtual TDateTime GetDat() { abstractCall("Dat"); }
    virtual double GetCourse() { abstractCall("Course"); }
    virtual TpdCurrency *GetCurrency() { abstractCall("Currency"); }
    virtual TpdMoneyControl *GetMoneyControl() { abstractCall("MoneyControl"); }
    virtual TpdOrg *GetOrg() { abstractCall("Org"); }
    virtual double GetPSumMoneyAll() { abstractCall("PSumMoneyAll"); }
    virtual double GetPSumMoneyOpl() { abstractCall("PSumMoneyOpl"); }
    virtual void SetPSumMoneyAll(double) { abstractCall("PSumMoneyAll"); }
    virtual void SetPSumMoneyOpl(double) { abstractCall("PSumMoneyOpl"); }
    virtual double GetPsumSNdsCurr() { abstractCall("PsumSNdsCurr"); }
    virtual void SetPsumSNdsCurr(double) { abstractCall("PsumSNdsCurr"); }
    // The remark written into the money document made to pay.
    virtual QString GetPaidInfo(TpdFinMoneyDoc2 *MoneyDoc) { return QString(); }
    virtual bool IsPayOut() { abstractCall("IsPayOut"); }
    // The marker written into the debt record of the payment.
    virtual int GetX() { abstractCall("GetX"); }

protected:
    [[noreturn]] void abstractCall(const char *Operation) const;
};

// The view of a salary accrual; the creator sets SalaryDoc and keeps it.
class TpdFinMoneyDocPaySalary : public TpdFinMoneyDocPay
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinMoneyDocPaySalary(TFWObject *AOwner = nullptr) : TpdFinMoneyDocPay(AOwner) {}

    TpdFinSalary *SalaryDoc = nullptr;

    bool GetModified() const override { return true; }
    void SetModified(bool Value) override;
    TObjectID GetID() const override;
    // Everything that matters reaches the salary document itself.
    void Save() override {}

    bool GetOnlyMol() override { return true; }
    TObjectID GetFinArticleID() override;
    TpdEmployes *GetMolSrc() override;
    TpdEmployes *GetMolTgt() override;
    TObjectID GetMoneyProcessID() override;
    TObjectID GetProcessID() override;
    TpdOrg *GetOrg() override;
    TpdOrg *GetOrgSobstv() override;
    TpdCurrency *GetCurrency() override;
    TpdMoneyControl *GetMoneyControl() override;
    TDateTime GetDat() override;
    double GetCourse() override;
    double GetPSumMoneyAll() override;
    void SetPSumMoneyAll(double Value) override { m_psumMoneyAll = Value; }
    double GetPsumSNdsCurr() override;
    void SetPsumSNdsCurr(double Value) override;
    double GetPSumMoneyOpl() override { return m_psumMoneyOpl; }
    void SetPSumMoneyOpl(double Value) override { m_psumMoneyOpl = Value; }
    double GetPSumMoneyRest() override { return m_psumMoneyRest; }
    void SetPSumMoneyRest(double Value) override { m_psumMoneyRest = Value; }
    bool IsPayOut() override { return true; }
    int GetX() override { return 2; }
    // "Выдано деньгами: 1500 RUB (1500"касса"/1)".
    QString GetPaidInfo(TpdFinMoneyDoc2 *MoneyDoc) override;

private:
    TpdFinSalary *salary() const;
    double m_psumMoneyAll = 0, m_psumMoneyOpl = 0, m_psumMoneyRest = 0;
    TLinkCache<TpdEmployes> m_molTgt;
    TLinkCache<TpdFinProcessIn> m_process;
};
