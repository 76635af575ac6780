#pragma once
// The business operations of the finance documents (6032): the engine's
// process list over finance processes, edited in their own dialog.
#include "fin_pd_process_in.h"
#include "flow_form_process_in.h"

class TFormProcessInFin : public TFormProcessIn
{
    Q_OBJECT
    VELTRA_FORM(TFormProcessInFin)
public:
    TFormProcessInFin(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdFinProcessIn::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdFinProcessInList::staticMetaObject; }
    static int GetTreeNum() { return 6032; }
    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }
    static QString GetRevision() { return TFormProcessIn::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    const TFormClass *DialogClass() const override;
    const QMetaObject *ProcessClass() const override { return &TpdFinProcessIn::staticMetaObject; }
    // "Проводки": the calculation types of the current operation.
    void TypeCalcExecute();

    QAction *aTypeCalc;
};

void registerFinProcessInWindows();
