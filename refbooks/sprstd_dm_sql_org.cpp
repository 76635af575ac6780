/*
 * Reads organisations, the tree they are filed under, the links between the two and the
 * organisations' parameters, and maps their columns to object properties. A selection usually sets
 * its parameters, adds a condition to SelectSQL() and passes the text to RunSQL, which leaves the
 * open query in DataSet(). The yes-or-no checks look only for a first row and close the query
 * themselves. The search for links by organisation code and node name first runs the other two
 * mappers, then filters by the identifiers they found.
 */
#include "sprstd_dm_sql_org.h"
#include "codepage.h"
#include <QSqlQuery>

namespace {
// The literals must stay within Latin-1: fromLatin1 turns each byte into one character, so UTF-8
// text beyond ASCII would come out garbled.
const QString S(const char *t) { return QString::fromLatin1(t); }

// Texts go in through the mapper's own column of that name, upper-cased.
void bindUpper(TSQLObjectBase *Mapper, const QString &Column, const QString &Value)
{
    // Only the value is upper-cased here, so the SQL has to compare it with upper(column). The
    // parameter is dereferenced at once, so the column name must be one the mapper knows.
    Mapper->Params().ParamByName(Column)->Value = upperWin1251(Value);
}

// " in (5, 9)" of the first column of the rows a mapper's query left open; " in (0)" for none.
QString idsOfRows(TSQLObjectBase *Mapper)
{
    QSqlQuery *rows = Mapper->DataSet();
    QStringList ids;
    // RunSQL has already placed the query on its first row, so the loop tests isValid() first and
    // moves on only after reading. Calling NextRow before the first read would lose that row.
    for (bool more = rows->isValid(); more; more = Mapper->SQLSession()->NextRow(rows))
        ids << IDToStr(rows->value(0).toLongLong());
    // The rows are used up here and nobody else will read them, so the query is closed before the
    // mapper is used again.
    rows->finish();
    // Empty brackets would be invalid SQL, so a search without hits still needs one element in its
    // list.
    return S(" in (") + (ids.isEmpty() ? S("0") : ids.join(S(", "))) + S(")");
}
} // namespace

// ---- organisations

TSQLpdOrg::TSQLpdOrg(TDMSession *Session) : TdmBaseNsi(Session, S("org"), S("org_id"))
{
    // The column names given here also serve as parameter names: SelectByName binds "Name" and
    // IsKodUnique binds "kod", matching the map below.
    const QMetaObject *c = &TpdOrg::staticMetaObject;
    MapProperty(c, S("Name"), 0, 250, QString(), S("Name"));
    MapProperty(c, S("CountryID"), 0, 0, S("COUNTRY"), S("country_id"));
    MapProperty(c, S("CityID"), 0, 0, S("CITY"), S("city_id"));
    MapProperty(c, S("ChangeTime"), 0, 0, QString(), S("Changetime"));
    MapProperty(c, S("Owner"), 0, 32, QString(), S("owner"));
    MapProperty(c, S("Kod"), 0, 500, QString(), S("kod"));
}

void TSQLpdOrg::SelectByName(const QString &Name)
{
    bindUpper(this, S("Name"), Name);
    RunSQL(SelectSQL() + S(" where upper(name)=:Name"), nullptr, S("SelectByName"));
}

void TSQLpdOrg::SelectByTree(TpdOrgTree *Node)
{
    // The links are checked in a subquery and not joined, so an organisation linked twice to the
    // node still comes back once. The key is selected a second time under the alias id.
    RunSQL(S("select org_id id, org_id, name, country_id, city_id, link_id, changetime, owner from org "
             "where org_id in (select org_id from org_tree_ref where tree_id=") +
               IDToStr(IDOf(Node)) + S(")"),
           nullptr, S("SelectByTree"));
}

bool TSQLpdOrg::anyRowAndClose()
{
    // Relies on RunSQL having stopped on the first row: a valid position means at least one match.
    // The answer has to be taken before finish(), which makes the position invalid.
    const bool found = DataSet()->isValid();
    DataSet()->finish();
    return found;
}

bool TSQLpdOrg::IsKodUnique(const QString &Kod, TObjectID ExceptID)
{
    bindUpper(this, S("kod"), Kod);
    // Excluding ExceptID keeps an organisation already stored from clashing with itself. With
    // ExceptID 12, a row 12 with the same code is ignored, while a row 15 with it makes the answer
    // false.
    RunSQL(SelectSQL() + S(" where upper(kod)=:kod and org_id<>") + IDToStr(ExceptID), nullptr, S("IsKodUnique"));
    return !anyRowAndClose();
}

bool TSQLpdOrg::IsNameUnique(const QString &Name, TObjectID ExceptID)
{
    bindUpper(this, S("Name"), Name);
    // Names are compared without regard to case, and the record's own row is left out, as for
    // codes.
    RunSQL(SelectSQL() + S(" where upper(name)=:Name and org_id<>") + IDToStr(ExceptID), nullptr, S("IsNameUnique"));
    return !anyRowAndClose();
}

