/*
 * Carries property values between persistent objects and the columns of one table through the
 * mapper's parameters. Mapping calls made beforehand describe the columns; a save then fills the
 * parameters from the getters, and a read takes a row, or the parameters themselves when no row is
 * being read, to the setters. Loads and writes also leave the stored values on the object, and the
 * next update compares against them to send the changed columns. Setter targets and column
 * positions are cached, so a change of mapping, statement or table has to drop them. Table checks
 * and filter queries are built from the same parameters.
 */
#include "fw_sql_object3.h"
#include "fw_text_too_long.h"
#include "fw_sd_session.h"
#include "veltra_error.h"
#include <QScopeGuard>
#include <QSqlRecord>

namespace {
QString clsName(const QObject *o) { return QString::fromLatin1(o->metaObject()->className()); }

// NULL becomes 0, the day number that stands for no date. A value that is neither QDateTime nor
// QDate is taken as a day number already.
TDateTime toDateTimeValue(const QVariant &v)
{
    if (v.isNull())
        return 0;
    if (v.typeId() == QMetaType::QDateTime)
        return dt::fromDateTime(v.toDateTime());
    if (v.typeId() == QMetaType::QDate)
        return dt::fromDate(v.toDate());
    return v.toDouble();
}

// NULL becomes 0, the identifier of no object. A double is rounded, not cut, so 41.9999999 gives
// 42 and not 41.
qint64 idValue(const QVariant &v)
{
    if (v.isNull())
        return 0;
    return v.typeId() == QMetaType::Double ? qint64(std::llround(v.toDouble())) : v.toLongLong();
}

// Calls the property's setter as QMetaProperty::write would, without its
// checks: the value already has the property's type.
void writeRaw(TPDObject *Obj, const TSQLParam *P, void *Data)
{
    // The slots follow Qt's convention for a property write: the value, its QVariant, the status
    // and the flags. Data must point to a value of exactly the property's type, since the setter
    // code casts the pointer without a check.
    int status = -1, flags = 0;
    QVariant unused;
    void *argv[] = {Data, &unused, &status, &flags};
    // QMetaObject::metacall works down the class hierarchy and so needs the absolute index, unlike
    // the direct calls through PropCall.
    QMetaObject::metacall(Obj, QMetaObject::WriteProperty, P->Prop.propertyIndex(), argv);
}

// Calls the property's getter as QMetaProperty::read would, into a value of
// the property's own type, without a QVariant made through the meta-type:
// straight through the static meta-call of the class that declares it, as
// the reads of a row do, not down the meta-calls of the whole hierarchy.
template <class T> T readDirect(TPDObject *Obj, const TSQLParam *P)
{
    // The getter writes through this pointer as the property's own type, so T must match it
    // exactly. Callers compare PropTypeId before they choose T.
    T value{};
    void *argv[] = {&value};
    // PropIndex counts from the first property of the declaring class and fits its static
    // meta-call; the other branch takes the absolute index. Swapping the two would read a
    // different property.
    if (P->PropCall)
        P->PropCall(Obj, QMetaObject::ReadProperty, P->PropIndex, argv);
    else
        QMetaObject::metacall(Obj, QMetaObject::ReadProperty, P->Prop.propertyIndex(), argv);
    return value;
}

// A text longer than its column is refused, never cut without a word: the
// user shortens it, knowing the field and its limit. Log columns are cut.
void checkTextFits(const TPDObject *Obj, const TSQLParam *P, QString &Text)
{
    // The limit itself still fits: with a Size of 250, a text of 250 UTF-16 units passes and one
    // of 251 does not.
    if (Text.size() <= P->Size)
        return;
    if (P->CutToSize) {
        // Text is the caller's copy, so the column gets the shortened text while the object keeps
        // the whole one.
        Text.truncate(P->Size);
        return;
    }
    throw ETextTooLong(P->PropertyName, GetPDClassCaption(clsName(Obj)), int(Text.size()), P->Size);
}

// Every column of every saved row passes here: the usual pairs of column and
// property type are read without the meta-type's QVariant.
bool readPlain(TPDObject *Obj, TSQLParam *P)
{
    // False means that P->Value was left alone and the caller must take the slower way through
    // QVariant. A text that is too long does not give false: it throws, also before the value is
    // set.
    if (!P->PropCall)
        return false;
    const int type = P->PropTypeId;
    switch (P->DataType) {
    case ftString: {
        if (type != QMetaType::QString)
            return false;
        QString s = readDirect<QString>(Obj, P);
        checkTextFits(Obj, P, s);
        P->Value = std::move(s);
        return true;
    }
    case ftFloat:
        if (P->IsID() && type == QMetaType::LongLong) {
            const qint64 id = readDirect<qint64>(Obj, P);
            // An identifier of 0 means no object and goes out as NULL, so a reference column does
            // not point at a row numbered 0.
            P->Value = id == 0 ? QVariant() : QVariant(id);
            return true;
        }
        if (!P->IsID() && type == QMetaType::Double) {
            P->Value = readDirect<double>(Obj, P);
            return true;
        }
        return false;
    case ftInteger:
        // A bool is stored as 0 or 1. Other types mapped to an integer column, such as UInt, go
        // back to the caller, which converts them with toInt().
        if (type == QMetaType::Int)
            P->Value = readDirect<int>(Obj, P);
        else if (type == QMetaType::Bool)
            P->Value = int(readDirect<bool>(Obj, P));
        else
            return false;
        return true;
    case ftDate: case ftTime: case ftDateTime:
        if (type != QMetaType::Double)
            return false;
        P->Value = readDirect<double>(Obj, P);
        return true;
    default:
        return false;
    }
}

// A memo may arrive as bytes or as text, depending on the driver; bytes are decoded as UTF-8.
QString blobText(const QVariant &v)
{
    if (v.isNull())
        return QString();
    return v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray()) : v.toString();
}

