#pragma once
// What the report windows share: where a report window opens when no
// task-tree node opened it, how it closes itself, paging through its tabs
// with Alt+PgUp and Alt+PgDn, and the document settings of its PDF files.
#include "frx_export.h"

class QTabWidget;
class QWidget;
class TFormBase;
class TpdReportInfo;

// The program's main window; null when there is none (a test, a tool).
QWidget *ReportMainWindow();
// Shows Form as a child window of the main window, maximised; without a
// main window, as a window of its own. The window then owns itself.
void ShowReportWindow(TFormBase *Form);
// Closes the window (its child-window frame when it has one) once the
// event loop runs again.
void CloseReportWindowLater(TFormBase *Form);
// Selects the next (By 1) or previous (By -1) shown tab, when there is one.
void StepPage(QTabWidget *Pages, int By);
// Author "Tarviso" and the report's name; a report locked against editing
// (IsCanEdit 1) may only be printed from its PDF.
TfrxPdfOptions ReportPdfOptions(const TpdReportInfo *Info);
