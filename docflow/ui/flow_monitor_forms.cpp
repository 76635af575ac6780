/*
 * Holds the windows for watching and running business processes and for describing them: monitor
 * lines, business objects, patterns and the objects of a pattern. The monitors turn row commands
 * into operations of TProcOperationsPattern and read their lists again afterwards, since a run
 * touches more than the current line. The reference windows write choices through the dataset's
 * fields, and the pattern dialog turns a drawn scheme into nodes and links when it is saved. List
 * windows choose their contents in CreateListForMode and fall back to the ordinary filter when the
 * mode brings no usable values.
 */
#include "flow_monitor_forms.h"
#include "flow_chart.h"
#include "flow_chart_binding.h"
#include "flow_chart_edit.h"
#include "form_registry.h"
#include "fw_dm_object.h"
#include "fw_main_session.h"
#include "form_services.h"
#include "fw_sql_script.h"
#include "fw_pd_list_dataset.h"
#include "grid_view.h"
#include "sys_functions.h"
#include "sys_helpers.h"
#include "sys_login.h"
#include "sys_rights.h"
#include "list_core.h"
#include "qdl_controls.h"
#include "ui_service.h"
#include <QFormLayout>
#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// The literals here hold Cyrillic text, so they are decoded as UTF-8 explicitly.
inline QString S(const char *Text) { return QString::fromUtf8(Text); }

// One line describes both a dataset field and its grid column. A column is visible, plain text and
// read-only unless its entry says otherwise, so an editable one must spell out every value up to
// readOnly.
struct TColumn
{
    const char *field, *caption;
    FieldType type;
    int width;
    bool visible = true;
    GridEditorKind editor = GridEditorKind::Text;
    bool readOnly = true;
};

// The dataset's fields (paths through referenced objects among them) and the grid's columns.
void addColumns(TPDListDataset *Dataset, GridView *Grid, std::initializer_list<TColumn> Columns)
{
    for (const TColumn &c : Columns) {
        // An editable path (the kind's name) is written through its object.
        const QString field = QString::fromLatin1(c.field);
        // The last argument is 1 only for a column that is both editable and a path:
        // "ObjectType.Name" with readOnly false gives 1, while the editable "Name" and the
        // read-only "FlowPattern.Name" give 0.
        Dataset->AddField(field, c.type, 0, !c.readOnly && field.contains(QLatin1Char('.')) ? 1 : 0);
        GridColumn col;
        col.name = col.fieldName = field;
        col.caption = QString::fromUtf8(c.caption);
        col.width = c.width;
        col.visible = c.visible;
        col.readOnly = c.readOnly;
        col.editorKind = c.editor;
        Grid->columns()->addColumn(col);
    }
}

// Both the monitor window and the monitor frame call this, so a column changed here changes in
// both.
void addMonitorColumns(TPDListDataset *Dataset, GridView *Grid)
{
    const FieldType text = FieldType::String, id = FieldType::LargeInt;
    addColumns(Dataset, Grid,
               {{"ID", "ID", id, 60, false},
                {"FlowPattern.Name", "Название б/п", text, 160},
                {"FlowPatternObject.FlowObject.ObjectType.Name", "Тип", text, 110},
                {"Name", "№ экз. б/п", text, 70},
                {"FlowPatternObject.FlowObject.Name", "Бизнес объект", text, 160},
                {"MonitorStatus.Name", "Статус", text, 100},
                {"IdDoc", "ИД документа", id, 80},
                {"Info", "Примечание", text, 160},
                {"Owner", "Пользователь", text, 90},
                {"ChildID", "Созданная линия", id, 80},
                {"ChangeTime", "Время изменения", FieldType::DateTime, 120}});
    // These fields, and the two identifiers below, get no grid column: they are in the dataset but
    // not on the screen.
    for (const char *field : {"CountMax", "CountIn"})
        Dataset->AddField(QString::fromLatin1(field), FieldType::Integer);
    for (const char *field : {"FlowMonitorId", "FlowPatternId"})
        Dataset->AddField(QString::fromLatin1(field), id);
}

