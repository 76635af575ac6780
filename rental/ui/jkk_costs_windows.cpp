/*
 * Gathers the costs of serving buildings and the invoices that pass them on to tenants: a list and
 * a dialog for each, and a read-only frame with the lines of the current invoice. The lists mostly
 * declare columns; the detail adapter turns the current row's identifier into a fresh list of
 * lines. Both dialogs choose a line's service through chooseService and work out the sums in Save
 * before the base class stores the document. The invoice dialog also keeps its choice of contracts
 * in step with the organisation, with m_orgID remembering which one the choice was built for.
 */
#include "jkk_costs_windows.h"
#include "dataset_model.h"
#include "form_group_tree.h"
#include "fw_dm_object.h"
#include "form_services.h"
#include "fw_pd_list_dataset.h"
#include "grid_view.h"
#include "jkk_account_rent_windows.h"
#include "jkk_ui_columns.h"
#include "refbooks_constants.h"
#include "ui_service.h"
#include <QEvent>
#include <QGroupBox>

using jkkui::Col;

namespace {
// Fixes the stored type to a 64-bit integer, whatever integer type the caller holds, as the
// LargeInt fields and the book parameters use it.
QVariant id(qint64 Value) { return QVariant::fromValue<qint64>(Value); }

// A service of the works book into the current line's FinRabotyId.
void chooseService(TFormBaseCxGrid *Form)
{
    // Without a current line there is nothing to fill, and a read-only form must not change one.
    if (Form->ReadOnly() || !Form->FDataset->CurrentObject())
        return;
    // The line's present service goes to the book as the starting value; the same variable brings
    // the choice back.
    QVariant value = Form->FDataset->FieldByName(QStringLiteral("FinRabotyId"))->Value();
    if (!ChooseFromRefBook(QStringLiteral("ID"), value, 12063))
        return;
    // Editing starts only after the user has chosen, so a cancelled choice does not put the line
    // into edit mode.
    if (!Form->FDataset->Editing())
        Form->FDataset->Edit();
    Form->FDataset->FieldByName(QStringLiteral("FinRabotyId"))->SetValue(id(value.toLongLong()));
    // The line is posted straight away, so the choice does not wait until the user leaves the row.
    Form->FDataset->Post();
}
} // namespace

// ---- the cost documents

TFormFlowJkkCostDoc::TFormFlowJkkCostDoc(QWidget *AOwner, const QString &Section) : TFormFlowDocNumDat(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Расходы по обслуживанию зданий"));
    // Each entry gives field, caption, width and type; the money column adds a format with two
    // fixed decimals.
    jkkui::addColumns(this, {{"MonthDate", "Месяц", 80, FieldType::String},
                             {"Year", "Год", 45, FieldType::Integer},
                             {"JkkBuilding.Adress", "Адрес", 160, FieldType::String},
                             {"Info", "Доп услуги", 200, FieldType::String},
                             {"Currency.Kod", "Вал.", 40, FieldType::String},
                             {"PsumCurr", "Сумма", 90, FieldType::Float, false, false, ",0.00"}});
    jkkui::declareMissingFields(this);
}

