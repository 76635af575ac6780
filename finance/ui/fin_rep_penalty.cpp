/*
 * Prints the penalty lines of one organisation over a period, adding a required organisation to
 * the base window's period settings. Changes of organisation go through SetOrg, which keeps OrgID,
 * the edit and the value saved in the window's storage in step. FormShow brings the saved
 * organisation back, CheckSettings insists on one, and RefreshData loads and sorts the lines for
 * the printed form.
 */
#include "fin_rep_penalty.h"
#include "data_field.h"
#include "fin_rep_controls.h"
#include "form_group_tree.h"
#include "form_services.h"
#include "frx_report.h"
#include "fw_dm_object.h"
#include "fw_pd_list_dataset.h"
#include "grid_editors.h"
#include "report_print_ids.h"
#include "sprstd_pd_org.h"
#include "ui_service.h"
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
// SetOrg writes under this key and FormShow reads it; the doubled backslash is a single one in the
// key.
const char *const kOrgKey = "Config\\OrgID";

// The line, its penalty document and the paying money document, as the printed form reads them.
const std::pair<const char *, FieldType> kFields[] = {
    {"ID", FieldType::LargeInt}, {"Org.Name", FieldType::String},
    {"Currency.Kod", FieldType::String}, {"Contract.NumContract", FieldType::String},
    {"DocFine.Num", FieldType::Float}, {"DocFine.NumInvoice", FieldType::String},
    {"DocFine.DatInvoice", FieldType::DateTime}, {"DocFine.PsumInvoice", FieldType::Float},
    {"DocFine.Fine", FieldType::Float}, {"DocFine.FineDat", FieldType::DateTime},
    {"DocFine.FineMax", FieldType::Float}, {"DocFine.PsumOpl", FieldType::Float},
    {"DatFineBeg", FieldType::DateTime}, {"FineDay", FieldType::Float},
    {"PsumFine", FieldType::Float}, {"PsumFineMax", FieldType::Float},
    {"DatOpl", FieldType::DateTime}, {"PsumOpl", FieldType::Float},
    {"MoneyDocContract.MoneyDoc.Num", FieldType::Float}, {"MoneyDocContract.MoneyDoc.Dat", FieldType::DateTime}};
} // namespace

TFormFinRepPenalty::TFormFinRepPenalty(QWidget *AOwner, const QString &Section)
    : TFormBaseReportPeriodDat(AOwner, Section)
{
    setWindowTitle(S("Cверка пени"));
    auto *box = new QGroupBox(S("Организация"), TabSheetSetting);
    auto *bl = new QVBoxLayout(box);
    edOrg = finrep::picker(box, "edOrg");
    edOrg->setMinimumWidth(320);
    bl->addWidget(edOrg);
    // The cast relies on the base window having given the settings page a QVBoxLayout. Index 1
    // puts the box right after the first item of that layout.
    static_cast<QVBoxLayout *>(TabSheetSetting->layout())->insertWidget(1, box);
    connect(edOrg, &GridButtonEdit::buttonClicked, this, [this](int) { RunGuarded([this] { ChooseOrg(); }); });
    finrep::clearOnDelete(edOrg, [this] { SetOrg(0); });
    for (const auto &[f, t] : kFields)
        FDataset->AddField(S(f), t);
    resize(640, 420);
}

void TFormFinRepPenalty::FormShow()
{
    if (!m_bound) {
        m_bound = true;
        if (!TemplateLoaded)
            LoadDefaultTemplate();
        LoadShippedPrintTemplate(this, frReport.get());
        // Added only if the report has no source of that name yet, so that it is not registered
        // twice.
        if (!frReport->dataSource(frDBDataSet->name()))
            frReport->addDataSource(frDBDataSet);
    }
    TFormBaseReportPeriodDat::FormShow();
    // The window's storage exists once the base has shown it.
    if (!m_orgRead && Storage()) {
        // The flag is set only when the storage is there, so a show without it leaves the reading
        // to a later one.
        m_orgRead = true;
        // The default of 0 means nothing was saved, and the edit then stays empty.
        if (const TObjectID kept = Storage()->Value(S(kOrgKey), 0).toLongLong())
            SetOrg(kept);
    }
}

bool TFormFinRepPenalty::CheckSettings()
{
    // The organisation is checked before the period, so the user gets one refusal at a time.
    if (OrgID == 0) {
        Ui().message(S("Организация не была заполнена."), UiMessageKind::Error, S("Ошибка"));
        return false;
    }
    return TFormBaseReportPeriodDat::CheckSettings();
}

void TFormFinRepPenalty::RefreshData()
{
    if (RunMode != 0) {
        TFormBaseReportPeriodDat::RefreshData();
        return;
    }
    if (FDataset->Active())
        FDataset->Close();
    // The old list is detached before it is freed.
    FDataset->SetPDList(nullptr);
    ReportList.reset();
    TpdFinMoneyFineLineList *lines =
        TpdFinMoneyFineLineList::CreateByOrgPeriod(GetSession(), OrgID, GetDateTo(), GetDateFrom());
    // ReportList takes ownership before the sort, so the list is freed even if Sort throws.
    ReportList.reset(lines);
    // Orders the lines by invoice date and, within one date, by payment date, before the dataset
    // opens on them.
    lines->Sort(S("DocFine.DatInvoice;MoneyDocContract.MoneyDoc.Dat"));
    FDataset->SetPDList(lines);
    FDataset->Open();
}

void TFormFinRepPenalty::ChooseOrg()
{
    // A copy is passed because SetOrg is the one to assign OrgID, together with the edit and the
    // storage.
    TObjectID id = OrgID;
    if (finrep::choosePair(S("id;name"), 6001, id, edOrg))
        SetOrg(id);
}

void TFormFinRepPenalty::SetOrg(TObjectID ID)
{
    TpdOrg org(GetSession());
    if (ID != 0)
        org.Load(ID);
    // An identifier is kept only if the record has one after loading; otherwise OrgID becomes 0,
    // the edit is emptied and 0 is saved.
    OrgID = org.HasID() ? org.GetID() : 0;
    edOrg->lineEdit()->setText(OrgID != 0 ? org.Name() : QString());
    // There may be no storage before the base class has shown the window, and then nothing is
    // saved.
    if (Storage())
        Storage()->SetValue(S(kOrgKey), QVariant::fromValue<qint64>(OrgID));
    MarkChanged();
}
