/*
 * Builds the service order dialog and the smaller dialogs opened from it for one line, the payment
 * and the discount. Adding or editing a line goes through OpenLine: the order is saved, the line
 * dialog runs, the line is saved, then the order's price is recalculated and its lines are read
 * again. New lines come from the insert action or from a second click on a work in the tree. The
 * payment and discount dialogs edit the same order object, so pending edits are posted and the
 * order is saved before they open.
 */
#include "fin_ent_order_dlg.h"
#include "dataset_model.h"
#include "fin_settings.h"
#include "fin_stored_document.h"
#include "flow_dialog_forms.h"
#include "form_group_tree.h"
#include "form_registry.h"
#include "form_services.h"
#include "fw_dm_object.h"
#include "fw_pd_list_dataset.h"
#include "grid_view.h"
#include "qdl_controls.h"
#include "refbooks_constants.h"
#include "sprstd_dlg_fields.h"
#include "sprstd_script_lists.h"
#include "sys_functions.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPushButton>
#include <QSqlQuery>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// The captions here are Cyrillic literals, so they are decoded as UTF-8 rather than Latin-1. The
// same helper serves field and object names.
inline QString S(const char *Text) { return QString::fromUtf8(Text); }

// Tree items keep an image number under Qt::UserRole itself, so the work's ID needs the next role,
// kWorkIdRole.
enum { kGroupImage = 11, kWorkImage = 12, kWorkSelectedImage = 29, kWorkIdRole = Qt::UserRole + 1 };

// The control is bound to a display path such as Org.Name, while SelectFieldID names the key field
// behind it, such as OrgID, and SelectTreeNum the reference book to pick from. The two fields must
// belong to the same reference.
TqdlDBButtonEdit *chooser(TFormBaseDB *Dlg, QFormLayout *F, const char *Name, const char *Caption, const char *Field,
                          const char *IDField, int Book)
{
    auto *e = AddBoundField<TqdlcxDBButtonEdit>(Dlg, F, Name, S(Caption), S(Field));
    e->SelectFieldID = S(IDField);
    e->SelectTreeNum = Book;
    return e;
}

// Read-only alone would still let Tab stop here; with NoFocus the keyboard passes the computed
// fields by.
TqdlDBEdit *readOnlyField(TFormBaseDB *Dlg, QFormLayout *F, const char *Name, const char *Caption, const char *Field)
{
    auto *e = AddBoundField<TqdlDBEdit>(Dlg, F, Name, S(Caption), S(Field));
    e->SetReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    return e;
}

} // namespace

// ---- the lines' frame

TFrameFinEntAccountsLine::TFrameFinEntAccountsLine(QWidget *AOwner) : TFrameBaseGrid(AOwner)
{
    GridColumnSet *cols = DBGrid->columns();
    // One table drives both the grid columns and the dataset fields, so a column added here gets
    // its field in the same pass. The flags are the read-only mark and the chooser button.
    const struct
    {
        const char *field, *caption;
        FieldType type;
        int width;
        bool readOnly, button;
    } columns[] = {{"FinEntRaboty.ShortName", "Название работы", FieldType::String, 160, true, false},
                   {"FinEntRaboty.Ediz.NameShort", "Ед.изм.", FieldType::String, 50, true, false},
                   {"CostPrice", "Цена (прейск.)", FieldType::Float, 80, true, false},
                   {"Kol", "К-во", FieldType::Float, 60, false, false},
                   {"Discount", "Скидка", FieldType::Float, 60, true, false},
                   {"Cost", "Отп. цена", FieldType::Float, 80, false, false},
                   {"PercentNds", "% НДС", FieldType::Float, 50, true, false},
                   {"PsumNds", "Сумма НДС", FieldType::Float, 80, true, false},
                   {"Psum", "Сумма", FieldType::Float, 80, true, false},
                   {"PsumSNds", "Сумма с НДС", FieldType::Float, 90, true, false},
                   {"Info", "Примечаниe", FieldType::String, 160, false, false},
                   {"Employes.Name", "Сделал", FieldType::String, 120, true, true},
                   {"RegDat", "Дата", FieldType::Date, 80, true, false}};
    // The ID has a field but no column, so it is available to the dataset without being shown.
    FDataset->AddField(S("ID"), FieldType::LargeInt);
    for (const auto &c : columns) {
        GridColumn g;
        // Name and field name are set alike, which lets SetColumnVisible look a column up by its
        // field path.
        g.name = g.fieldName = S(c.field);
        g.caption = S(c.caption);
        g.width = c.width;
        g.readOnly = c.readOnly;
        if (c.button)
            g.editorKind = GridEditorKind::Button;
        cols->addColumn(g);
        FDataset->AddField(g.fieldName, c.type);
    }
    // The columns are announced once, after the whole table has been added.
    cols->changed();
    // The handler checks the clicked column by field name, not by position, so reordering the
    // table above does not break it.
    connect(DBGrid, &GridView::editButtonClicked, this, [this](int, int Column, int) {
        if (DBGrid->columns()->at(Column).fieldName == QLatin1String("Employes.Name"))
            RunGuarded([this] { ChooseEmployee(); });
    });
}