// A column's value as the row holds it, the same whether it was read from
// the row or is about to be written: dates as day numbers and identifiers
// as whole numbers (0 and NULL are both none, as the bind writes them),
// numbers, texts and bytes as they are, NULL kept apart from 0 and ''.
// Kinds not compared give an invalid value.
QVariant storedForm(const TSQLParam *P, const QVariant &V, bool FromRow)
{
    // A value about to be written that has the form already is kept as it
    // is: every written row is remembered, so this is the usual case.
    if (!FromRow) {
        // The type alone decides here. An identifier parameter cleared for 0 has no LongLong type,
        // so it drops through to idValue below and comes out as 0, just as a NULL read from the
        // row does.
        const int t = V.typeId();
        switch (P->DataType) {
        case ftDate: case ftTime: case ftDateTime:
            if (t == QMetaType::Double)
                return V;
            break;
        case ftFloat:
            if (t == (P->IsID() ? QMetaType::LongLong : QMetaType::Double))
                return V;
            break;
        case ftInteger:
            if (t == QMetaType::Int)
                return V;
            break;
        case ftString:
            // A null QString is not taken as it stands; the conversion below turns it into an
            // empty text.
            if (t == QMetaType::QString && !static_cast<const QString *>(V.constData())->isNull())
                return V;
            break;
        default:
            break;
        }
    }
    switch (P->DataType) {
    case ftDate: case ftTime: case ftDateTime:
        // A row gives date types that need converting, while a parameter already holds the day
        // number. Both sides end as doubles, which sameStored needs.
        return FromRow ? QVariant(toDateTimeValue(V)) : QVariant(V.isNull() ? 0.0 : V.toDouble());
    case ftFloat:
        if (P->IsID())
            return QVariant(idValue(V));
        return V.isNull() ? QVariant::fromValue(nullptr) : QVariant(V.toDouble());
    case ftInteger:
        // NULL in the row differs from the 0 that WriteParams gives for it. An object loaded from
        // a NULL integer column therefore counts as changed, and its next update writes 0 there.
        return V.isNull() ? QVariant::fromValue(nullptr) : QVariant(V.toInt());
    case ftString:
        // Only a row can give NULL here; a text about to be written counts as '' at the least. A
        // NULL text column is thus also filled with '' by the next update.
        if (FromRow && V.isNull())
            return QVariant::fromValue(nullptr);
        return QVariant(V.toString().isNull() ? QStringLiteral("") : V.toString());
    case ftMemo:
        if (V.isNull())
            return QVariant::fromValue(nullptr);
        // The row's text is compared with the lines joined by StringListToText, so a memo stored
        // with other line ends counts as changed. An empty list was made NULL by WriteParams and
        // equals a NULL column.
        return QVariant(FromRow ? blobText(V) : V.toString());
    case ftGraphic: case ftBlob:
        return V.isNull() ? QVariant::fromValue(nullptr) : QVariant(V.toByteArray());
    default:
        return QVariant();
    }
}

// NULL is held as nullptr.
bool sameStored(const QVariant &A, const QVariant &B)
{
    // Types must agree first, because QVariant compares numbers across types and would find an int
    // 0 equal to a double 0. An invalid side means the stored value is unknown, so the answer is
    // false and the column gets written.
    if (!A.isValid() || !B.isValid() || A.metaType() != B.metaType())
        return false;
    // Two NULLs are equal by their type alone.
    return A.metaType() == QMetaType::fromType<std::nullptr_t>() || A == B;
}

// Translates the mapper's kinds to those of the table check. Booleans share the integer column;
// ftUnknown gives None.
TSqlParamType columnType(TFieldType t)
{
    switch (t) {
    case ftInteger: case ftBoolean: return TSqlParamType::Integer;
    case ftFloat: return TSqlParamType::Float;
    case ftString: return TSqlParamType::String;
    case ftDate: return TSqlParamType::Date;
    case ftTime: return TSqlParamType::Time;
    case ftDateTime: return TSqlParamType::DateTime;
    case ftMemo: return TSqlParamType::Memo;
    case ftGraphic: return TSqlParamType::Graphic;
    case ftBlob: return TSqlParamType::Blob;
    default: return TSqlParamType::None;
    }
}
} // namespace

TSQLObject3::TSQLObject3(TDMSession *Session) : TSQLObject2(Session) {}

// Compares the exact class name, so a session class derived from TSDIBSession does not count.
bool TSQLObject3::IsInterBaseSession() const
{
    return qstrcmp(Session()->metaObject()->className(), "TSDIBSession") == 0;
}

