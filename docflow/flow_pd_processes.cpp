/*
 * Implements business processes, their entries and the lists that find them. Setters on an idle
 * object note the changed field in m_changed; CheckNames() then looks up just those names, or all
 * of them on a new object, and Save() calls it before writing and empties the set afterwards. A
 * process reads its entry lists on first use and keeps them, so its own check also covers edited
 * entries. Choosing a tree node by number or identifier fills class, name and number through
 * fillFromNodeForm(). Reading goes through the IDMProcessIn and IDMProcessOut mappers.
 */
#include "flow_pd_processes.h"
#include "flow_dialog_forms.h"
#include "flow_pd_process_update.h"
#include "flow_proc_factory.h"
#include "form_registry.h"
#include "fw_bin.h"
#include "fw_dm_object.h"
#include "sprstd_query.h"
#include "sys_rights.h"
#include <QRegularExpression>
#include <memory>

namespace {
// For Latin-1 text only, such as field keys and mapper names. Cyrillic text needs QStringLiteral,
// because fromLatin1() would turn each UTF-8 byte into a character of its own.
inline QString S(const char *Text) { return QString::fromLatin1(Text); }
} // namespace

// ---- TpdProcessOut

TpdProcessOut::~TpdProcessOut() = default;

qint64 TpdProcessOut::ProcessInID() const
{
    // An owning process is the direct parent, or one level higher when a list stands between. It
    // takes precedence over the stored identifier, so entries of a new process see its identifier
    // as soon as its row is written.
    if (const auto *p = qobject_cast<const TpdProcessIn *>(Parent()))
        return p->GetID();
    if (Parent())
        if (const auto *p = qobject_cast<const TpdProcessIn *>(Parent()->Parent()))
            return p->GetID();
    return m_process.Get() ? m_process.Get()->GetID() : m_processInID;
}

void TpdProcessOut::SetProcessInID(qint64 Value) { SetLinkedID(m_processInID, m_process.Ptr(), Value); }

TpdProcessIn *TpdProcessOut::OwnerProcess()
{
    // Searches in the same order as ProcessInID(), so object and identifier agree; an entry
    // without an owning process falls back to the linked one.
    if (auto *p = qobject_cast<TpdProcessIn *>(Parent()))
        return p;
    if (Parent())
        if (auto *p = qobject_cast<TpdProcessIn *>(Parent()->Parent()))
            return p;
    return GetLinkedObject(m_process.Ptr(), m_processInID);
}

QString TpdProcessOut::Address() { return PDAddress()->Adres(); }

void TpdProcessOut::SetAddress(const QString &Value)
{
    // The text already in place returns before any search, so writing it back cannot abort.
    if (Value == Address())
        return;
    if (Value.isEmpty()) {
        SetPDAddressID(0);
        return;
    }
    // A temporary used just for the search: its identifier is kept, and PDAddress() supplies the
    // object later.
    TpdFlowAddress found(Session());
    if (!found.LoadByKodValue(Value))
        raiseAbort();
    SetPDAddressID(found.GetID());
}

void TpdProcessOut::SetProcExport(const QString &Value)
{
    // A value that arrives while the entry is not idle is stored but not noted, so CheckNames()
    // does not look it up on an entry that already has an identifier.
    if (SetStrField(m_procExport, Value) && IsIdle())
        m_changed.insert(S("ProcExport"));
}

void TpdProcessOut::SetFileName(const QString &Value)
{
    if (SetStrField(m_fileName, Value) && IsIdle())
        m_changed.insert(S("FileName"));
}

TPickObject *TpdProcessOut::TypeObject()
{
    // The position of a name is its TFlowEntryKind value: "Процедура экспорта" is 0 (ekExport),
    // "Процедура проверки" is 9 (ekCheck). Kind() returns that index, so inserting or reordering
    // names would change the kind of entries.
    if (!m_typeObject)
        m_typeObject = TPickObject::CreateByNames(
            this, {QStringLiteral("Процедура экспорта"), QStringLiteral("Диалоговая форма"), QStringLiteral("PD класс"),
                   QStringLiteral("Процедура открытия"), QStringLiteral("Процедура закрытия"),
                   QStringLiteral("Процедура импорта"), QStringLiteral("Форма"), QStringLiteral("Процедура создания"),
                   QStringLiteral("Печатная форма"), QStringLiteral("Процедура проверки"),
                   QStringLiteral("Процедура изменения")});
    return m_typeObject;
}