// A field without a column gives index -1 and the call does nothing.
void TFrameFinEntAccountsLine::SetColumnVisible(const QString &Field, bool Visible)
{
    if (const int i = DBGrid->columns()->indexOf(Field); i >= 0)
        DBGrid->columns()->setVisible(i, Visible);
}

void TFrameFinEntAccountsLine::ChooseEmployee()
{
    // The cast also covers an empty grid: with no current line there is nothing to assign an
    // employee to.
    auto *l = qobject_cast<TpdFinEntAccountsLine *>(CurrentObject());
    if (!l || ReadOnly())
        return;
    // The variable goes in with the line's present employee and comes back with the chosen one. If
    // the choice is refused, the line is left untouched.
    QVariant v = QVariant(qint64(l->EmployesId()));
    if (!ChooseFromRefBook(S("ID"), v, 6039))
        return;
    // The ID is set on the line object, past the dataset, so the current row has to be reloaded to
    // show the new name. The line is not saved here.
    l->SetEmployesId(v.toLongLong());
    FDataset->ReloadCurrent();
}

// ---- the order dialog

TFormFinEntOrderDlg::TFormFinEntOrderDlg(QWidget *AOwner, const QString &Section) : TFormBaseDB(AOwner, Section)
{
    auto *lay = new QVBoxLayout(ClientArea);
    auto *head = new QWidget(ClientArea);
    auto *cols = new QHBoxLayout(head);
    auto *left = new QFormLayout, *right = new QFormLayout;
    cols->addLayout(left);
    cols->addLayout(right);
    lay->addWidget(head);
    edNum = AddBoundField<TqdlDBEdit>(this, left, "edNum", S("Заказ №"), S("Num"));
    edDat = AddBoundField<TqdlDBDateEdit>(this, left, "edDat", S("Дата"), S("Dat"));
    edOrg = chooser(this, left, "edOrg", "Заказчик", "Org.Name", "OrgID", 6001);
    edEmployes = chooser(this, left, "edEmployes", "Контактное лицо", "Employes.Name", "EmployesID", 6038);
    edClientName = AddBoundField<TqdlDBEdit>(this, left, "edClientName", S("Клиент"), S("ClientName"));
    edClientPhone = AddBoundField<TqdlDBEdit>(this, left, "edClientPhone", S("Телефон"), S("ClientPhone"));
    edPdr = chooser(this, left, "edPdr", "Подразделение", "Pdr.Name", "PdrId", 6002);
    edMember = chooser(this, right, "edMember", "Принял", "Member.Name", "MemberID", 6039);
    edDatPlan = AddBoundField<TqdlDBDateEdit>(this, right, "edDatPlan", S("Выполнить"), S("DatPlan"));
    edPlanTime = AddBoundField<TqdlDBEdit>(this, right, "edPlanTime", S("Время"), S("PlanTime"));
    edDatFakt = AddBoundField<TqdlDBDateEdit>(this, right, "edDatFakt", S("Выполнен"), S("DatFakt"));
    edDiscount = AddBoundField<TqdlDBEdit>(this, right, "edDiscount", S("Скидка, %"), S("Discount"));
    edPSumPrice = readOnlyField(this, right, "edPSumPrice", "Сумма", "PSumPrice");
    edPSumOpl = readOnlyField(this, right, "edPSumOpl", "К оплате", "PSumOpl");
    // The file field shares its row with a button, so both sit in a small container and the edit
    // is created and bound by hand instead of through AddBoundField.
    auto *folder = new QWidget(head);
    auto *folderLay = new QHBoxLayout(folder);
    folderLay->setContentsMargins(0, 0, 0, 0);
    edFolder = new TqdlDBEdit(folder);
    edFolder->setObjectName(S("edFolder"));
    Bind(edFolder, S("Folder"));
    btFolder = new QPushButton(S("…"), folder);
    btFolder->setObjectName(S("btFolder"));
    // Inside a dialog a push button is auto-default, and Enter could press it while the user is
    // filling in fields.
    btFolder->setAutoDefault(false);
    folderLay->addWidget(edFolder, 1);
    folderLay->addWidget(btFolder);
    right->addRow(S("Файл"), folder);
    edRem = AddBoundField<TqdlDBMemo>(this, right, "edRem", S("Примечание"), S("Rem"));
    edRem->setMaximumHeight(60);

    auto *split = new QSplitter(ClientArea);
    split->setObjectName(S("splitWorks"));
    FrameLines = new TFrameFinEntAccountsLine(split);
    FrameLines->setObjectName(S("FrameLines"));
    // Cells are not edited in place: lines are changed in their own dialog, where OpenLine can
    // save them and recalculate the order.
    FrameLines->DBGrid->setEditable(false);
    TreeWorks = new QTreeWidget(split);
    TreeWorks->setObjectName(S("TreeWorks"));
    TreeWorks->setHeaderHidden(true);
    // Mouse events of an item view arrive at its viewport, so the filter is installed there and
    // not on the tree itself.
    TreeWorks->viewport()->installEventFilter(this);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    lay->addWidget(split, 1);

    // The lines are written through the work-line dialog.
    for (QAction *a : {FrameLines->aInsert, FrameLines->aEdit, FrameLines->aForm})
        disconnect(a, &QAction::triggered, FrameLines, nullptr);
    connect(FrameLines->aInsert, &QAction::triggered, this, [this] {
        RunGuarded([this] {
            if (GetEditMode() == emView || !Order())
                return;
            if (Order()->PdrId() == 0)
                Ui().message(S("Заполните подразделение"), UiMessageKind::Warning);
            OpenLine(nullptr, emInsert, 0);
        });
    });
    // While the order is only viewed, the edit action still opens the line, but in view mode, and
    // OpenLine then saves nothing.
    connect(FrameLines->aEdit, &QAction::triggered, this, [this] {
        RunGuarded([this] {
            if (auto *l = qobject_cast<TpdFinEntAccountsLine *>(FrameLines->CurrentObject()))
                OpenLine(l, GetEditMode() == emView ? emView : emEdit, 0);
        });
    });
    FrameLines->OnForm = [this] {
        RunGuarded([this] {
            if (auto *l = qobject_cast<TpdFinEntAccountsLine *>(FrameLines->CurrentObject()))
                OpenLine(l, emView, 0);
        });
    };
    // OnForm is looked up when the action fires, so the action and other callers of OnForm share
    // one handler.
    connect(FrameLines->aForm, &QAction::triggered, this, [this] { FrameLines->OnForm(); });
    connect(TreeWorks, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *Item) {
        RunGuarded([this, Item] { workClicked(Item); });
    });
    connect(btFolder, &QPushButton::clicked, this, [this] { RunGuarded([this] { OpenFolder(); }); });

    btPayment = new QPushButton(S("Оплата"), ButtonPanel);
    btPayment->setObjectName(S("btPayment"));
    btDiscount = new QPushButton(S("Скидка"), ButtonPanel);
    btDiscount->setObjectName(S("btDiscount"));
    // Each button is inserted at position 0 and pushes the previous one to the right. Discount
    // goes in first and payment second, so payment ends up leftmost.
    for (QPushButton *b : {btDiscount, btPayment}) {
        b->setAutoDefault(false);
        static_cast<QHBoxLayout *>(ButtonPanel->layout())->insertWidget(0, b);
    }
    connect(btPayment, &QPushButton::clicked, this, [this] { RunGuarded([this] { OpenPayment(); }); });
    connect(btDiscount, &QPushButton::clicked, this, [this] { RunGuarded([this] { OpenDiscount(); }); });
    resize(980, 620);
}

