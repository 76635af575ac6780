/*
 * Keeps organisations, the tree they are filed in, the links between the two and the parameter
 * values held for each organisation. Linked objects and lists are loaded on first use and cached,
 * and lookups select through a mapper interface and then fetch into the object. Several objects
 * take their parent or organisation from the list they sit in, ahead of the stored identifier.
 * Copying an organisation between sessions ties these parts together: it settles the target node,
 * saves the organisation, links the two and then copies the parameter values.
 */
#include "sprstd_pd_org.h"
#include "codepage.h"
#include "fw_dm_object.h"
#include "fw_main_session.h"
#include "fw_sd_session.h"
#include "fw_sql_script.h"
#include "sprstd_dm_base_nsi.h"
#include "sprstd_pd_banks.h"
#include "sprstd_pd_people.h"
#include "sys_export.h"
#include "sys_rights.h"
#include "sys_tree.h"
#include "veltra_error.h"
#include <QSet>
#include <QSqlQuery>
#include <memory>

namespace {

template <class I> I *mapperOf(TPDObject *Obj, const char *Name)
{
    // A mapper that lacks the interface raises an error naming both the class and the interface,
    // so callers use the result without a null test.
    auto *dm = dynamic_cast<I *>(Obj->DMObject());
    if (!dm)
        throw EVeltraError(QString::fromLatin1(Obj->metaObject()->className()) + QStringLiteral(": the mapper has no ") +
                           QLatin1String(Name));
    return dm;
}

const QString kEmptyFilled = QStringLiteral("Запись не заполнена.");

// Leading and trailing blanks and control characters go, as the user never means them.
QString trimControls(const QString &Text)
{
    int b = 0, e = Text.size();
    // The test covers codes up to 32, so tabs and line breaks go while a no-break space (160)
    // stays. For a text of blanks alone b reaches e, and the result is empty.
    while (b < e && Text.at(b).unicode() <= ' ')
        ++b;
    while (e > b && Text.at(e - 1).unicode() <= ' ')
        --e;
    return Text.mid(b, e - b);
}

} // namespace

// ---- parameters

TPickObject *TpdOrgParams::TypeEdit()
{
    if (!m_typeEdit)
        m_typeEdit = TPickObject::CreateByNames(
            this, {QString(), QStringLiteral("BlobEdit"), QStringLiteral("ButtonEdit"), QStringLiteral("CalcEdit"),
                   QStringLiteral("CheckBox"), QStringLiteral("ComboBox"), QStringLiteral("DateEdit"),
                   QStringLiteral("HyperLink"), QStringLiteral("MaskEdit"), QStringLiteral("Label"),
                   QStringLiteral("SpinEdit"), QStringLiteral("TextEdit"), QStringLiteral("TimeEdit")});
    return m_typeEdit;
}

void TpdOrgParams::CheckFilled() const
{
    if (m_NameRus.isEmpty() || Kod().isEmpty())
        raiseError(kEmptyFilled);
}

void TpdOrgParamsAndTree::CheckFilled() const
{
    // Both ends of the pair must be set; a row with either identifier at 0 is refused.
    if (m_OrgParamsID == 0 || m_OrgTreeID == 0)
        raiseError(kEmptyFilled);
}

void TpdOrgParamsValues::SetOrgParamsID(qint64 Value)
{
    // The field first takes the identifier the getter reports, so that SetLinkedID starts from the
    // link now in force and not from an older stored number. The other link setters here do the
    // same.
    m_paramsID = OrgParamsID();
    SetLinkedID(m_paramsID, m_params.Ptr(), Value);
}

void TpdOrgParamsValues::SetOrgID(qint64 Value)
{
    m_orgID = OrgID();
    SetLinkedID(m_orgID, m_org.Ptr(), Value);
}

TpdOrg *TpdOrgParamsValues::Org()
{
    TpdOrg *o = GetLinkedObject(m_org.Ptr(), m_orgID);
    // Marked on every access through this getter, so that copying a value does not copy the whole
    // organisation along with it; TpdOrg::CopyChildren sets the organisation of the copy itself.
    o->SkipCopy = true;
    return o;
}

