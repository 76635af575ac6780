/*
 * Gathers the settings of a balance report on one tab and passes them to the report script as
 * variables. Choosers store a record's ID in a member and its text in the editor, and changes to
 * the settings call MarkChanged. FormShow fills the defaults once, PageChanging checks period and
 * currency on leaving the settings tab, and AddSystemVariables reads the controls and the stored
 * IDs.
 */
#include "fin_rep_balance_int.h"
#include "fin_rep_controls.h"
#include "form_group_tree.h"
#include "form_services.h"
#include "fs_script.h"
#include "fw_dm_object.h"
#include "grid_editors.h"
#include "refbooks_constants.h"
#include "sprstd_filter_frames.h"
#include "sprstd_pd_currency.h"
#include "ui_service.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
} // namespace

TFormFinBalanceRepInt::TFormFinBalanceRepInt(QWidget *AOwner, const QString &Section)
    : TFormBaseReportPatternInt(AOwner, Section)
{
    setWindowTitle(S("Балансовый отчет"));
    auto *lay = SettingsLayout = new QFormLayout(TabSheetSetting);
    lay->addRow(S("С"), finrep::periodRow(TabSheetSetting, edDatBeg, edDatEnd, S("По")));
    edCurrency = finrep::picker(TabSheetSetting, "edCurrency");
    lay->addRow(S("Вал."), edCurrency);
    edTask = finrep::picker(TabSheetSetting, "edTask");
    lay->addRow(S("По задаче"), edTask);
    edOrgTree = finrep::picker(TabSheetSetting, "edOrgTree");
    edOrgTree->lineEdit()->setReadOnly(false);
    lay->addRow(S("По группе организаций"), edOrgTree);
    edOwner = finrep::picker(TabSheetSetting, "edOwner");
    // The owner is passed to the script as text, so it may be typed as well as chosen.
    edOwner->lineEdit()->setReadOnly(false);
    lay->addRow(S("Владелец"), edOwner);
    cbDebtor = new QCheckBox(S("Вывести только должников"), TabSheetSetting);
    cbDebtor->setObjectName(S("cbDebtor"));
    lay->addRow(QString(), cbDebtor);
    aX = finrep::hiddenTypeX(this, lay, cbTypeX, lbTypeX);
    OrgFilter = new TFrameOrgFilter(TabSheetSetting);
    OrgFilter->setObjectName(S("OrgFilter"));
    lay->addRow(OrgFilter);

    connect(edCurrency, &GridButtonEdit::buttonClicked, this, [this](int) { RunGuarded([this] { ChooseCurrency(); }); });
    connect(edTask, &GridButtonEdit::buttonClicked, this, [this](int) { RunGuarded([this] { ChooseTask(); }); });
    connect(edOrgTree, &GridButtonEdit::buttonClicked, this, [this](int) { RunGuarded([this] { ChooseOrgTree(); }); });
    connect(edOwner, &GridButtonEdit::buttonClicked, this, [this](int) { RunGuarded([this] { ChooseOwner(); }); });
    // textEdited reports typing only, not text set by the chooser. Emptying the field drops the
    // chosen group by setting its ID to 0.
    connect(edOrgTree->lineEdit(), &QLineEdit::textEdited, this, [this](const QString &Text) {
        if (Text.isEmpty())
            OrgTreeID = 0;
        MarkChanged();
    });
    // The frame's own handler is detached because AddOrganisations calls pmInsertClick itself
    // after setting the tree node; with both connected, one click would run the insert twice.
    disconnect(OrgFilter->pmInsert, nullptr, OrgFilter, nullptr);
    connect(OrgFilter->pmInsert, &QAction::triggered, this, [this] { RunGuarded([this] { AddOrganisations(); }); });
    connect(OrgFilter->pmDel, &QAction::triggered, this, [this] { MarkChanged(); });
    // textChanged also reports dates set by code, which textEdited would miss.
    for (GridDateEdit *e : {edDatBeg, edDatEnd})
        connect(e->lineEdit(), &QLineEdit::textChanged, this, [this] { MarkChanged(); });
    connect(edOwner->lineEdit(), &QLineEdit::textEdited, this, [this] { MarkChanged(); });
    connect(cbTypeX, &QComboBox::currentIndexChanged, this, [this] { MarkChanged(); });
    connect(cbDebtor, &QCheckBox::toggled, this, [this] { MarkChanged(); });
}