bool TFormFinEntOrderDlg::admin() const { return IsTreeAdmin(Tree); }

// The base runs first. What follows depends on the edit mode: a copy is marked as modified, a new
// order gets its date and number, and the works tree is filled unless the order is only viewed.
void TFormFinEntOrderDlg::InitDialog()
{
    TFormBaseDB::InitDialog();
    TpdFinEntOrder *o = Order();
    if (!o)
        return;
    const bool viewing = GetEditMode() == emView;
    const bool isAdmin = admin();
    FrameLines->SetColumnVisible(S("Employes.Name"), isAdmin);
    FrameLines->SetColumnVisible(S("RegDat"), isAdmin);
    if (!viewing)
        edDiscount->SetReadOnly(isAdmin);
    // A copy has to count as changed even if the user types nothing into it.
    if (GetEditMode() == emCopy)
        MarkModified();
    // A date or number already present on the new order is kept; a zero value is replaced by the
    // working date or the next number.
    if (GetEditMode() == emInsert) {
        if (o->Dat() == 0)
            o->SetDat(GetDateWork());
        if (o->Num() == 0)
            o->SetNum(o->GetNextNum());
        // Saved at once, so that the lines can name the order.
        o->Save();
        // The values were set on the object, not through the controls, so the controls have to be
        // read from it again.
        Binder->Refresh();
    }
    TreeWorks->setVisible(!viewing);
    bool number = false;
    // The user's constant is used as a point size if it parses as a number above zero. For example
    // 10 gives 10 points, while 0, an empty value or text gives 8.
    const int font = GetUserConstValue(S("RABOTY_FONT")).toInt(&number);
    QFont f = TreeWorks->font();
    f.setPointSize(number && font > 0 ? font : 8);
    TreeWorks->setFont(f);
    if (!viewing)
        fillWorks();
    RefreshLines();
}

