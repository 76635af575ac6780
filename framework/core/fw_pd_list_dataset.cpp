/*
 * Shows a TPDList as a table: a row is an item's index in the list, and a field is a property of
 * the item, or one reached from it by a dotted path. Opening derives or checks the field
 * definitions against the item class, so a list must be assigned first. Reads and writes then find
 * the property behind a field and convert between its type and the field's. Moving the dataset
 * moves the list's cursor too. While the dataset itself changes items, a shared flag mutes the
 * list's notices, which otherwise cause a row to be announced as changed.
 */
#include "fw_pd_list_dataset.h"
#include "veltra_error.h"
#include <QStringList>
#include <memory>

namespace {

// The field type of a published property; false for kinds that make no field.
bool fieldTypeOfProperty(const QMetaProperty &p, FieldType &t)
{
    if (p.isEnumType()) { // enumerations and sets
        t = FieldType::Integer;
        return true;
    }
    switch (p.metaType().id()) {
    case QMetaType::QStringList: t = FieldType::Memo; return true;
    case QMetaType::QImage: t = FieldType::Blob; return true;
    default: break;
    }
    t = fieldTypeOf(p.metaType()); // 64-bit whole numbers are identifiers
    // Dates and times are floating point numbers underneath, so only the declared type name tells
    // them from plain numbers.
    if (t == FieldType::Float) {
        const QString kind = PropTypeName(p.enclosingMetaObject(), p);
        if (kind == QLatin1String("TDateTime"))
            t = FieldType::DateTime;
        else if (kind == QLatin1String("TDate"))
            t = FieldType::Date;
        else if (kind == QLatin1String("TTime"))
            t = FieldType::Time;
    }
    return t != FieldType::Unknown;
}

// Our own writes announce themselves: the list's notices are not taken meanwhile.
struct Changing
{
    bool &flag;
    explicit Changing(bool &f) : flag(f) { flag = true; }
    // Clears the flag on exceptions too. It sets false and not the former value, so these scopes
    // must not be nested: the inner one would end the muting early.
    ~Changing() { flag = false; }
};

bool isDateKind(FieldType t) { return t == FieldType::Date || t == FieldType::Time || t == FieldType::DateTime; }

// Whether a declared field may show a property of that kind.
bool agrees(FieldType property, FieldType field)
{
    // The arguments are not interchangeable: the first is what the property yields, the second
    // what the window declared. A Float property may be shown as Currency but not as Date. Kinds
    // not listed, such as Memo and Blob, accept any field.
    switch (property) {
    case FieldType::Integer: return field == FieldType::Integer;
    case FieldType::Boolean: return field == FieldType::Boolean;
    // Identifiers: whole numbers, or floating point as older windows declare them.
    case FieldType::LargeInt: return field == FieldType::LargeInt || field == FieldType::Float;
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime: return isDateKind(field);
    case FieldType::Float: return field == FieldType::Float || field == FieldType::Currency;
    case FieldType::String: return field == FieldType::String;
    default: return true;
    }
}

bool propertyInfo(const QMetaObject *cls, const QString &path, QMetaProperty &p)
{
    // A path that does not exist is an ordinary answer here, so the exception becomes false.
    try {
        p = GetPropPathInfo(cls, path);
        return p.isValid();
    } catch (const EVeltraError &) {
        return false;
    }
}

// A value of a date, time or date-time field as days since 30.12.1899; 0
// when it is no date.
TDateTime toDays(const QVariant &v, FieldType type)
{
    switch (v.typeId()) {
    case QMetaType::QDate: return v.toDate().isValid() ? dt::fromDate(v.toDate()) : 0;
    case QMetaType::QDateTime: {
        const QDateTime d = v.toDateTime();
        if (!d.isValid())
            return 0;
        // The field's type picks the part that counts. 1.1.1900 18:00 is 2 for a date field, 0.75
        // for a time field and 2.75 for a date-time field.
        if (type == FieldType::Date)
            return dt::fromDate(d.date());
        if (type == FieldType::Time)
            return dt::encodeTime(d.time().hour(), d.time().minute(), d.time().second(), d.time().msec());
        return dt::fromDateTime(d);
    }
    case QMetaType::QTime: {
        const QTime t = v.toTime();
        return t.isValid() ? dt::encodeTime(t.hour(), t.minute(), t.second(), t.msec()) : 0;
    }
    case QMetaType::QString: {
        TDateTime d = 0;
        return dt::tryStrToDate(v.toString(), d) ? d : 0;
    }
    default: {
        // A number is taken as days already, which is how the date properties hold their values.
        bool ok = false;
        const double d = v.toDouble(&ok);
        return ok ? d : 0;
    }
    }
}

} // namespace