TPickObject *TpdProcessOut::TypeCheck()
{
    if (!m_typeCheck)
        m_typeCheck = TPickObject::CreateByNames(
            this, {QStringLiteral("Закрытие"), QStringLiteral("Сохранение"), QStringLiteral("Печать"),
                   QStringLiteral("Выполнение"), QStringLiteral("Оплата"), QStringLiteral("Подтверждение печати")});
    return m_typeCheck;
}

void TpdProcessOut::CheckNames()
{
    const int kind = Kind();
    // A new entry counts every field as changed, a stored one just those in m_changed. An old
    // entry whose procedure is no longer registered can therefore still be saved after an edit to
    // another field.
    auto changed = [this](const char *Field) { return !HasID() || m_changed.contains(S(Field)); };
    // Import and create procedures are named by the process itself.
    if (changed("ProcExport") && !m_procExport.isEmpty() && kind != ekImport && kind != ekCreate)
        if (const TFlowProcFactory *f = FlowFactoryOfEntryKind(kind))
            f->GetItem(m_procExport);
    // The file is looked for on kinds 9 and 10 alone; a print entry, kind 8, passes with any
    // FileName.
    if (changed("FileName") && !m_fileName.isEmpty() && (kind == ekCheck || kind == ekUpdate)
        && !StoreFileExists(m_fileName, true))
        throw EVeltraError(QStringLiteral("Файл %1 не найден!").arg(m_fileName));
}

void TpdProcessOut::Save()
{
    if (!GetModified())
        return;
    CheckNames();
    TPDObject::Save();
    // Emptied after the write, so if saving raises, the names stay noted and the next Save()
    // checks them again.
    m_changed.clear();
}

// ---- TpdProcessOutList

QList<TObjectID> CurrentUserGroupIDs()
{
    QList<TObjectID> ids;
    TpdUserGroup *user = LoginContext().User;
    if (!user)
        return ids;
    TpdUserGroupList *groups = user->AllGroups();
    // Keeps each identifier once, even if the list repeats a group.
    for (int i = 0; i < groups->Count(); ++i)
        if (!ids.contains(groups->Items(i)->GetID()))
            ids << groups->Items(i)->GetID();
    return ids;
}

TpdProcessOutList *TpdProcessOutList::CreateByProcess(TFWObject *AOwner, int TypeObject, TObjectID ProcessInID,
                                                      bool OnlyEnabled)
{
    // Without a logged-in user this list is empty, but its address is still passed. For
    // OpenByProcess() an empty list means entries without a group, whereas null would lift the
    // group restriction altogether.
    const QList<TObjectID> groups = CurrentUserGroupIDs();
    return TPDListCreate<TpdProcessOutList>::Opened<IDMProcessOut>(AOwner, "IDMProcessOut", [&](IDMProcessOut *q) {
        q->OpenByProcess(TypeObject, ProcessInID, OnlyEnabled, &groups);
    });
}

TpdProcessOutList *TpdProcessOutList::CreateEveryEntry(TFWObject *AOwner, TObjectID ProcessInID)
{
    return TPDListCreate<TpdProcessOutList>::Opened<IDMProcessOut>(AOwner, "IDMProcessOut", [&](IDMProcessOut *q) {
        // ekAny, false and nullptr switch off the filters by kind, by enabled state and by group.
        q->OpenByProcess(ekAny, ProcessInID, false, nullptr);
    });
}

// ---- TpdProcessIn

TpdProcessIn::~TpdProcessIn()
{
    // A QPointer reads null once its list has been destroyed elsewhere, and deleting null does
    // nothing, so no list is deleted twice. The lists go while this object's own members still
    // exist, before the base destructors run.
    for (const QPointer<TpdProcessOutList> &l : std::as_const(m_entries))
        delete l.data();
    delete m_jobLinks.data();
}

