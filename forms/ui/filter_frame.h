#pragma once
// Filter panels of the list windows: the user fills in parameters, presses
// OK, and the list reloads with the condition the window's filter script
// computes from the values.
//
// TFrameFilter holds what every panel shares (the definition file, the saved
// values, the script, the OK/Close/Clear buttons). The older list window
// shows TFrameFilterGrid (tree-list grid) or TFrameFilterControl (free
// layout); the newer one their twins TcxFrameFilterGrid (vertical grid) and
// TcxFrameFilterControl. A panel is the list's IListFilterSource: the list
// core joins its condition after the rights, in parentheses of its own.
//
// A list window keeps its panel in a TFilterPanelHost, which does what
// both list families do with it: makes it at the first show (none when the
// window has no definition file), places it beside the list with the result
// caption above, makes it the list core's Frame, shows and hides it for the
// search command, shows its caption after every refresh, and lets it save
// its values and frees it when the window closes.
#include "filter_editors.h"
#include "list_core.h"
#include <QFrame>
#include <QPointer>
#include <functional>

class QLabel;
class QPushButton;
class QSplitter;
class TDMSession;

class TFrameFilter : public QFrame, public IListFilterSource
{
    Q_OBJECT
public:
    explicit TFrameFilter(QWidget *Parent = nullptr);
    ~TFrameFilter() override;

    QString ParamsFile;  // ".filter" or ".filter_control"
    QString ValuesFile;  // the user's "Settings.list"
    QString ScriptFile;  // ".filter.sqlib"/".filter.sqlora", else ".filter.sql"
    QPointer<QWidget> ListForm;
    // The list window's part of OK and Close: set Ready and refresh the list.
    std::function<void()> OnApply;
    std::function<void()> OnFocusList;
    bool Modified = false;

    // The parameters, read from ParamsFile on first use.
    TFilterParams &Params();
    void SetModified() { Modified = true; }

    // Saves the values (the forms) and frees the parameters.
    virtual void Done();
    // Builds the editors and loads the saved values (the forms).
    virtual void Init();
    // The script's condition; Modified is cleared. A script that does not
    // compile raises its message; one missing on disk raises a file error.
    virtual QString GetFilterSQL();
    // Called each time the panel is shown.
    virtual void Activate() {}
    virtual QString GetFilterCaption() { return QString(); }
    // The typed value of one named parameter; invalid in the base.
    virtual QVariant GetParamValue(const QString &Name) { return QVariant(); }

    // IListFilterSource
    QString Condition() const override;

    QPushButton *btOK, *btClose, *btClear;

protected:
    virtual void AddScriptVariables(TfsScript &Script) = 0;
    // Commits a value still being typed.
    virtual void CommitEditors() {}
    virtual void OkClick();
    void CloseClick();
    virtual void ClearClick() {}
    void FileButton(IFilterValues &Values, int Index);
    TFilterHandlers Handlers(IFilterValues &Values, TParamForm Form);

    QWidget *m_body;      // the editors' place
    QWidget *m_buttons;   // the button bar
    TParamForm m_form = TParamForm::Tree;
    IFilterValues *m_values = nullptr;

private:
    TFilterParams m_params;
    bool m_read = false;
};

// The older panel over the tree-list grid.
class TFrameFilterGrid : public TFrameFilter
{
    Q_OBJECT
public:
    explicit TFrameFilterGrid(QWidget *Parent = nullptr);
    void Init() override;
    void Done() override;
    TFilterParamTree *ListOpt;
    QLabel *edTooltip;

protected:
    void AddScriptVariables(TfsScript &Script) override;
    void CommitEditors() override { ListOpt->CommitEditor(); }
};

// The newer window's panel: the same contract, its own captions.
class TcxFrameFilter : public TFrameFilter
{
    Q_OBJECT
public:
    explicit TcxFrameFilter(QWidget *Parent = nullptr);
};