void TFormFinEntOrderDlg::fillWorks()
{
    TreeWorks->clear();
    // Anybody but a tree administrator sees the registered works only.
    const QString isReg = admin() ? QString() : S(" and is_reg=1 ");
    // The works mapper's own query: read through, then finished.
    QSqlQuery *q = OpenBoundScript(GetSession(), &TpdFinEntRaboty::staticMetaObject, S("GetAllTypes"), {S("IsReg")},
                                   {isReg});
    // A new group starts whenever kod differs from the row before, so the rows must arrive ordered
    // by kod: 1, 1, 2 makes two groups, but 1, 2, 1 would make three.
    QTreeWidgetItem *group = nullptr;
    QVariant kod;
    // Forces a group for the first row even when its kod compares equal to the empty starting
    // value. Without it the work items could be created with no parent group.
    bool first = true;
    // The loop reads before it advances, because the query is expected to stand on its first row
    // already. Calling next first would lose that row.
    for (; q && q->isValid(); q->next()) {
        if (first || q->value(S("kod")) != kod) {
            first = false;
            kod = q->value(S("kod"));
            // A kind of work without a name is shown by its kod, so the group is never blank for
            // want of a name alone.
            const QString caption = q->value(S("type_name")).toString();
            group = new QTreeWidgetItem(TreeWorks, {caption.isEmpty() ? kod.toString() : caption});
            group->setData(0, Qt::UserRole, kGroupImage);
        }
        auto *w = new QTreeWidgetItem(group, {q->value(S("name")).toString()});
        w->setData(0, kWorkIdRole, q->value(S("id")).toLongLong());
        w->setData(0, Qt::UserRole, kWorkImage);
    }
    if (q)
        q->finish();
    TreeWorks->expandAll();
}

bool TFormFinEntOrderDlg::eventFilter(QObject *Object, QEvent *Event)
{
    // The filter sees the press before the tree does, so currentItem is still the item selected
    // before this click. By the time itemClicked arrives, the clicked item is already current and
    // the two cases could not be told apart.
    if (Object == TreeWorks->viewport() && Event->type() == QEvent::MouseButtonPress) {
        const QPoint at = static_cast<QMouseEvent *>(Event)->position().toPoint();
        QTreeWidgetItem *hit = TreeWorks->itemAt(at);
        // A press on another item or on empty space clears the mark, so an earlier press cannot be
        // taken for the present one.
        m_pressedOnCurrent = hit && hit == TreeWorks->currentItem() ? hit : nullptr;
    }
    // The press is only observed; passing it on lets the tree select the item as usual.
    return TFormBaseDB::eventFilter(Object, Event);
}