TpdProcessIn *TpdProcessIn::CreateByKod(TFWObject *Session, const QString &Kod)
{
    auto p = std::make_unique<TpdProcessIn>(Session);
    // The result is not passed on: the caller gets an object even when the code is unknown and
    // must test its identifier. Until release(), the unique_ptr frees the object if loading
    // raises.
    p->LoadByKodValue(Kod);
    return p.release();
}

bool TpdProcessIn::LoadByKodValue(const QVariant &Value)
{
    MapperAs<IDMProcessIn>(this, "IDMProcessIn")->OpenByKod(Value.toString());
    return DMObject()->Fetch(this);
}

// Its own identifier goes along as the exception, so a stored process does not clash with itself.
bool TpdProcessIn::KodExists() { return MapperAs<IDMProcessIn>(this, "IDMProcessIn")->KodExists(m_kod, GetID()); }

TpdProcessOutList *TpdProcessIn::entries(int Kind)
{
    // A reference into the hash, so the assignment below fills the slot for this kind. If the list
    // was destroyed meanwhile, the slot reads null and the entries are read again. ekAny has a
    // slot of its own, under -1.
    QPointer<TpdProcessOutList> &l = m_entries[Kind];
    if (!l)
        l = TpdProcessOutList::CreateByProcess(this, Kind, GetID(), false);
    return l;
}

TpdFlowProcessUpdateList *TpdProcessIn::FlowProcessUpdateList()
{
    if (!m_jobLinks)
        m_jobLinks = TpdFlowProcessUpdateList::CreateByProcess(this, GetID());
    return m_jobLinks;
}

// Field must be spelled exactly as in the changed() tests of CheckNames(); with another spelling
// the name of a stored process would go unchecked.
void TpdProcessIn::markChanged(const char *Field)
{
    if (IsIdle())
        m_changed.insert(S(Field));
}

void TpdProcessIn::SetForm(const QString &Value)
{
    if (SetStrField(m_form, Value))
        markChanged("Form");
}

void TpdProcessIn::SetProcImport(const QString &Value)
{
    if (SetStrField(m_procImport, Value))
        markChanged("ProcImport");
}

void TpdProcessIn::SetProcCreate(const QString &Value)
{
    if (SetStrField(m_procCreate, Value))
        markChanged("ProcCreate");
}

void TpdProcessIn::SetPDSClass(const QString &Value)
{
    if (SetStrField(m_pdsClass, Value))
        markChanged("PDSClass");
}

void TpdProcessIn::SetKod(const QString &Value) { SetStrField(m_kod, Value, true); }

void TpdProcessIn::SetName(const QString &Value) { SetStrField(m_name, Value, true); }

void TpdProcessIn::fillFromNodeForm(TpdTree *Node, bool WithTreeID)
{
    // Every check comes first: a refused node changes nothing.
    const QString form = Node->Form();
    const TFormClass *c = GetFormClass(form);
    if (!c->InheritsFrom("TFormBaseDB"))
        throw EVeltraError(QStringLiteral("Форма ") + form + QStringLiteral("не найдена"));
    // A window class that supplies no domain class empties PDSClass.
    const QMetaObject *pd = c->GetPDClass ? c->GetPDClass() : nullptr;
    // Goes through the setter so that the class is noted as changed and CheckNames() looks it up.
    SetPDSClass(pd ? QString::fromLatin1(pd->className()) : QString());
    SetStrField(m_name, GetFormClassCaption(form));
    SetIntField(m_treeNum, int(Node->Num()));
    // SetTreeNum() asks for the link here; SetTreeID() has already set it. Setting it directly
    // avoids running SetTreeID(), which could call this method again.
    if (WithTreeID)
        SetLinkedID(m_treeID, m_tree.Ptr(), Node->GetID());
}

void TpdProcessIn::SetTreeNum(int Value)
{
    if (Value == m_treeNum)
        return;
    // On a process that is not idle the number is stored alone, so the class, name and node it
    // already has are not overwritten.
    if (!IsIdle()) {
        SetIntField(m_treeNum, Value);
        return;
    }
    if (Value == 0) {
        SetIntField(m_treeNum, 0);
        SetLinkedID(m_treeID, m_tree.Ptr(), TObjectID(0));
        return;
    }
    TpdTree *root = LoginContext().Root;
    // Without a loaded root the node stays null, so a non-zero number is refused just as an
    // unknown one is.
    TpdTree *node = root ? FindTreeNodeWhere(root, [Value](TpdTree *n) { return n->Num() == Value; }) : nullptr;
    if (!node)
        throw EVeltraError(QStringLiteral("Узел дерева ") + QString::number(Value) + QStringLiteral("не найден"));
    fillFromNodeForm(node, true);
}

