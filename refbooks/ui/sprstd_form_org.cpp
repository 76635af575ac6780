/*
 * Runs the counterparty list: which organisations it loads, how its sheets narrow them, and what
 * happens around the add, copy and edit dialogs. CreateListForMode turns the list mode and its
 * value into a list, while GetFilterSQL adds the user's and the active sheet's conditions, so a
 * change of sheet reloads the data. The dialog hooks set in the constructor pass a group to a new
 * organisation, check an edit beforehand, and move on to another organisation when the dialog
 * names one. Group membership is held in link records of organisation and tree node, which the
 * group commands and GoToOrganisation add or delete. FormShow must run before the sheets, the
 * group commands and the parameter panel are usable.
 */
#include "sprstd_form_org.h"
#include "form_registry.h"
#include "form_services.h"
#include "fw_dm_object.h"
#include "fw_sql_script.h"
#include "grid_data_controller.h"
#include "grid_view.h"
#include "refbooks_constants.h"
#include "form_base_cx_operations_dlg.h"
#include "form_cx_frame_adapter.h"
#include "form_services_ui.h"
#include "fw_pd_list_dataset.h"
#include "sprstd_frame_org_params.h"
#include "sprstd_org_lists.h"
#include "sprstd_std_books.h"
#include "sys_functions.h"
#include "sys_helpers.h"
#include "sys_rights.h"
#include "ui_service.h"
#include <QAction>
#include <QMenu>
#include <QSignalBlocker>
#include <QTabBar>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

namespace {
inline QString S(const char *Text) { return QString::fromLatin1(Text); }

void addColumn(GridView *Grid, const char *Field, const char *Caption, int Width, bool ReadOnly)
{
    GridColumn col;
    col.name = col.fieldName = S(Field);
    col.caption = QString::fromUtf8(Caption);
    col.width = Width;
    col.readOnly = ReadOnly;
    Grid->columns()->addColumn(col);
}

// Accepts a bare identifier or a list whose first element is one: 17 and the list (17, 3) both
// give 17. An empty list or an unset value gives 0.
TObjectID idOf(const QVariant &Value)
{
    return (Value.typeId() == QMetaType::QVariantList ? Value.toList().value(0) : Value).toLongLong();
}

TpdOrgList *allOrgs(TDMSession *Session) { return TPDListCreate<TpdOrgList>::All(Session); }

TpdOrgList *orgsOfNode(TDMSession *Session, TObjectID Node)
{
    return CreateOrgListByScript(Session, S("CreateByTreeId"), {S("TreeId")}, {QVariant(qint64(Node))});
}

// The parameter values of the organisation current in the list.
class TFormFrameAdapterOrgParam : public TFormCxFrameAdapter
{
public:
    using TFormCxFrameAdapter::TFormCxFrameAdapter;
    // Without a current row there is no list at all, and no query is made for identifier 0.
    TPDList *GetDetailList() override
    {
        const TObjectID id = ListForm->CurrentRowID();
        return id == 0 ? nullptr : TpdOrg::CreateParamsValues(ListForm->GetSession(), id);
    }
};
} // namespace