TPDListDataset::TPDListDataset(QObject *Parent) : TDataSet(Parent) {}

// Closing here and not in the base destructor matters: by then virtual calls would no longer reach
// this class.
TPDListDataset::~TPDListDataset() { Close(); }

void TPDListDataset::SetPDList(TPDList *List)
{
    // Remembered before Close, so that an open dataset comes back open on the new list. With a
    // null list it stays closed.
    const bool wasOpen = Active();
    Close();
    disconnect(m_listConnection);
    disconnect(m_destroyedConnection);
    m_list = List;
    if (List) {
        m_listConnection = connect(List, &TPDList::ItemNotified, this, &TPDListDataset::onItemNotified);
        // A list freed under an open dataset leaves it closed, never reading freed items.
        m_destroyedConnection = connect(List, &QObject::destroyed, this, [this] { Close(); });
        if (wasOpen)
            Open();
    }
}

const QMetaObject *TPDListDataset::domainClass() const
{
    return m_list->PDClass() ? m_list->PDClass() : m_list->DefaultPDClass();
}

TPDObject *TPDListDataset::item(int Row) const
{
    // Reads the child directly and not through Items(), so asking for a row does not refresh it
    // from the cache. A row out of range gives null, which callers must check.
    if (!m_list || Row < 0 || Row >= m_list->Count())
        return nullptr;
    return static_cast<TPDObject *>(m_list->ChildList().at(Row));
}

TPDObject *TPDListDataset::CurrentObject() const { return Active() ? item(CurrentRow()) : nullptr; }

void TPDListDataset::SetCurrentIndex(int Index)
{
    if (BookmarkValid(Index))
        gotoRow(Index);
}

void TPDListDataset::InternalOpen()
{
    if (!m_list)
        throw EVeltraError(QStringLiteral("No PDLIST has been assigned to dataset"));
    m_propIndex.clear();
    const QMetaObject *cls = domainClass();
    if (!HasPersistentFields()) {
        // Every published property of the class that has a field type; the
        // meta-object's own name property is not one of them.
        for (int i = QObject::staticMetaObject.propertyCount(); i < cls->propertyCount(); ++i) {
            const QMetaProperty p = cls->property(i);
            // A property a derived class declares again is one field, the derived one.
            if (cls->indexOfProperty(p.name()) != i)
                continue;
            DataField d;
            if (!fieldTypeOfProperty(p, d.type))
                continue;
            d.name = QLatin1String(p.name());
            // A property declares no length, so text fields get the dataset's common width.
            d.size = d.type == FieldType::String ? m_stringWidth : 0;
            d.readOnly = !p.isWritable();
            fieldDefs() << d;
        }
        return;
    }
    for (int i = 0; i < FieldCount(); ++i) {
        TField *f = Fields(i);
        DataField d = f->Def();
        if (d.type == FieldType::String)
            d.size = m_stringWidth;
        if (!f->Calculated()) {
            QMetaProperty p;
            const bool exists = propertyInfo(cls, f->FieldName(), p);
            FieldType kind;
            // The order of the conditions matters: kind has a value only after fieldTypeOfProperty
            // returned true. A path that is not found is no error here; the field becomes
            // read-only below unless its Tag is set.
            if (exists && fieldTypeOfProperty(p, kind) && !agrees(kind, f->DataType()))
                throw EVeltraError(QStringLiteral("Типы данных отличаются у Field %1 и Property %2.%1")
                                       .arg(f->FieldName(), QLatin1String(cls->className())));
            // A path shows a referenced object and a property without a
            // setter cannot take a value: both read-only unless the field's
            // Tag asks for writing.
            bool readOnly = f->DeclaredReadOnly();
            // With Tag 0 a field named "Owner.Name" is read-only; with Tag 1 it stays writable
            // unless it was declared read-only.
            if (!readOnly && f->Tag() == 0)
                readOnly = f->FieldName().contains(QLatin1Char('.')) || !exists || !p.isWritable();
            f->SetReadOnly(readOnly);
            d.readOnly = readOnly;
        }
        fieldDefs() << d;
    }
}

