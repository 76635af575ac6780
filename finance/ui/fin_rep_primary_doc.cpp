/*
 * Builds and prints the control of supply debts: one row per delivery or payment, with a claim sum
 * running within each enclosure. The constructor lays out the settings page and declares the grid
 * columns and dataset fields. CheckSettings insists on a report date, then RefreshData loads the
 * rows by date and contract type, and Complete drops the excluded ones, sorts the rest and fills
 * in the claims. ReportList owns the rows while FDataset only points at them, so the dataset is
 * detached before the list is replaced. FormShow puts ResolveVariable ahead of the resolver the
 * print template already had.
 */
#include "fin_rep_primary_doc.h"
#include "report_print_ids.h"
#include "fin_act_sverki.h"
#include "conventions.h"
#include "form_registry.h"
#include "form_services.h"
#include "frx_objects.h"
#include "frx_report.h"
#include "fw_dm_object.h"
#include "fw_pd_list_dataset.h"
#include "grid_editors.h"
#include "grid_view.h"
#include "sprstd_grid_helpers.h"
#include "ui_service.h"
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }

// The id of each button is its position in Items, and Sanctions() and ContractType() test these
// ids, so reordering the captions changes what they answer. Checked must be a valid position,
// because the button found for it is used without a test.
QButtonGroup *radioGroup(QWidget *Parent, QFormLayout *Layout, const char *Caption, const QStringList &Items, int Checked)
{
    auto *box = new QGroupBox(S(Caption), Parent);
    auto *lay = new QVBoxLayout(box);
    auto *group = new QButtonGroup(box);
    for (int i = 0; i < Items.size(); ++i) {
        auto *b = new QRadioButton(Items.at(i), box);
        group->addButton(b, i);
        lay->addWidget(b);
    }
    group->button(Checked)->setChecked(true);
    Layout->addRow(box);
    return group;
}
} // namespace

TFormRepPrimaryDoc::TFormRepPrimaryDoc(QWidget *AOwner, const QString &Section) : TFormBaseReport(AOwner, Section)
{
    setWindowTitle(S("Контроль задолженности по поставкам"));
    auto *lay = new QFormLayout;
    // A layout already on the page is taken to be a box layout, and the form is nested in it; on a
    // bare page the form becomes the layout itself.
    if (TabSheetSetting->layout())
        static_cast<QBoxLayout *>(TabSheetSetting->layout())->addLayout(lay);
    else
        TabSheetSetting->setLayout(lay);
    edDat = new GridDateEdit(GridEditorKind::Date, false, TabSheetSetting);
    edDat->setObjectName(S("edDat"));
    lay->addRow(S("Дата составления отчёта"), edDat);
    cbDeals = new QComboBox(TabSheetSetting);
    cbDeals->setObjectName(S("cbDeals"));
    // The order must match the Deals enum, as the index of the chosen item goes to Complete as
    // DealsIndex.
    cbDeals->addItems({S("не закрытые"), S("закрытые"), S("все")});
    cbDeals->setCurrentIndex(dlAll);
    lay->addRow(S("Сделки"), cbDeals);
    auto *org = new QWidget(TabSheetSetting);
    auto *orgLay = new QHBoxLayout(org);
    orgLay->setContentsMargins(0, 0, 0, 0);
    edOrg = new QLineEdit(org);
    edOrg->setObjectName(S("edOrg"));
    edOrg->setReadOnly(true);
    // The field is read-only, so typing cannot empty it; the event filter catches Delete there to
    // drop the organisation.
    edOrg->installEventFilter(this);
    btOrg = new QToolButton(org);
    btOrg->setText(S("…"));
    orgLay->addWidget(edOrg, 1);
    orgLay->addWidget(btOrg);
    lay->addRow(S("Организация"), org);
    rgSanctions = radioGroup(TabSheetSetting, lay, "Контроль санкций", {S("Да"), S("Нет")}, 1);
    rgContracts = radioGroup(TabSheetSetting, lay, "Фильтрация договоров",
                             {S("Все"), S("С типом организации \"Покупатели\""), S("С типом организации \"Поставщики\"")}, 0);
    connect(btOrg, &QToolButton::clicked, this, [this] {
        QVariant v;
        if (!ChooseFromRefBook(S("id;name"), v, 6001))
            return;
        const QVariantList row = v.toList();
        // Both a single row and a list of rows are accepted, and of a list the first row counts:
        // [5, A] and [[5, A], [7, B]] each give ID 5 and name A.
        const QVariantList first = row.value(0).typeId() == QMetaType::QVariantList ? row.value(0).toList() : row;
        SetOrg(first.value(0).toLongLong(), first.value(1).toString());
    });

    for (const auto &[field, caption, width] :
         {std::tuple{"OrgName", "Организация", 160}, std::tuple{"WholeInfoContract", "Договор", 160},
          std::tuple{"WholeInfoEnclosure", "Приложение", 160}, std::tuple{"DatOperation", "Дата", 80},
          std::tuple{"TypeDoc", "Тип", 80}, std::tuple{"SumDelive", "Поставлено", 90},
          std::tuple{"SumPay", "Оплачено", 90}, std::tuple{"PretenzSum", "Сумма претензии", 90},
          std::tuple{"Peni", "Пени", 80}, std::tuple{"CurrencyKod", "Вал.", 40}}) {
        DBGrid->columns()->addColumn(BookColumn(field, caption, width, true));
        // The type follows from the field name: SumDelive and SumPay match the prefix, while
        // PretenzSum and Peni do not and are named one by one. A new numeric column outside this
        // pattern would be declared as a string.
        FDataset->AddField(S(field), QLatin1String(field).startsWith(QLatin1String("Sum")) ||
                                             QLatin1String(field) == QLatin1String("PretenzSum") ||
                                             QLatin1String(field) == QLatin1String("Peni")
                                         ? FieldType::Float
                                         : (QLatin1String(field) == QLatin1String("DatOperation") ? FieldType::DateTime
                                                                                                 : FieldType::String));
    }
    // The fields from here on have no grid column and are declared on the dataset alone.
    for (const char *f : {"ContractID", "EnclosureID"})
        FDataset->AddField(S(f), FieldType::LargeInt);
    for (const char *f : {"DeliveDayRate", "RecipeDayRate"})
        FDataset->AddField(S(f), FieldType::Float);
    for (const char *f : {"DatOperationByContract", "DocDat"})
        FDataset->AddField(S(f), FieldType::DateTime);
    for (const char *f : {"FlowProcessName", "DocNum"})
        FDataset->AddField(S(f), FieldType::String);
    DBGrid->columns()->changed();
}

