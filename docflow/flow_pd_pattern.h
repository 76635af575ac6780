#pragma once
// Process patterns: business objects (the steps a piece of work passes:
// operations, close and export procedures, conditions, choices), patterns
// that place them as pattern objects joined by links, and the monitor lines
// that track each run of a pattern, one line per step reached.
//
// Beware the two meanings of "flow object": a pattern object's FlowObjectId
// is a business object, while a monitor line's FlowPatternObjectId (stored in
// the line's column flow_object_id) is a pattern object.
#include "flow_pd_doc.h"
#include "flow_pd_processes.h"

class TpdFlowPattern;
class TpdFlowPatternObject;
class TpdFlowPatternObjectList;
class TpdFlowLinkList;
class TpdFlowMonitor;
class TpdFlowMonitorLine;
class TpdFlowMonitorLineList;

// Business object kinds (TpdFlowObject.ObjectType).
enum TFlowObjectKind { okOperation = 0, okClose = 1, okExport = 2, okCondition = 3, okChoice = 4 };
// Monitor line states (TpdFlowMonitorLine.MonitorStatus).
enum TFlowLineState { lsNew = 0, lsInWork = 1, lsDone = 2, lsImported = 3 };

class IDMFlowObject
{
public:
    virtual ~IDMFlowObject() = default;
    // The objects taking in documents of ClassName, and every condition.
    virtual void OpenForClass(const QString &ClassName) = 0;
    virtual void OpenByName(const QString &Name) = 0;
};

class TpdFlowObject : public TPDObject
{
    Q_OBJECT
    Q_PROPERTY(TPickObject *ObjectType READ ObjectType)
    Q_PROPERTY(int ObjectTypeInt READ ObjectTypeInt WRITE SetObjectTypeInt)
    V_STR(Name)
    V_STR(Info)
    V_STR(FlowPdClassIn)
    V_STR(FlowPdClassOut)
    V_STR(ProcString)
    V_STR(ProcStringBack)
    V_INT(IsMulti)
    V_LINK(TpdProcessIn, ProcessIn)
public:
    Q_INVOKABLE explicit TpdFlowObject(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}

    // "Бизнес операция" ... "Выбор ИЗ", by TFlowObjectKind.
    TPickObject *ObjectType();
    int ObjectTypeInt() { return ObjectType()->ValueIndex(); }
    void SetObjectTypeInt(int Value) { ObjectType()->SetValueIndex(Value); }
    bool IsOperation() { return ObjectTypeInt() == okOperation; }

    // Executes the object as one step of a run on the run's document: closes
    // or reopens (or deletes, setting Deleted) an operation's document, runs
    // a close, open or export procedure; a condition without a procedure lets
    // the user pick the branch. The identifier of a document an export made,
    // or of the chosen branch; 0 otherwise.
    TObjectID Process(TpdFlowDoc *Document, bool Forward, bool &Deleted, TObjectID ProcessID, TpdFlowMonitorLine *Line);

    void GetDisplayName(QString &Name) const override { Name = m_Name; }

private:
    TPickObject *m_objectType = nullptr;
};

class TpdFlowObjectList : public TPDListT<TpdFlowObject>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFlowObjectList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
    static TpdFlowObjectList *CreateForClass(TFWObject *AOwner, const QString &ClassName);
};

class IDMFlowByName
{
public:
    virtual ~IDMFlowByName() = default;
    // The rows whose name equals Name, letter case aside.
    virtual void OpenByName(const QString &Name) = 0;
};

// One object of a pattern's scheme as the pattern window hands it over: the
// business object and task-tree node of its binding, and the pattern object
// it already stands for (0 for an object new to the scheme).
struct TFlowSchemeNode
{
    TObjectID FlowObjectID = 0;
    int TreeNum = 0;
    TObjectID PatternObjectID = 0;
};