void TpdOrgParamsValues::SetIsClosed(int Value)
{
    // The closed state is kept as a user name: a non-zero Value stores the logged-in user, or the
    // session's user name when there is no login user, and 0 stores an empty text. While the
    // object is not idle the call changes nothing.
    if (!IsIdle())
        return;
    QString user;
    if (Value != 0)
        user = LoginContext().User ? LoginContext().User->Name() : Session()->UserName;
    SetCommitUser(user);
}

// ---- the tree

const QStringList &TpdOrgTree::KindNames()
{
    // The position in this list is the index that KindCode takes, so both tables must keep the
    // same order and length: "Банки" stands at 3, and codes[3] is 78.
    static const QStringList names = {QString(), QStringLiteral("Агенты"), QStringLiteral("Авиакомпании"),
                                      QStringLiteral("Банки"), QStringLiteral("Покупатели"), QStringLiteral("Закрытые")};
    return names;
}

int TpdOrgTree::KindCode(int Index)
{
    static const int codes[] = {0, 10, 79, 78, 17, 5};
    // An index outside 0 to 5 gives 0, the same code as the empty first entry.
    return Index >= 0 && Index < 6 ? codes[Index] : 0;
}

TPickObject *TpdOrgTree::TypeObject()
{
    if (!m_typeObject) {
        m_typeObject = TPickObject::CreateByNames(this, KindNames());
        m_typeObject->OnSetName = [this](int, int NewIndex) {
            // A choice overwrites both the name and the code of the node. The idle test keeps
            // changes made to the pick object at other times from replacing the values the node
            // already holds.
            if (!IsIdle())
                return;
            SetName(KindNames().value(NewIndex));
            SetCode(KindCode(NewIndex));
        };
    }
    return m_typeObject;
}

qint64 TpdOrgTree::ParentID()
{
    // Three sources are tried and the later one wins: the stored number, the linked parent object,
    // and the node that owns the list this node sits in. TFWObject::Parent() is the owner in
    // memory, not the tree parent.
    qint64 id = m_parent.Get() ? m_parent.Get()->GetID() : m_parentID;
    if (auto *list = qobject_cast<TpdOrgTreeList *>(TFWObject::Parent()))
        if (auto *node = qobject_cast<TpdOrgTree *>(list->TFWObject::Parent()))
            id = node->GetID();
    // This getter can change the node. With 5 stored and the node sitting in the child list of
    // node 8, it returns 8, stores it and, when idle, marks the node modified, so a move between
    // lists gets saved without a call to a setter.
    if (id != m_parentID) {
        m_parentID = id;
        if (IsIdle())
            SetModified(true);
    }
    return id;
}

void TpdOrgTree::SetParams(const QStringList &Value)
{
    m_params = Value;
    SetModified(true);
}

void TpdOrgTree::SetUserGroupsId(qint64 Value)
{
    m_userGroupsID = UserGroupsId();
    SetLinkedID(m_userGroupsID, m_userGroups.Ptr(), Value);
}

TpdUserGroup *TpdOrgTree::UserGroups()
{
    TpdUserGroup *g = GetLinkedObject(m_userGroups.Ptr(), m_userGroupsID);
    g->SkipCopy = true;
    return g;
}

IDMOrgTree *TpdOrgTree::TreeMapper() { return mapperOf<IDMOrgTree>(this, "IDMOrgTree"); }

namespace {
// The source nodes whose copies are copying their parents, innermost last.
thread_local QList<TpdOrgTree *> t_copying;
} // namespace

