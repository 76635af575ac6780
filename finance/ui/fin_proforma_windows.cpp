/*
 * Shows proformas in a list window and edits one of them, with its service lines, in a dialog. The
 * list takes its rows either by tree node and period or, in mode 2, by one organisation. In the
 * dialog the head pickers go through choose, which writes to the document object and refreshes the
 * binder, while line edits go through the dataset so that the grid follows. The member m_orgID
 * remembers the customer for which the contract lookup was last set up; OrgChanged must run
 * whenever the document's customer differs from it. CheckBeforeSave tests the head first, then the
 * dates and the lines.
 */
#include "fin_proforma_windows.h"
#include "fin_list_columns.h"
#include "conventions.h"
#include "fw_dm_object.h"
#include "form_group_tree.h"
#include "form_head_fields.h"
#include "flow_dialog_forms.h"
#include "form_registry.h"
#include "form_services.h"
#include "fw_pd_list_dataset.h"
#include "fw_prop_path_type.h"
#include "fw_sql_script.h"
#include "grid_view.h"
#include "qdl_controls.h"
#include "refbooks_constants.h"
#include "sprstd_grid_helpers.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QFormLayout>
#include <QGroupBox>
#include <QToolButton>
#include <cmath>

namespace {
// Wraps an ID as a qint64 variant, so that IDs given to reference books and dataset fields have
// one type.
QVariant id(qint64 Value) { return QVariant::fromValue<qint64>(Value); }

// A reference book may hand back one value or a list; of a list the first item counts. The list
// (17, 20) gives 17, and an empty list gives 0, the same as no ID.
TObjectID chosenID(const QVariant &Value)
{
    return (Value.typeId() == QMetaType::QVariantList ? Value.toList().value(0) : Value).toLongLong();
}

// An SQL date the program formats itself.
QString sqlDate(TDateTime Date) { return FormatDateTime(QStringLiteral("yyyy-mm-dd"), Date); }

// Tag: 2 an amount in the document's currency, 3 in the national one, 1
// another field typed through a path (paths are read-only without a tag).
void addColumn(TFormBaseCxGrid *Form, const char *Field, const char *Caption, int Width, bool ReadOnly, int Tag = 0,
               bool Button = false)
{
    GridColumn col;
    col.name = col.fieldName = QString::fromLatin1(Field);
    // Column names have to differ, but two columns may show one field: the second is named with
    // "_2" and keeps the plain fieldName. Code that looks for a field must therefore compare
    // fieldName, as the button handler in the constructor does. There is just the one suffix, so a
    // third column of a field would repeat a name.
    if (Form->Grid->columns()->indexOf(col.name) >= 0)
        col.name += QStringLiteral("_2");
    col.caption = QString::fromUtf8(Caption);
    col.width = Width;
    col.readOnly = ReadOnly;
    col.fieldType = PropPathFieldType(&TpdFinProformaLine::staticMetaObject, col.fieldName, FieldType::String);
    if (Button) {
        col.editorKind = GridEditorKind::Button;
        col.buttonCount = 1;
    }
    Form->Grid->columns()->addColumn(col);
    // Columns of the same field share one dataset field, so the Tag and the read-only flag of the
    // call that adds it first are the ones that hold.
    if (!Form->FDataset->FindField(col.fieldName))
        Form->FDataset->AddField(col.fieldName, col.fieldType, 0, Tag, false, ReadOnly);
}
} // namespace

// ---- the list

TFormFinProforma::TFormFinProforma(QWidget *AOwner, const QString &Section) : TFormFlowcxDoc2(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Проформа"));
    finui::addListColumns(this, {{"Num", "№", 60},
                          {"Dat", "Дата", 80},
                          {"DatEnd", "Оплатить до", 80},
                          {"Org.Name", "Заказчик", 180},
                          {"OrgPlat.Name", "Плательщик", 160},
                          {"Currency.Kod", "Валюта", 50},
                          {"PSumWithNds", "Сумма с НДС", 90},
                          {"Info", "Примечание", 160},
                          {"Owner", "Владелец", 80},
                          {"ChangeTime", "Время изменения", 110}});
    Grid->columns()->changed();
    declareColumnFields(this);
}

