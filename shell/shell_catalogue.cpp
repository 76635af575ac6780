/*
 * Turns the registries of windows, dialogs, domain classes, procedures and reports into lists of
 * uniform TpdVeltraObject entries. Each list builder walks one kind of registry, skips what its
 * filters reject, fills an entry per remaining item and clears the modified marks before handing
 * the list to the caller. For the "unused" filter it first gathers the names that tree nodes,
 * processes or process entries mention. CreateCatalogue joins the lists and numbers the entries
 * anew. Nothing is cached between calls except report captions, which are handed back to their
 * registry.
 */
#include "shell_catalogue.h"
#include "flow_dialog_forms.h"
#include "flow_pd_doc.h"
#include "flow_pd_processes.h"
#include "flow_proc_factory.h"
#include "form_base.h"
#include "fw_dm_object.h"
#include "fw_main_session.h"
#include "sys_tree.h"
#include <QSet>
#include <functional>
#include <memory>

namespace {
// Strips the version-control keyword: "$Revision: 1.12 $" becomes "1.12". A text without the
// keyword only loses its dollar signs and outer spaces.
QString versionOf(QString Revision)
{
    return Revision.remove(QStringLiteral("$Revision:")).remove(QLatin1Char('$')).trimmed();
}

// Empty without a session, without a class, or when the object layer raises EVeltraError, so one
// class without a usable mapper does not break the whole list. Some callers put a visible text in
// place of the empty name.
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

// True in both directions and for the same class, so a filter on a base class keeps its
// descendants and a filter on a descendant keeps its bases. A null on either side gives false.
bool related(const QMetaObject *A, const QMetaObject *B)
{
    return A && B && (A->inherits(B) || B->inherits(A));
}

// A window's caption: the registered one, else that of a temporary instance,
// which the registry keeps where it can take it (Store).
QString formCaption(const TFormClass *Cls, const QString &Registered,
                    const std::function<void(const QString &)> &Store = {})
{
    if (!Registered.isEmpty())
        return Registered;
    // The answer for a window that cannot be created or is not a widget. Both cases return before
    // Store, so this text is not kept as a real caption.
    QString caption = QStringLiteral("Error");
    try {
        // The instance exists only to read its title and is deleted on leaving the block. Any
        // exception is caught because a single window that fails to build must not stop the
        // listing.
        std::unique_ptr<QObject> w(Cls->Create(nullptr, TFormBase::TempForCaption));
        auto *form = qobject_cast<QWidget *>(w.get());
        if (!form)
            return caption;
        caption = form->windowTitle();
    } catch (...) {
        return caption;
    }
    if (Store)
        Store(caption);
    return caption;
}

// The registration may leave this function out; such a window has no domain class and is rejected
// by any class filter.
const QMetaObject *pdClassOf(const TFormClass *Cls) { return Cls->GetPDClass ? Cls->GetPDClass() : nullptr; }

// The entry of a window class at registry position Index: the steps the
// window, dialog and report lists share.
TpdVeltraObject *addWindow(TpdVeltraObjectList *List, int Index, const TFormClass *Cls, const QString &Info, int Kind)
{
    // New() gives an entry that already belongs to List, so the pointer returned is for further
    // filling, not for deleting. The optional registration functions are tested first and leave
    // their fields empty when absent.
    TpdVeltraObject *e = List->New();
    const QMetaObject *pd = pdClassOf(Cls);
    e->SetID(Index);
    e->SetName(Cls->ClassName());
    e->SetPDClass(pd ? QString::fromLatin1(pd->className()) : QString());
    e->SetTable(tableOf(pd));
    e->SetVersion(versionOf(Cls->GetRevision ? Cls->GetRevision() : QString()));
    e->SetInfo(Info);
    e->TypeObject()->SetValueIndex(Kind);
    e->Class = Cls->Meta;
    return e;
}

// No filter lets everything through, even an item without a domain class; with a filter, such an
// item fails because related() is false for null.
bool passes(const QMetaObject *PDClass, const QMetaObject *PDClassFilter)
{
    return !PDClassFilter || related(PDClass, PDClassFilter);
}

// The upper-cased texts a property has in every business process.
QSet<QString> processTexts(QString (TpdProcessIn::*Property)() const)
{
    // The property is passed as a member function, so one loop serves both the form names and the
    // class names. The texts are upper-cased, and callers must upper-case what they look up.
    QSet<QString> texts;
    std::unique_ptr<TpdProcessInList> all(TPDListCreate<TpdProcessInList>::All(MainSession()));
    for (int i = 0; i < all->Count(); ++i)
        texts.insert((all->Items(i)->*Property)().toUpper());
    return texts;
}

// Joins kind and name so that a procedure and a report of the same name stay apart: kind 8 with
// "PrintAct" gives "8:PRINTACT". Entries and lookups both go through here, which keeps letter case
// out of the comparison.
QString entryKey(int Kind, const QString &Name) { return QString::number(Kind) + QLatin1Char(':') + Name.toUpper(); }

// The entryKey of every process entry, for the procedures and reports it names.
QSet<QString> entryNames()
{
    QSet<QString> names;
    std::unique_ptr<TpdProcessOutList> all(TPDListCreate<TpdProcessOutList>::All(MainSession()));
    for (int i = 0; i < all->Count(); ++i)
        names.insert(entryKey(all->Items(i)->Kind(), all->Items(i)->ProcExport()));
    return names;
}

// Moves the entries of Part to the end of List.
void moveInto(TpdVeltraObjectList *List, TpdVeltraObjectList *Part)
{
    // Takes over Part and deletes it once it is empty. SetParent takes the entry out of Part, so
    // the loop keeps asking for position 0; counting upwards would skip every second entry.
    std::unique_ptr<TpdVeltraObjectList> p(Part);
    while (p->Count() > 0)
        p->Items(0)->SetParent(List);
}

void markSaved(TpdVeltraObjectList *List)
{
    // Filling the fields is not an edit by the user, so the marks are cleared once the list is
    // complete. It has to come after the last setter.
    for (int i = 0; i < List->Count(); ++i)
        List->Items(i)->SetModified(false);
}
} // namespace

