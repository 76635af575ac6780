#include "shell_catalogue.h"
#include "form_base.h"
#include "fw_dm_object.h"
#include "fw_main_session.h"
#include "sys_tree.h"
#include <QSet>
#include <memory>

namespace {
QString versionOf(QString Revision)
{
    return Revision.remove(QStringLiteral("$Revision:")).remove(QLatin1Char('$')).trimmed();
}

QString tableOf(const QMetaObject *PDClass)
{
    TDMSession *s = MainSession();
    if (!s || !PDClass)
        return QString();
    try {
        TDMObject *dm = s->GetDMObject(PDClass, true);
        return dm ? dm->TableName() : QString();
    } catch (const EVeltraError &) {
        return QString();
    }
}

// Entries live in the session, where the object layer looks for it.
TFWObject *ownerOr(TFWObject *Owner) { return Owner ? Owner : MainSession(); }

bool related(const QMetaObject *A, const QMetaObject *B)
{
    return A && B && (A->inherits(B) || B->inherits(A));
}

// A window's caption: the registered one, else that of a temporary instance.
QString formCaption(const TFormClass *Cls, const QString &Section)
{
    const QString registered = GetFormClassCaption(Cls->ClassName());
    if (!registered.isEmpty())
        return registered;
    try {
        std::unique_ptr<QObject> w(Cls->Create(nullptr, Section));
        auto *form = qobject_cast<QWidget *>(w.get());
        return form ? form->windowTitle() : QStringLiteral("Error");
    } catch (...) {
        return QStringLiteral("Error");
    }
}
} // namespace

TpdVeltraObject::TpdVeltraObject(TFWObject *AOwner) : TPDObject(AOwner)
{
    m_type = TPickObject::CreateByNames(
        this, {QStringLiteral("Процедура экспорта"), QStringLiteral("Диалоговая форма"), QStringLiteral("PD класс"),
               QStringLiteral("Процедура открытия"), QStringLiteral("Процедура закрытия"),
               QStringLiteral("Процедура импорта"), QStringLiteral("Форма"), QStringLiteral("Процедура создания"),
               QStringLiteral("Печатная форма"), QStringLiteral("Процедура проверки"),
               QStringLiteral("Процедура изменения")});
}

TpdVeltraObjectList *TpdVeltraObjectList::CreateMdiForms(TFWObject *Owner, bool OnlyUnused)
{
    QSet<QString> used;
    if (OnlyUnused && MainSession()) {
        std::unique_ptr<TpdTreeList> nodes(TpdTreeList::CreateAll(MainSession()));
        for (int i = 0; i < nodes->Count(); ++i)
            used.insert(nodes->Items(i)->Form().toLower());
    }
    std::unique_ptr<TpdVeltraObjectList> list(new TpdVeltraObjectList(ownerOr(Owner)));
    const QList<const TFormClass *> classes = FormClassList();
    for (int i = 0; i < classes.size(); ++i) {
        const TFormClass *c = classes.at(i);
        if (!c->InheritsFrom("TFormBase") || used.contains(c->ClassName().toLower()))
            continue;
        TpdVeltraObject *e = list->New();
        const QMetaObject *pd = c->GetPDClass ? c->GetPDClass() : nullptr;
        e->SetID(i);
        e->SetName(c->ClassName());
        e->SetPDClass(pd ? QString::fromLatin1(pd->className()) : QString());
        e->SetTable(tableOf(pd));
        e->SetVersion(versionOf(c->GetRevision ? c->GetRevision() : QString()));
        e->SetInfo(formCaption(c, TFormBase::TempForCaption));
        e->SetLibraryName(c->GetPackageName ? c->GetPackageName() : QString());
        e->SetTreeNum(c->GetTreeNum ? c->GetTreeNum() : 0);
        e->TypeObject()->SetValueIndex(TpdVeltraObject::koForm);
        e->Class = c->Meta;
        e->SetModified(false);
    }
    return list.release();
}

TpdVeltraObjectList *TpdVeltraObjectList::CreatePDClasses(TFWObject *Owner, const QMetaObject *PDClassFilter,
                                                          bool OnlyUnused)
{
    std::unique_ptr<TpdVeltraObjectList> list(new TpdVeltraObjectList(ownerOr(Owner)));
    const QList<const QMetaObject *> classes = GetPDClassList();
    for (int i = 0; i < classes.size(); ++i) {
        const QMetaObject *c = classes.at(i);
        if (!c->inherits(&TPDObject::staticMetaObject))
            continue;
        if (PDClassFilter && !related(c, PDClassFilter))
            continue;
        // Unused documents are told by the business processes, which this
        // catalogue does not read: with OnlyUnused no domain class is listed.
        if (OnlyUnused)
            continue;
        const QString name = QString::fromLatin1(c->className());
        TpdVeltraObject *e = list->New();
        e->SetID(i);
        e->SetName(name);
        e->SetPDClass(name);
        const TPDObject *prototype = PDClassPrototype(c);
        const QString description = prototype ? prototype->GetClassDescription() : QString();
        e->SetInfo(description.isEmpty() ? GetPDClassCaption(name) : description);
        const QString table = tableOf(c);
        e->SetTable(table.isEmpty() ? QStringLiteral("Нет таблицы") : table);
        e->SetVersion(GetPDClassVersion(c));
        e->TypeObject()->SetValueIndex(TpdVeltraObject::koPDClass);
        e->Class = c;
        e->SetModified(false);
    }
    return list.release();
}

TpdVeltraObjectList *TpdVeltraObjectList::CreateCatalogue(TFWObject *Owner, bool OnlyUnused)
{
    std::unique_ptr<TpdVeltraObjectList> list(new TpdVeltraObjectList(ownerOr(Owner)));
    for (TpdVeltraObjectList *part : {CreatePDClasses(nullptr, nullptr, OnlyUnused), CreateMdiForms(nullptr, OnlyUnused)}) {
        std::unique_ptr<TpdVeltraObjectList> p(part);
        while (p->Count() > 0) {
            TpdVeltraObject *e = p->Items(0);
            e->SetParent(list.get());
        }
    }
    for (int i = 0; i < list->Count(); ++i) {
        list->Items(i)->SetID(i);
        list->Items(i)->SetModified(false);
    }
    return list.release();
}

QString TpdVeltraObjectList::FindFormCaption(const QString &FormClassName)
{
    for (const TFormClass *c : FormClassList()) {
        if (!c->InheritsFrom("TFormBase") || c->ClassName() != FormClassName)
            continue;
        try {
            std::unique_ptr<QObject> w(c->Create(nullptr, QString()));
            auto *form = qobject_cast<QWidget *>(w.get());
            return form ? form->windowTitle() : QString();
        } catch (...) {
            return QString();
        }
    }
    return QString();
}
