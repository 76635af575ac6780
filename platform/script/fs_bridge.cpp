// Objects of the program seen from scripts: published properties and
// invokable methods through Qt's meta-object system, and the class registry.
#include "fs_engine.h"
#include "fs_exception.h"
#include "fs_stringlist.h"
#include "fw_types.h"
#include <QMetaMethod>
#include <QMetaProperty>
#include <QMutex>
#include <QObject>

namespace fs {

namespace {

QMutex &classMutex()
{
    // A static inside the function is built on first use, so registration works during program
    // start, whatever the order in which other units are initialised.
    static QMutex m;
    return m;
}

QHash<QString, TfsClassFactory> &classes()
{
    // Keys are upper case, as scripts ignore case. The table is handed out by reference, so
    // callers hold classMutex for as long as they use it.
    static QHash<QString, TfsClassFactory> h = [] {
        QHash<QString, TfsClassFactory> r;
        r.insert(QStringLiteral("TSTRINGLIST"), [] { return static_cast<QObject *>(new TfsStringList); });
        return r;
    }();
    return h;
}

bool sameName(const char *a, const QString &b)
{
    return QString::fromLatin1(a).compare(b, Qt::CaseInsensitive) == 0;
}

int findProperty(const QMetaObject *mo, const QString &name)
{
    // Qt's lookup is case-sensitive and fast, so it goes first; the loop then accepts any
    // spelling. If two properties differ only in case, the exact one wins.
    const int exact = mo->indexOfProperty(name.toLatin1().constData());
    if (exact >= 0)
        return exact;
    for (int i = 0; i < mo->propertyCount(); ++i)
        if (sameName(mo->property(i).name(), name))
            return i;
    return -1;
}

// Methods a script may call: invokable methods and public slots declared below
// QObject (deleteLater and the like stay out of reach).
int findMethod(const QMetaObject *mo, const QString &name, int argc)
{
    // Returns the method's index, -1 when no method has the name, or -2 when the name exists but
    // not with argc parameters; callers turn the last two into different errors. Qt lists a method
    // with default arguments once for each shorter form, so a call that leaves them out finds its
    // match.
    const int first = QObject::staticMetaObject.methodCount();
    int byName = -1;
    // Runs from the end, where the most derived class has its methods, so a redeclared method
    // hides the one of the base.
    for (int i = mo->methodCount() - 1; i >= first; --i) {
        const QMetaMethod m = mo->method(i);
        if (m.access() != QMetaMethod::Public)
            continue;
        if (m.methodType() != QMetaMethod::Method && m.methodType() != QMetaMethod::Slot)
            continue;
        if (!sameName(m.name().constData(), name))
            continue;
        if (m.parameterCount() == argc)
            return i;
        byName = i;
    }
    return byName >= 0 ? -2 : -1;
}

QString className(const QObject *o)
{
    const QMetaObject *mo = o->metaObject();
    // The lookup includes base classes: a class without a ScriptClassName of its own goes by the
    // nearest base's name.
    const int ci = mo->indexOfClassInfo("ScriptClassName");
    if (ci >= 0)
        return QString::fromLatin1(mo->classInfo(ci).value());
    return QString::fromLatin1(mo->className());
}

bool isEngineObject(const QObject *o)
{
    // For these objects invoke and setMember turn an EVeltraError into a script error; from other
    // objects it passes through unchanged.
    return qobject_cast<const TfsStringList *>(o) != nullptr || qobject_cast<const TfsException *>(o) != nullptr;
}

// The value converted to a parameter or property type.
QVariant toMetaType(const Value &v, QMetaType t, const QString &what)
{
    // Plain types are picked by id; object pointers and enumerations follow, and whatever is left
    // goes to QVariant's own conversion. The text in what names the target in error messages.
    switch (t.id()) {
    case QMetaType::QString: return QVariant(toText(v));
    case QMetaType::Bool: return QVariant(toBool(v));
    case QMetaType::Int: {
        // Read as 64 bits first, so that 3000000000 is reported as out of range instead of
        // wrapping to a negative number.
        const qint64 i = toInt(v);
        if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max())
            rtError(QStringLiteral("Число %1 вне допустимого диапазона для '%2'").arg(i).arg(what));
        return QVariant(int(i));
    }
    case QMetaType::UInt: return QVariant(uint(toInt(v)));
    case QMetaType::LongLong: return QVariant(qlonglong(toInt(v)));
    case QMetaType::ULongLong: return QVariant(qulonglong(toInt(v)));
    case QMetaType::Long: return QVariant::fromValue(long(toInt(v)));
    case QMetaType::Double: return QVariant(toDouble(v));
    case QMetaType::Float: return QVariant(float(toDouble(v)));
    // Goes through the script's DateTime type, so a property of type QDate takes whatever coerce
    // can make a DateTime of.
    case QMetaType::QDate: return QVariant(dt::toDate(toDouble(coerce(TypeInfo::of(TypeInfo::DateTime), v))));
    case QMetaType::QDateTime:
        return QVariant(dt::toDateTime(toDouble(coerce(TypeInfo::of(TypeInfo::DateTime), v))));
    case QMetaType::QVariant: return toQVariant(v);
    case QMetaType::QChar: {
        const QString s = toText(v);
        // Only the first character counts; empty text gives the null character.
        return QVariant(s.isEmpty() ? QChar() : s.at(0));
    }
    case QMetaType::QStringList: {
        // An array gives one line for each element and a string list its items. An empty or null
        // value gives an empty list, and any other value a list of one: 'a' becomes ["a"].
        QStringList l;
        if (v.isArray())
            for (const Value &e : v.arr()->items)
                l << toText(e);
        else if (v.isObject() && v.obj() && qobject_cast<TfsStringList *>(v.obj()->obj.data()))
            l = qobject_cast<TfsStringList *>(v.obj()->obj.data())->items();
        else if (!v.isEmpty() && !v.isNull())
            l << toText(v);
        return QVariant(l);
    }
    case QMetaType::QVariantList: {
        QVariant q = toQVariant(v);
        if (q.metaType().id() != QMetaType::QVariantList)
            q = QVariant(QVariantList{q});
        return q;
    }
    default: break;
    }
    if (t.flags() & QMetaType::PointerToQObject) {
        // nil, empty and null values pass as a null pointer; any other value that is not an object
        // is an error.
        QObject *o = nullptr;
        if (v.isObject()) {
            if (v.obj())
                o = v.obj()->obj.data();
        } else if (!v.isEmpty() && !v.isNull()) {
            rtError(QStringLiteral("Для '%1' ожидается объект").arg(what));
        }
        // The called method receives a bare pointer and cannot check it, so an object of a wrong
        // class has to be stopped here.
        if (o && t.metaObject() && !o->metaObject()->inherits(t.metaObject()))
            rtError(QStringLiteral("Для '%1' ожидается объект класса %2").arg(what, QString::fromLatin1(t.metaObject()->className())));
        // The variant is built from the address of the pointer and holds the pointer itself, not a
        // copy of the object.
        return QVariant(t, &o);
    }
    // Enumerations are given by number; one that does not convert this way falls through to the
    // general conversion below.
    if (t.flags() & QMetaType::IsEnumeration) {
        QVariant q(qlonglong(toInt(v)));
        if (q.convert(t))
            return q;
    }
    QVariant q = toQVariant(v);
    if (!q.convert(t))
        rtError(QStringLiteral("Нельзя преобразовать %1 в тип %2 для '%3'").arg(typeName(v), QString::fromLatin1(t.name()), what));
    return q;
}

Value invoke(QObject *o, const QMetaMethod &m, std::vector<Value> &args)
{
    // args must hold at least this many values; callers make sure by looking the method up by its
    // number of arguments.
    const int n = m.parameterCount();
    // Qt's invoke takes ten arguments at most, which also sets the size of the arrays below.
    if (n > 10)
        rtError(QStringLiteral("Слишком много параметров у метода '%1'").arg(QString::fromLatin1(m.name())));
    // The generic arguments keep only addresses into these arrays, so the values must stay in
    // place until the call has returned.
    QVariant storage[10];
    QVariant inner[10];
    QGenericArgument gargs[10];
    const QString what = className(o) + QLatin1Char('.') + QString::fromLatin1(m.name());
    for (int i = 0; i < n; ++i) {
        const QMetaType pt = m.parameterMetaType(i);
        // A parameter of type QVariant needs the address of the variant itself; for other types it
        // is the address of the value inside.
        if (pt.id() == QMetaType::QVariant) {
            inner[i] = toQVariant(args[size_t(i)]);
            gargs[i] = QGenericArgument("QVariant", &inner[i]);
        } else {
            storage[i] = toMetaType(args[size_t(i)], pt, what);
            gargs[i] = QGenericArgument(pt.name(), storage[i].data());
        }
    }
    const QMetaType rt = m.returnMetaType();
    QVariant ret;
    QVariant retInner;
    QGenericReturnArgument gret;
    if (rt.id() == QMetaType::QVariant) {
        gret = QGenericReturnArgument("QVariant", &retInner);
    } else if (rt.isValid() && rt.id() != QMetaType::Void) {
        // The result is written into an existing value, so one of the return type is made first.
        // For a void method ret stays invalid.
        ret = QVariant(rt);
        gret = QGenericReturnArgument(rt.name(), ret.data());
    }
    bool ok;
    if (isEngineObject(o)) {
        try {
            // A direct connection runs the method here and now, so its result and its exceptions
            // reach this call.
            ok = m.invoke(o, Qt::DirectConnection, gret, gargs[0], gargs[1], gargs[2], gargs[3], gargs[4],
                          gargs[5], gargs[6], gargs[7], gargs[8], gargs[9]);
        } catch (const EVeltraError &e) {
            rtError(e.message());
        }
    } else {
        ok = m.invoke(o, Qt::DirectConnection, gret, gargs[0], gargs[1], gargs[2], gargs[3], gargs[4], gargs[5],
                      gargs[6], gargs[7], gargs[8], gargs[9]);
    }
    if (!ok)
        rtError(QStringLiteral("Не удалось вызвать метод '%1'").arg(what));
    if (rt.id() == QMetaType::QVariant)
        return fromQVariant(retInner);
    return fromQVariant(ret);
}

Value readProperty(QObject *o, const QMetaProperty &p)
{
    if (!p.isReadable())
        rtError(QStringLiteral("Свойство '%1.%2' недоступно для чтения").arg(className(o), QString::fromLatin1(p.name())));
    return fromQVariant(p.read(o));
}

// Exception classes and the class each one derives from.
const QHash<QString, QString> &exceptionParents()
{
    // Names are upper case. The root has an empty parent, which ends the walk in exceptionIs:
    // EZERODIVIDE, EMATHERROR, EXCEPTION, then nothing.
    static const QHash<QString, QString> parents = [] {
        QHash<QString, QString> h;
        const char *const pairs[][2] = {
            {"EXCEPTION", ""},
            {"EABORT", "EXCEPTION"},
            {"ECONVERTERROR", "EXCEPTION"},
            {"EVARIANTERROR", "EXCEPTION"},
            {"EINVALIDCAST", "EXCEPTION"},
            {"EOUTOFMEMORY", "EXCEPTION"},
            {"EINOUTERROR", "EXCEPTION"},
            {"ESTRINGLISTERROR", "EXCEPTION"},
            {"EMATHERROR", "EXCEPTION"},
            {"EZERODIVIDE", "EMATHERROR"},
            {"EINVALIDOP", "EMATHERROR"},
            {"EOVERFLOW", "EMATHERROR"},
            {"EINTERROR", "EXCEPTION"},
            {"EDIVBYZERO", "EINTERROR"},
            {"ERANGEERROR", "EINTERROR"},
            {"EINTOVERFLOW", "EINTERROR"},
        };
        for (const auto &p : pairs)
            h.insert(QString::fromLatin1(p[0]), QString::fromLatin1(p[1]));
        return h;
    }();
    return parents;
}

// The class names of the object and its bases, upper case.
bool classChainHas(const QObject *o, const QString &classUpper)
{
    if (classUpper == QLatin1String("TOBJECT") || className(o).toUpper() == classUpper)
        return true;
    // At each level both the C++ name and the script name count, so a script can test for either.
    // TOBJECT has matched already, for any object.
    for (const QMetaObject *mo = o->metaObject(); mo; mo = mo->superClass()) {
        if (QString::fromLatin1(mo->className()).toUpper() == classUpper)
            return true;
        const int ci = mo->indexOfClassInfo("ScriptClassName");
        if (ci >= 0 && QString::fromLatin1(mo->classInfo(ci).value()).toUpper() == classUpper)
            return true;
    }
    return false;
}

} // namespace

