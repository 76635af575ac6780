#include "form_registry.h"
#include <QHash>
#include "form_modules.h"
#include "fw_sql_object.h"
#include "sys_tree.h"
#include <QLibrary>
#include <QMutex>
#include <QMutexLocker>

namespace {

// A thread-safe class list with its name=caption lines.
class TClassRegistry
{
public:
    // The duplicate check and the insertion happen under one lock, so two threads cannot both
    // register the same name. Names differing only in case count as duplicates.
    void Add(const TFormClass *C, const QString &Caption)
    {
        QMutexLocker lock(&m_mutex);
        if (indexOf(C->ClassName()) >= 0)
            throw EFilerError(QStringLiteral("Класс %1 уже зарегистрирован").arg(C->ClassName()));
        m_classes.append(C);
        setCaption(C->ClassName(), Caption);
    }
    // With WithCaption false the caption line stays behind; registering the class again then
    // updates that line instead of adding a second one.
    void Remove(const TFormClass *C, bool WithCaption)
    {
        QMutexLocker lock(&m_mutex);
        m_classes.removeAll(C);
        if (WithCaption)
            for (int i = 0; i < m_captions.size(); ++i)
                if (m_captions[i].first == C->ClassName()) {
                    m_captions.removeAt(i);
                    break;
                }
    }
    const TFormClass *Find(const QString &Name) const
    {
        QMutexLocker lock(&m_mutex);
        const int i = indexOf(Name);
        return i < 0 ? nullptr : m_classes.at(i);
    }
    // Returns a copy, so the caller can walk it without the lock while other threads register
    // classes.
    QList<const TFormClass *> List() const
    {
        QMutexLocker lock(&m_mutex);
        return m_classes;
    }
    QStringList Captions() const
    {
        QMutexLocker lock(&m_mutex);
        QStringList lines;
        for (const auto &c : m_captions)
            lines.append(c.first + QLatin1Char('=') + c.second);
        return lines;
    }
    // A registered class is addressed by its own spelling, because setCaption compares case
    // exactly: for a registered "TFormA", the name "tforma" updates the line of "TFormA". An
    // unknown name gets a line of its own.
    void SetCaption(const QString &Name, const QString &Caption)
    {
        QMutexLocker lock(&m_mutex);
        const int i = indexOf(Name);
        setCaption(i < 0 ? Name : m_classes.at(i)->ClassName(), Caption);
    }
    QString Caption(const QString &Name) const
    {
        QMutexLocker lock(&m_mutex);
        for (const auto &c : m_captions)
            if (c.first.compare(Name, Qt::CaseInsensitive) == 0)
                return c.second;
        return QString();
    }

private:
    // Expects the caller to hold m_mutex, as does setCaption.
    int indexOf(const QString &Name) const
    {
        // Class names are ASCII: compared without regard to the case of ASCII letters.
        for (int i = 0; i < m_classes.size(); ++i)
            if (m_classes[i]->ClassName().compare(Name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    void setCaption(const QString &Name, const QString &Caption)
    {
        for (auto &c : m_captions)
            if (c.first == Name) {
                c.second = Caption;
                return;
            }
        m_captions.append({Name, Caption});
    }

    // Not recursive: a method that holds it may call the private helpers, but calling another
    // public method would deadlock.
    mutable QMutex m_mutex;
    // The pointers are not owned, so a class object must live as long as it is registered.
    QList<const TFormClass *> m_classes;
    QList<QPair<QString, QString>> m_captions;
};

// A local static is built at first use, so a class registered from another file's static
// initialiser finds the registry ready.
TClassRegistry &formClasses()
{
    static TClassRegistry r;
    return r;
}

TClassRegistry &dialogForms()
{
    static TClassRegistry r;
    return r;
}

TClassRegistry &reportClasses()
{
    static TClassRegistry r;
    return r;
}

// Module text (upper case) -> handle, one entry per library loaded for it.
QList<QPair<QString, QLibrary *>> &formModules()
{
    static QList<QPair<QString, QLibrary *>> m;
    return m;
}

} // namespace

// Walks the Qt meta-object chain from the class itself upwards, so a class counts as inheriting
// from itself. The comparison is case-sensitive, unlike the registry lookups.
bool TFormClass::InheritsFrom(const char *ClassName) const
{
    for (const QMetaObject *m = Meta; m; m = m->superClass())
        if (qstrcmp(m->className(), ClassName) == 0)
            return true;
    return false;
}

void RegisterFormClass(const TFormClass *FormClass, const QString &Caption) { formClasses().Add(FormClass, Caption); }

void UnregisterFormClass(const TFormClass *FormClass) { formClasses().Remove(FormClass, false); }

const TFormClass *FindFormClass(const QString &ClassName) { return formClasses().Find(ClassName); }

// Does not return null: FormClassNotFound throws. Use FindFormClass where a missing class is
// acceptable.
const TFormClass *GetFormClass(const QString &ClassName)
{
    const TFormClass *c = FindFormClass(ClassName);
    if (!c)
        FormClassNotFound(ClassName);
    return c;
}

void FormClassNotFound(const QString &ClassName)
{
    throw EClassNotFound(QStringLiteral("Класс %1 не найден").arg(ClassName));
}

QList<const TFormClass *> FormClassList() { return formClasses().List(); }

QStringList FormClassCaptions() { return formClasses().Captions(); }

QString GetFormClassCaption(const QString &ClassName) { return formClasses().Caption(ClassName); }

// The key is the whole module text, not one library: after "a.bpl,b.bpl" is loaded, a search for
// "a.bpl" alone finds nothing. For such a list the first library's handle is returned.
QLibrary *FindFormModule(const QString &ModuleText)
{
    const QString key = ModuleText.toUpper();
    for (const auto &m : std::as_const(formModules()))
        if (m.first == key)
            return m.second;
    return nullptr;
}

// Accepts one name or a comma-separated list and returns the handle of the last library loaded, or
// null if there was none. A text that already has an entry raises EFilerError.
QLibrary *LoadFormModule(const QString &ModuleText)
{
    const QString key = ModuleText.toUpper();
    if (FindFormModule(ModuleText))
        throw EFilerError(QStringLiteral("Библиотека %1 уже зарегистрирована").arg(ModuleText));
    const QStringList items = ModuleText.contains(QLatin1Char(','))
                                  ? ModuleText.split(QLatin1Char(','))
                                  : (ModuleText.isEmpty() ? QStringList() : QStringList{ModuleText});
    QLibrary *last = nullptr;
    for (const QString &raw : items) {
        const QString item = raw.trimmed();
        if (item.isEmpty())
            continue;
        // A ".bpl" item is required, so its load error reaches the caller; an item with another
        // ending is skipped on EVeltraError and the rest go on.
        const bool package = item.toUpper().endsWith(QLatin1String(".BPL"));
        QLibrary *lib = nullptr;
        if (package) {
            lib = LoadModuleLibrary(ProgramFolder(), item);
        } else {
            try {
                lib = LoadModuleLibrary(ProgramFolder(), item);
            } catch (const EVeltraError &) {
                continue;
            }
        }
        // Every library of the list is stored under the same full text, so one text can have
        // several entries.
        formModules().append({key, lib});
        last = lib;
    }
    return last;
}

namespace {
QHash<QString, const TFormClass *> &standIns()
{
    static QHash<QString, const TFormClass *> s;
    return s;
}
} // namespace

void RegisterFormClassStandIn(const QString &ClassName, const TFormClass *StandIn)
{
    standIns().insert(ClassName.toUpper(), StandIn);
}

const TFormClass *GetTreeNodeFormClass(TpdTree *Tree)
{
    if (!Tree)
        return nullptr;
    const TFormClass *c = FindFormClass(Tree->Form());
    if (!c && !Tree->Dll().isEmpty()) {
        LoadFormModule(Tree->Dll());
        c = FindFormClass(Tree->Form());
    }
    return c ? c : standIns().value(Tree->Form().toUpper());
}

void RegisterBaseDialogForm(const TFormClass *FormClass, const QString &Caption)
{
    dialogForms().Add(FormClass, Caption);
}

void UnregisterBaseDialogForm(const TFormClass *FormClass) { dialogForms().Remove(FormClass, true); }

// Silent turns both failures, an empty name and an unknown form, into a null result; otherwise
// each raises its own message.
const TFormClass *FindBaseDialogForm(const QString &Name, bool Silent)
{
    if (Name.isEmpty()) {
        if (Silent)
            return nullptr;
        raiseError(QStringLiteral("Не подвязана диалоговая форма."));
    }
    const TFormClass *c = dialogForms().Find(Name);
    if (!c && !Silent)
        raiseError(QStringLiteral("Форма ") + Name + QStringLiteral(" не найдена \r\nили не загружена соответствующая библиотека."));
    return c;
}

QList<const TFormClass *> BaseDialogFormList() { return dialogForms().List(); }

QStringList BaseDialogFormCaptions() { return dialogForms().Captions(); }

void RegisterReportClass(const TFormClass *ReportClass, const QString &Caption)
{
    reportClasses().Add(ReportClass, Caption);
}

// Unlike UnregisterFormClass, this drops the caption line too, so a caption given through
// SetReportClassCaption is lost with the class.
void UnregisterReportClass(const TFormClass *ReportClass) { reportClasses().Remove(ReportClass, true); }

const TFormClass *FindReportClass(const QString &ClassName) { return reportClasses().Find(ClassName); }

const TFormClass *GetReportClass(const QString &ClassName)
{
    const TFormClass *c = FindReportClass(ClassName);
    if (!c)
        FormClassNotFound(ClassName);
    return c;
}

QList<const TFormClass *> ReportClassList() { return reportClasses().List(); }

QStringList ReportClassCaptions() { return reportClasses().Captions(); }

QString GetReportClassCaption(const QString &ClassName) { return reportClasses().Caption(ClassName); }

void SetReportClassCaption(const QString &ClassName, const QString &Caption)
{
    reportClasses().SetCaption(ClassName, Caption);
}
