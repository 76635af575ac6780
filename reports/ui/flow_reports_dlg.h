#pragma once
// The dialog "Отчет" of one prepared report of the archive: its name, three
// descriptions, the file and the filter. The pattern report opens it on the
// row it has just made for "В папку".
#include "form_base_db.h"

class TqdlDBEdit;

class TFormFlowReportsDlg : public TFormBaseDB
{
    Q_OBJECT
    VELTRA_FORM(TFormFlowReportsDlg)
public:
    TFormFlowReportsDlg(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass();
    static QString GetRevision() { return TFormBaseDB::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    void InitDialog() override;

    TqdlDBEdit *edName, *edInfo1, *edInfo2, *edInfo3, *edFileName, *edFilters;
};