QString scriptClassName(const QObject *o)
{
    if (!o)
        return QStringLiteral("nil");
    // An exception object holds the name of the class that was raised; that is the name scripts
    // expect, not the one of the C++ class carrying it.
    if (const auto *e = qobject_cast<const TfsException *>(o))
        return e->className();
    return className(o);
}

bool isExceptionClass(const QString &upper)
{
    return exceptionParents().contains(upper);
}

bool exceptionIs(const QString &raised, const QString &handlerUpper)
{
    if (handlerUpper == QLatin1String("EXCEPTION"))
        return true;
    // An exception without a class counts as a plain EXCEPTION.
    QString c = raised.isEmpty() ? QStringLiteral("EXCEPTION") : raised.toUpper();
    for (int guard = 0; guard < 16 && !c.isEmpty(); ++guard) {
        if (c == handlerUpper)
            return true;
        // A class missing from the table is taken as a direct child of EXCEPTION: EMYERROR goes to
        // EXCEPTION and then to the empty name. EDIVBYZERO goes to EINTERROR, so a handler for
        // that one catches it.
        c = exceptionParents().value(c, QStringLiteral("EXCEPTION") == c ? QString() : QStringLiteral("EXCEPTION"));
    }
    return false;
}

bool objectIs(const Value &v, const QString &classUpper)
{
    // nil and freed objects belong to no class, not even TOBJECT.
    if (!v.isObject() || !v.obj() || !v.obj()->obj)
        return false;
    const QObject *o = v.obj()->obj.data();
    if (const auto *e = qobject_cast<const TfsException *>(o))
        return exceptionIs(e->className(), classUpper);
    return classChainHas(o, classUpper);
}