QString TFormFinProforma::GetFilterSQL()
{
    // In mode 2 the organisation is the whole filter: the base conditions, the tree node and the
    // period are left out. The text starts with "and" because it continues a condition. Converting
    // the mode value to a number keeps anything but digits and a sign out of the SQL; without
    // parameters the organisation is 0.
    if (ListMode == 2)
        return QStringLiteral(" and org_id=") + QString::number(GetParams() ? GetParams()->ModeValue.toLongLong() : 0);
    QString sql = TFormFlowcxDoc2::GetFilterSQL();
    // The script's text is added to the base filter. The names and the values are two parallel
    // lists, so an added parameter needs the same position in both. Without a tree node the script
    // gets 0.
    sql += RunSQLScriptFile(GetSession(), QStringLiteral("SQL\\fin_proforma\\FilterByTreeAndDate.sql"),
                            QVariantList{QStringLiteral("TreeId"), QStringLiteral("DatBeg"), QStringLiteral("DatEnd")},
                            QVariantList{QString::number(Tree ? Tree->GetID() : 0), sqlDate(GetDateWPeriodBegin()),
                                         sqlDate(GetDateWPeriodEnd())});
    return sql;
}

void TFormFinProforma::CreateListForMode()
{
    if (ListMode != 2) {
        TFormFlowcxDoc2::CreateListForMode();
        return;
    }
    // The same organisation as in GetFilterSQL, but here the condition stands alone and so has no
    // leading "and".
    const qint64 org = GetParams() ? GetParams()->ModeValue.toLongLong() : 0;
    List = TPDList::CreateWhere(&TpdFinProformaList::staticMetaObject, GetSession(), &TpdFinProforma::staticMetaObject,
                                QStringLiteral("org_id = %1").arg(org));
}

// ---- the dialog