// "Вперед" and "Назад", on the numeric keypad's plus and minus.
void makeRunActions(QWidget *Owner, QMenu *Menu, Qt::ShortcutContext Context, QAction *&Forward, QAction *&Back)
{
    Forward = new QAction(S("Вперед"), Owner);
    Back = new QAction(S("Назад"), Owner);
    Forward->setShortcut(QKeySequence(Qt::KeypadModifier | Qt::Key_Plus));
    Back->setShortcut(QKeySequence(Qt::KeypadModifier | Qt::Key_Minus));
    for (QAction *a : {Forward, Back}) {
        // The window passes a window-wide context. The frame limits the keys to itself and its
        // children, so they act only while the focus is inside it.
        a->setShortcutContext(Context);
        // A shortcut works only for an action that belongs to a widget; being in the menu alone
        // would not tie it to Owner.
        Owner->addAction(a);
    }
    Menu->addSeparator();
    Menu->addAction(Forward);
    Menu->addAction(Back);
}

} // namespace

// ---- TFormFlowMonitor

TFormFlowMonitor::TFormFlowMonitor(QWidget *AOwner, const QString &Section) : TFormBaseDBGrid(AOwner, Section)
{
    setWindowTitle(S("Монитор б/о"));
    addMonitorColumns(FDataset, Grid);

    // The base's row commands become the run's.
    for (QAction *a : {aInsert, aEdit, aDelete})
        disconnect(a, &QAction::triggered, this, nullptr);
    // Insert starts a run and is the one operation here that needs no current line. The commands
    // were disconnected from the base first, otherwise the base's own handling would run as well.
    connect(aInsert, &QAction::triggered, this, [this] { RunOperation(TProcOperationsPattern::opCustom); });
    connect(aEdit, &QAction::triggered, this, [this] { RunOperation(TProcOperationsPattern::opEdit); });
    connect(aDelete, &QAction::triggered, this, [this] { RunOperation(TProcOperationsPattern::opDelete); });
    makeRunActions(this, pmGridList, Qt::WindowShortcut, aForward, aBack);
    connect(aForward, &QAction::triggered, this, [this] { RunOperation(TProcOperationsPattern::opClose); });
    connect(aBack, &QAction::triggered, this, [this] { RunOperation(TProcOperationsPattern::opReopen); });
}

void TFormFlowMonitor::CreateListForMode()
{
    const QVariantList v = GetParams() ? GetParams()->ModeValue.toList() : QVariantList();
    // ModeValue is a list of three: two identifiers and then a number, which the call below takes
    // first. A shorter list or another mode falls through to the filter.
    if (ListMode == 1 && v.size() >= 3) {
        List = TpdFlowMonitorLineList::CreateByFlowObject(GetSession(), v.at(2).toInt(), v.at(0).toLongLong(),
                                                          v.at(1).toLongLong());
        return;
    }
    // Without the values it narrows by, the mode lists as the window does.
    CreateListByFilter();
}

void TFormFlowMonitor::RunOperation(int Operation)
{
    auto *line = qobject_cast<TpdFlowMonitorLine *>(CurrentObject());
    if (Operation != TProcOperationsPattern::opCustom && !line)
        return;
    // Editing opens a document, which only an operation step has to offer; on any other kind of
    // step the command does nothing.
    if (Operation == TProcOperationsPattern::opEdit && !line->StepObject()->IsOperation())
        return;
    TProcOperationsPattern op(GetSession());
    op.CurrentID = line ? line->GetID() : 0;
    // Opened without parameters, the window commits by itself; otherwise the opener decides.
    op.AutoCommit = GetParams() ? GetParams()->AutoCommit : true;
    op.Tree = Tree;
    const bool done = op.Execute(Operation);
    if (!done)
        return;
    // The run changes, adds and drops lines beside the current one: the
    // list is read again.
    const TObjectID focus = op.StartedID() ? op.StartedID() : op.CurrentID;
    RefreshExecute(true);
    LocateValue(S("ID"), focus);
}

// ---- TFrameFlowMonitor