TFormJkkCostDocDlg::TFormJkkCostDocDlg(QWidget *AOwner, const QString &Section) : TFormFlowDocNumDatDlg(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Генератор счетов за коммунальные услуги"));
    // The month stands for the date: the date field is not shown.
    auto *head = static_cast<QFormLayout *>(Dlg->PanelHead->layout());
    head->setRowVisible(Doc->edDat, false);
    Doc->btPrint->hide();
    edMonth = jkkui::headField<TqdlDBPickEdit>(this, head, "edMonth", QStringLiteral("Месяц"), QStringLiteral("Month.Name"));
    edYear = jkkui::headField<TqdlDBEdit>(this, head, "edYear", QStringLiteral("Год"), QStringLiteral("Year"));
    edpCurrency = jkkui::headPicker(this, head, "edpCurrency", QStringLiteral("Вал."), QStringLiteral("Currency.Kod"),
                                    QStringLiteral("CurrencyId"), 6009);
    edpJkkBuildingAdress = jkkui::headPicker(this, head, "edpJkkBuildingAdress", QStringLiteral("Адрес"),
                                             QStringLiteral("JkkBuilding.Adress"), QStringLiteral("JkkBuildingId"), 8001);
    // Leaving the address closes and opens the lines' dataset, so the grid reads them again under
    // the building now chosen. It happens on every exit, also when the building is the same.
    edpJkkBuildingAdress->OnExit = [this] {
        FDataset->Close();
        FDataset->Open();
    };
    edSpace = jkkui::headField<TqdlDBEdit>(this, head, "edSpace", QStringLiteral("Общая площадь"), QStringLiteral("JkkBuilding.Space"));
    // Area and unit are the building's own data, read through the link; they are shown for
    // reference and cannot be changed from a cost document.
    edSpace->SetReadOnly(true);
    edEdiz = jkkui::headField<TqdlDBEdit>(this, head, "edEdiz", QString(), QStringLiteral("JkkBuilding.EDIZ.NameShort"));
    edEdiz->SetReadOnly(true);
    QFormLayout *fine = headGroup(head, QStringLiteral("Пеня"), "gbFine");
    edFine = jkkui::headField<TqdlDBEdit>(this, fine, "edFine", QStringLiteral("%"), QStringLiteral("Fine"));
    edFineMax = jkkui::headField<TqdlDBEdit>(this, fine, "edFineMax", QStringLiteral("%ограничения"), QStringLiteral("FineMax"));
    edFineDat = jkkui::headField<TqdlDBDateEdit>(this, fine, "edFineDat", QStringLiteral("Дата начисления"), QStringLiteral("FineDat"));

    // FinRabotyId has no caption, as it is not meant for the user, but it must be listed:
    // chooseService finds the field by name. The service name beside it is the text of that link.
    jkkui::addColumns(this, {{"FinRaboty.Name", "Доп услуги", 160, FieldType::String, true, true},
                             {"EDIZName", "Ед. изм.", 50, FieldType::String, true},
                             {"PsumSNdsCurr", "Сумма с НДС", 90, FieldType::Float, false, false, ",0.00"},
                             {"PercentNds", "НДС %", 50, FieldType::Float},
                             {"PsumNdsCurr", "НДС Сумма", 90, FieldType::Float, false, false, ",0.00"},
                             {"PsumCurr", "Сумма", 90, FieldType::Float, false, false, ",0.00"},
                             {"Kol", "Кол-во", 70, FieldType::Float},
                             {"PCost", "Цена", 80, FieldType::Float},
                             {"FinRabotyId", nullptr, 0, FieldType::LargeInt}});
    connect(Grid, &GridView::editButtonClicked, this, [this](int, int Column, int) {
        // The column is recognised by its field, so its position in the grid does not matter.
        if (Grid->columns()->at(Column).fieldName == QLatin1String("FinRaboty.Name"))
            RunGuarded([this] { FinRabotyNameButtonClick(); });
    });
    resize(760, 520);
}

void TFormJkkCostDocDlg::FormShow()
{
    // The months are filled in before the base class shows the form, so the field already has its
    // choices when it appears.
    jkkui::fillMonths(edMonth);
    TFormFlowDocNumDatDlg::FormShow();
}

void TFormJkkCostDocDlg::InitDialog()
{
    TFormFlowDocNumDatDlg::InitDialog();
    TpdJkkCostsDoc *d = CostsDoc();
    // Only a new document has its date adjusted; an opened one keeps what was stored.
    if (!d || GetEditMode() != emInsert)
        return;
    // The hidden date is moved to the start of its month, so a document begun on 17 March carries
    // 1 March. It is set on the object directly, hence the refresh of the head fields after it.
    d->SetDat(jkk::firstOfMonth(d->Dat()));
    Binder->Refresh();
}

