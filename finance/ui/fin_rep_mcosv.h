#pragma once
// "Балансовый отчет" (12073): the balance sheet per organisation over a
// period in one currency — opening balance, debit and credit turnover and
// closing balance — built from the settings the window holds in a work object.
#include "fin_pd_rep_mcosv.h"
#include "flow_base_report.h"
#include <QPointer>

class GridButtonEdit;
class GridDateEdit;
class QCheckBox;
class QComboBox;
class QLabel;
class TFrameOrgFilter;

class TFormFinRepMCOSV : public TFormBaseReport
{
    Q_OBJECT
    VELTRA_FORM(TFormFinRepMCOSV)
public:
    TFormFinRepMCOSV(QWidget *AOwner, const QString &Section);
    ~TFormFinRepMCOSV() override;
    static const QMetaObject *GetPDClass() { return &TpdFinRepMCOSV::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdFinRepMCOSVList::staticMetaObject; }
    static int GetTreeNum() { return 12073; }
    static QString GetPackageName() { return QStringLiteral("fin_optional_.bpl"); }
    static QString GetRevision() { return TFormBaseReport::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    int GetReportPages() override { return 4; }
    bool UsesPeriod() const override { return true; }
    TDateTime GetDateFrom() const override;
    TDateTime GetDateTo() const override;

    // "Не заполнены настройки отчета." without both dates and a currency.
    bool CheckSettings() override;
    void RefreshData() override;
    // W from the controls and the chosen records, as the sheet is built from it.
    void ReadSettings(TpdFinRepMCOSVWork &W);

    // The pickers: currency (6009), owner (6060), organisation group (6004), task (19003).
    void ChooseCurrency();
    void ChooseOwner();
    void ChooseOrgTree();
    void ChooseTask();
    // Adds organisations to the filter frame, offering the chosen group's.
    void AddOrganisations();

    // Owned by the session as well: freed here while the session lives.
    QPointer<TpdFinRepMCOSVWork> Work;
    GridDateEdit *edDatBeg, *edDatEnd;
    GridButtonEdit *edCurrency, *edOwner, *edOrgTree, *edTask;
    QCheckBox *cbDebitor;
    QComboBox *cbOrgShow, *cbTypeContract, *cbTypeX;
    QLabel *lbTypeX;
    TFrameOrgFilter *OrgFilter;
    QAction *aX;

protected:
    void FormShow() override;

private:
    bool m_bound = false;
};
