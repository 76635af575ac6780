#pragma once
// Where the reports find their files. A pattern report (one record of the
// report list) keeps its files in its own folder F = FolderName\FormName\,
// named after P = F + FormName: the master queries P.sql<K>, P.sql<K>1, ...,
// the detail queries P_detail.sql<K>, P_detail.sql<K>1, ..., its titles
// P.memo and P.an_memo, and so on; K names the database kind of the
// report's session ("ib", "ora", "ms"). A script-driven report keeps its
// script and template under its class name. While the packed store serves
// the files, names are relative to it; otherwise they lie under the reports
// folder on disk.
#include <QString>
#include <QStringList>

class TDMSession;
class TpdReportInfo;
class TpdReportInfoList;
class TpdTree;

// "ib" for a Firebird session, "ora" for Oracle, "ms" for MS SQL Server,
// empty for any other session.
QString ReportKindSuffix(const TDMSession *Session);

// Name under the reports folder on disk (Name alone when no folder is set).
QString InReportsFolder(const QString &Name);
// Name as it is read: unchanged while the packed store serves the files,
// else prefixed by the reports folder and a backslash.
QString ReportFilePath(const QString &Name);

class TPatternReportFiles
{
public:
    TPatternReportFiles(const TpdReportInfo *Info, const QString &Kind);

    // F and P, relative (see ReportFilePath); an empty FolderName leaves no separator.
    const QString &Folder() const { return m_folder; }
    const QString &Base() const { return m_base; }
    // P + ".sql" (or "_detail.sql") + K, followed by the number from 1 on.
    QString QueryFile(bool Detail, int Number) const;
    // P + Suffix (".memo", ".an_memo", ".info" ...).
    QString File(const QString &Suffix) const { return m_base + Suffix; }
    // The queries a report prepares, in order: master 0 always (whether
    // its file exists is seen when it runs), then each numbered master
    // while its file exists; detail 0 when its file exists, then each
    // numbered detail while its file exists. There is no fallback to a plain
    // ".sql" name.
    QStringList MasterFiles() const;
    QStringList DetailFiles() const;

private:
    QString m_folder, m_base, m_kind;
};

// The record of a report: with a task-tree node, the one whose identifier is
// the node's number with the sign turned; without one, the record whose Kod
// is ReportCode, else whose FormName is. Null when none matches; the list's
// current record is then left as it was.
TpdReportInfo *FindReportInfo(TpdReportInfoList *List, const TpdTree *Node, const QString &ReportCode);
// "Oтчет <name>(<form>) не настроен" for a node, "Oтчет <code> не настроен"
// without one (the first letter is the Latin O).
QString ReportNotConfiguredText(const TpdTree *Node, const QString &ReportCode);

// The script and template of a script-driven report class C: the per-kind
// script C\C.sql<ib|ora> ("ib" on Firebird, "ora" on every other kind) with
// the template C\C.frf when that script exists, else C.sql and C.frf.
struct TScriptReportFiles
{
    QString Script;
    QString Template;
};
TScriptReportFiles ScriptReportFiles(const QString &ClassName, const TDMSession *Session);
