/*
 * Stores domain objects as property maps in one process-wide database and rebuilds them through
 * Qt's meta-object system. Writes go straight into the table map with no transaction, so another
 * session sees them at once. An open call fills a list of matching IDs, and InternalFetch then
 * walks that list, looking up each row as it goes. freshSession empties the shared state, so a
 * session from an earlier call loses its rows too.
 */
#include "core_fixture.h"


MemDatabase &db()
{
    static MemDatabase d;
    return d;
}

namespace {
// Pointer properties are judged by type and never read, because a getter such as TpdTestDoc::Lines
// creates its list when called.
bool storable(const QMetaProperty &p)
{
    return p.isReadable() && !(p.metaType().flags() & QMetaType::PointerToQObject);
}
} // namespace

void TMemMapper::write(TPDObject *Obj)
{
    QVariantMap row;
    const QMetaObject *m = Obj->metaObject();
    for (int i = 0; i < m->propertyCount(); ++i) {
        const QMetaProperty p = m->property(i);
        if (storable(p) && qstrcmp(p.name(), "objectName") != 0)
            row.insert(QString::fromLatin1(p.name()), p.read(Obj));
    }
    // Both lookups create what is missing, so the same line adds a new row or replaces the whole
    // old one.
    db().tables[TableName()][Obj->GetID()] = row;
}

void TMemMapper::read(TPDObject *Obj, const QVariantMap &row)
{
    // The ID goes through SetID and is skipped in the loop below; a row without one gives 0.
    Obj->SetID(row.value(QStringLiteral("ID")).toLongLong());
    for (auto it = row.cbegin(); it != row.cend(); ++it) {
        if (it.key() == QLatin1String("ID"))
            continue;
        const int idx = Obj->metaObject()->indexOfProperty(it.key().toLatin1().constData());
        if (idx >= 0 && Obj->metaObject()->property(idx).isWritable())
            Obj->metaObject()->property(idx).write(Obj, it.value());
    }
}

bool TMemMapper::InternalLoad(TPDObject *Obj)
{
    // Counted before the lookup, so a miss counts as a read as well; InternalFetch does not count.
    ++db().reads;
    const auto &t = db().tables[TableName()];
    const auto it = t.constFind(Obj->GetID());
    if (it == t.constEnd())
        return false;
    read(Obj, it.value());
    return true;
}

void TMemMapper::InternalInsert(TPDObject *Obj)
{
    if (db().tables[TableName()].contains(Obj->GetID()))
        throw EVeltraError(QStringLiteral("duplicate key %1").arg(Obj->GetID()));
    ++db().inserts;
    write(Obj);
}

void TMemMapper::InternalUpdate(TPDObject *Obj) { write(Obj); }
void TMemMapper::InternalDelete(TPDObject *Obj) { db().tables[TableName()].remove(Obj->GetID()); }

TObjectID TMemMapper::GetNextID()
{
    // A zero increment means 1000, so on an empty database the first ID is 1000 and the next 2000.
    // In mode 0 all tables draw from one counter.
    const qint64 inc = IDAllocation().Increment ? IDAllocation().Increment : 1000;
    const QString name = IDAllocation().Mode == 0 ? QStringLiteral("OBJECTID") : QStringLiteral("OBJECTID_") + TableName();
    return Session()->IncSequence(name, inc);
}

bool TMemMapper::InternalFetch(TPDObject *Obj)
{
    if (m_pos >= m_open.size())
        return false;
    read(Obj, db().tables[TableName()].value(m_open.at(m_pos++)));
    return true;
}

void TMemMapper::InternalAssign(TPDObject *Dst, const TPDObject *Src, const QMetaObject *TypeInfo)
{
    // Only the properties of TypeInfo are copied, so Dst and Src may differ in class as long as
    // both have them.
    for (int i = 0; i < TypeInfo->propertyCount(); ++i) {
        const QMetaProperty p = TypeInfo->property(i);
        if (storable(p) && p.isWritable() && qstrcmp(p.name(), "objectName") != 0)
            p.write(Dst, p.read(Src));
    }
}

void TMemMapper::InternalOpenAll()
{
    m_open = db().tables[TableName()].keys();
    m_pos = 0;
}

void TMemMapper::InternalOpenWhere(const QString &Filter)
{
    // "Prop=Value" is all the tests need.
    const QString prop = Filter.section(QLatin1Char('='), 0, 0).trimmed();
    // Everything after the first "=" is the value: "Kod=a=b" looks for "a=b" in Kod.
    const QString value = Filter.section(QLatin1Char('='), 1).trimmed();
    m_open.clear();
    m_pos = 0;
    const auto &t = db().tables[TableName()];
    for (auto it = t.cbegin(); it != t.cend(); ++it)
        if (it.value().value(prop).toString() == value)
            m_open.append(it.key());
}

void TMemMapper::InternalCreateByFilterValues(const QString &PropNames, const QVariant &Values)
{
    QStringList props;
    ExtractFieldNames(PropNames, props);
    // A single name may come with a bare value, which is wrapped here; several names need a list
    // in the same order.
    const QVariantList values = props.size() == 1 && Values.typeId() != QMetaType::QVariantList ? QVariantList{Values} : Values.toList();
    m_open.clear();
    m_pos = 0;
    const auto &t = db().tables[TableName()];
    for (auto it = t.cbegin(); it != t.cend(); ++it) {
        bool ok = true;
        for (int i = 0; i < props.size() && ok; ++i)
            ok = CompareVariants(it.value().value(props.at(i)), values.value(i)) == 0;
        if (ok)
            m_open.append(it.key());
    }
}

bool TpdTestOrg::LoadByKodValue(const QVariant &Value)
{
    if (LoadByFilterValues(QStringLiteral("Kod"), Value.toString()))
        return true;
    return false;
}

TpdTestLineList *TpdTestDoc::Lines()
{
    // The lines are selected by the ID the document has on the first call; later calls return the
    // same list.
    if (!m_lines)
        m_lines = TPDListCreate<TpdTestLineList>::ByFilterValues(this, QStringLiteral("DocId"), GetID());
    return m_lines;
}

TMemSession *freshSession(const QString &user)
{
    static bool registered = false;
    if (!registered) {
        registered = true;
        TMemFactory *f = TMemFactory::Instance();
        f->RegisterClasses<TpdTestOrg, TMemOrgMapper>();
        f->RegisterClasses<TpdTestOrgEx, TMemOrgMapper>();
        f->RegisterClasses<TpdTestLine, TMemLineMapper>();
        f->RegisterClasses<TpdTestDoc, TMemDocMapper>();
    }
    db().clear();
    // Puts the ID settings back to their defaults, so a mode or increment set by one test does not
    // reach the next.
    IDAllocation() = TIDAllocation();
    auto *s = static_cast<TMemSession *>(TMemFactory::Instance()->CreateSession());
    s->UserName = user;
    return s;
}

