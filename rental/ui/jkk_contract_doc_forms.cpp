/*
 * Builds the list of rent contracts, the frame with a contract's services and the dialog that
 * edits one contract. The list narrows its rows by the condition of the current sheet and colours
 * them by end date. In the dialog InitDialog hands the edited contract to the services frame, so
 * the head, the room lines and the services all work on the same object. The button columns only
 * put identifiers into the current row; the totals are worked out in Save, just before the base
 * class stores the document.
 */
#include "jkk_contract_doc_forms.h"
#include "flow_cx_doc.h"
#include "form_group_tree.h"
#include "form_services.h"
#include "fw_dm_object.h"
#include "fw_pd_list_dataset.h"
#include "grid_data_controller.h"
#include "grid_view.h"
#include "jkk_building_forms.h"
#include "qdl_controls.h"
#include "refbooks_constants.h"
#include "sprstd_grid_helpers.h"
#include "veltra_error.h"
#include <QFormLayout>
#include <QFrame>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// Decodes Latin-1, so it suits field names, object names and SQL; Cyrillic text has to go through
// QStringLiteral instead.
inline QString S(const char *Text) { return QString::fromLatin1(Text); }

// Days a contract is shown as ending soon before its end.
constexpr double kEndingDays = 60;

// Adds one band and moves the columns of the given fields under it. The columns must already be in
// the set: a field without a column is passed over silently.
void bandColumns(GridColumnSet *Cols, const QString &Caption, const QStringList &Fields)
{
    GridBand b;
    b.caption = Caption;
    const int band = Cols->addBand(b);
    for (const QString &f : Fields)
        if (int i = Cols->indexOfField(f); i >= 0)
            Cols->edit(i).bandIndex = band;
}

GridColumn column(const char *Field, const char *Caption, int Width, bool ReadOnly = true, bool Visible = true)
{
    return BookColumn(Field, Caption, Width, ReadOnly, Visible);
}

// A column whose cell shows a button. It is read-only for typing, so the value changes through the
// editButtonClicked handler, which writes the identifier and not the shown name.
GridColumn buttonColumn(const char *Field, const char *Caption, int Width)
{
    GridColumn c = BookColumn(Field, Caption, Width, true);
    c.editorKind = GridEditorKind::Button;
    c.buttonCount = 1;
    return c;
}

// Adds a head row that displays one field and selects another: Field is the text shown, IdField
// receives the identifier chosen in the book numbered Book. For the tenant these are Org.Name and
// OrgId with book 6001.
TqdlDBButtonEdit *picker(TFormBaseDB *Form, QFormLayout *Lay, const char *Name, const QString &Caption,
                         const QString &Field, const QString &IdField, int Book)
{
    auto *e = new TqdlDBButtonEdit(Form->ClientArea);
    e->setObjectName(QLatin1String(Name));
    e->SelectFieldID = IdField;
    e->SelectTreeNum = Book;
    // The head is read again with what the record brings.
    e->SelectFieldRefresh = S("1");
    Lay->addRow(Caption, e);
    Form->Bind(e, Field);
    return e;
}

TqdlDBDateEdit *dateEdit(TFormBaseDB *Form, QFormLayout *Lay, const char *Name, const QString &Caption,
                         const QString &Field)
{
    auto *e = new TqdlDBDateEdit(Form->ClientArea);
    e->setObjectName(QLatin1String(Name));
    Lay->addRow(Caption, e);
    Form->Bind(e, Field);
    return e;
}
} // namespace

// ---- sheets

void TJkkContractDocBookmark::FillDefault(QStringList &Names)
{
    // The order is fixed: GetFilterSQL and IndexOfObject, and RowStyle of the list, refer to these
    // sheets by position 0, 1 and 2.
    Names = {QStringLiteral("Активные"), QStringLiteral("Закрытые"), QStringLiteral("Все")};
}