TpdVeltraObject::TpdVeltraObject(TFWObject *AOwner) : TPDObject(AOwner)
{
    // The order of these names is fixed: the entry kind is used as a zero-based index into them.
    // koDialog = 1 is the second name, koPDClass = 2 the third, koForm = 6 the seventh and
    // koPrintForm = 8 the ninth. Inserting a name in the middle would shift the kinds after it.
    m_type = TPickObject::CreateByNames(
        this, {QStringLiteral("Процедура экспорта"), QStringLiteral("Диалоговая форма"), QStringLiteral("PD класс"),
               QStringLiteral("Процедура открытия"), QStringLiteral("Процедура закрытия"),
               QStringLiteral("Процедура импорта"), QStringLiteral("Форма"), QStringLiteral("Процедура создания"),
               QStringLiteral("Печатная форма"), QStringLiteral("Процедура проверки"),
               QStringLiteral("Процедура изменения")});
}

TpdVeltraObjectList *TpdVeltraObjectList::CreateMdiForms(TFWObject *Owner, bool OnlyDocumentLists, bool OnlyUnused)
{
    // Stays empty when OnlyUnused is off or there is no session, and an empty set excludes
    // nothing. Names are lower-cased here and again at the lookup below.
    QSet<QString> used;
    if (OnlyUnused && MainSession()) {
        std::unique_ptr<TpdTreeList> nodes(TpdTreeList::CreateAll(MainSession()));
        for (int i = 0; i < nodes->Count(); ++i)
            used.insert(nodes->Items(i)->Form().toLower());
    }
    // Held by a smart pointer while it fills, so an exception frees the partial list; release() at
    // the end passes it to the caller.
    std::unique_ptr<TpdVeltraObjectList> list(new TpdVeltraObjectList(ownerOr(Owner)));
    const QList<const TFormClass *> classes = FormClassList();
    // The identifier is the position in the full registry, so skipped classes leave gaps: if only
    // positions 0 and 3 pass, the identifiers are 0 and 3.
    for (int i = 0; i < classes.size(); ++i) {
        const TFormClass *c = classes.at(i);
        if (!c->InheritsFrom("TFormBase") || used.contains(c->ClassName().toLower()))
            continue;
        const int treeNum = c->GetTreeNum ? c->GetTreeNum() : 0;
        // The document list windows are those a task-tree number opens.
        if (OnlyDocumentLists && treeNum == 0)
            continue;
        TpdVeltraObject *e = addWindow(list.get(), i, c, formCaption(c, GetFormClassCaption(c->ClassName())), TpdVeltraObject::koForm);
        e->SetLibraryName(c->GetPackageName ? c->GetPackageName() : QString());
        e->SetTreeNum(treeNum);
    }
    markSaved(list.get());
    return list.release();
}