// Called on itemClicked, after eventFilter has recorded the press. Items without a parent are the
// group headings, which carry no work ID.
void TFormFinEntOrderDlg::workClicked(QTreeWidgetItem *Item)
{
    // A click on the work already selected adds it; the first click only selects.
    if (!Item || Item != m_pressedOnCurrent || !Item->parent() || GetEditMode() == emView)
        return;
    // Cleared before the modal dialog opens, so adding the same work again takes a fresh press on
    // it.
    m_pressedOnCurrent = nullptr;
    OpenLine(nullptr, emInsert, Item->data(0, kWorkIdRole).toLongLong());
}

// A null Line means a new one for this order, and Work is the work to preset, or 0 for none. In
// view mode the dialog is shown and neither the order nor the line is saved.
void TFormFinEntOrderDlg::OpenLine(TpdFinEntAccountsLine *Line, int Mode, TObjectID Work)
{
    TpdFinEntOrder *o = Order();
    if (!o)
        return;
    // Values still being typed are posted first, so the save that follows includes them and the
    // line dialog works against the stored order.
    if (Mode != emView) {
        PostPendingEdits();
        o->SaveKeepModified();
    }
    // Owns a new line for the length of this call. The grid does not use this object: RefreshLines
    // takes its rows from the order's list.
    std::unique_ptr<TpdFinEntAccountsLine> created;
    if (!Line) {
        created = std::make_unique<TpdFinEntAccountsLine>(GetSession());
        created->SetFinOrderId(o->GetID());
        Line = created.get();
    }
    // No work is passed as an empty variant, which the line dialog fails to read as a number and
    // so leaves the work for the user to choose.
    const QVariant work = Work ? QVariant(qint64(Work)) : QVariant();
    const int result = ExecEditDialog(TFormClassOf<TFormFinOrderDlgDlg>(), Line, Mode, work, 0, Tree);
    if (Mode == emView || result != mrOk)
        return;
    // The line is saved before the list is dropped, since an edited line comes from the grid's
    // list and must not be touched after that.
    Line->Save();
    o->DropAccountsLines();
    o->RecalcPSumPrice();
    RefreshLines();
    MarkModified();
    // The recalculated sums were set on the order object, so the bound fields are refreshed to
    // show them.
    Binder->Refresh();
}

void TFormFinEntOrderDlg::RefreshLines()
{
    TpdFinEntOrder *o = Order();
    // The grid lets go of its list before the order drops it, so it is not left showing rows of a
    // discarded list. Without an order the grid stays empty.
    FrameLines->SetList(nullptr);
    if (!o)
        return;
    o->DropAccountsLines();
    FrameLines->SetList(o->GetAccountsLines());
}

// Expects an order to be present: CheckBeforeSave has already turned away the null case. The first
// missing value is reported and the second is not looked at.
bool TFormFinEntOrderDlg::CheckAcceptance()
{
    TpdFinEntOrder *o = Order();
    if (o->MemberID() == 0) {
        Ui().message(S("Укажите кто принял заказ"), UiMessageKind::Error);
        return false;
    }
    if (o->DatPlan() == 0) {
        Ui().message(S("Укажите дату выполнения заказа"), UiMessageKind::Error);
        return false;
    }
    return true;
}

bool TFormFinEntOrderDlg::CheckBeforeSave()
{
    TpdFinEntOrder *o = Order();
    if (!o)
        return TFormBaseDB::CheckBeforeSave();
    // The file and the line registration come before the acceptance checks, so they are carried
    // out even when those checks then refuse the save.
    if (o->ProcessStatusID() == TpdFlowDoc::psInWork)
        o->WriteOrderFile();
    if (o->MemberID() != 0) {
        TpdFinEntAccountsLineList *lines = o->GetAccountsLines();
        for (int i = 0; i < lines->Count(); ++i) {
            TpdFinEntAccountsLine *l = lines->Items(i);
            // A line with a date is already registered and keeps its date and employee. The others
            // take the order's completion date and the person who accepted it; while that date is
            // 0, the line is picked up again at the next save.
            if (l->RegDat() != 0)
                continue;
            l->SetRegDat(o->DatFakt());
            l->SetEmployesId(o->MemberID());
            l->Save();
        }
    }
    // The base check runs after acceptance has passed, so the user is not shown both refusals at
    // once.
    return CheckAcceptance() && TFormBaseDB::CheckBeforeSave();
}