// The cache is keyed by field addresses, so it must not outlive the fields of this opening.
void TPDListDataset::InternalClose() { m_propIndex.clear(); }

int TPDListDataset::InternalRecordCount() const { return m_list ? m_list->Count() : 0; }

void TPDListDataset::InternalSetPosition(int Row)
{
    if (!m_list)
        return;
    m_list->SetCurrentIndex(Row);
    // Items gives the newer state when another copy of the item was saved.
    if (Row >= 0 && Row < m_list->Count())
        m_list->Items(Row);
}

bool TPDListDataset::resolve(TPDObject *Item, const TField &Field, QObject *&Holder, QMetaProperty &Prop) const
{
    Holder = Item;
    // Dotted paths are resolved on each call, because the object they lead to can differ from item
    // to item. Holder is the object the caller must read from or write to.
    if (Field.FieldName().contains(QLatin1Char('.'))) {
        Prop = ResolvePropPathProperty(Holder, Field.FieldName());
        return Prop.isValid();
    }
    // Plain names: the property's index per class, found once.
    const auto key = qMakePair(Item->metaObject(), &Field);
    auto it = m_propIndex.constFind(key);
    if (it == m_propIndex.constEnd()) {
        QObject *o = Item;
        const QMetaProperty p = ResolvePropPathProperty(o, Field.FieldName());
        // A missing property is remembered as -1, so it is not searched for again on every read.
        it = m_propIndex.insert(key, p.isValid() ? p.propertyIndex() : -1);
    }
    if (it.value() < 0)
        return false;
    Prop = Item->metaObject()->property(it.value());
    return true;
}

QVariant TPDListDataset::InternalGetValue(int Row, const TField &Field) const
{
    TPDObject *o = item(Row);
    QObject *holder;
    QMetaProperty p;
    if (!o || !resolve(o, Field, holder, p))
        return QVariant();
    const QVariant v = p.read(holder);
    switch (Field.DataType()) {
    case FieldType::String:
    case FieldType::Memo:
        // Lines are joined with a newline, the counterpart of the split in InternalSetValue.
        return v.typeId() == QMetaType::QStringList ? v.toStringList().join(QLatin1Char('\n')) : v.toString();
    case FieldType::Integer: return v.toInt();
    case FieldType::LargeInt: return v.toLongLong();
    case FieldType::Boolean: return v.toBool();
    case FieldType::Float:
    case FieldType::Currency: return v.toDouble();
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime: {
        // No date (0 or less) reads as empty.
        const TDateTime d = toDays(v, Field.DataType());
        // InternalSetValue writes an empty date as 0, so an emptied field reads back as empty.
        if (d <= 0)
            return QVariant();
        if (Field.DataType() == FieldType::Date)
            return dt::toDate(d);
        if (Field.DataType() == FieldType::Time)
            return dt::toDateTime(d).time();
        return dt::toDateTime(d);
    }
    default: return v;
    }
}