bool TFormJkkCostDocDlg::Save()
{
    // The total is worked out from the document before the base class stores it, so the saved head
    // agrees with the lines.
    if (TpdJkkCostsDoc *d = CostsDoc())
        d->RecalcTotal();
    return TFormFlowDocNumDatDlg::Save();
}

void TFormJkkCostDocDlg::FinRabotyNameButtonClick() { chooseService(this); }

// ---- the cost invoice lines beside the list

TFrameAccountCostLine::TFrameAccountCostLine(QWidget *AOwner) : TFrameBasecxGrid(AOwner)
{
    setObjectName(QStringLiteral("FrameAccountCostLine"));
    // The last value marks the money columns, which get a number format below; quantities, rates
    // and days are shown without one.
    const std::tuple<const char *, const char *, FieldType, bool> columns[] = {
        {"FinRaboty.Name", "Доп. услуги", FieldType::String, false}, {"EDIZName", "Ед. изм.", FieldType::String, false},
        {"CostCurr", "Цена", FieldType::Float, true},                {"Kol", "Кол-во", FieldType::Float, false},
        {"PsumCurr", "Сумма", FieldType::Float, true},               {"PercentNds", "% НДС", FieldType::Float, false},
        {"PsumNdsCurr", "Сумма НДС", FieldType::Float, true},        {"PsumSNdsCurr", "Сумма с НДС", FieldType::Float, true},
        {"KolDay", "Дней", FieldType::Float, false}};
    for (const auto &[field, caption, type, amount] : columns) {
        GridColumn c;
        c.name = c.fieldName = QString::fromLatin1(field);
        // The captions are Cyrillic and need UTF-8, while the field names above are plain ASCII.
        c.caption = QString::fromUtf8(caption);
        c.readOnly = true;
        c.fieldType = type;
        c.width = 90;
        // This format groups thousands and drops trailing zeros: 1234.50 shows one decimal and
        // 1234.00 none.
        if (amount)
            c.displayFormat = QStringLiteral(",0.##");
        DBGrid->columns()->addColumn(c);
        // Each column's field is declared together with it, which also covers the paths into
        // linked records such as FinRaboty.Name.
        FDataset->AddField(c.fieldName, type);
    }
    // The lines are only looked at here; they are changed in the invoice dialog.
    SetReadOnly(true);
}

// The frame is created with the list form as its owner, not the adapter.
TFormFrameAdapterAccountCostLine::TFormFrameAdapterAccountCostLine(TFormBaseCxGrid *AListForm)
    : TFormCxFrameAdapter(AListForm, new TFrameAccountCostLine(AListForm), true)
{
}

TPDList *TFormFrameAdapterAccountCostLine::GetDetailList()
{
    // The lines follow the list's current row. An identifier of 0 means there is no stored invoice
    // to show, so no list is made and no query is built. For invoice 57 the condition reads
    // "jkk_account_costs_doc_id = 57".
    const TObjectID doc = ListForm->CurrentRowID();
    if (doc == 0)
        return nullptr;
    // A list of its own: the adapter frees it on the next reload.
    return TPDList::CreateWhere(&TPDList::staticMetaObject, ListForm->GetSession(),
                                &TpdJkkAccountCostsLine::staticMetaObject,
                                QStringLiteral("jkk_account_costs_doc_id = %1").arg(doc));
}

// ---- the cost invoice list

