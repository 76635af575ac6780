/*
 * Takes the queued rows one at a time, finds the process by its code and runs that process's
 * import procedure by name. The import, its log record and the removal of the row are committed
 * together. On an EVeltraError both sessions are rolled back first, and a new log record is then
 * committed on its own.
 */
#include "flow_import_run.h"
#include "flow_pd_export.h"
#include "flow_proc_factory.h"
#include "form_services.h"
#include "fw_dm_object.h"
#include "fw_txt.h"
#include "veltra_error.h"
#include <cmath>
#include <memory>

void RunImportQueue(TpdImportList *List, TDMSession *Main, TDMSession *Exchange)
{
    // The run reports its own progress: the session's own would show every statement.
    const TProgressEvent progress = Main->OnProgress;
    Main->OnProgress = nullptr;
    struct Restore
    {
        TDMSession *s;
        // Refers to the local copy above, which is declared earlier and so outlives this guard.
        // The destructor also runs when the import stops with an exception.
        const TProgressEvent &p;
        ~Restore()
        {
            s->OnProgress = p;
            if (p) {
                bool cancel = false;
                p(s, QString(), 0, 0, cancel);
            }
        }
    } restore{Main, progress};

    // Taken before the loop because List shrinks with each success: the third of 4 rows reports 75
    // percent.
    const int total = List->Count();
    int number = 0;
    int i = 0;
    while (i < List->Count()) {
        TpdImport *row = List->Items(i);
        ++number;
        // Code and name are kept apart from the row, since the failure message may be built after
        // the row has been deleted.
        const QString kod = row->KodProcessIn();
        const QString name = row->Name();
        bool removed = false;
        std::unique_ptr<TpdProcessIn> process(TpdProcessIn::CreateByKod(Main, kod));
        if (progress) {
            bool cancel = false;
            progress(Main, QStringLiteral("Импорт"), number, int(std::lround(number * 100.0 / total)), cancel);
        }
        // Made outside the try block so that the handler can still read the process and document
        // identifiers from it.
        auto log = std::make_unique<TpdImportLog>(Main);
        log->SetProcessInID(process->GetID());
        log->SetDocID(row->DocID());
        try {
            if (process->GetID() == 0) {
                QVariant chosen;
                // A cancelled choice or a zero identifier raises into the handler below, so it is
                // logged like a failed import.
                if (!ChooseFromRefBook(QStringLiteral("ID"), chosen, 1021, -100, QVariant(), true, false,
                                       QStringLiteral("Процесс с кодом %1 не найден. Выберите из списка.").arg(kod), true)
                    || chosen.toLongLong() == 0)
                    throw EVeltraError(QStringLiteral("Бизнес процесс с кодом %1 не найден").arg(kod));
                process.reset(TPDObject::CreateById<TpdProcessIn>(Main, chosen.toLongLong()));
                log->SetProcessInID(process->GetID());
            }
            // A process that names no procedure of its own gets the general one.
            const QString proc = process->ProcImport().isEmpty() ? QStringLiteral("ImportFromExpImpSession")
                                                                 : process->ProcImport();
            TFlowImportArgs args;
            args.Session = Exchange;
            args.DocID = row->DocID();
            args.ProcessInID = process->GetID();
            TFlowImportFactory::Instance()->RunProc(proc, args);
            log->SetDescription(name + QStringLiteral(" Импорт прошёл успешно"));
            log->Save();
            removed = true;
            List->Delete(row);
            List->Save();
            Main->Commit();
            Exchange->Commit();
        } catch (const EVeltraError &e) {
            // Undo comes first; otherwise the commit of the failure record would also keep a
            // half-done import.
            Exchange->Rollback();
            Main->Rollback();
            auto failed = std::make_unique<TpdImportLog>(Main);
            failed->SetProcessInID(log->ProcessInID());
            failed->SetDocID(log->DocID());
            failed->SetDescription(name + QStringLiteral(" Импорт был прерван. ") + e.message());
            failed->Save();
            Main->Commit();
            // Checked after the commit, so the record of the row that stops the run is kept.
            if (dynamic_cast<const TIgnorExportException *>(&e))
                throw EVeltraError(e.message());
            // A failed row still in the list is stepped over; after a removal the next row has
            // moved to index i.
            if (!removed)
                ++i;
        }
    }
}
