#pragma once
// The windows of process patterns: the monitor of the lines of runs, where
// users drive the runs ("Вперед", "Назад"), and the list of patterns, which
// offers each user the patterns of his groups and those for everyone.
#include "flow_operations_pattern.h"
#include "form_base_dbgrid.h"
#include "frame_base_grid.h"
#include <memory>

class QLineEdit;
class TFlowChart;
class QTabWidget;
class QToolButton;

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
    static QList<int> GetListModes() { return {1}; }
    void CreateListForMode() override;

    // Runs one operation of the run on the current line (a start needs
    // none), then shows the lines it changed.
    void RunOperation(int Operation);

    QAction *aForward, *aBack;
};

// The lines of the runs of one organisation (every run for none) with the
// run's commands, for embedding; it shows only the lines whose step's
// task-tree node the user may open.
class TFrameFlowMonitor : public TFrameBaseGrid
{
    Q_OBJECT
public:
    explicit TFrameFlowMonitor(QWidget *AOwner = nullptr);
    ~TFrameFlowMonitor() override;

    // 0 in work, 1 done, 2 all: set by the owner.
    int Mode() const { return m_mode; }
    void SetMode(int Value) { m_mode = Value; }
    TDMSession *Session() const { return m_session; }
    void SetSession(TDMSession *Value) { m_session = Value; }
    TObjectID OrgID() const { return m_orgID; }
    void SetOrgID(TObjectID Value) { m_orgID = Value; }

    // Loads the lines ("Обновить"): those of the runs of the organisation,
    // or without one those of the mode changed in the work period.
    void Refresh();
    // Runs one operation of the run on the current line (a start needs none).
    void RunOperation(int Operation);

    QAction *aForward, *aBack;

signals:
    // An operation changed lines.
    void Changed();

private:
    std::unique_ptr<TpdFlowMonitorLineList> m_lines;
    TDMSession *m_session = nullptr;
    TObjectID m_orgID = 0;
    int m_mode = 0;
};

// "Монитор бизнес процесов": the lines in work, the done ones and all of
// them, each on a tab. The first two tabs load when first shown, the third
// every time; an operation on one tab has the others load again.
class TFormFlowMonitor2 : public TFormBaseDB
{
    Q_OBJECT
    VELTRA_FORM(TFormFlowMonitor2)
public:
    TFormFlowMonitor2(QWidget *AOwner, const QString &Section);
    static int GetTreeNum() { return 1016; }
    static QString GetPackageName() { return QStringLiteral("flow_.bpl"); }

    QTabWidget *PageControl;
    TFrameFlowMonitor *FrameWork, *FrameClosed, *FrameMy;

protected:
    void FormShow() override;

private:
    void showTab(int Index);
    bool m_loaded[2] = {false, false};
};

// "Бизнес объект": the business objects, edited in the grid; their
// classes, process and procedures are chosen from reference books.
class TFormFlowObject : public TFormBaseDBGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormFlowObject)
public:
    TFormFlowObject(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdFlowObject::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdFlowObjectList::staticMetaObject; }
    static int GetTreeNum() { return 1017; }
    static QString GetPackageName() { return QStringLiteral("flow_.bpl"); }
    static QString GetRevision() { return TFormBaseDBGrid::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    // List mode 1 with a class name: the objects taking in that class; list
    // mode 2: those and every condition.
    static QList<int> GetListModes() { return {1, 2}; }
    void CreateListForMode() override;

    // The button of a column of the current row.
    void ChooseFor(const QString &Field);

protected:
    void FormShow() override;

private:
    void setField(const QString &Field, const QVariant &Value);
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

    // "Добавить": a new pattern through its dialog. "Редактировать": the
    // current one, locked while its dialog is open.
    void InsertPattern();
    void EditPattern();
};

// "Бизнес процесс": a pattern's name, note and the user group it is offered
// to, above its scheme; a double click on the scheme opens the scheme editor.
class TFormFlowPatternDlg : public TFormBaseDB
{
    Q_OBJECT
    VELTRA_FORM(TFormFlowPatternDlg)
public:
    TFormFlowPatternDlg(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdFlowPattern::staticMetaObject; }
    void InitDialog() override;
    // Writes the scheme's objects and links and its drawing before the base's save.
    bool Save() override;
    // "Доступен для": a user group chosen by its name.
    void ChooseUserGroup();
    // The scheme editor on the dialog's scheme; OK marks the pattern changed.
    void EditScheme();

    QLineEdit *edName, *edInfo, *edUserGroup;
    QToolButton *btUserGroup;
    TFlowChart *Scheme;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;
};

// The pattern objects; the chooser of the next step at a choice (list mode
// 1: the objects that may follow the given object of the given pattern).
class TFormFlowPatternObject : public TFormBaseDBGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormFlowPatternObject)
public:
    TFormFlowPatternObject(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdFlowPatternObject::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdFlowPatternObjectList::staticMetaObject; }
    static int GetTreeNum() { return 1019; }
    static QString GetPackageName() { return QStringLiteral("flow_.bpl"); }
    static QString GetRevision() { return TFormBaseDBGrid::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    // List mode 1: the mode value (pattern, pattern object).
    static QList<int> GetListModes() { return {1}; }
    void CreateListForMode() override;
};
