#pragma once
// Business processes: one kind of document with its domain class, dialog,
// numerator, task-tree node and the procedures that create and import its
// documents, and its entries, each naming a procedure run at open, close,
// check, print or update, or an export route to a following process.
//
// An entry restricted to a user group is seen only by the members of that
// group, directly or through other groups. Deleting a process removes every
// entry it has, whoever may see them.
#include "flow_pd_address.h"
#include "flow_pd_task.h"
#include "flow_pd_type.h"
#include "sprstd_pd_sequences.h"
#include "sys_condition.h"
#include "sys_tree.h"
#include "sys_user_group.h"
#include <QPointer>
#include <QSet>

class TpdProcessIn;
class TpdProcessOutList;
class TpdFlowProcessUpdateList;
Q_MOC_INCLUDE("flow_pd_process_update.h")

// Entry kinds (TpdProcessOut.TypeObject).
enum TFlowEntryKind {
    ekExport = 0,
    ekDialogForm = 1,
    ekPDClass = 2,
    ekOpen = 3,
    ekClose = 4,
    ekImport = 5,
    ekForm = 6,
    ekCreate = 7,
    ekPrint = 8,
    ekCheck = 9,
    ekUpdate = 10,
    ekAny = -1 // every kind, in list constructors
};

class IDMProcessOut
{
public:
    virtual ~IDMProcessOut() = default;
    // The entries of a process: of kind TypeObject (0 also takes entries
    // without a kind, -1 every kind), only enabled ones when OnlyEnabled.
    // GroupIDs null: whatever their user group; else the entries without a
    // group or of one of those groups.
    virtual void OpenByProcess(int TypeObject, TObjectID ProcessInID, bool OnlyEnabled,
                               const QList<TObjectID> *GroupIDs) = 0;
};

class TpdProcessOut : public TPDObject
{
    Q_OBJECT
    Q_PROPERTY(TpdFlowAddress *PDAddress READ PDAddress)
    Q_PROPERTY(qint64 ProcessInID READ ProcessInID WRITE SetProcessInID)
    Q_PROPERTY(qint64 PDAddressID READ PDAddressID WRITE SetPDAddressID)
    V_STR(Name)
    Q_PROPERTY(QString ProcExport READ ProcExport WRITE SetProcExport)
    Q_PROPERTY(QString Address READ Address WRITE SetAddress)
    V_STR(KodNextProcess)
    V_INT(InExt)
    Q_PROPERTY(TPickObject *TypeObject READ TypeObject)
    Q_PROPERTY(TPickObject *TypeCheck READ TypeCheck)
    V_STR(FilePath)
    V_INT(NotStartAntiExport)
    Q_PROPERTY(QString FileName READ FileName WRITE SetFileName)
    V_STR(Info)
    V_INT(Disable)
    V_INT(CloseDoc)
    V_STR(OrgKod)
    V_LINK(TpdProcessOut, CheckProc)
    V_LINK(TpdUserGroup, UserGroup)
    V_LINK(TpdCondition, Condition)
public:
    Q_INVOKABLE explicit TpdProcessOut(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}
    ~TpdProcessOut() override;

    // The process that owns the entry (the entry's owner, or the owner of the
    // list holding it), else the one loaded by the stored identifier.
    qint64 ProcessInID() const;
    void SetProcessInID(qint64 Value);
    TpdProcessIn *OwnerProcess();

    qint64 PDAddressID() const { return m_pdAddress.Get() ? m_pdAddress.Get()->GetID() : m_pdAddressID; }
    void SetPDAddressID(qint64 Value) { SetLinkedID(m_pdAddressID, m_pdAddress.Ptr(), Value); }
    TpdFlowAddress *PDAddress() { return GetLinkedObject(m_pdAddress.Ptr(), m_pdAddressID); }
    // The delivery address's text. Writing another non-empty text finds the
    // address with that text (letter case aside) and ends in the silent abort
    // when there is none; an empty text clears the address.
    QString Address();
    void SetAddress(const QString &Value);

