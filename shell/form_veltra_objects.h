#pragma once
// Developer browsers of what the running program registered: its list
// windows (6100), document dialogs (6103) and print forms (6111), everything
// (6104), domain classes (6101), procedures (6102), the description of one
// domain class (6113), the form browser (6109) and the task-tree numbers
// (1002). For the catalogue windows each entry
// with its domain class, table, revision and caption. Read-only; the form
// command opens the entry's window for a look. List mode 1 lists all of the
// browser's kind, mode 2 narrows it by the parameter value; "Только
// неиспользуемые" leaves out what a node, process or entry uses already.
#include "form_base_dbgrid.h"
#include "form_base_grid_dlg.h"
#include "shell_catalogue.h"
#include "sprstd_pd_veltra_info.h"

class QTreeWidget;
class QTreeWidgetItem;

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

class TFormVeltraObject : public TFormVeltraMdi
{
    Q_OBJECT
    VELTRA_FORM(TFormVeltraObject)
public:
    TFormVeltraObject(QWidget *AOwner, const QString &Section);
    static int GetTreeNum() { return 6104; }
    static QString GetRevision() { return TFormVeltraMdi::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    void CreateListForMode() override;
    // Entries without a domain class, of TPDObject itself or without a caption are red.
    static bool IsIncomplete(TpdVeltraObject *Entry);
};

class TFormVeltraPDs : public TFormVeltraObjectBase
{
    Q_OBJECT
    VELTRA_FORM(TFormVeltraPDs)
public:
    TFormVeltraPDs(QWidget *AOwner, const QString &Section);
    static int GetTreeNum() { return 6101; }
    static QString GetRevision() { return TFormVeltraObjectBase::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    void CreateListForMode() override;
    // The description of the current class (6113), as a read-only chooser.
    void aFormExecute();
};

class TFormVeltraProcs : public TFormVeltraObjectBase
{
    Q_OBJECT
    VELTRA_FORM(TFormVeltraProcs)
public:
    TFormVeltraProcs(QWidget *AOwner, const QString &Section);
    static int GetTreeNum() { return 6102; }
    static QString GetRevision() { return TFormVeltraObjectBase::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    void CreateListForMode() override;
};

class TFormVeltraPdInfo : public TFormBaseDBGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormVeltraPdInfo)
public:
    TFormVeltraPdInfo(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdVeltraInfo::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdVeltraInfoList::staticMetaObject; }
    static int GetTreeNum() { return 6113; }
    static QString GetPackageName() { return QStringLiteral("veltra_.bpl"); }
    static QString GetRevision() { return TFormBaseDBGrid::GetRevision() + QStringLiteral("$Revision:1.1$"); }
    // The entries of the class the mode value names (list mode 1 only), and the caption.
    void CreateListForMode() override;

protected:
    void FormShow() override;
};

class TFormFormBrowser : public TFormBase
{
    Q_OBJECT
    VELTRA_FORM(TFormFormBrowser)
public:
    TFormFormBrowser(QWidget *AOwner, const QString &Section);
    static int GetTreeNum() { return 6109; }
    static QString GetPackageName() { return QStringLiteral("veltra_.bpl"); }
    // The window classes as a tree under "TForm"; the focus stays on its class.
    void Refresh();
    // "Показать": the focused class's window, made without its own start-up logic, modally.
    void ShowExecute();

    QTreeWidget *tvForms;
    QAction *aRefresh, *aShow;

protected:
    void FormShow() override;

private:
    QTreeWidgetItem *addClass(const QMetaObject *Class, const TFormClass *Form);
    QTreeWidgetItem *findRow(const QString &ClassName) const;
};


// The browsers of the further kinds (6104, 6101, 6102, 6113) and the form browser.
void registerDeveloperBrowsers();