int TJkkContractDocBookmark::IndexOfObject(TPDObject *Obj)
{
    auto *c = qobject_cast<TpdJkkContractDoc *>(Obj);
    // A closing date of 0 means the contract is still open. The answer is 1 for a closed contract
    // and 0 for anything else, including an object of another class; sheet 2 is never named, since
    // it holds both kinds.
    return c && c->DatClose() != 0 ? 1 : 0;
}

void TJkkContractDocBookmark::GetFilterSQL(QString &SQL)
{
    // The text is a tail for an existing condition, hence the leading "and". The last sheet adds
    // nothing and so keeps open and closed contracts alike.
    if (Current == 0)
        SQL = S(" and dat_close is null ");
    else if (Current == 1)
        SQL = S(" and not dat_close is null");
    else
        SQL.clear();
}

// ---- the list

TFormJkkContractDoc::TFormJkkContractDoc(QWidget *AOwner, const QString &Section) : TFormFlowDocNumDat(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Договор на аренду"));
    GridColumnSet *cols = Grid->columns();
    cols->beginUpdate();
    if (int num = cols->indexOf(S("Num")); num >= 0)
        cols->edit(num).caption = QStringLiteral("Номер");
    cols->addColumn(column("Org.Name", "Организация", 180));
    cols->addColumn(column("Contract.NumContract", "Договор", 80, true, false));
    cols->addColumn(column("NormSpace", "норм.", 60));
    cols->addColumn(column("RentSpace", "аренды", 60));
    cols->addColumn(column("Currency.Kod", "Вал.", 40));
    cols->addColumn(column("PsumCurr", "Сумма", 90));
    cols->addColumn(column("DatBeg", "с", 80));
    cols->addColumn(column("DatEnd", "по", 80));
    cols->addColumn(column("JkkBuilding.Adress", "Адрес", 180));
    cols->addColumn(column("Info", "Инфо", 160));
    // The bands are made after the columns, because bandColumns looks each column up by its field.
    bandColumns(cols, QStringLiteral("Арендатор"), {S("Org.Name"), S("Contract.NumContract")});
    bandColumns(cols, QStringLiteral("Площадь"), {S("NormSpace"), S("RentSpace")});
    bandColumns(cols, QStringLiteral("Арендная плата"), {S("Currency.Kod"), S("PsumCurr")});
    bandColumns(cols, QStringLiteral("Срок действия"), {S("DatBeg"), S("DatEnd")});
    bandColumns(cols, QStringLiteral("Здание"), {S("JkkBuilding.Adress"), S("Info")});
    cols->editBand(0).caption = QStringLiteral("Документ");
    cols->setShowBands(true);
    cols->changed(false);
    cols->endUpdate();
    // The linked records' columns are paths, which the dataset shows only when declared.
    for (const char *f : {"NormSpace", "RentSpace", "PsumCurr"})
        FDataset->AddField(S(f), FieldType::Float);
    declareColumnFields(this);
    // The column argument is ignored, so the whole row gets one style.
    Grid->setContentStyle([this](int Row, int) { return RowStyle(Row); });
    resize(1000, 460);
}

void TFormJkkContractDoc::CreateListForMode()
{
    // Modes other than 1 keep the list the base class builds; mode 1 replaces it with a plain
    // selection by the window's filter.
    if (ListMode != 1) {
        TFormFlowDocNumDat::CreateListForMode();
        return;
    }
    List = TPDListCreate<TpdJkkContractDocList>::Where(GetSession(), GetFilterSQL(), &TpdJkkContractDoc::staticMetaObject);
}

GridCellStyle TFormJkkContractDoc::RowStyle(int Row) const
{
    GridCellStyle style{Qt::white, Qt::black};
    // Colours belong to the first sheet only; the other sheets stay black on white.
    if (ListSet->currentIndex() != 0)
        return style;
    // The row on screen is translated to its place in the list, because sorting or filtering in
    // the grid can make them differ. Without this the colours would follow the wrong contracts.
    const int source = Grid->controller()->sourceRow(Row);
    TPDList *list = FDataset->PDList();
    if (!list || source < 0 || source >= list->Count())
        return style;
    auto *c = qobject_cast<TpdJkkContractDoc *>(list->Items(source));
    // A contract without an end never ends.
    if (!c || c->DatEnd() == 0)
        return style;
    const TDateTime work = GetDateWork();
    // The test for an ended contract must come first, since an ended one also meets the second
    // condition. With an end on day 100, work day 101 gives silver, days 41 to 100 give red, and
    // day 40 stays white because 40 + 60 is not greater than 100.
    if (work > c->DatEnd())
        style = {QColor(192, 192, 192), Qt::black};
    else if (work + kEndingDays > c->DatEnd())
        style = {Qt::red, Qt::white};
    return style;
}