    QString ProcExport() const { return m_procExport; }
    void SetProcExport(const QString &Value);
    QString FileName() const { return m_fileName; }
    void SetFileName(const QString &Value);

    // "Процедура экспорта" ... "Процедура изменения", by TFlowEntryKind.
    TPickObject *TypeObject();
    // The moment of a check (or the kind of an update): "Закрытие",
    // "Сохранение", "Печать", "Выполнение", "Оплата", "Подтверждение печати".
    TPickObject *TypeCheck();
    int Kind() { return TypeObject()->ValueIndex(); }

    // A procedure named by a new entry, or newly set, must be registered for
    // the entry's kind, and the script of a new or changed check or update
    // entry must be one the program has; otherwise raises, before anything
    // is written.
    void CheckNames();
    // Saves the loaded delivery address first.
    void Save() override;

    void GetDisplayName(QString &Name) const override { Name = m_Name; }

private:
    qint64 m_processInID = 0;
    TLinkCache<TpdProcessIn> m_process; // loaded by identifier when no process owns the entry
    qint64 m_pdAddressID = 0;
    TLinkCache<TpdFlowAddress> m_pdAddress;
    QString m_procExport, m_fileName;
    QSet<QString> m_changed; // names set since the entry was loaded
    TPickObject *m_typeObject = nullptr, *m_typeCheck = nullptr;
};

class TpdProcessOutList : public TPDListT<TpdProcessOut>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdProcessOutList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}

    // The entries of a process that the logged-in user may see: of kind
    // TypeObject (0 also those without a kind, -1 every kind), only enabled
    // ones when OnlyEnabled.
    static TpdProcessOutList *CreateByProcess(TFWObject *AOwner, int TypeObject, TObjectID ProcessInID, bool OnlyEnabled);
    // Every entry of a process, whatever its user group: for the
    // administrative operations (deleting a process, importing its definition again).
    static TpdProcessOutList *CreateEveryEntry(TFWObject *AOwner, TObjectID ProcessInID);
};

// The identifiers of the groups the logged-in user belongs to, directly or
// through other groups; empty without a logged-in user.
QList<TObjectID> CurrentUserGroupIDs();

class IDMProcessIn
{
public:
    virtual ~IDMProcessIn() = default;
    // The process whose code equals Kod, letter case aside.
    virtual void OpenByKod(const QString &Kod) = 0;
    virtual bool KodExists(const QString &Kod, TObjectID ExceptID) = 0;
    virtual void OpenByTaskKod(const QString &TaskKod) = 0;
    virtual void OpenByTreeNum(int TreeNum) = 0;
    virtual void OpenByClass(const QString &PDClass) = 0;
    virtual void OpenByClassAndForm(const QString &PDClass, const QString &Form) = 0;
    virtual void OpenByClasses(const QStringList &PDClasses, int TreeNum) = 0;
    virtual void OpenByTreeNumClassForm(int TreeNum, const QString &PDClass, const QString &Form,
                                        const QString &Condition) = 0;
    virtual void OpenForBlankOperation(const QString &Extra, TObjectID BlankFormID, int Mode,
                                       TObjectID TypeOperationOutID, TObjectID TypeOperationID) = 0;
};