// An empty editor gives 0, which CheckSettings takes as a date not entered.
TDateTime TFormRepPrimaryDoc::ReportDate() const
{
    const QVariant v = edDat->value();
    return v.isNull() ? 0 : dt::fromDate(v.toDate());
}

// ID 0 means no organisation: the text is emptied whatever Name holds and the contract filter can
// be used again. A real ID puts that filter back to its first button and locks it, so
// ContractType() returns an empty string. Clearing the organisation later does not bring back the
// filter chosen before.
void TFormRepPrimaryDoc::SetOrg(TObjectID ID, const QString &Name)
{
    OrgID = ID;
    edOrg->setText(ID != 0 ? Name : QString());
    // A chosen organisation decides the contracts itself.
    if (ID != 0)
        rgContracts->button(0)->setChecked(true);
    for (QAbstractButton *b : rgContracts->buttons())
        b->setEnabled(ID == 0);
    MarkChanged();
}

bool TFormRepPrimaryDoc::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == edOrg && Event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(Event)->key() == Qt::Key_Delete) {
        SetOrg(0, QString());
        return true;
    }
    return TFormBaseReport::eventFilter(Watched, Event);
}

bool TFormRepPrimaryDoc::Sanctions() const { return rgSanctions->checkedId() == 0; }

// The ids are the button positions set in the constructor. The returned words are singular, unlike
// the captions, and go to CreateForReport as they are.
QString TFormRepPrimaryDoc::ContractType() const
{
    switch (rgContracts->checkedId()) {
    case 1: return S("Покупатель");
    case 2: return S("Поставщик");
    default: return QString();
    }
}

bool TFormRepPrimaryDoc::CheckSettings()
{
    // The focused editor loses the focus first, so that one which commits its text on leaving has
    // done so before the date is read.
    if (QWidget *f = QApplication::focusWidget())
        f->clearFocus();
    if (ReportDate() == 0) {
        Ui().message(S("Не введена дата"), UiMessageKind::Information, S("Сообщение"));
        return false;
    }
    MarkChanged();
    return true;
}

