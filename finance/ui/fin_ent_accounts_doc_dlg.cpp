/*
 * Edits an accounts document in two dialogs, the second built on the first. The base dialog
 * records the blank and prefills a new document from the latest one; the derived one shows the
 * number row and the grid again, hides the blank rows and adds client, contract, accountant fields
 * and priced lines. Both work on the object in EditObject: InitDialog and the contract choice set
 * values there directly and then refresh Binder so that the editors follow. Lines go through
 * FDataset, whose OnNewRecord and BeforePost handlers fill a new line and refuse one without a
 * work.
 */
#include "fin_ent_accounts_doc_dlg.h"
#include "fin_money_dlg_controls.h"
#include "refbooks_constants.h"
#include "flow_dialog_forms.h"
#include "sys_rights.h"
#include "form_registry.h"
#include "fw_pd_list_dataset.h"
#include "grid_view.h"
#include "qdl_controls.h"
#include "refbooks_constants.h"
#include "sys_login.h"
#include "sys_user_group.h"
#include <QAction>
#include <QFormLayout>
#include <QGroupBox>
#include <QKeySequence>

using namespace finui;

namespace {

QVariant id(qint64 Value) { return QVariant::fromValue<qint64>(Value); }

// A line column that chooses from a reference book into IdField.
struct LineColumn
{
    // idField names the dataset field that takes the chosen id, and book is the reference book to
    // choose from; with idField null the column gets no button.
    const char *field, *caption;
    // An index into kBands, counted from 0; the grid's index is this plus the number of bands that
    // were there before.
    int band;
    FieldType type;
    const char *idField = nullptr;
    int book = 0;
    bool readOnly = false;
};

const char *const kBands[] = {"Описание услуги", "Стоимость", "Прочее"};
const LineColumn kLineColumns[] = {
    {"FinEntRaboty.Name", "Наименование работ ", 0, FieldType::String, "FinEntRabotyId", 18001},
    {"FinEntRaboty.Ediz.NameShort", "Ед.изм.", 0, FieldType::String, nullptr, 0, true},
    {"Employes.Name", "Зарегистрировал", 0, FieldType::String, "EmployesId", 6039},
    {"RegDat", "Дата", 0, FieldType::DateTime},
    {"Kol", "К-во", 1, FieldType::Float},
    {"Cost", "Цена", 1, FieldType::Float},
    {"Psum", "Сумма", 1, FieldType::Float, nullptr, 0, true},
    {"PercentNds", "% НДС", 1, FieldType::Float},
    {"PsumNds", "Сумма НДС", 1, FieldType::Float, nullptr, 0, true},
    {"PsumSNds", "Сумма с НДС", 1, FieldType::Float, nullptr, 0, true},
    {"Info", "Примечаниe", 2, FieldType::String},
    {"Owner", "Владелец", 2, FieldType::String, nullptr, 0, true},
    {"ChangeTime", "Время изменения", 2, FieldType::DateTime, nullptr, 0, true},
};

bool isSumColumn(const QString &Field)
{
    return Field == QLatin1String("Psum") || Field == QLatin1String("PsumNds") || Field == QLatin1String("PsumSNds");
}

// Places the editor in the layout, binds it to Field and hands it back, so a caller can create and
// keep it in one statement.
template <class T> T *addRow(TFormBaseDB *Form, QFormLayout *Lay, T *Editor, const QString &Caption, const char *Field)
{
    Lay->addRow(Caption, Editor);
    Form->Bind(Editor, S(Field));
    return Editor;
}

} // namespace

// ---- the blank dialog

TFormFinEntAccountsDocDlg::TFormFinEntAccountsDocDlg(QWidget *AOwner, const QString &Section)
    : TFormFlowDocNumDatDlg(AOwner, Section)
{
    setWindowTitle(S("Списание"));
    auto *head = static_cast<QFormLayout *>(Dlg->PanelHead->layout());
    edBlankSerie = addRow(this, head, edit(Dlg->PanelHead, "edBlankSerie"), S("Бланк серия"), "BlankSerie");
    edBlankNum = addRow(this, head, edit(Dlg->PanelHead, "edBlankNum"), S("№"), "BlankNum");
    edInfo = addRow(this, head, edit(Dlg->PanelHead, "edInfo"), S("Примечание"), "Info");
    // The blank is all this dialog records: the number and the lines stay out of sight.
    head->setRowVisible(Doc->edNum->parentWidget(), false);
    Grid->setVisible(false);
    resize(420, 220);
}

