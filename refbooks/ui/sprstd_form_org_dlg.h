#pragma once
// "Клиент": one organisation with the groups it belongs to and the parameter
// values its groups ask for. The links to groups and the values are written
// at once, inside the caller's transaction; the caller commits or rolls back.
#include "form_base_db.h"
#include "sprstd_frame_bank_params.h"
#include "sprstd_pd_banks.h"
#include "sprstd_pd_org.h"
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QTableWidget;
class TFramePeople;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TCountryCityLookups;
class TqdlDBEdit;
class TqdlDBLookupEdit;

class TFormOrgDlg : public TFormBaseDB
{
    Q_OBJECT
    VELTRA_FORM(TFormOrgDlg)
public:
    // The result of a save given up: the caller rolls back.
    static constexpr int mrAbort = 3;

    TFormOrgDlg(QWidget *AOwner, const QString &Section);
    ~TFormOrgDlg() override;
    static QString GetRevision() { return TFormBaseDB::GetRevision() + QStringLiteral("$Revision:1.3$"); }
    static const QMetaObject *GetPDClass() { return &TpdOrg::staticMetaObject; }

    void InitDialog() override;
    bool Save() override;
    bool KeepModifiedAfterInit() const override { return GetEditMode() == emInsert; }

    TpdOrg *Org() const;
    // The rows of the parameters grid: the value behind each, in grid order.
    QList<TpdOrgParamsValues *> GridValues() const { return m_gridValues; }
    // The row of the parameter with code Kod; -1 without one.
    int ParamRow(const QString &Kod) const;
    // The composed values, for every composite parameter; Row's editor text
    // stands for that row's value.
    void ComposeValues();
    // Chooses from the book of the row's parameter into that row.
    void ParamButtonClick(int Row);
    // The value button of the administrators' grid: into its current value.
    void ColumnFvaluePropertiesButtonClick();
    // Deletes the current value of the administrators' grid: only a tree
    // administrator, only a value not closed.
    void DeleteExecute();
    // Adds an employee: the organisation is saved first and must have a name.
    void FramePeople1aInsertExecute();

    QWidget *PanelHead;
    TqdlDBEdit *edName, *edKod, *edID, *edGUID, *edCondition;
    // The city lookup offers the cities of the country chosen.
    TqdlDBLookupEdit *edCountry, *edCity;
    QLineEdit *edLinkID;
    QToolButton *btLinkID;
    QTreeWidget *dxTreeListInclude;
    QTabWidget *PageControlLine;
    QTableWidget *cxVGridParams;
    TFrameBankParams *FrameBankParams1;
    // Says where accounts come from while no group of the organisation keeps them.
    QLabel *lbNoAccounts;
    QWidget *TabSheetType;
    TFramePeople *FramePeople1;
    // "Параметры для администратора": the organisation's values as stored.
    TFrameBaseGrid *AdminGrid;
    bool PageVisible(QWidget *Page) const;
    // The bank page is shown while some group of the organisation keeps accounts.
    bool BankPageVisible() const { return PageVisible(FrameBankParams1); }

protected:
    void FormShow() override;
    bool eventFilter(QObject *Object, QEvent *Event) override;
    // A save given up closes with mrAbort.
    bool FormCloseQuery(int &ModalResult) override;

private:
    void fillTree();
    void addChildren(QTreeWidgetItem *Item, TpdOrgTree *Node, QSet<TObjectID> &Seen, bool Admin);
    void checkChanged(QTreeWidgetItem *Item);
    void linksFromChecks();
    void completeValues();
    void removeSurplus();
    void buildGrid();
    void gridToValues();
    bool isRequired(TpdOrgParamsValues *Value);
    void setRowStyle(int Row, bool Error);
    TpdOrgParamsAndTreeList *settings();
    TpdOrgTreeRefList *links() const { return m_links.get(); }
    void abortWith(TObjectID SwitchTo);
    // The edited head copied back into the caller's organisation and stored.
    bool saveHead();
    void showPages();
    // Chooses from the book of Value's parameter into its Fvalue and FvalueID.
    bool chooseParamValue(TpdOrgParamsValues *Value);
    bool isAdmin() const;
    void adminBeforeEdit();
    void reopenAdmin();
    void pageChanged(int Index);

    std::unique_ptr<TpdOrgTreeRefList> m_links;
    std::unique_ptr<TpdOrgTree> m_root;
    std::unique_ptr<TpdOrgParamsAndTreeList> m_settings;
    std::unique_ptr<TpdOrgBankAccList> m_accounts;
    QList<TpdOrgParamsValues *> m_gridValues;
    // Shown to tree administrators of the dialog's node only.
    QList<QWidget *> m_adminOnly;
    QWidget *m_page = nullptr;
    TCountryCityLookups *m_places;
    bool m_filling = false;
    bool m_aborting = false;
};

void registerOrgDlgForms();