// Finds the parameter by column name or adds it, then fills in its description from the property's
// meta-data. Mapping the same name again rewrites that parameter in place, so its position stays.
// The result belongs to Params(). The column joins the table check only when MapProperty sets
// DBCheck.
TSQLParam *TSQLObject3::CreateParam(const QMetaObject *PDClass, const QString &Path, int Scale, int SizeOrPrecision,
                                    const QString &RefTable, const QString &Column)
{
    const QMetaProperty prop = GetPropPathInfo(PDClass, Path);
    if (!prop.isValid())
        throw EVeltraError(QStringLiteral("%1.CreateParam. %2 is not published!").arg(clsName(this), Path));
    // Without a column name the property path itself names the column.
    const QString name = Column.isEmpty() ? Path : Column;
    TSQLParam *p = Params().FindParam(name);
    if (!p) {
        // The limit applies to new parameters; mapping a known name again passes even when the
        // list is full.
        if (Params().Count() >= MaxColumns)
            throw EVeltraError(QStringLiteral("%1.CreateParam. Более %2 колонок для %3").arg(clsName(this)).arg(MaxColumns).arg(Path));
        p = Params().Add(name);
    }
    p->Name = name;
    p->PropertyName = Path;
    p->RefTable = RefTable;
    p->Prop = prop;
    p->PropTypeId = prop.typeId();
    // This index and PropCall belong together: both refer to the class that declares the property,
    // which may be a base of PDClass.
    p->PropIndex = prop.relativePropertyIndex();
    p->PropCall = prop.enclosingMetaObject()->d.static_metacall;
    p->HasSetter = prop.isWritable();
    p->Direct = !Path.contains(QLatin1Char('.'));
    // The class that owns the last property decides its declared kind.
    const QMetaObject *owner = PDClass;
    const QStringList parts = Path.split(QLatin1Char('.'));
    // Walks all parts but the last. For "Order.Customer.Name" the owner goes from PDClass to the
    // class of Order, then to that of Customer, where Name is looked up. A part without a
    // meta-object ends the walk, and PDClass is used instead.
    for (int i = 0; i < parts.size() - 1 && owner; ++i)
        owner = GetPropPathInfo(owner, parts.at(i)).metaType().metaObject();
    p->PropType = PropTypeName(owner ? owner : PDClass, prop);
    // A reused parameter may hold sizes from its earlier mapping, and the branches below set only
    // those they need.
    p->Precision = p->NumericScale = p->Size = 0;
    // The cached targets copy the kind and setter chosen from the old description, and the cached
    // positions were found by the old names.
    m_targetsValid = false;
    m_positionsSql.clear();

    // The declared type name is tested before the meta-type: TDateTime, TDate and TTime are
    // doubles underneath and would otherwise be mapped as plain numbers.
    const QString &t = p->PropType;
    const int id = prop.metaType().id();
    if (prop.metaType().flags() & QMetaType::PointerToQObject) {
        // A property that points to an object has no column form. WriteParams and ReadRow both
        // pass over ftUnknown.
        p->DataType = ftUnknown;
    } else if (t == QLatin1String("TDateTime")) {
        p->DataType = ftDateTime;
    } else if (t == QLatin1String("TDate")) {
        p->DataType = ftDate;
    } else if (t == QLatin1String("TTime")) {
        p->DataType = ftTime;
    } else if (t == QLatin1String("TObjectID")) {
        p->DataType = ftFloat;
        // Precision 18 with the scale of 0 set above is exactly what IsID() tests for.
        p->Precision = 18;
    } else if (id == QMetaType::Double || id == QMetaType::Float) {
        p->DataType = ftFloat;
        // The default is 18 digits with 6 decimals, which keeps a plain number apart from an
        // identifier's 18 and 0. With SizeOrPrecision 0 the Scale argument is ignored.
        p->Precision = SizeOrPrecision == 0 ? 18 : SizeOrPrecision;
        p->NumericScale = SizeOrPrecision == 0 ? 6 : Scale;
    } else if (id == QMetaType::Int || id == QMetaType::UInt || id == QMetaType::Bool || prop.isEnumType()) {
        p->DataType = ftInteger;
        p->Precision = SizeOrPrecision;
    } else if (id == QMetaType::QString) {
        p->DataType = ftString;
        p->Size = SizeOrPrecision == 0 ? 250 : SizeOrPrecision;
    } else if (id == QMetaType::QStringList) {
        p->DataType = ftMemo;
    } else if (t == QLatin1String("QImage")) {
        p->DataType = ftGraphic;
    } else if (id == QMetaType::QByteArray) {
        p->DataType = ftBlob;
    } else {
        throw EVeltraError(QStringLiteral("%1.CreateParam. Ошибка создания параметра для %2").arg(clsName(this), Path));
    }
    // The cached insert and update texts list the columns and have to be built again.
    invalidateStatements();
    return p;
}

TSQLParam *TSQLObject3::MapProperty(const QMetaObject *PDClass, const QString &Path, int Scale, int SizeOrPrecision,
                                    const QString &RefTable, const QString &Column)
{
    TSQLParam *p = CreateParam(PDClass, Path, Scale, SizeOrPrecision, RefTable, Column);
    p->DBCheck = true;
    // The check is put off: RunSQL makes it before the next statement if m_syncBeforeUse is set,
    // otherwise it waits for a call of SyncTable.
    m_tableCheckPending = true;
    return p;
}

