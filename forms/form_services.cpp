/*
 * Turns a reference book number into a tree node, the node into a window class, and the class into
 * a chooser window that yields a key value. The functions that choose into a dataset field put a
 * shared step on top: preselect the field's value, write the choice back, then refresh the record.
 * A second group builds select statements from the key field and table name of a class's mapper
 * and feeds the rows to a callback. Filters and field lists are joined into the SQL as they stand,
 * so they must already be valid SQL fragments.
 */
#include "form_services.h"
#include "form_messages.h"
#include "form_registry.h"
#include "fw_dm_object.h"
#include "fw_sql_object.h"
#include "sys_rights.h"
#include "sys_tree.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QSqlError>
#include <QSqlQuery>

namespace {

// Depth-first search that tests a node before its children. An empty FilterName accepts any
// filter, so with two nodes numbered 7, filtered "A" and then "B", a search without a filter stops
// at "A" while a search for "B" passes on. A null Node gives null, which also covers a tree
// without a root.
TpdTree *findNodeFrom(TpdTree *Node, int Num, const QString &FilterName)
{
    if (!Node)
        return nullptr;
    if (Node->Num() == Num && (FilterName.isEmpty() || Node->FilterName() == FilterName))
        return Node;
    TpdTreeList *children = Node->Children();
    for (int i = 0; i < children->Count(); ++i)
        if (TpdTree *found = findNodeFrom(children->Items(i), Num, FilterName))
            return found;
    return nullptr;
}

// An unknown class name throws here, before any SQL text is built. Session is dereferenced at
// once, so it must not be null.
TDMObject *mapperOf(TDMSession *Session, const QString &PDClassName)
{
    const QMetaObject *cls = FindPDClass(PDClassName);
    if (!cls)
        throw EVeltraError(QStringLiteral("Класс %1 не найден").arg(PDClassName));
    return Session->GetDMObject(cls);
}

// Splitting an empty QString yields a list with one empty entry, not an empty list; without this
// test an empty field list would count as one field and leave a stray comma in the SQL. Empty
// entries between separators are kept, so positions in parallel lists still match.
QStringList splitList(const QString &Text, QChar Separator)
{
    return Text.isEmpty() ? QStringList() : Text.split(Separator);
}

// The leading space lets the clause follow the table alias directly, as LookupEditListSQL relies
// on. An empty filter adds nothing, not a bare "where".
QString whereClause(const QString &Filter)
{
    return Filter.isEmpty() ? QString() : QStringLiteral(" where ") + Filter;
}

} // namespace

TpdTree *FindRefBookNode(int Num, const QString &FilterName) { return findNodeFrom(LoginContext().Root, Num, FilterName); }

bool ChooseFromRefBook(const QString &KeyField, QVariant &Value, int RefBookNum, int ListMode, const QVariant &ModeValue,
                       bool ReadOnly, bool MultiSelect, const QString &Caption, bool AutoCommit, QObject *FilterObject,
                       const QString &Filter, const QString &NodeFilterName)
{
    // The lookup takes NodeFilterName, the filter of the tree node; Filter is a different thing
    // and travels on to the list window as a condition.
    TpdTree *node = FindRefBookNode(RefBookNum, NodeFilterName);
    if (!node)
        raiseError(SharedMessage(TSharedMessage::RefBookNotAvailable) + QString::number(RefBookNum));
    // A book whose window is missing says so rather than leave the user's command without an answer.
    if (!GetTreeNodeFormClass(node))
        FormClassNotFound(node->Form());
    return ChooseFromRefBookNode(KeyField, Value, node, ListMode, ModeValue, ReadOnly, MultiSelect, Caption, AutoCommit,
                                 FilterObject, Filter);
}

bool ChooseFromRefBookNode(const QString &KeyField, QVariant &Value, TpdTree *Tree, int ListMode,
                           const QVariant &ModeValue, bool ReadOnly, bool MultiSelect, const QString &Caption,
                           bool AutoCommit, QObject *Owner, const QString &Filter)
{
    const TFormClass *cls = GetTreeNodeFormClass(Tree);
    if (!cls)
        return false;
    // Passes a null Session, and the caller's Owner ends up as the request's FilterObject.
    return ChooseFromFormClass(cls, KeyField, Value, Tree, ListMode, ModeValue, Caption, ReadOnly, MultiSelect, Filter,
                               nullptr, AutoCommit, Owner);
}