TFrameFlowMonitor::TFrameFlowMonitor(QWidget *AOwner) : TFrameBaseGrid(AOwner)
{
    // The frame works as a view with commands: the grid takes no edits, and RunOperation commits
    // each operation itself.
    AutoCommit = true;
    DBGrid->setEditable(false);
    addMonitorColumns(FDataset, DBGrid);
    // A double click edits the current line's document.
    OnForm = [this] { RunOperation(TProcOperationsPattern::opEdit); };
    // Refresh is taken over as well, because the frame builds and owns its list and has to replace
    // it as a whole.
    for (QAction *a : {aRefresh, aInsert, aEdit, aDelete})
        disconnect(a, &QAction::triggered, this, nullptr);
    connect(aRefresh, &QAction::triggered, this, [this] { Refresh(); });
    connect(aInsert, &QAction::triggered, this, [this] { RunOperation(TProcOperationsPattern::opCustom); });
    connect(aEdit, &QAction::triggered, this, [this] { RunOperation(TProcOperationsPattern::opEdit); });
    connect(aDelete, &QAction::triggered, this, [this] { RunOperation(TProcOperationsPattern::opDelete); });
    makeRunActions(this, pmMainMenu, Qt::WidgetWithChildrenShortcut, aForward, aBack);
    connect(aForward, &QAction::triggered, this, [this] { RunOperation(TProcOperationsPattern::opClose); });
    connect(aBack, &QAction::triggered, this, [this] { RunOperation(TProcOperationsPattern::opReopen); });
}

TFrameFlowMonitor::~TFrameFlowMonitor()
{
    // The dataset lets go of the list before the list goes.
    SetList(nullptr);
}

void TFrameFlowMonitor::Refresh()
{
    TDMSession *session = m_session ? m_session : MainSession();
    // The dataset must drop the old list before m_lines.reset destroys it, or it would be left
    // pointing at freed lines.
    SetList(nullptr);
    // A set organisation takes precedence, and the mode is then not looked at. Only with m_orgID
    // at 0 does m_mode choose the list.
    if (m_orgID != 0)
        m_lines.reset(static_cast<TpdFlowMonitorLineList *>(
            CreateBySQLScript(&TpdFlowMonitorLineList::staticMetaObject, session, &TpdFlowMonitorLine::staticMetaObject,
                              S("CreateByOrg"), QStringList{S("OrgID")}, QVariantList{IDToStr(m_orgID)})));
    else
        m_lines.reset(TpdFlowMonitorLineList::CreateByState(session, m_mode));
    // Rights are applied before the list reaches the dataset, so lines that are filtered out are
    // never shown.
    m_lines->FilterByRights();
    SetList(m_lines.get());
}

void TFrameFlowMonitor::RunOperation(int Operation)
{
    // The current line may be absent only for opCustom. The remaining checks depend on the kind of
    // step the line stands on, so they are skipped for a start.
    auto *line = qobject_cast<TpdFlowMonitorLine *>(CurrentObject());
    if (Operation != TProcOperationsPattern::opCustom && !line)
        return;
    if (line && Operation != TProcOperationsPattern::opCustom) {
        const int kind = line->StepObject()->ObjectTypeInt();
        if (Operation == TProcOperationsPattern::opEdit && kind != okOperation)
            return;
        // Only operations and conditions are moved on or back from here; a
        // line not done yet goes back by deleting it.
        if (Operation == TProcOperationsPattern::opClose || Operation == TProcOperationsPattern::opReopen) {
            if (kind != okOperation && kind != okCondition)
                return;
            // For example, going back from an operation whose status is not lsDone turns opReopen
            // into opDelete, while a done one is really reopened. The change is made before
            // Execute, which sees only the final operation.
            if (Operation == TProcOperationsPattern::opReopen && line->MonitorStatusInt() != lsDone)
                Operation = TProcOperationsPattern::opDelete;
        }
    }
    TProcOperationsPattern op(m_session ? m_session : MainSession());
    op.CurrentID = line ? line->GetID() : 0;
    op.OrgID = m_orgID;
    op.AutoCommit = true;
    // A start is added on the monitor's own node, a document on its step's.
    op.Tree = line && Operation != TProcOperationsPattern::opCustom ? MonitorLineNode(line) : FindTreeNode(12092);
    // An operation that was not carried out leaves the list as it is and emits no signal.
    if (!op.Execute(Operation))
        return;
    // Both identifiers are read from the operation and not from the line, since Refresh below
    // destroys the list that line came from.
    const TObjectID focus = op.StartedID() ? op.StartedID() : op.CurrentID;
    Refresh();
    if (focus != 0)
        FDataset->Locate(S("ID"), focus);
    // Sent after this frame has read its own list again, so listeners need to care only about the
    // other frames.
    emit Changed();
}

// ---- TFormFlowMonitor2

