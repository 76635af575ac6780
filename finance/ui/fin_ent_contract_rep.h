#pragma once
// "Договор ": the print form of one service contract. The template names
// the counterparty's parameters as ORGSRC_<code> and the own organisation's
// as ORGTGT_<code>; the dataset has the contract, its counterparty and the
// terms of its finance contract.
#include "fin_pd_ent_contract.h"
#include "flow_base_report.h"

class TFormFinEntContractReport : public TFormBaseReport
{
    Q_OBJECT
    VELTRA_FORM(TFormFinEntContractReport)
public:
    TFormFinEntContractReport(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdFinEntContract::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdFinEntContractList::staticMetaObject; }
    static QString GetPackageName() { return QStringLiteral("fin_ent_.bpl"); }
    static QString GetRevision() { return TFormBaseReport::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    void FillPrintList() override;
    int GetReportPages() override { return 4; }
    // An ORGSRC/ORGTGT variable of the printed contract; false for names left to the base.
    bool Resolve(const QString &Name, QVariant &Value);

protected:
    void FormShow() override;

private:
    TpdFinEntContract *current() const;
    bool m_bound = false;
};

void registerFinEntContractReport();