TFormOrg::TFormOrg(QWidget *AOwner, const QString &Section) : TFormBaseCxGridNSI(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Контрагенты"));
    addColumn(Grid, "Kod", "Код", 83, false);
    addColumn(Grid, "Name", "Наименование", 225, false);
    addColumn(Grid, "CountryName", "Страна", 109, true);
    addColumn(Grid, "CityName", "Город", 105, true);
    resize(760, 460);

    OrgGroups = new QTabBar(ClientArea);
    OrgGroups->setObjectName(S("cxGridOrgLevels"));
    OrgGroups->setExpanding(false);
    // Stays hidden until FormShow has made more than one sheet.
    OrgGroups->hide();
    // Right above the grid, under the tool bar.
    if (auto *lay = qobject_cast<QVBoxLayout *>(ClientArea->layout()))
        lay->insertWidget(std::max(0, lay->indexOf(Splitter)), OrgGroups);
    connect(OrgGroups, &QTabBar::currentChanged, this, [this](int) {
        // The sheet restricts the list to its group.
        if (Ready)
            LoadData();
    });

    pmToGroup = new QAction(QStringLiteral("Включить в группу"), this);
    pmToGroup->setObjectName(S("pmToGroup"));
    pmFromGroup = new QAction(QStringLiteral("Исключить из группы"), this);
    pmFromGroup->setObjectName(S("pmFromGroup"));
    // Hidden until FormShow, where the rights on the tree node are checked.
    pmToGroup->setVisible(false);
    pmFromGroup->setVisible(false);
    pmGridList->addAction(pmToGroup);
    pmGridList->addAction(pmFromGroup);
    connect(pmToGroup, &QAction::triggered, this, [this] { ToGroupExecute(); });
    connect(pmFromGroup, &QAction::triggered, this, [this] { FromGroupExecute(); });

    m_dialogs = std::make_unique<TStdBookDialogs>(this, FindFormClass(S("TFormOrgDlg")), false, false);
    // Runs before each dialog, and false stops it. The insert value, the commit mode and the
    // dialog's answer are set anew every time, so nothing is carried over from the previous run.
    m_dialogs->BeforeRun = [this](int Mode) {
        if (!m_dialogs->Ops()->DialogClass)
            return false;
        // In the modes whose value is a group, a new organisation joins it;
        // the other modes' values (a country, an organisation, a text) are no group.
        const bool groupMode = ListMode == 1 || ListMode == 3 || ListMode == 8;
        m_dialogs->InsertValue = groupMode && GetParams() ? GetParams()->ModeValue : QVariant();
        m_dialogs->Ops()->AutoCommit = autoCommit();
        m_dialogs->Ops()->DialogValue = QVariant();
        if (Mode != emEdit)
            return true;
        // A state that forbids editing is told before anything is loaded or locked.
        TpdOrg org(GetSession());
        // Loaded into a separate object, so the check leaves the row's own object in the list
        // alone.
        if (const TObjectID id = CurrentRowID())
            org.Load(id);
        return Rules->CanEditRecord(&org);
    };
    // The dialog can name another organisation through DialogValue. It is read and cleared before
    // GoToOrganisation, because that call may open the edit dialog again and so come back through
    // these hooks.
    m_dialogs->AfterRun = [this](int Mode, bool) {
        TCxOperationsDlg *ops = m_dialogs->Ops();
        const TObjectID other = ops->DialogValue.toLongLong();
        ops->Value = 0;
        ops->DialogValue = QVariant();
        if (Mode == emCopy)
            RefreshExecute(true);
        else if (other > 0 && (Mode == emInsert || Mode == emEdit))
            GoToOrganisation(other);
    };
    pmEditLinked->setVisible(true);
    connect(pmEditLinked, &QAction::triggered, this, [this] {
        if (const TObjectID id = LinkedRowID())
            EditRefBookRecord(GetSession(), 6001, S("TFormOrgDlg"), id);
    });
}

// Defined here because the header only declares TStdBookDialogs, and unique_ptr needs the complete
// type to delete it.
TFormOrg::~TFormOrg() = default;

bool TFormOrg::autoCommit() const { return GetParams() && GetParams()->AutoCommit; }

// Tries the loaded rows first, then links the organisation to the user's groups and reloads, and
// finally appends a copy of it to the dataset. Each step runs only if the one before did not make
// the row current.
void TFormOrg::GoToOrganisation(TObjectID ID)
{
    // In auto-commit mode the session's uncommitted work is dropped before the search begins; the
    // links added below are then committed on their own.
    if (autoCommit())
        GetSession()->Rollback();
    if (!LocateValue(S("ID"), ID)) {
        auto org = std::make_unique<TpdOrg>(GetSession());
        org->Load(ID);
        // An identifier that loads no record ends here, before any link is written.
        if (!org->HasID())
            return;
        std::unique_ptr<TpdOrgTreeRefList> links(TpdOrgTreeRefList::CreateByOrg(GetSession(), ID));
        AddToUserTreeNodes(org.get(), links.get());
        if (autoCommit())
            GetSession()->Commit();
        RefreshExecute(true);
        // Still hidden by the filter or the sheet: shown all the same.
        if (!LocateValue(S("ID"), ID) && !DatasetMode && FDataset->Active()) {
            FDataset->AppendCopy(org.get());
            Grid->controller()->locateSourceRow(FDataset->CurrentRow());
        }
    }
    // Editing acts on the current row, so it starts only when that row really is the requested
    // one; otherwise a different organisation would be opened.
    if (CurrentRowID() == ID)
        aEdit->trigger();
}

