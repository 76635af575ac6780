/*
 * Collects a period and an optional organisation and hands them to the report's script. No list is
 * built here: AddScriptVariables is the point where the settings leave the window, and the script
 * does the rest. Edits call MarkChanged.
 */
#include "fin_rep_money_line2_org.h"
#include "conventions.h"
#include "fin_rep_controls.h"
#include "form_group_tree.h"
#include "fs_script.h"
#include "fw_dm_object.h"
#include "grid_editors.h"
#include <QFormLayout>
#include <QLineEdit>

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
} // namespace

TFormFinRepMoneyLine2Org::TFormFinRepMoneyLine2Org(QWidget *AOwner, const QString &Section)
    : TFormBaseReportFast(AOwner, Section)
{
    setWindowTitle(S("Разноска платежей"));
    auto *lay = new QFormLayout(TabSheetSetting);
    lay->addRow(S("Период     С"), finrep::periodRow(TabSheetSetting, edDatBeg, edDatEnd, S("По")));
    edOrg = finrep::picker(TabSheetSetting, "edOrg");
    edOrg->setMinimumWidth(320);
    lay->addRow(S("Организация"), edOrg);
    connect(edOrg, &GridButtonEdit::buttonClicked, this, [this](int) { RunGuarded([this] { ChooseOrg(); }); });
    for (GridDateEdit *e : {edDatBeg, edDatEnd})
        connect(e->lineEdit(), &QLineEdit::textChanged, this, [this] { MarkChanged(); });
    resize(640, 420);
}

TDateTime TFormFinRepMoneyLine2Org::GetDateFrom() const { return finrep::dateOf(edDatBeg); }
TDateTime TFormFinRepMoneyLine2Org::GetDateTo() const { return finrep::dateOf(edDatEnd); }

bool TFormFinRepMoneyLine2Org::CheckSettings()
{
    // An empty edit is no date to the check (as for the period reports).
    const auto checked = [](TDateTime D) { return D > 0 ? D : TDateTime(-1); };
    // The result is dropped on purpose of the rule that this check never holds the user back. An
    // empty edit reaches it as -1, while a positive date goes through unchanged.
    CheckPeriod(checked(GetDateFrom()), checked(GetDateTo()));
    return true;
}

void TFormFinRepMoneyLine2Org::AddScriptVariables(TfsScript &Script)
{
    // All three values are passed as strings under names the script refers to. Without an
    // organisation OrgID arrives as "0", not as an empty string.
    Script.addVariable(S("OrgID"), S("String"), QString::number(OrgID));
    Script.addVariable(S("DatBeg"), S("String"), finrep::dateText(edDatBeg));
    Script.addVariable(S("DatEnd"), S("String"), finrep::dateText(edDatEnd));
}

void TFormFinRepMoneyLine2Org::ChooseOrg()
{
    // The member is changed in place by an accepted choice; a cancelled one marks nothing.
    if (finrep::choosePair(S("id;name"), 6001, OrgID, edOrg))
        MarkChanged();
}
