#pragma once
// The counterparty book (6001, "Контрагенты"): the list and picker of every
// organisation, one sheet per organisation group, the group commands of tree
// administrators and the list modes the pickers of other windows ask for.
#include "form_base_nsi.h"
#include "sprstd_pd_org.h"
#include <memory>

class QTabBar;
class TFormCxFrameAdapter;
class TFrameOrgParams;
class TStdBookDialogs;

class TFormOrg : public TFormBaseCxGridNSI
{
    Q_OBJECT
    VELTRA_FORM(TFormOrg)
public:
    TFormOrg(QWidget *AOwner, const QString &Section);
    ~TFormOrg() override;
    static const QMetaObject *GetPDClass() { return &TpdOrg::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdOrgList::staticMetaObject; }
    static int GetTreeNum() { return 6001; }
    static QString GetRevision() { return TFormBaseCxGridNSI::GetRevision() + QStringLiteral("$Revision:1.5$"); }
    static QString GetPackageName() { return QStringLiteral("sprstd_.bpl"); }

    // The base condition, the user's own fragment ("FilterByMolId") and the
    // group of the active sheet.
    QString GetFilterSQL() override;
    static QList<int> GetListModes() { return TFormBaseCxGridNSI::GetListModes() + QList<int>{1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13}; }
    void CreateListForMode() override;
    // Mode 9: names beginning with (or codes equal to) the text; mode 10:
    // the same within the node given as the value's second element.
    TPDList *CreateListByValue(int ListMode, const QVariant &Value) override;
    // Offers to add the organisation named Value; its identifier, or 0.
    TObjectID AddNotFound(const QVariant &Value, const QVariant &Extra) override;
    // Links Org to every group node the user may use that Links do not hold yet.
    void AddToUserTreeNodes(TpdOrg *Org, TpdOrgTreeRefList *Links);

    // Makes the organisation ID the current row, linked to the user's groups
    // when the list did not hold it, and opens it for editing.
    void GoToOrganisation(TObjectID ID);
    // Add, copy, edit and view through the counterparty dialog.
    TStdBookDialogs *Dialogs() const { return m_dialogs.get(); }

    // "Включить в группу" / "Исключить из группы" over the selected rows.
    void ToGroupExecute();
    void FromGroupExecute();

    // One tab per organisation-tree node; its data is the node's identifier
    // (0 for the first, which lists every organisation).
    QTabBar *OrgGroups;
    QAction *pmToGroup, *pmFromGroup;
    // The parameters of the current organisation beside the grid (made at show).
    TFrameOrgParams *FrameOrgParams = nullptr;
    TFormCxFrameAdapter *ParamsAdapter = nullptr;

protected:
    void FormCreate() override;
    void FormShow() override;
    // A duplicate keeps no parameter values of its own.
    void BeforeRecordLink(TPDObject *Record) override;

private:
    bool chooseGroup(QVariant &Node, bool ReadOnly);
    bool autoCommit() const;
    std::unique_ptr<TStdBookDialogs> m_dialogs;
};

// Makes Org a member of Group unless it is one already.
void AddOrgToGroup(TDMSession *Session, TObjectID Org, TObjectID Group);

void registerOrgForms();
