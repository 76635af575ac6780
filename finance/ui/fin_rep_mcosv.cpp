/*
 * Runs the settings window of the balance sheet and builds the sheet from it. The picker buttons
 * store the chosen currency, organisation group and task identifiers in Work straight away, while
 * the dates, check box, combo boxes, owner text and chosen organisations stay in their controls
 * until ReadSettings copies them. RefreshData makes that copy, creates a new ReportList from Work
 * and attaches it to FDataset, whose fields the grid columns name. CheckSettings refuses to go on
 * without both dates and a currency.
 */
#include "fin_rep_mcosv.h"
#include "fin_rep_controls.h"
#include "conventions.h"
#include "form_group_tree.h"
#include "form_services.h"
#include "frx_report.h"
#include "fw_dm_object.h"
#include "fw_pd_list_dataset.h"
#include "grid_editors.h"
#include "grid_view.h"
#include "refbooks_constants.h"
#include "report_print_ids.h"
#include "sprstd_filter_frames.h"
#include "sprstd_pd_currency.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace {
// The literals hold Cyrillic text in UTF-8; a Latin-1 conversion would garble the captions.
inline QString S(const char *Text) { return QString::fromUtf8(Text); }

} // namespace

using finrep::dateOf;
using finrep::periodRow;
using finrep::picker;

