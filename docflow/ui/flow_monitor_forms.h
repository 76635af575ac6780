#pragma once
// The windows of process patterns: the monitor of the lines of runs, where
// users drive the runs ("Вперед", "Назад"), and the list of patterns, which
// offers each user the patterns of his groups and those for everyone.
#include "flow_operations_pattern.h"
#include "form_base_dbgrid.h"

class TFormFlowMonitor : public TFormBaseDBGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormFlowMonitor)
public:
    TFormFlowMonitor(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdFlowMonitorLine::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdFlowMonitorLineList::staticMetaObject; }
    static int GetTreeNum() { return 1015; }
    static QString GetPackageName() { return QStringLiteral("flow_.bpl"); }
    static QString GetRevision() { return TFormBaseDBGrid::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    // List mode 1: the mode value (business object, line to leave out,
    // state) gives the other lines of that object in that state.
    void CreateListForMode() override;

    // Runs one operation of the run on the current line (a start needs
    // none), then shows the lines it changed.
    void RunOperation(int Operation);

    QAction *aForward, *aBack;

protected:
    void FormShow() override;

private:
    void setShortcuts();
};

class TFormFlowPattern : public TFormBaseDBGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormFlowPattern)
public:
    TFormFlowPattern(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdFlowPattern::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdFlowPatternList::staticMetaObject; }
    static int GetTreeNum() { return 1018; }
    static QString GetPackageName() { return QStringLiteral("flow_.bpl"); }
    static QString GetRevision() { return TFormBaseDBGrid::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    // Users who are not administrators see the patterns of their groups
    // and those offered to everyone.
    QString GetFilterSQL() override;
};
