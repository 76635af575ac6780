/*
 * Builds the names under which reports find their queries, scripts and templates, and looks up the
 * record that describes a report. Names are put together relative to the store with backslashes,
 * and ReportFilePath turns them into the form in which they are read, either unchanged or below
 * the reports folder. The numbered query lists and the choice of a script depend on which files
 * exist at the moment of the call.
 */
#include "flow_report_files.h"
#include "form_report_info.h"
#include "fw_bin.h"
#include "fw_dm_object.h"
#include "refbooks_constants.h"
#include "sys_tree.h"

QString ReportKindSuffix(const TDMSession *Session)
{
    if (!Session)
        return QString();
    // The exact run-time class is compared, so a class derived from one of these would get the
    // empty suffix.
    const QByteArray cls = Session->metaObject()->className();
    if (cls == "TSDIBSession")
        return QStringLiteral("ib");
    if (cls == "TSDOraSession")
        return QStringLiteral("ora");
    if (cls == "TSDMSSession")
        return QStringLiteral("ms");
    return QString();
}

QString ReportFilePath(const QString &Name) { return UseVeltraStore() ? Name : InReportsFolder(Name); }

QString InReportsFolder(const QString &Name)
{
    QString folder = GetReportsFolder();
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('\\')) && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('\\');
    return folder + Name;
}

TPatternReportFiles::TPatternReportFiles(const TpdReportInfo *Info, const QString &Kind) : m_kind(Kind)
{
    for (const QString &part : {Info->FolderName(), Info->FormName()})
        if (!part.isEmpty())
            m_folder += part + QLatin1Char('\\');
    m_base = m_folder + Info->FormName();
}

QString TPatternReportFiles::QueryFile(bool Detail, int Number) const
{
    return m_base + (Detail ? QStringLiteral("_detail.sql") : QStringLiteral(".sql")) + m_kind
           + (Number > 0 ? QString::number(Number) : QString());
}

QStringList TPatternReportFiles::MasterFiles() const
{
    QStringList files{QueryFile(false, 0)};
    // Numbering must have no gaps: with files 1 and 3 present the loop stops at 2, and 3 is not
    // listed. The names returned are relative, though the test uses the full path.
    for (int n = 1; StoreFileExists(ReportFilePath(QueryFile(false, n))); ++n)
        files << QueryFile(false, n);
    return files;
}

QStringList TPatternReportFiles::DetailFiles() const
{
    QStringList files;
    for (int n = 0; StoreFileExists(ReportFilePath(QueryFile(true, n))); ++n)
        files << QueryFile(true, n);
    return files;
}

TpdReportInfo *FindReportInfo(TpdReportInfoList *List, const TpdTree *Node, const QString &ReportCode)
{
    // Node number -17 looks for record 17. A node without a record gives null; ReportCode is not
    // tried instead.
    if (Node)
        return List->LocateByID(-Node->Num()) ? List->Current() : nullptr;
    if (List->Locate(QStringLiteral("Kod"), ReportCode) || List->Locate(QStringLiteral("FormName"), ReportCode))
        return List->Current();
    return nullptr;
}

QString ReportNotConfiguredText(const TpdTree *Node, const QString &ReportCode)
{
    const QString what = Node ? Node->Name() + QLatin1Char('(') + Node->Form() + QLatin1Char(')') : ReportCode;
    return QStringLiteral("Oтчет ") + what + QStringLiteral(" не настроен");
}

TScriptReportFiles ScriptReportFiles(const QString &ClassName, const TDMSession *Session)
{
    const QString kind = ReportKindSuffix(Session) == QLatin1String("ib") ? QStringLiteral("ib") : QStringLiteral("ora");
    const QString perKind = ReportFilePath(ClassName + QLatin1Char('\\') + ClassName + QStringLiteral(".sql") + kind);
    // Only the script is tested; the template beside it is taken without a check.
    if (StoreFileExists(perKind))
        return {perKind, ReportFilePath(ClassName + QLatin1Char('\\') + ClassName + QStringLiteral(".frf"))};
    return {ReportFilePath(ClassName + QStringLiteral(".sql")), ReportFilePath(ClassName + QStringLiteral(".frf"))};
}