void TpdProcessIn::SetTreeID(qint64 Value)
{
    if (!SetLinkedID(m_treeID, m_tree.Ptr(), Value) || !IsIdle() || Value == 0)
        return;
    // The node chosen is taken as it is: nodes may share a number.
    TpdTree *node = Tree();
    // Must be worked out before filling, which sets the class and name. A blank process given node
    // 40 takes its class and caption, and then the code "40". One that has a code and number 40
    // keeps all its fields for another node numbered 40; for node 41 it takes class, name and
    // number but keeps its code.
    const bool blank = m_pdsClass.isEmpty() && m_name.isEmpty() && m_kod.isEmpty();
    if (node->Num() != m_treeNum || blank)
        fillFromNodeForm(node, false);
    if (blank)
        SetStrField(m_kod, QString::number(node->Num()));
}

void TpdProcessIn::CheckNames()
{
    auto changed = [this](const char *Field) { return !HasID() || m_changed.contains(S(Field)); };
    if (changed("PDSClass") && !m_pdsClass.isEmpty() && !FindPDClass(m_pdsClass))
        throw EVeltraError(QStringLiteral("Класс %1 не найден").arg(m_pdsClass));
    // The object found is not used here: the lookup is made for the exception it raises on an
    // unregistered name. The two factory calls below work the same way.
    if (changed("Form") && !m_form.isEmpty())
        FindDialogForm(m_form);
    if (changed("ProcCreate") && !m_procCreate.isEmpty())
        TFlowCreateFactory::Instance()->GetItem(m_procCreate);
    if (changed("ProcImport") && !m_procImport.isEmpty())
        TFlowImportFactory::Instance()->GetItem(m_procImport);
    // Visits just the lists already read, and in them the modified entries. This happens before
    // the first write, so one bad entry stops the whole save.
    for (const QPointer<TpdProcessOutList> &l : std::as_const(m_entries))
        if (l)
            for (int i = 0; i < l->Count(); ++i)
                if (l->Items(i)->GetModified())
                    l->Items(i)->CheckNames();
}

void TpdProcessIn::Save()
{
    if (!GetModified())
        return;
    CheckNames();
    // A new process gets its row first: its new entries refer to it.
    if (!HasID())
        DMObject()->Save(this, false);
    TPDObject::Save();
    m_changed.clear();
}

void TpdProcessIn::Delete()
{
    if (HasID()) {
        // Read anew with the session as owner, not taken from the kept FlowProcessUpdateList(),
        // and freed at the end of this block.
        std::unique_ptr<TpdFlowProcessUpdateList> links(TPDListCreate<TpdFlowProcessUpdateList>::ByFilterValues(
            Session(), QStringLiteral("FlowProcessInId"), GetID()));
        for (int i = 0; i < links->Count(); ++i)
            links->DMObject()->Delete(links->Items(i));
        // Two passes follow: entries with a CheckProcID first, then the rest. If route 12 has
        // CheckProcID 7, it is deleted in the first pass and entry 7 in the second.
        std::unique_ptr<TpdProcessOutList> all(TpdProcessOutList::CreateEveryEntry(Session(), GetID()));
        // A route goes before the check entry it depends on.
        for (bool dependent : {true, false})
            for (int i = 0; i < all->Count(); ++i)
                if ((all->Items(i)->CheckProcID() != 0) == dependent)
                    all->DMObject()->Delete(all->Items(i));
    }
    // Comes last, since the links and entries refer to the process; one without an identifier has
    // none stored and comes straight here.
    TPDObject::Delete();
}

