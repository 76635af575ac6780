/*
 * Presents one domain object to the editing controls through property paths. Writes go through
 * Post(), which changes the object and then emits Changed with the control that made the change,
 * while loading or reopening emits it with null so that each control reloads. The object is not
 * owned: the QPointer turns null when it is destroyed, and reads then give empty values.
 */
#include "form_binder.h"
#include "fw_pd_object.h"
#include "veltra_error.h"

TFormBinder::TFormBinder(QObject *Parent) : QObject(Parent) {}

void TFormBinder::SetObject(TPDObject *Obj)
{
    m_object = Obj;
    emit Changed(nullptr);
}

void TFormBinder::SetEditing(bool On)
{
    // Listeners hear only real changes of state.
    if (m_editing == On)
        return;
    m_editing = On;
    emit EditingChanged(On);
}

bool TFormBinder::HasField(const QString &Field) const
{
    QVariant v;
    return m_object && GetPropPathValue(m_object, Field, v);
}

QVariant TFormBinder::FieldValue(const QString &Field) const
{
    return m_object ? PropPathValue(m_object, Field) : QVariant();
}

void TFormBinder::SetFieldValue(const QString &Field, const QVariant &Value) { Post(nullptr, Field, Value); }

void TFormBinder::Post(QObject *Source, const QString &Field, const QVariant &Value)
{
    if (!m_object)
        return;
    // A refused write raises before Changed is emitted, so the controls are not told of a change
    // that did not happen.
    if (!SetPropPathValue(m_object, Field, Value))
        raiseError(QStringLiteral("Поле %1 не может быть изменено").arg(Field));
    emit Changed(Source);
}

void TFormBinder::Reopen() { emit Changed(nullptr); }

TFieldKind TFormBinder::FieldKind(const QString &Field) const
{
    if (!m_object)
        return TFieldKind::Unknown;
    // The class that declares the last property of the path knows its kind.
    const QStringList parts = Field.split(QLatin1Char('.'));
    const QMetaObject *m = m_object->metaObject();
    QObject *o = m_object;
    // For "Org.Name" the loop runs once and steps from the record to its Org object, whose class
    // then describes Name. An empty link on the way leaves m null and gives Unknown.
    for (int i = 0; i < parts.size() - 1 && o; ++i) {
        o = VariantObject(o->property(parts.at(i).toLatin1().constData()));
        m = o ? o->metaObject() : nullptr;
    }
    if (!m)
        return TFieldKind::Unknown;
    const int idx = m->indexOfProperty(parts.last().toLatin1().constData());
    if (idx < 0)
        return TFieldKind::Unknown;
    const QMetaProperty p = m->property(idx);
    // Dates and times are recognised by declared type name first, as the switch below has no case
    // for them.
    const QString type = PropTypeName(m, p);
    if (type == QLatin1String("TDate"))
        return TFieldKind::Date;
    if (type == QLatin1String("TDateTime"))
        return TFieldKind::DateTime;
    if (type == QLatin1String("TTime"))
        return TFieldKind::Time;
    switch (p.metaType().id()) {
    case QMetaType::QString: return TFieldKind::String;
    case QMetaType::Int: case QMetaType::UInt: return TFieldKind::Integer;
    case QMetaType::LongLong: return TFieldKind::Identifier;
    case QMetaType::Double: case QMetaType::Float: return TFieldKind::Float;
    case QMetaType::Bool: return TFieldKind::Boolean;
    default: break;
    }
    return (p.metaType().flags() & QMetaType::PointerToQObject) ? TFieldKind::Object : TFieldKind::Unknown;
}