// The newer panel over the vertical grid, at the left of the list.
class TcxFrameFilterGrid : public TcxFrameFilter
{
    Q_OBJECT
public:
    explicit TcxFrameFilterGrid(QWidget *Parent = nullptr);
    void Init() override;
    void Done() override;
    QString GetFilterCaption() override;
    QVariant GetParamValue(const QString &Name) override;
    TFilterParamGrid *VGridSettings;
    // Rows, required rows left empty, category rows.
    static TParamRowStyle RowStyle();
    static TParamRowStyle ErrorStyle();
    static TParamRowStyle CategoryStyle();

protected:
    void AddScriptVariables(TfsScript &Script) override;
    void CommitEditors() override { VGridSettings->CommitEditor(); }
    void OkClick() override;
    void ClearClick() override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;
};

// A panel with one editor per parameter, for either window; Margin is
// added to the lowest editor's top for the panel's height.
template <class Base, int Margin> class TFilterControlPanel : public Base
{
public:
    explicit TFilterControlPanel(QWidget *Parent = nullptr);
    void Init() override;
    void Done() override;
    // The first editor takes the focus; with "Загружать по умолчанию" on, the values are cleared.
    void Activate() override;
    QString GetFilterCaption() override;
    TFilterParamControls Editors;

protected:
    void AddScriptVariables(TfsScript &Script) override;
    void ClearClick() override;
};

// The older panel with one editor per parameter, above the list.
class TFrameFilterControl : public TFilterControlPanel<TFrameFilter, 50>
{
    Q_OBJECT
public:
    using TFilterControlPanel::TFilterControlPanel;
};

// The newer panel with one editor per parameter, above the list.
class TcxFrameFilterControl : public TFilterControlPanel<TcxFrameFilter, 75>
{
    Q_OBJECT
public:
    using TFilterControlPanel::TFilterControlPanel;
};

// The panel of a list window: with SettingsDir\SettingsName + ".filter" a
// grid panel, with ".filter_control" (which wins) a control panel; null with
// neither. Newer picks the twins of the newer window. The panel is hidden,
// its files set (the saved values in the per-user folder of FormClassName)
// and initialised.
TFrameFilter *CreateFilterFrame(bool Newer, TDMSession *Session, const QString &SettingsDir,
                                const QString &SettingsName, const QString &FormClassName, QWidget *ListForm);

// The filter panel of a list window in its place.
class TFilterPanelHost
{
public:
    TFilterPanelHost() = default;
    TFilterPanelHost(const TFilterPanelHost &) = delete;
    TFilterPanelHost &operator=(const TFilterPanelHost &) = delete;
    ~TFilterPanelHost();

    // What the panel does with its window. Apply sets the window's Ready and
    // runs its refresh command; FocusList gives the list the focus.
    struct TWindow
    {
        bool Newer = true;
        TDMSession *Session = nullptr;
        QString SettingsDir, SettingsName;
        QString FormClassName; // names the user's folder of "Settings.list"
        QWidget *Form = nullptr;
        // The list's widget, placed in a layout of its parent: the panel and
        // the caption take its place and hold it.
        QWidget *ListArea = nullptr;
        TListCore *Core = nullptr;
        std::function<void()> Apply;
        std::function<void()> FocusList;
    };
    // Makes the panel when there is none yet; false when the window has no
    // definition file. The panel is hidden, at the left of the list (the
    // newer window's grid panel) or above it (the others), with its own splitter.
    bool Create(const TWindow &Window);
    TFrameFilter *Frame() const { return m_frame; }
    // The search command: a panel that becomes visible is activated; one
    // hidden while Modified reloads the list.
    void Toggle();
    // At the end of the first show: with a panel and an administrator, the
    // panel is marked changed and opened; true then, and the list waits for
    // its OK or Close.
    bool OpenForAdministrator();
    // The panel's caption in the bold line above the list, hidden when empty.
    void ShowCaption();
    // The panel saves its values and goes.
    void Done();

    QLabel *ResultPanel = nullptr;  // "cxFilterResultPanel"
    QSplitter *Splitter = nullptr;  // "cxSplitterFilter"

private:
    TFrameFilter *m_frame = nullptr;
    TListCore *m_core = nullptr;
    std::function<void()> m_apply;
};