void TSQLObject3::RunSQL(const QString &SQL, TPDObject *Obj, const QString &Name, QSqlQuery *DataSet)
{
    // The check comes before the statement, which may already name columns that the table does not
    // have yet.
    if (m_syncBeforeUse && m_tableCheckPending)
        SyncTable(nullptr, nullptr);
    // A new result may have its columns in another order, so ReadRow sets them again on its first
    // row. m_positionsSql is kept, which lets a repeated text reuse the positions found before.
    m_positionsValid = false;
    m_targetsValid = false;
    TSQLObject2::RunSQL(SQL, Obj, Name, DataSet);
}

// Makes the length check of a save without touching the parameters, so it can run ahead of one.
// The first text that is too long throws; log columns pass, as only a copy is cut.
void TSQLObject3::CheckTextsFit(TPDObject *Obj)
{
    for (int i = 0; i < Params().Count(); ++i) {
        TSQLParam *p = Params().Items(i);
        if (p->PropertyName.isEmpty() || p->DataType != ftString)
            continue;
        QString s = (p->Direct ? p->Prop.read(Obj) : PropPathValue(Obj, p->PropertyName)).toString();
        checkTextFits(Obj, p, s);
    }
}

// Does nothing for a null object, an object without a session, or one whose mapper is not a
// TSQLObject3.
void CheckTextsFitColumns(TPDObject *Obj)
{
    TDMSession *session = Obj ? Obj->Session() : nullptr;
    if (auto *mapper = qobject_cast<TSQLObject3 *>(session ? session->GetDMObject(Obj->metaObject(), true) : nullptr))
        mapper->CheckTextsFit(Obj);
}

// Fills the parameters from the getters. Parameters without a property keep the value set
// elsewhere. A text that is too long throws midway, leaving the earlier parameters already
// changed.
void TSQLObject3::WriteParams(TPDObject *Obj)
{
    for (int i = 0; i < Params().Count(); ++i) {
        TSQLParam *p = Params().Items(i);
        if (p->PropertyName.isEmpty() || p->DataType == ftUnknown)
            continue;
        // Dotted paths, and pairs of types that readPlain does not handle, go on to the
        // conversions below.
        if (p->Direct && readPlain(Obj, p))
            continue;
        const QVariant v = p->Direct ? p->Prop.read(Obj) : PropPathValue(Obj, p->PropertyName);
        switch (p->DataType) {
        case ftMemo: {
            const QStringList l = v.toStringList();
            // An empty list is written as NULL, not as an empty text.
            p->Value = l.isEmpty() ? QVariant() : QVariant(StringListToText(l));
            break;
        }
        case ftGraphic: {
            const QByteArray b = PictureToBytes(v);
            p->Value = b.isEmpty() ? QVariant() : QVariant(b);
            break;
        }
        case ftBlob:
            // Unlike a picture, an empty byte array is passed on as it is and not turned into a
            // null value.
            p->Value = v.toByteArray();
            break;
        case ftString: {
            QString s = v.toString();
            checkTextFits(Obj, p, s);
            p->Value = s;
            break;
        }
        case ftFloat:
            if (p->IsID()) {
                const qint64 id = v.toLongLong();
                p->Value = id == 0 ? QVariant() : QVariant(id);
            } else {
                p->Value = v.toDouble();
            }
            break;
        case ftInteger:
            p->Value = v.toInt();
            break;
        default:
            // Dates arrive here when they are read through a path; an invalid value becomes NULL.
            p->Value = v.isValid() ? QVariant(v.toDouble()) : QVariant();
            break;
        }
    }
}

// Chooses once how each column reaches its property, so that ReadRow need not compare types again
// for every row. A fast kind is given only where the column kind and the property type match
// exactly.
void TSQLObject3::prepareTargets()
{
    const int count = Params().Count();
    m_targets.assign(size_t(count), Target());
    for (int i = 0; i < count; ++i) {
        const TSQLParam *p = Params().Items(i);
        Target &t = m_targets[size_t(i)];
        // The target borrows the parameter, so targets must be built again before use once a
        // parameter has been removed.
        t.param = p;
        t.mapped = !p->PropertyName.isEmpty() && p->DataType != ftUnknown;
        // A read-only property, or one behind a path, has no setter that could be called directly
        // on the object.
        if (!t.mapped || !p->Direct || !p->HasSetter)
            continue;
        const int type = p->Prop.typeId();
        switch (p->DataType) {
        case ftDate: case ftTime: case ftDateTime:
            if (type == QMetaType::Double)
                t.kind = Target::Moment;
            break;
        case ftFloat:
            if (p->IsID() && type == QMetaType::LongLong)
                t.kind = Target::ID;
            else if (!p->IsID() && type == QMetaType::Double)
                t.kind = Target::Real;
            break;
        case ftInteger:
            if (type == QMetaType::Int)
                t.kind = Target::Whole;
            else if (type == QMetaType::Bool)
                t.kind = Target::Flag;
            break;
        case ftString:
            if (type == QMetaType::QString)
                t.kind = Target::Text;
            break;
        default:
            break;
        }
        // moc writes every property of a class in its static meta-call, which
        // is where the meta-call through each class of the hierarchy ends.
        t.call = p->Prop.enclosingMetaObject()->d.static_metacall;
        t.index = p->Prop.relativePropertyIndex();
        // Without a static meta-call there is nothing to call directly, and the value takes the
        // general way through assignConverted.
        if (!t.call)
            t.kind = Target::Converted;
    }
    m_targetsValid = true;
    // Rebuilding has wiped the column number of every target, so ReadRow must set them again.
    m_positionsValid = false;
}