bool TpdProcessIn::GetPropertyCaption(const QString &PropName, QString &Caption) const
{
    static const TPropCaptions captions = {
        {S("Form"), QStringLiteral("Диалоговая форма")},
        {S("ProcImport"), QStringLiteral("Процедура импорта")},
        {S("ProcCreate"), QStringLiteral("Процедура создания")},
        {S("ProcClose"), QStringLiteral("Процедура закрытия")},
        {S("ProcOpen"), QStringLiteral("Процедура открытия")},
        {S("PDSClass"), QStringLiteral("PD-класс")},
        {S("SequenceName"), QStringLiteral("Нумератор")},
        {S("TaskKod"), QStringLiteral("Код задачи")},
        {S("Kod"), QStringLiteral("Код")},
        {S("Name"), QStringLiteral("Название")},
        {S("TreeNum"), QStringLiteral("Узел дерева")},
        {S("TaskShortName"), QStringLiteral("Краткое название задачи")},
        {S("TaskName"), QStringLiteral("Название задачи")},
        {S("FlowTypeName"), QStringLiteral("Тип бизнес-процесса")},
    };
    // A name missing from the table is left to the base class.
    return FindPropCaption(captions, PropName, Caption) || TPDObject::GetPropertyCaption(PropName, Caption);
}

// ---- TpdProcessInList

namespace {
// The callers' lambdas capture their arguments by reference, so Open must be run within this call
// and not kept for later.
TpdProcessInList *openProcesses(TFWObject *AOwner, const std::function<void(IDMProcessIn *)> &Open,
                                const QMetaObject *PDClass = nullptr)
{
    return TPDListCreate<TpdProcessInList>::Opened<IDMProcessIn>(AOwner, "IDMProcessIn", Open, PDClass);
}
} // namespace

TpdProcessInList *TpdProcessInList::CreateByTaskKod(TFWObject *AOwner, const QString &TaskKod)
{
    return openProcesses(AOwner, [&](IDMProcessIn *q) { q->OpenByTaskKod(TaskKod); });
}

TpdProcessInList *TpdProcessInList::CreateByTreeNum(TFWObject *AOwner, int TreeNum)
{
    return openProcesses(AOwner, [&](IDMProcessIn *q) { q->OpenByTreeNum(TreeNum); });
}

TpdProcessInList *TpdProcessInList::CreateByClass(TFWObject *AOwner, const QString &PDClass)
{
    return openProcesses(AOwner, [&](IDMProcessIn *q) { q->OpenByClass(PDClass); });
}

TpdProcessInList *TpdProcessInList::CreateByClassAndForm(TFWObject *AOwner, const QString &PDClass,
                                                         const QString &Form)
{
    return openProcesses(AOwner, [&](IDMProcessIn *q) { q->OpenByClassAndForm(PDClass, Form); });
}

TpdProcessInList *TpdProcessInList::CreateByClasses(TFWObject *AOwner, const QStringList &PDClasses, int TreeNum)
{
    // Each name is tested before the query is opened, so one bad name refuses the whole call:
    // "TpdTask" passes, while "1A", "A,B" and an empty name raise. An empty list passes the loop
    // and reaches the mapper as it is.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    for (const QString &c : PDClasses)
        if (!identifier.match(c).hasMatch())
            throw EVeltraError(QStringLiteral("Недопустимое имя класса: ") + c);
    return openProcesses(AOwner, [&](IDMProcessIn *q) { q->OpenByClasses(PDClasses, TreeNum); });
}

TpdProcessInList *TpdProcessInList::CreateByTreeNumClassForm(TFWObject *AOwner, int TreeNum, const QString &PDClass,
                                                             const QString &Form, const QString &Condition)
{
    return openProcesses(AOwner, [&](IDMProcessIn *q) { q->OpenByTreeNumClassForm(TreeNum, PDClass, Form, Condition); });
}

TpdProcessInList *TpdProcessInList::CreateForBlankOperation(TFWObject *AOwner, const QString &Extra,
                                                            TObjectID BlankFormID, int Mode,
                                                            TObjectID TypeOperationOutID, TObjectID TypeOperationID,
                                                            const QMetaObject *PDClass)
{
    // Other modes get a list without any query, so the caller need not test for null.
    if (Mode != 0 && Mode != 1)
        return TPDListCreate<TpdProcessInList>::Empty(AOwner);
    return openProcesses(
        AOwner,
        [&](IDMProcessIn *q) { q->OpenForBlankOperation(Extra, BlankFormID, Mode, TypeOperationOutID, TypeOperationID); },
        PDClass);
}