Value recordField(const Value &base, const QString &name)
{
    // The value must be an array: records are stored as arrays with a recordType, and a field's
    // index is its position in the items.
    const TypePtr &rt = base.arr()->recordType;
    const int i = rt ? rt->fieldIndex(name.toUpper()) : -1;
    if (i < 0) {
        if (!rt)
            rtError(QStringLiteral("Поле '%1' запрошено не у записи").arg(name));
        rtError(QStringLiteral("В записи %1 нет поля '%2'").arg(rt->name, name));
    }
    return base.arr()->items[size_t(i)];
}

bool hasMember(const Value &base, const QString &name)
{
    if (base.isArray())
        return base.arr()->recordType && base.arr()->recordType->fieldIndex(name.toUpper()) >= 0;
    if (!base.isObject() || !base.obj() || !base.obj()->obj)
        return false;
    const QObject *o = base.obj()->obj.data();
    const QMetaObject *mo = o->metaObject();
    // No method has -1 parameters, so findMethod answers -2 when the name exists with any count
    // and -1 when it does not.
    if (findProperty(mo, name) >= 0 || findMethod(mo, name, -1) != -1)
        return true;
    return name.compare(QLatin1String("Free"), Qt::CaseInsensitive) == 0
        || name.compare(QLatin1String("ClassName"), Qt::CaseInsensitive) == 0;
}

