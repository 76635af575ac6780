/*
 * Maps the rows of the export queue, the two logs and the import table to their objects. Three of
 * the mappers declare property and column pairs in their constructors; the import one copies its
 * fields by hand in both directions. Queue rows can also be opened or deleted by document, through
 * the doc_id parameter that the constructor's mapping provides.
 */
#include "flow_dm_sql_export.h"

namespace {
inline QString S(const char *Text) { return QString::fromLatin1(Text); }
constexpr int kImportTextSize = 250;
} // namespace

TSQLpdExport::TSQLpdExport(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdExport::staticMetaObject;
    MapProperty(c, S("ProcessOutID"), 0, 0, S("flow_process_out"), S("process_out_id"));
    MapProperty(c, S("DocID"), 0, 0, QString(), S("doc_id"));
    MapProperty(c, S("Owner"), 0, 32, QString(), S("owner"));
    MapProperty(c, S("ChangeTime"), 0, 0, QString(), S("changetime"));
    MapProperty(c, S("Description"), 0, 250, QString(), S("Description"));
}

void TSQLpdExport::OpenByDocID(TObjectID DocID)
{
    Params().ParamByName(S("doc_id"))->Value = qint64(DocID);
    RunSQL(SelectSQL() + S(" where doc_id = :doc_id"), nullptr, S("OpenByDocID"));
}

void TSQLpdExport::DeleteByDocID(TObjectID DocID)
{
    Params().ParamByName(S("doc_id"))->Value = qint64(DocID);
    // One statement removes the document's queued rows without loading them; a document with no
    // rows in the queue is no error.
    RunSQL(S("delete from flow_export where doc_id = :doc_id"), nullptr, S("DeleteByDocID"));
    // Ends the statement, which has no rows to read, before the mapper's dataset is used again.
    DataSet()->finish();
    // Rows of the document may sit in the identity cache.
    ClearCache();
}

TdmFlowExportLog::TdmFlowExportLog(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdExportLog::staticMetaObject;
    MapProperty(c, S("ProcessOutID"), 0, 0, S("flow_process_out"), S("process_out_id"));
    // The queued row is deleted once it is exported: no foreign key on it.
    MapProperty(c, S("ProcessExportID"), 0, 0, QString(), S("process_export_id"));
    // A description of 2300 characters is shortened to 2000; CutToSize is not set for file_path.
    MapProperty(c, S("Description"), 0, 2000, QString(), S("description"))->CutToSize = true;
    MapProperty(c, S("FilePath"), 0, 250, QString(), S("file_path"));
    MapProperty(c, S("DocID"), 0, 0, QString(), S("doc_id"));
    MapProperty(c, S("Owner"), 0, 32, QString(), S("owner"));
    MapProperty(c, S("ChangeTime"), 0, 0, QString(), S("changetime"));
}

void TSQLpdImport::ReadRow(TPDObject *Obj)
{
    auto *i = static_cast<TpdImport *>(Obj);
    i->SetName(FieldAsString(S("name")));
    i->SetKodProcessIn(FieldAsString(S("kod_process_in")));
    i->SetDocID(FieldAsID(S("doc_id")));
}

void TSQLpdImport::WriteParams(TPDObject *Obj)
{
    auto *i = static_cast<TpdImport *>(Obj);
    // left() keeps a shorter text unchanged, while a name of 300 characters is stored as its first
    // 250, so reading the row back gives the shortened text.
    SetParamString(S("name"), i->Name().left(kImportTextSize));
    SetParamString(S("kod_process_in"), i->KodProcessIn().left(kImportTextSize));
    SetParamID(S("doc_id"), i->DocID());
    // Bound from the object by the session.
    SetParamString(S("Owner"), Obj->GetOwner());
    SetParamDateTime(S("ChangeTime"), Obj->GetChangeTime());
}

TSQLpdImportLog::TSQLpdImportLog(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdImportLog::staticMetaObject;
    MapProperty(c, S("ProcessInID"), 0, 0, S("flow_process_in"), S("process_in_id"));
    // No table is named, so a log row does not depend on its import row still existing.
    MapProperty(c, S("ProcessImportID"), 0, 0, QString(), S("process_import_id"));
    MapProperty(c, S("Description"), 0, 2000, QString(), S("description"))->CutToSize = true;
    MapProperty(c, S("FilePath"), 0, 250, QString(), S("file_path"));
    MapProperty(c, S("DocID"), 0, 0, QString(), S("doc_id"));
    MapProperty(c, S("Owner"), 0, 32, QString(), S("owner"));
    MapProperty(c, S("ChangeTime"), 0, 0, QString(), S("changetime"));
}
