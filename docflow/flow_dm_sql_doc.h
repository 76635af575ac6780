#pragma once
// The mapper bases of documents and lines, and the mappers of the change log
// and of the journal of received files.
//
// TSQLpdFlowDoc and TSQLpdFlowDoc2 are the bases of hand-written document
// mappers (their descendants read and write their own columns after the
// base's); TSQLpdFlowDoc3 and the chain below it map properties to columns.
// The chain's own mappers have no table: a module's mapper names the table
// and the document-link column and maps its further columns.
#include "flow_pd_doc_in.h"
#include "flow_pd_doc_log.h"
#include "flow_pd_doc_sum.h"
#include "fw_sql_object3.h"

// Whether SQL with Params returns a row, on the mapper's session (Name for the SQL monitor).
bool SQLRowExists(TSQLObjectBase *Mapper, const QString &SQL, const TSQLParams &Params, const QString &Name);

// Mapper of TpdFlowDoc itself: the status and the process.
class TSQLpdFlowDoc : public TSQLObject, public IDMFlowDoc
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TSQLpdFlowDoc(TDMSession *Session) : TSQLObject(Session) {}
    void ReadRow(TPDObject *Obj) override;
    void WriteParams(TPDObject *Obj) override;

    virtual QString GetProcessColumn() const { return QStringLiteral("flow_process_in_id"); }
    virtual QString GetDocIdColumn() const { return QStringLiteral("doc_id"); }
    virtual QString GetDatColumn() const { return QStringLiteral("dat_reg"); }
    virtual QString GetNumColumn() const { return QStringLiteral("num_reg"); }
    virtual QString BuildNumUniqueWhere(TObjectID SequenceID, TObjectID DocID, TDateTime DatBeg, TDateTime DatEnd);

    bool NumExists(const QVariant &Num, const QVariant &Extra, TDateTime DatBeg, TDateTime DatEnd, TObjectID DocID,
                   TObjectID SequenceID) override;
    void OpenByDocID(TObjectID DocID) override;
};

// The same with the record state.
class TSQLpdFlowDoc2 : public TSQLObject2, public IDMFlowDoc
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TSQLpdFlowDoc2(TDMSession *Session) : TSQLObject2(Session) {}
    void ReadRow(TPDObject *Obj) override;
    void WriteParams(TPDObject *Obj) override;

    virtual QString GetProcessColumn() const { return QStringLiteral("flow_process_in_id"); }
    virtual QString GetDocIdColumn() const { return QStringLiteral("doc_id"); }
    virtual QString GetNumColumn() const { return QStringLiteral("num_reg"); }
    virtual QString GetDatColumn() const { return QStringLiteral("dat_reg"); }
    virtual QString BuildNumUniqueWhere(TObjectID SequenceID, TObjectID DocID, TDateTime DatBeg, TDateTime DatEnd);

    bool NumExists(const QVariant &Num, const QVariant &Extra, TDateTime DatBeg, TDateTime DatEnd, TObjectID DocID,
                   TObjectID SequenceID) override;
    void OpenByDocID(TObjectID DocID) override;
};

// What the document mappers of the chain map, chosen by the module's mapper:
// the process, status and record state, or the monitor line and the GUID;
// the number as a number and/or as text; the course.
struct TFlowDocMapping
{
    bool MonitorLine = false;
    bool Num = true;
    bool NumStr = false;
    bool Course = true;
};

class TSQLpdFlowDoc3 : public TSQLObject3, public IDMFlowDoc
{
    Q_OBJECT
public:
    explicit TSQLpdFlowDoc3(TDMSession *Session, const TFlowDocMapping &Mapping = {});

    virtual QString GetProcessColumn() const { return QStringLiteral("flow_process_in_id"); }
    virtual QString GetDocIdColumn() const { return QStringLiteral("doc_id"); }
    virtual QString GetNumColumn() const { return QStringLiteral("num_reg"); }
    virtual QString GetDatColumn() const { return QStringLiteral("dat_reg"); }
    virtual QString BuildNumUniqueWhere(TObjectID SequenceID, TObjectID DocID, TDateTime DatBeg, TDateTime DatEnd);
    bool UsesMonitorLine() const { return m_mapping.MonitorLine; }

    bool NumExists(const QVariant &Num, const QVariant &Extra, TDateTime DatBeg, TDateTime DatEnd, TObjectID DocID,
                   TObjectID SequenceID) override;
    void OpenByDocID(TObjectID DocID) override;

protected:
    TFlowDocMapping m_mapping;
};

class TdmFlowDocDatNum3 : public TSQLpdFlowDoc3, public IDMFlowDocDatNum
{
    Q_OBJECT
public:
    explicit TdmFlowDocDatNum3(TDMSession *Session, const TFlowDocMapping &Mapping = {});
    QString GetNumColumn() const override { return QStringLiteral("num"); }
    QString GetDatColumn() const override { return QStringLiteral("dat"); }

    // The number is bound as a number: a typed text never reaches the statement.
    void OpenByNum(const QString &Value) override;
    void OpenInPeriod(const QString &Condition) override;
};

class TdmFlowDocCur3 : public TdmFlowDocDatNum3
{
    Q_OBJECT
public:
    explicit TdmFlowDocCur3(TDMSession *Session, const TFlowDocMapping &Mapping = {});
};

class TdmFlowDocSum3 : public TdmFlowDocCur3
{
    Q_OBJECT
public:
    explicit TdmFlowDocSum3(TDMSession *Session, const TFlowDocMapping &Mapping = {});
};

// Lines: the module's mapper names the column of the owning document and,
// when it keeps a foreign key, the document's table.
class TdmFlowLineDatNum3 : public TSQLObject3, public IDMFlowLine
{
    Q_OBJECT
public:
    TdmFlowLineDatNum3(TDMSession *Session, const QString &DocIdColumn, const QString &DocTable = QString());
    QString GetDocIdColumn() const { return m_docIdColumn; }
    QString GetDocTable() const { return m_docTable; }
    void OpenByDocID(TObjectID DocID) override;
    // Copies the amounts mapped through the line's sum object too (the copy
    // of a row in the session's cache, an import).
    void InternalAssign(TPDObject *Dst, const TPDObject *Src, const QMetaObject *TypeInfo) override;

private:
    QString m_docIdColumn, m_docTable;
};

class TdmFlowLineCur3 : public TdmFlowLineDatNum3
{
    Q_OBJECT
public:
    using TdmFlowLineDatNum3::TdmFlowLineDatNum3;
};

class TdmFlowLineSum3 : public TdmFlowLineCur3
{
    Q_OBJECT
public:
    TdmFlowLineSum3(TDMSession *Session, const QString &DocIdColumn, const QString &DocTable = QString());
};

class TdmFlowLineSumNde3 : public TdmFlowLineSum3
{
    Q_OBJECT
public:
    TdmFlowLineSumNde3(TDMSession *Session, const QString &DocIdColumn, const QString &DocTable = QString());
};

class TdmFlowLineSumNde3Kol : public TdmFlowLineSumNde3
{
    Q_OBJECT
public:
    TdmFlowLineSumNde3Kol(TDMSession *Session, const QString &DocIdColumn, const QString &DocTable = QString());
};

class TdmFlowDocLog : public TSQLObject3
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFlowDocLog(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("flow_doc_log"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("flow_doc_log_id"); }
};

class TdmFlowDocIn : public TSQLObject3
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFlowDocIn(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("flow_doc_in"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("flow_doc_in_id"); }
};
