#pragma once
// The dialog of a finance business operation: the engine's process dialog
// with the operation's column settings file, calculation type and finance
// article.
#include "fin_pd_process_in.h"
#include "flow_form_process_in.h"

class TFormFlowProcessInDlgFin : public TFormFlowProcessInDlg
{
    Q_OBJECT
    VELTRA_FORM(TFormFlowProcessInDlgFin)
public:
    TFormFlowProcessInDlgFin(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdFinProcessIn::staticMetaObject; }
    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }
    static QString GetRevision() { return TFormFlowProcessInDlg::GetRevision() + QStringLiteral("$Revision:1.3$"); }

    // "Настройка колонок": a ".column" file of the reports folder; empty when cancelled.
    void ChooseFormSettings();

    TqdlDBButtonEdit *edFormSettings, *edTypeCalc, *edArticle;
};
