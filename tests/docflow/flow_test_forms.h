#pragma once
// Windows for the registries: a document dialog (a data window of the
// archive records) and a plain child window that is no data window.
#include "flow_pd_reports.h"
#include "form_base_db.h"

class TFormFlowTestDlg : public TFormBaseDB
{
    Q_OBJECT
    VELTRA_FORM(TFormFlowTestDlg)
public:
    TFormFlowTestDlg(QWidget *AOwner, const QString &Section) : TFormBaseDB(AOwner, Section) {}
    static const QMetaObject *GetPDClass() { return &TpdReports::staticMetaObject; }
};

class TFormFlowTestMdi : public TFormBaseMDI
{
    Q_OBJECT
    VELTRA_FORM(TFormFlowTestMdi)
public:
    TFormFlowTestMdi(QWidget *AOwner, const QString &Section) : TFormBaseMDI(AOwner, Section) {}
};