TFormFinRepMCOSV::TFormFinRepMCOSV(QWidget *AOwner, const QString &Section)
    : TFormBaseReport(AOwner, Section), Work(new TpdFinRepMCOSVWork(GetSession()))
{
    setWindowTitle(S("Балансовый отчет"));
    // A field shown by a grid column below has to be declared here under the same name. OrgID is
    // declared too but gets no column.
    for (const auto &[f, t] : {std::pair{"Org.Name", FieldType::String}, std::pair{"OrgID", FieldType::LargeInt},
                               std::pair{"PSumBeg", FieldType::Float}, std::pair{"PSumDebet", FieldType::Float},
                               std::pair{"PSumCredit", FieldType::Float}, std::pair{"PSumEnd", FieldType::Float}})
        FDataset->AddField(S(f), t);

    auto *lay = new QFormLayout(TabSheetSetting);
    // periodRow fills in both date edit pointers, which have no initial value, so it has to run
    // before anything connects to them.
    lay->addRow(S("Период     с"), periodRow(TabSheetSetting, edDatBeg, edDatEnd, S("по")));
    edCurrency = picker(TabSheetSetting, "edCurrency");
    lay->addRow(S("Вал."), edCurrency);
    cbDebitor = new QCheckBox(S("Вывести только должников"), TabSheetSetting);
    cbDebitor->setObjectName(S("cbDebitor"));
    lay->addRow(QString(), cbDebitor);
    cbOrgShow = new QComboBox(TabSheetSetting);
    cbOrgShow->setObjectName(S("cbOrgShow"));
    // The item index goes to SetOrgShow unchanged, so the order matters: 0 is all records, 1 by
    // employees, 2 by organisations. Index 2 is preselected before the signal is connected and so
    // marks no change.
    cbOrgShow->addItems({S("всем записям "), S("по сотрудникам"), S("по организациям")});
    cbOrgShow->setCurrentIndex(2);
    lay->addRow(S("Баланс по"), cbOrgShow);
    cbTypeContract = new QComboBox(TabSheetSetting);
    cbTypeContract->setObjectName(S("cbTypeContract"));
    // Passed on by index as well: 0 all, 1 clients, 2 suppliers.
    cbTypeContract->addItems({S("все"), S("клиентов"), S("поставщиков")});
    lay->addRow(S("Показать"), cbTypeContract);
    aX = finrep::hiddenTypeX(this, lay, cbTypeX, lbTypeX);
    edOwner = picker(TabSheetSetting, "edOwner");
    edOwner->lineEdit()->setReadOnly(false);
    lay->addRow(S("Владелец"), edOwner);
    edOrgTree = picker(TabSheetSetting, "edOrgTree");
    edOrgTree->lineEdit()->setReadOnly(false);
    lay->addRow(S("По группе организаций"), edOrgTree);
    edTask = picker(TabSheetSetting, "edTask");
    lay->addRow(S("По задаче"), edTask);
    OrgFilter = new TFrameOrgFilter(TabSheetSetting);
    OrgFilter->setObjectName(S("OrgFilter"));
    lay->addRow(OrgFilter);


    connect(edCurrency, &GridButtonEdit::buttonClicked, this, [this](int) { RunGuarded([this] { ChooseCurrency(); }); });
    connect(edOwner, &GridButtonEdit::buttonClicked, this, [this](int) { RunGuarded([this] { ChooseOwner(); }); });
    connect(edOrgTree, &GridButtonEdit::buttonClicked, this, [this](int) { RunGuarded([this] { ChooseOrgTree(); }); });
    connect(edTask, &GridButtonEdit::buttonClicked, this, [this](int) { RunGuarded([this] { ChooseTask(); }); });
    // An emptied group edit is no group.
    connect(edOrgTree->lineEdit(), &QLineEdit::textEdited, this, [this](const QString &Text) {
        if (Text.isEmpty())
            Work->SetOrgTreeId(0);
        MarkChanged();
    });
    // The frame's own reaction to the insert action is cut off, because AddOrganisations sets the
    // group first and then calls pmInsertClick itself. With both connected, one click could start
    // the insertion twice.
    disconnect(OrgFilter->pmInsert, nullptr, OrgFilter, nullptr);
    connect(OrgFilter->pmInsert, &QAction::triggered, this, [this] { RunGuarded([this] { AddOrganisations(); }); });
    // Deleting stays with the frame; the window just notes the change.
    connect(OrgFilter->pmDel, &QAction::triggered, this, [this] { MarkChanged(); });
    // textChanged also fires when code sets the text, unlike textEdited, which the owner and group
    // edits use. Their Choose methods therefore call MarkChanged themselves.
    for (GridDateEdit *e : {edDatBeg, edDatEnd})
        connect(e->lineEdit(), &QLineEdit::textChanged, this, [this] { MarkChanged(); });
    connect(edOwner->lineEdit(), &QLineEdit::textEdited, this, [this] { MarkChanged(); });
    for (QComboBox *c : {cbOrgShow, cbTypeContract, cbTypeX})
        connect(c, &QComboBox::currentIndexChanged, this, [this] { MarkChanged(); });
    connect(cbDebitor, &QCheckBox::toggled, this, [this] { MarkChanged(); });

    GridColumnSet *cols = DBGrid->columns();
    for (const auto &[f, c, w] : {std::tuple{"Org.Name", "Организация", 220}, std::tuple{"PSumBeg", "Сальдо на начало", 110},
                                  std::tuple{"PSumDebet", "Дебет", 110}, std::tuple{"PSumCredit", "Кредит", 110},
                                  std::tuple{"PSumEnd", "Сальдо на конец", 110}}) {
        GridColumn col;
        col.fieldName = S(f);
        // The dot is dropped to form the column name: Org.Name gives colOrgName, PSumBeg gives
        // colPSumBeg.
        col.name = S("col") + QString::fromLatin1(f).remove(QLatin1Char('.'));
        col.caption = S(c);
        col.width = w;
        col.readOnly = true;
        cols->addColumn(col);
    }
    resize(760, 560);
}

// The QPointer turns null once the session has destroyed the object, and deleting null does
// nothing, so the object is freed once.
TFormFinRepMCOSV::~TFormFinRepMCOSV() { delete Work.data(); }

TDateTime TFormFinRepMCOSV::GetDateFrom() const { return dateOf(edDatBeg); }
TDateTime TFormFinRepMCOSV::GetDateTo() const { return dateOf(edDatEnd); }

