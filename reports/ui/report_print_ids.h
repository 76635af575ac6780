#pragma once
// The documents a print call names, as a print form's list: in start mode 1
// one identifier or an array of them, in mode 99 an array; each document is
// loaded in the order given.
#include "frx_report.h"
#include "fw_pd_list.h"
#include <QVariant>

class TDMSession;

QVariantList PrintCallIds(int RunMode, const QVariant &DocIds);
TPDList *CreatePrintList(TDMSession *Session, const QMetaObject *ListClass, const QMetaObject *DocClass, int RunMode,
                         const QVariant &DocIds);

class TFormBaseReportBase;

// A template not found in the reports folder: the one the program ships as
// "DocReports\<class of Form>.frf", bound to Form's variables. Nothing when
// Report has a template already or none is shipped.
void LoadShippedPrintTemplate(TFormBaseReportBase *Form, TfrxReport *Report);

// Lets Resolve answer the template's names before the report's own variables do.
template <class F> void ChainPrintResolver(TfrxReport *Report, F Resolve)
{
    const TfrxReport::ValueResolver inherited = Report->valueResolver();
    Report->setValueResolver([Resolve, inherited](const QString &Name, QVariant &Value) {
        if (Resolve(Name, Value))
            return true;
        return inherited ? inherited(Name, Value) : false;
    });
}
