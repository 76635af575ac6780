#include "form_services.h"
#include "form_messages.h"
#include "form_registry.h"
#include "fw_dm_object.h"
#include "fw_sql_object.h"
#include "sys_rights.h"
#include "sys_tree.h"
#include "veltra_error.h"
#include <QSqlError>
#include <QSqlQuery>

namespace {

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

TDMObject *mapperOf(TDMSession *Session, const QString &PDClassName)
{
    const QMetaObject *cls = FindPDClass(PDClassName);
    if (!cls)
        throw EVeltraError(QStringLiteral("Класс %1 не найден").arg(PDClassName));
    return Session->GetDMObject(cls);
}

QStringList splitList(const QString &Text, QChar Separator)
{
    return Text.isEmpty() ? QStringList() : Text.split(Separator);
}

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
    TpdTree *node = FindRefBookNode(RefBookNum, NodeFilterName);
    if (!node)
        raiseError(SharedMessage(TSharedMessage::RefBookNotAvailable) + QString::number(RefBookNum));
    const TFormClass *cls = GetTreeNodeFormClass(node);
    if (!cls)
        FormClassNotFound(node->Form());
    if (!cls->Choose)
        throw EVeltraError(cls->ClassName() + QStringLiteral(".Choose is not supported"));
    TChooseRequest r;
    r.KeyField = KeyField;
    r.Value = Value;
    r.ListMode = ListMode;
    r.ModeValue = ModeValue;
    r.ReadOnly = ReadOnly;
    r.MultiSelect = MultiSelect;
    r.Caption = Caption;
    r.AutoCommit = AutoCommit;
    r.FilterObject = FilterObject;
    r.Filter = Filter;
    r.Tree = node;
    if (!cls->Choose(r))
        return false;
    const bool empty = r.Value.isNull() || (r.Value.typeId() == QMetaType::QVariantList && r.Value.toList().isEmpty());
    if (empty)
        return false;
    Value = r.Value;
    return true;
}

bool ChooseRefBookToField(IFormDataSource *Dataset, int RefBookNum, const QString &FieldName,
                          const QString &RefreshField, int ListMode, const QString &ModeField, const QString &Caption,
                          bool ReadOnly)
{
    if (!FindRefBookNode(RefBookNum))
        raiseError(QStringLiteral("Недоступен справочник №") + QString::number(RefBookNum));
    QVariant value = Dataset->FieldValue(FieldName);
    if (!ChooseFromRefBook(QStringLiteral("ID"), value, RefBookNum, ListMode,
                           ModeField.isEmpty() ? QVariant() : QVariant(ModeField), ReadOnly, false, Caption))
        return false;
    Dataset->SetFieldValue(FieldName, value);
    RefreshFields(Dataset, RefreshField);
    return true;
}

TChooseRefBookToFieldProc &ChooseRefBookToFieldHook()
{
    static TChooseRefBookToFieldProc hook;
    return hook;
}

TChooseRefBookToFieldProc &CxChooseRefBookToFieldHook()
{
    static TChooseRefBookToFieldProc hook;
    return hook;
}

void RefreshFields(IFormDataSource *Dataset, const QString &Fields)
{
    if (!Dataset || Fields.isEmpty() || !Dataset->IsEditing())
        return;
    if (Fields == QLatin1String("1")) {
        Dataset->Reopen();
        return;
    }
    for (const QString &f : Fields.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString field = f.trimmed();
        if (Dataset->HasField(field))
            Dataset->SetFieldValue(field, Dataset->FieldValue(field));
    }
}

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
    const auto next = [&] {
        if (sql)
            return sql->NextRow(q);
        if (q->next())
            return true;
        if (q->lastError().isValid())
            raiseError(q->lastError().text());
        return false;
    };
    for (bool more = q->isValid(); more; more = next())
        Row(*q);
}

void FillRefBookList(TDMSession *Session, const QString &PDClassName, const QString &NameField, const QString &Filter,
                     QStringList &IDList, QStringList &NameList)
{
    const QString sql = RefBookListSQL(Session, PDClassName, NameField, Filter);
    NameList.clear();
    IDList.clear();
    ForEachRefBookRow(Session, PDClassName, sql, [&](const QSqlQuery &q) {
        if (q.value(1).isNull())
            return;
        NameList.append(q.value(1).toString());
        IDList.append(QString::number(q.value(0).toLongLong()));
    });
}

QString LookupRowSQL(TDMSession *Session, const QString &PDClassName, const QString &SourceFields,
                     const QString &ListFields, const QString &Captions, const QString &Filter)
{
    const QStringList source = splitList(SourceFields, QLatin1Char(';'));
    const QStringList list = splitList(ListFields, QLatin1Char(';'));
    const QStringList captions = splitList(Captions, QLatin1Char(';'));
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
    for (const QString &f : splitList(FieldList, QLatin1Char(',')))
        sql += QStringLiteral(", ") + f.trimmed();
    return sql + QStringLiteral(" from ") + dm->TableName() + QStringLiteral(" a") + whereClause(Filter)
           + QStringLiteral(" order by 2");
}

QString NsiEditListSQL(TDMSession *Session, const QString &PDClassName, const QString &NameField,
                       const QString &Filter, const QString &Order)
{
    QString sql = RefBookListSQL(Session, PDClassName, NameField, Filter);
    if (!Order.isEmpty())
        sql.replace(QStringLiteral(" order by name "), QStringLiteral(" order by ") + Order + QLatin1Char(' '));
    return sql;
}