TFormFinProformaDlg::TFormFinProformaDlg(QWidget *AOwner, const QString &Section)
    : TFormFlowCxDocCurDlg(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Проформа"));
    Doc->btNextNum->setToolTip(QStringLiteral("Сгенерировать следующий номер"));
    // The cast relies on the base dialog having laid out its head panel as a QFormLayout. Rows are
    // appended in the order of the calls, which is thus the order on screen.
    auto *head = static_cast<QFormLayout *>(Dlg->PanelHead->layout());
    edDatEnd = headField<TqdlDBDateEdit>(this, head, "edDatEnd", QStringLiteral("Оплатить до"), QStringLiteral("DatEnd"));
    edPsum = headField<TqdlDBEdit>(this, head, "edPsum", QStringLiteral("Сумма"), QStringLiteral("PSum"));
    edPsumNds = headField<TqdlDBEdit>(this, head, "edPsumNds", QStringLiteral("НДС"), QStringLiteral("PSumNds"));
    edPsumWithNds = headField<TqdlDBEdit>(this, head, "edPsumWithNds", QStringLiteral("с НДС"), QStringLiteral("PSumWithNds"));
    for (TqdlDBEdit *e : {edPsum, edPsumNds, edPsumWithNds})
        e->SetReadOnly(true);
    edBankAccIn = headField<TqdlDBButtonEdit>(this, head, "edBankAccIn", QStringLiteral("На расчетный счет"),
                                              QStringLiteral("BankAccIn.BankAcc"));
    edBankInKod = headField<TqdlDBEdit>(this, head, "edBankInKod", QStringLiteral("Код банка"), QStringLiteral("BankAccIn.Bank.Kod"));
    edBankInName = headField<TqdlDBEdit>(this, head, "edBankInName", QStringLiteral("Банк"), QStringLiteral("BankAccIn.Bank.Name"));
    // The client's and the payer's rows follow each other in the head itself:
    // boxes of their own would squeeze them out of sight.
    QFormLayout *client = head, *payer = head;
    edOrg = headField<TqdlDBButtonEdit>(this, client, "edOrg", QStringLiteral("Заказчик"), QStringLiteral("Org.Name"));
    // The lookup stores ContractId but displays Contract.NumContract. Its filter is not set here,
    // since it depends on the customer: OrgChanged supplies it.
    edContract = headField<TqdlDBLookupEdit>(this, client, "edContract", QStringLiteral("Договор №"), QStringLiteral("ContractId"));
    edContract->SelectPDClass = QStringLiteral("TpdContract");
    edContract->SelectFieldList = QStringLiteral("num_contract");
    edContract->DataFieldName = QStringLiteral("Contract.NumContract");
    edPeopleClient = headField<TqdlDBButtonEdit>(this, client, "edPeopleClient", QStringLiteral("Сотрудник"),
                                                 QStringLiteral("PeopleClient.Name"));
    edOrgPlat = headField<TqdlDBButtonEdit>(this, payer, "edOrgPlat", QStringLiteral("Плательщик"), QStringLiteral("OrgPlat.Name"));
    edBankAccOut = headField<TqdlDBButtonEdit>(this, payer, "edBankAccOut", QStringLiteral("Р/счёт плательщика"),
                                               QStringLiteral("BankAccOut.BankAcc"));
    edBankOutName = headField<TqdlDBEdit>(this, payer, "edBankOutName", QStringLiteral("Банк плательщика"),
                                          QStringLiteral("BankAccOut.Bank.Name"));
    for (TqdlDBEdit *e : {edBankInKod, edBankInName, edBankOutName})
        e->SetReadOnly(true);
    edInfo = headField<TqdlDBMemo>(this, head, "edInfo", QStringLiteral("Примечание"), QStringLiteral("Info"));
    edInfo->setMaximumHeight(48);
    edEmployee = headField<TqdlDBLookupEdit>(this, head, "edEmployee", QStringLiteral("Выписал"), QStringLiteral("EmployeeId"));
    edEmployee->SelectPDClass = QStringLiteral("TpdEmployes");
    // Employees are named by their person.
    edEmployee->SelectFieldList = QStringLiteral("(select p.name from people p where p.id = a.people_id) name");
    edEmployee->DataFieldName = QStringLiteral("Employee.Name");

    // The pickers choose with the proforma's own filters.
    const std::pair<TqdlDBButtonEdit *, std::function<void()>> pickers[] = {
        {edOrg, [this] { ChooseOrg(false); }},          {edOrgPlat, [this] { ChooseOrg(true); }},
        {edPeopleClient, [this] { ChoosePeople(); }},   {edBankAccIn, [this] { ChooseBankAccIn(); }},
        {edBankAccOut, [this] { ChooseBankAccOut(); }}};
    // The button's own handler is cut off first, otherwise one click would run both it and the
    // command below. The command is captured by value because the pickers array is gone once the
    // constructor returns, while the connection lives on.
    for (const auto &[edit, command] : pickers) {
        disconnect(edit, &GridButtonEdit::buttonClicked, edit, nullptr);
        connect(edit, &GridButtonEdit::buttonClicked, this, [command] { RunGuarded(command); });
    }

    addColumn(this, "Uslugi.Name", "Услуга", 160, true, 0, true);
    addColumn(this, "UslugaInfo", "Описание", 160, false);
    addColumn(this, "EdIz.NameShort", "Ед. изм.", 50, true, 0, true);
    // Quantity, price and the description are the line cells typed directly. The service and the
    // unit change through their buttons, and the amounts are for display in both currencies.
    addColumn(this, "Sum.Kol", "Кол-во", 60, false, 1);
    addColumn(this, "Sum.PCost", "Цена", 80, false, 2);
    addColumn(this, "Sum.Nds", "% НДС", 50, true, 1);
    addColumn(this, "Sum.PSum", "Без НДС", 80, true, 2);
    addColumn(this, "Sum.PSumNds", "НДС", 80, true, 2);
    addColumn(this, "Sum.PSumWithNds", "С НДС", 90, true, 2);
    addColumn(this, "Sum.PCostNde", "Цена", 80, true, 3);
    addColumn(this, "Sum.PSumNde", "Без НДС", 80, true, 3);
    addColumn(this, "Sum.PSumNdsNde", "НДС", 80, true, 3);
    addColumn(this, "Sum.PSumWithNdsNde", "С НДС", 90, true, 3);
    // These two IDs have no column, so addColumn has not declared them. ChooseLineService and
    // ChooseLineUnit write through them, and FieldByName needs them in the dataset.
    for (const char *f : {"UslugiId", "EdIzId"})
        if (!FDataset->FindField(QLatin1String(f)))
            FDataset->AddField(QLatin1String(f), FieldType::LargeInt);
    // The clicked column is identified by its field name, so moving or adding columns does not
    // break the buttons.
    connect(Grid, &GridView::editButtonClicked, this, [this](int, int Column, int) {
        const QString f = Grid->columns()->at(Column).fieldName;
        if (f == QLatin1String("Uslugi.Name"))
            RunGuarded([this] { ChooseLineService(); });
        else if (f == QLatin1String("EdIz.NameShort"))
            RunGuarded([this] { ChooseLineUnit(); });
    });
    // A new line needs the currency it is priced in.
    aInsert->disconnect(this);
    connect(aInsert, &QAction::triggered, this, [this] {
        RunGuarded([this] {
            TpdFinProforma *d = Proforma();
            if (d && d->CurrencyId() == 0)
                throw EVeltraError(QStringLiteral("Не выбрана валюта!"));
            // The count before and after tells whether InsertLine really added a line: going from
            // 3 to 4 sets the quantity, staying at 3 leaves the current line as it was. A closed
            // dataset counts as 0.
            const int before = FDataset->Active() ? FDataset->RecordCount() : 0;
            InsertLine(false);
            auto *line = qobject_cast<TpdFinProformaLine *>(FDataset->CurrentObject());
            if (line && FDataset->RecordCount() > before) {
                // Through the dataset, so that the grid shows it.
                if (!FDataset->Editing())
                    FDataset->Edit();
                // A new line starts with quantity 1, since CheckBeforeSave refuses a line whose
                // quantity is 0.
                FDataset->FieldByName(QStringLiteral("Sum.Kol"))->SetValue(1.0);
                FDataset->Post();
            }
        });
    });
    // The binder reports changes of any field, so the comparison with m_orgID lets through just a
    // new customer and spares reloading the contracts on every edit.
    connect(Binder, &TFormBinder::Changed, this, [this] {
        if (Proforma() && Proforma()->OrgId() != m_orgID)
            OrgChanged();
    });
    resize(900, 860);
}

