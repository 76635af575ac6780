/*
 * Turns the lines of a report's parameter file into rows of an editable grid and passes their
 * values on to the query scripts, the printed form and the archive record. PrepareReport builds
 * the grid once and loads the user's saved values; FormClose writes them back. The grid is the one
 * holder of the current values, and the consumers read it when they need them. An open cell editor
 * therefore has to be committed before values are saved or checked on a page change. Checks of
 * required parameters meet in CheckRequiredParams, which keeps nested and delayed checks from
 * repeating a message.
 */
#include "flow_base_report_pattern.h"
#include "filter_editors.h"
#include "flow_pd_reports.h"
#include "flow_report_files.h"
#include "form_report_info.h"
#include "form_settings.h"
#include "frx_report.h"
#include "fs_script.h"
#include "fw_bin.h"
#include "fw_main_session.h"
#include "ui_service.h"
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kParamsCategory = QStringLiteral(" Параметры отчета");
const QString kEngineParam = QStringLiteral("param_");

} // namespace

TParamRowStyle TFormBaseReportPattern::rowStyle() { return {QColor(255, 255, 225), QColor(Qt::black), false}; }
TParamRowStyle TFormBaseReportPattern::errorStyle() { return {QColor(255, 255, 225), QColor(Qt::red), true}; }
TParamRowStyle TFormBaseReportPattern::categoryStyle() { return {QColor(215, 228, 242), QColor(Qt::black), true}; }

TFormBaseReportPattern::TFormBaseReportPattern(QWidget *AOwner, const QString &Section)
    : TFormBaseReportPatternInt(AOwner, Section)
{
    setObjectName(QStringLiteral("FormBaseReportPattern"));
    auto *lay = new QVBoxLayout(TabSheetSetting);
    lay->setContentsMargins(0, 0, 0, 0);
    cxFilterResultPanel = new QLabel(TabSheetSetting);
    cxFilterResultPanel->setObjectName(QStringLiteral("cxFilterResultPanel"));
    QFont bold = cxFilterResultPanel->font();
    bold.setBold(true);
    cxFilterResultPanel->setFont(bold);
    cxFilterResultPanel->setForegroundRole(QPalette::Highlight);
    cxFilterResultPanel->setWordWrap(true);
    lay->addWidget(cxFilterResultPanel);
    VGridSettings = new TFilterParamGrid(TabSheetSetting);
    VGridSettings->setObjectName(QStringLiteral("VGridSettings"));
    VGridSettings->setCaptionWidth(245);
    // The grid's focus-out events reach eventFilter, which runs the delayed check of required
    // parameters.
    VGridSettings->installEventFilter(this);
    lay->addWidget(VGridSettings, 1);
}

TFormBaseReportPattern::~TFormBaseReportPattern() = default;

QString TFormBaseReportPattern::ValuesFile()
{
    TpdReportInfo *info = GetReportInfo();
    return GetFormSettingsFile(info ? info->FormName() : QString()) + QStringLiteral("/Settings.list");
}

