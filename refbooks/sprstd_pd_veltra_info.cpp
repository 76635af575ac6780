/*
 * Builds an in-memory description of a domain class from three sources: Qt's property metadata,
 * the class's SQL mapper and, when given, an open dataset with its grid columns. The properties
 * are entered first, and the later steps find them by name to add values and captions. Nothing
 * here is saved.
 */
#include "sprstd_pd_veltra_info.h"
#include "dataset.h"
#include "fw_dm_object.h"
#include "fw_pd_list_dataset.h"
#include "fw_sql_object3.h"
#include <memory>

namespace {
// Gives the type name shown to the user: four basic types are renamed, and a pointer type loses
// its star, so "TpdOrg*" becomes "TpdOrg".
QString typeName(const QMetaObject *Class, const QMetaProperty &Prop)
{
    const QString t = PropTypeName(Class, Prop);
    static const QHash<QString, QString> names = {{QStringLiteral("int"), QStringLiteral("Integer")},
                                                  {QStringLiteral("double"), QStringLiteral("Double")},
                                                  {QStringLiteral("QString"), QStringLiteral("String")},
                                                  {QStringLiteral("bool"), QStringLiteral("Boolean")}};
    if (names.contains(t))
        return names.value(t);
    return t.endsWith(QLatin1Char('*')) ? t.chopped(1) : t;
}

// Dates are held as numbers, so without the declared type a date would be shown as a bare figure.
QString valueText(const QVariant &Value, const QString &Type)
{
    if (Type == QLatin1String("TDate"))
        return dt::dateToStr(Value.toDouble());
    if (Type == QLatin1String("TDateTime"))
        return dt::dateTimeToStr(Value.toDouble());
    return Value.toString();
}
} // namespace

TpdVeltraInfoList *TpdVeltraInfoList::CreateByPDClass(TFWObject *Owner, const QMetaObject *PDClass, TDataSet *Source,
                                                      const QList<TVeltraInfoColumn> &Columns)
{
    // The unique_ptr frees the half-built list if a later step throws; release hands it to the
    // caller.
    std::unique_ptr<TpdVeltraInfoList> l(TPDListCreate<TpdVeltraInfoList>::Empty(Owner));
    if (!PDClass)
        return l.release();
    auto *mapper = qobject_cast<TSQLObject3 *>(l->Session()->GetDMObject(PDClass, true));
    const TPDObject *prototype = PDClassPrototype(PDClass);
    QHash<QString, TpdVeltraInfo *> byName;
    int id = 0;
    // Numbers the entries from 0 in the order they are added. On a repeated name the first entry
    // stays in the index, and it alone receives the dataset value and the grid caption.
    auto add = [&](const QString &Name) {
        TpdVeltraInfo *e = l->New();
        e->SetID(id++);
        e->Name = Name;
        e->SetModified(false);
        if (!byName.contains(Name))
            byName.insert(Name, e);
        return e;
    };
    // Starts after QObject's own properties, so objectName is left out.
    for (int i = QObject::staticMetaObject.propertyCount(); i < PDClass->propertyCount(); ++i) {
        const QMetaProperty p = PDClass->property(i);
        TpdVeltraInfo *e = add(QString::fromLatin1(p.name()));
        prototype->GetPropertyCaption(e->Name, e->Info);
        e->PropType = typeName(PDClass, p);
        e->PropClass = p.metaType().flags() & QMetaType::PointerToQObject;
        // Without a TSQLObject3 mapper the column and table stay empty. Names are matched here
        // regardless of letter case, unlike in byName, and the first matching parameter wins.
        if (mapper)
            for (int k = 0; k < mapper->Params().Count(); ++k) {
                const TSQLParam *param = mapper->Params().Items(k);
                if (param->PropertyName.toUpper() == e->Name.toUpper()) {
                    e->DBName = param->Name;
                    e->DBTableName = param->RefTable;
                    break;
                }
            }
    }
    if (Source && Source->Active() && !Source->IsEmpty()) {
        for (int f = 0; f < Source->FieldCount(); ++f) {
            const TField *field = Source->Fields(f);
            TpdVeltraInfo *e = byName.value(field->FieldName());
            // A field that matches no property gets an entry of its own, marked as coming from the
            // dataset.
            if (!e) {
                e = add(field->FieldName());
                e->IsDataset = true;
            }
            e->FoundInForm = true;
            if (!field->IsNull())
                e->PropValue = field->AsString();
        }
        // Owns an object loaded here by its ID; one taken from a TPDListDataset is only borrowed.
        // It has to outlive the loop that reads its properties.
        std::unique_ptr<TPDObject> loaded;
        TPDObject *current = nullptr;
        if (auto *objects = qobject_cast<TPDListDataset *>(Source)) {
            current = objects->CurrentObject();
        } else if (const TField *key = Source->FindField(QStringLiteral("ID"))) {
            loaded.reset(TPDObject::CreateById(PDClass, l->Session(), key->AsLargeInt()));
            current = loaded.get();
        }
        for (int i = 0; current && i < l->Count(); ++i) {
            TpdVeltraInfo *e = l->Items(i);
            // Fills only what the dataset left blank: dataset-only fields have no property to
            // read, object links have no plain text, and a value already shown is kept.
            if (e->IsDataset || e->PropClass || !e->PropValue.isEmpty())
                continue;
            const QVariant v = current->property(e->Name.toLatin1().constData());
            if (!v.isNull())
                e->PropValue = valueText(v, e->PropType);
        }
    }
    for (const TVeltraInfoColumn &c : Columns)
        if (TpdVeltraInfo *e = byName.value(c.FieldName)) {
            e->GridColumn = c.Caption;
            e->GridBand = c.Band;
        }
    return l.release();
}