QString TFormFinEntAccountsDocDlg::NextBlankNum(const QString &Previous)
{
    bool ok = false;
    // Leading zeros are lost in the conversion: "0041" gives 41 and then "42". An empty text or
    // one like "A7" fails the conversion and gives "1".
    const qlonglong n = Previous.trimmed().toLongLong(&ok);
    return QString::number((ok ? n : 0) + 1);
}

void TFormFinEntAccountsDocDlg::InitDialog()
{
    TFormFlowDocNumDatDlg::InitDialog();
    TpdFinEntAccountsDoc *d = AccountsDoc();
    // Prefilling an existing document would overwrite its date and blank, so the rest is for
    // inserting.
    if (!d || GetEditMode() != emInsert)
        return;
    d->SetDat(GetDateWork());
    try {
        TFinEntAccountsDocParam p;
        p.ID = d->GetID();
        std::unique_ptr<TpdFinEntAccountsDoc> last(TpdFinEntAccountsDoc::CreateLatestWithBlank(GetSession(), p));
        d->SetBlankSerie(last->BlankSerie());
        d->SetBlankNum(NextBlankNum(last->BlankNum()));
    } catch (const EVeltraError &) {
        // Without the latest blank the user types the number.
        d->SetBlankNum(QString());
    }
    // The values went straight into the object, so the editors have to be told.
    Binder->Refresh();
}

bool TFormFinEntAccountsDocDlg::Save()
{
    // The sums are brought up to date before the base saves; done after it, they would come too
    // late for what is stored.
    if (TpdFinEntAccountsDoc *d = AccountsDoc())
        d->RecalcSums();
    return TFormFlowDocNumDatDlg::Save();
}

// ---- the non-cash invoice

