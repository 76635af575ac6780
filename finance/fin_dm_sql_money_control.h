#pragma once
// Mapper of the debt records (money_control). Its paid sum, balance and
// payment date (psum_opl, psum_ost, dat_opl) are columns the database keeps
// from the payment lines (schema triggers): made by the structure update,
// read with every row, never written here.
#include "fin_pd_money_control.h"
#include "fw_sql_object3.h"

class TdmMoneyControl : public TSQLObject3, public IdmMoneyControl
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmMoneyControl(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("money_control"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("money_control_id"); }
    void RunSQL(const QString &SQL, TPDObject *Obj, const QString &Name, QSqlQuery *DataSet = nullptr) override;
    void ReadRow(TPDObject *Obj) override;

    void OpenByScsAccount(TObjectID ID) override;
    void OpenByDoc(const QString &TableName, TObjectID IdAccount) override;
    void OpenByAccountsDoc(TObjectID ID) override;
    void OpenByRentDoc(TObjectID ID) override;
    void OpenByCostsDoc(TObjectID ID) override;
    void OpenByCreditCheck(TObjectID ID) override;
    void OpenByProforma(TObjectID ID) override;
    void OpenByContract(TObjectID ContractID) override;
    void OpenByParent(TObjectID ParentID) override;
    void OpenForPeriod(bool OnlyOpen, TDateTime DatFrom, TDateTime DatTo, TObjectID OrgID) override;
    void OpenForTurnover(const QList<TObjectID> &ContractIDs, bool OnlyClosed, TDateTime DatFrom, TDateTime DatTo,
                         TObjectID OrgID) override;
    void OpenByOrgContractWithoutNum(TObjectID OrgID, TObjectID ContractID) override;
    void OpenUnpaidByOrg(TTypeDK TypeDK, TObjectID OrgID, TObjectID ContractID) override;
    void OpenByOrgContract(TObjectID OrgID, TObjectID ContractID) override;
    void OpenUnpaidForMoneyDoc(int TypeDK, bool OnlyWithoutSum, TObjectID MoneyDocID, TObjectID OrgID) override;
    void OpenForPayment(TTypeDK TypeDK, int X, TObjectID OrgID, TObjectID ContractID, TObjectID CurrencyID,
                        TObjectID MoneyDocID, int Sign) override;
    void OpenUnpaidWithoutDoc(TTypeDK TypeDK, TObjectID OrgID, TObjectID ContractID, TObjectID CurrencyID) override;
    void OpenPrepaymentsBySum(TTypeDK TypeDK, TObjectID OrgID, TObjectID CurrencyID, double Sum) override;
    void OpenByCurrencyForPeriod(const QList<TObjectID> &OrgIDs, int Mode, TDateTime DatFrom, TDateTime DatTo,
                                 TObjectID CurrencyID) override;
    void OpenByInvoiceDates(TDateTime DatFrom, TDateTime DatTo) override;
    TDateTime GetDatOpl(TpdMoneyControl *Obj) override;
    double GetPsumOpl(TpdMoneyControl *Obj) override;

    double PaidWithout(TpdMoneyControl *Obj, TObjectID ExcludeLineID) override;
    int CountPaymentLines(TObjectID ID) override;
    int CountContinuations(TObjectID ID) override;
    bool HoldRecord(TpdMoneyControl *Obj) override;
    bool LastPaymentLine(TObjectID ID, TObjectID ExcludeLineID, TObjectID &ProcessID, TObjectID &OrgID) override;

private:
    void openByLink(const QString &Table, const QString &Key, TObjectID ID);
    QString date(TDateTime Value) const;
    // The start of the day after Value: the exclusive end of a period ending on Value.
    QString dayAfter(TDateTime Value) const;
    // The first field of the first row of SQL.
    QVariant scalar(const QString &SQL, const QString &Name);
    double paid(TpdMoneyControl *Obj, TObjectID ExcludeLineID);
    // Positions of the kept columns in the current result (-2: not looked up).
    int m_paidCol = -2, m_datOplCol = -2;
};