void TPDListDataset::InternalSetValue(int Row, const TField &Field, const QVariant &Value)
{
    TPDObject *o = item(Row);
    QObject *holder;
    QMetaProperty p;
    if (!o || !resolve(o, Field, holder, p) || !p.isWritable())
        return;
    // An empty value is written as zero of the field's kind.
    const bool empty = !Value.isValid() || Value.isNull();
    QVariant out;
    switch (Field.DataType()) {
    case FieldType::String: {
        QString s = empty ? QString() : Value.toString();
        // A size of 0 means no limit; with size 3, "abcd" is stored as "abc".
        if (Field.Size() > 0 && s.size() > Field.Size())
            s.truncate(Field.Size());
        out = s;
        break;
    }
    case FieldType::Memo: {
        const QString s = empty ? QString() : Value.toString();
        if (p.metaType().id() == QMetaType::QStringList) {
            // Empty text must give an empty list, since splitting it would give one empty line. A
            // carriage return left by the split is cut off, so "a\r\nb" becomes "a" and "b".
            QStringList lines = s.isEmpty() ? QStringList() : s.split(QLatin1Char('\n'));
            for (QString &l : lines)
                if (l.endsWith(QLatin1Char('\r')))
                    l.chop(1);
            out = lines;
        } else {
            out = s;
        }
        break;
    }
    case FieldType::Integer: out = empty ? 0 : Value.toInt(); break;
    case FieldType::LargeInt: out = empty ? qint64(0) : Value.toLongLong(); break;
    case FieldType::Boolean: out = empty ? false : Value.toBool(); break;
    case FieldType::Float:
    case FieldType::Currency: {
        double d = 0;
        if (!empty) {
            bool ok = false;
            // Text may use a comma as the decimal sign: " 1,5 " gives 1.5. Text that is no number
            // is stored as 0.
            d = Value.typeId() == QMetaType::QString
                    ? Value.toString().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok)
                    : Value.toDouble(&ok);
            if (!ok)
                d = 0;
        }
        out = d;
        break;
    }
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime: out = empty ? 0.0 : toDays(Value, Field.DataType()); break;
    // Other kinds are emptied with a default value of the property's own type.
    default: out = empty ? QVariant(p.metaType()) : Value; break;
    }
    // The write can make the item report a change, which onItemNotified would otherwise announce
    // as coming from outside.
    const Changing changing(m_changing);
    p.write(holder, out);
}

// Setting the position again refreshes the item from the cache, so editing starts from the newest
// saved state. It must happen before the first change, because Items() skips modified objects.
void TPDListDataset::InternalEdit() { InternalSetPosition(CurrentRow()); }

int TPDListDataset::InternalInsert()
{
    const Changing changing(m_changing);
    // The item is already in the list here. If Save throws, the unique_ptr deletes it, so no
    // half-made row remains; release() leaves it to the list.
    std::unique_ptr<TPDObject> o(m_list->New());
    // A text-list object takes its identifier here; a database object that
    // nothing changed yet is not written.
    o->Save();
    // Set after Save. The mark keeps Items() from replacing the new item with a cached state while
    // it is being filled.
    o->SetModified(true);
    return m_list->IndexOfChild(o.release());
}

void TPDListDataset::InternalPost()
{
    TPDObject *o = CurrentObject();
    if (!o)
        return;
    const Changing changing(m_changing);
    o->Save();
}

void TPDListDataset::InternalCancel()
{
    if (State() != TDataSetState::Edit)
        return; // a new item is deleted afterwards
    TPDObject *o = CurrentObject();
    if (!o)
        return;
    // The stored (or cached) state comes back, however many fields changed.
    o->SetChangeTime(0);
    o->Load(o->GetID());
}

void TPDListDataset::InternalDelete()
{
    TPDObject *o = CurrentObject();
    if (!o)
        return;
    // The item does not pass through the list's deleted-items holder, so a later save of the list
    // has nothing left to delete for it. If Delete throws, the item stays in the list.
    const Changing changing(m_changing);
    o->Delete(); // its row goes at once, not at the list's next save
    delete o;
}