// ---- the services of a contract

TFrameJkkServiceContract::TFrameJkkServiceContract(QWidget *AOwner) : TFrameBaseGrid(AOwner)
{
    setObjectName(S("FrameJkkServiceContract"));
    GridColumnSet *cols = DBGrid->columns();
    cols->addColumn(buttonColumn("FinRaboty.ShortName", "Услуги", 200));
    cols->addColumn(BookColumn("Quantity", "Количество", 90));
    cols->addColumn(BookColumn("FinRaboty.EDIZ.NameShort", "Ед.изм.", 70, true));
    // The identifiers have no column of their own but are declared all the same: the button
    // handler reads and writes FinRabotyId by name.
    FDataset->AddField(S("ID"), FieldType::LargeInt);
    FDataset->AddField(S("FinRabotyId"), FieldType::LargeInt);
    FDataset->AddField(S("JkkContractDocId"), FieldType::LargeInt);
    FDataset->AddField(S("Quantity"), FieldType::Float);
    FDataset->AddField(S("FinRaboty.ShortName"), FieldType::String);
    FDataset->AddField(S("FinRaboty.EDIZ.NameShort"), FieldType::String);
    connect(DBGrid, &GridView::editButtonClicked, this,
            [this](int, int, int) { RunGuarded([this] { FinRabotyNameButtonClick(); }); });
    // A new row gets the contract's identifier at once, so it is tied to its contract before
    // anything is typed. Without a contract the row is left as it is.
    FDataset->OnNewRecord = [this](TDataSet *) {
        auto *s = qobject_cast<TpdJkkServiceContract *>(FDataset->CurrentObject());
        if (s && m_contract)
            s->SetJkkContractDocId(m_contract->GetID());
    };
}

void TFrameJkkServiceContract::SetContract(TpdJkkContractDoc *Contract)
{
    // The pointer is borrowed: the frame never deletes the contract, which has to stay alive while
    // it is shown. A null contract takes the list away.
    m_contract = Contract;
    SetList(Contract ? Contract->LinesRaboty() : nullptr);
}

void TFrameJkkServiceContract::FinRabotyNameButtonClick()
{
    // Nothing is chosen without a current row or in a read-only frame, so viewing a contract
    // cannot change its services.
    if (!FDataset->CurrentObject() || ReadOnly())
        return;
    QVariant id = FDataset->FieldByName(S("FinRabotyId"))->Value();
    if (!ChooseFromRefBook(S("ID"), id, 12063))
        return;
    // If the book answers with a list, its first entry is taken.
    if (id.typeId() == QMetaType::QVariantList)
        id = id.toList().value(0);
    // The row goes into edit mode only after a choice was made, so a cancelled choice leaves it
    // untouched; a row already being edited is carried on with.
    if (!FDataset->Editing())
        FDataset->Edit();
    FDataset->FieldByName(S("FinRabotyId"))->SetValue(QVariant::fromValue<qint64>(id.toLongLong()));
    // The services sit in the frame's own dataset, apart from the head and the room lines, so the
    // contract is marked as changed explicitly.
    if (m_contract)
        m_contract->SetModified(true);
}

// ---- the dialog