class TpdProcessIn : public TPDObject
{
    Q_OBJECT
    V_LINK(TpdTask, Task)
    V_LINK_AS(TpdFlowType, FlowType, FlowTypeId)
    V_LINK(TpdSequences, Sequence)
    Q_PROPERTY(TpdProcessOutList *ProcessOutList READ ProcessOutList)
    Q_PROPERTY(TpdProcessOutList *ProcessPrintList READ ProcessPrintList)
    Q_PROPERTY(TpdProcessOutList *ProcessCheckList READ ProcessCheckList)
    Q_PROPERTY(TpdProcessOutList *ProcessUpdateList READ ProcessUpdateList)
    Q_PROPERTY(TpdProcessOutList *ProcessOpenList READ ProcessOpenList)
    Q_PROPERTY(TpdProcessOutList *ProcessCloseList READ ProcessCloseList)
    Q_PROPERTY(TpdProcessOutList *ProcessList READ ProcessList)
    Q_PROPERTY(TpdFlowProcessUpdateList *FlowProcessUpdateList READ FlowProcessUpdateList)
    Q_PROPERTY(TpdTree *Tree READ Tree)
    Q_PROPERTY(qint64 TreeID READ TreeID WRITE SetTreeID)
    Q_PROPERTY(QString Form READ Form WRITE SetForm)
    Q_PROPERTY(QString ProcImport READ ProcImport WRITE SetProcImport)
    Q_PROPERTY(QString ProcCreate READ ProcCreate WRITE SetProcCreate)
    V_STR(FormSettings)
    Q_PROPERTY(QString PDSClass READ PDSClass WRITE SetPDSClass)
    Q_PROPERTY(QString SequenceName READ SequenceName)
    Q_PROPERTY(QString TaskKod READ TaskKod)
    Q_PROPERTY(QString Kod READ Kod WRITE SetKod)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(int TreeNum READ TreeNum WRITE SetTreeNum)
    Q_PROPERTY(QString TaskShortName READ TaskShortName)
    Q_PROPERTY(QString TaskName READ TaskName)
    Q_PROPERTY(QString FlowTypeName READ FlowTypeName)
    Q_PROPERTY(QString FlowTypeShortName READ FlowTypeShortName)
    V_INT(IsLoged)
    V_INT(NotClose)
    V_INT(IsMarkDelete)
    V_INT(IsAuto)
public:
    Q_INVOKABLE explicit TpdProcessIn(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}
    ~TpdProcessIn() override;

    // A new process filled from the one whose code equals Kod, letter case
    // aside; empty (ID 0) when there is none.
    static TpdProcessIn *CreateByKod(TFWObject *Session, const QString &Kod);
    // Another process has the code, letter case aside.
    bool KodExists();
    // What a descendant carries in a definition text after the header: its
    // own lines, each ending with CR LF; none here. ReadExtraImportText reads
    // them back from Lines at Index and leaves Index after the last one.
    virtual QString GetExtraExportText() { return QString(); }
    virtual void ReadExtraImportText(const QStringList &Lines, int &Index)
    {
        (void)Lines;
        (void)Index;
    }

    void SetFlowType(TpdFlowType *Value) { SetFlowTypeId(Value ? Value->GetID() : 0); }
    void SetSequence(TpdSequences *Value) { SetSequenceID(Value ? Value->GetID() : 0); }

    // The entry lists, made on first use and kept; each holds disabled
    // entries too. ProcessOutList: routes (kind 0 or none); ProcessList: every kind.
    TpdProcessOutList *ProcessOutList() { return entries(ekExport); }
    TpdProcessOutList *ProcessOpenList() { return entries(ekOpen); }
    TpdProcessOutList *ProcessCloseList() { return entries(ekClose); }
    TpdProcessOutList *ProcessPrintList() { return entries(ekPrint); }
    TpdProcessOutList *ProcessCheckList() { return entries(ekCheck); }
    TpdProcessOutList *ProcessUpdateList() { return entries(ekUpdate); }
    TpdProcessOutList *ProcessList() { return entries(ekAny); }
    TpdFlowProcessUpdateList *FlowProcessUpdateList();

    TpdTree *Tree() { return GetLinkedObject(m_tree.Ptr(), m_treeID); }
    qint64 TreeID() const { return m_tree.Get() ? m_tree.Get()->GetID() : m_treeID; }
    // A new node of an idle process sets TreeNum from it; a process without
    // class, name and code also takes the node's form class and number.
    void SetTreeID(qint64 Value);
    int TreeNum() const { return m_treeNum; }
    // A new non-zero number of an idle process: the node of that number in
    // the task tree loaded at login gives TreeID, and its window class gives
    // PDSClass (its domain class) and Name (its caption). "Узел дерева
    // <n>не найден" without such a node, "Класс <name> не найден" for a class
    // not registered, "Форма <name>не найдена" for a window that is no data
    // window; nothing changes then. Zero clears TreeID.
    void SetTreeNum(int Value);