// A connection of the scheme by the indexes of its ends in the node list,
// -1 for an end attached to no object.
struct TFlowSchemeLink
{
    int From = -1;
    int To = -1;
};

class TpdFlowPattern : public TPDObject
{
    Q_OBJECT
    V_STR(Name)
    V_STR(Info)
    Q_PROPERTY(QByteArray Chart READ Chart WRITE SetChart)
    Q_PROPERTY(TpdFlowLinkList *Lines READ Lines)
    Q_PROPERTY(TpdFlowPatternObjectList *Objects READ Objects)
    V_STR(UserGroup)
public:
    Q_INVOKABLE explicit TpdFlowPattern(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}

    // The saved drawing of the scheme.
    QByteArray Chart() const { return m_chart; }
    void SetChart(const QByteArray &Value);
    TpdFlowLinkList *Lines();
    TpdFlowPatternObjectList *Objects();

    // Starts a run: one start line (in List, or written alone when List is
    // null) for every object that no link enters, or for the only object of a
    // pattern without links; the lines get OrgID. The last start line's
    // identifier; "Некоректный бизнес процесс." when none was made.
    TObjectID Start(TPDList *List, TObjectID OrgID);

    // Writes the objects and links of the scheme. A node that names a pattern
    // object of this pattern keeps it (and its identifier, on which running
    // monitor lines rest); the other nodes get new pattern objects, and the
    // pattern objects no node names any more are deleted with their links.
    // Links are written anew. PatternObjectID of each node is set to the
    // object it stands for. "Схема содержит неправильные связи." for a
    // connection with an end on no object or on an unbound one. The objects
    // and links are read afresh each time, so that a save repeated after a
    // rollback writes everything again.
    void SaveScheme(QList<TFlowSchemeNode> &Nodes, const QList<TFlowSchemeLink> &Links);

    // Deletes the links, then the pattern objects, then the pattern.
    void Delete() override;
    void GetDisplayName(QString &Name) const override { Name = m_Name; }

private:
    QByteArray m_chart;
    TpdFlowLinkList *m_lines = nullptr;
    TpdFlowPatternObjectList *m_objects = nullptr;
};

class TpdFlowPatternList : public TPDListT<TpdFlowPattern>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFlowPatternList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};

class IDMFlowPatternObject
{
public:
    virtual ~IDMFlowPatternObject() = default;
    // IDList: "( 1, 2 )", identifiers written by the program.
    virtual void OpenByIDs(const QString &IDList) = 0;
};

class TpdFlowPatternObject : public TPDObject
{
    Q_OBJECT
    V_LINK_AS(TpdFlowObject, FlowObject, FlowObjectId)
    V_LINK_AS(TpdFlowPattern, FlowPattern, FlowPatternId)
    V_INT(TreeNum)
public:
    Q_INVOKABLE explicit TpdFlowPatternObject(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}
};

class TpdFlowPatternObjectList : public TPDListT<TpdFlowPatternObject>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFlowPatternObjectList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};

class TpdFlowLink : public TPDObject
{
    Q_OBJECT
    V_LINK_AS(TpdFlowPatternObject, FlowObjectIn, FlowObjectInId)
    V_LINK_AS(TpdFlowPatternObject, FlowObjectOut, FlowObjectOutId)
    V_LINK_AS(TpdFlowPattern, FlowPattern, FlowPatternId)
public:
    Q_INVOKABLE explicit TpdFlowLink(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}
};

class TpdFlowLinkList : public TPDListT<TpdFlowLink>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFlowLinkList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};

// A named header of monitor lines; nothing in the system uses it beyond its
// table. Only Name, Info, Owner and ChangeTime are stored.
class TpdFlowMonitor : public TPDObject
{
    Q_OBJECT
    V_STR(Name)
    V_STR(Info)
    V_LINK_AS(TpdFlowPattern, FlowPattern, FlowPatternId)
    V_FLOAT(MonitorStatus)
public:
    Q_INVOKABLE explicit TpdFlowMonitor(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}
    void GetDisplayName(QString &Name) const override { Name = m_Name; }
};

