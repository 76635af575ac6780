/*
 * Turns a report's script into SQL and runs that SQL, either as a query read whole into a model or
 * as a statement that is committed. The script object carries the values between the steps:
 * variables declared before it is compiled are later bound to the holders that its SQL text names.
 */
#include "flow_report_query.h"
#include "fs_script.h"
#include "fw_sql_object.h"
#include "list_sql_model.h"
#include "veltra_error.h"
#include <QSqlQuery>
#include <memory>

QString RunReportScript(TfsScript &Script, const QString &Text, const QString &Path,
                        const std::function<void(TfsScript &)> &Declare)
{
    Script.clear();
    Script.setText(Text);
    Script.setParent(fsGlobalUnit());
    // Variables must be there before compile, or the text could not refer to them.
    if (Declare)
        Declare(Script);
    if (!Script.compile())
        throw EVeltraError(Script.errorMsg() + QStringLiteral("\r\nFile: ") + Path + QStringLiteral(" Position: ")
                           + Script.errorPos());
    Script.execute();
    return Script.variableText(QStringLiteral("Result"));
}

void BindScriptVariables(const TfsScript &Script, const QString &SQL, TSQLParams &Params)
{
    for (const TfsScript::VariableInfo &v : Script.hostVariables()) {
        const QString holder = QLatin1Char(':') + v.name;
        // For ":Org" in "a = :OrgID and b = :Org" the first hit is followed by "I" and passed
        // over, the second ends the text and counts. A negative position after the loop means that
        // the SQL does not name the variable.
        qsizetype at = SQL.indexOf(holder, 0, Qt::CaseInsensitive);
        // ":Org" must not stand for a part of ":OrgID".
        while (at >= 0) {
            const qsizetype end = at + holder.size();
            if (end >= SQL.size() || !(SQL.at(end).isLetterOrNumber() || SQL.at(end) == QLatin1Char('_')))
                break;
            at = SQL.indexOf(holder, end, Qt::CaseInsensitive);
        }
        // A parameter that is already in Params keeps its value, so a caller can set one
        // beforehand.
        if (at < 0 || Params.FindParam(v.name))
            continue;
        TSQLParam *p = Params.Add(v.name);
        const QVariant value = Script.variable(v.name);
        if (v.isDate) {
            p->DataType = ftDateTime;
            // Dates travel as day numbers; without ftDateTime the value would look like a plain
            // fraction.
            p->Value = value.toDouble();
            continue;
        }
        switch (value.typeId()) {
        case QMetaType::QString: p->DataType = ftString; break;
        case QMetaType::Double: p->DataType = ftFloat; break;
        case QMetaType::Bool: p->DataType = ftInteger; break;
        default: break; // whole numbers and nulls go as they are
        }
        // A truth value is bound as 1 or 0, to match the integer type set above.
        p->Value = value.typeId() == QMetaType::Bool ? QVariant(value.toBool() ? 1 : 0) : value;
    }
}

void OpenReportQuery(TDMSession *Session, TSqlListModel *Model, const QString &SQL, const QString &Path,
                     const TSQLParams *Params, const std::function<bool(int Rows)> &Progress)
{
    Session->CheckTransaction();
    if (SQLMonitorInstalled())
        NotifySQLMonitor(Session, SQL, Path, Params);
    try {
        // Large pages: the report reads everything anyway, and fewer pages cost less.
        Model->SetPageSize(5000);
        Model->Open(Session, SQL, Params);
        while (!Model->AllFetched()) {
            // Asked before each further page, so a result that is complete after Open is read
            // without a call to Progress.
            if (Progress && Progress(Model->rowCount()))
                throw EAbort();
            Model->fetchMore(QModelIndex());
        }
    } catch (const EAbort &) {
        Model->Close();
        throw;
    } catch (const std::exception &e) {
        Model->Close();
        if (SQLMonitorInstalled())
            NotifySQLMonitor(Session, QString::fromUtf8(e.what()), Path);
        throw;
    }
}

void ExecReportStatement(TDMSession *Session, const TfsScript &Script, const QString &SQL, const QString &Path)
{
    auto *s = qobject_cast<TSQLSession *>(Session);
    if (!s)
        throw EVeltraError(QStringLiteral("Сеанс не работает с базой данных"));
    TSQLParams params;
    BindScriptVariables(Script, SQL, params);
    s->CheckTransaction();
    if (SQLMonitorInstalled())
        NotifySQLMonitor(s, SQL, Path, &params);
    std::unique_ptr<QSqlQuery> q(s->CreateQuery());
    try {
        s->ExecSQL(q.get(), SQL, &params, nullptr);
        // The query is released before the transaction ends, since some database drivers refuse to
        // commit while a statement is still active.
        q.reset();
        s->Commit();
    } catch (const EVeltraError &e) {
        q.reset();
        s->Rollback();
        if (SQLMonitorInstalled())
            NotifySQLMonitor(s, e.message(), Path);
        throw;
    }
}