TFormFlowMonitor2::TFormFlowMonitor2(QWidget *AOwner, const QString &Section) : TFormBaseDB(AOwner, Section)
{
    setWindowTitle(S("Монитор бизнес процесов"));
    auto *lay = new QVBoxLayout(ClientArea);
    lay->setContentsMargins(0, 0, 0, 0);
    PageControl = new QTabWidget(ClientArea);
    lay->addWidget(PageControl);
    // The order of this table is the order of the tabs, and the index i is what showTab and
    // m_loaded go by.
    const struct { TFrameFlowMonitor **frame; const char *name, *caption; } tabs[] = {
        {&FrameWork, "FrameWork", "В работе"}, {&FrameClosed, "FrameClosed", "Обработанные"}, {&FrameMy, "FrameMy", "Все мои документы"}};
    for (int i = 0; i < 3; ++i) {
        TFrameFlowMonitor *f = *tabs[i].frame = new TFrameFlowMonitor(PageControl);
        f->setObjectName(QLatin1String(tabs[i].name));
        PageControl->addTab(f, S(tabs[i].caption));
        // What an operation changed on one tab shows on the others when they are next shown.
        connect(f, &TFrameFlowMonitor::Changed, this, [this, i] {
            // Only the first two tabs carry a loaded flag. An operation on tab 0 clears the flag
            // of tab 1 and the reverse, one on tab 2 clears both, and tab 2 itself needs no flag
            // because showTab reads it every time.
            for (int other = 0; other < 2; ++other)
                if (other != i)
                    m_loaded[other] = false;
        });
    }
    // Connected after the tabs are added: adding the first tab already emits currentChanged, which
    // would load a list before FormShow has given the frames their session and mode.
    connect(PageControl, &QTabWidget::currentChanged, this, [this](int Index) { showTab(Index); });
}

void TFormFlowMonitor2::FormShow()
{
    TFormBaseDB::FormShow();
    // Showing the window again starts afresh, so both flagged tabs are read anew when they come
    // up.
    m_loaded[0] = m_loaded[1] = false;
    int mode = 0;
    for (TFrameFlowMonitor *f : {FrameWork, FrameClosed, FrameMy}) {
        f->LoadSettings();
        f->SetSession(GetSession());
        // The modes follow the order of the tabs: FrameWork gets 0, FrameClosed 1 and FrameMy 2.
        // Session and mode must be set before the first showTab, as Refresh uses them.
        f->SetMode(mode++);
    }
    // setCurrentIndex emits currentChanged only when the index really changes, so with the first
    // tab already current showTab has to be called directly.
    if (PageControl->currentIndex() != 0)
        PageControl->setCurrentIndex(0); // shows the first tab
    else
        showTab(0);
}

void TFormFlowMonitor2::showTab(int Index)
{
    // A tab widget reports -1 when it has no current page.
    if (Index < 0)
        return;
    // A tab with its flag set keeps the list it has, which makes switching back cheap. Index 2
    // skips this block and is always refreshed.
    if (Index < 2) {
        if (m_loaded[Index])
            return;
        m_loaded[Index] = true;
    }
    static_cast<TFrameFlowMonitor *>(PageControl->widget(Index))->Refresh();
}

// ---- TFormFlowObject

TFormFlowObject::TFormFlowObject(QWidget *AOwner, const QString &Section) : TFormBaseDBGrid(AOwner, Section)
{
    setWindowTitle(S("Бизнес объект"));
    const FieldType text = FieldType::String;
    const GridEditorKind button = GridEditorKind::Button;
    addColumns(FDataset, Grid,
               {{"ID", "Идентификатор", FieldType::LargeInt, 60, false},
                {"Name", "Название", text, 160, true, GridEditorKind::Text, false},
                {"ObjectType.Name", "Тип", text, 120, true, GridEditorKind::Pick, false},
                {"FlowPdClassIn", "ПД вх.", text, 120, true, button},
                {"FlowPdClassOut", "ПД исх.", text, 120, true, button},
                {"ProcessIn.Name", "Процесс", text, 140, true, button},
                {"ProcString", "Процедура", text, 120, true, button},
                {"ProcStringBack", "Обратная процедура", text, 120, true, button},
                {"IsMulti", "Объединение", FieldType::Integer, 70, true, GridEditorKind::Check, false},
                {"Owner", "Пользователь", text, 90},
                {"ChangeTime", "Время изменения", FieldType::DateTime, 120}});
    // The process is shown by name but stored by identifier; ChooseFor writes this field, so the
    // dataset needs it although no column shows it.
    FDataset->AddField(S("ProcessInID"), FieldType::LargeInt);
    GridColumnSet *cols = Grid->columns();
    const int multi = cols->indexOfField(S("IsMulti"));
    // The field is an integer, so the check box is told which numbers stand for its two states.
    cols->edit(multi).checkedValue = 1;
    cols->edit(multi).uncheckedValue = 0;
    cols->changed();
    // Only the column matters here. ChooseFor gets its field name rather than its index, so the
    // columns can be moved without breaking the choice.
    connect(Grid, &GridView::editButtonClicked, this, [this](int, int Column, int) {
        ChooseFor(Grid->columns()->at(Column).fieldName);
    });
}

