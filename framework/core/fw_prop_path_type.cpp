/*
 * Walks a dotted property path such as "Org.Name" through Qt's meta-objects, class by class, and
 * turns its last property into a dataset field type without needing an object.
 */
#include "fw_prop_path_type.h"
#include <QMetaProperty>
#include <QStringList>

FieldType PropPathFieldType(const QMetaObject *Cls, const QString &Path, FieldType Fallback)
{
    const QStringList parts = Path.split(QLatin1Char('.'));
    for (int i = 0; Cls && i < parts.size(); ++i) {
        int index = Cls->indexOfProperty(parts.at(i).toLatin1().constData());
        // The datasets find properties in any letter case.
        for (int k = 0; index < 0 && k < Cls->propertyCount(); ++k)
            if (QString::fromLatin1(Cls->property(k).name()).compare(parts.at(i), Qt::CaseInsensitive) == 0)
                index = k;
        if (index < 0)
            return Fallback;
        const QMetaProperty p = Cls->property(index);
        if (i < parts.size() - 1) {
            // A plain property such as an int has no meta-object, so Cls turns null, the loop ends
            // and the caller gets Fallback.
            Cls = p.metaType().metaObject();
            continue;
        }
        // Asked before the switch because dates are doubles and would come out as Float:
        // ChangeTime, marked "TDateTime", gives DateTime.
        const int info = Cls->indexOfClassInfo(QByteArray("Type.") + p.name());
        if (info >= 0) {
            const QByteArray kind = Cls->classInfo(info).value();
            return kind == "TDate" ? FieldType::Date : kind == "TTime" ? FieldType::Time : FieldType::DateTime;
        }
        switch (p.metaType().id()) {
        case QMetaType::Int: return FieldType::Integer;
        case QMetaType::LongLong: return FieldType::LargeInt;
        case QMetaType::Double: return FieldType::Float;
        case QMetaType::Bool: return FieldType::Boolean;
        case QMetaType::QString: return FieldType::String;
        default: return Fallback;
        }
    }
    return Fallback;
}