void TFormBaseReportPattern::buildParams()
{
    // Without the file the parameter list is empty; the other methods test Count() for this case
    // and then let the report run without checks.
    const QString file = ReportFilePath(Files().File(QStringLiteral(".info")));
    // The list is the window's alone: the session may close first.
    m_params.SetList(StoreFileExists(file)
                         ? TpdListTxt::CreateFromFile<TpdReportInfoLineList>(nullptr, &TpdReportInfoLine::staticMetaObject, file)
                         : new TpdReportInfoLineList(nullptr),
                     true);
    TFilterHandlers h;
    // Required parameters are checked with a message only while the focus is in the grid or one of
    // its editors. A change reported at another time just marks the data as changed and updates
    // the panel.
    h.OnChange = [this] {
        MarkChanged();
        if (VGridSettings->hasFocus() || VGridSettings->isAncestorOf(QApplication::focusWidget()))
            CheckRequiredParams(true);
        refreshFilterPanel();
    };
    h.OnRefButton = [this](int i) {
        // The text typed so far is read before CommitEditor, while an open editor can still be
        // asked for it; without an editor the row's own text is used.
        const QString typed = VGridSettings->activeEditor() ? VGridSettings->editorText() : VGridSettings->Text(i);
        VGridSettings->CommitEditor();
        if (ChooseParamRef(m_params, *VGridSettings, i, ExpandFilterTemplate(m_params.Param(i)->Filter(), typed, m_params, *VGridSettings),
                           5, QStringLiteral("ПУСТО"))) {
            MarkChanged();
            refreshFilterPanel();
        }
    };
    h.OnMultiButton = [this](int i, int Button) {
        const QString typed = VGridSettings->activeEditor() ? VGridSettings->editorText() : VGridSettings->Text(i);
        VGridSettings->CommitEditor();
        // Button 0 opens with the filter expanded by the typed text and the other rows' values;
        // other buttons get the parameter's filter as written.
        const QString filter = Button == 0 ? ExpandFilterTemplate(m_params.Param(i)->Filter(), typed, m_params, *VGridSettings)
                                           : m_params.Param(i)->Filter();
        if (ChooseParamMulti(m_params, *VGridSettings, i, Button, filter)) {
            MarkChanged();
            refreshFilterPanel();
        }
    };
    h.OnFileButton = [this](int i) {
        const QString file = Ui().chooseOpenFile(QString(), QString(), QString());
        // An empty name means that no file was chosen, and the row keeps its value.
        if (!file.isEmpty()) {
            VGridSettings->SetText(i, file);
            MarkChanged();
        }
    };
    VGridSettings->Build(m_params, h, rowStyle(), categoryStyle());
    // The rows must exist before the saved values can be put into them. m_loaded is set last, so
    // after a failed load FormClose does not overwrite the user's file with a half-filled grid.
    LoadParamValues(ValuesFile(), m_params, *VGridSettings, TParamForm::Grid);
    m_loaded = true;
}

void TFormBaseReportPattern::PrepareReport()
{
    // The grid is built on the first call only; later calls keep the values the user has entered.
    // Without report info the call aborts before m_built is set, so a later call can still build.
    if (!m_built) {
        if (!GetReportInfo())
            raiseAbort();
        m_built = true;
        buildParams();
    }
    TFormBaseReportPatternInt::PrepareReport();
    if (m_params.Count() > 0) {
        // A silent check: no message is asked for when the page has just opened.
        CheckRequiredParams(false);
        VGridSettings->setFocus();
    } else if (isVisible()) {
        // Nothing to set: the first output page opens and the report runs.
        PageControl->setTabVisible(PageControl->indexOf(TabSheetSetting), false);
    }
    refreshFilterPanel();
}

void TFormBaseReportPattern::refreshFilterPanel() { cxFilterResultPanel->setText(VGridSettings->Caption()); }

bool TFormBaseReportPattern::CheckRequiredParams(bool ShowMessage)
{
    if (m_params.Count() == 0)
        return true;
    // Marking the rows changes them and focusing one moves the focus: the
    // checks those run meanwhile say nothing twice.
    const bool quiet = m_checking;
    m_checking = true;
    // Counts calls that ask for a message, including nested ones that stay silent; the delayed
    // check in eventFilter compares this number.
    if (ShowMessage)
        ++m_checks;
    const bool ok = VGridSettings->CheckRequired(errorStyle(), ShowMessage && !quiet);
    m_checking = quiet;
    return ok;
}

// The editor page's compile command calls this too, so a script tried there sees the same
// parameters.
void TFormBaseReportPattern::AddSystemVariables(TfsScript &Script)
{
    TFormBaseReportPatternInt::AddSystemVariables(Script);
    if (m_params.Count() > 0)
        AddParamScriptVariables(Script, m_params, *VGridSettings, TParamForm::Grid);
}