bool hasClass(const QString &upper)
{
    QMutexLocker lock(&classMutex());
    return classes().contains(upper);
}

QObject *createObject(const QString &upper)
{
    TfsClassFactory f;
    {
        QMutexLocker lock(&classMutex());
        // The factory is copied under the lock and called after it is released. The mutex is not
        // recursive, so a factory that registers or creates another class would otherwise block
        // itself.
        f = classes().value(upper);
    }
    return f ? f() : nullptr;
}

QObject *objectOf(const Value &v, const QString &member)
{
    // Tells three cases apart for the script's author: not an object, nil, and an object already
    // freed. The pointer returned is therefore not null.
    if (!v.isObject())
        rtError(QStringLiteral("'.%1' применено не к объекту, а к значению типа %2").arg(member, typeName(v)));
    if (!v.obj())
        rtError(QStringLiteral("Обращение к '%1' у пустого объекта (nil)").arg(member));
    QObject *o = v.obj()->obj.data();
    if (!o)
        rtError(QStringLiteral("Обращение к '%1' у освобождённого объекта").arg(member));
    return o;
}

Value getMember(Exec &ex, const Value &base, const QString &name, MemberCache &cache)
{
    QObject *o = objectOf(base, name);
    const QMetaObject *mo = o->metaObject();
    // The cache holds for one meta-object and one name; an object of another class causes a new
    // lookup. Kind 1 is a property, 2 a method without parameters, 3 Free and 4 ClassName.
    if (cache.mo != mo) {
        // Cleared first and set last: a lookup that raises an error leaves no entry that could
        // pass for a valid one.
        cache.mo = nullptr;
        const int p = findProperty(mo, name);
        // The object's own property comes before the built-in names, so a property called Free
        // would be read and would not free the object.
        if (p >= 0) {
            cache.kind = 1;
            cache.index = p;
        } else if (name.compare(QLatin1String("Free"), Qt::CaseInsensitive) == 0) {
            cache.kind = 3;
        } else if (name.compare(QLatin1String("ClassName"), Qt::CaseInsensitive) == 0) {
            cache.kind = 4;
        } else {
            const int m = findMethod(mo, name, 0);
            if (m == -2)
                rtError(QStringLiteral("Недостаточно параметров для '%1.%2'").arg(className(o), name));
            if (m < 0)
                rtError(QStringLiteral("У объекта %1 нет свойства '%2'").arg(className(o), name));
            cache.kind = 2;
            cache.index = m;
        }
        cache.mo = mo;
    }
    switch (cache.kind) {
    case 1: return readProperty(o, mo->property(cache.index));
    // The object is gone after this, so o must not be used again; the expression's value is empty.
    case 3: base.obj()->free(); return Value();
    case 4: return Value(className(o));
    default: {
        std::vector<Value> none;
        ex.tick();
        return invoke(o, mo->method(cache.index), none);
    }
    }
}