TFormAccountCostDoc::TFormAccountCostDoc(QWidget *AOwner, const QString &Section) : TFormFlowcxDoc2(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Исполнительные счета (арендаторам)"));
    // The sum shown is the one with VAT, PsumSNdsCurr, although its caption says just "Сумма".
    jkkui::addColumns(this, {{"Month.Name", "Месяц", 70, FieldType::String},
                             {"Year", "Год", 45, FieldType::Integer},
                             {"JkkBuilding.Adress", "Адрес", 160, FieldType::String},
                             {"Currency.Kod", "Вал.", 40, FieldType::String},
                             {"Info", "Примечание", 120, FieldType::String},
                             {"Contract.NumContract", "Договор", 90, FieldType::String},
                             {"Org.Name", "Организация", 160, FieldType::String},
                             {"PsumSNdsCurr", "Сумма", 90, FieldType::Float, false, false, ",0.##"},
                             {"MonthDate", nullptr, 80, FieldType::String},
                             {"Owner", "Владелец", 80, FieldType::String},
                             {"ChangeTime", "Время изменения", 110, FieldType::DateTime},
                             {"Dat", "Дата", 80, FieldType::DateTime},
                             {"Num", "Док-т №", 70, FieldType::Float}});
    jkkui::declareMissingFields(this);
    // The switch is on by default and is named among the saved properties; changeEvent reads it
    // each time the window becomes active.
    btRefresh = AddRefreshOnActivation(this, QStringLiteral("Обновлять по активации"));
    btRefresh->setChecked(true);
    SavedProperties << QStringLiteral("btRefresh.checked");
}

void TFormAccountCostDoc::CreateListForMode()
{
    // Mode 2 lists the open invoices of one organisation in one currency; the other modes are left
    // to the base class.
    if (ListMode != 2) {
        TFormFlowcxDoc2::CreateListForMode();
        return;
    }
    // The parameter is a pair, organisation first and currency second. With no parameters, or a
    // shorter list, the absent values become 0 instead of failing.
    const QVariantList v = GetParams() ? GetParams()->ModeValue.toList() : QVariantList();
    List = TpdFinDocList::CreateOpenByOrgCurrency(&TpdJkkAccountCostsDocList::staticMetaObject, GetSession(),
                                                  v.value(0).toLongLong(), v.value(1).toLongLong(),
                                                  &TpdJkkAccountCostsDoc::staticMetaObject);
}

void TFormAccountCostDoc::FormShow()
{
    TFormFlowcxDoc2::FormShow();
    // The form can be shown more than once, so the adapter is created only the first time; a
    // second one would add another frame.
    if (!Detail)
        Detail = new TFormFrameAdapterAccountCostLine(this);
}

void TFormAccountCostDoc::changeEvent(QEvent *Event)
{
    TFormFlowcxDoc2::changeEvent(Event);
    // The same event comes when the window loses activation, so isActiveWindow picks out the gain.
    // Ready holds back the refresh until the form is prepared.
    if (Event->type() == QEvent::ActivationChange && isActiveWindow() && btRefresh->isChecked() && Ready)
        RunGuarded([this] { RefreshExecute(true); });
}

// ---- the cost invoice dialog