TFormFinEntAccountsDocDlgBn::TFormFinEntAccountsDocDlgBn(QWidget *AOwner, const QString &Section)
    : TFormFinEntAccountsDocDlg(AOwner, Section)
{
    setWindowTitle(S("Счета по прейскуранту"));
    auto *head = static_cast<QFormLayout *>(Dlg->PanelHead->layout());
    // The base constructor hid this row; an invoice shows its number.
    head->setRowVisible(Doc->edNum->parentWidget(), true);
    head->labelForField(Doc->edNum->parentWidget())->setProperty("text", S("№"));
    QWidget *p = Dlg->PanelHead;
    edOrg = addRow(this, head, chooser(p, "edOrg", "OrgId", 6001), S("Клиент"), "Org.Name");
    // The client's contract, discount and debt come with him.
    edOrg->OnExit = [this] {
        Binder->Refresh();
        FDataset->Close();
        FDataset->Open();
    };
    edContract = addRow(this, head, chooser(p, "edContract", "ContractId", 12003, 14), S("Договор"),
                        "Contract.ContractInfo");
    // The client's id and the document's date go to the book as parameters, in that order. A
    // cancelled choice or a read-only field leaves the contract as it was.
    onButton(edContract, this, [this] {
        TpdFinEntAccountsDoc *d = AccountsDoc();
        if (!d || ReadOnly() || edContract->ReadOnly())
            return;
        QVariant chosen = id(d->ContractId());
        if (!ChooseFromRefBook(S("ID"), chosen, 12003, 14, QVariantList{id(d->OrgId()), double(d->Dat())}))
            return;
        d->SetContractId(firstChosen(chosen).toLongLong());
        Binder->Refresh();
    });
    edDiscount = addRow(this, head, edit(p, "edDiscount", true), S("Скидка "), "Discount");
    edDolg = addRow(this, head, edit(p, "edDolg", true), S("Сальдо"), "Dolg");
    edPurpose = new TqdlDBNsiEdit(p);
    edPurpose->setObjectName(S("edPurpose"));
    edPurpose->SelectPDClass = S("TpdFormBaseNsi");
    edPurpose->SelectFieldID = S("BaseNsiPurposeId");
    edPurpose->SelectFieldName = S("a.name");
    // Narrows the choice to rows whose table_name is PURPOSE, in any letter case.
    edPurpose->SelectFilter = S("Upper(a.table_name)='PURPOSE'");
    addRow(this, head, edPurpose, S("Цель приобретения"), "BaseNsiPurpose.Name");
    edWarrantyFio = addRow(this, head, edit(p, "edWarrantyFio"), S("Выдано"), "WarrantyFio");
    edWarrantyDoc = addRow(this, head, edit(p, "edWarrantyDoc"), S("переданы док-ты"), "WarrantyDoc");
    edPdr = addRow(this, head, edit(p, "edPdr", true), S("Подразделение"), "Pdr.Name");
    edX = addRow(this, head, edit(p, "edX"), S("X"), "X");
    head->setRowVisible(edX, false);
    head->setRowVisible(edBlankSerie, false);
    head->setRowVisible(edBlankNum, false);
    head->labelForField(edBlankSerie)->setProperty("text", S("Серия"));
    head->labelForField(edBlankNum)->setProperty("text", S("Бланк №"));

    gbAccountant = new QGroupBox(S("Бухгалтер"), p);
    gbAccountant->setObjectName(S("gbAccountant"));
    auto *acc = new QFormLayout(gbAccountant);
    edDatReg = addRow(this, acc, new TqdlDBDateEdit(gbAccountant), S("Дата рег."), "DatReg");
    edDatReg->setObjectName(S("edDatReg"));
    edPayDat = addRow(this, acc, new TqdlDBDateEdit(gbAccountant), S("Оплачен"), "PayDat");
    edPayDat->setObjectName(S("edPayDat"));
    head->addRow(gbAccountant);

    GridColumnSet *columns = Grid->columns();
    // The row numbers keep the band they have.
    const int firstBand = columns->bandCount();
    for (const char *band : kBands) {
        GridBand b;
        b.caption = S(band);
        columns->addBand(b);
    }
    QList<SummaryItem> footer;
    for (const LineColumn &lc : kLineColumns) {
        GridColumn c;
        c.name = c.fieldName = S(lc.field);
        c.caption = S(lc.caption);
        c.bandIndex = firstBand + lc.band;
        c.readOnly = lc.readOnly;
        c.width = lc.type == FieldType::Float ? 80 : 140;
        if (lc.idField)
            c.editorKind = GridEditorKind::Button;
        if (isSumColumn(c.fieldName)) {
            c.tabStop = false;
            SummaryItem s;
            s.column = c.name;
            s.format = S(",##0");
            footer << s;
        }
        FDataset->AddField(c.fieldName, lc.type);
        columns->addColumn(c);
    }
    // These ids have no column, but the button handler and BeforePost look them up by name, so the
    // dataset needs the fields.
    for (const char *f : {"FinEntRabotyId", "EmployesId"})
        FDataset->AddField(S(f), FieldType::LargeInt);
    columns->setFooterItems(footer);
    columns->setShowBands(true);
    columns->setShowFooter(true);
    columns->changed();
    Grid->setVisible(true);

    connect(Grid, &GridView::editButtonClicked, this, [this](int, int Column, int) {
        const QString field = Grid->columns()->at(Column).fieldName;
        // The clicked column is matched by its field name, since its grid index need not equal its
        // place in kLineColumns. A click on "Employes.Name" opens book 6039 and writes EmployesId.
        for (const LineColumn &lc : kLineColumns) {
            if (!lc.idField || field != QLatin1String(lc.field))
                continue;
            RunGuarded([this, lc] {
                if (ReadOnly() || !FDataset->CurrentObject())
                    return;
                QVariant chosen = FDataset->FieldByName(S(lc.idField))->Value();
                if (!ChooseFromRefBook(S("ID"), chosen, lc.book, 0, QVariant()))
                    return;
                // A line already being edited goes on in that state; otherwise it has to be opened
                // for editing before the id can be set.
                if (!FDataset->Editing())
                    FDataset->Edit();
                FDataset->FieldByName(S(lc.idField))->SetValue(id(firstChosen(chosen).toLongLong()));
                FDataset->Post();
            });
        }
    });
    auto newRecord = FDataset->OnNewRecord;
    // The handler set before is kept and run first, so the defaults given here are added to its
    // work and do not replace it.
    FDataset->OnNewRecord = [this, newRecord](TDataSet *D) {
        if (newRecord)
            newRecord(D);
        if (TPDObject *line = FDataset->CurrentObject())
            InitNewLine(line);
    };
    auto beforePost = FDataset->BeforePost;
    FDataset->BeforePost = [beforePost](TDataSet *D) {
        if (beforePost)
            beforePost(D);
        // A missing value converts to 0 as well, so both are refused; the throw keeps the line
        // from being posted.
        if (D->FieldByName(S("FinEntRabotyId"))->Value().toLongLong() == 0)
            throw EVeltraError(S("Не заполнено наименование работы"));
    };
    connect(Grid, &GridView::focusedRowChanged, this, [this](int) { UpdateLineTabStops(); });
    connect(Grid, &GridView::focusedColumnChanged, this, [this](int) { UpdateLineTabStops(); });

    aX = new QAction(S("X"), this);
    aX->setObjectName(S("aX"));
    aX->setShortcut(QKeySequence(S("Ctrl+Alt+Y")));
    aX->setShortcutContext(Qt::WindowShortcut);
    addAction(aX);
    connect(aX, &QAction::triggered, this, [this] {
        // Unlike the action of the same name in the list window, this one filters nothing: it
        // shows or hides the row of the X field.
        auto *lay = static_cast<QFormLayout *>(Dlg->PanelHead->layout());
        lay->setRowVisible(edX, !edX->isVisible());
    });
    resize(900, 600);
}