class TpdFlowMonitorList : public TPDListT<TpdFlowMonitor>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFlowMonitorList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};

class IDMFlowMonitorLine
{
public:
    virtual ~IDMFlowMonitorLine() = default;
    virtual void OpenByName(const QString &Name) = 0;
    // The other lines in state Status that stand for the business object
    // FlowObjectID in any pattern, leaving out ExcludeLineID.
    virtual void OpenByFlowObject(int Status, TObjectID FlowObjectID, TObjectID ExcludeLineID) = 0;
    virtual int CountByFlowObject(int Status, TObjectID FlowObjectID, TObjectID ExcludeLineID) = 0;
    // The lines changed in the user's work period: Mode 0 not done, 1 done, 2 all.
    virtual void OpenByState(int Mode) = 0;
};

class TpdFlowMonitorLine : public TPDObject
{
    Q_OBJECT
    V_STR(Name)
    V_STR(Info)
    V_INT(CountMax)
    V_INT(CountIn)
    V_ID(IdDoc)
    V_LINK_AS(TpdFlowMonitor, FlowMonitor, FlowMonitorId)
    V_LINK_AS(TpdFlowPatternObject, FlowPatternObject, FlowPatternObjectId)
    V_LINK_AS(TpdFlowPattern, FlowPattern, FlowPatternId)
    Q_PROPERTY(TPickObject *MonitorStatus READ MonitorStatus)
    Q_PROPERTY(int MonitorStatusInt READ MonitorStatusInt WRITE SetMonitorStatusInt)
    // The line this one was made from (not TFWObject's parent).
    V_LINK_AS(TpdFlowMonitorLine, ParentLine, ParentId)
    V_LINK(TpdFlowMonitorLine, Child)
    V_ID(OrgID)
    V_ID(MolID)
public:
    Q_INVOKABLE explicit TpdFlowMonitorLine(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}

    // "Новый объект", "В обработке", "Закрыт", "Импортирован", by TFlowLineState.
    TPickObject *MonitorStatus();
    int MonitorStatusInt() { return MonitorStatus()->ValueIndex(); }
    void SetMonitorStatusInt(int Value) { MonitorStatus()->SetValueIndex(Value); }

    // The business object of the line's step (empty when the step is gone).
    TpdFlowObject *StepObject() { return FlowPatternObject()->FlowObject(); }

    // The run's document: that of the nearest operation line at or above this
    // one, of its process's class, loaded by its IdDoc; the caller frees it.
    // "Неверная настройка бизнес процесса." when no operation line is above.
    TpdFlowDoc *FindDocument();
    // Executes the line's business object on the run's document.
    TObjectID RunStep(bool Forward, bool &Deleted, TObjectID ProcessID);

    void GetDisplayName(QString &Name) const override { Name = m_Name; }

private:
    TPickObject *m_status = nullptr;
};

class TpdFlowMonitorLineList : public TPDListT<TpdFlowMonitorLine>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFlowMonitorLineList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
    static TpdFlowMonitorLineList *CreateByFlowObject(TFWObject *AOwner, int Status, TObjectID FlowObjectID,
                                                      TObjectID ExcludeLineID);
    // The lines changed in the user's work period: Mode 0 not done, 1 done, 2 all.
    static TpdFlowMonitorLineList *CreateByState(TFWObject *AOwner, int Mode);
    // Frees, from the last line to the first, the lines whose pattern object
    // names a task-tree node the logged-in user may not open; a line without
    // a node stays. "Узел дерева <n> не найден." for a node that is missing.
    void FilterByRights();
};

// The task-tree node of a line's step, null for a step without one;
// "Узел дерева <n> не найден." when the step names a node that is missing.
TpdTree *MonitorLineNode(TpdFlowMonitorLine *Line);
