#pragma once
// The reconciliation acts: their list ("Акт сверки", 12041), the act's
// dialog and its variant for a counterparty group, the frames of its lines
// and turnover rows, and its print form (12044). The act fills itself from
// the debt records, the payments and the certificates of its period; the
// dialog adds the checks before a fill and a save, and the user's
// corrections.
#include "fin_pd_act_sverki.h"
#include "flow_base_report.h"
#include "flow_cx_doc.h"
#include "flow_doc_dlg.h"
#include "frame_base_cx_grid.h"

class QPushButton;
class QTabWidget;
class TqdlDBButtonEdit;
class TqdlDBDateEdit;
class TqdlDBMemo;
class TqdlDBNsiEdit;
class MemTable;
class MemTableModel;
class GridColumnSet;

class TFrameFinActSverkiLine : public TFrameBasecxGrid
{
    Q_OBJECT
public:
    explicit TFrameFinActSverkiLine(QWidget *AOwner = nullptr);
    // The currency columns choose from the currency book unless switched off.
    void SetCurrencyButtons(bool On);
    TpdActSverkiDoc *Act = nullptr;
};

class TFrameFinActSverkiOborot : public TFrameBasecxGrid
{
    Q_OBJECT
public:
    explicit TFrameFinActSverkiOborot(QWidget *AOwner = nullptr);
};

class TFormFinActSverki : public TFormFlowcxDoc2
{
    Q_OBJECT
    VELTRA_FORM(TFormFinActSverki)
public:
    TFormFinActSverki(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdActSverkiDoc::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdActSverkiDocList::staticMetaObject; }
    static int GetTreeNum() { return 12041; }
    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }
    static QString GetRevision() { return TFormFlowcxDoc2::GetRevision() + QStringLiteral("$Revision:1.0$"); }
};

class TFormActSverkiDlg : public TFormFlowCxDocNumDatDlg
{
    Q_OBJECT
    VELTRA_FORM(TFormActSverkiDlg)
public:
    enum Tab { tabLines = 0, tabPayments = 1, tabGroup = 2, tabManual = 3, tabWire = 4 };

    TFormActSverkiDlg(QWidget *AOwner, const QString &Section);
    ~TFormActSverkiDlg() override;
    static const QMetaObject *GetPDClass() { return &TpdActSverkiDoc::staticMetaObject; }
    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }
    static QString GetRevision() { return TFormFlowCxDocNumDatDlg::GetRevision() + QStringLiteral("$Revision:1.5$"); }
    TpdActSverkiDoc *Act() const { return qobject_cast<TpdActSverkiDoc *>(EditObject); }

    void InitDialog() override;
    bool CheckBeforeSave() override;
    bool Save() override;
    void InitNewLine(TPDObject *Line) override;
    virtual bool GroupMode() const { return false; }

    // "Заполнить акт" (Whole) and "Заполнить вкладку".
    void FillExecute(bool Whole);
    // "Очистить вкладку".
    void ClearTabExecute();
    // Refresh: the payments, the certificates and the group from the database.
    void RefreshActLines();
    // The root contracts of the counterparty into the contract list.
    void ReloadContracts();
    // Opens the source of the current row of the page for viewing.
    void ViewSource();
    // The rows of the level "Подробно" from the script "CreateDetails" of the act.
    void OpenDetails();

    QString ContractFilter;
    TqdlDBButtonEdit *edOrg, *edOrgTree, *edEmployes;
    TqdlDBDateEdit *edDatBeg, *edDatEnd;
    TqdlDBNsiEdit *edContract;
    TqdlDBMemo *mInfo;
    QPushButton *btFillAct, *btFillTab, *btClearTab;
    TFrameFinActSverkiOborot *FrameOborot;
    TFrameFinActSverkiLine *FrameVyp, *FrameManual, *FrameWire;
    TFrameBasecxGrid *FrameGroup;
    QTabWidget *Pages;
    QAction *aView;
    // "Подробно": rows keyed by LINEID, shown under the operation line of that debt record.
    MemTableModel *Details;
    GridColumnSet *DetailColumns;

protected:
    void FormShow() override;

private:
    void bindLists();
    void updateButtons();
    TPDList *m_groupList = nullptr;
    qint64 m_orgShown = -1;
};

class TFormActSverkiGroupDlg : public TFormActSverkiDlg
{
    Q_OBJECT
    VELTRA_FORM(TFormActSverkiGroupDlg)
public:
    TFormActSverkiGroupDlg(QWidget *AOwner, const QString &Section);
    static QString GetRevision() { return TFormActSverkiDlg::GetRevision() + QStringLiteral("$Revision:1.0"); }
    bool GroupMode() const override { return true; }
};

class TFormFinActSverkiReport : public TFormBaseReport
{
    Q_OBJECT
    VELTRA_FORM(TFormFinActSverkiReport)
public:
    TFormFinActSverkiReport(QWidget *AOwner, const QString &Section);
    ~TFormFinActSverkiReport() override;
    static const QMetaObject *GetPDClass() { return &TpdActSverkiDoc::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdActSverkiDocList::staticMetaObject; }
    static int GetTreeNum() { return 12044; }
    static QString GetPackageName() { return QStringLiteral("fin_optional_.bpl"); }
    static QString GetRevision() { return TFormBaseReport::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    void FillPrintList() override;
    int GetReportPages() override { return 4; }
    // "ORG<sep><code>": the counterparty's parameter; false for other names.
    bool ResolveOrgVariable(const QString &Name, QVariant &Value);

    // The act's operation lines, its merged payments and its turnover rows.
    std::unique_ptr<MemTable> Lines, Payments, Turnovers;

protected:
    void FormShow() override;

private:
    TpdActSverkiDoc *act() const;
    std::unique_ptr<TpdActSverkiLineList> m_payments;
};


void registerFinActSverkiWindows();
