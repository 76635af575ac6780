/*
 * Maps a dialog's class name to its form class and caption for the whole process. Two lists hold
 * the state: the form classes, searched by lookups, and the name and caption pairs, read for
 * captions. Registration appends to both lists and unregistration removes from both, under one
 * mutex that also guards the reads. A class has to be registered before a lookup can return it.
 */
#include "flow_dialog_forms.h"
#include <QMutex>
#include <QMutexLocker>

namespace {

struct TDialogForms
{
    // Registration holds the lock across its own lookup.
    QRecursiveMutex Mutex;
    // Pointers only: the registry neither copies nor deletes a form class, so the class must stay
    // alive until it is unregistered.
    QList<const TFormClass *> Classes;
    QList<QPair<QString, QString>> Captions;

    int indexOf(const QString &Name) const
    {
        for (int i = 0; i < Classes.size(); ++i)
            if (Classes.at(i)->ClassName().compare(Name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
};

TDialogForms &registry()
{
    // Built on first use, so a form that registers from a static initialiser in another unit finds
    // it ready.
    static TDialogForms r;
    return r;
}

} // namespace

void RegisterDialogForm(const TFormClass *FormClass, const QString &Caption)
{
    TDialogForms &r = registry();
    QMutexLocker lock(&r.Mutex);
    // Looked up under the lock already held, so two threads cannot both pass with the same name.
    if (FindDialogForm(FormClass->ClassName(), true))
        throw EFilerError(QStringLiteral("Класс %1 уже зарегистрирован").arg(FormClass->ClassName()));
    r.Classes.append(FormClass);
    r.Captions.append({FormClass->ClassName(), Caption});
}

void UnregisterDialogForm(const TFormClass *FormClass)
{
    TDialogForms &r = registry();
    QMutexLocker lock(&r.Mutex);
    for (int i = 0; i < r.Captions.size(); ++i)
        if (r.Captions.at(i).first == FormClass->ClassName()) {
            r.Captions.removeAt(i);
            break;
        }
    r.Classes.removeAll(FormClass);
}

const TFormClass *FindDialogForm(const QString &Name, bool Quiet)
{
    if (Name.isEmpty()) {
        if (Quiet)
            return nullptr;
        throw EVeltraError(QStringLiteral("Не подвязана диалоговая форма."));
    }
    TDialogForms &r = registry();
    QMutexLocker lock(&r.Mutex);
    const int i = r.indexOf(Name);
    if (i >= 0)
        return r.Classes.at(i);
    if (Quiet)
        return nullptr;
    throw EVeltraError(QStringLiteral("Форма ") + Name + QStringLiteral(" не найдена ") + QStringLiteral("\r\n") +
                       QStringLiteral("или не загружена соответствующая библиотека."));
}

QList<const TFormClass *> DialogFormList()
{
    TDialogForms &r = registry();
    QMutexLocker lock(&r.Mutex);
    // A copy taken under the lock, which the caller can walk while others register.
    return r.Classes;
}

QStringList DialogFormCaptions()
{
    TDialogForms &r = registry();
    QMutexLocker lock(&r.Mutex);
    QStringList lines;
    for (const auto &c : r.Captions)
        lines << c.first + QLatin1Char('=') + c.second;
    return lines;
}

QString GetDialogFormCaption(const QString &ClassName)
{
    TDialogForms &r = registry();
    QMutexLocker lock(&r.Mutex);
    for (const auto &c : r.Captions)
        if (c.first.compare(ClassName, Qt::CaseInsensitive) == 0)
            return c.second;
    return QString();
}