namespace {
// The setter of a property, called as QMetaProperty::write would call it
// once the value has the property's type.
template <class T> void writeTo(TPDObject *Obj, int Index, void (*Call)(QObject *, QMetaObject::Call, int, void **),
                                T Value)
{
    // One shared QVariant fills the slot, which spares making one for every column of every row.
    static QVariant unused;
    int status = -1, flags = 0;
    void *argv[] = {&Value, &unused, &status, &flags};
    Call(Obj, QMetaObject::WriteProperty, Index, argv);
}

// The value held by v when it has the type the driver reads such a column
// as: a null column holds the type's default value, as the conversions give.
template <class T> const T *held(const QVariant &v)
{
    // The pointer leads into v and is good only while v lives unchanged. Null means that the type
    // differs and the caller has to convert.
    return v.metaType() == QMetaType::fromType<T>() ? static_cast<const T *>(v.constData()) : nullptr;
}
} // namespace

// The fast kinds first try the type the driver usually gives and convert only when it differs. An
// integer column delivered as the double 3.0, for instance, fails held<int> and goes through
// toInt(). NULL gives 0, false or an empty text.
void TSQLObject3::assignValue(TPDObject *Obj, const Target &t, const QVariant &Value)
{
    switch (t.kind) {
    case Target::Text:
        if (const QString *s = held<QString>(Value))
            return writeTo(Obj, t.index, t.call, *s);
        return writeTo(Obj, t.index, t.call, Value.isNull() ? QString() : Value.toString());
    case Target::Whole:
        if (const int *n = held<int>(Value))
            return writeTo(Obj, t.index, t.call, *n);
        return writeTo(Obj, t.index, t.call, Value.isNull() ? 0 : Value.toInt());
    case Target::Flag:
        // Any number other than 0 is true, so a stored 2 reads as true; the next save writes it
        // back as 1.
        if (const int *n = held<int>(Value))
            return writeTo(Obj, t.index, t.call, *n != 0);
        return writeTo(Obj, t.index, t.call, !Value.isNull() && Value.toInt() != 0);
    case Target::Real:
        if (const double *d = held<double>(Value))
            return writeTo(Obj, t.index, t.call, *d);
        return writeTo(Obj, t.index, t.call, Value.isNull() ? 0.0 : Value.toDouble());
    case Target::ID:
        if (const qint64 *id = held<qint64>(Value))
            return writeTo(Obj, t.index, t.call, *id);
        return writeTo(Obj, t.index, t.call, idValue(Value));
    case Target::Moment:
        // There is no shortcut here, as date types have to be turned into day numbers in any case.
        return writeTo(Obj, t.index, t.call, toDateTimeValue(Value));
    case Target::Converted:
        return assignConverted(Obj, t.param, Value);
    }
}

// The general way, for properties behind a path and for types that need conversion, such as memos,
// pictures and enumerations. A read-only property is passed over, though WriteParams still writes
// its column.
void TSQLObject3::assignConverted(TPDObject *Obj, const TSQLParam *P, const QVariant &Value)
{
    if (!P->HasSetter)
        return;
    QVariant v;
    switch (P->DataType) {
    case ftDate: case ftTime: case ftDateTime:
        v = toDateTimeValue(Value);
        break;
    case ftFloat:
        if (P->IsID())
            v = idValue(Value);
        else
            v = Value.isNull() ? 0.0 : Value.toDouble();
        break;
    case ftInteger:
        v = Value.isNull() ? 0 : Value.toInt();
        break;
    case ftString:
        v = Value.isNull() ? QString() : Value.toString();
        break;
    case ftMemo:
        v = TextToStringList(blobText(Value));
        break;
    case ftGraphic:
        v = BytesToPicture(Value.isNull() ? QByteArray() : Value.toByteArray(), P->Prop.metaType());
        break;
    case ftBlob:
        v = Value.isNull() ? QByteArray() : Value.toByteArray();
        break;
    default:
        return;
    }
    if (P->Direct) {
        const QMetaType type = P->Prop.metaType();
        // writeRaw hands over the bare data pointer, so v must first be brought to the property's
        // exact type, for example from int to an enumeration.
        if (v.metaType() != type)
            v.convert(type);
        if (type == QMetaType::fromType<QVariant>())
            P->Prop.write(Obj, v);
        else
            writeRaw(Obj, P, v.data());
    } else {
        SetPropPathValue(Obj, P->PropertyName, v);
    }
}