bool TPDListDataset::Locate(const QString &KeyFields, const QVariant &KeyValues)
{
    if (!Active() || !m_list)
        return false;
    // Comes before the search, because the search moves the list's cursor and an edit in progress
    // belongs to the current row.
    CheckBrowseMode();
    bool found;
    // Identifiers are compared without refreshing each item, unlike the general search. The name
    // matches in any case, and of a list of values the first is used.
    if (KeyFields.trimmed().compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0) {
        const QVariant v = KeyValues.typeId() == QMetaType::QVariantList ? KeyValues.toList().value(0) : KeyValues;
        found = m_list->LocateByID(v.toLongLong());
    } else {
        found = m_list->Locate(KeyFields, KeyValues);
    }
    if (!found)
        return false;
    // The search has moved only the list's cursor; gotoRow brings the dataset to the same row.
    const int row = m_list->CurrentIndex();
    gotoRow(row);
    return true;
}

QVariant TPDListDataset::RowKey(int Row) const
{
    const TPDObject *o = item(Row);
    if (!o)
        return QVariant();
    if (o->GetID() != 0)
        return QVariant(qint64(o->GetID()));
    // Unsaved items all have identifier 0, so the object's address tells them apart. The "@" text
    // cannot equal a numeric key. The key of an item changes once it gets an identifier.
    return QVariant(QStringLiteral("@") + QString::number(quintptr(o), 16));
}

void TPDListDataset::onItemNotified(TPDObject *Obj, int Code)
{
    // Only changes made elsewhere to existing items are passed on; added and deleted items are not
    // announced from here.
    if (m_changing || Code != ncModified || !Active())
        return;
    if (ControlsDisabled()) {
        // While controls are disabled no row is looked up, which spares a search of the list for
        // each change.
        announceChanged(-1, -1);
        return;
    }
    // Most changes come to the item under the cursor.
    const int row = item(CurrentRow()) == Obj ? CurrentRow() : m_list->IndexOfChild(Obj);
    // An object that is not in the list has index -1 and is not announced.
    if (row >= 0)
        announceChanged(row, row);
}

void TPDListDataset::AppendCopy(TPDObject *Obj)
{
    if (!Active())
        raiseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
    CheckBrowseMode();
    if (BeforeScroll)
        BeforeScroll(this);
    int row;
    {
        // The block ends the muting before the announcements below, so changes that their handlers
        // make to items are noticed again. As in InternalInsert, a failure inside it removes the
        // new item.
        const Changing changing(m_changing);
        std::unique_ptr<TPDObject> o(m_list->New());
        o->CopyFrom(Obj, false, false);
        o->Save();
        o->SetModified(true);
        row = m_list->IndexOfChild(o.release());
    }
    announceInserted(row, row);
    gotoRow(row);
    if (AfterScroll)
        AfterScroll(this);
}

void TPDListDataset::ReloadCurrent()
{
    TPDObject *o = CurrentObject();
    if (!o)
        return;
    o->Load(o->GetID());
    announceChanged(CurrentRow(), CurrentRow());
}

void TPDListDataset::ReopenAndEdit()
{
    // Reopening drops the property cache and builds the field definitions anew; Edit then starts
    // on the row that Open leaves current.
    Close();
    Open();
    Edit();
}

void TPDListDataset::ReopenDataSet(TDataSet *DataSet)
{
    DataSet->Close();
    DataSet->Open();
}

void TPDListDataset::RewriteFieldValues()
{
    for (int i = 0; i < FieldCount(); ++i) {
        TField *f = Fields(i);
        // Writing a value back sends it through the field's conversions once more. Calculated
        // fields have no property to write to, and read-only ones take no value.
        if (!f->Calculated() && !f->ReadOnly())
            f->SetValue(f->Value());
    }
}