void TFormFlowObject::FormShow()
{
    GridColumnSet *cols = Grid->columns();
    // A temporary object that serves only to give the names of the object types; it is never
    // saved.
    TpdFlowObject names;
    // The pick list is filled before the base shows the form, so the editor has its choices from
    // the start.
    cols->edit(cols->indexOfField(S("ObjectType.Name"))).pickItems = names.ObjectType()->Names();
    cols->changed();
    TFormBaseDBGrid::FormShow();
}

void TFormFlowObject::CreateListForMode()
{
    const QString cls = GetParams() ? GetParams()->ModeValue.toString() : QString();
    if (ListMode == 1 && !cls.isEmpty()) {
        // Mode 1 lists the objects whose incoming class equals the given one, while mode 2 leaves
        // the selection to CreateForClass. With an empty class both fall back to the filter.
        List = TPDListCreate<TpdFlowObjectList>::ByFilterValues(GetSession(), S("FlowPdClassIn"), cls);
        return;
    }
    if (ListMode == 2 && !cls.isEmpty()) {
        List = TpdFlowObjectList::CreateForClass(GetSession(), cls);
        return;
    }
    CreateListByFilter();
}

void TFormFlowObject::setField(const QString &Field, const QVariant &Value)
{
    // Through the row's field, so that the object is written at once and the grid shows it.
    if (!FDataset->Editing())
        FDataset->Edit();
    // Edit has to come before the value and Post after it: an edit already open is joined, and its
    // other changes are posted along with this one.
    FDataset->FieldByName(Field)->SetValue(Value);
    FDataset->Post();
}

void TFormFlowObject::ChooseFor(const QString &Field)
{
    auto *o = qobject_cast<TpdFlowObject *>(CurrentObject());
    if (!o)
        return;
    // The kind of the object decides which buttons do anything: classes are chosen for all kinds
    // but operations, procedures only for close and export, and a process only for an operation.
    const int kind = o->ObjectTypeInt();
    const bool procedure = kind == okClose || kind == okExport;
    if (Field == S("FlowPdClassIn") || Field == S("FlowPdClassOut")) {
        if (kind == okOperation)
            return;
        // The variant goes in with the present value and comes back with the chosen one; it is
        // written only if the choice was confirmed.
        QVariant v = PropPathValue(o, Field);
        if (ChooseFromRefBook(S("Name"), v, 6101, 1, QString(), true, false))
            setField(Field, v.toString());
    } else if (Field == S("ProcString") || Field == S("ProcStringBack")) {
        if (!procedure)
            return;
        // The procedure kinds of process entries: 4 close, 0 export, 3 open.
        const int entryKind = Field == S("ProcStringBack") ? ekOpen : kind == okClose ? ekClose : ekExport;
        QVariant v = PropPathValue(o, Field);
        // The choice is narrowed by the kind of entry and the object's incoming class. For an
        // okClose object "ProcString" asks for ekClose, for an okExport one ekExport, and
        // "ProcStringBack" asks for ekOpen in both cases.
        if (ChooseFromRefBook(S("Name"), v, 6102, 2, QVariantList{entryKind, o->FlowPdClassIn()}, true, false))
            setField(Field, v.toString());
    } else if (Field == S("ProcessIn.Name")) {
        if (kind != okOperation)
            return;
        QVariant v = o->ProcessInID();
        // Choosing the process that is already set counts as no change, so the row is not written
        // and its classes stay as they are.
        if (!ChooseFromRefBook(S("ID"), v, 6032, 0, QVariant(), true, false) || v.toLongLong() == o->ProcessInID())
            return;
        // The process gives the classes the operation takes in and gives out.
        std::unique_ptr<TpdProcessIn> process(TPDObject::CreateById<TpdProcessIn>(GetSession(), v.toLongLong()));
        if (!FDataset->Editing())
            FDataset->Edit();
        // The three fields are set within one edit and posted together, so the row is not posted
        // with a new process and the old classes. The identifier is written, not the displayed
        // "ProcessIn.Name".
        FDataset->FieldByName(S("ProcessInID"))->SetValue(v.toLongLong());
        FDataset->FieldByName(S("FlowPdClassIn"))->SetValue(process->PDSClass());
        FDataset->FieldByName(S("FlowPdClassOut"))->SetValue(process->PDSClass());
        FDataset->Post();
    }
}

