#pragma once
// The documents a print call names, as a print form's list: in start mode 1
// one identifier or an array of them, in mode 99 an array; each document is
// loaded in the order given.
#include "fw_pd_list.h"
#include <QVariant>

class TDMSession;

QVariantList PrintCallIds(int RunMode, const QVariant &DocIds);
TPDList *CreatePrintList(TDMSession *Session, const QMetaObject *ListClass, const QMetaObject *DocClass, int RunMode,
                         const QVariant &DocIds);

class TFormBaseReportBase;
class TfrxReport;

// A template not found in the reports folder: the one the program ships as
// "DocReports\<class of Form>.frf", bound to Form's variables. Nothing when
// Report has a template already or none is shipped.
void LoadShippedPrintTemplate(TFormBaseReportBase *Form, TfrxReport *Report);