void TFormFinRepMCOSV::FormShow()
{
    // Defaults and templates are set up on the first show alone, so showing the window again keeps
    // the settings already entered. A zero identifier from showWorkDefaults leaves the currency in
    // Work as it was.
    if (!m_bound) {
        m_bound = true;
        if (const TObjectID national = finrep::showWorkDefaults(GetSession(), edDatBeg, edDatEnd, edCurrency))
            Work->SetCurrencyID(national);
        if (!TemplateLoaded)
            LoadDefaultTemplate();
        LoadShippedPrintTemplate(this, frReport.get());
        MarkChanged();
    }
    TFormBaseReport::FormShow();
}

bool TFormFinRepMCOSV::CheckSettings()
{
    if (GetDateFrom() <= 0 || GetDateTo() <= 0 || Work->CurrencyID() == 0) {
        // The page change asks from a slot: the refusal is shown here.
        Ui().message(S("Не заполнены настройки отчета."), UiMessageKind::Error);
        return false;
    }
    lbTypeX->setVisible(false);
    cbTypeX->setVisible(false);
    return true;
}

void TFormFinRepMCOSV::ReadSettings(TpdFinRepMCOSVWork &W)
{
    // RefreshData passes Work itself, and then these three calls write the values back onto
    // themselves; they matter when W is another work object.
    W.SetCurrencyID(Work->CurrencyID());
    W.SetOrgTreeId(Work->OrgTreeId());
    W.SetTaskID(Work->TaskID());
    W.SetDatBeg(GetDateFrom());
    W.SetDatEnd(GetDateTo());
    W.SetDebitor(cbDebitor->isChecked() ? 1 : 0);
    W.SetOrgShow(cbOrgShow->currentIndex());
    W.SetTypeContract(cbTypeContract->currentIndex());
    W.SetTypeX(cbTypeX->currentIndex());
    W.SetOwnerFilter(edOwner->lineEdit()->text().trimmed());
    // The chosen organisations as identifiers: nothing typed reaches the SQL.
    QList<qint64> orgs;
    // A null list and an empty one both leave orgs empty.
    TPDList *chosen = OrgFilter->GetSelectedList();
    for (int i = 0; chosen && i < chosen->Count(); ++i)
        orgs << chosen->Items(i)->GetID();
    W.SetOrgFilter(orgs);
}

void TFormFinRepMCOSV::RefreshData()
{
    // In a run mode other than 0 the base class does the refresh.
    if (RunMode != 0) {
        TFormBaseReport::RefreshData();
        return;
    }
    // The dataset lets go of the old list before reset frees it. If CreateReport throws, the
    // dataset stays closed and without a list instead of pointing at freed memory.
    if (FDataset->Active())
        FDataset->Close();
    FDataset->SetPDList(nullptr);
    ReportList.reset();
    ReadSettings(*Work);
    ReportList.reset(TpdFinRepMCOSVList::CreateReport(GetSession(), Work.data()));
    FDataset->SetPDList(ReportList.get());
    FDataset->Open();
}

void TFormFinRepMCOSV::ChooseCurrency()
{
    // choosePair changes id in place, so it gets a copy, and Work is written only after an
    // accepted choice.
    TObjectID id = Work->CurrencyID();
    if (!finrep::choosePair(S("id;kod"), 6009, id, edCurrency))
        return;
    Work->SetCurrencyID(id);
    MarkChanged();
}

void TFormFinRepMCOSV::ChooseOwner()
{
    if (finrep::chooseOwner(edOwner))
        MarkChanged();
}

void TFormFinRepMCOSV::ChooseOrgTree()
{
    TObjectID id = Work->OrgTreeId();
    if (!finrep::choosePair(S("ID;Name"), 6004, id, edOrgTree))
        return;
    Work->SetOrgTreeId(id);
    MarkChanged();
}

void TFormFinRepMCOSV::ChooseTask()
{
    TObjectID id = Work->TaskID();
    if (!finrep::choosePair(S("ID;name"), 19003, id, edTask))
        return;
    Work->SetTaskID(id);
    MarkChanged();
}

void TFormFinRepMCOSV::AddOrganisations()
{
    // The group has to be in the frame before pmInsertClick runs; 0 stands for no group.
    OrgFilter->TreeNodeID = Work->OrgTreeId();
    OrgFilter->pmInsertClick();
    MarkChanged();
}
