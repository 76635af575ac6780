/*
 * Shows debt-control records with a balance strip under them and lets the user reach the source
 * document or withdraw a record. The window creates the strip on its first show and hands it its
 * session; from then on a refresh copies the organisation and account from the filter into the
 * strip, which runs its script and replaces its rows as a whole. Opening and deleting work on a
 * copy of the record read anew by its identifier, not on the list row. Deletion commits only after
 * the record agrees to be withdrawn.
 */
#include "fin_balance_org.h"
#include "filter_frame.h"
#include "flow_operations.h"
#include "form_group_tree.h"
#include "form_registry.h"
#include "fw_dm_object.h"
#include "fw_main_session.h"
#include "fw_pd_list_dataset.h"
#include "grid_view.h"
#include "mem_table.h"
#include "mem_table_model.h"
#include "sprstd_grid_helpers.h"
#include "sprstd_script_lists.h"
#include "sys_functions.h"
#include "ui_service.h"
#include <QAction>
#include <QMenu>
#include <QSqlQuery>
#include <QSqlRecord>
#include <memory>

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }

struct BalanceColumn
{
    // Index into the three bands the strip's constructor adds, so the captions there and these
    // numbers have to change together.
    int band;
    const char *field, *caption;
    FieldType type;
    bool footer;
};
// In the order of the script's columns.
const BalanceColumn kBalanceColumns[] = {
    {0, "OrgName", "Наименование", FieldType::String, false},
    {1, "CurKodFin", "Вал.", FieldType::String, false},
    {1, "PsumFin", "Сумма", FieldType::Float, false},
    {1, "PsumNdeFin", "В НДЕ", FieldType::Float, true},
    {2, "CurKodWire", "Вал.", FieldType::String, false},
    {2, "TypeDk", "Тип", FieldType::String, false},
    {2, "PsumWire", "Сумма", FieldType::Float, false},
    {2, "PsumNdeWire", "В НДЕ", FieldType::Float, true},
};
} // namespace

// ---- the strip

TFrameSprstdFinBalance::TFrameSprstdFinBalance(QWidget *AOwner) : TFrameBasecxGrid(AOwner)
{
    setObjectName(S("FrameSprstdFinBalance"));
    GridColumnSet *cols = DBGrid->columns();
    for (const char *caption : {"Организация", "Сальдо по документам", "Сальдо по бух. учету"}) {
        GridBand b;
        b.caption = S(caption);
        cols->addBand(b);
    }
    QList<DataField> fields;
    for (const BalanceColumn &bc : kBalanceColumns) {
        // The same name goes to the grid column and to the data field below, which is how the
        // cells find their values.
        GridColumn c = BookColumn(bc.field, bc.caption, bc.type == FieldType::Float ? 90 : 60, true);
        c.bandIndex = bc.band;
        if (bc.type == FieldType::Float)
            c.displayFormat = S(",0.##");
        const int index = cols->addColumn(c);
        // Only the two columns in the common unit get a total. The plain sums stand beside a
        // currency code that can differ from row to row, so adding them up would mean nothing.
        if (bc.footer)
            cols->setFooterKind(index, SummaryKind::Sum);
        DataField f;
        f.name = S(bc.field);
        f.type = bc.type;
        f.readOnly = true;
        fields << f;
    }
    cols->setShowBands(true);
    cols->setShowFooter(true);
    cols->changed();
    Dataset = new MemTableModel(this);
    Dataset->setFields(fields);
    // The strip has a refresh of its own: it reads the script, not a list.
    disconnect(aRefresh, &QAction::triggered, nullptr, nullptr);
    connect(aRefresh, &QAction::triggered, this, [this] { Refresh(); });
}

// The model is a child of the frame and is destroyed with its children, so the grid lets go of it
// while both still exist.
TFrameSprstdFinBalance::~TFrameSprstdFinBalance() { DBGrid->setModel(nullptr); }

void TFrameSprstdFinBalance::Refresh()
{
    DBGrid->setUpdatesEnabled(false);
    // The destructor turns repainting on again however the method is left, also when the script
    // throws; without it the grid would stay frozen.
    struct Unlock
    {
        GridView *g;
        ~Unlock() { g->setUpdatesEnabled(true); }
    } unlock{DBGrid};
    // Rows are collected aside in an empty table with the same fields. If reading fails halfway,
    // the strip keeps the rows it had.
    MemTable rows(Dataset->table().fields());
    TDMSession *s = Session ? Session : MainSession();
    QSqlQuery *q = OpenBoundScript(s, &TpdOrg::staticMetaObject, S("GetBalanceByOrg"), {S("OrgID"), S("BalArtID")},
                                   {qint64(OrgID), qint64(BalArtID)});
    // The query already stands on its first row when it comes back, so the loop tests isValid
    // before its first next; calling next first would lose that row. A null query gives an empty
    // strip.
    for (bool row = q && q->isValid(); row; row = q->next()) {
        QVariantList values;
        // Values are taken by position, not by name: value 3 becomes PsumNdeFin because that is
        // the fourth entry of kBalanceColumns. A changed column order in the script needs the same
        // change in the table.
        for (int c = 0; c < rows.fieldCount(); ++c)
            values << q->value(c);
        rows.appendRow(values);
    }
    Dataset->setTable(std::move(rows));
    if (DBGrid->model() != Dataset)
        DBGrid->setModel(Dataset);
}

// ---- the window