bool ChooseFromFormClass(const TFormClass *FormClass, const QString &KeyField, QVariant &Value, TpdTree *Tree,
                         int ListMode, const QVariant &ModeValue, const QString &Caption, bool ReadOnly,
                         bool MultiSelect, const QString &Filter, TDMSession *Session, bool AutoCommit,
                         QObject *Owner)
{
    // Turned down before any window is shown and with Value untouched. The test for Choose matters
    // because the callback below calls it without looking again.
    if (!FormClass || !FormClass->Choose
        || !(FormClass->InheritsFrom("TFormBaseDBGrid") || FormClass->InheritsFrom("TFormBaseCxGrid")))
        return false;
    // Two descriptions of the same choice are built: r is the working request for the window
    // itself, c tells the Ui service what is being asked. The tree pointer, session, owner and
    // AutoCommit are in r only, so an answer given without the callback does not see them.
    TChooseRequest r;
    r.KeyField = KeyField;
    r.Value = Value;
    r.ListMode = ListMode;
    r.ModeValue = ModeValue;
    r.ReadOnly = ReadOnly;
    r.MultiSelect = MultiSelect;
    r.Caption = Caption;
    r.AutoCommit = AutoCommit;
    // Kept through a QPointer, so an owner destroyed while the request is alive reads as null, not
    // as a dangling pointer.
    r.FilterObject = Owner;
    r.Filter = Filter;
    r.Tree = Tree;
    r.Session = Session;
    UiRefBookChoice c;
    c.form = FormClass->ClassName();
    // Without a tree node the book number is 0, the number that the choosers into a field treat as
    // no book.
    c.book = Tree ? int(Tree->Num()) : 0;
    c.keyField = KeyField;
    c.caption = Caption;
    c.listMode = ListMode;
    c.modeValue = ModeValue;
    c.filter = Filter;
    c.readOnly = ReadOnly;
    c.multiSelect = MultiSelect;
    // A working copy, so that a cancelled or empty choice leaves the caller's Value as it was.
    QVariant chosen = Value;
    // The callback holds r and FormClass by reference, so it may run only during this call and
    // must not be stored. Result is assigned only after Choose has returned true.
    const bool ok = Ui().chooseRecord(c, chosen, [&](QVariant &Result) {
        if (!FormClass->Choose(r))
            return false;
        Result = r.Value;
        return true;
    });
    // OK over nothing selected counts as no choice. With MultiSelect an empty list comes back as
    // [], so the function returns false and a Value of 15 stays 15; a chosen 0 is neither null nor
    // a list and is accepted.
    const bool empty = chosen.isNull() || (chosen.typeId() == QMetaType::QVariantList && chosen.toList().isEmpty());
    if (!ok || empty)
        return false;
    Value = chosen;
    return true;
}