TFormJkkContractDocDlg::TFormJkkContractDocDlg(QWidget *AOwner, const QString &Section)
    : TFormFlowDocNumDatDlg(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Расчет стоимости аренды"));
    // The panel's layout must be a QFormLayout, as the cast is unchecked; all the head fields
    // below are added to it as rows.
    auto *head = static_cast<QFormLayout *>(Dlg->PanelHead->layout());
    edOrg = picker(this, head, "edOrg", QStringLiteral("Арендатор"), S("Org.Name"), S("OrgId"), 6001);
    edDatBeg = dateEdit(this, head, "edDatBeg", QStringLiteral("Действует с"), S("DatBeg"));
    edDatEnd = dateEdit(this, head, "edDatEnd", QStringLiteral("по"), S("DatEnd"));
    edCurrency = picker(this, head, "edCurrency", QStringLiteral("Вал."), S("Currency.Kod"), S("CurrencyId"), 6009);
    edAdress = picker(this, head, "edAdress", QStringLiteral("Адрес"), S("JkkBuilding.Adress"), S("JkkBuildingId"), 8001);
    edInfo = new TqdlDBEdit(ClientArea);
    edInfo->setObjectName(S("edInfo"));
    head->addRow(QStringLiteral("Примечание"), edInfo);
    Bind(edInfo, S("Info"));
    edDatClose = dateEdit(this, head, "edDatClose", QStringLiteral("Закрыт с"), S("DatClose"));
    edContract = picker(this, head, "edContract", QStringLiteral("Договор"), S("Contract.NumContract"), S("ContractId"), 12031);
    edContract->SelectPDListNum = 5;
    // The finance contract is not picked by hand here: the field is read-only and its row hidden,
    // while Save calls SyncFinContract.
    edContract->SetReadOnly(true);
    head->setRowVisible(edContract, false);
    Doc->btPrint->hide();

    GridColumnSet *cols = Grid->columns();
    cols->beginUpdate();
    cols->addColumn(buttonColumn("JkkRoom.Num", "Номер", 60));
    cols->addColumn(column("JkkRoom.NormSpace", "Нормир.", 70));
    cols->addColumn(column("JkkRoom.RentSpace", "Аренды", 70));
    cols->addColumn(column("JkkRoom.Floor", "Этаж", 50));
    cols->addColumn(column("JkkRoom.Info", "Описание комнаты", 110));
    cols->addColumn(buttonColumn("JkkObjectRent.Name", "Целевое назначение", 120));
    cols->addColumn(column("JkkObjectRent.Cost1m2", "Ставка за 1 м2", 90));
    cols->addColumn(column("JkkRoom.JkkBuilding.KoefBuilding", "Коэф. здания", 80));
    cols->addColumn(column("DopKoef", "Доп. к-т", 70, false));
    cols->addColumn(column("Psum", "Сумма", 90));
    bandColumns(cols, QStringLiteral("Комната"),
                {S("JkkRoom.Num"), S("JkkRoom.NormSpace"), S("JkkRoom.RentSpace"), S("JkkRoom.Floor"), S("JkkRoom.Info")});
    bandColumns(cols, QStringLiteral("Расчет"),
                {S("JkkObjectRent.Name"), S("JkkObjectRent.Cost1m2"), S("JkkRoom.JkkBuilding.KoefBuilding"), S("DopKoef"),
                 S("Psum")});
    cols->setShowBands(true);
    cols->changed(false);
    cols->endUpdate();
    // The first three are identifiers without columns of their own; the room and purpose buttons
    // write JkkRoomId and JkkObjectRentId into the line.
    for (const char *f : {"JkkRoomId", "JkkObjectRentId", "DocId"})
        FDataset->AddField(S(f), FieldType::LargeInt);
    for (const char *f : {"JkkRoom.NormSpace", "JkkRoom.RentSpace", "JkkObjectRent.Cost1m2",
                          "JkkRoom.JkkBuilding.KoefBuilding", "DopKoef", "Psum"})
        FDataset->AddField(S(f), FieldType::Float);
    declareColumnFields(this);
    connect(Grid, &GridView::editButtonClicked, this, [this](int, int Column, int) {
        // The button is recognised by its field and not by the column's position, so adding or
        // reordering columns does not break the handlers.
        const QString field = Grid->columns()->at(Column).fieldName;
        if (field == S("JkkRoom.Num"))
            RunGuarded([this] { JkkRoomNumButtonClick(); });
        else if (field == S("JkkObjectRent.Name"))
            RunGuarded([this] { JkkObjectRentNameButtonClick(); });
    });

    // The lines' grid and its commands go onto "Аренда", the services beside them.
    auto *area = static_cast<QVBoxLayout *>(ClientArea->layout());
    PageControl = new QTabWidget(ClientArea);
    PageControl->setObjectName(S("PageControl"));
    auto *rent = new QWidget(PageControl);
    rent->setObjectName(S("tsRent"));
    auto *rentLay = new QVBoxLayout(rent);
    rentLay->setContentsMargins(0, 0, 0, 0);
    // The position is taken before anything is removed, because the widget just above the splitter
    // is found from it. With the head at 0, the commands at 1 and the splitter at 2, the widget at
    // 1 moves to the tab. If the head itself stands directly above, it stays where it is.
    const int at = area->indexOf(Splitter);
    if (QWidget *tools = at > 0 ? area->itemAt(at - 1)->widget() : nullptr; tools && tools != Dlg->PanelHead) {
        area->removeWidget(tools);
        rentLay->addWidget(tools);
    }
    area->removeWidget(Splitter);
    rentLay->addWidget(Splitter, 1);
    PageControl->addTab(rent, QStringLiteral("Аренда"));
    FrameJkkServiceContract = new TFrameJkkServiceContract(PageControl);
    PageControl->addTab(FrameJkkServiceContract, QStringLiteral("Коммунальные услуги"));
    // The pages go directly under the head and take the spare height. The head's position is
    // looked up again, since widgets have left the layout by now.
    area->insertWidget(area->indexOf(Dlg->PanelHead) + 1, PageControl, 1);
    resize(900, 560);
}