// ---- TFormFlowPattern

TFormFlowPattern::TFormFlowPattern(QWidget *AOwner, const QString &Section) : TFormBaseDBGrid(AOwner, Section)
{
    setWindowTitle(S("Бизнес процессы"));
    const FieldType text = FieldType::String;
    addColumns(FDataset, Grid,
               {{"ID", "Идентификатор", FieldType::LargeInt, 60, false},
                {"Name", "Название", text, 200},
                {"Info", "Примечание", text, 200},
                {"Owner", "Пользователь", text, 90},
                {"ChangeTime", "Время изменения", FieldType::DateTime, 120},
                {"UserGroup", "Доступен для", text, 120}});
    // Insert and edit go through the dialog, where the scheme is drawn; the other row commands
    // stay with the base.
    for (QAction *a : {aInsert, aEdit})
        disconnect(a, &QAction::triggered, this, nullptr);
    connect(aInsert, &QAction::triggered, this, [this] { InsertPattern(); });
    connect(aEdit, &QAction::triggered, this, [this] { EditPattern(); });
}

void TFormFlowPattern::InsertPattern()
{
    if (!CheckCanInsert())
        return;
    // With AutoCommit off this method neither commits nor rolls back, and the transaction stays in
    // the hands of whoever opened the window.
    const bool own = GetParams() ? GetParams()->AutoCommit : true;
    TDMSession *session = GetSession();
    // Saved first, so that the scheme's objects have a pattern to belong to.
    std::unique_ptr<TpdFlowPattern> pattern(new TpdFlowPattern(session));
    // An untouched new object is marked as changed, so that Save has a reason to write it.
    pattern->SetModified(true);
    pattern->Save();
    // The pattern is already in the database at this point, so a cancelled dialog needs the
    // rollback to take it out again.
    if (ExecEditDialog(TFormClassOf<TFormFlowPatternDlg>(), pattern.get(), emInsert) != mrOk) {
        if (own)
            session->Rollback();
        return;
    }
    // The second save stores what the dialog changed in the pattern after the first one.
    pattern->Save();
    if (own)
        session->Commit();
    RefreshExecute(true);
    LocateValue(S("ID"), pattern->GetID());
}

void TFormFlowPattern::EditPattern()
{
    auto *current = qobject_cast<TpdFlowPattern *>(CurrentObject());
    if (!current)
        return;
    if (!CanEditCurrent()) {
        Ui().message(S("Нет прав на редактирование данной записи"), UiMessageKind::Information, S("Предупреждение"));
        return;
    }
    // The lock is taken before the dialog opens, so a pattern that cannot be locked is refused
    // before the user has put any work into it.
    if (!CheckLockState(current->Lock()))
        return;
    const bool own = GetParams() ? GetParams()->AutoCommit : true;
    TDMSession *session = GetSession();
    if (ExecEditDialog(TFormClassOf<TFormFlowPatternDlg>(), current, emEdit) != mrOk) {
        if (own)
            session->Rollback();
        return;
    }
    current->Save();
    if (own)
        session->Commit();
    // The identifier is kept apart because the object is loaded anew and the list refreshed before
    // the row is looked up again.
    const TObjectID id = current->GetID();
    current->Load(id);
    RefreshList();
    LocateValue(S("ID"), id);
}

// ---- TFormFlowPatternDlg