void TFormOrg::BeforeRecordLink(TPDObject *Record)
{
    if (auto *org = qobject_cast<TpdOrg *>(Record))
        org->ParamsValues()->DeleteAll();
}

void TFormOrg::FormCreate()
{
    TFormBaseCxGridNSI::FormCreate();
}

void TFormOrg::FormShow()
{
    // The sheets are made at the first show and kept afterwards. They are ready before the base
    // FormShow, so a load started there already finds the active sheet.
    if (OrgGroups->count() == 0) {
        // One sheet per node, in identifier order; the first lists everybody.
        std::unique_ptr<TpdOrgTreeList> nodes(TPDListCreate<TpdOrgTreeList>::All(GetSession()));
        QList<TpdOrgTree *> sorted;
        for (int i = 0; i < nodes->Count(); ++i)
            sorted << nodes->Items(i);
        std::sort(sorted.begin(), sorted.end(), [](TpdOrgTree *a, TpdOrgTree *b) { return a->GetID() < b->GetID(); });
        // The first tab added to an empty bar becomes current and emits currentChanged; blocking
        // the signal keeps that from reloading the list while the bar is being filled.
        const QSignalBlocker block(OrgGroups);
        for (int i = 0; i < sorted.size(); ++i) {
            const int tab = OrgGroups->addTab(sorted.at(i)->Name());
            // The node with the lowest identifier gets 0 instead of its own number. For nodes 1, 4
            // and 9 the tabs hold 0, 4 and 9, and GetFilterSQL adds no group condition for 0.
            OrgGroups->setTabData(tab, i == 0 ? qint64(0) : qint64(sorted.at(i)->GetID()));
        }
        OrgGroups->setVisible(OrgGroups->count() > 1);
    }
    TFormBaseCxGridNSI::FormShow();
    const bool admin = IsTreeAdmin(Tree);
    pmToGroup->setVisible(admin);
    pmFromGroup->setVisible(admin);
    // Made once, however often the window is shown.
    if (!ParamsAdapter) {
        FrameOrgParams = new TFrameOrgParams(this);
        ParamsAdapter = new TFormFrameAdapterOrgParam(this, FrameOrgParams, true);
        ParamsAdapter->setParent(this);
    }
}

// Each part is appended to the text before it, so a fragment has to bring its own leading "and".
// With the sheet of node 12 active the last one reads " and org_id in (select org_id from
// org_tree_ref where tree_id=12)". No sheet, or the first one, adds nothing.
QString TFormOrg::GetFilterSQL()
{
    QString sql = TFormBaseCxGridNSI::GetFilterSQL();
    TPDObject *tree = GetCurrentOrgTree(GetSession());
    const QString user = LoginContext().User ? LoginContext().User->Name() : QString();
    sql += RunSQLScriptFile(GetSession(), S("SQL\\ORG\\FilterByMolId.sql"), QStringList{S("User"), S("Tree")},
                            QVariantList{user, qint64(tree ? tree->GetID() : 0)});
    const qint64 group = OrgGroups->currentIndex() >= 0 ? OrgGroups->tabData(OrgGroups->currentIndex()).toLongLong() : 0;
    if (group != 0)
        sql += S(" and org_id in (select org_id from org_tree_ref where tree_id=") + IDToStr(group) + S(")");
    return sql;
}

