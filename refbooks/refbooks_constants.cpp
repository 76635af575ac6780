/*
 * Reads and writes the program's settings, kept as text rows in one list per session: common rows
 * (indication 0) and rows of a single user (indication 1). LoadSessionConstants must come first;
 * without a list the text getters return empty values and the setters return false. Dates, some
 * numbers and domain objects also go through a cache, which setters update after the row is
 * stored. Hooks run last, so a handler already reads the new value. FreeSessionConstants ends the
 * session and drops both list and cache.
 */
#include "refbooks_constants.h"
#include "fw_dm_object.h"
#include "fw_main_session.h"
#include "fw_pd_object.h"
#include "sys_constants.h"
#include "sys_rights.h"
#include "sys_user_group.h"
#include "veltra_error.h"
#include <QMap>
#include <QPointer>
#include <memory>

namespace {
// For a plain setting just value is used; for an object setting value holds its ID as text.
struct TCacheEntry
{
    QString value;
    // If something else deletes the object this turns null, and objectAt builds a new one.
    QPointer<TPDObject> object; // owned by the cache
};

QPointer<TpdConstantsList> g_list;
// One map serves two kinds of key: names such as "DateWork" used with cachedRow, and row codes
// such as "MOL" used with objectAt. Keys are case sensitive, while rowValue ignores the case of a
// code.
QMap<QString, TCacheEntry> &cache()
{
    static QMap<QString, TCacheEntry> c;
    return c;
}

TObjectID currentUserID()
{
    TpdUserGroup *u = LoginContext().User;
    // 0 stands for nobody logged in.
    return u ? u->GetID() : 0;
}

// The stored text of a row, as it stands (scrambled rows stay scrambled).
QString rowValue(const QString &Code, int Indication, TObjectID UserID)
{
    if (!g_list)
        return QString();
    // The first match wins. The user is compared only for user rows, so UserID has no effect with
    // indication 0. A missing row and an empty one both give an empty string.
    for (int i = 0; i < g_list->Count(); ++i) {
        TpdConstants *c = g_list->Items(i);
        if (c->Indication() == Indication && c->Kod().compare(Code, Qt::CaseInsensitive) == 0
            && (Indication == 0 || c->UserID() == UserID))
            return c->Value();
    }
    return QString();
}

QString cached(const QString &Name)
{
    const auto it = cache().constFind(Name);
    return it == cache().constEnd() ? QString() : it->value;
}

void putCache(const QString &Name, const QString &Value)
{
    // Creates the entry if needed and leaves an object already in it alone.
    TCacheEntry &e = cache()[Name];
    e.value = Value;
}

// Any number but 0 is true: "5" and "-1" are true, "0" is false. Of other texts only "true"
// counts, in any letter case, so "yes" and an empty text are false.
bool readBoolText(const QString &Text)
{
    const QString t = Text.trimmed();
    bool ok = false;
    const qint64 n = t.toLongLong(&ok);
    if (ok)
        return n != 0;
    return t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

// Stricter than readBoolText: "2" is false here but true there.
bool isNumberOne(const QString &Text)
{
    bool ok = false;
    return Text.trimmed().toLongLong(&ok) == 1 && ok;
}

// Changes the list and not the cache; callers that read through the cache must call putCache after
// a success.
bool write(const QString &Code, const QString &Value, int Indication)
{
    if (!g_list)
        return false;
    return g_list->SetValue(Code, Value, Indication, 0);
}

// The cached dates, identifiers and their rows.
QString cachedRow(const QString &Name, const QString &Code, bool Own)
{
    QString v = cached(Name);
    // An empty text counts as not cached, so an unset row is looked up again at each call. With
    // Own there is no fall back to the common row.
    if (v.isEmpty()) {
        v = Own ? UserConstValue(Code, currentUserID()) : rowValue(Code, 0, 0);
        putCache(Name, v);
    }
    return v;
}

// Empty or unreadable text gives Default, which the callers choose: 0 for the work date,
// kEmptyPeriodDate for the period bounds and the closing date.
TDateTime toDate(const QString &Text, TDateTime Default)
{
    TDateTime d = 0;
    return dt::tryStrToDate(Text.trimmed(), d) ? d : Default;
}

// The result belongs to the cache: callers must not delete it or keep it past ClearConstantsCache.
// Owner and Class matter only when the object is built; a cached object is returned whatever is
// passed.
TPDObject *objectAt(TFWObject *Owner, const QString &Code, const QMetaObject *Class, bool Own)
{
    TCacheEntry &e = cache()[Code];
    if (e.value.isEmpty() || !e.object) {
        const QString text = g_list ? g_list->GetValue(Code, Own ? 1 : 0) : QString();
        bool ok = false;
        const TObjectID id = text.trimmed().toLongLong(&ok);
        // A row "42" gives an object loaded with ID 42. An empty or non-numeric row is cached as
        // "0" with an object that is not loaded, so the next call finds a filled entry and does
        // not build again.
        e.value = QString::number(ok ? id : 0);
        // The entry may still hold an object when its value is empty; it is freed before the
        // pointer is overwritten.
        delete e.object.data();
        // Needs a constructor of the class that Qt can invoke with a TFWObject pointer; without
        // one the result is null and so is the return value.
        auto *obj = qobject_cast<TPDObject *>(Class->newInstance(Q_ARG(TFWObject *, Owner)));
        if (obj && ok && id != 0)
            obj->Load(id);
        e.object = obj;
    }
    return e.object;
}

bool storeObject(TFWObject *Owner, const QString &Code, TPDObject *Object, bool Own)
{
    if (!Object)
        return false;
    const QString id = QString::number(Object->GetID());
    // Stored first, so a refused write leaves the cached object as it was.
    if (!write(Code, id, Own ? 1 : 0))
        return false;
    TCacheEntry &e = cache()[Code];
    e.value = id;
    // The cache keeps a fresh copy of its own, never the object passed in.
    if (!e.object)
        e.object = qobject_cast<TPDObject *>(Object->metaObject()->newInstance(Q_ARG(TFWObject *, Owner)));
    // An object already cached is reloaded in place, so pointers handed out earlier now show the
    // new choice.
    if (e.object)
        e.object->Load(Object->GetID());
    return true;
}

// Throws with the accessor's name in the message, so a missing registration is told apart from an
// unset constant.
const QMetaObject *registeredClass(const char *Accessor, const QString &ClassName)
{
    const QMetaObject *c = FindPDClass(ClassName);
    if (!c)
        throw EVeltraError(QStringLiteral("%1: the domain class %2 is not registered").arg(QLatin1String(Accessor), ClassName));
    return c;
}

// One list for both the getter and the setter, so the two cannot disagree on what is allowed.
const QStringList &optimizerModes()
{
    static const QStringList modes = {QStringLiteral("RULE"), QStringLiteral("ALL_ROWS"), QStringLiteral("FIRST_ROWS"),
                                      QStringLiteral("CHOOSE")};
    return modes;
}
} // namespace

void LoadSessionConstants(TDMSession *Session, TObjectID UserID)
{
    // Clears the cache as well, so values and objects of the previous user cannot show up in the
    // new session.
    FreeSessionConstants();
    g_list = TpdConstantsList::CreateForUser(Session, UserID);
}

void FreeSessionConstants()
{
    ClearConstantsCache();
    delete g_list.data();
    g_list = nullptr;
}

// Null outside a session. The list is deleted by FreeSessionConstants, so the pointer must not be
// kept past it.
TpdConstantsList *SessionConstants() { return g_list; }

void ClearConstantsCache()
{
    // The QPointers do not own their objects: clearing the map alone would leak them.
    for (auto &e : cache())
        delete e.object.data();
    cache().clear();
}

// Handed out by reference so that others can set the handlers; an unset one is skipped where it
// would be called.
TConstantHooks &ConstantHooks()
{
    static TConstantHooks h;
    return h;
}

// The user's own row wins when it is not empty: with "A" in the common row and "B" in the user's
// the result is "B", and with an empty user row it is "A".
QString ConstValue(const QString &Code)
{
    const QString own = rowValue(Code, 1, currentUserID());
    return own.isEmpty() ? rowValue(Code, 0, 0) : own;
}

// Unlike ConstValue, does not fall back to the common row.
QString UserConstValue(const QString &Code, TObjectID UserID) { return rowValue(Code, 1, UserID); }
QString GetConstValue(const QString &Code) { return ConstValue(Code); }
QString GetUserConstValue(const QString &Code) { return UserConstValue(Code, currentUserID()); }

QString GetUserConstValueOrCommon(const QString &Code)
{
    const QString v = GetUserConstValue(Code);
    return v.isEmpty() ? GetConstValue(Code) : v;
}

bool GetConstBool(const QString &Code) { return readBoolText(GetConstValue(Code)); }
bool GetUserConstBool(const QString &Code) { return readBoolText(GetUserConstValue(Code)); }
// Text that is not a number gives 0.
TObjectID GetConstID(const QString &Code) { return GetConstValue(Code).trimmed().toLongLong(); }
TObjectID GetUserConstID(const QString &Code) { return GetUserConstValue(Code).trimmed().toLongLong(); }

// Changes the common row. A user with a non-empty row of their own still gets that one from
// GetConstValue.
bool SetConstValue(const QString &Code, const QString &Value)
{
    if (!write(Code, Value, 0))
        return false;
    putCache(Code, Value);
    return true;
}

bool StoreConstValue(const QString &Code, const QString &Value) { return SetConstValue(Code, Value); }

bool SetUserConstValue(const QString &Code, const QString &Value)
{
    if (!write(Code, Value, 1))
        return false;
    putCache(Code, Value);
    return true;
}

bool StoreUserConstValue(const QString &Code, const QString &Value) { return SetUserConstValue(Code, Value); }

TPDObject *ConstObject(TFWObject *Owner, const QString &Code, const QMetaObject *Class) { return objectAt(Owner, Code, Class, false); }
TPDObject *UserConstObject(TFWObject *Owner, const QString &Code, const QMetaObject *Class) { return objectAt(Owner, Code, Class, true); }
bool StoreConstObject(TFWObject *Owner, const QString &Code, TPDObject *Object) { return storeObject(Owner, Code, Object, false); }
bool StoreUserConstObject(TFWObject *Owner, const QString &Code, TPDObject *Object) { return storeObject(Owner, Code, Object, true); }

TDateTime GetDateWork() { return toDate(cachedRow(QStringLiteral("DateWork"), QStringLiteral("DATE_WORK"), true), 0); }

bool SetDateWork(TDateTime Date)
{
    // A date of 0 or less is stored as empty text, which GetDateWork turns back into 0.
    const QString text = Date > 0 ? dt::dateToStr(Date) : QString();
    if (!write(QStringLiteral("DATE_WORK"), text, 1))
        return false;
    // Cached before the hook runs, because a handler that calls GetDateWork would otherwise get
    // the old date.
    putCache(QStringLiteral("DateWork"), text);
    if (ConstantHooks().OnWorkDateChanged)
        ConstantHooks().OnWorkDateChanged();
    return true;
}

TDateTime GetDateWPeriodBegin()
{
    return toDate(cachedRow(QStringLiteral("DateWPeriodBegin"), QStringLiteral("DATE_WPERIOD_BEGIN"), true), kEmptyPeriodDate);
}

TDateTime GetDateWPeriodEnd()
{
    return toDate(cachedRow(QStringLiteral("DateWPeriodEnd"), QStringLiteral("DATE_WPERIOD_END"), true), kEmptyPeriodDate);
}

bool SetWorkPeriod(TDateTime Begin, TDateTime End)
{
    const QString b = Begin > 0 ? dt::dateToStr(Begin) : QString();
    const QString e = End > 0 ? dt::dateToStr(End) : QString();
    // Both rows or neither: a period half written would be a period nobody chose.
    if (!g_list || !g_list->SetValues({QStringLiteral("DATE_WPERIOD_BEGIN"), QStringLiteral("DATE_WPERIOD_END")}, {b, e}, 1, 0))
        return false;
    // Both bounds are cached before the single hook call, so a handler does not see a new begin
    // with an old end.
    putCache(QStringLiteral("DateWPeriodBegin"), b);
    putCache(QStringLiteral("DateWPeriodEnd"), e);
    if (ConstantHooks().OnWorkPeriodChanged)
        ConstantHooks().OnWorkPeriodChanged();
    return true;
}

// Makes the period take in the work date. With work date 100, a period 80 to 90 becomes 80 with an
// open end, and a period 110 to 120 becomes 100 to 120. A bound of 0 or less counts as open and is
// left alone.
void FitPeriodToWorkDate()
{
    const TDateTime work = GetDateWork();
    TDateTime begin = GetDateWPeriodBegin(), end = GetDateWPeriodEnd();
    bool changed = false;
    if (end > 0 && end < work) {
        end = 0;
        changed = true;
    }
    if (begin > 0 && begin > work) {
        begin = work;
        changed = true;
    }
    // An unchanged period is not written, so the hook stays silent too.
    if (changed)
        SetWorkPeriod(begin, end);
}

// Read from the common row, so the closing date is the same for all users, unlike the work date.
TDateTime GetDateClose() { return toDate(cachedRow(QStringLiteral("DateClose"), QStringLiteral("DATE_CLOSE"), false), kEmptyPeriodDate); }

bool SetDateClose(TDateTime Date)
{
    const QString text = Date > 0 ? dt::dateToStr(Date) : QString();
    if (!write(QStringLiteral("DATE_CLOSE"), text, 0))
        return false;
    putCache(QStringLiteral("DateClose"), text);
    return true;
}

// 0 when the row is missing or holds no number.
TObjectID GetBaseCurrencyID()
{
    return cachedRow(QStringLiteral("BaseCurrencyID"), QStringLiteral("BASE_CURRENCY"), false).trimmed().toLongLong();
}

bool SetBaseCurrencyID(TObjectID ID)
{
    if (!write(QStringLiteral("BASE_CURRENCY"), QString::number(ID), 0))
        return false;
    putCache(QStringLiteral("BaseCurrencyID"), QString::number(ID));
    return true;
}

TObjectID GetCurrencyID() { return cachedRow(QStringLiteral("CurrencyID"), QStringLiteral("CURRENCY"), false).trimmed().toLongLong(); }

bool SetCurrencyID(TObjectID ID)
{
    if (!write(QStringLiteral("CURRENCY"), QString::number(ID), 0))
        return false;
    putCache(QStringLiteral("CurrencyID"), QString::number(ID));
    return true;
}

// This group reads and writes the list directly, so its setters have no cache to update.
QString GetOpenFormArray() { return GetUserConstValue(QStringLiteral("OPEN_FORM_ARRAY")); }
bool SetOpenFormArray(const QString &Value) { return write(QStringLiteral("OPEN_FORM_ARRAY"), Value, 1); }
QString GetFormFolder() { return GetUserConstValue(QStringLiteral("FORM_FOLDER")); }
bool SetFormFolder(const QString &Value) { return write(QStringLiteral("FORM_FOLDER"), Value, 1); }

int GetDefaultFont()
{
    bool ok = false;
    const int v = GetUserConstValue(QStringLiteral("DEFAULT_FONT")).trimmed().toInt(&ok);
    // An unset or unreadable size falls back to 8.
    return ok ? v : 8;
}

bool SetDefaultFont(int Value) { return write(QStringLiteral("DEFAULT_FONT"), QString::number(Value), 1); }
// The setters of the report constants change the common row, but the getters go through
// ConstValue, so a user's own row still takes precedence.
QString GetReportsFolder() { return ConstValue(QStringLiteral("REPORTS_FOLDER")); }
bool SetReportsFolder(const QString &Value) { return write(QStringLiteral("REPORTS_FOLDER"), Value, 0); }
QString GetReportsList() { return ConstValue(QStringLiteral("REPORTS_LIST")); }
bool SetReportsList(const QString &Value) { return write(QStringLiteral("REPORTS_LIST"), Value, 0); }
QString GetReportsFolderSave() { return ConstValue(QStringLiteral("REPORTS_FOLDER_SAVE")); }
bool SetReportsFolderSave(const QString &Value) { return write(QStringLiteral("REPORTS_FOLDER_SAVE"), Value, 0); }

QString GetOptimizerMode()
{
    // The value ends up in an "alter session" statement: only the known modes pass.
    const QString v = ConstValue(QStringLiteral("OPTIMIZER_MODE")).trimmed().toUpper();
    // " first_rows " passes as "FIRST_ROWS"; an unknown word gives an empty string.
    return optimizerModes().contains(v) ? v : QString();
}

bool SetOptimizerMode(const QString &Value)
{
    const QString v = Value.trimmed().toUpper();
    // Empty text is allowed and clears the setting; an unknown mode is refused before anything is
    // written.
    if (!v.isEmpty() && !optimizerModes().contains(v))
        return false;
    return write(QStringLiteral("OPTIMIZER_MODE"), v, 0);
}

bool GetOpenForms() { return isNumberOne(ConstValue(QStringLiteral("OPEN_FORMS"))); }
bool SetOpenForms(bool Value) { return write(QStringLiteral("OPEN_FORMS"), Value ? QStringLiteral("1") : QStringLiteral("0"), 0); }
bool GetUseReverseCourse() { return isNumberOne(ConstValue(QStringLiteral("USE_REVERSE_COURSE"))); }

bool SetUseReverseCourse(bool Value)
{
    return write(QStringLiteral("USE_REVERSE_COURSE"), Value ? QStringLiteral("1") : QStringLiteral("0"), 0);
}

bool GetPrintFrOtherText() { return isNumberOne(ConstValue(QStringLiteral("PRINT_FR_OTHER_TEXT"))); }

// Reads the common row alone, so a user's own row cannot change how IDs are handed out.
int GetIncObjectID() { return rowValue(QStringLiteral("INC_OBJECT_ID"), 0, 0).trimmed().toInt(); }

bool SetIncObjectID(int Value)
{
    if (!write(QStringLiteral("INC_OBJECT_ID"), QString::number(Value), 0))
        return false;
    // Applied to the running program as well, but only once the row is stored, so the two stay in
    // step.
    IDAllocation().Increment = Value;
    return true;
}

// The code is the lookup key: getter and setter must spell it exactly alike.
int GetUseSeparateID() { return rowValue(QStringLiteral("USE_SEPARETE_ID"), 0, 0).trimmed().toInt(); }

bool SetUseSeparateID(int Value)
{
    if (!write(QStringLiteral("USE_SEPARETE_ID"), QString::number(Value), 0))
        return false;
    IDAllocation().Mode = Value;
    return true;
}

int GetStyleController() { return ConstValue(QStringLiteral("STYLE_CONTROLLER")).trimmed().toInt(); }
bool SetStyleController(int Value) { return write(QStringLiteral("STYLE_CONTROLLER"), QString::number(Value), 0); }

int GetMaxMDIWindows()
{
    bool ok = false;
    const int v = cachedRow(QStringLiteral("MaxMDIWindows"), QStringLiteral("MAX_MDIWINDOWS"), false).trimmed().toInt(&ok);
    // 10 covers just a missing or unreadable number; a stored 0 is returned as 0.
    return ok ? v : 10;
}

bool SetMaxMDIWindows(int Value)
{
    if (!write(QStringLiteral("MAX_MDIWINDOWS"), QString::number(Value), 0))
        return false;
    putCache(QStringLiteral("MaxMDIWindows"), QString::number(Value));
    return true;
}

// ---- object accessors: the classes come from the domain-class registry

TPDObject *GetCurrentMol(TFWObject *Owner)
{
    // The class is looked up at every call, so an unregistered class throws even when the object
    // is cached.
    return UserConstObject(Owner, QStringLiteral("MOL"), registeredClass("GetCurrentMol", QStringLiteral("TpdMol")));
}

// A null object is refused with false, so the choice cannot be cleared this way.
bool SetCurrentMol(TFWObject *Owner, TPDObject *Mol) { return StoreUserConstObject(Owner, QStringLiteral("MOL"), Mol); }

TPDObject *GetCurrentPdr(TFWObject *Owner)
{
    return UserConstObject(Owner, QStringLiteral("PDR"), registeredClass("GetCurrentPdr", QStringLiteral("TpdPdr")));
}

bool SetCurrentPdr(TFWObject *Owner, TPDObject *Pdr)
{
    if (!StoreUserConstObject(Owner, QStringLiteral("PDR"), Pdr))
        return false;
    // The row and the cached object are already new here, so a handler can call GetCurrentPdr.
    if (ConstantHooks().OnPdrChanged)
        ConstantHooks().OnPdrChanged();
    return true;
}

TPDObject *GetCurrentOrgTree(TFWObject *Owner)
{
    return UserConstObject(Owner, QStringLiteral("ORG_TREE"), registeredClass("GetCurrentOrgTree", QStringLiteral("TpdOrgTree")));
}

bool SetCurrentOrgTree(TFWObject *Owner, TPDObject *OrgTree)
{
    return StoreUserConstObject(Owner, QStringLiteral("ORG_TREE"), OrgTree);
}

TPDObject *GetBoss(TFWObject *Owner)
{
    // Same class as the current MOL, but from a common row: one value for all users.
    return ConstObject(Owner, QStringLiteral("BOSS"), registeredClass("GetBoss", QStringLiteral("TpdMol")));
}

bool SetBoss(TFWObject *Owner, TPDObject *Boss) { return StoreConstObject(Owner, QStringLiteral("BOSS"), Boss); }

TPDObject *GetBookKeeper(TFWObject *Owner)
{
    return ConstObject(Owner, QStringLiteral("BOOK_KEEPER"), registeredClass("GetBookKeeper", QStringLiteral("TpdMol")));
}

bool SetBookKeeper(TFWObject *Owner, TPDObject *BookKeeper)
{
    return StoreConstObject(Owner, QStringLiteral("BOOK_KEEPER"), BookKeeper);
}

TPDObject *GetCurrentOrg(TFWObject *Owner)
{
    // Also a common row, while the current PDR and ORG_TREE are kept per user.
    return ConstObject(Owner, QStringLiteral("ORG"), registeredClass("GetCurrentOrg", QStringLiteral("TpdOrg")));
}

bool SetCurrentOrg(TFWObject *Owner, TPDObject *Org) { return StoreConstObject(Owner, QStringLiteral("ORG"), Org); }

TPDObject *GetDefaultKursType(TFWObject *Owner)
{
    return ConstObject(Owner, QStringLiteral("DEFAULT_KURS_TYPE"),
                       registeredClass("GetDefaultKursType", QStringLiteral("TpdKursType")));
}

bool SetDefaultKursType(TFWObject *Owner, TPDObject *KursType)
{
    return StoreConstObject(Owner, QStringLiteral("DEFAULT_KURS_TYPE"), KursType);
}