void TpdOrgTree::CopyChildren(TPDObject *Source, const QMetaObject *TypeInfo, bool SkipLists, bool AsNew)
{
    auto *source = qobject_cast<TpdOrgTree *>(Source);
    // Each copy copies its parent in turn: meeting a node on the way again
    // means the source's parents run in a circle.
    if (source && source->HasID())
        for (int i = 0; i < t_copying.size(); ++i)
            if (t_copying.at(i)->GetID() == source->GetID()) {
                QStringList names;
                for (int j = i; j < t_copying.size(); ++j)
                    names << TreeRecordName(t_copying.at(j));
                RaiseTreeCycle(names << TreeRecordName(source));
            }
    // The parent of a root is an empty node; copied into, it would take the
    // copy's lines (a change, however equal) and be saved as a new nameless
    // root above the copy.
    TpdOrgTree *parent = Parent();
    const bool skipped = parent->SkipCopy;
    // A skip set earlier is kept; otherwise the parent is skipped just when the source node has no
    // saved parent of its own.
    parent->SkipCopy = skipped || (source && !source->Parent()->HasID());
    t_copying << source;
    struct Restore
    {
        TpdOrgTree *node;
        bool skip;
        // Runs also when the base copy throws. The skip set above is meant for this one copy, and
        // a node left in t_copying would make a later copy of it look like a circle.
        ~Restore()
        {
            node->SkipCopy = skip;
            t_copying.removeLast();
        }
    } restore{parent, skipped};
    TPDObject::CopyChildren(Source, TypeInfo, SkipLists, AsNew);
}

TpdOrgTreeList *TpdOrgTree::Children()
{
    if (!m_children)
        m_children = TpdOrgTreeList::CreateByParent(this, this);
    return m_children;
}

TpdOrgList *TpdOrgTree::Orgs()
{
    // Read with the identifier held at the first call and cached; later calls return the same
    // list.
    if (!m_orgs)
        m_orgs = static_cast<TpdOrgList *>(CreateBySQLScript(&TpdOrgList::staticMetaObject, this,
                                                             &TpdOrg::staticMetaObject, QStringLiteral("CreateByTreeId"),
                                                             QStringLiteral("TreeID"), GetID()));
    return m_orgs;
}

bool TpdOrgTree::LoadByKodValue(const QVariant &Value)
{
    TreeMapper()->SelectByName(Value.toString());
    return DMObject()->Fetch(this);
}

TpdOrgTree *TpdOrgTree::CreateRoot(TFWObject *AOwner)
{
    std::unique_ptr<TpdOrgTree> n(new TpdOrgTree(AOwner));
    n->TreeMapper()->SelectRoot();
    // The result of Fetch is not tested: without a root the caller still gets an object, but one
    // without an identifier, and has to test HasID() as TpdOrg::CopyChildren does. The smart
    // pointer frees the node if the mapper throws.
    n->DMObject()->Fetch(n.get());
    return n.release();
}

TpdOrgTree *TpdOrgTree::CreateByCode(TFWObject *AOwner, int Code)
{
    std::unique_ptr<TpdOrgTree> n(new TpdOrgTree(AOwner));
    n->TreeMapper()->SelectByCode(Code);
    n->DMObject()->Fetch(n.get());
    return n.release();
}

TpdOrgTreeList *TpdOrgTreeList::CreateByParent(TFWObject *AOwner, TpdOrgTree *Node)
{
    return TPDListCreate<TpdOrgTreeList>::Opened<IDMOrgTree>(AOwner, "IDMOrgTree",
                                                             [&](IDMOrgTree *dm) { dm->SelectChildren(IDOf(Node)); });
}

// ---- links

TpdOrg *TpdOrgTreeRef::owningOrg() const
{
    // Finds an organisation only for a link in a list created under one, as TreeRefs() does. For a
    // list created under the session, as in TpdOrg::Delete, the result is null and the link's own
    // stored identifier counts.
    auto *list = qobject_cast<TpdOrgTreeRefList *>(TFWObject::Parent());
    return list ? qobject_cast<TpdOrg *>(list->Parent()) : nullptr;
}

TpdOrg *TpdOrgTreeRef::Org()
{
    if (TpdOrg *own = owningOrg())
        return own;
    return GetLinkedObject(m_org.Ptr(), m_orgID);
}

qint64 TpdOrgTreeRef::OrgID() const
{
    if (TpdOrg *own = owningOrg())
        return own->GetID();
    return m_org.Get() ? m_org.Get()->GetID() : m_orgID;
}

void TpdOrgTreeRef::SetOrgID(qint64 Value)
{
    // While the link sits in an organisation's own list, Org() and OrgID() go on answering with
    // that owner, whatever is set here.
    m_orgID = OrgID();
    SetLinkedID(m_orgID, m_org.Ptr(), Value);
}