// Builds the condition for contracts that have no parent and name the organisation on either side:
// for 15, org_id or org_kontr_id must be 15. The brackets around the "or" keep it from undoing the
// parent test. Without an organisation the condition is false for every row, so the lookup stays
// empty instead of listing all contracts.
QString TFormFinProformaDlg::ContractFilter(TObjectID OrgID)
{
    if (OrgID == 0)
        return QStringLiteral(" 0<>0 ");
    const QString org = QString::number(OrgID);
    return QStringLiteral("  (parent_id = 0 or parent_id is null)   and ( org_id =") + org +
           QStringLiteral(" or  org_kontr_id =") + org + QStringLiteral(")");
}

// Keeps employees whose dat_out is empty or not earlier than the working date; one whose dat_out
// is that very day is still offered. The prefix "a." is the table alias that the field list of
// edEmployee uses too.
QString TFormFinProformaDlg::EmployeeFilter()
{
    return QStringLiteral(" (a.dat_out is null or a.dat_out>='") + sqlDate(GetDateWork()) + QStringLiteral("')");
}

void TFormFinProformaDlg::InitDialog()
{
    TFormFlowCxDocCurDlg::InitDialog();
    TpdFinProforma *d = Proforma();
    if (!d)
        return;
    const int mode = GetEditMode();
    // A new or copied proforma gets the current GetCurrentMol object as its employee, replacing
    // the one a copy brought along. If there is none, or it has no ID yet, the employee stays
    // unchanged.
    if (mode == emInsert || mode == emCopy) {
        TPDObject *mol = GetCurrentMol(d->Session());
        if (mol && mol->HasID())
            d->SetEmployeeId(mol->GetID());
        // The employee was set on the object, past the binder, so the editors have to be refreshed
        // to show it.
        Binder->Refresh();
    }
    // The filter has to be in place before the lookup is set up and its list loaded. It is renewed
    // at each opening because it contains the working date.
    edEmployee->SelectFilter = EmployeeFilter();
    edEmployee->SetupLookup();
    edEmployee->ReloadList();
    // Called without a comparison, so that the contract lookup has its filter from the start, even
    // for a document with no customer.
    OrgChanged();
}

