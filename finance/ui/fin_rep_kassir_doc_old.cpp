/*
 * Prints one cashier report as the master data and its money documents as the detail.
 * FillPrintList loads the report first and then the documents that belong to it; Report and
 * ResolveVariable read from the loaded list. DocsDataset works on a bare pointer to the list that
 * Docs owns, so it is closed and detached before that list is replaced or destroyed. FormShow ties
 * both datasets and the resolver to the template once.
 */
#include "fin_rep_kassir_doc_old.h"
#include "data_field.h"
#include "dataset_model.h"
#include "frx_dataset.h"
#include "frx_report.h"
#include "fw_dm_object.h"
#include "fin_rep_controls.h"
#include "fw_pd_list_dataset.h"
#include "report_print_ids.h"
#include "sprstd_pd_currency.h"
#include "sprstd_pd_people.h"

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
const std::pair<const char *, FieldType> kReportFields[] = {
    {"ID", FieldType::LargeInt}, {"Num", FieldType::Float}, {"Dat", FieldType::DateTime},
    {"DatBeg", FieldType::DateTime}, {"PsumCurrIn", FieldType::Float}, {"PsumCurrOut", FieldType::Float},
    {"Currency.Kod", FieldType::String}, {"Mol.Name", FieldType::String}};
const std::pair<const char *, FieldType> kDocFields[] = {
    {"Num", FieldType::Float}, {"Dat", FieldType::DateTime}, {"Org.Name", FieldType::String},
    {"Rem", FieldType::String}, {"PsumDoc", FieldType::Float}};
} // namespace

TFormFinRepKassirDocOld::TFormFinRepKassirDocOld(QWidget *AOwner, const QString &Section)
    : TFormBaseReport(AOwner, Section)
{
    setWindowTitle(S("Кассовая книга"));
    for (const auto &[f, t] : kReportFields)
        FDataset->AddField(S(f), t);
    DocsDataset = new TPDListDataset(this);
    for (const auto &[f, t] : kDocFields)
        DocsDataset->AddField(S(f), t);
    // Wraps the detail dataset for FormShow, which hands this model to the print source.
    m_docsModel = new TDataSetModel(DocsDataset, this);
}

TFormFinRepKassirDocOld::~TFormFinRepKassirDocOld()
{
    // Docs is destroyed right after this body, but the dataset is a child of the window and is
    // deleted later, in the QObject destructor. Detaching it here keeps it from pointing at a
    // freed list.
    if (DocsDataset->Active())
        DocsDataset->Close();
    DocsDataset->SetPDList(nullptr);
}

void TFormFinRepKassirDocOld::FillPrintList()
{
    if (DocsDataset->Active())
        DocsDataset->Close();
    // The dataset has to let go of the old list before Docs frees it.
    DocsDataset->SetPDList(nullptr);
    Docs.reset();
    const QVariantList ids = PrintCallIds(RunMode, DocIds);
    // Just the first identifier is used: a call with 12 and 15 prints 12. Without identifiers a
    // null value is passed.
    ReportList.reset(CreatePrintList(GetSession(), GetPDListClass(), GetPDClass(), RunMode,
                                     ids.isEmpty() ? QVariant() : ids.first()));
    // Report reads ReportList, so that list must be filled by now. With no report in it, the
    // documents are requested for identifier 0.
    const TObjectID report = Report() ? Report()->GetID() : 0;
    Docs.reset(TpdFinMoneyDoc2List::CreateByKassirDoc(GetSession(), report));
    // Docs stays the owner; the dataset merely gets the pointer.
    DocsDataset->SetPDList(Docs.get());
    DocsDataset->Open();
}

TpdFinKassirDoc *TFormFinRepKassirDocOld::Report() const
{
    TPDList *list = ReportList.get();
    // The result belongs to ReportList, so it must not be kept beyond the next FillPrintList.
    return list && list->Count() > 0 ? qobject_cast<TpdFinKassirDoc *>(list->Items(0)) : nullptr;
}

bool TFormFinRepKassirDocOld::ResolveVariable(const QString &Name, QVariant &Value) const
{
    // Values come straight from the loaded report, without copies in fields. "DatBeg" is a date
    // value here, not text with a dash as in the other cash book.
    TpdFinKassirDoc *r = Report();
    if (!r)
        return false;
    if (Name == QLatin1String("Currency"))
        Value = r->Currency()->Kod();
    else if (Name == QLatin1String("PSumCurrIn"))
        Value = r->PsumCurrIn();
    else if (Name == QLatin1String("DatEnd"))
        Value = r->Dat();
    else if (Name == QLatin1String("DatBeg"))
        Value = r->DatBeg();
    else if (Name == QLatin1String("MolName"))
        Value = r->Mol()->Name().trimmed();
    else
        return false;
    return true;
}

void TFormFinRepKassirDocOld::FormShow()
{
    // A second binding would add the detail source again, so the flag guards the whole block. It
    // runs before the base FormShow, and the name "frDBDataSetDetail" is the one by which a
    // template finds the documents.
    if (!m_bound) {
        m_bound = true;
        if (!TemplateLoaded)
            LoadDefaultTemplate();
        finrep::bindPrintSources(this, frReport.get(), frDBDataSet,
                                 std::make_shared<TfrxModelDataSource>(S("frDBDataSetDetail"), m_docsModel),
                                 [this](const QString &Name, QVariant &Value) { return ResolveVariable(Name, Value); });
    }
    TFormBaseReport::FormShow();
}