void TpdOrgTreeRef::SetTreeID(qint64 Value)
{
    m_treeID = TreeID();
    SetLinkedID(m_treeID, m_tree.Ptr(), Value);
}

void TpdOrgTreeRef::GetKodValue(QVariant &Value) const
{
    // Org() may load the linked organisation and so is not const. The order of the pair,
    // organisation code and then node name, is the one LoadByKodValue reads back.
    auto *self = const_cast<TpdOrgTreeRef *>(this);
    Value = QVariantList{self->Org()->Kod(), self->OrgTreeName()};
}

bool TpdOrgTreeRef::LoadByKodValue(const QVariant &Value)
{
    const QVariantList pair = Value.toList();
    mapperOf<IDMOrgTreeRef>(this, "IDMOrgTreeRef")->SelectByOrgKodAndNodeName(pair.value(0).toString(),
                                                                               pair.value(1).toString());
    return DMObject()->Fetch(this);
}

TpdOrgTreeRefList *TpdOrgTreeRefList::CreateByOrg(TFWObject *AOwner, TObjectID OrgID)
{
    return TPDListCreate<TpdOrgTreeRefList>::Opened<IDMOrgTreeRef>(AOwner, "IDMOrgTreeRef",
                                                                   [&](IDMOrgTreeRef *dm) { dm->SelectByOrg(OrgID); });
}

// ---- organisations

IDMOrg *TpdOrg::OrgMapper() { return mapperOf<IDMOrg>(this, "IDMOrg"); }

void TpdOrg::SetName(const QString &Value)
{
    if (m_name == Value)
        return;
    if (ReloadByKod(Value))
        return;
    // The text is trimmed before the case change, so " abc " is held as "ABC"; the comparison and
    // the lookup above work with the text as it was given.
    m_name = upperWin1251(trimControls(Value));
    SetModified(true);
}

TpdOrgTreeRefList *TpdOrg::TreeRefs()
{
    if (!m_treeRefs)
        m_treeRefs = TpdOrgTreeRefList::CreateByOrg(this, GetID());
    return m_treeRefs;
}

TpdOrgParamsValuesList *TpdOrg::CreateParamsValues(TFWObject *AOwner, TObjectID OrgID)
{
    auto *values = TPDListCreate<TpdOrgParamsValuesList>::ByFilterValues(AOwner, QStringLiteral("OrgID"), OrgID);
    // Values of a closed parameter are left out (not deleted).
    for (int i = values->Count() - 1; i >= 0; --i)
        if (values->Items(i)->OrgParams()->FlClose() == 1)
            delete values->Items(i);
    return values;
}

TpdOrgParamsValuesList *TpdOrg::ParamsValues()
{
    if (!m_paramsValues)
        m_paramsValues = CreateParamsValues(this, GetID());
    return m_paramsValues;
}

QString TpdOrg::ParamValue(const QString &Code)
{
    TpdOrgParamsValuesList *values = ParamsValues();
    // Locate also makes the found row the current one, which Current() then returns. The code is
    // searched in upper case, and a code without a row gives an empty text.
    if (!values->Locate(QStringLiteral("OrgParams.Kod"), Code.toUpper()))
        return QString();
    return values->Current()->Fvalue();
}

void TpdOrg::SetParamValue(const QString &Code, const QString &Value)
{
    if (!IsIdle())
        return;
    TpdOrgParamsValuesList *values = ParamsValues();
    // Changes just the row in the cached list and does not save it; a code without a row is passed
    // over and no row is added.
    if (values->Locate(QStringLiteral("OrgParams.Kod"), Code.toUpper()))
        values->Current()->SetFvalue(Value);
}

bool TpdOrg::LoadByKod(const QString &Kod)
{
    NsiMapper()->SelectByKod(Kod);
    return DMObject()->Fetch(this);
}

bool TpdOrg::LoadByName(const QString &Name)
{
    OrgMapper()->SelectByName(Name);
    return DMObject()->Fetch(this);
}

