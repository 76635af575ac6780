#pragma once
// One prepared report kept in the archive of prepared reports: the pattern
// report writes a row whenever it is printed, exported or mailed while the
// archive folder (REPORTS_FOLDER_SAVE) is set.
#include "fw_pd_list.h"
#include "fw_props.h"

class TpdReports : public TPDObject
{
    Q_OBJECT
    V_STR(Filters)
    V_STR(FileName)   // "<report name>_<yyyy_mm_dd_hh_nn_ss>.fp3"
    V_STR(Name)
    V_STR(ReportDir)
    V_STR(Info1)
    V_STR(Info2)
    V_STR(Info3)
    V_ID(DocID)
    V_STR(Oper)       // the operation that saved it ("Печать" ...)
public:
    Q_INVOKABLE explicit TpdReports(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}
    QString GetRevision() const override { return TPDObject::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    void GetDisplayName(QString &Name) const override { Name = m_Name; }
};

class TpdReportsList : public TPDListT<TpdReports>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdReportsList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};