void TFormFinProformaDlg::OrgChanged()
{
    TpdFinProforma *d = Proforma();
    // The customer is remembered before the lookup is rebuilt, so that a change signal raised
    // meanwhile finds it up to date and does not start another reload.
    m_orgID = d ? d->OrgId() : 0;
    edContract->SelectFilter = ContractFilter(m_orgID);
    edContract->InsertValue = id(m_orgID);
    edContract->SetupLookup();
    edContract->ReloadList();
}

// The common path of the head pickers: open the book, let Apply store the ID in its own property,
// then bring the dialog up to date. A missing document, a read-only dialog or a cancelled choice
// ends it with nothing changed.
void TFormFinProformaDlg::choose(const QString &Key, int Book, int Mode, const QVariant &ModeValue,
                                 const std::function<void(TpdFinProforma *, TObjectID)> &Apply)
{
    TpdFinProforma *d = Proforma();
    if (!d || ReadOnly())
        return;
    QVariant value;
    if (!ChooseFromRefBook(Key, value, Book, Mode, ModeValue))
        return;
    Apply(d, chosenID(value));
    // Apply writes to the object directly, so the modified mark and the refresh of the editors
    // have to be made by hand.
    d->SetModified(true);
    Binder->Refresh();
    // Compared after the refresh: if the binder's change signal has already led to OrgChanged, the
    // IDs agree and the contracts are not loaded twice.
    if (d->OrgId() != m_orgID)
        OrgChanged();
}

// One method serves both editors; Payer decides inside the callback which of the two IDs receives
// the choice.
void TFormFinProformaDlg::ChooseOrg(bool Payer)
{
    choose(QStringLiteral("ID"), 6001, -100, QVariant(), [Payer](TpdFinProforma *D, TObjectID ID) {
        if (Payer)
            D->SetOrgPlatId(ID);
        else
            D->SetOrgId(ID);
    });
}

void TFormFinProformaDlg::ChoosePeople()
{
    TpdFinProforma *d = Proforma();
    // The book is opened for the document's customer; the mode value is 0 while none is chosen.
    choose(QStringLiteral("ID"), 6038, 1, id(d ? d->OrgId() : 0),
           [](TpdFinProforma *D, TObjectID ID) { D->SetPeopleClientId(ID); });
}

void TFormFinProformaDlg::ChooseBankAccIn()
{
    TpdFinProforma *d = Proforma();
    TPDObject *own = d ? GetCurrentOrg(d->Session()) : nullptr;
    // The mode value is a pair whose order matters: the organisation first, then the currency.
    // Here it is the own organisation with the document's currency, each 0 when missing.
    choose(QStringLiteral("ID"), 6046, 2, QVariantList{id(own ? own->GetID() : 0), id(d ? d->CurrencyId() : 0)},
           [](TpdFinProforma *D, TObjectID ID) { D->SetBankAccInId(ID); });
}

void TFormFinProformaDlg::ChooseBankAccOut()
{
    TpdFinProforma *d = Proforma();
    choose(QStringLiteral("ID"), 6046, 2, QVariantList{id(d ? d->OrgId() : 0), id(d ? d->CurrencyId() : 0)},
           [](TpdFinProforma *D, TObjectID ID) { D->SetBankAccOutId(ID); });
}

