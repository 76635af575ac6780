/*
 * Supplies the stock procedures that processes and routes call by name to create, export, import,
 * check and update documents, along with the entry points for creating and printing them.
 * RegisterDefaultFlowProcs puts the procedures into their factories and has to run before
 * CreateFlowDoc can find its default. A procedure gets one argument record, reads its inputs there
 * and answers through the record or its return value. The concrete document class comes from the
 * process, through docClassOf, so the code here works with the common document base.
 */
#include "flow_default_procs.h"
#include "dbf_writer.h"
#include "flow_pd_address.h"
#include "flow_pd_doc.h"
#include "flow_pd_processes.h"
#include "flow_proc_factory.h"
#include "flow_tools.h"
#include "form_registry.h"
#include "form_services.h"
#include "fw_dm_object.h"
#include "fw_main_session.h"
#include "fw_sql_object.h"
#include "fw_sql_script.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QDateTime>
#include <QFile>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <memory>

namespace {

// Each row of a result the session opened (standing on its first row), then the result is closed.
void forEachRow(TDMSession *Session, QSqlQuery *Query, const std::function<void()> &Row)
{
    // Only an SQL session can step to the next row; with another kind of session the loop ends
    // after the first.
    auto *sql = qobject_cast<TSQLSession *>(Session);
    try {
        while (Query->isValid()) {
            Row();
            if (!sql || !sql->NextRow(Query))
                break;
        }
    } catch (...) {
        // Closed on this path too, so a Row that throws does not leave the result open.
        Query->finish();
        throw;
    }
    Query->finish();
}

// The document class a process names; Prefix starts the message when the
// name is no document class.
const QMetaObject *docClassOf(TpdProcessIn *Process, const QString &Prefix)
{
    // The inheritance test is what makes the cast in newDoc valid, so a class name read from a
    // process has to pass through here first.
    const QMetaObject *cls = FindPDClass(Process->PDSClass());
    if (!cls || !cls->inherits(&TpdFlowDoc::staticMetaObject))
        throw EVeltraError(Prefix + Process->PDSClass());
    return cls;
}

// Class must be a document class, as the cast is unchecked. The new object belongs to the caller.
TpdFlowDoc *newDoc(const QMetaObject *Class, TFWObject *Session)
{
    return static_cast<TpdFlowDoc *>(TPDObject::Create(Class, Session));
}

// Without a source a new document is saved in the process with the status "in work"; with one, the
// document of that identifier is loaded. Either way A.Doc receives a raw pointer that the caller
// must free.
void defaultProcCreate(TFlowCreateArgs &A)
{
    A.Failed = false;
    if (A.SourceDocID == 0) {
        TpdProcessIn process(MainSession());
        process.Load(A.ProcessInID);
        std::unique_ptr<TpdFlowDoc> doc(newDoc(docClassOf(&process, QStringLiteral("Некорректный ПД класс - ")), MainSession()));
        doc->SetFlowProcessInID(A.ProcessInID);
        doc->SetProcessStatusID(TpdFlowDoc::psInWork);
        doc->Save();
        A.Doc = doc.release();
    } else {
        // Stops before the pointer of a document already in A.Doc would be overwritten.
        if (A.Doc)
            throw EAbort(QString());
        TpdProcessIn process(MainSession());
        process.Load(A.ProcessInID);
        std::unique_ptr<TpdFlowDoc> doc(newDoc(docClassOf(&process, QStringLiteral("Некорретный ПД класс ")), MainSession()));
        doc->Load(A.SourceDocID);
        A.Doc = doc.release();
    }
    // A document without an identifier, such as one whose load found nothing, counts as a failure
    // even though the object exists.
    A.Failed = !A.Doc || !A.Doc->HasID();
}

// The address "/out" with the file name "r1" gives "/out/r1.log"; an address already ending in
// either kind of slash gets no second one. The name carries no document identifier, so a later
// export along the same route overwrites the log.
QString logFileOf(TpdProcessOut *Route)
{
    QString folder = Route->PDAddress()->Adres();
    if (folder.isEmpty())
        throw EVeltraError(QStringLiteral("У маршрута \"%1\" не задан адрес").arg(Route->Name()));
    if (!folder.endsWith(QLatin1Char('\\')) && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + Route->FileName() + QStringLiteral(".log");
}

// The document copied into the exchange session, with the look-ups of its
// referenced records written into the route's log file.
TObjectID exportToExchange(TFlowExportArgs &A)
{
    std::unique_ptr<TpdProcessOut> route(TPDObject::CreateById<TpdProcessOut>(MainSession(), A.TargetID));
    std::unique_ptr<TpdFlowDoc> doc(
        newDoc(docClassOf(route->OwnerProcess(), QStringLiteral("Некорректный ПД класс - ")), MainSession()));
    doc->Load(A.DocID);
    // Tested before the log is opened or anything is saved, so a document that does not meet the
    // condition leaves no trace and gives 0.
    if (!TpdFlowTools::TestDocCondition(A.Info, doc.get()))
        return 0;
    std::unique_ptr<TpdFlowDoc> copy(
        newDoc(docClassOf(doc->FlowProcessIn(), QStringLiteral("Некорректный ПД класс - ")), A.Session));
    // Opened before tracing is switched on, so a failure here has no trace settings to put back.
    QFile log(logFileOf(route.get()));
    if (!log.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        throw EVeltraError(QStringLiteral("Не могу открыть файл %1").arg(log.fileName()));
    const bool wasTracing = ImportTrace();
    // The sink refers to the local log file and must be removed before this function ends, on the
    // error path as well. The trace flag returns to its earlier value, but the sink is cleared,
    // not put back to a previous one.
    SetImportTraceSink([&log](const QString &Line) { log.write(Line.toUtf8() + '\n'); });
    SetImportTrace(true);
    const auto restore = [&] {
        SetImportTrace(wasTracing);
        SetImportTraceSink(nullptr);
        log.close();
    };
    try {
        copy->CopyFrom(doc.get(), true, false);
    } catch (...) {
        restore();
        throw;
    }
    restore();
    // The copy is saved first: if that fails, the document in the main session is not marked as
    // exported.
    copy->Save();
    doc->SetProcessStatusID(TpdFlowDoc::psExported);
    doc->Save();
    return copy->GetID();
}

TObjectID exportToExpImpSession(TFlowExportArgs &A)
{
    if (A.DocID == 0 || A.TargetID == 0)
        throw EVeltraError(QStringLiteral("Неверные параметры в процедуре экспорта ExportToExpImpSession"));
    try {
        return exportToExchange(A);
    } catch (const EAbort &) {
        // An abort passes through unchanged, so callers can still tell it from an error; other
        // standard exceptions are wrapped with the procedure's name.
        throw;
    } catch (const std::exception &e) {
        // The program's own error holds its text as a QString; others offer only what(), read in
        // the local 8-bit encoding.
        const auto *v = dynamic_cast<const EVeltraError *>(&e);
        throw EVeltraError(QStringLiteral("Ошибка в процедуре экспорта ExportToExpImpSession\r\n")
                           + (v ? v->message() : QString::fromLocal8Bit(e.what())));
    }
}

void importFromExpImpSession(TFlowImportArgs &A)
{
    if (!A.Session)
        throw EVeltraError(QStringLiteral("ImportFromExpImpSession: no exchange session"));
    std::unique_ptr<TpdProcessIn> process(TPDObject::CreateById<TpdProcessIn>(MainSession(), A.ProcessInID));
    if (!process->HasID())
        throw EVeltraError(QStringLiteral("Не найден бизнес процесс по идентификатору в текущей сессии"));
    const QMetaObject *cls = docClassOf(process.get(), QStringLiteral("Некорректный ПД класс - "));
    std::unique_ptr<TpdFlowDoc> source(newDoc(cls, A.Session));
    source->Load(A.DocID);
    if (!source->HasID())
        throw EVeltraError(QStringLiteral("Не найден документ по идентификатору в сессии импорта"));
    // The document keeps one identifier in both databases, so the exchange identifier also finds
    // an earlier import here.
    std::unique_ptr<TpdFlowDoc> local(newDoc(cls, MainSession()));
    local->Load(A.DocID);
    if (local->HasID()) {
        // This test and the next both come before the delete, so a refused import removes nothing.
        if (local->ProcessStatusID() != TpdFlowDoc::psImported)
            throw EVeltraError(QStringLiteral(
                "Найден ранее импортированный документ со статусом  отличающимся от \"Импортирован\""));
        // Only an earlier import of this document into this process is
        // replaced: a document of this database that merely shares the
        // identifier (made here along a route of its own) stays.
        if (local->FlowProcessInID() != A.ProcessInID)
            throw EVeltraError(QStringLiteral("В базе уже есть другой документ с идентификатором %1 (%2). "
                                              "Импорт невозможен.")
                                   .arg(A.DocID)
                                   .arg(local->FlowProcessName()));
        local->Delete();
    }
    // A new object, so that no state of the deleted document is carried into the import.
    local.reset(newDoc(cls, MainSession()));
    local->Load(A.DocID);
    local->CopyFrom(source.get(), true, false);
    // Set after CopyFrom, so that the importing process stands whatever process the source names.
    local->SetFlowProcessInID(A.ProcessInID);
    local->Save();
}

// The script's result as a DBF file: numbers exact, dates and times as text.
TObjectID exportToDbf(TFlowExportArgs &A)
{
    TpdProcessOut *route = A.Route;
    // The script and the file are the route's: a pattern's export step has none.
    if (!route)
        throw EVeltraError(QStringLiteral("Процедура экспорта ExportToDbf выполняется только по маршруту бизнес-процесса."));
    auto *sql = qobject_cast<TSQLSession *>(A.Session);
    if (!sql)
        throw EVeltraError(QStringLiteral("Нет соединения с базой данных"));
    // A query of its own, because the precision policy has to be set before the script is
    // executed; it does not affect a result already open.
    std::unique_ptr<QSqlQuery> q(sql->CreateQuery());
    // NUMERIC columns as their exact decimal texts.
    q->setNumericalPrecisionPolicy(QSql::HighPrecision);
    OpenSQLScriptFile(A.Session, &TpdFlowDoc::staticMetaObject, route->FilePath(), QStringLiteral("DocID"), A.DocID, {},
                      q.get());
    // Taken from the result's description, not from its rows, so an empty result still has its
    // columns.
    QList<TDbfColumn> columns = DbfColumnsOf(q->record());
    QList<QVariantList> rows;
    forEachRow(A.Session, q.get(), [&] {
        QVariantList row;
        for (int i = 0; i < columns.size(); ++i) {
            // A date such as 5 March 2024 becomes "05.03.2024", and a null date an empty variant.
            // Only pure dates are converted here; the other values are passed on as they came.
            const QVariant v = q->value(i);
            if (v.typeId() == QMetaType::QDate)
                row << (v.isNull() ? QVariant() : QVariant(v.toDate().toString(QStringLiteral("dd.MM.yyyy"))));
            else
                row << v;
        }
        rows << row;
    });
    // The rows now hold dates as text, so the column kinds must agree before the fields are worked
    // out from both.
    for (TDbfColumn &c : columns)
        if (c.Kind == TDbfColumn::Date)
            c.Kind = TDbfColumn::Text;
    // Unlike the log's folder, an empty address is accepted and leaves the path to start with the
    // file name. "/out", "r1" and document 42 give "/out/r1_42.dbf", so different documents on one
    // route do not overwrite each other.
    QString folder = route->PDAddress()->Adres();
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('/');
    WriteDbfFile(folder + route->FileName() + QLatin1Char('_') + QString::number(A.DocID) + QStringLiteral(".dbf"),
                 DbfFieldsFor(columns, rows), rows);
    // No document is created on the other side, so there is no identifier to return.
    return 0;
}

// The script lists what is wrong with the document: no rows means it passes, otherwise the first
// column of each row is one line of the message.
bool checkDoc(TFlowCheckArgs &A)
{
    QSqlQuery *q = OpenSQLScriptFile(A.Session, &TpdFlowDoc::staticMetaObject, A.Entry->FileName(),
                                     QStringLiteral("DocID"), A.DocID);
    if (!q->isValid()) {
        q->finish();
        return true;
    }
    QString message;
    // The line break is added even before an empty text, so a single row is enough to make the
    // message non-empty and the check fail.
    forEachRow(A.Session, q, [&] { message += QStringLiteral("\r\n") + q->value(0).toString(); });
    // Silent callers get only the result. Otherwise an entry whose InExt is 1 stops the operation
    // with an exception, and other values show a warning and return false.
    if (!A.Silent) {
        if (A.Entry->InExt() == 1)
            throw EVeltraError(message);
        Ui().message(message, UiMessageKind::Warning);
    }
    return message.isEmpty();
}

// The calling operation commits: its later failure still rolls the update back.
bool updateDoc(TFlowUpdateDocArgs &A)
{
    A.Session->CheckTransaction();
    // A.Param is what the script sees as DocID. Failure is told by an exception, never by the
    // return value.
    OpenSQLScriptFile(A.Session, &TpdFlowDoc::staticMetaObject, A.Entry->FileName(), QStringLiteral("DocID"), A.Param);
    return true;
}

// ---- printing

struct TPrintEntry
{
    // Name selects what prints: a report class or, after a leading "-", a form. The order of the
    // fields matters, as pickPrintEntry fills them by position.
    QString Name, FilePath, Info;
};

// The print entry by identifier, the only one, or the user's pick; false
// when the process has none or the user cancels.
bool pickPrintEntry(TpdFlowDoc *Doc, TObjectID EntryID, TPrintEntry &Entry)
{
    TpdProcessOutList *entries = Doc->FlowProcessIn()->ProcessPrintList();
    if (entries->Count() == 0)
        return false;
    TpdProcessOut *chosen = nullptr;
    // An identifier is looked up only among the entries of the document's own process; one that is
    // not there is an error, with no fall-back to the user's choice.
    if (EntryID != 0) {
        for (int i = 0; i < entries->Count() && !chosen; ++i)
            if (entries->Items(i)->GetID() == EntryID)
                chosen = entries->Items(i);
        if (!chosen)
            throw EVeltraError(QStringLiteral("Печатная форма %1 не найдена в бизнес процессе").arg(EntryID));
    } else if (entries->Count() == 1) {
        chosen = entries->Items(0);
    }
    if (chosen) {
        Entry = {chosen->ProcExport(), chosen->FilePath(), chosen->Info()};
        return true;
    }
    // Reached only when there are several entries and none was asked for. The values come back in
    // the order of the field names given here, which must match the reading below.
    QVariant value;
    if (!ChooseFromRefBook(QStringLiteral("ProcExport;FilePath;Info"), value, 6110, 1,
                           QVariantList{Doc->FlowProcessInID(), int(ekPrint)}, true, false,
                           QStringLiteral("Печатные формы")))
        return false;
    const QVariantList v = value.toList();
    Entry = {v.value(0).toString(), v.value(1).toString(), v.value(2).toString()};
    return true;
}

void runPrint(const TPrintEntry &Entry, const QVariant &Ids, bool Direct, bool UseEx, const QVariant &AddData,
              int ExtraValue, const QString &Key, const QString &DisplayName)
{
    const TFormClass *cls = nullptr;
    QString path = Entry.FilePath, extra1, extra2;
    bool modal = !Direct;
    // For the name "-FormA" with the file "x", the path passed on is "FormA" and "x" moves to
    // extra2. If no form has that name, the base report form is used and still gets "FormA" as its
    // path. The run is modal here even when Direct is set.
    if (Entry.Name.startsWith(QLatin1Char('-'))) {
        path = Entry.Name.mid(1);
        cls = FindFormClass(path);
        if (!cls)
            cls = GetFormClass(QStringLiteral("TFormBaseReportPattern"));
        modal = true;
        extra1 = DisplayName;
        extra2 = Entry.FilePath;
    } else {
        cls = GetReportClass(Entry.Name);
    }
    // Ids is one identifier or a list, depending on the entry point. Either print function of a
    // class may be unset, so each is tested before the call; ExtraValue reaches only RunReportEx.
    if (UseEx) {
        if (!cls->RunReportEx)
            throw EVeltraError(QStringLiteral("Класс %1 не печатает документы").arg(cls->ClassName()));
        cls->RunReportEx(Ids, modal, nullptr, path, 1, AddData, ExtraValue, Key, Entry.Info, extra1, extra2);
    } else {
        if (!cls->RunReport)
            throw EVeltraError(QStringLiteral("Класс %1 не печатает документы").arg(cls->ClassName()));
        cls->RunReport(Ids, modal, nullptr, path, 1, AddData, Key, Entry.Info, extra1, extra2);
    }
}

} // namespace

void RegisterDefaultFlowProcs()
{
    static bool done = false;
    if (done)
        return;
    // Repeated calls return above, so each procedure is registered once per run.
    done = true;
    const QMetaObject *any = &TPDObject::staticMetaObject, *doc = &TpdFlowDoc::staticMetaObject;
    TFlowCreateFactory::Instance()->RegisterProc(QStringLiteral("DefaultProcCreate"), defaultProcCreate);
    TFlowExportFactory::Instance()->RegisterProc(QStringLiteral("ExportToExpImpSession"), exportToExpImpSession,
                                                 QStringLiteral("Экспорт в EmptyDB"), any);
    TFlowExportFactory::Instance()->RegisterProc(QStringLiteral("ExportToDbf"), exportToDbf,
                                                 QStringLiteral("Экспорт в Dbf"), any);
    TFlowExportFactory::Instance()->RegisterProc(
        QStringLiteral("ExportToXml"), [](TFlowExportArgs &) { return TObjectID(0); }, QStringLiteral("Экспорт в Xml"), any);
    TFlowImportFactory::Instance()->RegisterProc(QStringLiteral("ImportFromExpImpSession"), importFromExpImpSession);
    TFlowCheckFactory::Instance()->RegisterProc(QStringLiteral("CheckDoc"), checkDoc, QStringLiteral("Проверка документа"),
                                                doc, QStringLiteral("$Revision:1.1$"));
    TFlowUpdateDocFactory::Instance()->RegisterProc(QStringLiteral("UpdateDoc"), updateDoc,
                                                    QStringLiteral("Изменение документа"), doc,
                                                    QStringLiteral("$Revision:1.1$"));
}

// Runs the creating procedure the process names, or the default one when it names none. The caller
// owns the returned document.
TpdFlowDoc *CreateFlowDoc(TpdProcessIn *Process, bool AllowNone, TObjectID SourceID)
{
    TFlowCreateArgs args;
    args.SourceDocID = SourceID;
    args.ProcessInID = Process->GetID();
    const QString name = Process->ProcCreate().isEmpty() ? QStringLiteral("DefaultProcCreate") : Process->ProcCreate();
    TFlowCreateFactory::Instance()->RunProc(name, args);
    // Owned from here on, so a document handed back together with a failure is freed when the
    // exception leaves.
    std::unique_ptr<TpdFlowDoc> doc(args.Doc);
    // AllowNone excuses a missing document only if the procedure did not report failure. The
    // default procedure reports one whenever it has no document, so the flag matters only for
    // others.
    if (args.Failed || (!doc && !AllowNone))
        throw EVeltraError(QStringLiteral("Ошибка при создании документа."));
    return doc.release();
}

// Returns without a word when there is no document, no print entry or the user cancels; a wrong
// EntryID throws.
void PrintFlowDoc(TpdFlowDoc *Doc, bool Direct, bool UseEx, const QVariant &AddData, TObjectID EntryID, int ExtraValue)
{
    TPrintEntry entry;
    if (!Doc || !pickPrintEntry(Doc, EntryID, entry))
        return;
    runPrint(entry, Doc->GetID(), Direct, UseEx, AddData, ExtraValue, Doc->GetPrintKey(), Doc->DisplayName());
}

// Doc stands for the whole list: its process supplies the print entries and its print key is used
// for all of Ids. No entry can be named, so the user is asked when there are several, and no
// display name is passed as none would fit every document.
void PrintFlowDocList(TpdFlowDoc *Doc, const QVariantList &Ids, bool Direct, bool UseEx, int ExtraValue)
{
    TPrintEntry entry;
    if (!Doc || !pickPrintEntry(Doc, 0, entry))
        return;
    runPrint(entry, Ids, Direct, UseEx, QVariant(), ExtraValue, Doc->GetPrintKey(), QString());
}
