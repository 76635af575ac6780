/*
 * Fills the shared folder settings in place through a reference; a repeated call asks again only
 * for folders still empty.
 */
#include "refbooks_folders.h"
#include "refbooks_constants.h"
#include "sys_helpers.h"

void InitFolderSettings()
{
    TFolderSettings &f = FolderSettings();
    if (f.Reports.isEmpty())
        f.Reports = GetReportsFolder();
    if (f.Forms.isEmpty())
        f.Forms = GetFormFolder();
    if (f.ReportsSave.isEmpty())
        f.ReportsSave = GetReportsFolderSave();
}