TpdOrg *TpdOrg::CreateByKod(TFWObject *AOwner, const QString &Kod)
{
    std::unique_ptr<TpdOrg> o(new TpdOrg(AOwner));
    // An unknown code gives an object without an identifier, not a null pointer.
    o->LoadByKod(Kod);
    return o.release();
}

bool TpdOrg::IsNameUnique(TDMSession *Session, const QString &Name, TObjectID ExceptID)
{
    auto *dm = dynamic_cast<IDMOrg *>(Session->GetDMObject(&TpdOrg::staticMetaObject));
    if (!dm)
        throw EVeltraError(QStringLiteral("TpdOrg: the mapper has no IDMOrg"));
    return dm->IsNameUnique(Name, ExceptID);
}

bool TpdOrg::LoadByKodValue(const QVariant &Value)
{
    QVariantList pair = Value.toList();
    // A single value stands for both parts: "ABC" becomes the pair ("ABC", "ABC"), is looked up as
    // a name first and, if no organisation has that name, as a code.
    if (Value.typeId() != QMetaType::QVariantList)
        pair = {Value, Value};
    return LoadByName(pair.value(0).toString()) || LoadByKod(pair.value(1).toString());
}

bool TpdOrg::GetPropertyCaption(const QString &PropName, QString &Caption) const
{
    static const TPropCaptions captions = {{QStringLiteral("Name"), QStringLiteral("Название")},
                                           {QStringLiteral("CountryID"), QStringLiteral("ID страны")},
                                           {QStringLiteral("CountryName"), QStringLiteral("Страна")}};
    return FindPropCaption(captions, PropName, Caption) || TpdBaseNsi::GetPropertyCaption(PropName, Caption);
}

TpdOrgBankAccList *TpdOrg::BankAccs()
{
    if (!m_bankAccs)
        m_bankAccs = TpdOrgBankAccList::CreateByOrgId(Session(), GetID());
    return m_bankAccs;
}

TpdPeopleList *TpdOrg::PeopleList()
{
    if (!m_peopleList)
        m_peopleList = TPDListCreate<TpdPeopleList>::ByFilterValues(Session(), QStringLiteral("OrgID"), GetID());
    return m_peopleList;
}

TpdOrg::~TpdOrg()
{
    // Both lists were created with the session as their owner, unlike the links and parameter
    // values created under this object, so they are freed here. If a list was never asked for, its
    // pointer is null and the delete does nothing.
    delete m_bankAccs;
    delete m_peopleList;
}

void TpdOrg::Delete()
{
    if (!HasID()) {
        TPDObject::Delete();
        return;
    }
    // Asked first, so that a refusal leaves everything in place.
    if (!ConfirmDeleteImported(Session(), DMObjectInstance()->TableName(), TpdSysExportFrom::rtRefBook, false, GetID()))
        return;
    // Links, bank accounts and parameter values go before the organisation's own row, since they
    // refer to it by its identifier.
    std::unique_ptr<TpdOrgTreeRefList> links(TpdOrgTreeRefList::CreateByOrg(Session(), GetID()));
    links->DeleteAll();
    BankAccs()->DeleteAll();
    // Read afresh and not through ParamsValues(), which leaves out the values of closed
    // parameters; those rows would otherwise stay behind with no organisation.
    std::unique_ptr<TpdOrgParamsValuesList> values(
        TPDListCreate<TpdOrgParamsValuesList>::ByFilterValues(Session(), QStringLiteral("OrgID"), GetID()));
    values->DeleteAll();
    TPDObject::Delete();
}