// The base still tells of posts while it is destroyed.
TFormFinEntAccountsDocDlgBn::~TFormFinEntAccountsDocDlgBn()
{
    // The OnNewRecord handler calls InitNewLine on this object, so it must be gone before the base
    // destructor runs.
    FDataset->BeforePost = nullptr;
    FDataset->OnNewRecord = nullptr;
}

void TFormFinEntAccountsDocDlgBn::InitDialog()
{
    TFormFinEntAccountsDocDlg::InitDialog();
    auto *d = qobject_cast<TpdFinEntAccountsDocBn *>(EditObject);
    // An existing document keeps its number and department; a new one gets them here, after the
    // base has set the date and the blank.
    if (!d || GetEditMode() != emInsert)
        return;
    d->SetNum(d->GetNextNum());
    d->SetPdrId(selectedPdrID(GetSession()));
    // Marks the prefilled document as changed even when the user types nothing.
    d->SetModified(true);
    Binder->Refresh();
}

void TFormFinEntAccountsDocDlgBn::FormShow()
{
    TFormFinEntAccountsDocDlg::FormShow();
    auto *d = qobject_cast<TpdFinEntAccountsDocBn *>(EditObject);
    if (!d)
        return;
    auto *head = static_cast<QFormLayout *>(Dlg->PanelHead->layout());
    // The balance is for administrators, of the system or of this tree; others do not see the row.
    head->setRowVisible(edDolg, IsAdministrator() || IsTreeAdmin(Tree));
    gbAccountant->setVisible(IsAccountant());
    // A closed document keeps open what is completed after the close.
    if (d->ProcessStatusID() != TpdFlowDoc::psInWork && GetEditMode() != emView) {
        // In view mode this is skipped, and the fields keep the state they have.
        for (TqdlDataControl *c : std::initializer_list<TqdlDataControl *>{
                 edDatReg, edPayDat, Doc->edNum, edInfo, edX})
            c->SetReadOnly(false);
    }
    UpdateLineTabStops();
}

void TFormFinEntAccountsDocDlgBn::InitNewLine(TPDObject *Line)
{
    TFormFinEntAccountsDocDlg::InitNewLine(Line);
    auto *l = qobject_cast<TpdFinEntAccountsLine *>(Line);
    if (!l)
        return;
    l->SetRegDat(GetDateWork());
    TPDObject *mol = GetCurrentMol(GetSession());
    // When GetCurrentMol returns null the id is 0, and the line can still get its employee from
    // the column's button.
    l->SetEmployesId(mol ? mol->GetID() : 0);
}

void TFormFinEntAccountsDocDlgBn::UpdateLineTabStops()
{
    // With a closed or empty dataset the tab stops stay as they are.
    if (!FDataset->Active() || !FDataset->CurrentObject())
        return;
    TpdUserGroup *u = LoginContext().User;
    const int col = Grid->columns()->indexOf(S("Employes.Name"));
    // With no user the column is left out of the Tab order, as it is for a user who is not an
    // administrator.
    if (col >= 0)
        Grid->columns()->edit(col).tabStop = u && u->IsAdmin();
    SetReadOnlyLook(ReadOnly());
}

void registerFinEntAccountsDocDialogs()
{
    RegisterDialogForm(TFormClassOf<TFormFinEntAccountsDocDlg>(), S("Списание"));
    RegisterDialogForm(TFormClassOf<TFormFinEntAccountsDocDlgBn>(), S("Счет за услуги б/н"));
}