// Takes the current row, or the parameters when m_reading is false, into the object. The values
// remembered from an earlier load or write go first, since the object is about to change.
void TSQLObject3::ReadRow(TPDObject *Obj)
{
    Obj->ForgetStoredRow();
    // The capture is taken and cleared at once. A setter may load another object through this same
    // mapper, and that row must not land in this buffer.
    std::vector<QVariant> *const capture = std::exchange(m_capture, nullptr);
    // The count also reveals parameters added or dropped without CreateParam, such as those a
    // single query needed.
    if (!m_targetsValid || int(m_targets.size()) != Params().Count())
        prepareTargets();
    if (!m_reading) {
        for (const Target &t : m_targets)
            if (t.mapped)
                assignValue(Obj, t, t.param->Value);
        return;
    }
    QSqlQuery *ds = DataSet();
    if (!m_positionsValid) {
        // Column positions are looked up on the first row of a result only.
        const QString sql = ds->lastQuery();
        // The same text gives the same columns, so the positions are looked up by name just once
        // for a statement run again and again. SyncTable clears the text because it may add
        // columns.
        if (sql.isEmpty() || m_positionsSql != sql || m_positions.size() != m_targets.size()) {
            const QSqlRecord rec = ds->record();
            m_positions.resize(m_targets.size());
            for (size_t i = 0; i < m_targets.size(); ++i)
                m_positions[i] = m_targets[i].mapped ? rec.indexOf(m_targets[i].param->Name) : -1;
            m_positionsSql = sql;
        }
        for (size_t i = 0; i < m_targets.size(); ++i)
            m_targets[i].column = m_positions[i];
        m_positionsValid = true;
    }
    // Starts with invalid values: a column missing from the result stays unknown, and
    // InternalUpdate will write it in any case.
    if (capture)
        capture->assign(m_targets.size(), QVariant());
    for (size_t i = 0; i < m_targets.size(); ++i) {
        const Target &t = m_targets[i];
        // A column that the result lacks leaves its property alone. After "select ID, NAME" the
        // other properties keep the values they had.
        if (t.column < 0)
            continue;
        const QVariant v = ds->value(t.column);
        // Remembers what the row holds, not what the setter makes of it. If a setter alters the
        // value, the next update sees a difference and writes it.
        if (capture)
            (*capture)[i] = storedForm(t.param, v, true);
        assignValue(Obj, t, v);
    }
}

// Loads the object and keeps the row's values with it, so that a later InternalUpdate can send the
// changed columns alone.
bool TSQLObject3::InternalLoad(TPDObject *Obj)
{
    auto row = std::make_unique<TStoredRow>();
    // Loads may nest when a setter loads another object of this class. The guard puts the outer
    // buffer back, also when the load throws.
    std::vector<QVariant> *const outer = std::exchange(m_capture, &row->Values);
    auto back = qScopeGuard([&] { m_capture = outer; });
    const bool found = TSQLObject2::InternalLoad(Obj);
    // The sizes differ if no row was captured or the parameters changed meanwhile; the object then
    // goes without remembered values, and its next update is a full one.
    if (found && row->Values.size() == size_t(Params().Count())) {
        row->Mapper = this;
        row->ID = Obj->GetID();
        row->UndoCount = Session()->UndoCount();
        // This must follow the load, because ReadRow forgets the stored row at its start.
        Obj->SetStoredRow(std::move(row));
    }
    return found;
}

// Builds the remembered values from the parameters, so it has to run straight after the write,
// while they still hold what was sent.
void TSQLObject3::rememberWritten(TPDObject *Obj)
{
    auto row = std::make_unique<TStoredRow>();
    row->Mapper = this;
    row->ID = Obj->GetID();
    row->UndoCount = Session()->UndoCount();
    row->Values.reserve(size_t(Params().Count()));
    for (int i = 0; i < Params().Count(); ++i)
        row->Values.push_back(storedForm(Params().Items(i), Params().Items(i)->Value, false));
    Obj->SetStoredRow(std::move(row));
}

void TSQLObject3::InternalInsert(TPDObject *Obj)
{
    // Forgotten before the statement, so a failed insert leaves no values that claim to be in the
    // table.
    Obj->ForgetStoredRow();
    TSQLObject2::InternalInsert(Obj);
    rememberWritten(Obj);
}

// Writes only the columns that differ from the remembered row, or all of them when no usable row
// is known.
void TSQLObject3::InternalUpdate(TPDObject *Obj)
{
    const TStoredRow *row = Obj->StoredRow();
    // The row must come from this mapper, for this identifier, with the undo count and the number
    // of parameters unchanged. A subclass with its own UpdateSQL() also gets the full statement,
    // since its text cannot be cut down column by column.
    const bool known = row && row->Mapper == this && row->ID == Obj->GetID() &&
                       row->UndoCount == Session()->UndoCount() && row->Values.size() == size_t(Params().Count()) &&
                       UpdateSQL() == TSQLObject2::UpdateSQL();
    if (!known) {
        Obj->ForgetStoredRow();
        TSQLObject2::InternalUpdate(Obj);
        rememberWritten(Obj);
        return;
    }
    // The parameters must hold the new values before the comparison below, and the same values are
    // then sent.
    WriteParams(Obj);
    QStringList pairs;
    bool changed = false;
    for (int i = 0; i < Params().Count(); ++i) {
        const TSQLParam *p = Params().Items(i);
        // The row's stamps go with every write; a column not read from the
        // row, or of a kind not compared, is always written.
        const bool stamp = p->Name.compare(QLatin1String("OWNER"), Qt::CaseInsensitive) == 0 ||
                           p->Name.compare(QLatin1String("CHANGETIME"), Qt::CaseInsensitive) == 0;
        const QVariant &was = row->Values[size_t(i)];
        if (!stamp && was.isValid() && sameStored(was, storedForm(p, p->Value, false)))
            continue;
        // With columns NAME, PRICE and OWNER where just PRICE changed, the pairs are PRICE=:PRICE
        // and OWNER=:OWNER, and NAME is left out.
        pairs << p->Name + QStringLiteral("=:") + p->Name;
        // Stamps alone do not count as a change, so saving an untouched object runs no statement
        // and leaves its stamps as they were.
        changed = changed || !stamp;
    }
    if (!changed)
        return;
    // When every column is in the list, the standard text is used, which has a prepared query of
    // its own.
    runUpdate(pairs.size() == Params().Count()
                  ? UpdateSQL()
                  : QStringLiteral("UPDATE ") + TableName() + QStringLiteral(" SET ") + pairs.join(QLatin1Char(',')) +
                        QStringLiteral(" WHERE ") + KeyField() + QStringLiteral("=:ID"),
              Obj);
    rememberWritten(Obj);
}