namespace {

// The node and window class of book RefBookNum for the choosers into a field.
const TFormClass *refBookClass(int RefBookNum, TpdTree *&Node)
{
    // Searched by number alone, so of several nodes sharing the number the first in tree order is
    // taken. Node is an output that the caller passes on to the chooser.
    Node = FindRefBookNode(RefBookNum);
    const TFormClass *cls = Node ? GetTreeNodeFormClass(Node) : nullptr;
    if (!cls)
        raiseError(QStringLiteral("Недоступен справочник №") + QString::number(RefBookNum));
    return cls;
}

// A list [12, 15] gives 12, and a plain 12 stays 12. Reading with value(0) makes an empty list
// give an invalid variant where direct indexing would go out of range.
QVariant firstOf(const QVariant &Value)
{
    return Value.typeId() == QMetaType::QVariantList ? Value.toList().value(0) : Value;
}

// The chooser into a field, the steps every variant shares. Keyed writes the
// chosen value as it is and keeps the current "ID" over a reopening.
bool chooseToField(IFormDataSource *Dataset, const TFormClass *Cls, TpdTree *Node, const QString &KeyField,
                   const QString &FieldName, const QString &RefreshField, int ListMode, const QVariant &ModeValue,
                   const QString &Caption, const QString &Filter, bool ReadOnly, bool Keyed)
{
    // Dataset is used without a test, so it must not be null, unlike in RefreshFields.
    QVariant value = Dataset->FieldValue(FieldName);
    if (!ChooseFromFormClass(Cls, KeyField, value, Node, ListMode, ModeValue, Caption, ReadOnly, false, Filter, nullptr,
                             false, nullptr))
        return false;
    // Written before the refresh, so that change handling started by the refresh already sees the
    // new value.
    Dataset->SetFieldValue(FieldName, Keyed ? value : firstOf(value));
    if (Keyed && RefreshField == QLatin1String("1")) {
        // The ID has to be read before Reopen, which may change the current row: standing on ID
        // 40, the record is reopened and then 40 is looked up again. Unlike RefreshFields, this
        // branch does not ask whether the dataset is being edited.
        const QVariant id = Dataset->FieldValue(QStringLiteral("ID"));
        Dataset->Reopen();
        Dataset->Locate(QStringLiteral("ID"), id);
    } else {
        RefreshFields(Dataset, RefreshField);
    }
    return true;
}

// Without a ModeField the result is a variant holding an empty string, which differs from the
// invalid variant that is the default mode value of ChooseFromRefBook.
QVariant modeFieldValue(IFormDataSource *Dataset, const QString &ModeField)
{
    return ModeField.isEmpty() ? QVariant(QString()) : Dataset->FieldValue(ModeField);
}

} // namespace

bool ChooseRefBookToField(IFormDataSource *Dataset, int RefBookNum, const QString &FieldName,
                          const QString &RefreshField, int ListMode, const QString &ModeField, const QString &Caption,
                          bool ReadOnly)
{
    if (RefBookNum == 0)
        return false;
    TpdTree *node = nullptr;
    const TFormClass *cls = refBookClass(RefBookNum, node);
    // Being data-bound is not enough to be shown: a class that passes here but descends from
    // neither list base makes ChooseFromFormClass return false without a message.
    if (!cls->InheritsFrom("TFormBaseDB"))
        raiseError(QStringLiteral("Некорректная форма справочника ") + cls->ClassName());
    return chooseToField(Dataset, cls, node, QStringLiteral("ID"), FieldName, RefreshField, ListMode,
                         modeFieldValue(Dataset, ModeField), Caption, QString(), ReadOnly, false);
}

void ChooseRefBookToFieldEx(IFormDataSource *Dataset, int RefBookNum, const QString &FieldName,
                            const QString &RefreshField, int ListMode, const QVariant &ModeValue,
                            const QString &Caption, bool ReadOnly)
{
    if (RefBookNum == 0)
        return;
    TpdTree *node = nullptr;
    const TFormClass *cls = refBookClass(RefBookNum, node);
    // The generic book has a node per book kind, told apart by the filter name.
    if (cls->InheritsFrom("TFormBaseNSI2")) {
        // The first lookup went by number only, to learn the window class; this one picks the node
        // of the wanted kind. For book 20 and mode value "UNIT" it needs a node with number 20 and
        // filter name "UNIT". An empty mode text matches any filter and finds the first node
        // again.
        node = FindRefBookNode(RefBookNum, ModeValue.toString());
        cls = node ? GetTreeNodeFormClass(node) : nullptr;
        if (!cls)
            raiseError(QStringLiteral("Недоступен справочник №") + QString::number(RefBookNum)
                       + QStringLiteral(" Фильтр ") + ModeValue.toString());
    }
    // The result is dropped, so the caller cannot tell a cancelled choice from a written one.
    chooseToField(Dataset, cls, node, QStringLiteral("ID"), FieldName, RefreshField, ListMode, ModeValue, Caption,
                  QString(), ReadOnly, false);
}

bool ChooseRefBookToFieldByKey(IFormDataSource *Dataset, int RefBookNum, const QString &KeyField,
                               const QString &FieldName, const QString &RefreshField, int ListMode,
                               const QString &ModeField, const QString &Caption, bool ReadOnly)
{
    if (RefBookNum == 0)
        return false;
    TpdTree *node = nullptr;
    const TFormClass *cls = refBookClass(RefBookNum, node);
    // The chooser must stand first in the condition: with the operands swapped, an empty
    // RefreshField would skip it altogether. False can therefore also mean that a value was chosen
    // and written but no refresh was asked for.
    return chooseToField(Dataset, cls, node, KeyField, FieldName, RefreshField, ListMode,
                         modeFieldValue(Dataset, ModeField), Caption, QString(), ReadOnly, true)
           && !RefreshField.isEmpty();
}

