#pragma once
// Running a report's query: a script file whose variable "Result" holds the
// SQL text, then that SQL on the report's session, its rows read whole into
// a model that both the grids and the band reports read. Values the report
// hands to its scripts reach the statement as bound parameters wherever the
// SQL names them as ":Name", never as SQL text.
#include <QString>
#include <functional>

class QSqlQuery;
class TDMSession;
class TfsScript;
class TSQLParams;
class TSqlListModel;

// Clears Script, gives it Text and the global function unit as parent, lets
// Declare add the variables, compiles and runs it; returns its "Result" as
// text. A compile error raises "<engine message>\r\nFile: <Path> Position:
// <line:column>"; run-time errors pass on as the engine raises them.
QString RunReportScript(TfsScript &Script, const QString &Text, const QString &Path,
                        const std::function<void(TfsScript &)> &Declare);

// Each ":Name" holder of SQL that names a host variable of Script becomes a
// parameter with the variable's value: dates as dates, whole numbers as
// 64-bit numbers, texts as texts.
void BindScriptVariables(const TfsScript &Script, const QString &SQL, TSQLParams &Params);

// Runs SQL on Session into Model and reads every row. Progress is told the
// rows read after each page; a true answer stops the reading with EAbort.
// The statement and Path go to the SQL monitor first; a failure is told to
// the monitor and passes on to the caller.
void OpenReportQuery(TDMSession *Session, TSqlListModel *Model, const QString &SQL, const QString &Path,
                     const TSQLParams *Params, const std::function<bool(int Rows)> &Progress = {});

// Runs SQL, the Result of Script, as a statement (several separated by ";")
// on Session with Script's variables bound wherever it names them, and
// commits; a failure rolls back, is told to the SQL monitor with Path and
// passes on.
void ExecReportStatement(TDMSession *Session, const TfsScript &Script, const QString &SQL, const QString &Path);