void TFormFinProformaDlg::ChooseLineService()
{
    auto *line = qobject_cast<TpdFinProformaLine *>(FDataset->CurrentObject());
    if (ReadOnly() || !line)
        return;
    // The variable carries the line's present service into the book and the new choice out of it;
    // on cancel the line is not touched.
    QVariant value = id(line->UslugiId());
    if (!ChooseFromRefBook(QStringLiteral("ID"), value, 12034))
        return;
    // A field can be set only while the record is being edited, so Edit is called unless the user
    // is already in the line. Post then completes the change.
    if (!FDataset->Editing())
        FDataset->Edit();
    FDataset->FieldByName(QStringLiteral("UslugiId"))->SetValue(id(chosenID(value)));
    FDataset->Post();
}

void TFormFinProformaDlg::ChooseLineUnit()
{
    auto *line = qobject_cast<TpdFinProformaLine *>(FDataset->CurrentObject());
    if (ReadOnly() || !line)
        return;
    // The same sequence as in ChooseLineService, but for the unit of measure: the present ID goes
    // in, the chosen one is written through EdIzId.
    QVariant value = id(line->EdIzId());
    if (!ChooseFromRefBook(QStringLiteral("ID"), value, 7011))
        return;
    if (!FDataset->Editing())
        FDataset->Edit();
    FDataset->FieldByName(QStringLiteral("EdIzId"))->SetValue(id(chosenID(value)));
    FDataset->Post();
}

bool TFormFinProformaDlg::CheckHead()
{
    TpdFinProforma *d = Proforma();
    if (!d)
        return false;
    // The chain stops at the first empty field, so the user sees one message at a time, in the
    // order currency, own account, customer, payer.
    const char *failed = d->CurrencyId() == 0    ? "Не заполнена валюта документа"
                         : d->BankAccInId() == 0 ? "Не заполнен собственный р/с"
                         : d->OrgId() == 0       ? "Не заполнена организация"
                         : d->OrgPlatId() == 0   ? "Не заполнена организация-плательщик"
                                                 : nullptr;
    if (!failed)
        return true;
    Ui().message(QString::fromUtf8(failed), UiMessageKind::Warning);
    return false;
}

bool TFormFinProformaDlg::CheckBeforeSave()
{
    // The base checks run first, and CheckHead is skipped if they fail. Since CheckHead also
    // refuses a missing document, the pointer below needs no test of its own.
    if (!TFormFlowCxDocCurDlg::CheckBeforeSave() || !CheckHead())
        return false;
    TpdFinProforma *d = Proforma();
    // Only whole days are compared, as the fraction of a TDateTime is the time of day. A proforma
    // of 100.75 payable by 100.0 passes, since both give 100; one of 101.2 is refused. A DatEnd of
    // 0 means no payment date and skips the test.
    if (d->DatEnd() != 0 && std::floor(d->Dat()) > std::floor(d->DatEnd())) {
        Ui().message(QStringLiteral("Дата оплаты не может быть меньше даты выписки!"), UiMessageKind::Warning);
        return false;
    }
    // The first faulty line stops the save with one message. The quantity is tested before the
    // total, so a line with quantity 0 is reported by that cause and not by its zero sum. A
    // document without lines passes this loop.
    for (int i = 0; i < d->Lines()->Count(); ++i) {
        auto *line = static_cast<TpdFinProformaLine *>(d->Lines()->Items(i));
        const char *failed = line->Sum()->Kol() == 0              ? "В линии док-та не указано кол-во"
                             : line->UslugiId() == 0              ? "В линии док-та не указан тип услуги"
                             : line->Sum()->GetPSumWithNds() == 0 ? "В линии док-та сумма равна 0"
                                                                  : nullptr;
        if (failed) {
            Ui().message(QString::fromUtf8(failed), UiMessageKind::Warning);
            return false;
        }
    }
    return true;
}

void registerFinProformaWindows()
{
    RegisterFormClass(TFormClassOf<TFormFinProforma>(), QString());
    RegisterDialogForm(TFormClassOf<TFormFinProformaDlg>(), QStringLiteral("Проформа"));
}