void TSQLpdOrg::SelectByIDs(TPDList *List)
{
    QList<TPDObject *> items;
    // A null list is treated as an empty one, because the loop condition tests the pointer before
    // asking for the count.
    for (int i = 0; List && i < List->Count(); ++i)
        items << List->Items(i);
    const QString in = BuildIDInFilter(items, S("org_id"));
    // Without a filter text the "where" would have nothing after it, so 1=0 stands in: the
    // statement stays valid and returns no rows instead of the whole table.
    RunSQL(SelectSQL() + S(" where ") + (in.isEmpty() ? S("1=0") : in), nullptr, S("SelectByIDs"));
}

void TSQLpdOrg::SelectWithPdr(TObjectID PdrID)
{
    // PdrID 0 means no particular department and selects the organisations that have at least one.
    // For PdrID 7 the condition becomes "org_id in (select org_id from pdr where pdr_id=7)", which
    // gives the organisation of that department.
    RunSQL(SelectSQL() + S(" where org_id in (select org_id from pdr") +
               (PdrID != 0 ? S(" where pdr_id=") + IDToStr(PdrID) : QString()) + S(")"),
           nullptr, S("SelectWithPdr"));
}

// ---- the tree

TSQLpdOrgTree::TSQLpdOrgTree(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdOrgTree::staticMetaObject;
    MapProperty(c, S("Code"), 0, 0, QString(), S("Code"));
    MapProperty(c, S("Name"), 0, 250, QString(), S("Name"));
    MapProperty(c, S("Params"), 0, 0, QString(), S("Params"));
    MapProperty(c, S("ChangeTime"), 0, 0, QString(), S("Changetime"));
    MapProperty(c, S("Owner"), 0, 32, QString(), S("owner"));
    MapProperty(c, S("ParentID"), 0, 0, S("ORG_TREE"), S("parent_id"));
    // A dotted name reaches into a property that is itself an object: the column holds the
    // ValueIndex of TypeObject.
    MapProperty(c, S("TypeObject.ValueIndex"), 0, 0, QString(), S("type_object"));
    MapProperty(c, S("UserGroupsId"), 0, 0, S("user_groups"), S("user_groups_id"));
    MapProperty(c, S("SettAccount"), 0, 1, QString(), S("sett_account"));
    MapProperty(c, S("People"), 0, 1, QString(), S("People"));
    // The column can't simply be called group, which is a reserved word in SQL.
    MapProperty(c, S("Group"), 0, 1, QString(), S("fgroup"));
    MapProperty(c, S("Kod"), 0, 250, QString(), S("kod"));
}

void TSQLpdOrgTree::InternalOpenAll() { RunSQL(SelectSQL() + S(" order by id"), nullptr, S("OpenAll")); }

void TSQLpdOrgTree::SelectChildren(TObjectID NodeID)
{
    SetParamID(S("parent_id"), NodeID);
    // Children come sorted by name, whereas the roots and the full list are sorted by id.
    RunSQL(SelectSQL() + S(" where parent_id=:parent_id order by name"), nullptr, S("SelectChildren"));
}

// Roots need a statement of their own: in SQL a comparison with null is never true, so
// "parent_id=:parent_id" can't find them.
void TSQLpdOrgTree::SelectRoot() { RunSQL(SelectSQL() + S(" where parent_id is null order by id"), nullptr, S("SelectRoot")); }

void TSQLpdOrgTree::SelectByName(const QString &Name)
{
    bindUpper(this, S("Name"), Name);
    RunSQL(SelectSQL() + S(" where upper(name)=:Name"), nullptr, S("SelectByName"));
}

void TSQLpdOrgTree::SelectByCode(int Code)
{
    // Code is an int, so its digits can go straight into the text, unlike names, which are bound.
    RunSQL(SelectSQL() + S(" where code=") + QString::number(Code), nullptr, S("SelectByCode"));
}

bool TSQLpdOrgTree::TypeObjectExists(int TypeObject, TObjectID ExceptID)
{
    // The node ExceptID is left out, so a stored node can keep its own type without counting as a
    // second holder of it.
    RunSQL(SelectSQL() + S(" where type_object=") + QString::number(TypeObject) + S(" and id<>") + IDToStr(ExceptID),
           nullptr, S("TypeObjectExists"));
    const bool found = DataSet()->isValid();
    // The caller receives only the answer, so the query must be closed here after the position was
    // read.
    DataSet()->finish();
    return found;
}

// ---- links

TSQLpdOrgTreeRef::TSQLpdOrgTreeRef(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdOrgTreeRef::staticMetaObject;
    MapProperty(c, S("TreeID"), 0, 0, S("org_tree"), S("tree_id"));
    MapProperty(c, S("OrgID"), 0, 0, S("org"), S("org_id"));
    MapProperty(c, S("Owner"), 0, 250, QString(), S("Owner"));
}

void TSQLpdOrgTreeRef::SelectByNodeCode(int Code)
{
    // The join turns the node's code into its identifier. Only r.id, r.org_id and r.tree_id are
    // read, so the owner column isn't part of these rows.
    RunSQL(S("select r.id, r.org_id, r.tree_id from org_tree_ref r join org_tree t on t.id=r.tree_id where t.code=") +
               QString::number(Code),
           nullptr, S("SelectByNodeCode"));
}

