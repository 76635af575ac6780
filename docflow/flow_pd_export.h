#pragma once
// The traffic of documents between processes. A queued export is one row per
// document and route, from the document's close until the export run sends
// it or the document is reopened; each run of a row leaves an outcome in the
// export log. On the receiving side a document waits in the exchange
// database as an import row, and each import leaves an outcome in the import
// log. The rows keep no state of their own: a queued row that exists is pending.
#include "flow_pd_processes.h"

class IDMExport
{
public:
    virtual ~IDMExport() = default;
    // The queued rows of one document.
    virtual void OpenByDocID(TObjectID DocID) = 0;
    // Deletes the queued rows of one document by a statement of their own,
    // without reading the queue.
    virtual void DeleteByDocID(TObjectID DocID) = 0;
};

class TpdExport : public TPDObject
{
    Q_OBJECT
    V_LINK(TpdProcessOut, ProcessOut)
    Q_PROPERTY(QString Name READ Name)
    V_STR(Description)
    Q_PROPERTY(QString Address READ Address)
    Q_PROPERTY(QString ProcessOutName READ ProcessOutName)
    V_ID(DocID)
public:
    Q_INVOKABLE explicit TpdExport(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}

    // The route's name and delivery address, and the name of its process.
    QString Name() { return ProcessOut()->Name(); }
    QString Address() { return ProcessOut()->Address(); }
    QString ProcessOutName() { return ProcessOut()->OwnerProcess()->Name(); }
};

class TpdExportList : public TPDListT<TpdExport>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdExportList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
    static TpdExportList *CreateByDocID(TFWObject *AOwner, TObjectID DocID);
    // Deletes the queued rows of the document DocID in Session.
    static void DeleteByDocID(TDMSession *Session, TObjectID DocID);
};

// The outcome of one export run of a queued row, or of a sending job.
// Saving it saves first the route and the queued row it holds, when they
// were changed; an import copy brings them along in import mode.
class TpdExportLog : public TPDObject
{
    Q_OBJECT
    Q_PROPERTY(QString ProcessOutName READ ProcessOutName)
    Q_PROPERTY(QString Address READ Address)
    V_ID(DocID)
    V_STR(Description)
    V_STR(FilePath)
    V_LINK(TpdExport, ProcessExport)
    V_LINK(TpdProcessOut, ProcessOut)
public:
    Q_INVOKABLE explicit TpdExportLog(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}

    QString ProcessOutName() { return ProcessOut()->OwnerProcess()->Name(); }
    QString Address() { return ProcessOut()->Address(); }
};

class TpdExportLogList : public TPDListT<TpdExportLog>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdExportLogList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};

// A document waiting in the exchange database for the process of code
// KodProcessIn; DocID is the identifier it has in the sending database too.
class TpdImport : public TPDObject
{
    Q_OBJECT
    V_STR(Name)
    V_STR(KodProcessIn)
    V_ID(DocID)
public:
    Q_INVOKABLE explicit TpdImport(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}
};

class TpdImportList : public TPDListT<TpdImport>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdImportList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};

// The outcome of one import, or of a receiving job. ProcessImportID names no
// row in practice (the import rows live in the exchange database).
class TpdImportLog : public TPDObject
{
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name)
    Q_PROPERTY(QString Kod READ Kod)
    V_ID(DocID)
    V_STR(Description)
    V_STR(FilePath)
    V_LINK(TpdImport, ProcessImport)
    V_LINK(TpdProcessIn, ProcessIn)
public:
    Q_INVOKABLE explicit TpdImportLog(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}

    // The receiving process's name and code.
    QString Name() { return ProcessIn()->Name(); }
    QString Kod() { return ProcessIn()->Kod(); }
};

class TpdImportLogList : public TPDListT<TpdImportLog>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdImportLogList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};

