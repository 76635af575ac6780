/*
 * Collects a period and a currency and hands them to the report script and the print template. The
 * currency is picked from a book or typed as a code, and both ways end in CurrencyID, which
 * CheckSettings tests and the script receives; the template gets the shown code instead. The dates
 * are read from the edits whenever they are asked for, so no copies can go stale. Changes to the
 * settings are reported through MarkChanged. The registration of this window and its related
 * report windows closes the code.
 */
#include "fin_rep_fin_report.h"
#include "conventions.h"
#include "fin_rep_controls.h"
#include "fin_rep_fin_report_reestr.h"
#include "fin_rep_kassir_doc_old.h"
#include "fin_rep_money_control_oper_balance.h"
#include "fin_rep_money_line2_org.h"
#include "fin_rep_penalty.h"
#include "flow_base_report.h"
#include "form_group_tree.h"
#include "form_registry.h"
#include "frx_report.h"
#include "fs_script.h"
#include "fw_dm_object.h"
#include "grid_editors.h"
#include "report_print_ids.h"
#include "sprstd_pd_currency.h"
#include "ui_service.h"
#include <QFormLayout>
#include <QLineEdit>

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
} // namespace

TFormFinRepFinReport::TFormFinRepFinReport(QWidget *AOwner, const QString &Section)
    : TFormBaseReportFast(AOwner, Section)
{
    setWindowTitle(S("Финансовый отчет"));
    auto *lay = new QFormLayout(TabSheetSetting);
    lay->addRow(S("Период     С"), finrep::periodRow(TabSheetSetting, edDatBeg, edDatEnd, S("По")));
    edCurrency = finrep::picker(TabSheetSetting, "edCurrency");
    // picker makes its edit read-only; here a code may also be typed, and CurrencyExit looks it up
    // when editing ends.
    edCurrency->lineEdit()->setReadOnly(false);
    lay->addRow(S("Валюта документа"), edCurrency);

    connect(edCurrency, &GridButtonEdit::buttonClicked, this,
            [this](int) { RunGuarded([this] { ChooseCurrency(); }); });
    connect(edCurrency->lineEdit(), &QLineEdit::editingFinished, this,
            [this] { RunGuarded([this] { CurrencyExit(); }); });
    // textEdited comes from typing and not from setText, so ChooseCurrency and CurrencyExit call
    // MarkChanged themselves. The dates use textChanged, which also covers values set by code.
    connect(edCurrency->lineEdit(), &QLineEdit::textEdited, this, [this] { MarkChanged(); });
    for (GridDateEdit *e : {edDatBeg, edDatEnd})
        connect(e->lineEdit(), &QLineEdit::textChanged, this, [this] { MarkChanged(); });
    resize(640, 420);
}

TDateTime TFormFinRepFinReport::GetDateFrom() const { return finrep::dateOf(edDatBeg); }
TDateTime TFormFinRepFinReport::GetDateTo() const { return finrep::dateOf(edDatEnd); }

void TFormFinRepFinReport::FormShow()
{
    TFormBaseReportFast::FormShow();
    // FormShow can run again for the same window; the flag keeps the resolver from being chained a
    // second time.
    if (!m_bound) {
        m_bound = true;
        ChainPrintResolver(frReport.get(),
                           [this](const QString &Name, QVariant &Value) { return ResolveVariable(Name, Value); });
    }
}

bool TFormFinRepFinReport::CheckSettings()
{
    // dateOf gives 0 for an edit without a date, and CurrencyID is 0 until a currency is found, so
    // these tests catch each empty field.
    if (GetDateFrom() <= 0 || GetDateTo() <= 0 || CurrencyID == 0) {
        Ui().message(S("Не все поля заполнены"), UiMessageKind::Warning);
        return false;
    }
    return true;
}

void TFormFinRepFinReport::AddScriptVariables(TfsScript &Script)
{
    // The values travel as text: identifier 5 arrives as "5", and a date as dateText formats it.
    Script.addVariable(S("CurrencyID"), S("String"), QString::number(CurrencyID));
    Script.addVariable(S("DatBeg"), S("String"), finrep::dateText(edDatBeg));
    Script.addVariable(S("DatEnd"), S("String"), finrep::dateText(edDatEnd));
}

bool TFormFinRepFinReport::ResolveVariable(const QString &Name, QVariant &Value) const
{
    // For a name not listed Value stays untouched, and false leaves it to the report's own
    // variables.
    if (Name == QLatin1String("DatBeg"))
        Value = finrep::dateText(edDatBeg);
    else if (Name == QLatin1String("DatEnd"))
        Value = finrep::dateText(edDatEnd);
    else if (Name == QLatin1String("Currency"))
        Value = edCurrency->lineEdit()->text();
    else
        return false;
    return true;
}

void TFormFinRepFinReport::ChooseCurrency()
{
    // A cancelled choice changes neither the currency nor the edit, so nothing is marked.
    if (finrep::choosePair(S("id;kod"), 6009, CurrencyID, edCurrency))
        MarkChanged();
}

void TFormFinRepFinReport::CurrencyExit()
{
    const QString kod = edCurrency->lineEdit()->text().trimmed();
    // An empty text skips the lookup and falls into the clearing branch, as does a code that
    // yields no object or one without an identifier. The edit and CurrencyID are thus set or
    // cleared together.
    std::unique_ptr<TpdCurrency> found(kod.isEmpty() ? nullptr : TpdCurrency::CreateByKod(GetSession(), kod));
    if (found && found->HasID()) {
        CurrencyID = found->GetID();
        // Shows the code as the currency itself holds it, which may differ from what was typed.
        edCurrency->lineEdit()->setText(found->Kod());
    } else {
        CurrencyID = 0;
        edCurrency->lineEdit()->clear();
    }
    MarkChanged();
}

void registerFinReportWindows()
{
    RegisterFormClass(TFormClassOf<TFormFinRepFinReport>(), S("Финансовый отчет"));
    // The register inherits from the financial report but is a window class of its own, so it is
    // registered separately.
    RegisterFormClass(TFormClassOf<TFormFinRepFinReportReestr>(), QString());
    RegisterFormClass(TFormClassOf<TFormFinRepMoneyLine2Org>(), QString());
    RegisterFormClass(TFormClassOf<TFormRepFinMoneyControlOperBalance>(), QString());
    RegisterFormClass(TFormClassOf<TFormFinRepPenalty>(), QString());
    RegisterReportForm(TFormClassOf<TFormFinRepKassirDocOld>(), S("Кассовый ордер"));
}