// Each mode reads ModeValue in its own shape: an identifier, a code, a text or a list. Without
// parameters the value is unset and counts as 0 or as empty text. Modes not named here are left to
// the base.
void TFormOrg::CreateListForMode()
{
    TDMSession *s = GetSession();
    const QVariant value = GetParams() ? GetParams()->ModeValue : QVariant();
    switch (ListMode) {
    case 1:
        List = orgsOfNode(s, idOf(value));
        return;
    case 2: {
        TPDObject *pdr = GetCurrentPdr(s);
        // With no current department the list is asked for department 0.
        List = TpdOrgList::CreateByPdrId(s, pdr ? pdr->GetID() : 0);
        return;
    }
    case 3: {
        TpdOrgTree node(s);
        node.Load(idOf(value));
        // Only an existing node with a non-zero code restricts the list; otherwise every
        // organisation is listed. Mode 1 makes no such check and uses the given node as it is.
        List = node.HasID() && node.Code() != 0 ? orgsOfNode(s, node.GetID()) : allOrgs(s);
        return;
    }
    case 4: {
        // The value is a pair of city and country identifiers. The script wants the city by name,
        // so the city is loaded first; the country is passed on as its identifier.
        const QVariantList v = value.toList();
        QString city;
        if (const TObjectID cityID = v.value(0).toLongLong()) {
            TpdCity c(s);
            c.Load(cityID);
            city = c.Name();
        }
        List = CreateOrgListByScript(s, S("CreateByCity"), {S("City"), S("Country")},
                                     {city, qint64(v.value(1).toLongLong())});
        return;
    }
    case 5: {
        // Here the value is the node's code, not its identifier: "12" looks for the node with code
        // 12, and text that is no number becomes 0. If no node is found, every organisation is
        // listed.
        std::unique_ptr<TpdOrgTree> node(TpdOrgTree::CreateByCode(s, value.toString().toInt()));
        List = node->HasID() ? orgsOfNode(s, node->GetID()) : allOrgs(s);
        return;
    }
    case 6:
        List = CreateOrgListByScript(s, S("CreateForAvia"), {S("NullFilter")}, {qint64(0)});
        return;
    case 7:
        List = CreateOrgListByScript(s, S("CreateForCarrier"), {S("NullFilter")}, {qint64(0)});
        return;
    case 9:
    case 10:
        List = CreateListByValue(ListMode, value);
        return;
    case 11:
        List = TPDListCreate<TpdOrgList>::ByFilterValues(s, S("CountryID"), qint64(idOf(value)));
        return;
    case 12:
        List = CreateOrgListByScript(s, S("CreateForAviaByBSO"), {S("NullFilter")}, {qint64(0)});
        return;
    case 13:
        List = CreateOrgListByScript(s, S("CreateByNotInTreeId"), {S("TreeId")}, {qint64(idOf(value))});
        return;
    default:
        TFormBaseCxGridNSI::CreateListForMode();
    }
}

// Shared by CreateListForMode and by callers that bring their own value. The text is put in upper
// case before it reaches the script. For mode 10 the value is a pair, such as ("abc", 7), which
// searches for "ABC" in node 7.
TPDList *TFormOrg::CreateListByValue(int ListMode, const QVariant &Value)
{
    if (ListMode == 9)
        return CreateOrgListByScript(GetSession(), S("CreateLikeName"), {S("aName")}, {Value.toString().toUpper()});
    if (ListMode == 10) {
        const QVariantList v = Value.toList();
        return CreateOrgListByScript(GetSession(), S("CreateLikeNameByTree"), {S("aName"), S("TreeID")},
                                     {v.value(0).toString().toUpper(), qint64(v.value(1).toLongLong())});
    }
    return TFormBaseCxGridNSI::CreateListByValue(ListMode, Value);
}

// The organisation is saved before the dialog opens, so it already has an identifier there.
// Confirming the dialog keeps it, and any other result deletes it again. If the dialog class is
// not registered, the organisation stays with just its name.
TObjectID TFormOrg::AddNotFound(const QVariant &Value, const QVariant &Extra)
{
    const QString name = Value.toString();
    if (name.isEmpty())
        return 0;
    UiQuestion q;
    q.text = QStringLiteral("Организация %1 не найдена. Добавить?").arg(name);
    q.defaultButton = UiButton::No;
    // Only an explicit Yes goes on; No is also the default button.
    if (Ui().ask(q) != UiButton::Yes)
        return 0;
    auto *org = new TpdOrg(GetSession());
    org->SetName(name);
    org->Save();
    const TFormClass *dialog = FindFormClass(S("TFormOrgDlg"));
    if (!dialog)
        return org->GetID();
    TParamsEdit params;
    params.Object = org;
    params.EditMode = emInsert;
    params.Session = GetSession();
    params.Value = Extra;
    params.Tree = FindTreeNode(6001);
    if (ShowEditDialog(dialog, &params) == mrOk)
        return org->GetID();
    // Unless the dialog deleted it already.
    TpdOrg gone(GetSession());
    // Read again by identifier into a fresh object, which shows whether the record still exists.
    gone.Load(org->GetID());
    if (gone.HasID())
        gone.Delete();
    return 0;
}