TpdVeltraObjectList *TpdVeltraObjectList::CreateDialogForms(TFWObject *Owner, const QMetaObject *PDClassFilter,
                                                            bool OnlyUnused)
{
    // Collected once before the loop, so the processes are not read again for each dialog.
    const QSet<QString> used = OnlyUnused ? processTexts(&TpdProcessIn::Form) : QSet<QString>();
    std::unique_ptr<TpdVeltraObjectList> list(new TpdVeltraObjectList(ownerOr(Owner)));
    const QList<const TFormClass *> classes = DialogFormList();
    for (int i = 0; i < classes.size(); ++i) {
        const TFormClass *c = classes.at(i);
        if (!c->InheritsFrom("TFormBaseDB") || !passes(pdClassOf(c), PDClassFilter) ||
            used.contains(c->ClassName().toUpper()))
            continue;
        TpdVeltraObject *e =
            addWindow(list.get(), i, c, formCaption(c, GetDialogFormCaption(c->ClassName())), TpdVeltraObject::koDialog);
        // addWindow leaves the table empty when none is found; a dialog shows a text instead.
        if (e->Table().isEmpty())
            e->SetTable(QStringLiteral("Нет таблицы"));
    }
    markSaved(list.get());
    return list.release();
}

TpdVeltraObjectList *TpdVeltraObjectList::CreatePDClasses(TFWObject *Owner, const QMetaObject *PDClassFilter,
                                                          bool OnlyUnused)
{
    const QSet<QString> used = OnlyUnused ? processTexts(&TpdProcessIn::PDSClass) : QSet<QString>();
    std::unique_ptr<TpdVeltraObjectList> list(new TpdVeltraObjectList(ownerOr(Owner)));
    const QList<const QMetaObject *> classes = GetPDClassList();
    for (int i = 0; i < classes.size(); ++i) {
        const QMetaObject *c = classes.at(i);
        if (!c->inherits(&TPDObject::staticMetaObject) || !passes(c, PDClassFilter))
            continue;
        const QString name = QString::fromLatin1(c->className());
        // Only documents are used by business processes: the others are never "unused".
        if (OnlyUnused && (!c->inherits(&TpdFlowDoc::staticMetaObject) || used.contains(name.toUpper())))
            continue;
        TpdVeltraObject *e = list->New();
        e->SetID(i);
        e->SetName(name);
        e->SetPDClass(name);
        // The description comes from the class's prototype when there is one; an empty description
        // falls back to the registered caption.
        const TPDObject *prototype = PDClassPrototype(c);
        const QString description = prototype ? prototype->GetClassDescription() : QString();
        e->SetInfo(description.isEmpty() ? GetPDClassCaption(name) : description);
        const QString table = tableOf(c);
        e->SetTable(table.isEmpty() ? QStringLiteral("Нет таблицы") : table);
        e->SetVersion(GetPDClassVersion(c));
        e->TypeObject()->SetValueIndex(TpdVeltraObject::koPDClass);
        e->Class = c;
    }
    markSaved(list.get());
    return list.release();
}