// Copies an object without the database: Src's getters fill the parameters, and ReadRow passes
// them to Dst's setters.
void TSQLObject3::InternalCopyRow(TPDObject *Dst, const TPDObject *Src)
{
    // The parameters may be half written by a save whose getters load an
    // object of this class: they get their values back afterwards.
    std::vector<QVariant> held;
    held.reserve(size_t(Params().Count()));
    for (int i = 0; i < Params().Count(); ++i)
        held.push_back(Params().Items(i)->Value);
    const bool reading = m_reading;
    auto back = qScopeGuard([&] {
        // The count is checked again because the parameters may have become fewer during the copy.
        for (size_t i = 0; i < held.size() && int(i) < Params().Count(); ++i)
            Params().Items(int(i))->Value = std::move(held[i]);
        m_reading = reading;
    });
    // Makes ReadRow take the parameters; otherwise it would read the row of a result that is still
    // open.
    m_reading = false;
    // WriteParams works on Src alone, so when it throws Dst is still untouched and the copy by
    // properties starts afresh.
    try {
        WriteParams(const_cast<TPDObject *>(Src));
    } catch (const ETextTooLong &) {
        // A stored text wider than its mapping: copied property by property.
        TSQLObject2::InternalAssign(Dst, Src, Dst->metaObject());
        return;
    }
    ReadRow(Dst);
}

void TSQLObject3::SyncTable(QStringList *Statements, QStringList *Descriptions)
{
    // A column added to the table changes what "select *" gives.
    m_positionsSql.clear();
    if (m_tableCheckPending) {
        try {
            SQLSession()->SyncTable(this, Statements, Descriptions);
        } catch (...) {
            // A failed check is reported once. Were it left pending, RunSQL could repeat it, and
            // fail, before every later statement.
            m_tableCheckPending = false;
            throw;
        }
        m_tableCheckPending = false;
    }
    TSQLObject2::SyncTable(Statements, Descriptions);
}

// Describes for the table check the columns that were mapped with MapProperty; other parameters
// are left out.
QList<TSqlColumnDef> TSQLObject3::ColumnDefs() const
{
    QList<TSqlColumnDef> r;
    auto &params = const_cast<TSQLObject3 *>(this)->Params();
    for (int i = 0; i < params.Count(); ++i) {
        const TSQLParam *p = params.Items(i);
        if (!p->DBCheck)
            continue;
        TSqlColumnDef c;
        c.Name = p->Name;
        c.Type = columnType(p->DataType);
        c.Size = p->Size;
        c.Precision = p->Precision;
        c.Scale = p->NumericScale;
        c.RefTable = p->RefTable;
        c.DBCheck = true;
        // The position counts all parameters, not just the listed ones: if the second of three is
        // not checked, the positions are 0 and 2.
        c.Position = i;
        r << c;
    }
    return r;
}

// Opens the rows whose properties equal the given values. For "City;Kind" with an empty text and
// 3, where the columns bear the same names, the condition is "(City=:City or City is null) and
// Kind=:Kind".
void TSQLObject3::InternalCreateByFilterValues(const QString &PropNames, const QVariant &Values)
{
    const QStringList paths = PropNames.split(QLatin1Char(';'));
    const bool isList = Values.typeId() == QMetaType::QVariantList || Values.typeId() == QMetaType::QStringList;
    // A single property may be given its bare value; several need a list in the order of the
    // names.
    const QVariantList values = (paths.size() == 1 && !isList) ? QVariantList{Values} : Values.toList();
    QString condition;
    for (int i = 0; i < paths.size(); ++i) {
        TSQLParam *p = nullptr;
        // The search goes by property path, not by column name, and ignores case.
        for (int j = 0; j < Params().Count() && !p; ++j)
            if (Params().Items(j)->PropertyName.compare(paths.at(i), Qt::CaseInsensitive) == 0)
                p = Params().Items(j);
        if (!p)
            throw EVeltraError(QStringLiteral("%1.InternalCreateByFilterValues. Параметр для property %2 не найден!")
                                   .arg(clsName(this), paths.at(i)));
        const QVariant v = values.value(i);
        // A list shorter than the names gives an invalid value for the rest, which then ask for
        // NULL. An identifier of 0 does the same, because it is stored as NULL.
        const bool null = !v.isValid() || v.isNull() || (p->IsID() && v.toLongLong() == 0);
        // Texts are written as '' when empty; rows that other programs wrote,
        // or columns added later, may hold NULL: an empty text finds both.
        const bool emptyText = !null && v.typeId() == QMetaType::QString && v.toString().isEmpty();
        if (i > 0)
            condition += QStringLiteral(" and ");
        if (null)
            condition += p->Name + QStringLiteral(" is null ");
        else if (emptyText)
            condition += QStringLiteral("(") + p->Name + QStringLiteral("=:") + p->Name + QStringLiteral(" or ") + p->Name +
                         QStringLiteral(" is null)");
        else
            condition += p->Name + QStringLiteral("=:") + p->Name;
        // The condition names the parameter, so its value must be in place before
        // InternalOpenWhere runs.
        p->Value = null ? QVariant() : v;
    }
    InternalOpenWhere(condition);
}

