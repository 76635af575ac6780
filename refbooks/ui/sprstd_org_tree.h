#pragma once
// The administrators' windows that describe organisations: the tree of
// organisation groups (6004) with the members of the current group beside
// it, the parameter definitions (6056) and which group asks for which
// parameter (6117). All three edit their rows in the grid.
#include "form_base_nsi.h"
#include "form_cx_frame_adapter.h"
#include "frame_base_grid.h"
#include "sprstd_pd_org.h"

// The counterparties of one group: added through the counterparty book,
// taken out by the group's membership rows only.
class TFrameOrg : public TFrameBaseGrid
{
    Q_OBJECT
public:
    explicit TFrameOrg(QWidget *AOwner = nullptr);
    // Chooses counterparties (book 6001, list mode 8) into the group.
    void InsertExecute();
    // Takes the selected (or the current) counterparties out of the group.
    void DeleteExecute();

    // The layout, and whether the user left multiple selection on.
    void LoadSettings() override;

    TObjectID TreeID = 0;
    QAction *pmMultiSelect;
    // Raised after a change, so that the owner reloads the list.
    std::function<void()> OnRefresh;

private:
    bool m_loading = false;
};

class TFormOrgTree : public TFormBaseCxGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormOrgTree)
public:
    TFormOrgTree(QWidget *AOwner, const QString &Section);
    ~TFormOrgTree() override;
    static const QMetaObject *GetPDClass() { return &TpdOrgTree::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdOrgTreeList::staticMetaObject; }
    static int GetTreeNum() { return 6004; }
    static QString GetPackageName() { return QStringLiteral("sprstd_.bpl"); }

    // The buttons of "Доступ" and "Включается".
    void UserGroupsButtonClick();
    void ParentButtonClick();

    TFrameOrg *FrameOrg = nullptr;
    TFormCxFrameAdapter *Adapter = nullptr;

protected:
    void FormShow() override;
};

class TFormOrgParams : public TFormBaseCxGridNSI
{
    Q_OBJECT
    VELTRA_FORM(TFormOrgParams)
public:
    TFormOrgParams(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdOrgParams::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdOrgParamsList::staticMetaObject; }
    static int GetTreeNum() { return 6056; }
    static QString GetPackageName() { return QStringLiteral("sprstd_.bpl"); }
    static QString GetRevision() { return TFormBaseCxGridNSI::GetRevision() + QStringLiteral("$Revision:1.1$"); }
};

class TFormOrgParamsAndTree : public TFormBaseCxGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormOrgParamsAndTree)
public:
    TFormOrgParamsAndTree(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdOrgParamsAndTree::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdOrgParamsAndTreeList::staticMetaObject; }
    static int GetTreeNum() { return 6117; }
    static QString GetPackageName() { return QStringLiteral("sprstd_.bpl"); }
    static QString GetRevision() { return TFormBaseCxGrid::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    void OrgTreeButtonClick();
    void OrgParamsButtonClick();
};

void registerOrgTreeForms();
