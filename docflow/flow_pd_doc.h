#pragma once
// The flow document, base of every business document: its business process,
// process status (1 in work, 2 closed, 3 closed with exports queued, 4
// exported, 5 imported, 6 postings formed), record state and GUID, and its
// life cycle. Closing runs the process's close procedures, exports along the
// internal routes at once and queues the other routes; reopening runs the
// open procedures, drops the queued exports and reopens and deletes the
// documents the internal routes made. Numbers come from the process's
// numerator; changes can be written to the change log.
//
// Close and Open change the database as one step: when any part fails (or a
// procedure stops them) the database is left as they found it, whatever the
// caller does next with its transaction.
#include "flow_pd_process_status.h"
#include "flow_pd_processes.h"
#include <memory>

class TpdFlowDocLog;
class TpdFlowMonitorLine;

// The mapper side of flow documents.
class IDMFlowDoc
{
public:
    virtual ~IDMFlowDoc() = default;
    // Whether another document of a process sharing the numerator SequenceID
    // has the number Num with its date between DatBeg and DatEnd. Extra is
    // handed on for mappers that need it.
    virtual bool NumExists(const QVariant &Num, const QVariant &Extra, TDateTime DatBeg, TDateTime DatEnd,
                           TObjectID DocID, TObjectID SequenceID) = 0;
    // The documents made from the document DocID (its document-link column).
    virtual void OpenByDocID(TObjectID DocID) = 0;
};

class TpdFlowDoc : public TPDObject
{
    Q_OBJECT
    Q_PROPERTY(TpdProcessIn *FlowProcessIn READ FlowProcessIn)
    Q_PROPERTY(TpdProcessStatus *ProcessStatus READ ProcessStatus)
    Q_PROPERTY(qint64 ProcessStatusID READ ProcessStatusID WRITE SetProcessStatusID)
    Q_PROPERTY(qint64 FlowProcessInID READ FlowProcessInID WRITE SetFlowProcessInID)
    Q_PROPERTY(QString ProcessStatusName READ ProcessStatusName)
    Q_PROPERTY(QString FlowProcessName READ FlowProcessName)
    Q_PROPERTY(QString DocTypeName READ DocTypeName)
    Q_PROPERTY(TpdFlowMonitorLine *MonitorLine READ MonitorLine)
    Q_PROPERTY(qint64 MonitorLineID READ MonitorLineID WRITE SetMonitorLineID)
    Q_PROPERTY(qint64 MonitorOrgID READ MonitorOrgID)
    Q_PROPERTY(qint64 ConditionID READ ConditionID WRITE SetConditionID)
    Q_PROPERTY(TpdCondition *Condition READ Condition)
    Q_PROPERTY(QString ConditionName READ ConditionName)
    V_STR(GUID)
public:
    Q_INVOKABLE explicit TpdFlowDoc(TFWObject *AOwner = nullptr);
    ~TpdFlowDoc() override;

    enum { psInWork = 1, psClosed = 2, psQueued = 3, psExported = 4, psImported = 5, psPosted = 6 };

    // A document a monitor line drives has no stored process: it gets one
    // made for it, "Ходилка - " and the name of the line's business object,
    // with the line's name as code, which is never saved.
    TpdProcessIn *FlowProcessIn();
    qint64 FlowProcessInID() const { return m_process.Get() ? m_process.Get()->GetID() : m_processID; }
    virtual void SetFlowProcessInID(qint64 Value) { SetLinkedID(m_processID, m_process.Ptr(), Value); }
    TpdProcessStatus *ProcessStatus();
    // A monitor document's status is its line's: in work 1, done 2, imported 5, else 0.
    qint64 ProcessStatusID() const;
    void SetProcessStatusID(qint64 Value) { SetLinkedID(m_statusID, m_status.Ptr(), Value); }
    QString ProcessStatusName() { return ProcessStatus()->Name(); }
    QString FlowProcessName() { return FlowProcessIn()->Name(); }
    QString DocTypeName() { return FlowProcessIn()->FlowTypeName(); }
    // The line of a process-monitor run that drives the document.
    TpdFlowMonitorLine *MonitorLine();
    qint64 MonitorLineID() const;
    virtual void SetMonitorLineID(qint64 Value);
    virtual qint64 MonitorOrgID() const { return 0; }
    TpdCondition *Condition() { return GetLinkedObject(m_condition.Ptr(), m_conditionID); }
    qint64 ConditionID() const { return m_condition.Get() ? m_condition.Get()->GetID() : m_conditionID; }
    // A change on an idle document is written to the change log (change type
    // 1, the new state's name as text and as condition).
    virtual void SetConditionID(qint64 Value);
    QString ConditionName() { return Condition()->Name(); }

    // ---- life cycle