// An administrator of the tree gets a link to every node; other users only to nodes whose user
// group they belong to, and a node without a group is passed over for them. Nothing is committed
// here, that is left to the caller.
void TFormOrg::AddToUserTreeNodes(TpdOrg *Org, TpdOrgTreeRefList *Links)
{
    const bool admin = IsTreeAdmin(Tree);
    const TObjectID user = LoginContext().User ? LoginContext().User->GetID() : 0;
    std::unique_ptr<TpdOrgTreeList> nodes(TPDListCreate<TpdOrgTreeList>::All(GetSession()));
    for (int i = 0; i < nodes->Count(); ++i) {
        TpdOrgTree *node = nodes->Items(i);
        const TObjectID group = node->UserGroupsId();
        if (!admin && (group == 0 || !IsUserInGroup(user, group)))
            continue;
        bool linked = false;
        // Both identifiers are compared, so links of other organisations in the list do not count.
        // Without Links nothing is known to be linked, and every permitted node gets a new link.
        for (int j = 0; Links && j < Links->Count() && !linked; ++j)
            linked = Links->Items(j)->OrgID() == Org->GetID() && Links->Items(j)->TreeID() == node->GetID();
        if (linked)
            continue;
        auto *ref = Links ? Links->New() : new TpdOrgTreeRef(GetSession());
        ref->SetOrgID(Org->GetID());
        ref->SetTreeID(node->GetID());
        ref->Save();
    }
}

// True only when a node was chosen and its identifier is not 0, so callers can use Node without
// checking it again.
bool TFormOrg::chooseGroup(QVariant &Node, bool ReadOnly)
{
    return ChooseFromRefBook(S("ID"), Node, 6004, 0, QVariant(), ReadOnly, false, QString(), true) && idOf(Node) != 0;
}

void TFormOrg::ToGroupExecute()
{
    QVariant node;
    if (!chooseGroup(node, true))
        return;
    // All selected rows are handled first and committed together. Rows already in the group are
    // left alone by AddOrgToGroup, so repeating the command adds no second link.
    ForEachSelected(QVariant(), true, false,
                    [&](TPDObject *Obj, const QVariant &) { AddOrgToGroup(GetSession(), Obj->GetID(), idOf(node)); });
    GetSession()->Commit();
}

void TFormOrg::FromGroupExecute()
{
    QVariant node;
    if (!chooseGroup(node, false))
        return;
    ForEachSelected(QVariant(), true, false, [&](TPDObject *Obj, const QVariant &) {
        // Every link of that pair, so that none keeps the organisation in the group.
        for (;;) {
            TpdOrgTreeRef ref(GetSession());
            // Each pass loads one link of the pair and deletes it; the loop ends when none is
            // found. Two duplicate links take three passes, the last of which finds nothing.
            if (!ref.LoadByFilterValues(S("TreeID;OrgID"), QVariantList{idOf(node), qint64(Obj->GetID())}))
                break;
            ref.Delete();
        }
    });
    GetSession()->Commit();
    // The first sheet does not depend on groups, so only a group's sheet has to be loaded again to
    // drop the removed rows.
    if (OrgGroups->currentIndex() > 0)
        LoadData();
}

// Looks for the pair first and adds a link only if there is none. The caller commits.
void AddOrgToGroup(TDMSession *Session, TObjectID Org, TObjectID Group)
{
    TpdOrgTreeRef ref(Session);
    if (ref.LoadByFilterValues(S("TreeID;OrgID"), QVariantList{qint64(Group), qint64(Org)}))
        return;
    TpdOrgTreeRef added(Session);
    added.SetTreeID(Group);
    added.SetOrgID(Org);
    added.Save();
}

void registerOrgForms() { RegisterFormClass(TFormClassOf<TFormOrg>(), QStringLiteral("Контрагенты")); }