void setMember(Exec &, const Value &base, const QString &name, const Value &v, MemberCache &cache)
{
    QObject *o = objectOf(base, name);
    const QMetaObject *mo = o->metaObject();
    // Uses an entry left by getMember but does not write one. The kind is checked because the
    // index may be that of a method.
    const int idx = cache.mo == mo && cache.kind == 1 ? cache.index : findProperty(mo, name);
    if (idx < 0)
        rtError(QStringLiteral("У объекта %1 нет свойства '%2'").arg(className(o), name));
    const QMetaProperty p = mo->property(idx);
    if (!p.isWritable())
        rtError(QStringLiteral("Свойство '%1.%2' доступно только для чтения").arg(className(o), QString::fromLatin1(p.name())));
    const QVariant q = toMetaType(v, p.metaType(), className(o) + QLatin1Char('.') + QString::fromLatin1(p.name()));
    bool ok;
    if (isEngineObject(o)) {
        try {
            ok = p.write(o, q);
        } catch (const EVeltraError &e) {
            rtError(e.message());
        }
    } else {
        ok = p.write(o, q);
    }
    if (!ok)
        rtError(QStringLiteral("Не удалось присвоить свойство '%1.%2'").arg(className(o), QString::fromLatin1(p.name())));
}

Value callMember(Exec &ex, const Value &base, const QString &name, std::vector<Value> &args, MemberCache &cache)
{
    QObject *o = objectOf(base, name);
    const QMetaObject *mo = o->metaObject();
    const int argc = int(args.size());
    if (argc == 0 && name.compare(QLatin1String("Free"), Qt::CaseInsensitive) == 0) {
        base.obj()->free();
        return Value();
    }
    int idx;
    // getMember fills the same kind of entry for calls without arguments, so the number of
    // parameters has to match before the index is reused.
    if (cache.mo == mo && cache.kind == 2 && mo->method(cache.index).parameterCount() == argc) {
        idx = cache.index;
    } else {
        idx = findMethod(mo, name, argc);
        if (idx == -2)
            rtError(QStringLiteral("Неверное число параметров для '%1.%2'").arg(className(o), name));
        if (idx < 0) {
            const int p = findProperty(mo, name);
            // Empty parentheses after a property's name read the property. This is not cached, as
            // the entry written below is for methods.
            if (p >= 0 && argc == 0)
                return readProperty(o, mo->property(p));
            rtError(QStringLiteral("У объекта %1 нет метода '%2'").arg(className(o), name));
        }
        cache.mo = mo;
        cache.kind = 2;
        cache.index = idx;
    }
    ex.tick();
    return invoke(o, mo->method(idx), args);
}