// Null until a document is being edited, or if it is of another class; callers test for that.
TpdJkkContractDoc *TFormJkkContractDocDlg::Contract() const { return qobject_cast<TpdJkkContractDoc *>(EditObject); }

void TFormJkkContractDocDlg::InitDialog()
{
    TFormFlowDocNumDatDlg::InitDialog();
    TpdJkkContractDoc *c = Contract();
    if (!c)
        return;
    // Only a new contract gets the base currency; an existing one keeps its own. The value is set
    // on the object, so the binder is refreshed to show it in the head.
    if (GetEditMode() == emInsert) {
        c->SetCurrencyId(GetBaseCurrencyID());
        Binder->Refresh();
    }
    FrameJkkServiceContract->SetContract(c);
    // The frame does not take its state from the dialog, so view mode and a read-only dialog are
    // both passed on to it.
    FrameJkkServiceContract->SetReadOnly(GetEditMode() == emView || ReadOnly());
}

void TFormJkkContractDocDlg::FormShow()
{
    TFormFlowDocNumDatDlg::FormShow();
    PageControl->setCurrentIndex(0);
}

bool TFormJkkContractDocDlg::Save()
{
    TpdJkkContractDoc *c = Contract();
    // In view mode nothing is checked or recalculated.
    if (c && GetEditMode() != emView) {
        // The period is checked before the totals and the finance contract are touched, so a
        // refused one leaves both as they were. The exception also skips the base save. Equal
        // dates pass, which allows a contract of one day.
        if (c->DatBeg() > c->DatEnd())
            throw EVeltraError(QStringLiteral("Неверный период."));
        c->RecalcTotals();
        c->SyncFinContract();
    }
    return TFormFlowDocNumDatDlg::Save();
}

void TFormJkkContractDocDlg::JkkRoomNumButtonClick()
{
    TpdJkkContractDoc *c = Contract();
    if (!c)
        return;
    // The book receives the building first and the contract second, in the order of this list.
    ChooseIntoRow(this, S("JkkRoomId"), 8002, 2,
                  QVariantList{QVariant::fromValue<qint64>(c->JkkBuildingId()), QVariant::fromValue<qint64>(c->GetID())});
}

void TFormJkkContractDocDlg::JkkObjectRentNameButtonClick() { ChooseIntoRow(this, S("JkkObjectRentId"), 8004); }