TFormJkkAccountCostDocDlg::TFormJkkAccountCostDocDlg(QWidget *AOwner, const QString &Section)
    : TFormFlowCxDocCurDlg(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Исполнительные счета (арендаторам)"));
    auto *head = static_cast<QFormLayout *>(Dlg->PanelHead->layout());
    edMonth = jkkui::headField<TqdlDBPickEdit>(this, head, "edMonth", QStringLiteral("Месяц"), QStringLiteral("Month.Name"));
    edYear = jkkui::headField<TqdlDBEdit>(this, head, "edYear", QStringLiteral("Год"), QStringLiteral("Year"));
    // The field is bound to OrgId but displays Org.Name, so the user sees a name while the
    // document stores the identifier. The contract field below works the same way with ContractId
    // and its number.
    edOrg = jkkui::headField<TqdlDBLookupEdit>(this, head, "edOrg", QStringLiteral("Организация"), QStringLiteral("OrgId"));
    edOrg->SelectPDClass = QStringLiteral("TpdOrg");
    edOrg->SelectFieldList = QStringLiteral("Name");
    edOrg->DataFieldName = QStringLiteral("Org.Name");
    edOrg->SelectFieldRefresh = QStringLiteral("Org.Name");
    QFormLayout *contract = headGroup(head, QStringLiteral("Договор"), "gbContract");
    edContract = jkkui::headField<TqdlDBLookupEdit>(this, contract, "edContract", QString(), QStringLiteral("ContractId"));
    edContract->SelectPDClass = QStringLiteral("TpdContract");
    edContract->SelectFieldList = QStringLiteral("num_contract");
    edContract->DataFieldName = QStringLiteral("Contract.NumContract");
    edJkkBuildingAdress = jkkui::headField<TJkkModePicker>(this, head, "edJkkBuildingAdress", QStringLiteral("Адрес"),
                                                           QStringLiteral("JkkBuilding.Adress"));
    edJkkBuildingAdress->SelectFieldID = QStringLiteral("JkkBuildingId");
    edJkkBuildingAdress->SelectTreeNum = 8001;
    edJkkBuildingAdress->SelectPDListNum = 2;
    // The value is a function, so the organisation and contract are read when the picker needs
    // them and not when the dialog is built. Their order in the list matters to the book; without
    // a document the value is empty.
    edJkkBuildingAdress->ModeValue = [this] {
        TpdJkkAccountCostsDoc *d = Invoice();
        return d ? QVariant(QVariantList{id(d->OrgId()), id(d->ContractId())}) : QVariant();
    };
    // As in the cost document, leaving the address makes the grid read its lines again.
    edJkkBuildingAdress->OnExit = [this] {
        FDataset->Close();
        FDataset->Open();
    };
    QFormLayout *fine = headGroup(head, QStringLiteral("Пеня"), "gbFine");
    edFine = jkkui::headField<TqdlDBEdit>(this, fine, "edFine", QStringLiteral("%"), QStringLiteral("Fine"));
    edFineDat = jkkui::headField<TqdlDBDateEdit>(this, fine, "edFineDat", QStringLiteral("Дата"), QStringLiteral("FineDat"));
    edFineDat->setToolTip(QStringLiteral("Дата начисления"));
    edFineMax = jkkui::headField<TqdlDBEdit>(this, fine, "edFineMax", QStringLiteral("% ограничения"), QStringLiteral("FineMax"));
    QFormLayout *info = headGroup(head, QStringLiteral("Примечание"), "gbInfo");
    edInfo = jkkui::headField<TqdlDBMemo>(this, info, "edInfo", QString(), QStringLiteral("Info"));
    edInfo->setMaximumHeight(48);
    edPsum = jkkui::headField<TqdlDBEdit>(this, head, "edPsum", QStringLiteral("Сумма"), QStringLiteral("PsumSNdsCurr"));
    // The total with VAT is a result of CalcSums, so it cannot be typed over.
    edPsum->SetReadOnly(true);

    jkkui::addColumns(this, {{"FinRaboty.Name", "Доп. услуги", 160, FieldType::String, true, true},
                             {"EDIZName", "Ед. изм.", 50, FieldType::String, true},
                             {"Kol", "Кол-во", 70, FieldType::Float},
                             {"PsumCurr", "Сумма", 90, FieldType::Float},
                             {"PsumNdsCurr", "Сумма НДС", 90, FieldType::Float, true},
                             {"PsumSNdsCurr", "Сумма с НДС", 90, FieldType::Float, true},
                             {"PercentNds", "% НДС", 50, FieldType::Float},
                             {"CostCurr", "Цена", 80, FieldType::Float},
                             {"KolDay", "Дней", 50, FieldType::Float},
                             {"FinRabotyId", nullptr, 0, FieldType::LargeInt}});
    connect(Grid, &GridView::editButtonClicked, this, [this](int, int Column, int) {
        if (Grid->columns()->at(Column).fieldName == QLatin1String("FinRaboty.Name"))
            RunGuarded([this] { TableView1FinRabotyNamePropertiesButtonClick(); });
    });
    // The binder reports changes of the head in general. Comparing with m_orgID lets only a change
    // of organisation rebuild the contract choice; edits of the other fields pass by without a
    // reload.
    connect(Binder, &TFormBinder::Changed, this, [this] {
        if (Invoice() && Invoice()->OrgId() != m_orgID)
            DatasetHeadOrgIDChange();
    });
    resize(780, 600);
}