TDateTime TFormFinBalanceRepInt::GetDateFrom() const { return finrep::dateOf(edDatBeg); }
TDateTime TFormFinBalanceRepInt::GetDateTo() const { return finrep::dateOf(edDatEnd); }

void TFormFinBalanceRepInt::FormShow()
{
    // The defaults are loaded on the first show only, so showing the form again keeps the period
    // and currency the user has set.
    if (!m_bound) {
        m_bound = true;
        CurrencyID = finrep::showWorkDefaults(GetSession(), edDatBeg, edDatEnd, edCurrency);
    }
    TFormBaseReportPatternInt::FormShow();
}

// Only leaving the settings tab is checked; returning false refuses the move. The period comes
// first, so the currency message appears only once the period has passed.
bool TFormFinBalanceRepInt::PageChanging(int From, int To)
{
    (void)To;
    if (From != PageControl->indexOf(TabSheetSetting))
        return true;
    if (!CheckPeriod(GetDateFrom(), GetDateTo()))
        return false;
    if (CurrencyID == 0) {
        Ui().message(S("Не выбрана валюта отчета."), UiMessageKind::Error, S("Ошибка"));
        return false;
    }
    return true;
}

void TFormFinBalanceRepInt::AddSystemVariables(TfsScript &Script)
{
    Script.addVariable(S("DatBeg"), S("TDateTime"), GetDateFrom());
    Script.addVariable(S("DatEnd"), S("TDateTime"), GetDateTo());
    // IDs travel as decimal text, so a cleared organisation group reaches the script as "0" and
    // not as an empty string.
    Script.addVariable(S("CurrencyId"), S("string"), QString::number(CurrencyID));
    Script.addVariable(S("CurrencyKod"), S("string"), edCurrency->lineEdit()->text());
    Script.addVariable(S("TaskID"), S("string"), QString::number(TaskID));
    Script.addVariable(S("OrgTreeID"), S("string"), QString::number(OrgTreeID));
    Script.addVariable(S("Owner"), S("string"), edOwner->lineEdit()->text().trimmed());
    // Built from the chosen records' identifiers: no typed text in it.
    Script.addVariable(S("OrgID"), S("string"), OrgFilter->GetIDList());
    Script.addVariable(S("TypeX"), S("integer"), cbTypeX->currentIndex());
    Script.addVariable(S("Debtor"), S("boolean"), cbDebtor->isChecked());
}

void TFormFinBalanceRepInt::ChooseCurrency()
{
    // A cancelled choice returns false and leaves the report unmarked. On success the ID and the
    // code shown in the editor change together, which keeps CurrencyId and CurrencyKod in step for
    // the script.
    if (!finrep::choosePair(S("id;kod"), 6009, CurrencyID, edCurrency))
        return;
    MarkChanged();
}

// The refresh is left out while the settings tab is open, since the period and currency are
// checked only when that tab is left.
void TFormFinBalanceRepInt::ChooseTask()
{
    if (!finrep::choosePair(S("ID;name"), 19003, TaskID, edTask))
        return;
    MarkChanged();
    // A chosen task shows at once.
    if (PageControl->currentWidget() != TabSheetSetting)
        Refresh();
}

void TFormFinBalanceRepInt::ChooseOrgTree()
{
    if (!finrep::choosePair(S("ID;Name"), 6004, OrgTreeID, edOrgTree))
        return;
    MarkChanged();
}

void TFormFinBalanceRepInt::ChooseOwner()
{
    if (finrep::chooseOwner(edOwner))
        MarkChanged();
}

// The chosen group is handed to the frame before its insert runs, so the insert works with the
// current OrgTreeID. The report is marked changed even if the list ends up the same.
void TFormFinBalanceRepInt::AddOrganisations()
{
    OrgFilter->TreeNodeID = OrgTreeID;
    OrgFilter->pmInsertClick();
    MarkChanged();
}
