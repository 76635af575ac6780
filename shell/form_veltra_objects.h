#pragma once
// Developer browsers of what the running program registered: its list
// windows (6100), document dialogs (6103) and print forms (6111), each entry
// with its domain class, table, revision and caption. Read-only; the form
// command opens the entry's window for a look. List mode 1 lists all of the
// browser's kind, mode 2 narrows it by the parameter value; "Только
// неиспользуемые" leaves out what a node, process or entry uses already.
#include "form_base_dbgrid.h"
#include "shell_catalogue.h"

class TFormVeltraObjectBase : public TFormBaseDBGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormVeltraObjectBase)
public:
    TFormVeltraObjectBase(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdVeltraObject::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdVeltraObjectList::staticMetaObject; }
    static QString GetPackageName() { return QStringLiteral("veltra_.bpl"); }
    static QString GetRevision() { return TFormBaseDBGrid::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    // Mode 2 takes the name of a registered domain class as its value.
    static QList<int> GetListModes() { return {1}; }
    // The entries come from the registries, never from a table.
    void CreateListByFilter() override { CreateListForMode(); }

    QAction *btNotUsed;

protected:
    bool OnlyUnused() const;
    // Mode 2: the domain class the parameter value names, which must be registered.
    const QMetaObject *ModeClass() const;
};

class TFormVeltraMdi : public TFormVeltraObjectBase
{
    Q_OBJECT
    VELTRA_FORM(TFormVeltraMdi)
public:
    TFormVeltraMdi(QWidget *AOwner, const QString &Section);
    static int GetTreeNum() { return 6100; }
    static QString GetRevision() { return TFormVeltraObjectBase::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    // Mode 2: only the document lists that carry a task-tree number.
    void CreateListForMode() override;
    // The node of the entry's number in the main window; a window without a
    // number is shown for a look; one whose node is missing is refused.
    void aFormExecute();
};

class TFormVeltraFormDlg : public TFormVeltraObjectBase
{
    Q_OBJECT
    VELTRA_FORM(TFormVeltraFormDlg)
public:
    TFormVeltraFormDlg(QWidget *AOwner, const QString &Section);
    static int GetTreeNum() { return 6103; }
    static QString GetRevision() { return TFormVeltraObjectBase::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    void CreateListForMode() override;
    // The entry's dialog, empty, shown modally.
    void aFormExecute();
};

class TFormVeltraReport : public TFormVeltraObjectBase
{
    Q_OBJECT
    VELTRA_FORM(TFormVeltraReport)
public:
    TFormVeltraReport(QWidget *AOwner, const QString &Section);
    static int GetTreeNum() { return 6111; }
    static QString GetRevision() { return TFormVeltraObjectBase::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    void CreateListForMode() override;
};

void registerVeltraObjectWindows();