bool ChooseRefBookToFieldFiltered(IFormDataSource *Dataset, int RefBookNum, const QString &KeyField,
                                  const QString &FieldName, const QString &RefreshField, int ListMode,
                                  const QString &ModeText, const QString &Caption, const QString &Filter,
                                  bool ReadOnly)
{
    if (RefBookNum == 0)
        return false;
    TpdTree *node = nullptr;
    const TFormClass *cls = refBookClass(RefBookNum, node);
    // ModeText is itself the mode value, not the name of a field holding it. Among the choosers
    // into a field this is the one that hands a Filter to the list.
    return chooseToField(Dataset, cls, node, KeyField, FieldName, RefreshField, ListMode, ModeText, Caption, Filter,
                         ReadOnly, true)
           && !RefreshField.isEmpty();
}

TChooseRefBookToFieldProc &ChooseRefBookToFieldHook()
{
    // A local static is created on the first call, so the hook can be installed at any point of
    // start-up. It starts out empty, and calling an empty std::function throws, so callers have to
    // test it first.
    static TChooseRefBookToFieldProc hook;
    return hook;
}

TChooseRefBookToFieldProc &CxChooseRefBookToFieldHook()
{
    // A separate object from the hook above: installing one leaves the other empty.
    static TChooseRefBookToFieldProc hook;
    return hook;
}

void RefreshFields(IFormDataSource *Dataset, const QString &Fields)
{
    if (!Dataset || Fields.isEmpty() || !Dataset->IsEditing())
        return;
    // Only the whole text "1" means reopening; in "1;NAME" the "1" is taken as a field name.
    if (Fields == QLatin1String("1")) {
        Dataset->Reopen();
        return;
    }
    // "A; B;;C" gives A, B and C, and names the dataset does not have are passed over. Each value
    // is read just before it is written, so a field changed by the handling of an earlier one
    // keeps its new value.
    for (const QString &f : Fields.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString field = f.trimmed();
        if (Dataset->HasField(field))
            Dataset->SetFieldValue(field, Dataset->FieldValue(field));
    }
}

// Grouping folds equal names into one row and MAX picks the identifier that stands for them: (3,
// Steel), (8, Steel), (5, Wood) become (8, Steel), (5, Wood). The inner select gives the key and
// the name expression fixed names for the outer one. FillListFromRefBook reads the columns by
// position, so ID must stay first and the name second.
QString RefBookListSQL(TDMSession *Session, const QString &PDClassName, const QString &NameField, const QString &Filter)
{
    TDMObject *dm = mapperOf(Session, PDClassName);
    return QStringLiteral("select MAX(ID) ID, name from ( select ") + dm->KeyField() + QStringLiteral(" ID, ") + NameField
           + QStringLiteral(" Name ") + QStringLiteral(" from ") + dm->TableName() + QStringLiteral(" a ")
           + whereClause(Filter) + QStringLiteral(" ) group by name order by name ");
}

void ForEachRefBookRow(TDMSession *Session, const QString &PDClassName, const QString &SQL,
                       const std::function<void(const QSqlQuery &Row)> &Row)
{
    // The mapper leaves its dataset on the first row, as an opened dataset is.
    QSqlQuery *q = mapperOf(Session, PDClassName)->OpenSQL(SQL, QString());
    // A row that fails to arrive raises rather than ending the list early.
    auto *sql = dynamic_cast<TSQLSession *>(Session);
    // next() returns false both at the end and on a failure, so for a plain query lastError has to
    // tell the two apart. A TSQLSession advances the query through its own NextRow.
    const auto next = [&] {
        if (sql)
            return sql->NextRow(q);
        if (q->next())
            return true;
        if (q->lastError().isValid())
            raiseError(q->lastError().text());
        return false;
    };
    // Starts from the row the query already stands on; calling next() first would lose it. An
    // empty result is not on a valid row, so Row is never called.
    for (bool more = q->isValid(); more; more = next())
        Row(*q);
}

