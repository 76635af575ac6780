/*
 * Shows the debt-control records of a period in a grid, optionally narrowed to one organisation
 * and to open records. The constructor declares fields and columns in pairs through AddColumn,
 * which a derived window can call again to widen the table. RefreshData reads the controls and
 * OrgID directly, replaces ReportList and reopens FDataset on it, while GetTitleMacro supplies the
 * period for the title.
 */
#include "fin_rep_money_control.h"
#include "conventions.h"
#include "fin_rep_controls.h"
#include "form_group_tree.h"
#include "form_services.h"
#include "fw_dm_object.h"
#include "fw_pd_list_dataset.h"
#include "grid_editors.h"
#include "grid_view.h"
#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
} // namespace

TFormFinRepMoneyControl::TFormFinRepMoneyControl(QWidget *AOwner, const QString &Section)
    : TFormBaseReport(AOwner, Section)
{
    setWindowTitle(S("Таблица баланса"));
    auto *lay = new QFormLayout(TabSheetSetting);
    // Both date edits are created by this call; the connections below and the date getters depend
    // on it.
    lay->addRow(S("Период     С"), finrep::periodRow(TabSheetSetting, edDatBeg, edDatEnd, S("по")));
    edOrg = finrep::picker(TabSheetSetting, "edOrg");
    lay->addRow(S("Организация"), edOrg);
    cbOnlyOpen = new QCheckBox(S("Только незакрытые"), TabSheetSetting);
    cbOnlyOpen->setObjectName(S("cbOnlyOpen"));
    lay->addRow(QString(), cbOnlyOpen);

    connect(edOrg, &GridButtonEdit::buttonClicked, this, [this](int) { RunGuarded([this] { ChooseOrg(); }); });
    for (GridDateEdit *e : {edDatBeg, edDatEnd})
        connect(e->lineEdit(), &QLineEdit::textChanged, this, [this] { MarkChanged(); });
    connect(cbOnlyOpen, &QCheckBox::toggled, this, [this] { MarkChanged(); });

    GridColumnSet *cols = DBGrid->columns();
    AddColumn("FlowProcessIn.Name", "Тип документа", 150, FieldType::String);
    AddColumn("Org.Name", "Организация", 180, FieldType::String);
    AddColumn("Contract.ContractInfo", "Договор", 160, FieldType::String);
    AddColumn("DatInvoice", "Дата счёта", 80, FieldType::DateTime);
    AddColumn("DatOpl", "Дата оплаты", 80, FieldType::DateTime);
    AddColumn("NumDoc", "Номер", 70, FieldType::String);
    AddColumn("Currency.Kod", "Валюта", 50, FieldType::String);
    AddColumn("PsumAccount", "Сумма", 90, FieldType::Float);
    AddColumn("PsumOpl", "Сумма оплаты", 90, FieldType::Float);
    AddColumn("PsumProfOst", "Сумма по проформе", 90, FieldType::Float);
    // The band is added before its columns because they need its index. SaldoBand keeps that index
    // so that derived constructors can add columns under the same heading.
    GridBand saldo;
    saldo.caption = S("Сальдо");
    SaldoBand = cols->addBand(saldo);
    AddColumn("SaldoDCur", "Д-т", 90, FieldType::Float, SaldoBand);
    AddColumn("SaldoKCur", "К-т", 90, FieldType::Float, SaldoBand);
    AddColumn("Info", "Примечание", 150, FieldType::String);
    cols->setShowBands(true);
    // The bracketed names are the ones GetTitleMacro answers, so renaming one means changing both
    // places.
    DefaultTitle = S("Таблица баланса с [DatBeg] по [DatEnd]");
    SetTitle(DefaultTitle);
    resize(900, 520);
}

// Declares the dataset field and its column together, which keeps the two names equal. The column
// name loses the dots: Contract.ContractInfo becomes colContractContractInfo.
void TFormFinRepMoneyControl::AddColumn(const char *Field, const char *Caption, int Width, FieldType Type, int Band)
{
    FDataset->AddField(S(Field), Type);
    GridColumn col;
    col.fieldName = S(Field);
    col.name = S("col") + QString::fromLatin1(Field).remove(QLatin1Char('.'));
    col.caption = S(Caption);
    col.width = Width;
    col.readOnly = true;
    // The default Band of -1 leaves the column's band index untouched; 0 is already a real band.
    if (Band >= 0)
        col.bandIndex = Band;
    DBGrid->columns()->addColumn(col);
}

TDateTime TFormFinRepMoneyControl::GetDateFrom() const { return finrep::dateOf(edDatBeg); }
TDateTime TFormFinRepMoneyControl::GetDateTo() const { return finrep::dateOf(edDatEnd); }

bool TFormFinRepMoneyControl::CheckSettings()
{
    // The result of the period check decides, so a refused period keeps the user on the settings.
    return CheckPeriod(GetDateFrom(), GetDateTo());
}

void TFormFinRepMoneyControl::RefreshData()
{
    if (RunMode != 0) {
        TFormBaseReport::RefreshData();
        return;
    }
    if (FDataset->Active())
        FDataset->Close();
    // Detached first, since reset frees the list the dataset was reading.
    FDataset->SetPDList(nullptr);
    ReportList.reset();
    // OrgID is 0 until an organisation is chosen, which asks for the records of all organisations.
    ReportList.reset(TpdMoneyControlList::CreateForPeriod(GetSession(), cbOnlyOpen->isChecked(), GetDateFrom(),
                                                          GetDateTo(), OrgID));
    FDataset->SetPDList(ReportList.get());
    FDataset->Open();
}

// Letter case is ignored, and a name other than these two leaves Value as the caller passed it.
void TFormFinRepMoneyControl::GetTitleMacro(const QString &Name, QString &Value)
{
    if (Name.compare(S("DatBeg"), Qt::CaseInsensitive) == 0)
        Value = DateToStr(GetDateFrom());
    else if (Name.compare(S("DatEnd"), Qt::CaseInsensitive) == 0)
        Value = DateToStr(GetDateTo());
}

void TFormFinRepMoneyControl::ChooseOrg()
{
    // OrgID is handed over directly, so an accepted choice is already stored when MarkChanged
    // runs.
    if (finrep::choosePair(S("id;name"), 6001, OrgID, edOrg))
        MarkChanged();
}