// Rows are deleted from the end because the loop counts on a deleted row leaving List by itself;
// going down, the indexes still to be visited do not shift.
void TFormRepPrimaryDoc::Complete(TpdPrimaryDocDetailRepList *List, TObjectID OrgID, int DealsIndex)
{
    for (int i = List->Count() - 1; i >= 0; --i) {
        TpdPrimaryDocDetailRep *r = List->Items(i);
        TpdPrimaryDoc *doc = r->PrimaryDoc();
        // A deal counts as closed once its contract has a closing date. The organisation may stand
        // on either side of the document, OrgRecID or OrgSupID, and with dlAll the state drops
        // nothing.
        const bool closed = doc->Contract()->DatClose() > 0;
        const bool drop = (OrgID != 0 && doc->OrgRecID() != OrgID && doc->OrgSupID() != OrgID) ||
                          (DealsIndex == dlOpen && closed) || (DealsIndex == dlClosed && !closed);
        if (drop)
            delete r;
    }
    // Sorting has to come before the claim sums: they start again whenever EnclosureID changes, so
    // the rows of an enclosure must stand together and in date order.
    List->Sort(S("OrgName;ContractID;EnclosureID;DatOperation"));
    SetClaimSums(List);
}

// Needs sorted rows. For example, an enclosure with 100 delivered and then 60 paid gets claims of
// 100 and 40, and a next enclosure with 50 delivered starts at 50. An overpayment makes the claim
// negative.
void TFormRepPrimaryDoc::SetClaimSums(TpdPrimaryDocDetailRepList *List)
{
    double balance = 0;
    qint64 enclosure = 0;
    for (int i = 0; i < List->Count(); ++i) {
        TpdPrimaryDocDetailRep *r = List->Items(i);
        if (i == 0 || r->EnclosureID() != enclosure)
            balance = 0;
        enclosure = r->EnclosureID();
        balance += r->SumDelive() - r->SumPay();
        r->SetPretenzSum(balance);
    }
}

void TFormRepPrimaryDoc::RefreshData()
{
    // The dataset lets go of the old rows before they are freed. The new list stays in a local
    // owner until Complete has finished, so an exception there leaves the report empty and not
    // half filled.
    if (FDataset->Active())
        FDataset->Close();
    FDataset->SetPDList(nullptr);
    ReportList.reset();
    std::unique_ptr<TpdPrimaryDocDetailRepList> list(
        TpdPrimaryDocDetailRepList::CreateForReport(GetSession(), ReportDate(), 0, ContractType()));
    Complete(list.get(), OrgID, cbDeals->currentIndex());
    ReportList.reset(list.release());
    FDataset->SetPDList(ReportList.get());
    FDataset->Open();
    // The sanctions' columns need the width of a landscape page.
    for (TfrxReportPage *p : frReport->pages())
        p->setProperty("Orientation", Sanctions() ? 1 : 0);
}

// Returns false for an unknown name and leaves Value alone, which lets the resolver set in
// FormShow ask the inherited one. The names are compared with regard to case.
bool TFormRepPrimaryDoc::ResolveVariable(const QString &Name, QVariant &Value)
{
    if (Name == QLatin1String("OrgName"))
        Value = edOrg->text();
    else if (Name == QLatin1String("Dat"))
        Value = ReportDate();
    else if (Name == QLatin1String("IsVisible"))
        Value = Sanctions();
    else
        return false;
    return true;
}

void TFormRepPrimaryDoc::FormShow()
{
    if (!TemplateLoaded)
        LoadDefaultTemplate();
    LoadShippedPrintTemplate(this, frReport.get());
    TfrxReport *r = frReport.get();
    // Setting a resolver replaces the present one, so it is copied first and kept inside the new
    // one as the fallback.
    const TfrxReport::ValueResolver inherited = r->valueResolver();
    r->setValueResolver([this, inherited](const QString &Name, QVariant &Value) {
        if (ResolveVariable(Name, Value))
            return true;
        return inherited ? inherited(Name, Value) : false;
    });
    connect(rgSanctions, &QButtonGroup::idClicked, this, [this] { MarkChanged(); }, Qt::UniqueConnection);
    TFormBaseReport::FormShow();
}

void registerFinRepPrimaryDocWindows() { RegisterFormClass(TFormClassOf<TFormRepPrimaryDoc>(), QString()); }