TFormMoneyControl::TFormMoneyControl(QWidget *AOwner, const QString &Section) : TFormBaseCxGrid(AOwner, Section)
{
    setWindowTitle(S("Баланс с организацией"));
    GridColumnSet *cols = Grid->columns();
    for (const auto &[field, caption, width] :
         {std::tuple{"FlowProcessIn.Name", "Бизнес операция", 150}, std::tuple{"NumDoc", "№", 60},
          std::tuple{"DatInvoice", "Дата", 80}, std::tuple{"Currency.Kod", "Валюта", 50},
          std::tuple{"PsumAccount", "Сумма", 90}, std::tuple{"PsumOpl", "Оплачено", 90},
          std::tuple{"Org.Name", "Контрагент", 160}, std::tuple{"Info", "Примечание", 150},
          std::tuple{"ID", "ID", 60}, std::tuple{"IdAccount", "DOC_ID", 60}}) {
        GridColumn c = BookColumn(field, caption, width, true);
        // Matches PsumAccount and PsumOpl, which get thousands separators and at most two
        // decimals.
        if (QLatin1String(field).startsWith(QLatin1String("Psum")))
            c.displayFormat = S(",0.##");
        cols->addColumn(c);
    }
    cols->changed();
    declareColumnFields(this);
    // Records come and go with the documents that raise them.
    for (QAction *a : {aInsert, aDelete, aCopy}) {
        a->setEnabled(false);
        a->setVisible(false);
        disconnect(a, &QAction::triggered, this, nullptr);
    }
    disconnect(aEdit, &QAction::triggered, this, nullptr);
    // Administrator rights are asked for at each click. Other users get the same document for
    // viewing, while OnForm below opens it for viewing for everyone.
    connect(aEdit, &QAction::triggered, this, [this] { RunGuarded([this] { OpenSourceDoc(IsTreeAdmin(Tree)); }); });
    OnForm = [this] { OpenSourceDoc(false); };
    aDeleteRecord = btAdmin->addAction(S("Удалить"), this, [this] { RunGuarded([this] { DeleteRecordExecute(); }); });
    aDeleteRecord->setObjectName(S("aDeleteRecord"));
    aDeleteRecord->setToolTip(S("Удалить текущую запись"));
    // The existing connections of the action are kept, unlike those of the edit action. Qt calls
    // slots in the order they were connected, so a refresh connected by the base comes before the
    // strip's.
    connect(aRefresh, &QAction::triggered, this, [this] { RunGuarded([this] { RefreshBalance(); }); });
    resize(900, 520);
}

void TFormMoneyControl::FormShow()
{
    SetListReadOnly(true);
    TFormBaseCxGrid::FormShow();
    // The window can be shown more than once; the strip and its adapter are built only the first
    // time.
    if (Adapter)
        return;
    Balance = new TFrameSprstdFinBalance(this);
    Balance->Session = GetSession();
    Balance->setFixedHeight(100);
    Adapter = new TFormFrameAdapterBalance(this, Balance);
    // The strip is switched on first and its menu item then withdrawn, so the user cannot hide it.
    if (!Adapter->ShowItem->isChecked())
        Adapter->ShowItem->trigger();
    Adapter->ShowItem->setEnabled(false);
    Adapter->ShowItem->setVisible(false);
    Balance->SetReadOnly(true);
}

void TFormMoneyControl::RefreshBalance()
{
    // A refresh may come before the first show, when there is no strip yet.
    if (!Balance)
        return;
    // Without a filter frame the strip keeps its last identifiers, initially 0. An empty filter
    // value also converts to 0.
    if (TFrameFilter *f = FilterPanel.Frame()) {
        Balance->OrgID = f->GetParamValue(S("ORGFILTER")).toLongLong();
        Balance->BalArtID = f->GetParamValue(S("BALARTFILTER")).toLongLong();
    }
    Balance->Refresh();
}

void TFormMoneyControl::OpenSourceDoc(bool Edit)
{
    TPDObject *row = FDataset ? FDataset->CurrentObject() : nullptr;
    if (!row || row->GetID() == 0)
        return;
    std::unique_ptr<TpdMoneyControl> r(TPDObject::CreateById<TpdMoneyControl>(GetSession(), row->GetID()));
    // The process tells which kind of document it is and IdAccount which one; with either missing
    // there is nothing to open.
    if (r->FlowProcessInId() == 0 || r->IdAccount() == 0)
        return;
    TProcOperationsDoc ops;
    ops.Session = GetSession();
    ops.Operation = Edit ? foEdit : foView;
    ops.ProcessInID = r->FlowProcessInId();
    ops.DocID = r->IdAccount();
    ops.Tree = Tree;
    ops.ListForm = this;
    ops.AutoCommit = true;
    ops.Execute();
}

void TFormMoneyControl::DeleteRecordExecute()
{
    TPDObject *row = FDataset ? FDataset->CurrentObject() : nullptr;
    if (!row || row->GetID() == 0)
        return;
    UiQuestion q;
    q.text = S("Удалить запись id=") + QString::number(row->GetID());
    // With No as the default button, a hasty Enter does not delete.
    q.defaultButton = UiButton::No;
    if (Ui().ask(q) != UiButton::Yes)
        return;
    TDMSession *s = GetSession();
    std::unique_ptr<TpdMoneyControl> r(TPDObject::CreateById<TpdMoneyControl>(s, row->GetID()));
    try {
        // Withdrawn as a reopened document withdraws it: the contract's
        // invoiced total goes down with it, and a paid record stays.
        if (!r->DeleteByDoc(nullptr))
            throw EVeltraError(S("По записи есть оплата или продолжение. Удаление невозможно."));
        s->Commit();
    } catch (...) {
        s->Rollback();
        throw;
    }
    // Reached only after a successful commit, so the list is not reread for a cancelled or refused
    // deletion.
    RefreshExecute(true);
}

void registerFinBalanceOrgWindows()
{
    RegisterFormClass(TFormClassOf<TFormMoneyControl>(), S("Баланс с организацией"));
}