// Opens the filtered rows together with columns of the tables they refer to. The main table has
// the alias "a", and each extra column is named after its entry in Fields.
void TSQLObject3::CreateByFilterEx(const QStringList &Fields, const QString &Filter)
{
    // Without a filter the whole table is opened and Fields is ignored, so the extra columns are
    // missing from the result.
    if (Filter.isEmpty()) {
        InternalOpenAll();
        return;
    }
    // MS SQL Server takes the ANSI join too; only Oracle gets "(+)".
    const bool ansi = IsInterBaseSession() ||
                      (qobject_cast<TSDSession *>(Session()) &&
                       static_cast<TSDSession *>(Session())->Kind() == TSqlDbKind::MSSql);
    QStringList selects, tables;
    QString joins;
    for (const QString &entry : Fields) {
        const int sep = entry.indexOf(QLatin1String("___"));
        if (sep < 0)
            throw EVeltraError(QStringLiteral("Неверное поле для CreateByFilterEx ") + entry);
        // The entry becomes a column alias in the statement text.
        TSqlDdl::CheckIdentifier(entry);
        // "Customer___Name" is split at position 8 into the reference "Customer" and the property
        // "Name" of the object referred to.
        const QString path1 = entry.left(sep), path2 = entry.mid(sep + 3);
        const TSQLParam *col1 = ParamByProperty(path1);
        const QString badParam = QStringLiteral("Неверно заполнен DM параметр %1 для %2").arg(path1, clsName(this));
        // The first part must be a reference mapped with its table, as the join is built from
        // that.
        if (col1->RefTable.isEmpty() || col1->Name.isEmpty())
            throw EVeltraError(badParam);
        TSQLObjectBase *ref = FindMapperByTable(col1->RefTable);
        auto *ref3 = qobject_cast<TSQLObject3 *>(ref);
        if (!ref3)
            throw EVeltraError(QStringLiteral("Dm %1 не является TSQLObject3").arg(clsName(ref)));
        const TSQLParam *col2 = ref3->ParamByProperty(path2);
        if (col2->Name.isEmpty())
            throw EVeltraError(badParam);
        const QString &refTable = col1->RefTable;
        selects << refTable + QLatin1Char('.') + col2->Name + QLatin1Char(' ') + entry + QLatin1Char(' ');
        if (ansi) {
            // The outer join keeps rows whose reference is NULL; their extra column is then NULL
            // too.
            joins += QStringLiteral(" left outer join ") + refTable + QStringLiteral(" on ( a.") + col1->Name +
                     QStringLiteral(" = ") + refTable + QLatin1Char('.') + ref3->KeyField() + QStringLiteral(" ) ");
        } else {
            tables << refTable;
            // These conditions start with "and"; the "0 = 0" in the statement below gives them
            // something to follow, even when there are none.
            joins += QStringLiteral(" and a.") + col1->Name + QStringLiteral(" = ") + refTable + QLatin1Char('.') +
                     ref3->KeyField() + QStringLiteral("(+) ");
        }
    }
    QString selectList = selects.join(QStringLiteral(", "));
    QString tableList = tables.join(QStringLiteral(", "));
    // The comma is added only if there are columns; after "a.*" a lone comma would break the
    // statement.
    if (!selectList.isEmpty())
        selectList.prepend(QStringLiteral(", "));
    if (!tableList.isEmpty())
        tableList.prepend(QStringLiteral(", "));
    QString sql;
    if (ansi)
        sql = QStringLiteral(" select a.* ") + selectList + QStringLiteral("from ") + TableName() + QStringLiteral(" a ") +
              joins + QStringLiteral(" where ") + Filter;
    else
        sql = QStringLiteral(" select a.* ") + selectList + QStringLiteral("from ") + TableName() + QStringLiteral(" a ") +
              tableList + QStringLiteral(" where 0 = 0 ") + joins + QStringLiteral(" and ") + Filter;
    // The filter is placed in the text as it is. Its columns need the prefix "a." wherever a
    // joined table has a column of the same name.
    RunSQL(sql, nullptr, QStringLiteral("CreateByFilterEx"));
}