void TSQLpdOrgTreeRef::SelectByOrg(TObjectID OrgID)
{
    SetParamID(S("org_id"), OrgID);
    RunSQL(SelectSQL() + S(" where org_id=:org_id"), nullptr, S("SelectByOrg"));
}

void TSQLpdOrgTreeRef::SelectByOrgKodAndNodeName(const QString &Kod, const QString &Name)
{
    // The typed texts are bound by the organisation and tree mappers; only
    // the identifiers they find reach this statement's text.
    auto *orgs = dynamic_cast<TSQLObjectBase *>(Session()->GetDMObject(&TpdOrg::staticMetaObject));
    // SelectByKod belongs to the interface IDMBaseNsi, so a cast across the class is needed to
    // call it. Neither cast is checked: the session must supply a mapper that has both types.
    dynamic_cast<IDMBaseNsi *>(orgs)->SelectByKod(Kod);
    // The identifiers are copied into text right after the search, which also closes the
    // organisation mapper's query.
    const QString orgIds = idsOfRows(orgs);
    auto *nodes = dynamic_cast<TSQLObjectBase *>(Session()->GetDMObject(&TpdOrgTree::staticMetaObject));
    dynamic_cast<IDMOrgTree *>(nodes)->SelectByName(Name);
    const QString nodeIds = idsOfRows(nodes);
    // Both lists have to match. Organisations 5 and 9 with node 3 give "org_id in (5, 9) and
    // tree_id in (3)"; if no node has the name, "tree_id in (0)" takes its place.
    RunSQL(SelectSQL() + S(" where org_id") + orgIds + S(" and tree_id") + nodeIds, nullptr,
           S("SelectByOrgKodAndNodeName"));
}

// ---- parameters, configuration rows, values

TdmOrgParams::TdmOrgParams(TDMSession *Session) : TdmBaseNsi(Session, S("org_params"), S("org_params_id"))
{
    // These properties are added to what TdmBaseNsi handles itself; the table and key names go to
    // its constructor, so no GetTableName override is needed.
    const QMetaObject *c = &TpdOrgParams::staticMetaObject;
    MapProperty(c, S("NameRus"), 0, 250, QString(), S("name_rus"));
    MapProperty(c, S("FlClose"), 0, 1, QString(), S("fl_close"));
    MapProperty(c, S("NumForKod"), 0, 0, QString(), S("num_for_kod"));
    MapProperty(c, S("Parameter"), 0, 250, QString(), S("param"));
    MapProperty(c, S("OrderNum"), 6, 18, QString(), S("order_num"));
    MapProperty(c, S("TypeEdit.ValueIndex"), 0, 2, QString(), S("type_edit"));
    MapProperty(c, S("EditParams"), 0, 500, QString(), S("edit_params"));
    MapProperty(c, S("FlReadonly"), 0, 1, QString(), S("fl_readonly"));
    MapProperty(c, S("FlComposite"), 0, 1, QString(), S("fl_composite"));
    MapProperty(c, S("CompositeParams"), 0, 250, QString(), S("comp_params"));
}

TdmOrgParamsAndTree::TdmOrgParamsAndTree(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdOrgParamsAndTree::staticMetaObject;
    MapProperty(c, S("ChangeTime"), 0, 0, QString(), S("Changetime"));
    MapProperty(c, S("Owner"), 0, 32, QString(), S("owner"));
    // Each configuration row pairs one parameter with one tree node through this reference and the
    // next.
    MapProperty(c, S("OrgParamsID"), 0, 0, S("ORG_PARAMS"), S("org_params_id"));
    MapProperty(c, S("OrgTreeID"), 0, 0, S("ORG_TREE"), S("org_tree_id"));
    MapProperty(c, S("FlOb"), 0, 1, QString(), S("fl_ob"));
    MapProperty(c, S("FlUniq"), 0, 18, QString(), S("fl_uniq"));
}

TdmOrgParamsValues::TdmOrgParamsValues(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdOrgParamsValues::staticMetaObject;
    MapProperty(c, S("ChangeTime"), 0, 0, QString(), S("Changetime"));
    MapProperty(c, S("Owner"), 0, 32, QString(), S("owner"));
    // A value belongs to a parameter and an organisation, not to a tree node; both references are
    // stored in the row.
    MapProperty(c, S("OrgParamsID"), 0, 0, S("ORG_PARAMS"), S("org_params_id"));
    MapProperty(c, S("OrgID"), 0, 0, S("ORG"), S("org_id"));
    MapProperty(c, S("Fvalue"), 0, 500, QString(), S("fvalue"));
    MapProperty(c, S("FvalueID"), 0, 0, QString(), S("fvalue_id"));
    MapProperty(c, S("InsertUser"), 0, 32, QString(), S("insert_user"));
    MapProperty(c, S("CommitUser"), 0, 32, QString(), S("commit_user"));
}