void TFormBaseReportPattern::SetPrintVariables()
{
    TFormBaseReportPatternInt::SetPrintVariables();
    for (int i = 0; i < m_params.Count(); ++i) {
        if (m_params.Kind(i) == pkCategory)
            continue;
        const QString name = QStringLiteral("PARAM_") + m_params.Param(i)->NameEng();
        const QVariant value = ParamScriptValue(m_params, *VGridSettings, TParamForm::Grid, i);
        // Typed values, never expression text: a quote in a value prints as typed.
        if (value.typeId() == QMetaType::QVariantList) {
            const QVariantList items = value.toList();
            for (int k = 0; k < items.size(); ++k)
                frReport->setValueVariable(kParamsCategory, name + QString::number(k), items.at(k).toString());
        } else {
            frReport->setValueVariable(kParamsCategory, name, VGridSettings->Text(i));
        }
    }
    // The engine asks for "param_<NameEng>" (letter case as written) by the rows' values.
    BindReport(frReport.get());
    // The resolver in place after BindReport is kept and answers the names that match no
    // parameter.
    TfrxReport::ValueResolver base = frReport->valueResolver();
    // The grid is read when the engine asks, not when the resolver is set, so the current text is
    // returned. For NameEng "Dept" the name "param_Dept" matches, while "param_DEPT" goes on to
    // base.
    frReport->setValueResolver([this, base](const QString &Name, QVariant &Value) {
        if (Name.startsWith(kEngineParam)) {
            const QString eng = Name.mid(kEngineParam.size());
            for (int i = 0; i < m_params.Count(); ++i) {
                if (m_params.Kind(i) != pkCategory && m_params.Param(i)->NameEng() == eng) {
                    Value = VGridSettings->Text(i);
                    return true;
                }
            }
        }
        return base ? base(Name, Value) : false;
    });
}

void TFormBaseReportPattern::FillArchiveRecord(TpdReports *Record)
{
    QString filters;
    QStringList info[3];
    for (int i = 0; i < m_params.Count(); ++i) {
        if (m_params.Kind(i) == pkCategory)
            continue;
        const QString value = VGridSettings->Text(i);
        if (value.isEmpty())
            continue;
        auto *line = qobject_cast<TpdReportInfoLine *>(m_params.Param(i));
        // Index 1 to 3 sends the value to that Info field, anything else to the filter text. With
        // "Отдел" = 5 at index 0 in the first row and "Год" = 2020 at index 2, the filter text is
        // "Отдел: 5" and Info2 is "2020". Several values for one field are joined by a space.
        const int num = line ? line->InfoNum()->ValueIndex() : 0;
        if (num >= 1 && num <= 3) {
            info[num - 1] << value;
        } else {
            if (i > 0)
                filters += QStringLiteral("  ");
            filters += m_params.Param(i)->Name() + QStringLiteral(": ") + value;
        }
    }
    Record->SetFilters(filters);
    Record->SetInfo1(info[0].join(QLatin1Char(' ')));
    Record->SetInfo2(info[1].join(QLatin1Char(' ')));
    Record->SetInfo3(info[2].join(QLatin1Char(' ')));
}

void TFormBaseReportPattern::FormClose()
{
    if (m_loaded) {
        // Takes in a value still being typed before the grid is written out.
        VGridSettings->CommitEditor();
        SaveParamValues(ValuesFile(), m_params, *VGridSettings, TParamForm::Grid);
    }
    TFormBaseReportPatternInt::FormClose();
}

bool TFormBaseReportPattern::PageChanging(int From, int To)
{
    (void)From;
    (void)To;
    if (m_params.Count() == 0)
        return true;
    // The commit comes first, so that text still in the editor counts as a value in the check.
    VGridSettings->CommitEditor();
    refreshFilterPanel();
    return CheckRequiredParams(true);
}

bool TFormBaseReportPattern::eventFilter(QObject *Watched, QEvent *Event)
{
    // Leaving the grid for another control of the page: checked once the
    // focus has settled, unless a page change checked meanwhile.
    if (Watched == VGridSettings && Event->type() == QEvent::FocusOut && m_params.Count() > 0) {
        const int serial = m_checks;
        // If m_checks was 4 when the focus left and a page change has checked since, it is 5 now
        // and the timer does nothing. With this as context the call is dropped when the window is
        // destroyed first.
        QTimer::singleShot(0, this, [this, serial] {
            // Opening a cell editor also takes the focus from the grid itself; that counts as
            // staying inside, so no check runs.
            if (serial == m_checks && PageControl->currentWidget() == TabSheetSetting
                && !VGridSettings->isAncestorOf(QApplication::focusWidget()) && QApplication::focusWidget() != VGridSettings)
                CheckRequiredParams(true);
        });
    }
    return TFormBaseReportPatternInt::eventFilter(Watched, Event);
}