// Builds the condition for the contract lookup. It admits contracts without a parent where the
// organisation stands on either side: for 15 that is org_id 15 or org_kontr_id 15. Both texts
// state the same condition and differ only in spacing.
QString TFormJkkAccountCostDocDlg::ContractFilter(qint64 OrgID, bool Changed)
{
    // Without an organisation the condition is false for every row, so the lookup is empty and
    // does not offer everyone's contracts.
    if (OrgID == 0)
        return QStringLiteral(" 0<>0 ");
    const QString org = QString::number(OrgID);
    if (Changed)
        return QStringLiteral("  (parent_id = 0 or parent_id is null)   and ( org_id =") + org +
               QStringLiteral(" or  org_kontr_id =") + org + QStringLiteral(")");
    return QStringLiteral(" (parent_id = 0 or parent_id is null) and ( org_id =") + org +
           QStringLiteral(" or org_kontr_id =") + org + QStringLiteral(")");
}

void TFormJkkAccountCostDocDlg::FormShow()
{
    // The months must be there before the base class shows the form.
    jkkui::fillMonths(edMonth);
    TFormFlowCxDocCurDlg::FormShow();
}

void TFormJkkAccountCostDocDlg::InitDialog()
{
    TFormFlowCxDocCurDlg::InitDialog();
    TpdJkkAccountCostsDoc *d = Invoice();
    if (!d)
        return;
    // Defaults are for new invoices only; opening an old one leaves its currency and date alone.
    if (GetEditMode() == emInsert) {
        d->SetCurrencyId(GetBaseCurrencyID());
        // The accounting date is the end of the work date's month: work on 10 April gives 30
        // April. The cost document, by contrast, is dated at the start of its month.
        d->SetAccDat(jkk::lastOfMonth(GetDateWork()));
        Binder->Refresh();
    }
    edOrg->SetupLookup();
    edOrg->ReloadList();
    // Remembering the organisation here makes it the starting point for the Changed handler, which
    // then reacts only when a different one is chosen.
    m_orgID = d->OrgId();
    // The filter has to be in place before SetupLookup and ReloadList, or the list would be read
    // with the former condition.
    edContract->SelectFilter = ContractFilter(m_orgID, false);
    edContract->InsertValue = id(m_orgID);
    edContract->SetupLookup();
    edContract->ReloadList();
}

void TFormJkkAccountCostDocDlg::DatasetHeadOrgIDChange()
{
    TpdJkkAccountCostsDoc *d = Invoice();
    // The new organisation is stored before the lookup is reloaded. Should the reload report a
    // change of the head, the handler finds both values equal and does not come back here. A lost
    // document counts as organisation 0 and empties the choice.
    m_orgID = d ? d->OrgId() : 0;
    edContract->SelectFilter = ContractFilter(m_orgID, true);
    edContract->InsertValue = id(m_orgID);
    edContract->SetupLookup();
    edContract->ReloadList();
}

bool TFormJkkAccountCostDocDlg::CheckBeforeSave()
{
    // The general checks run first, and a failure there ends the matter without a second message.
    if (!TFormFlowCxDocCurDlg::CheckBeforeSave())
        return false;
    TpdJkkAccountCostsDoc *d = Invoice();
    // An invoice must belong to a contract. The user gets a warning and the answer false, not an
    // exception.
    if (d && d->ContractId() == 0) {
        Ui().message(QStringLiteral("\r\nНе заполнено поле договора/приложения"), UiMessageKind::Warning, QString());
        return false;
    }
    return true;
}

bool TFormJkkAccountCostDocDlg::Save()
{
    // The sums are brought up to date before the base class goes on to save, so the stored invoice
    // carries the amounts of its present lines.
    if (TpdJkkAccountCostsDoc *d = Invoice())
        d->CalcSums();
    return TFormFlowCxDocCurDlg::Save();
}

void TFormJkkAccountCostDocDlg::TableView1FinRabotyNamePropertiesButtonClick() { chooseService(this); }