bool TFormFinEntOrderDlg::Save()
{
    if (TpdFinEntOrder *o = Order())
        o->SaveKeepModified();
    return TFormBaseDB::Save();
}

void TFormFinEntOrderDlg::OpenFolder()
{
    TpdFinEntOrder *o = Order();
    // With no file named in the order the button does nothing, whereas a missing orders folder
    // below is raised as an error.
    if (!o || o->Folder().isEmpty())
        return;
    const QString folder = GetFinEntOrdersFolder(o);
    if (folder.isEmpty())
        throw EVeltraError(S("Не задана папка файлов заказов."));
    OpenStoredDocument(folder, o->Folder());
}

// The dialog gets the order object itself, not a copy, so after OK a refresh of the bound fields
// is enough to show the new sums.
void TFormFinEntOrderDlg::OpenPayment()
{
    TpdFinEntOrder *o = Order();
    if (!o || GetEditMode() == emView)
        return;
    PostPendingEdits();
    o->SaveKeepModified();
    if (ExecEditDialog(TFormClassOf<TFormFinOrderDlgDlgOpl>(), o, emEdit, QVariant(), 0, Tree) == mrOk)
        Binder->Refresh();
}

// Follows the same steps as OpenPayment; the discount is recalculated in the Save that both
// dialogs share.
void TFormFinEntOrderDlg::OpenDiscount()
{
    TpdFinEntOrder *o = Order();
    if (!o || GetEditMode() == emView)
        return;
    PostPendingEdits();
    o->SaveKeepModified();
    if (ExecEditDialog(TFormClassOf<TFormFinOrderDlgDlgDiscount>(), o, emEdit, QVariant(), 0, Tree) == mrOk)
        Binder->Refresh();
}

// Apart from the title it differs from its base in CheckAcceptance, which lets an order through
// without an accepting person or a due date.
TFormFinEntOrderDlg2::TFormFinEntOrderDlg2(QWidget *AOwner, const QString &Section) : TFormFinEntOrderDlg(AOwner, Section)
{
    setWindowTitle(S("Заказ на месте"));
}

// ---- the work-line dialog

TFormFinOrderDlgDlg::TFormFinOrderDlgDlg(QWidget *AOwner, const QString &Section) : TFormBaseDB(AOwner, Section)
{
    setWindowTitle(S("Описание работы"));
    auto *f = new QFormLayout(ClientArea);
    edWork = chooser(this, f, "edWork", "Работа", "FinEntRaboty.Name", "FinEntRabotyId", 18001);
    edEdiz = readOnlyField(this, f, "edEdiz", "Ед.изм.", "FinEntRaboty.Ediz.NameShort");
    edCostPrice = readOnlyField(this, f, "edCostPrice", "Цена (прейск.)", "CostPrice");
    edKol = AddBoundField<TqdlDBEdit>(this, f, "edKol", S("К-во"), S("Kol"));
    edDiscount = readOnlyField(this, f, "edDiscount", "Скидка", "Discount");
    edCost = AddBoundField<TqdlDBEdit>(this, f, "edCost", S("Отп. цена"), S("Cost"));
    edPsum = readOnlyField(this, f, "edPsum", "Сумма", "Psum");
    edInfo = AddBoundField<TqdlDBEdit>(this, f, "edInfo", S("Примечание"), S("Info"));
    edEmployes = chooser(this, f, "edEmployes", "Сделал", "Employes.Name", "EmployesId", 6039);
    edRegDat = AddBoundField<TqdlDBDateEdit>(this, f, "edRegDat", S("Дата"), S("RegDat"));
    // A price typed by hand stays as typed.
    connect(edCost, &QLineEdit::textEdited, this, [this] {
        // Qt emits textEdited for typing but not for setText, so refilling the field from the
        // object does not mark the price as typed by hand.
        if (line() && GetEditMode() != emView)
            line()->SetCostModified(1);
    });
    resize(420, 360);
}