TFormFlowPatternDlg::TFormFlowPatternDlg(QWidget *AOwner, const QString &Section) : TFormBaseDB(AOwner, Section)
{
    setWindowTitle(S("Бизнес процесс"));
    auto *lay = new QVBoxLayout(ClientArea);
    auto *form = new QFormLayout;
    lay->addLayout(form);
    edName = new TqdlDBEdit(ClientArea);
    edName->setObjectName(S("edName"));
    edInfo = new TqdlDBEdit(ClientArea);
    edInfo->setObjectName(S("edInfo"));
    edUserGroup = new TqdlDBEdit(ClientArea);
    edUserGroup->setObjectName(S("edUserGroup"));
    // The group is chosen with the button beside the field and cannot be typed, so it comes from
    // the reference book.
    edUserGroup->setReadOnly(true);
    btUserGroup = new QToolButton(ClientArea);
    btUserGroup->setObjectName(S("btUserGroup"));
    btUserGroup->setText(S("..."));
    auto *group = new QHBoxLayout;
    group->addWidget(edUserGroup, 1);
    group->addWidget(btUserGroup);
    form->addRow(S("Название"), edName);
    form->addRow(S("Примечание"), edInfo);
    form->addRow(S("Доступен для"), group);
    Bind(edName, S("Name"));
    Bind(edInfo, S("Info"));
    Bind(edUserGroup, S("UserGroup"));
    connect(btUserGroup, &QToolButton::clicked, this, [this] { ChooseUserGroup(); });
    // The scheme is only shown here; it is drawn in the editor.
    Scheme = new TFlowChart(ClientArea);
    Scheme->setObjectName(S("Scheme"));
    Scheme->SetOptions(TFcOptions());
    Scheme->SetZoom(0);
    // Mouse events of a scrolling view arrive at its viewport, so the filter is installed there
    // and not on Scheme itself.
    Scheme->viewport()->installEventFilter(this);
    lay->addWidget(Scheme, 1);
    resize(620, 520);
}

void TFormFlowPatternDlg::InitDialog()
{
    TFormBaseDB::InitDialog();
    // Cleared before anything else, so that a pattern without a drawing does not show the previous
    // one.
    Scheme->Clear();
    auto *pattern = qobject_cast<TpdFlowPattern *>(EditObject);
    if (!pattern || pattern->Chart().isEmpty())
        return;
    // A drawing that does not load leaves the scheme empty.
    try {
        Scheme->LoadFromStream(pattern->Chart());
    } catch (const EVeltraError &) {
        // A failed load may have read part of the drawing, which is thrown away here. Only
        // EVeltraError is handled so; other exceptions go on to the caller.
        Scheme->Clear();
    }
}

bool TFormFlowPatternDlg::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == Scheme->viewport() && Event->type() == QEvent::MouseButtonDblClick) {
        EditScheme();
        // True stops the event here, so the chart does not also handle the double click in its own
        // way.
        return true;
    }
    return TFormBaseDB::eventFilter(Watched, Event);
}

void TFormFlowPatternDlg::EditScheme()
{
    if (GetEditMode() == emView || !EditObject)
        return;
    // The editor works on the same Scheme object; when it returns false the pattern is not marked
    // as changed.
    if (!EditChart(Scheme, S("Бизнес процесс")))
        return;
    // The drawing is not one of the bound fields, so the form cannot notice the change by itself.
    // The object and the form are both marked here; the nodes and the drawing are stored later, in
    // Save.
    EditObject->SetModified(true);
    MarkModified();
}

// Binding field 3 keeps the pattern object a scheme object stands for, so
// that saving the pattern again keeps that object and its identifier, on
// which the monitor lines of running runs rest.
static constexpr int kPatternObjectField = 3;