void TpdOrg::CopyChildren(TPDObject *Source, const QMetaObject *TypeInfo, bool SkipLists, bool AsNew)
{
    TpdBaseNsi::CopyChildren(Source, TypeInfo, SkipLists, AsNew);
    auto *source = qobject_cast<TpdOrg *>(Source);
    if (!source)
        return;
    // The root of the source's tree decides where the organisation is filed in the target, so the
    // copy cannot go on without one.
    std::unique_ptr<TpdOrgTree> root(TpdOrgTree::CreateRoot(Source->Session()));
    if (!root->HasID())
        raiseError(QStringLiteral("Не найден корневой узел. \nОбратитесь к администратору."));
    // The direction follows from the source: an organisation that lives in the main session is
    // being exported, any other is being imported.
    const bool exporting = Source->Session() == MainSession();
    std::unique_ptr<TpdOrgTree> node;
    if (exporting) {
        node.reset(new TpdOrgTree(Session()));
        node->CopyFrom(root.get(), true, AsNew);
        node->Save();
    } else {
        // Import looks for a target node with the root's code and keeps it as it is when found;
        // the source root is copied just when there is none. Export copies and saves the root on
        // each call.
        node.reset(TpdOrgTree::CreateByCode(Session(), root->Code()));
        if (!node->HasID()) {
            node->CopyFrom(root.get(), true, false);
            node->Save();
        }
    }
    // The organisation has to be saved before the link and the values below, which store its
    // identifier.
    SaveKeepModified();
    std::unique_ptr<TPDObject> link(TPDObject::CreateByFilterValues(
        &TpdOrgTreeRef::staticMetaObject, Session(), QStringLiteral("OrgID;TreeID"), QVariantList{GetID(), node->GetID()}));
    // An existing link between this organisation and the node is reused, so a repeated copy does
    // not add a second one.
    if (!link->HasID()) {
        auto *l = static_cast<TpdOrgTreeRef *>(link.get());
        l->SetOrgID(GetID());
        l->SetTreeID(node->GetID());
        l->Save();
    }
    // Export takes the values the source's root asks for; import takes them
    // all and asks them for the target node too.
    QSet<TObjectID> asked;
    if (exporting) {
        std::unique_ptr<TpdOrgParamsAndTreeList> config(TPDListCreate<TpdOrgParamsAndTreeList>::ByFilterValues(
            Source->Session(), QStringLiteral("OrgTreeID"), root->GetID()));
        for (int i = 0; i < config->Count(); ++i)
            asked.insert(config->Items(i)->OrgParamsID());
    }
    // This list has no values of closed parameters, so those are not copied in either direction.
    TpdOrgParamsValuesList *values = source->ParamsValues();
    for (int i = 0; i < values->Count(); ++i) {
        TpdOrgParamsValues *v = values->Items(i);
        // If the root asks for parameters 3 and 5, a value of parameter 4 is passed over on
        // export. The set stays empty on import and is not consulted there.
        if (exporting && !asked.contains(v->OrgParamsID()))
            continue;
        std::unique_ptr<TpdOrgParamsValues> copy(new TpdOrgParamsValues(Session()));
        copy->CopyFrom(v, true, AsNew);
        // Set after CopyFrom, so that the value belongs to this organisation whatever the source
        // row held.
        copy->SetOrgID(GetID());
        copy->Save();
        if (exporting)
            continue;
        // Uses the parameter identifier of the copy, not of the source value, because the row is
        // sought and written in the target session. A pair that is there already is left alone.
        std::unique_ptr<TPDObject> row(TPDObject::CreateByFilterValues(
            &TpdOrgParamsAndTree::staticMetaObject, Session(), QStringLiteral("OrgParamsID;OrgTreeID"),
            QVariantList{copy->OrgParamsID(), node->GetID()}));
        if (!row->HasID()) {
            auto *r = static_cast<TpdOrgParamsAndTree *>(row.get());
            r->SetOrgParamsID(copy->OrgParamsID());
            r->SetOrgTreeID(node->GetID());
            r->Save();
        }
    }
}

TpdOrgList *TpdOrgList::CreateByTree(TFWObject *AOwner, TpdOrgTree *Node)
{
    // The node itself goes to the mapper, not its identifier as in CreateByParent, so what a null
    // Node selects is up to SelectByTree.
    return TPDListCreate<TpdOrgList>::Opened<IDMOrg>(AOwner, "IDMOrg", [&](IDMOrg *dm) { dm->SelectByTree(Node); });
}

TpdOrgList *TpdOrgList::CreateByPdrId(TFWObject *AOwner, TObjectID PdrID)
{
    return TPDListCreate<TpdOrgList>::Opened<IDMOrg>(AOwner, "IDMOrg", [&](IDMOrg *dm) { dm->SelectWithPdr(PdrID); });
}
