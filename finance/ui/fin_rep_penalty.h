#pragma once
// "Cверка пени" (12077): the penalty lines of one organisation's penalty
// documents invoiced in a period, with the payments they were charged for,
// on the printed form.
#include "fin_pd_money_fine_doc.h"
#include "flow_base_report_period_dat.h"

class GridButtonEdit;

class TFormFinRepPenalty : public TFormBaseReportPeriodDat
{
    Q_OBJECT
    VELTRA_FORM(TFormFinRepPenalty)
public:
    TFormFinRepPenalty(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdFinMoneyFineLine::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdFinMoneyFineLineList::staticMetaObject; }
    static int GetTreeNum() { return 12077; }
    static QString GetPackageName() { return QStringLiteral("fin_optional_.bpl"); }
    int GetReportPages() override { return 4; }
    // An organisation is needed ("Организация не была заполнена."), then the period check.
    bool CheckSettings() override;
    void RefreshData() override;

    // The organisation from the counterparty book (6001), kept for the next opening.
    void ChooseOrg();
    // Takes the organisation ID (0: none) into the window and its stored settings.
    void SetOrg(TObjectID ID);

    TObjectID OrgID = 0;
    GridButtonEdit *edOrg;

protected:
    void FormShow() override;

private:
    bool m_bound = false;
    bool m_orgRead = false;
};