bool TFormFlowPatternDlg::Save()
{
    auto *pattern = qobject_cast<TpdFlowPattern *>(EditObject);
    if (pattern && GetEditMode() != emView) {
        // The position in this list is the key for everything below: nodes are filled in the same
        // order, links refer to it, and the identifiers are handed back by it.
        const QList<TFlowChartObject *> &objects = Scheme->Objects();
        QList<TFlowSchemeNode> nodes;
        for (TFlowChartObject *o : objects) {
            const QString record = o->CustomData();
            bool ok = false;
            // A newly drawn object has no number in this field, so the conversion fails and 0 is
            // passed as its identifier. An object saved before, say with 57 there, passes 57 and
            // keeps its place in the pattern.
            const TObjectID kept = GetBindingField(record, kPatternObjectField).toLongLong(&ok);
            nodes << TFlowSchemeNode{BindingFlowObjectID(record), BindingTreeNum(record), ok ? kept : 0};
        }
        QList<TFlowSchemeLink> links;
        // A link holds positions and not identifiers: an arrow from the first object to the third
        // becomes 0 and 2.
        for (TFlowChartConnection *c : Scheme->Connections())
            links << TFlowSchemeLink{int(objects.indexOf(c->Source())), int(objects.indexOf(c->Destination()))};
        // This must come before the drawing is stored: the identifiers are read back from nodes
        // afterwards and written into the objects, so that the stored drawing carries them.
        pattern->SaveScheme(nodes, links);
        for (int i = 0; i < objects.size(); ++i)
            if (!objects.at(i)->CustomData().isEmpty())
                objects.at(i)->SetCustomData(SetBindingField(objects.at(i)->CustomData(), kPatternObjectField,
                                                             QString::number(nodes.at(i).PatternObjectID)));
        // Taken last, when each object with binding data has its identifier in it. An object
        // without such data is left as it was.
        pattern->SetChart(Scheme->SaveToStream());
    }
    // The base saves after the scheme and the chart have been set on the pattern, so they are part
    // of what it stores.
    return TFormBaseDB::Save();
}

void TFormFlowPatternDlg::ChooseUserGroup()
{
    // Outside editing the button does nothing, since the value could not be written back.
    if (!Binder->IsEditing())
        return;
    // The binder is asked rather than the object, and the choice goes back through it, so the
    // read-only edit follows the change.
    QVariant v = Binder->FieldValue(S("UserGroup"));
    if (ChooseFromRefBook(S("Name"), v, 6060, 0, QVariant(), true, false))
        Binder->SetFieldValue(S("UserGroup"), v.toString());
}

QString TFormFlowPattern::GetFilterSQL()
{
    QString sql = TFormBaseDBGrid::GetFilterSQL();
    // An administrator sees the patterns of every group, with only the ordinary filter applied.
    if (IsAdministrator())
        return sql;
    const QString groups = GetUserGroupsInClause(LoginContext().User);
    if (groups.isEmpty())
        return sql;
    // The clause follows the column name directly, so it has to bring its own operator. A pattern
    // with an empty or null group is open to everyone. The outer brackets keep the "or" parts
    // together when another condition is joined on.
    const QString own = S("(user_group") + groups + S(" or user_group = '' or user_group is null)");
    // The base filter gets brackets of its own, because an "or" in it would otherwise bind more
    // loosely than the added "and". A base filter of "a or b" becomes "(a or b) and (user_group
    // ...)"; a blank one leaves the group condition alone.
    return sql.trimmed().isEmpty() ? own : S("(") + sql + S(") and ") + own;
}

// ---- TFormFlowPatternObject

TFormFlowPatternObject::TFormFlowPatternObject(QWidget *AOwner, const QString &Section) : TFormBaseDBGrid(AOwner, Section)
{
    setWindowTitle(S("Объекты бизнес процедур"));
    const FieldType text = FieldType::String;
    // All the columns but the identifier reach through FlowObject, and none is editable: this
    // window shows the objects, and they are changed in their own window.
    addColumns(FDataset, Grid,
               {{"ID", "Идентификатор", FieldType::LargeInt, 60, false},
                {"FlowObject.Name", "Название", text, 200},
                {"FlowObject.ObjectType.Name", "Тип", text, 120},
                {"FlowObject.FlowPdClassIn", "ПД вх.", text, 120},
                {"FlowObject.FlowPdClassOut", "ПД исх.", text, 120},
                {"FlowObject.Owner", "Пользователь", text, 90},
                {"FlowObject.ChangeTime", "Время изменения", FieldType::DateTime, 120}});
}

void TFormFlowPatternObject::CreateListForMode()
{
    const QVariantList v = GetParams() ? GetParams()->ModeValue.toList() : QVariantList();
    // The mode value holds the pattern first and the object second, in the order in which the
    // script's parameters are named below. Further values are ignored.
    if (ListMode == 1 && v.size() >= 2) {
        List = CreateBySQLScript(&TpdFlowPatternObjectList::staticMetaObject, GetSession(),
                                 &TpdFlowPatternObject::staticMetaObject, S("CreateChoose"),
                                 QStringList{S("PatternID"), S("ObjectID")}, QVariantList{v.at(0), v.at(1)});
        return;
    }
    // Without the values it narrows by, the mode lists as the window does.
    CreateListByFilter();
}