TpdVeltraObjectList *TpdVeltraObjectList::CreateProcedures(TFWObject *Owner, int Kind, bool OnlyUnused,
                                                           const QMetaObject *PDClassFilter)
{
    // The keys carry the kind, so an entry of one kind does not make a procedure of the same name
    // in another kind count as used.
    const QSet<QString> used = OnlyUnused ? entryNames() : QSet<QString>();
    std::unique_ptr<TpdVeltraObjectList> list(new TpdVeltraObjectList(ownerOr(Owner)));
    // The scheduler's and the postings' factories are not listed.
    for (int kind : {ekOpen, ekClose, ekImport, ekExport, ekCreate, ekCheck, ekUpdate}) {
        if (Kind != ekAny && Kind != kind)
            continue;
        const TFlowProcFactory *factory = FlowFactoryOfEntryKind(kind);
        for (int i = 0; i < factory->Count(); ++i) {
            const TFlowItem *item = factory->Items(i);
            const QString name = factory->Names(i);
            if (!passes(item->PDClass, PDClassFilter))
                continue;
            // A procedure without a domain class is not tested for use, so it stays in the list
            // even with OnlyUnused.
            if (item->PDClass && used.contains(entryKey(kind, name)))
                continue;
            TpdVeltraObject *e = list->New();
            // Positions start from 0 in each factory, so in a list of several kinds the same
            // identifier can occur more than once.
            e->SetID(i);
            e->SetName(name);
            e->SetInfo(item->Caption);
            if (item->PDClass) {
                e->SetPDClass(QString::fromLatin1(item->PDClass->className()));
                e->SetTable(tableOf(item->PDClass));
            }
            e->SetVersion(versionOf(item->Revision));
            e->TypeObject()->SetValueIndex(kind);
        }
    }
    markSaved(list.get());
    return list.release();
}

TpdVeltraObjectList *TpdVeltraObjectList::CreateReportForms(TFWObject *Owner, const QMetaObject *PDClassFilter,
                                                            bool OnlyUnused)
{
    const QSet<QString> used = OnlyUnused ? entryNames() : QSet<QString>();
    std::unique_ptr<TpdVeltraObjectList> list(new TpdVeltraObjectList(ownerOr(Owner)));
    const QList<const TFormClass *> classes = ReportClassList();
    for (int i = 0; i < classes.size(); ++i) {
        const TFormClass *c = classes.at(i);
        const QString name = c->ClassName();
        if (!c->InheritsFrom("TFormBaseReportBase") || !passes(pdClassOf(c), PDClassFilter) ||
            used.contains(entryKey(TpdVeltraObject::koPrintForm, name)))
            continue;
        // The caption read from a temporary instance is given back to the report registry through
        // the last argument; the window and dialog lists pass no such function.
        const QString caption = formCaption(c, GetReportClassCaption(name),
                                            [&name](const QString &Caption) { SetReportClassCaption(name, Caption); });
        addWindow(list.get(), i, c, caption, TpdVeltraObject::koPrintForm);
    }
    markSaved(list.get());
    return list.release();
}

TpdVeltraObjectList *TpdVeltraObjectList::CreateCatalogue(TFWObject *Owner, bool OnlyUnused)
{
    std::unique_ptr<TpdVeltraObjectList> list(new TpdVeltraObjectList(ownerOr(Owner)));
    // The parts are built without an owner of their own, and moveInto empties and deletes each
    // before the next is built. The sequence of calls is the order of the catalogue.
    moveInto(list.get(), CreatePDClasses(nullptr, nullptr, OnlyUnused));
    moveInto(list.get(), CreateMdiForms(nullptr, false, OnlyUnused));
    moveInto(list.get(), CreateDialogForms(nullptr, nullptr, OnlyUnused));
    moveInto(list.get(), CreateProcedures(nullptr, ekAny, OnlyUnused, nullptr));
    moveInto(list.get(), CreateReportForms(nullptr, nullptr, OnlyUnused));
    // The parts number their entries independently, so identifiers collide after joining: classes
    // 0, 1 and windows 0, 1 become 0, 1, 2, 3. The marks are cleared again afterwards because the
    // identifiers were set anew.
    for (int i = 0; i < list->Count(); ++i)
        list->Items(i)->SetID(i);
    markSaved(list.get());
    return list.release();
}

// The name must match exactly, letter case included, unlike the lookups of the lists. It creates
// the window even if a caption is registered, and a failure gives an empty text where formCaption
// would give "Error".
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
