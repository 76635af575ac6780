#pragma once
// A document class with lines for the tests of the engine and of the modules
// built on it: a national-currency sum document (TEST_DOC) whose lines
// (TEST_LINE) carry quantity, price, VAT and national amounts, and which
// keeps the document it was made from in doc_id.
#include "flow_dm_sql_doc.h"

class TpdTestDoc : public TpdFlowDocSumNde
{
    Q_OBJECT
    V_ID(DocID)
public:
    Q_INVOKABLE explicit TpdTestDoc(TFWObject *AOwner = nullptr) : TpdFlowDocSumNde(AOwner) {}
    const QMetaObject *GetLineClass() const override;
    bool DeleteLinesWithDoc() override { return !KeepLines; }
    QString GetExportDescription() override { return QStringLiteral("Тест ") + NumStr(); }
    bool CanOpen() override { return !Locked; }
    // Every number counts as taken while NumbersTaken is set.
    bool NumExists(const QVariant &Num, const QVariant &Extra = QVariant()) override
    {
        return NumbersTaken || TpdFlowDocSumNde::NumExists(Num, Extra);
    }
    inline static bool NumbersTaken = false;

    // Deleting the document leaves its lines.
    bool KeepLines = false;
    // The document may not be reopened.
    bool Locked = false;
};

class TpdTestDocList : public TPDListT<TpdTestDoc>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdTestDocList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};

class TpdTestLine : public TpdFlowLineSumNDE
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdTestLine(TFWObject *AOwner = nullptr) : TpdFlowLineSumNDE(AOwner) {}
    const QMetaObject *GetDocClass() const override { return &TpdTestDoc::staticMetaObject; }
};

class TpdTestLineList : public TPDListT<TpdTestLine>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdTestLineList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};

class TdmTestDoc : public TdmFlowDocSum3
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmTestDoc(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("TEST_DOC"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("id"); }
};

// The lines keep no foreign key on their document: a document that leaves
// its lines can be deleted.
class TdmTestLine : public TdmFlowLineSumNde3Kol
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmTestLine(TDMSession *Session) : TdmFlowLineSumNde3Kol(Session, QStringLiteral("test_doc_id")) {}
    void GetTableName(QString &Name) const override { Name = QStringLiteral("TEST_LINE"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("id"); }
};

// A document a process-monitor line drives (TEST_MONITOR_DOC): it keeps its
// line and GUID instead of a process, status and record state.
class TpdTestMonitorDoc : public TpdFlowDoc
{
    Q_OBJECT
    V_STR(Note)
public:
    Q_INVOKABLE explicit TpdTestMonitorDoc(TFWObject *AOwner = nullptr) : TpdFlowDoc(AOwner) {}
    bool IsMonitorDoc() const override { return true; }
};

class TpdTestMonitorDocList : public TPDListT<TpdTestMonitorDoc>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdTestMonitorDocList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};

class TdmTestMonitorDoc : public TSQLpdFlowDoc3
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmTestMonitorDoc(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("TEST_MONITOR_DOC"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("id"); }
};

void registerTestDocClasses();