void FillListFromRefBook(TDMSession *Session, const QString &PDClassName, const QString &NameField,
                         const QString &Filter, QStringList &IDs, QStringList &Names)
{
    const QString sql = RefBookListSQL(Session, PDClassName, NameField, Filter);
    Names.clear();
    ForEachRefBookRow(Session, PDClassName, sql, [&](const QSqlQuery &q) {
        // Skips the name and its identifier together, so that entries added to both lists keep the
        // same order. Since only Names is cleared, indexes match only if the caller passes IDs
        // empty.
        if (q.value(1).isNull())
            return;
        Names.append(q.value(1).toString());
        IDs.append(QString::number(q.value(0).toLongLong()));
    });
}

// For SourceFields "CODE;TITLE" and ListFields "C;T" the inner select reads "CODE C, TITLE T" and
// the outer one picks ID, C, T. Column 2 is then C, so the first list field sets the order and the
// lists need at least one entry. Captions are only counted and do not enter the SQL.
QString LookupRowSQL(TDMSession *Session, const QString &PDClassName, const QString &SourceFields,
                     const QString &ListFields, const QString &Captions, const QString &Filter)
{
    const QStringList source = splitList(SourceFields, QLatin1Char(';'));
    const QStringList list = splitList(ListFields, QLatin1Char(';'));
    const QStringList captions = splitList(Captions, QLatin1Char(';'));
    // Also guards the loop below, which indexes list by positions of source.
    if (source.size() != list.size() || source.size() != captions.size())
        raiseError(QStringLiteral("Количество полей не совпадает"));
    TDMObject *dm = mapperOf(Session, PDClassName);
    QString sql = QStringLiteral("select ID ");
    for (const QString &f : list)
        sql += QStringLiteral(", ") + f;
    sql += QStringLiteral(" from ( select ") + dm->KeyField() + QStringLiteral(" ID ");
    for (int i = 0; i < source.size(); ++i)
        sql += QStringLiteral(", ") + source[i] + QLatin1Char(' ') + list[i];
    return sql + QStringLiteral(" from ") + dm->TableName() + QStringLiteral(" a ") + whereClause(Filter)
           + QStringLiteral(" ) order by 2 ");
}

QString LookupEditListSQL(TDMSession *Session, const QString &PDClassName, const QString &FieldList,
                          const QString &Filter)
{
    TDMObject *dm = mapperOf(Session, PDClassName);
    QString sql = QStringLiteral("select ") + dm->KeyField() + QStringLiteral(" ID");
    // Splitting at every comma does no harm to an expression with commas of its own: "nvl(A,B)" is
    // cut in two and joined again as "nvl(A, B)".
    for (const QString &f : splitList(FieldList, QLatin1Char(',')))
        sql += QStringLiteral(", ") + f.trimmed();
    return sql + QStringLiteral(" from ") + dm->TableName() + QStringLiteral(" a") + whereClause(Filter)
           + QStringLiteral(" order by 2");
}

// With Order "SORT_NO" the column is selected inside and outside, grouped and sorted by, because a
// grouped query can sort only by what it groups or aggregates. A name with two SORT_NO values
// therefore appears twice. Order goes into the select lists as well, so it has to be plain
// columns; "SORT_NO desc" would not be valid there.
QString NsiEditListSQL(TDMSession *Session, const QString &PDClassName, const QString &NameField,
                       const QString &Filter, const QString &Order)
{
    TDMObject *dm = mapperOf(Session, PDClassName);
    // Carries its own leading comma, so the same piece fits after a select list and after "group
    // by name", and vanishes when there is no Order.
    const QString order = Order.isEmpty() ? QString() : QStringLiteral(", ") + Order;
    return QStringLiteral("select MAX(ID) ID, name") + order + QStringLiteral(" from ( select ") + dm->KeyField()
           + QStringLiteral(" ID, ") + NameField + QStringLiteral(" Name ") + order + QStringLiteral(" from ")
           + dm->TableName() + QStringLiteral(" a ") + whereClause(Filter) + QStringLiteral(" ) group by name") + order
           + (Order.isEmpty() ? QStringLiteral(" order by name") : QStringLiteral(" order by ") + Order);
}