void TFormFinOrderDlgDlg::InitDialog()
{
    TFormBaseDB::InitDialog();
    TpdFinEntAccountsLine *l = line();
    if (!l)
        return;
    bool number = false;
    // The parameter is the work ID that OpenLine passed on. It is applied to new lines alone, and
    // an empty or zero value is ignored.
    const qint64 work = GetParamValue().toLongLong(&number);
    if (GetEditMode() == emInsert && number && work != 0) {
        l->SetFinEntRabotyId(work);
        Binder->Refresh();
    }
    const bool editing = GetEditMode() == emEdit;
    edEmployes->setVisible(editing);
    edRegDat->setVisible(editing);
    // Hiding the widgets leaves their labels standing; hiding the layout rows takes the labels
    // away too.
    if (auto *f = qobject_cast<QFormLayout *>(ClientArea->layout())) {
        f->setRowVisible(edEmployes, editing);
        f->setRowVisible(edRegDat, editing);
    }
    // Once a line has a work, it cannot be exchanged for another. This includes a new line started
    // from the tree, while one started by the insert action has no work yet and stays open for
    // choice.
    if (l->FinEntRabotyId() != 0)
        edWork->SetReadOnly(true);
}

// ---- the payment and discount dialogs

bool TFormFinOrderDlgDlgOrder::Save()
{
    // Recalculating before the base save gets the new discount stored with the sums just entered.
    // The payment dialog inherits this, so a change in the paid sum goes through it as well.
    if (auto *o = qobject_cast<TpdFinEntOrder *>(EditObject))
        o->RecalcDiscount();
    return TFormBaseDB::Save();
}

TFormFinOrderDlgDlgOpl::TFormFinOrderDlgDlgOpl(QWidget *AOwner, const QString &Section)
    : TFormFinOrderDlgDlgOrder(AOwner, Section)
{
    setWindowTitle(S("Работа (оплата)"));
    auto *f = new QFormLayout(ClientArea);
    edClientName = AddBoundField<TqdlDBEdit>(this, f, "edClientName", S("Клиент"), S("ClientName"));
    edClientPhone = AddBoundField<TqdlDBEdit>(this, f, "edClientPhone", S("Телефон"), S("ClientPhone"));
    edPSumPaid = AddBoundField<TqdlDBEdit>(this, f, "edPSumPaid", S("Оплачено"), S("PSumPaid"));
    edPSumDolg = readOnlyField(this, f, "edPSumDolg", "Долг", "PSumDolg");
    edPSumOpl = readOnlyField(this, f, "edPSumOpl", "К оплате", "PSumOpl");
    QFont big = edPSumOpl->font();
    big.setBold(true);
    // A font sized in pixels reports a point size of -1, so doubling it would be meaningless and
    // 16 is used instead. A 9-point font becomes 18.
    big.setPointSize(big.pointSize() > 0 ? big.pointSize() * 2 : 16);
    edPSumOpl->setFont(big);
    resize(360, 240);
}

TFormFinOrderDlgDlgDiscount::TFormFinOrderDlgDlgDiscount(QWidget *AOwner, const QString &Section)
    : TFormFinOrderDlgDlgOrder(AOwner, Section)
{
    setWindowTitle(S("Работа (скидка)"));
    auto *f = new QFormLayout(ClientArea);
    // The two sums are shown for reference; the discount amount below is the one value entered
    // here.
    edPSumForDiscountCalc = readOnlyField(this, f, "edPSumForDiscountCalc", "Сумма для расчета скидки", "PSumForDiscountCalc");
    edPSumForDiscount = readOnlyField(this, f, "edPSumForDiscount", "Сумма со скидкой", "PSumForDiscount");
    edPSumDiscount = AddBoundField<TqdlDBEdit>(this, f, "edPSumDiscount", S("Сумма скидки"), S("PSumDiscount"));
    resize(360, 200);
}

void registerFinEntOrderDialogs()
{
    // The two order dialogs are registered as dialog forms, while the line, payment and discount
    // dialogs are registered as plain form classes and opened from the order by class.
    RegisterDialogForm(TFormClassOf<TFormFinEntOrderDlg>(), QString());
    RegisterDialogForm(TFormClassOf<TFormFinEntOrderDlg2>(), S("Заказ на месте"));
    RegisterFormClass(TFormClassOf<TFormFinOrderDlgDlg>(), S("Описание работы"));
    RegisterFormClass(TFormClassOf<TFormFinOrderDlgDlgOpl>(), S("Работа (оплата)"));
    RegisterFormClass(TFormClassOf<TFormFinOrderDlgDlgDiscount>(), S("Работа (скидка)"));
}