    // May the document be reopened.
    virtual bool CanOpen() { return true; }
    // May a document still in work be reopened again.
    virtual bool CanReopenInWork() { return false; }
    // With the process's entries read afresh: runs the enabled close
    // procedures (a set Stop ends the close: false, nothing changed), exports
    // along the enabled internal routes at once,
    // queues the other routes, sets status 3 when something was queued and 2
    // otherwise (6 stays) and saves. A route with a check runs only when every
    // export-run check passes.
    virtual bool Close();
    // Nothing for a document in work. Raises the silent abort when CanOpen
    // refuses; runs the enabled open procedures (a set Stop ends it with
    // nothing changed), deletes the document's queued exports, reopens and
    // deletes the documents its internal routes made, and sets status 1.
    virtual void Open();
    // The description of the document's queued exports.
    virtual QString GetExportDescription() { return QString(); }

    // The check procedures of one moment (0 close, 1 save, 2 print, 3 export
    // run, 4 payment, 5 print confirmation): true only when at least one ran
    // and every one passed. All of them run, except for the export run's
    // (a route's), where the first that fails ends the run.
    bool RunCheckProcs(int TypeCheck);
    // The update procedures of one kind with Param; the last one's result,
    // false when none ran.
    bool RunUpdateProcs(int Type, const QVariant &Param);
    // Queues one export row per enabled external route of Routes that passes
    // its checks; with two or more such routes without Info, the user picks
    // the routes (cancel: nothing queued or saved). Saves the document.
    // Routes itself is left as it is.
    void QueueExports(TpdProcessOutList *Routes, bool &Queued);
    // Reopens and deletes the documents made from this one along its
    // internal routes; each must still be in status 5.
    void ReopenChainedDocs();
    // The process has an enabled route that is not internal.
    bool HasExternalExports();
    // Runs every scheduler job linked to the process.
    void RunUpdateJobs();

    // ---- numbers

    // The next number of the process's numerator.
    virtual double GetNextNum();
    // Count numbers of the process's numerator, one after another, taken in
    // one counter transaction (a process without a numerator gives 1 each).
    QList<double> TakeNumbers(int Count);
    // Gives the document's number back when it is still the numerator's last.
    virtual void ReleaseNum();
    // Another document of a process sharing the numerator has the number Num
    // within the numerator's period.
    virtual bool NumExists(const QVariant &Num, const QVariant &Extra = QVariant());
    // Raises "Номер документа должен быть уникален" when NumExists.
    void CheckUniqueNum(const QVariant &Num);
    virtual double GetNumValue() const { return 0; }

    // ---- the rest

    // Assign from Source, then status 1.
    virtual void AssignAsNew(TPDObject *Source);
    virtual bool IsMonitorDoc() const { return false; }
    // Shows the findings of the table's CheckAll script, when there is one.
    virtual void CheckAll();
    // Short text naming the document in logs.
    virtual QString GetDocCaption() { return QString(); }
    virtual QString GetPrintKey() { return QString(); }

    // A change-log row, when the process keeps the log.
    void WriteDocLog(int ChangeType, const QString &Text, qint64 Status, const QString &ConditionText);

    // The mapper's table name in upper case.
    QString TableNameUpper();

    QString GetRevision() const override { return TPDObject::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    // Gives the number back once the row is deleted.
    void Delete() override;
    // An import copy comes without the process (the importing procedure sets
    // it) and in status 5.
    void CopyChildren(TPDObject *Source, const QMetaObject *TypeInfo, bool SkipLists, bool AsNew) override;
    // One route run by hand, as the close runs it: into the route's next process.
    void RunExportRoute(TpdProcessOut *Route) { runExportRoute(Route); }

protected:
    // A monitor document's own process is never written.
    void SaveChildren() override;

private:
    bool closeSteps();
    bool openSteps();
    void runExportRoute(TpdProcessOut *Route);
    // The routes to queue: Routes, or the ones the user picks when two or more
    // external routes have no Info (then held by Holder); false on cancel.
    bool pickRoutes(QList<TpdProcessOut *> &Routes, std::unique_ptr<TpdProcessOutList> &Holder);
    void queueRoutes(const QList<TpdProcessOut *> &Routes, bool &Queued, bool SaveAfter = true);

    qint64 m_processID = 0, m_statusID = 0, m_conditionID = 0, m_monitorLineID = 0;
    TLinkCache<TpdProcessIn> m_process;
    TLinkCache<TpdProcessStatus> m_status;
    TLinkCache<TpdCondition> m_condition;
    TLinkCache<TpdFlowMonitorLine> m_monitorLine;
};

class TpdFlowDocList : public TPDListT<TpdFlowDoc>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFlowDocList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
    // The documents of class PDClass made from the document DocID.
    static TpdFlowDocList *CreateByDocID(TFWObject *AOwner, TObjectID DocID, const QMetaObject *PDClass);
};

// A condition on the date column FieldName by the user's work period, then
// " and " + Extra: "<F> >= '<begin>' and  <F> <= '<end>' and <Extra>", a
// missing bound left out, "0=0" for none.
QString BuildPeriodFilter(TDMSession *Session, const QString &FieldName, const QString &Extra);