    QString Form() const { return m_form; }
    void SetForm(const QString &Value);
    QString ProcImport() const { return m_procImport; }
    void SetProcImport(const QString &Value);
    QString ProcCreate() const { return m_procCreate; }
    void SetProcCreate(const QString &Value);
    QString PDSClass() const { return m_pdsClass; }
    void SetPDSClass(const QString &Value);
    QString Kod() const { return m_kod; }
    virtual void SetKod(const QString &Value);
    QString Name() const { return m_name; }
    void SetName(const QString &Value);

    QString SequenceName() { return Sequence()->Name(); }
    QString TaskKod() { return Task()->Kod(); }
    QString TaskShortName() { return Task()->ShortName(); }
    QString TaskName() { return Task()->Name(); }
    QString FlowTypeName() { return FlowType()->Name(); }
    QString FlowTypeShortName() { return FlowType()->ShortName(); }

    // The domain class, dialog and procedures set since the process was
    // loaded (all of them for a new one) must be registered; otherwise
    // raises, and nothing is written. The same holds for its loaded entries.
    void CheckNames();
    // Saves the loaded task, numerator and kind, then the entries (a new
    // process gets its row first, for them to refer to), then the process.
    void Save() override;
    // Deletes the process's job links and every entry it has, whoever may see
    // them, then the process.
    void Delete() override;

    void GetKodValue(QVariant &Value) const override { Value = m_kod; }
    void SetKodValue(const QVariant &Value) override { SetKod(Value.toString()); }
    bool LoadByKodValue(const QVariant &Value) override;
    bool GetPropertyCaption(const QString &PropName, QString &Caption) const override;
    QString GetClassDisplayName() const override { return QStringLiteral("Бизнес-процессы"); }
    int GetTreeNum() const override { return 6032; }
    void GetDisplayName(QString &Name) const override { Name = m_name; }

private:
    TpdProcessOutList *entries(int Kind);
    void markChanged(const char *Field);
    void fillFromNodeForm(TpdTree *Node, bool WithCheck);

    TLinkCache<TpdTree> m_tree;
    qint64 m_treeID = 0;
    int m_treeNum = 0;
    QString m_form, m_procImport, m_procCreate, m_pdsClass, m_kod, m_name;
    QSet<QString> m_changed;
    QHash<int, QPointer<TpdProcessOutList>> m_entries;
    QPointer<TpdFlowProcessUpdateList> m_jobLinks;
};

class TpdProcessInList : public TPDListT<TpdProcessIn>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdProcessInList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}

    // The processes of the task with that code.
    static TpdProcessInList *CreateByTaskKod(TFWObject *AOwner, const QString &TaskKod);
    static TpdProcessInList *CreateByTreeNum(TFWObject *AOwner, int TreeNum);
    // Class and form names are compared in upper case.
    static TpdProcessInList *CreateByClass(TFWObject *AOwner, const QString &PDClass);
    static TpdProcessInList *CreateByClassAndForm(TFWObject *AOwner, const QString &PDClass, const QString &Form);
    // The processes of any of the classes, of the node number TreeNum unless
    // it is 0. The names must be class names (letters, digits, "_").
    static TpdProcessInList *CreateByClasses(TFWObject *AOwner, const QStringList &PDClasses, int TreeNum = 0);
    // Condition, when not blank, is a further condition that the calling
    // program makes (never a user's text).
    static TpdProcessInList *CreateByTreeNumClassForm(TFWObject *AOwner, int TreeNum, const QString &PDClass,
                                                      const QString &Form, const QString &Condition = QString());
    // The processes of the blank-stock and cash-system documents for a blank
    // form and an operation (mode 0; with an outgoing operation, through the
    // operation rules) or for the blanks not found (mode 1, with the caller's
    // further condition Extra); any other mode gives an empty list.
    static TpdProcessInList *CreateForBlankOperation(TFWObject *AOwner, const QString &Extra, TObjectID BlankFormID,
                                                     int Mode, TObjectID TypeOperationOutID, TObjectID TypeOperationID,
                                                     const QMetaObject *PDClass = nullptr);
};
