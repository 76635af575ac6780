/*
 * Builds the filter panels of list windows and places them in the window. CreateFilterFrame picks
 * the panel class by definition file and window family, sets its file names and calls Init, which
 * builds the editors over the shared parameters and then loads the saved values. Editor callbacks
 * only mark the panel Modified; OK, Close or hiding a changed panel runs the window's refresh, and
 * a request for the condition runs the script over the current values and clears the mark.
 * TFilterPanelHost owns the panel from Create to Done, which detaches it from the list core, lets
 * it save and deletes it.
 */
#include "filter_frame.h"
#include "form_report_info.h"
#include "form_settings.h"
#include "fs_script.h"
#include "fw_bin.h"
#include "fw_dm_object.h"
#include "fw_main_session.h"
#include "sys_functions.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

// ---------------------------------------------------------------- base

TFrameFilter::TFrameFilter(QWidget *Parent) : QFrame(Parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    m_body = new QWidget(this);
    layout->addWidget(m_body, 1);
    m_buttons = new QWidget(this);
    auto *bar = new QHBoxLayout(m_buttons);
    bar->setContentsMargins(0, 0, 0, 0);
    btOK = new QPushButton(QStringLiteral("ОК"), m_buttons);
    btClose = new QPushButton(QStringLiteral("Закрыть"), m_buttons);
    btClear = new QPushButton(QStringLiteral("Очистить"), m_buttons);
    btClear->setToolTip(QStringLiteral("Очистить все фильтры"));
    btClear->hide();
    for (QPushButton *b : {btOK, btClose, btClear})
        bar->addWidget(b);
    bar->addStretch(1);
    layout->addWidget(m_buttons);
    connect(btOK, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(btClose, &QPushButton::clicked, this, [this] { CloseClick(); });
    connect(btClear, &QPushButton::clicked, this, [this] { ClearClick(); });
}

TFrameFilter::~TFrameFilter() = default;

TFilterParams &TFrameFilter::Params()
{
    // The flag, not the parameter count, tells that the file was read, so an empty definition is
    // not read again. ParamsFile must be set before the first call. Done resets the flag, so a
    // later call would read the file anew.
    if (!m_read) {
        m_read = true;
        m_params.SetList(TpdListTxt::CreateFromFile<TpdReportInfoLineList>(MainSession(),
                                                                          &TpdReportInfoLine::staticMetaObject, ParamsFile),
                         true);
    }
    return m_params;
}

void TFrameFilter::Init() {}

void TFrameFilter::Done()
{
    m_params.SetList(nullptr, false);
    m_read = false;
}

QString TFrameFilter::GetFilterSQL()
{
    // A value still being typed has to reach the editors' store before AddScriptVariables copies
    // the values into the script.
    CommitEditors();
    // A script the store lacks is an empty one; on disk a missing script is an error.
    if (!UseVeltraStore() && !SettingsFileExists(ScriptFile))
        throw EVeltraError(QStringLiteral("Файл %1 не найден").arg(ScriptFile));
    TfsScript script(fsGlobalUnit());
    script.setText(ReadSettingsFile(ScriptFile));
    AddScriptVariables(script);
    if (!script.compile())
        throw EVeltraError(script.errorMsg());
    script.execute();
    // Reached only after the script has compiled and run, so a script that does not compile leaves
    // the panel marked as changed.
    Modified = false;
    return script.variableText(QStringLiteral("Result"));
}

// The interface method is const, but computing the condition commits open editors and clears
// Modified, hence the cast. Asking for the condition is therefore not a pure read.
QString TFrameFilter::Condition() const { return const_cast<TFrameFilter *>(this)->GetFilterSQL(); }

void TFrameFilter::OkClick()
{
    if (OnApply)
        OnApply();
}

void TFrameFilter::CloseClick()
{
    // Unlike hiding through TFilterPanelHost::Toggle, Close applies even when nothing was
    // modified. The focus moves to the list last, after the refresh.
    hide();
    if (OnApply)
        OnApply();
    if (OnFocusList)
        OnFocusList();
}

void TFrameFilter::FileButton(IFilterValues &Values, int Index)
{
    const QString file = Ui().chooseOpenFile(QString(), QString(), QString());
    // An empty name means no file was chosen, and the old value stays.
    if (!file.isEmpty())
        Values.SetText(Index, file);
}

TFilterHandlers TFrameFilter::Handlers(IFilterValues &Values, TParamForm Form)
{
    // The handlers keep a reference to Values, so it must live as long as the editors that call
    // them; the panels pass their own member or child widget. Only the change and file handlers
    // are filled here, and each Init adds the reference and multi-select ones before Build.
    m_values = &Values;
    m_form = Form;
    TFilterHandlers h;
    h.OnChange = [this] { SetModified(); };
    h.OnFileButton = [this, &Values](int i) { FileButton(Values, i); };
    return h;
}

// ---------------------------------------------------------------- older grid panel

TFrameFilterGrid::TFrameFilterGrid(QWidget *Parent) : TFrameFilter(Parent)
{
    auto *layout = new QVBoxLayout(m_body);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *panel = new QFrame(m_body);
    panel->setFrameShape(QFrame::Box);
    panel->setFixedHeight(31);
    // The base's buttons move from its bar to a strip above the grid, and their click connections
    // stay valid. setParent hides a widget, so both need show() afterwards. btClear stays behind
    // in m_buttons, which is hidden below.
    btOK->setParent(panel);
    btClose->setParent(panel);
    btOK->setGeometry(2, 5, 75, 22);
    btClose->setGeometry(82, 5, 75, 22);
    btOK->show();
    btClose->show();
    edTooltip = new QLabel(panel);
    edTooltip->setGeometry(162, 5, 2000, 22);
    m_buttons->hide();
    layout->addWidget(panel);
    ListOpt = new TFilterParamTree(m_body);
    layout->addWidget(ListOpt, 1);
    // A long value is read in full above the grid.
    connect(ListOpt, &TFilterParamTree::focusedParamChanged, this, [this] { edTooltip->setText(ListOpt->FocusedText()); });
}

void TFrameFilterGrid::Init()
{
    TFrameFilter::Init();
    TFilterParams &p = Params();
    TFilterHandlers h = Handlers(*ListOpt, TParamForm::Tree);
    h.OnRefButton = [this](int i) {
        TFilterParams &ps = Params();
        // The typed text is taken before the commit, because TypedText is empty once the editor
        // has closed. It fills the filter template, so the choice can be narrowed by what was
        // typed.
        const QString typed = ListOpt->TypedText();
        ListOpt->CommitEditor();
        if (ChooseParamRef(ps, *ListOpt, i, ExpandFilterTemplate(ps.Param(i)->Filter(), typed, ps, *ListOpt), 4))
            SetModified();
    };
    h.OnMultiButton = [this](int i, int Button) {
        ListOpt->CommitEditor();
        if (ChooseParamMulti(Params(), *ListOpt, i, Button, Params().Param(i)->Filter()))
            SetModified();
    };
    ListOpt->Build(p, h);
    LoadParamValues(ValuesFile, p, *ListOpt, TParamForm::Tree);
    // Each parameter adds 20 pixels: three parameters give 20 * 3 + 30 = 90.
    setFixedHeight(20 * p.Count() + 30);
}

void TFrameFilterGrid::Done()
{
    // Values are saved first, since the base Done drops the parameter list that the saving walks
    // through.
    SaveParamValues(ValuesFile, Params(), *ListOpt, TParamForm::Tree);
    TFrameFilter::Done();
}

void TFrameFilterGrid::AddScriptVariables(TfsScript &Script)
{
    AddParamScriptVariables(Script, Params(), *ListOpt, TParamForm::Tree);
}

// ---------------------------------------------------------------- free layout panels

template <class Base, int Margin>
TFilterControlPanel<Base, Margin>::TFilterControlPanel(QWidget *Parent) : Base(Parent)
{
    this->btClear->show();
}

template <class Base, int Margin> void TFilterControlPanel<Base, Margin>::Init()
{
    Base::Init();
    TFilterParams &p = this->Params();
    TFilterHandlers h = this->Handlers(Editors, TParamForm::Control);
    // The base class depends on a template parameter, so its members are reached through this->.
    // The lambdas fetch Params() at each click and do not hold the local p, which is gone by then.
    h.OnRefButton = [this](int i) {
        TFilterParams &p = this->Params();
        if (ChooseParamRef(p, Editors, i, ExpandControlFilter(p.Param(i)->Filter(), Editors.Text(i)), 3))
            this->SetModified();
    };
    h.OnMultiButton = [this](int i, int Button) {
        TFilterParams &p = this->Params();
        if (ChooseParamMulti(p, Editors, i, Button, ExpandControlFilter(p.Param(i)->Filter(), Editors.Text(i))))
            this->SetModified();
    };
    Editors.Build(p, this->m_body, h);
    LoadParamValues(this->ValuesFile, p, Editors, TParamForm::Control);
    // The height follows the lowest editor, not the number of editors. With tops 10, 40 and 70,
    // bottom is 70: a Margin of 50 gives a panel of 120 pixels, a Margin of 75 one of 145, and the
    // body gets at least 100 in both. Parameters that are not TpdReportInfoLine have no place and
    // are skipped.
    int bottom = 0;
    for (int i = 0; i < p.Count(); ++i)
        if (auto *line = qobject_cast<TpdReportInfoLine *>(p.Param(i)))
            bottom = qMax(bottom, line->Top());
    this->setFixedHeight(bottom + Margin);
    this->m_body->setMinimumHeight(bottom + 30);
}

template <class Base, int Margin> void TFilterControlPanel<Base, Margin>::Done()
{
    SaveParamValues(this->ValuesFile, this->Params(), Editors, TParamForm::Control);
    Base::Done();
}

template <class Base, int Margin> void TFilterControlPanel<Base, Margin>::Activate()
{
    if (!Editors.Editors().isEmpty())
        Editors.Editors().first()->setFocus();
    // Toggle calls this at each showing, so with the setting on, values loaded by Init or entered
    // earlier are emptied whenever the panel opens.
    if (LoadDefaultLayouts())
        ClearParamValues(this->Params(), Editors);
}

template <class Base, int Margin> QString TFilterControlPanel<Base, Margin>::GetFilterCaption()
{
    return ParamValuesCaption(this->Params(), Editors, false);
}

template <class Base, int Margin> void TFilterControlPanel<Base, Margin>::AddScriptVariables(TfsScript &Script)
{
    AddParamScriptVariables(Script, this->Params(), Editors, TParamForm::Control);
}

template <class Base, int Margin> void TFilterControlPanel<Base, Margin>::ClearClick()
{
    ClearParamValues(this->Params(), Editors);
    // Clearing only marks the panel; the list reloads at OK, Close or hiding.
    this->SetModified();
}

// The template's bodies are in this .cpp, so every Base and Margin pair used by a class in the
// header needs its instantiation here, or linking fails.
template class TFilterControlPanel<TFrameFilter, 50>;
template class TFilterControlPanel<TcxFrameFilter, 75>;

// ---------------------------------------------------------------- newer panels

TcxFrameFilter::TcxFrameFilter(QWidget *Parent) : TFrameFilter(Parent)
{
    btOK->setText(QStringLiteral("OK"));
    btOK->setToolTip(QStringLiteral("Применить фильтры"));
    btClose->setToolTip(QStringLiteral("Скрыть панель фильтра"));
    btClear->show();
}

TParamRowStyle TcxFrameFilterGrid::RowStyle() { return {QColor(255, 255, 225), QColor(Qt::black), false}; }
// Same background as an ordinary row; only the red bold text sets an empty required row apart.
TParamRowStyle TcxFrameFilterGrid::ErrorStyle() { return {QColor(255, 255, 225), QColor(Qt::red), true}; }
TParamRowStyle TcxFrameFilterGrid::CategoryStyle() { return {QColor(215, 228, 242), QColor(Qt::black), true}; }

TcxFrameFilterGrid::TcxFrameFilterGrid(QWidget *Parent) : TcxFrameFilter(Parent)
{
    auto *layout = new QVBoxLayout(m_body);
    layout->setContentsMargins(0, 0, 0, 0);
    VGridSettings = new TFilterParamGrid(m_body);
    VGridSettings->setCaptionWidth(180);
    layout->addWidget(VGridSettings);
    // Sends the grid's focus events through eventFilter below, which checks the required rows when
    // the user leaves the grid.
    VGridSettings->installEventFilter(this);
    setMinimumWidth(300);
}

void TcxFrameFilterGrid::Init()
{
    TcxFrameFilter::Init();
    TFilterParams &p = Params();
    TFilterHandlers h = Handlers(*VGridSettings, TParamForm::Grid);
    // Replaces the base's handler, so it must repeat SetModified. The check after each change
    // renews the marks on the required rows.
    h.OnChange = [this] {
        SetModified();
        VGridSettings->CheckRequired(ErrorStyle(), true);
    };
    h.OnRefButton = [this](int i) {
        TFilterParams &p = Params();
        // With an editor open, its uncommitted text counts; otherwise the row's shown text does.
        // Either is read before CommitEditor ends the editing.
        const QString typed = VGridSettings->activeEditor() ? VGridSettings->editorText() : VGridSettings->Text(i);
        VGridSettings->CommitEditor();
        if (ChooseParamRef(p, *VGridSettings, i, ExpandFilterTemplate(p.Param(i)->Filter(), typed, p, *VGridSettings), 5,
                           QStringLiteral("ПУСТО")))
            SetModified();
    };
    h.OnMultiButton = [this](int i, int Button) {
        TFilterParams &p = Params();
        const QString typed = VGridSettings->activeEditor() ? VGridSettings->editorText() : VGridSettings->Text(i);
        VGridSettings->CommitEditor();
        // Only the first button (0) narrows the choice by the typed text; the others pass the
        // filter as it is defined.
        const QString filter =
            Button == 0 ? ExpandFilterTemplate(p.Param(i)->Filter(), typed, p, *VGridSettings) : p.Param(i)->Filter();
        if (ChooseParamMulti(p, *VGridSettings, i, Button, filter))
            SetModified();
    };
    VGridSettings->Build(p, h, RowStyle(), CategoryStyle());
    LoadParamValues(ValuesFile, p, *VGridSettings, TParamForm::Grid);
    // The marks are set after the saved values are loaded, so filled rows are not marked, and
    // without a message because the panel is still hidden.
    if (p.Count() > 0)
        VGridSettings->CheckRequired(ErrorStyle(), false);
}

void TcxFrameFilterGrid::Done()
{
    SaveParamValues(ValuesFile, Params(), *VGridSettings, TParamForm::Grid);
    TcxFrameFilter::Done();
}

QString TcxFrameFilterGrid::GetFilterCaption() { return VGridSettings->Caption(); }

QVariant TcxFrameFilterGrid::GetParamValue(const QString &Name) { return VGridSettings->Value(Name); }

void TcxFrameFilterGrid::AddScriptVariables(TfsScript &Script)
{
    AddParamScriptVariables(Script, Params(), *VGridSettings, TParamForm::Grid);
}

void TcxFrameFilterGrid::OkClick()
{
    // The commit comes before the check, or a required value still being typed would count as
    // empty. When the check fails, nothing is applied and the panel stays open.
    CommitEditors();
    if (VGridSettings->CheckRequired(ErrorStyle(), true))
        TcxFrameFilter::OkClick();
}

void TcxFrameFilterGrid::ClearClick()
{
    VGridSettings->Clear(ErrorStyle());
    SetModified();
}

bool TcxFrameFilterGrid::eventFilter(QObject *Watched, QEvent *Event)
{
    // Qt has already set the new focus widget when FocusOut arrives. Focus passing to the grid's
    // own in-place editor is not leaving, as the editor is a descendant of the grid. With no focus
    // widget at all, isAncestorOf is false and the check runs.
    if (Watched == VGridSettings && Event->type() == QEvent::FocusOut && Params().Count() > 0
        && !VGridSettings->isAncestorOf(QApplication::focusWidget()))
        VGridSettings->CheckRequired(ErrorStyle(), true);
    return TcxFrameFilter::eventFilter(Watched, Event);
}

// ---------------------------------------------------------------- creation

TFrameFilter *CreateFilterFrame(bool Newer, TDMSession *Session, const QString &SettingsDir,
                                const QString &SettingsName, const QString &FormClassName, QWidget *ListForm)
{
    const QString file = FindFilterFile(SettingsDir, SettingsName);
    if (file.isEmpty())
        return nullptr;
    // The ending selects the form and Newer the family: a ".filter_control" file with Newer false
    // gives TFrameFilterControl. The casts below give both branches of each conditional one
    // pointer type.
    const bool control = file.endsWith(QStringLiteral(".filter_control"));
    std::unique_ptr<TFrameFilter> frame;
    if (Newer)
        frame.reset(control ? static_cast<TFrameFilter *>(new TcxFrameFilterControl(ListForm))
                            : new TcxFrameFilterGrid(ListForm));
    else
        frame.reset(control ? static_cast<TFrameFilter *>(new TFrameFilterControl(ListForm))
                            : new TFrameFilterGrid(ListForm));
    frame->ParamsFile = file;
    const QString script = SettingsName + QStringLiteral(".filter.sql");
    // For a SettingsName "Orders" the name looked up is "Orders.filter.sql". When no file is
    // found, the plain path is kept, and a missing script shows only when GetFilterSQL reads it.
    frame->ScriptFile = FindKindSettingsFile(Session, SettingsDir, script);
    if (frame->ScriptFile.isEmpty())
        frame->ScriptFile = SettingsFile(SettingsDir, script);
    frame->ValuesFile = GetFormSettingsFile(FormClassName) + QStringLiteral("/Settings.list");
    frame->ListForm = ListForm;
    frame->hide();
    // Init reads ParamsFile and ValuesFile, so it must follow the assignments above. Until
    // release() the unique_ptr frees the panel if Init throws.
    frame->Init();
    return frame.release();
}

// ---------------------------------------------------------------- the panel in its window

TFilterPanelHost::~TFilterPanelHost()
{
    // m_frame is a plain pointer to a widget that the splitter parents, so the host must be
    // destroyed, or Done called, before the window deletes its child widgets.
    if (!m_frame)
        return;
    // A window destroyed without being closed: its values are kept when the
    // file can be written; a destructor has no one to tell otherwise.
    try {
        Done();
    } catch (const std::exception &) {
    }
}

bool TFilterPanelHost::Create(const TWindow &Window)
{
    if (m_frame)
        return true;
    QWidget *parent = Window.ListArea->parentWidget();
    std::unique_ptr<TFrameFilter> frame(CreateFilterFrame(Window.Newer, Window.Session, Window.SettingsDir,
                                                          Window.SettingsName, Window.FormClassName, Window.Form));
    // Nothing in the window has been touched yet, so a window without a definition file keeps its
    // layout.
    if (!frame)
        return false;
    // The list and its caption line share one side of the splitter.
    auto *listBox = new QWidget(parent);
    auto *box = new QVBoxLayout(listBox);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    ResultPanel = new QLabel(listBox);
    ResultPanel->setObjectName(QStringLiteral("cxFilterResultPanel"));
    QFont bold = ResultPanel->font();
    bold.setBold(true);
    ResultPanel->setFont(bold);
    ResultPanel->setFrameShape(QFrame::StyledPanel);
    ResultPanel->setContentsMargins(4, 2, 4, 2);
    ResultPanel->setWordWrap(true);
    ResultPanel->hide();
    // The newer window's grid panel stands at the left of the list; every other panel above it.
    const bool left = qobject_cast<TcxFrameFilterGrid *>(frame.get());
    Splitter = new QSplitter(left ? Qt::Horizontal : Qt::Vertical, parent);
    Splitter->setObjectName(QStringLiteral("cxSplitterFilter"));
    Splitter->setChildrenCollapsible(false);
    // Must run while ListArea is still in the parent's layout, before the box takes it over.
    // replaceWidget hands back the old layout item, which the caller has to delete.
    if (QLayout *layout = parent->layout())
        delete layout->replaceWidget(Window.ListArea, Splitter);
    box->addWidget(ResultPanel);
    box->addWidget(Window.ListArea, 1);
    Splitter->addWidget(frame.get());
    Splitter->addWidget(listBox);
    // Index 0 is the panel and index 1 the list: when the window grows, the extra room goes to the
    // list.
    Splitter->setStretchFactor(0, 0);
    Splitter->setStretchFactor(1, 1);
    frame->hide();
    // Widgets added to a window already on the screen are shown by hand.
    listBox->show();
    Window.ListArea->show();
    Splitter->show();
    frame->OnApply = Window.Apply;
    frame->OnFocusList = Window.FocusList;
    m_apply = Window.Apply;
    m_core = Window.Core;
    m_frame = frame.release();
    // From here the list core can ask the panel for its condition, so the panel is linked only
    // when fully built.
    if (m_core)
        m_core->Frame = m_frame;
    ShowCaption();
    return true;
}

void TFilterPanelHost::Toggle()
{
    if (!m_frame)
        return;
    // isHidden looks at the panel's own state, not at whether the window is on the screen yet, so
    // the test also holds while the window is being shown for the first time.
    if (m_frame->isHidden()) {
        m_frame->show();
        // A panel above the list takes the height it asks for, the list the rest.
        if (Splitter && Splitter->orientation() == Qt::Vertical) {
            // A fixed height also sets the minimum, so such panels get exactly that; others get
            // their size hint. With a splitter of 600, a handle of 5 and a panel of 120, the list
            // gets 475.
            const int h = m_frame->minimumHeight() > 0 ? m_frame->minimumHeight() : m_frame->sizeHint().height();
            Splitter->setSizes({h, qMax(0, Splitter->height() - h - Splitter->handleWidth())});
        }
        m_frame->Activate();
    } else {
        m_frame->hide();
        // GetFilterSQL clears Modified, so hiding a panel whose values were already applied does
        // not reload the list.
        if (m_frame->Modified && m_apply)
            m_apply();
    }
}

bool TFilterPanelHost::OpenForAdministrator()
{
    if (!m_frame || !IsAdministrator())
        return false;
    // Marked even though nothing was typed: the list has not been loaded yet, and hiding the panel
    // with the search command must load it too.
    m_frame->SetModified();
    if (m_frame->isHidden())
        Toggle();
    return true;
}

void TFilterPanelHost::ShowCaption()
{
    if (!m_frame)
        return;
    // The older grid panel does not override GetFilterCaption, so its caption is empty and the
    // line stays hidden.
    const QString caption = m_frame->GetFilterCaption();
    ResultPanel->setText(caption);
    ResultPanel->setVisible(!caption.isEmpty());
}

void TFilterPanelHost::Done()
{
    if (!m_frame)
        return;
    // The host lets go of the panel before the saving starts, so a second Done or the destructor
    // finds nothing to do. The local unique_ptr deletes the panel even when saving throws. The
    // core's Frame is cleared only if it still points to this panel, and before the parameters are
    // freed, so the core cannot ask a finished panel for a condition.
    std::unique_ptr<TFrameFilter> frame(m_frame);
    m_frame = nullptr;
    if (m_core && m_core->Frame == frame.get())
        m_core->Frame = nullptr;
    frame->Done();
}
