#pragma once
// The process-wide folders (FolderSettings) filled from the system constants.

// Each folder still empty takes its constant: REPORTS_FOLDER (the user's own
// value, else the common one), FORM_FOLDER (the user's) and
// REPORTS_FOLDER_SAVE. A folder already set is kept.
void InitFolderSettings();