Value getIndexed(Exec &ex, const Value &base, const QString &nameIn, const std::vector<Value> &index)
{
    QString name = nameIn;
    QObject *o = objectOf(base, name.isEmpty() ? QStringLiteral("[]") : name);
    const QMetaObject *mo = o->metaObject();
    // Without a name the object itself is indexed, and its DefaultProperty class info says which
    // member is meant.
    if (name.isEmpty()) {
        const int ci = mo->indexOfClassInfo("DefaultProperty");
        if (ci < 0)
            rtError(QStringLiteral("Объект %1 нельзя индексировать").arg(className(o)));
        name = QString::fromLatin1(mo->classInfo(ci).value());
    }
    // A method that takes as many parameters as there are indexes serves as the getter; only
    // without one is a property read and indexed here.
    const int m = findMethod(mo, name, int(index.size()));
    if (m >= 0) {
        // invoke takes a list it may change, and the caller's indexes are const.
        std::vector<Value> args(index);
        ex.tick();
        return invoke(o, mo->method(m), args);
    }
    const int p = findProperty(mo, name);
    if (p >= 0) {
        Value v = readProperty(o, mo->property(p));
        // Each index goes one level deeper: with [2, 3] the element 2 is taken first, then number
        // 3 within it.
        for (const Value &idx : index) {
            if (v.isArray()) {
                const ArrayData &a = *v.arr();
                const qint64 i = toInt(idx);
                // Arrays start at their own lower bound: with low 5 and three items the indexes 5
                // to 7 are valid, and 7 is item 2.
                if (i < a.low || i - a.low >= qint64(a.items.size()))
                    rtError(QStringLiteral("Индекс %1 вне границ массива").arg(i));
                v = elementCopy(a, size_t(i - a.low));
            } else if (v.isString()) {
                const qint64 i = toInt(idx);
                // Strings count from 1, so index 1 of 'abc' gives 'a'; the result is a string of
                // one character.
                if (i < 1 || i > v.s().size())
                    rtError(QStringLiteral("Индекс %1 вне границ строки (длина %2)").arg(i).arg(v.s().size()));
                v = Value(QString(v.s().at(qsizetype(i - 1))));
            } else {
                rtError(QStringLiteral("Свойство '%1' нельзя индексировать").arg(name));
            }
        }
        return v;
    }
    rtError(QStringLiteral("У объекта %1 нет свойства '%2'").arg(className(o), name));
}

void setIndexed(Exec &ex, const Value &base, const QString &nameIn, const std::vector<Value> &index, const Value &v)
{
    QString name = nameIn;
    QObject *o = objectOf(base, name.isEmpty() ? QStringLiteral("[]") : name);
    const QMetaObject *mo = o->metaObject();
    if (name.isEmpty()) {
        const int ci = mo->indexOfClassInfo("DefaultProperty");
        if (ci < 0)
            rtError(QStringLiteral("Объект %1 нельзя индексировать").arg(className(o)));
        name = QString::fromLatin1(mo->classInfo(ci).value());
    }
    // Writing goes through a method named "set" plus the member's name, with the indexes first and
    // the value last: Strings[2] := 'a' calls setStrings(2, 'a'). Without such a method the member
    // counts as read-only, even if a writable property has the name.
    const int m = findMethod(mo, QStringLiteral("set") + name, int(index.size()) + 1);
    if (m < 0)
        rtError(QStringLiteral("Свойство '%1.%2' доступно только для чтения").arg(className(o), name));
    std::vector<Value> args(index);
    args.push_back(v);
    ex.tick();
    invoke(o, mo->method(m), args);
}

} // namespace fs

void fsRegisterClass(const QString &className, TfsClassFactory factory)
{
    QMutexLocker lock(&fs::classMutex());
    // A class registered again under the same name, in any case, replaces the earlier factory.
    fs::classes().insert(className.toUpper(), std::move(factory));
}

void fsUnregisterClass(const QString &className)
{
    QMutexLocker lock(&fs::classMutex());
    // Only stops new objects from being created; a name that is not registered is ignored.
    fs::classes().remove(className.toUpper());
}
