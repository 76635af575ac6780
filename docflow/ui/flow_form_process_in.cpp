/*
 * Maintains business process definitions: a grid of processes, an editor for one process with a
 * tab for each group of its procedures, and two smaller windows listing a process's entries.
 * TFormProcessIn gives the editor a process object of its own and commits or rolls back once the
 * dialog has closed. The editor hands that object and its child lists to frames, which put values
 * picked from reference books into the current entry. A pick arrives as a single value or as a
 * list of key fields, so the code that receives it has to handle both. The order of choices in the
 * header matters: the tree node decides which classes are offered, and the class decides the forms
 * and procedures.
 */
#include "flow_form_process_in.h"
#include "fw_bin.h"
#include "dataset_model.h"
#include "flow_pd_process_update.h"
#include "flow_process_defs.h"
#include "refbooks_constants.h"
#include "form_group_tree.h"
#include "form_services.h"
#include "form_registry.h"
#include "fw_dm_object.h"
#include "fw_pd_list_dataset.h"
#include "grid_data_controller.h"
#include "grid_view.h"
#include "list_core.h"
#include "qdl_controls.h"
#include "sys_functions.h"
#include "sys_helpers.h"
#include "sys_rights.h"
#include "sys_user_group.h"
#include "ui_service.h"
#include <QDir>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QGroupBox>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <memory>

namespace {
// For ASCII names and SQL fragments only; Russian text goes through QStringLiteral or fromUtf8
// instead.
inline QString S(const char *Text) { return QString::fromLatin1(Text); }

// With Visible = false the column still belongs to the grid's set and is merely not shown.
GridColumn column(const char *Field, const QString &Caption, int Width, bool Visible = true)
{
    GridColumn c;
    c.name = c.fieldName = S(Field);
    c.caption = Caption;
    c.width = Width;
    c.visible = Visible;
    c.readOnly = true;
    return c;
}
} // namespace

// The check and update frames both offer these texts as the pick list of TypeCheck.Name, so a
// change here reaches both.
QStringList FlowCheckTypeNames()
{
    return {QStringLiteral("Закрытие"), QStringLiteral("Сохранение"), QStringLiteral("Печать"),
            QStringLiteral("Выполнение"), QStringLiteral("Оплата"), QStringLiteral("Подтверждение печати")};
}

// ---- TFormProcessIn

TFormProcessIn::TFormProcessIn(QWidget *AOwner, const QString &Section) : TFormBaseDBGrid(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Бизнес процессы"));
    resize(760, 420);
    const GridColumn columns[] = {
        column("Kod", QStringLiteral("Код"), 80),
        column("Name", QStringLiteral("Название"), 260),
        column("SequenceName", QStringLiteral("Нумератор"), 120),
        column("TreeNum", QStringLiteral("Узел дерева"), 80, false),
        column("ProcCreate", QStringLiteral("Процедура создания"), 120, false),
        column("ProcImport", QStringLiteral("Процедура импорта"), 120, false),
        column("TaskShortName", QStringLiteral("Задача"), 100, false),
        column("Owner", QStringLiteral("Владелец"), 80, false),
        column("Form", QStringLiteral("Форма"), 120, false),
        column("PDSClass", QStringLiteral("PD класс"), 120, false),
        column("FlowTypeShortName", QStringLiteral("Тип процесса"), 100, false),
        column("ID", QStringLiteral("Идентификатор"), 80, false),
    };
    for (const GridColumn &c : columns)
        Grid->columns()->addColumn(c);

    // Records are edited in the process editor, not in the grid.
    for (QAction *a : {aInsert, aCopy, aEdit})
        disconnect(a, &QAction::triggered, this, nullptr);
    connect(aInsert, &QAction::triggered, this, [this] { OpenDialog(emInsert); });
    connect(aCopy, &QAction::triggered, this, [this] { OpenDialog(emCopy); });
    connect(aEdit, &QAction::triggered, this, [this] { OpenDialog(emEdit); });
    // The form command opens the same dialog for viewing only, which also skips the lock taken for
    // editing.
    OnForm = [this] { OpenDialog(emView); };

    aDeleteAll = new QAction(QStringLiteral("Удалить все"), this);
    aDeleteAll->setObjectName(S("aDeleteAll"));
    aExportFile = new QAction(QStringLiteral("Экспортировать в файл"), this);
    aExportFile->setObjectName(S("aExportFile"));
    aImportFile = new QAction(QStringLiteral("Импортировать из файла"), this);
    aImportFile->setObjectName(S("aImportFile"));
    pmMainMenu->addSeparator();
    for (QAction *a : {aDeleteAll, aExportFile, aImportFile}) {
        addAction(a);
        pmMainMenu->addAction(a);
    }
    connect(aDeleteAll, &QAction::triggered, this, [this] { DeleteAllExecute(); });
    connect(aExportFile, &QAction::triggered, this, [this] { ExportToFileExecute(); });
    connect(aImportFile, &QAction::triggered, this, [this] { ImportFromFileExecute(); });
}

// Chooses the query by ListMode. Some modes read ModeValue as a single value (13, 18, 19), the
// others as a list read by position. An unknown mode falls back to the ordinary filter.
void TFormProcessIn::CreateListForMode()
{
    TDMSession *s = GetSession();
    const QVariant value = GetParams() ? GetParams()->ModeValue : QVariant();
    const QVariantList v = value.toList();
    // Gives an invalid QVariant past the end of the list, so a missing parameter becomes 0 or an
    // empty string instead of an access out of range.
    auto at = [&v](int i) { return i < v.size() ? v.at(i) : QVariant(); };
    switch (ListMode) {
    case 1:
        List = TpdProcessInList::CreateForBlankOperation(s, GetFilterSQL(), at(0).toLongLong(), at(1).toInt(),
                                                         at(2).toLongLong(), at(3).toLongLong());
        break;
    case 13:
        List = TpdProcessInList::CreateByTreeNum(s, value.toInt());
        break;
    case 14:
        List = TpdProcessInList::CreateByTreeNumClassForm(s, at(0).toInt(), at(1).toString(), at(2).toString());
        break;
    case 15:
        List = TpdProcessInList::CreateByClassAndForm(s, at(0).toString(), at(1).toString());
        break;
    case 16:
        // The list of one tree node. OpenDialog uses the same ModeValue in this mode to put a new
        // process under that node.
        List = TPDListCreate<TpdProcessInList>::ByFilterValues(s, S("TreeID"), at(0));
        break;
    case 17:
        // The class names may come quoted and spaced as in an SQL list: 'TA', 'TB' loses its
        // quotes and spaces, becomes TA,TB and splits into two names. Empty parts are dropped, so
        // a trailing comma does no harm.
        List = TpdProcessInList::CreateByClasses(
            s, at(0).toString().remove(QLatin1Char('\'')).remove(QLatin1Char(' ')).split(QLatin1Char(','), Qt::SkipEmptyParts),
            at(1).toInt());
        break;
    case 18:
    case 19:
        List = TpdProcessInList::CreateByClass(s, value.toString());
        break;
    case 20: {
        QStringList ids;
        // Each element passes through a number, so only digits and a sign reach the SQL text.
        for (const QVariant &id : v)
            ids << QString::number(id.toLongLong());
        // The ids 3 and 7 give "id in (3,7)". An empty list would give "id in ()", which is not
        // valid SQL, so a condition that is never true stands in for it and the list comes out
        // empty.
        List = TPDList::CreateWhere(&TpdProcessInList::staticMetaObject, s, &TpdProcessIn::staticMetaObject,
                                    ids.isEmpty() ? S("1=0") : S("id in (") + ids.join(QLatin1Char(',')) + S(")"));
        break;
    }
    default:
        CreateListByFilter();
    }
}

// Runs the editor on an object of its own, not on the grid's, so a cancelled dialog leaves the
// shown row alone. The mode can drop from editing to viewing on the way, in a read-only window or
// for a row the user may not edit, and the later steps go by the final mode. In DatasetMode or
// without an active dataset nothing happens.
void TFormProcessIn::OpenDialog(int EditMode)
{
    if (DatasetMode || !FDataset->Active())
        return;
    const bool adding = EditMode == emInsert || EditMode == emCopy;
    if (adding && (ReadOnly() || !CheckCanInsert()))
        return;
    if (EditMode == emEdit && ReadOnly())
        EditMode = emView;
    FDataset->CheckBrowseMode();
    TDMSession *session = GetSession();
    const bool autoCommit = !GetParams() || GetParams()->AutoCommit;
    auto *current = qobject_cast<TpdProcessIn *>(CurrentObject());
    // Inserting works in an empty grid; viewing and editing need a row to load.
    if (!adding && !current)
        return;

    std::unique_ptr<TpdProcessIn> p;
    // The 0 stands for no preset tree node: InitDialog sets the node only when the first element
    // is not 0.
    QVariant value = QVariantList{0, QString()};
    if (ListMode == 16 && GetParams())
        value = GetParams()->ModeValue;
    if (adding) {
        p.reset(static_cast<TpdProcessIn *>(TPDObject::Create(ProcessClass(), session)));
        if (EditMode == emCopy && current)
            p->Assign(current);
        // The entries of a new process refer to it: it gets its row first.
        p->SetModified(true);
        // From here on the database holds a row for a process the user has not confirmed yet, so
        // the cancel branch below has to get rid of it.
        p->Save();
    } else {
        p.reset(static_cast<TpdProcessIn *>(TPDObject::CreateById(ProcessClass(), session, current->GetID())));
        // Has to come before the lock: a row opened only for viewing must not be locked.
        if (EditMode == emEdit && !CanEditCurrent())
            EditMode = emView;
        // The editor holds the process until it closes: another
        // administrator's change is neither overwritten nor made underneath.
        if (EditMode == emEdit && !CheckLockState(p->Lock())) {
            // Nothing has been changed yet; the rollback just ends the transaction in which the
            // lock was tried.
            if (autoCommit)
                session->Rollback();
            return;
        }
    }
    // A copy is passed as an insert, because its row and its contents already exist in p.
    // InitDialog therefore also applies the preset node to a copy, so in mode 16 the copy lands in
    // the node being shown.
    const int result = ExecEditDialogSession(DialogClass(), p.get(),
                                             EditMode == emCopy ? emInsert : EditMode, session, value);
    // Viewing leaves this way even after OK. With autoCommit the rollback undoes the new row and
    // everything the frames saved. Without it the transaction belongs to the caller and may hold
    // other work, so only the row added here is removed.
    if (result != mrOk || EditMode == emView) {
        if (autoCommit)
            session->Rollback();
        else if (adding)
            p->Delete(); // the row saved for the new process goes again
        return;
    }
    // The user may have changed only the entries on the tabs; marking the process makes Save treat
    // it as changed all the same.
    p->SetModified(true);
    p->Save();
    if (autoCommit)
        session->Commit();
    // The ID is noted before the refresh, which loads the list anew, and then brings the cursor
    // back to the edited or added process.
    const TObjectID id = p->GetID();
    RefreshExecute(true);
    LocateValue(S("ID"), id);
}

const TFormClass *TFormProcessIn::DialogClass() const { return TFormClassOf<TFormFlowProcessInDlg>(); }

void TFormProcessIn::DeleteAllExecute()
{
    if (ReadOnly() || !List || !AskYesNo(QStringLiteral("Удалить все бизнес-процессы?"), false))
        return;
    // Returns the processes it did not delete. The others are committed even when some remain, and
    // the names of the rest are shown after the refresh.
    const QStringList skipped = DeleteUnusedProcesses(qobject_cast<TpdProcessInList *>(List));
    if (!GetParams() || GetParams()->AutoCommit)
        GetSession()->Commit();
    RefreshExecute(true);
    if (!skipped.isEmpty())
        Ui().message(QStringLiteral("Не удалены бизнес-процессы:\r\n") + skipped.join(S("\r\n")),
                     UiMessageKind::Warning);
}

// Writes the list as it is loaded, so the current mode and filter decide which processes reach the
// file.
void TFormProcessIn::ExportToFileExecute()
{
    if (!List)
        return;
    const QString file =
        Ui().chooseSaveFile(QStringLiteral("Экспортировать в файл"), QString(), QStringLiteral("Текстовые файлы (*.txt);;Все файлы (*)"));
    if (file.isEmpty())
        return;
    WriteProcessDefFile(qobject_cast<TpdProcessInList *>(List), file);
}

void TFormProcessIn::ImportFromFileExecute()
{
    if (ReadOnly())
        return;
    const QString file =
        Ui().chooseOpenFile(QStringLiteral("Импортировать из файла"), QString(), QStringLiteral("Текстовые файлы (*.txt);;Все файлы (*)"));
    if (file.isEmpty())
        return;
    const bool autoCommit = !GetParams() || GetParams()->AutoCommit;
    // The file is taken as one unit: with autoCommit any exception rolls back what was read before
    // it. Without autoCommit the caller decides, and the exception is passed on in both cases.
    try {
        ReadProcessDefFile(GetSession(), file);
    } catch (...) {
        if (autoCommit)
            GetSession()->Rollback();
        throw;
    }
    if (autoCommit)
        GetSession()->Commit();
    RefreshExecute(true);
}

// ---- frames

TFrameFlowProc::TFrameFlowProc(QWidget *AOwner) : TFrameBaseGrid(AOwner)
{
    // Entries are written in the transaction of the window around the frame. A commit here would
    // make them permanent before the editor is confirmed, and OpenDialog could no longer undo them
    // on cancel.
    AutoCommit = false;
    addColumn("ProcExport", QStringLiteral("Процедура"), 160, false, true);
    // The column is read-only with a button, so a procedure can't be typed; it gets its value
    // through ChooseProcedure.
    GridColumn &proc = DBGrid->columns()->edit(DBGrid->columns()->indexOf(S("ProcExport")));
    proc.editorKind = GridEditorKind::Button;
    addColumn("Name", QStringLiteral("Примечание"), 200);
    addColumn("Disable", QStringLiteral("Выкл."), 50, true);
    // The column index is turned into a field name before dispatching, so frames that add columns
    // need only override FieldButton and don't depend on positions.
    connect(DBGrid, &GridView::editButtonClicked, this, [this](int, int Column, int Button) {
        if (!ReadOnly())
            RunGuarded([&] { FieldButton(DBGrid->columns()->at(Column).fieldName, Button); });
    });
    // A new entry belongs to the process and has the frame's kind.
    FDataset->OnNewRecord = [this](TDataSet *) {
        auto *e = qobject_cast<TpdProcessOut *>(CurrentObject());
        if (!e || !m_process)
            return;
        e->SetProcessInID(m_process->GetID());
        // A negative kind means that none was given, and the entry's type is then left alone.
        if (m_kind >= 0)
            e->TypeObject()->SetValueIndex(m_kind);
    };
}

// The end of the chain: the derived frames handle their own fields and pass the rest here. A field
// unknown here too is ignored.
void TFrameFlowProc::FieldButton(const QString &Field, int Button)
{
    if (Field == S("ProcExport"))
        ChooseProcedure(Button);
}

// Writes one value into the current entry and shows it: edit, set, mark as modified, post, reopen.
// A row that is already being edited is not put into edit mode again, but it is posted along with
// this value.
void TFrameFlowProc::setCurrentField(const char *Field, const QVariant &Value)
{
    TPDObject *e = CurrentObject();
    if (!e)
        return;
    if (!FDataset->Editing())
        FDataset->Edit();
    e->setProperty(Field, Value);
    e->SetModified(true);
    FDataset->Post();
    // The grid shows the field (and the names behind a chosen identifier) again.
    const int row = FDataset->CurrentRow();
    TPDListDataset::ReopenDataSet(FDataset);
    if (row >= 0)
        FDataset->GotoBookmark(row);
}

// The field written here need not be the one whose button was pressed: the Address button, for
// example, stores the chosen ID in PDAddressID. Returns false without a current row or when the
// choice was cancelled, and nothing is changed then.
bool TFrameFlowProc::chooseInto(const char *Field, int Book, int ListMode, const QVariant &ModeValue,
                                const QString &KeyField, bool ReadOnly)
{
    if (!CurrentObject())
        return false;
    QVariant value;
    if (!ChooseFromRefBook(KeyField, value, Book, ListMode, ModeValue, ReadOnly))
        return false;
    const QVariantList keys = value.toList();
    // A plain value such as 42 converts to an empty list and is stored as it is; from a list such
    // as {42, "x"} the first element, 42, is stored.
    setCurrentField(Field, keys.isEmpty() ? value : keys.value(0));
    return true;
}

// Makes sure that both the reports folder and its subfolder exist, and throws when one can't be
// created. Paths are joined with backslashes and turned to forward slashes for the disk. With the
// folder C:\Rep and Sub "SQL", it checks C:/Rep/ and C:/Rep/SQL and returns the latter.
QString TFrameFlowProc::ScriptFolder(const QString &Sub)
{
    QString folder = GetReportsFolder();
    if (!folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('\\');
    for (const QString &f : {folder, folder + Sub}) {
        const QString onDisk = QString(f).replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (!QDir(onDisk).exists() && !QDir().mkpath(onDisk))
            throw EVeltraError(QStringLiteral("Невозможно создать директорию ") + f);
    }
    return QString(folder + Sub).replace(QLatin1Char('\\'), QLatin1Char('/'));
}

void TFrameFlowProc::chooseFileInto(const char *Field, const QString &Folder, const QString &Filter)
{
    if (!CurrentObject())
        return;
    const QString file = Ui().chooseOpenFile(QStringLiteral("Открыть"), Folder, Filter);
    if (!file.isEmpty())
        setCurrentField(Field, file);
}

// Scripts come from one of two places: files in the reports folder, or, when the program's store
// is in use, the names held in that store. In the second case the user picks from a list of names
// and no file dialog appears.
void TFrameFlowProc::chooseScriptInto(const char *Field, const QString &Sub, const QString &Filter)
{
    if (!CurrentObject())
        return;
    if (!UseVeltraStore()) {
        chooseFileInto(Field, ScriptFolder(Sub), Filter);
        return;
    }
    // Entries find their scripts in the program's store: only its names can be run.
    const QString prefix = TVeltraBin::NormalizeName(Sub) + QLatin1Char('\\');
    QStringList names;
    for (int i = 0; i < VeltraStore().Count(); ++i) {
        // A key counts only if it lies under the prefix, has content and ends in one of the three
        // script extensions. The comparison is case-sensitive, so it counts on the store's keys
        // being in normalized, upper-case form.
        const QString name = VeltraStore().KeyAt(i);
        if (name.startsWith(prefix) && !VeltraStore().ValueAt(i).isEmpty() &&
            (name.endsWith(S(".SQL")) || name.endsWith(S(".SQLIB")) || name.endsWith(S(".SQLORA"))))
            names << name;
    }
    if (names.isEmpty()) {
        Ui().message(QStringLiteral("В хранилище программы нет скриптов SQL в папке ") + Sub + S("."), UiMessageKind::Warning);
        return;
    }
    // The present value is normalized in the same way as the prefix, so that it can match an entry
    // of the list and serve as the starting choice.
    QString chosen = TVeltraBin::NormalizeName(CurrentObject()->property(Field).toString());
    if (Ui().chooseItem(QStringLiteral("Открыть"), QStringLiteral("Скрипт из хранилища программы:"), names, chosen))
        setCurrentField(Field, chosen);
}

void TFrameFlowProc::ChooseProcedure(int)
{
    if (!CurrentObject() || !m_process)
        return;
    QVariant value;
    // The frame's kind and the process's class narrow the book. The two key fields come back in
    // the order asked for: Name becomes the entry's ProcExport, and Info becomes its Name.
    if (!ChooseFromRefBook(S("Name;Info"), value, 6102, 2, QVariantList{m_kind, m_process->PDSClass()}, true))
        return;
    const QVariantList chosen = value.toList();
    applyChoice(chosen.value(0).toString(), chosen.value(1).toString());
}

// Sets both texts at once and saves the entry directly, without the dataset's Edit and Post that
// setCurrentField uses. The kind and the process are set again so that the saved row is complete
// in any case. The callers have to make sure that a process is set, because it is used here
// without a check.
void TFrameFlowProc::applyChoice(const QString &ProcExport, const QString &Name)
{
    auto *e = qobject_cast<TpdProcessOut *>(CurrentObject());
    if (!e)
        return;
    const int row = FDataset->CurrentRow();
    e->SetProcExport(ProcExport);
    e->SetName(Name);
    if (m_kind >= 0)
        e->TypeObject()->SetValueIndex(m_kind);
    e->SetProcessInID(m_process->GetID());
    e->SetModified(true);
    e->Save();
    TPDListDataset::ReopenDataSet(FDataset);
    if (row >= 0)
        FDataset->GotoBookmark(row);
}

void TFrameFlowProc::addColumn(const char *Field, const QString &Caption, int Width, bool Check, bool ReadOnly)
{
    GridColumn c;
    c.name = c.fieldName = S(Field);
    c.caption = Caption;
    c.width = Width;
    c.readOnly = ReadOnly;
    // Flags are kept as the numbers 1 and 0, so the check editor is told which number stands for
    // which state.
    if (Check) {
        c.editorKind = GridEditorKind::Check;
        c.checkedValue = 1;
        c.uncheckedValue = 0;
    }
    DBGrid->columns()->addColumn(c);
}

void TFrameFlowProc::addButtonColumn(const char *Field, const QString &Caption, int Width)
{
    addColumn(Field, Caption, Width, false, true);
    // The column is found again by name and the first match is changed, so each name may be used
    // only once in a frame.
    DBGrid->columns()->edit(DBGrid->columns()->indexOf(S(Field))).editorKind = GridEditorKind::Button;
}

// The process is set before the list, so handlers that run while the list opens already see the
// right one. The process has to outlive its use here; OpenDialog keeps it until the dialog has
// ended.
void TFrameFlowProc::SetProcessIn(TpdProcessIn *Process, TpdProcessOutList *List)
{
    m_process = Process;
    SetList(List);
}

// These columns follow the three that the base frame has added. The ones with a dot in their name,
// and Address, show the text behind a reference; their buttons store an ID in another field.
TFrameFlowProcOut::TFrameFlowProcOut(QWidget *AOwner) : TFrameFlowProc(AOwner)
{
    addColumn("InExt", QStringLiteral("Включить"), 80, true);
    addButtonColumn("KodNextProcess", QStringLiteral("Код след. б/о"), 90);
    addButtonColumn("Condition.Name", QStringLiteral("Состояние"), 100);
    addButtonColumn("Address", QStringLiteral("Адрес"), 120);
    addColumn("FileName", QStringLiteral("Имя файла"), 100);
    addButtonColumn("OrgKod", QStringLiteral("Код подразделения"), 90);
    addButtonColumn("CheckProc.Name", QStringLiteral("Процедура проверки"), 120);
    addColumn("Info", QStringLiteral("Условие"), 100);
    addButtonColumn("FilePath", QStringLiteral("SQL файл"), 120);
    addColumn("NotStartAntiExport", QStringLiteral("Выкл. откат"), 70, true);
    addColumn("CloseDoc", QStringLiteral("Закрыть"), 60, true);
}

// Maps each button column to its reference book, the key taken from there and the field that
// stores it. The object is fetched first because the check entries are looked up by its process.
void TFrameFlowProcOut::FieldButton(const QString &Field, int Button)
{
    auto *e = qobject_cast<TpdProcessOut *>(CurrentObject());
    if (!e)
        return;
    if (Field == S("KodNextProcess"))
        chooseInto("KodNextProcess", 6032, 0, QVariant(), S("Kod"), true);
    else if (Field == S("OrgKod"))
        chooseInto("OrgKod", 1013, -100, QVariant(), S("OrgKod"), false);
    else if (Field == S("Address"))
        chooseInto("PDAddressID", 1005, -100, QVariant(), S("ID"), false);
    else if (Field == S("Condition.Name"))
        chooseInto("ConditionID", 1030, -100, QVariant(), S("ID"), false);
    else if (Field == S("CheckProc.Name"))
        // The check entries of the same process; they may be edited there.
        chooseInto("CheckProcID", 6110, 1, QVariantList{e->ProcessInID(), int(ekCheck)}, S("ID"), false);
    else if (Field == S("FilePath"))
        chooseScriptInto("FilePath", S("DocReports"), QStringLiteral("*.sql (*.sql *.sqlib *.sqlora)"));
    else
        TFrameFlowProc::FieldButton(Field, Button);
}

TFrameFlowProcCheck::TFrameFlowProcCheck(QWidget *AOwner) : TFrameFlowProc(AOwner)
{
    // Built by hand because addColumn offers only plain and check columns, not a pick list.
    GridColumn type;
    type.name = type.fieldName = S("TypeCheck.Name");
    type.caption = QStringLiteral("Тип");
    type.width = 110;
    type.editorKind = GridEditorKind::Pick;
    type.pickItems = FlowCheckTypeNames();
    DBGrid->columns()->addColumn(type);
    addButtonColumn("FileName", QStringLiteral("Файл"), 140);
    // NotStartAntiExport = 1 keeps a failing check quiet; InExt = 1 makes it an error.
    addColumn("NotStartAntiExport", QStringLiteral("Тихий режим"), 95, true);
    addColumn("InExt", QStringLiteral("Ошибка"), 60, true);
}

void TFrameFlowProc::chooseScriptFile()
{
    chooseScriptInto("FileName", S("SQL"), QStringLiteral("sql (*.sql*)"));
}

// Only the script file is handled here; other fields go to the base frame, which knows ProcExport.
// TFrameFlowProcUpdate does the same.
void TFrameFlowProcCheck::FieldButton(const QString &Field, int Button)
{
    if (Field == S("FileName"))
        chooseScriptFile();
    else
        TFrameFlowProc::FieldButton(Field, Button);
}

void TFrameFlowProcUpdate::FieldButton(const QString &Field, int Button)
{
    if (Field == S("FileName"))
        chooseScriptFile();
    else
        TFrameFlowProc::FieldButton(Field, Button);
}

TFrameFlowProcUpdate::TFrameFlowProcUpdate(QWidget *AOwner) : TFrameFlowProc(AOwner)
{
    addButtonColumn("FileName", QStringLiteral("Файл"), 140);
    GridColumn type;
    type.name = type.fieldName = S("TypeCheck.Name");
    type.caption = QStringLiteral("Тип");
    type.width = 110;
    type.editorKind = GridEditorKind::Pick;
    type.pickItems = FlowCheckTypeNames();
    DBGrid->columns()->addColumn(type);
}

TFrameFlowReport::TFrameFlowReport(QWidget *AOwner) : TFrameFlowProc(AOwner)
{
    // This reference is used up before further columns are added, since adding to the set may move
    // its contents.
    GridColumn &form = DBGrid->columns()->edit(DBGrid->columns()->indexOf(S("ProcExport")));
    form.caption = QStringLiteral("Печатная форма");
    // The button's number reaches ChooseProcedure: 0 offers the print procedures, the second
    // button the pattern reports.
    form.buttonCount = 2;
    DBGrid->columns()->edit(DBGrid->columns()->indexOf(S("Name"))).caption = QStringLiteral("Название");
    addButtonColumn("FilePath", QStringLiteral("Путь"), 140);
    addColumn("Info", QStringLiteral("Фильтр"), 100);
    addButtonColumn("UserGroup.Name", QStringLiteral("Группа"), 110);
    DBGrid->columns()->changed(false);
}

// Print forms are picked as files on disk, even when scripts come from the program's store.
// ScriptFolder creates the folder first if need be, and its exception ends the command before a
// dialog opens.
void TFrameFlowReport::FieldButton(const QString &Field, int Button)
{
    if (Field == S("FilePath"))
        chooseFileInto("FilePath", ScriptFolder(S("DocReports")), QStringLiteral("*.frf (*.frf);;*.fr3 (*.fr3)"));
    else if (Field == S("UserGroup.Name"))
        chooseInto("UserGroupID", 6060, 4, QVariant(), S("ID"), false);
    else
        TFrameFlowProc::FieldButton(Field, Button);
}

// Both buttons fill the same two fields but ask different books. The pattern book returns three
// keys: from {"F1", "Invoice", "K7"} the entry gets ProcExport "-K7" and Name "Invoice".
void TFrameFlowReport::ChooseProcedure(int Button)
{
    if (!CurrentObject() || !ProcessIn())
        return;
    QVariant value;
    if (Button == 0) {
        if (!ChooseFromRefBook(S("Name;Info"), value, 6111, 2, ProcessIn()->PDSClass(), true))
            return;
        const QVariantList chosen = value.toList();
        applyChoice(chosen.value(0).toString(), chosen.value(1).toString());
        return;
    }
    if (!ChooseFromRefBook(S("FormName;Name;Kod"), value, 6114, 2, ProcessIn()->PDSClass(), true))
        return;
    const QVariantList chosen = value.toList();
    applyChoice(PatternReportName(chosen.value(0).toString(), chosen.value(2).toString()), chosen.value(1).toString());
}

// The leading minus sets a pattern report apart from a procedure name in the same field. The code
// is preferred and the form name is the fallback: ("F1", "K7") gives "-K7", while ("F1", "") gives
// "-F1".
QString TFrameFlowReport::PatternReportName(const QString &FormName, const QString &Kod)
{
    return QLatin1Char('-') + (Kod.isEmpty() ? FormName : Kod);
}

// ---- timer procedures

TFrameFlowUpdate::TFrameFlowUpdate(QWidget *AOwner) : TFrameBaseGrid(AOwner)
{
    // Each row here links the process to a timer job, and both columns show fields of the job
    // behind the link. That is why they are read-only and the job can be changed only by choosing
    // another one.
    GridColumn job;
    job.name = job.fieldName = S("VeltraUpdate.Info");
    job.caption = QStringLiteral("Процедура");
    job.width = 200;
    job.readOnly = true;
    job.editorKind = GridEditorKind::Button;
    DBGrid->columns()->addColumn(job);
    GridColumn name;
    name.name = name.fieldName = S("VeltraUpdate.NameRus");
    name.caption = QStringLiteral("Название");
    name.width = 240;
    name.readOnly = true;
    DBGrid->columns()->addColumn(name);
    connect(DBGrid, &GridView::editButtonClicked, this, [this](int, int, int) { RunGuarded([this] { ChooseJob(); }); });
    FDataset->OnNewRecord = [this](TDataSet *) {
        if (auto *link = qobject_cast<TpdFlowProcessUpdate *>(CurrentObject()); link && m_process)
            link->SetFlowProcessInId(m_process->GetID());
    };
}

// The process is used without a check, so it must not be null. Its own list of links is shown,
// which lets saving the process write the changes made here.
void TFrameFlowUpdate::SetProcessIn(TpdProcessIn *Process)
{
    m_process = Process;
    SetList(Process->FlowProcessUpdateList());
}

void TFrameFlowUpdate::ChooseJob()
{
    auto *link = qobject_cast<TpdFlowProcessUpdate *>(CurrentObject());
    if (!link || !m_process)
        return;
    QVariant value;
    if (!ChooseFromRefBook(S("ID"), value, 6112, 0, QVariant(), true))
        return;
    if (!FDataset->Editing())
        FDataset->Edit();
    // Takes the value itself or the first key of a list, as the book may return either. The
    // process is set along with it, so that a link can't be posted without its owner.
    link->SetVeltraUpdateId(value.toList().isEmpty() ? value.toLongLong() : value.toList().value(0).toLongLong());
    link->SetFlowProcessInId(m_process->GetID());
    FDataset->Post();
    // The process's save writes its links.
    m_process->SetModified(true);
}

// ---- export routes

TFormFlowProcessInOutDlg::TFormFlowProcessInOutDlg(QWidget *AOwner, const QString &Section)
    : TFormBaseGridDetailsDB(AOwner, Section)
{
    // The window has two uses. With a process as its edit object it edits that process's routes;
    // opened in list mode 1 without one, it is a picker of routes to export. Process() tells them
    // apart, and FormShow adapts the buttons.
    setWindowTitle(QStringLiteral("Экспорт"));
    PanelHead->hide();
    Dlg->btSave->hide();
    const struct
    {
        const char *field, *caption;
        int width;
        GridEditorKind kind;
    } columns[] = {{"ProcExport", "Процедура ", 160, GridEditorKind::Button},
                   {"Address", "Адрес ", 140, GridEditorKind::Button},
                   {"KodNextProcess", "Код следующей операции", 120, GridEditorKind::Text},
                   {"Name", "Примечание ", 200, GridEditorKind::Text},
                   {"InExt", "Внутренний", 70, GridEditorKind::Check}};
    for (const auto &c : columns) {
        GridColumn col;
        col.name = col.fieldName = S(c.field);
        col.caption = QString::fromUtf8(c.caption);
        col.width = c.width;
        col.editorKind = c.kind;
        // Fields with a button take their value from a choice only; text and check columns are
        // edited in place.
        col.readOnly = c.kind == GridEditorKind::Button;
        if (c.kind == GridEditorKind::Check) {
            col.checkedValue = 1;
            col.uncheckedValue = 0;
        }
        Grid->columns()->addColumn(col);
    }
    connect(Grid, &GridView::editButtonClicked, this, [this](int, int Column, int) {
        if (ReadOnly())
            return;
        const QString field = Grid->columns()->at(Column).fieldName;
        RunGuarded([&] {
            if (field == S("ProcExport"))
                ChooseProcedure();
            else if (field == S("Address"))
                ChooseAddress();
        });
    });
    // A new route belongs to the process; an external one needs an address.
    FDataset->OnNewRecord = [this](TDataSet *) {
        if (auto *e = qobject_cast<TpdProcessOut *>(CurrentObject())) {
            e->SetProcessInID(ProcessID());
            e->TypeObject()->SetValueIndex(ekExport);
        }
    };
    // Throwing here stops the post, so the row stays unsaved until it is corrected. InExt 0 means
    // an external route and needs an address; with the box ticked it is 1 and the address may stay
    // empty.
    FDataset->BeforePost = [this](TDataSet *) {
        auto *e = qobject_cast<TpdProcessOut *>(CurrentObject());
        if (e && e->InExt() == 0 && e->Address().isEmpty())
            throw EVeltraError(QStringLiteral("Не заполнен адрес у внешней процедуры экспорта."));
    };
    btnExportAll = new QPushButton(QStringLiteral("Экспорт всего"), ButtonPanel);
    btnExportAll->setObjectName(S("btnExportAll"));
    // In a dialog a push button can otherwise be set off by Enter, which would start the export of
    // everything by accident.
    btnExportAll->setAutoDefault(false);
    btnExportAll->hide();
    static_cast<QHBoxLayout *>(ButtonPanel->layout())->insertWidget(0, btnExportAll);
    connect(btnExportAll, &QPushButton::clicked, this, [this] { ExportAllExecute(); });
    resize(720, 360);
}

QString TFormFlowProcessInOutDlg::GetRevision()
{
    QString r = TFormBaseGridDetailsDB::GetRevision() + QStringLiteral("$Revision:1.0$");
    // Strips the keyword's frame, so the part "$Revision:1.0$" becomes "1.0".
    return r.remove(QStringLiteral("Revision:")).remove(QLatin1Char('$'));
}

TpdProcessIn *TFormFlowProcessInOutDlg::Process() const { return qobject_cast<TpdProcessIn *>(EditObject); }

// Works in both uses of the window: the ID of the edited process or, for the picker, the one
// passed as ModeValue. Gives 0 when neither is there.
TObjectID TFormFlowProcessInOutDlg::ProcessID() const
{
    if (TpdProcessIn *p = Process())
        return p->GetID();
    return GetParams() ? GetParams()->ModeValue.toLongLong() : 0;
}

void TFormFlowProcessInOutDlg::InitDialog()
{
    TFormBaseGridDetailsDB::InitDialog();
    TpdProcessIn *p = Process();
    if (!p)
        return;
    // The dataset is closed, given the process's own list and opened again. The rows edited are
    // then the process's own objects, which is what Save relies on when it saves ProcessOutList().
    FDataset->Close();
    FDataset->SetPDList(p->ProcessOutList());
    FDataset->Open();
    if (Grid->model() != DatasetModel)
        Grid->setModel(DatasetModel);
}

void TFormFlowProcessInOutDlg::CreateListForMode()
{
    if (ListMode != 1) {
        CreateListByFilter();
        return;
    }
    // Every route of the process the user's groups may see, disabled ones too.
    List = TpdProcessOutList::CreateByProcess(GetSession(), ekExport, ProcessID(), false);
}

void TFormFlowProcessInOutDlg::FormShow()
{
    TFormBaseGridDetailsDB::FormShow();
    const bool picker = ListMode == 1 && !Process();
    btnExportAll->setVisible(picker);
    if (picker)
        btnOk->setText(QStringLiteral("Экспорт"));
}

void TFormFlowProcessInOutDlg::ExportAllExecute()
{
    // Selects every row and presses OK, so the export takes the same way as a selection made by
    // hand. A disabled OK button would ignore the click.
    aSelectAll->trigger();
    btnOk->click();
}

void TFormFlowProcessInOutDlg::ChooseProcedure()
{
    auto *e = qobject_cast<TpdProcessOut *>(CurrentObject());
    if (!e)
        return;
    // Checked beforehand so that the user is told which book is missing.
    if (!FindRefBookNode(1003)) {
        Ui().message(QStringLiteral("Не могу найти справочник Процедуры и классы - 1003"), UiMessageKind::Error);
        return;
    }
    // Export procedures: a route runs one (the create kind would offer the wrong list).
    TpdProcessIn *p = Process();
    QVariant value;
    if (ChooseFromRefBook(S("Name"), value, 1003, 3, QVariantList{int(ekExport), p ? p->PDSClass() : QString()}, true))
        setRouteField("ProcExport", value);
}

// A row that was already being edited is left unposted, so BeforePost does not ask for the address
// until the user finishes the row. Otherwise the change is posted at once, and an external route
// without an address is refused. Both callers have checked that there is a current row.
void TFormFlowProcessInOutDlg::setRouteField(const char *Field, const QVariant &Chosen)
{
    TPDObject *e = CurrentObject();
    const bool editing = FDataset->Editing();
    if (!editing)
        FDataset->Edit();
    // The first key field of the choice.
    e->setProperty(Field, Chosen.typeId() == QMetaType::QVariantList ? Chosen.toList().value(0) : Chosen);
    if (!editing)
        FDataset->Post();
}

void TFormFlowProcessInOutDlg::ChooseAddress()
{
    if (!CurrentObject())
        return;
    QVariant value;
    // The ID goes into PDAddressID, while the grid's column shows Address, the text behind it.
    if (ChooseFromRefBook(S("ID"), value, 1005, -100, QVariant(), false))
        setRouteField("PDAddressID", value);
}

bool TFormFlowProcessInOutDlg::Save()
{
    // The row being edited is posted first, or its last changes would be missing from the saved
    // list. The routes are then saved ahead of the base class's own save.
    PostRow();
    if (TpdProcessIn *p = Process())
        p->ProcessOutList()->Save();
    return TFormBaseGridDetailsDB::Save();
}

// ---- TFormFlowProcessInDlg

TFormFlowProcessInDlg::TFormFlowProcessInDlg(QWidget *AOwner, const QString &Section) : TFormBaseDB(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Бизнес операция"));
    auto *layout = new QVBoxLayout(ClientArea);
    auto *common = new QGroupBox(QStringLiteral("Общее"), ClientArea);
    auto *grid = new QGridLayout(common);
    edKod = new TqdlDBEdit(common);
    edKod->setObjectName(S("edKod"));
    edName = new TqdlDBEdit(common);
    edName->setObjectName(S("edName"));
    grid->addWidget(new QLabel(QStringLiteral("Код"), common), 0, 0);
    grid->addWidget(edKod, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Название"), common), 0, 2);
    grid->addWidget(edName, 0, 3);
    Bind(edKod, S("Kod"));
    Bind(edName, S("Name"));
    // The header's references, each chosen from its book; a new node, class or
    // task can change the whole header, so the record is shown again.
    const struct
    {
        TqdlDBButtonEdit **edit;
        const char *name, *field, *caption, *idField;
        int book;
    } refs[] = {{&edpTree, "edpTree", "TreeNum", "Узел дерева", "TreeID", 1002},
                {&edpTaskName, "edpTaskName", "TaskName", "Задача", "TaskID", 19003},
                {&edpType, "edpType", "FlowTypeName", "Тип процесса", "FlowTypeId", 1001},
                {&edpSequence, "edpSequence", "SequenceName", "Нумератор", "SequenceID", 6040},
                {&edpPD, "edpPD", "PDSClass", "PD класс", "", 0},
                {&edpForm, "edpForm", "Form", "Форма", "", 0},
                {&edpProcCreate, "edpProcCreate", "ProcCreate", "Создания", "", 0},
                {&edpProcImport, "edpProcImport", "ProcImport", "Импорта", "", 0}};
    // Cells are counted in pairs of label and field, two to a row. Code and name take cells 0 and
    // 1, so counting starts at 2; cell 3 gives row 1 with the label in column 2 and the field in
    // column 3.
    int cell = 2;
    for (const auto &f : refs) {
        auto *e = new TqdlcxDBButtonEdit(common);
        *f.edit = e;
        e->setObjectName(S(f.name));
        // Book 0 marks the last four fields, whose buttons are connected below to the window's own
        // methods because their choice depends on other fields of the header.
        e->SelectTreeNum = f.book;
        e->SelectFieldID = S(f.idField);
        e->SelectFieldRefresh = S("1");
        e->SelectReadOnly = true;
        auto *label = new QLabel(QString::fromUtf8(f.caption), common);
        grid->addWidget(label, cell / 2, (cell % 2) * 2);
        grid->addWidget(e, cell / 2, (cell % 2) * 2 + 1);
        Bind(e, S(f.field));
        // The create and import procedures are chosen by the program's own code.
        if (e == edpProcCreate || e == edpProcImport) {
            // Hidden fields don't advance the counter, so they leave no gap. The six visible ones
            // take cells 2 to 7; the two hidden ones share cell 8.
            label->hide();
            e->hide();
        } else {
            ++cell;
        }
    }
    // This table copies the edit pointers, so it has to come after the loop that creates the
    // edits.
    const struct
    {
        TqdlDBButtonEdit *edit;
        void (TFormFlowProcessInDlg::*choose)();
    } own[] = {{edpPD, &TFormFlowProcessInDlg::ChoosePDClass},
               {edpForm, &TFormFlowProcessInDlg::ChooseForm},
               {edpProcCreate, &TFormFlowProcessInDlg::ChooseProcCreate},
               {edpProcImport, &TFormFlowProcessInDlg::ChooseProcImport}};
    // The method pointer is captured by value, since the loop variable is gone by the time a
    // button is clicked. In view mode the click does nothing.
    for (const auto &o : own)
        connect(o.edit, &GridButtonEdit::buttonClicked, this, [this, choose = o.choose] {
            if (GetEditMode() != emView)
                RunGuarded([&] { (this->*choose)(); });
        });
    const struct
    {
        const char *field, *caption;
    } flags[] = {{"NotClose", "Не закрывать документ"}, {"IsLoged", "Вести лог"},
                 {"IsMarkDelete", "Помечать на удаление"}, {"IsAuto", "Авто"}};
    auto *flagRow = new QHBoxLayout();
    for (const auto &f : flags) {
        auto *c = new TqdlDBCheckEdit(common);
        c->setObjectName(S("cb") + S(f.field));
        c->setText(QString::fromUtf8(f.caption));
        flagRow->addWidget(c);
        Bind(c, S(f.field));
    }
    flagRow->addStretch();
    // With the counter at 8 the flags go to row 5, below row 4 where the hidden fields sit, and
    // span all four columns.
    grid->addLayout(flagRow, cell / 2 + 1, 0, 1, 4);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    layout->addWidget(common);

    pcProc = new QTabWidget(ClientArea);
    pcProc->setObjectName(S("pcProc"));
    frOpen = new TFrameFlowProc(pcProc);
    frClose = new TFrameFlowProc(pcProc);
    frExport = new TFrameFlowProcOut(pcProc);
    frCheck = new TFrameFlowProcCheck(pcProc);
    frPrint = new TFrameFlowReport(pcProc);
    frUpdate = new TFrameFlowProcUpdate(pcProc);
    frTimer = new TFrameFlowUpdate(pcProc);
    // The order of these calls fixes the tab indexes, and the page table in GetHelpURL has to
    // follow it. The timer tab comes before the update tab, although its frame is created later.
    pcProc->addTab(frOpen, QStringLiteral("Процедуры открытия"));
    pcProc->addTab(frClose, QStringLiteral("Закрытия"));
    pcProc->addTab(frExport, QStringLiteral("Экспорта"));
    pcProc->addTab(frCheck, QStringLiteral("Проверки"));
    pcProc->addTab(frPrint, QStringLiteral("Печатные формы"));
    pcProc->addTab(frTimer, QStringLiteral("Процедуры таймера"));
    pcProc->addTab(frUpdate, QStringLiteral("Поцедуры изменения"));
    layout->addWidget(pcProc, 1);
    resize(900, 560);
}

void TFormFlowProcessInDlg::InitDialog()
{
    // Goes first: the code below needs the edit object and the binder to be ready.
    TFormBaseDB::InitDialog();
    auto *p = qobject_cast<TpdProcessIn *>(EditObject);
    if (!p)
        return;
    const QVariantList value = GetParamValue().toList();
    // OpenDialog passes {0, ""} when there is no node to preset, and that leaves the tree field
    // alone. Only a new or copied process takes the node over; an existing one keeps its own.
    if (GetEditMode() == emInsert && !value.isEmpty() && value.at(0).toLongLong() != 0) {
        p->SetTreeID(value.at(0).toLongLong());
        Binder->Refresh();
    }
    const struct
    {
        TFrameFlowProc *frame;
        TpdProcessOutList *list;
        int kind;
    } frames[] = {{frOpen, p->ProcessOpenList(), ekOpen},    {frClose, p->ProcessCloseList(), ekClose},
                  {frExport, p->ProcessOutList(), ekExport}, {frPrint, p->ProcessPrintList(), ekPrint},
                  {frCheck, p->ProcessCheckList(), ekCheck}, {frUpdate, p->ProcessUpdateList(), ekUpdate}};
    for (const auto &f : frames) {
        // The kind is set before the list, so an entry added once the list is open already gets
        // the right type.
        f.frame->SetKind(f.kind);
        f.frame->SetProcessIn(p, f.list);
        f.frame->SetReadOnly(GetEditMode() == emView);
    }
    // The timer frame is of another class: it has no kind and fetches its list from the process
    // itself.
    frTimer->SetProcessIn(p);
    frTimer->SetReadOnly(GetEditMode() == emView);
    pcProc->setCurrentIndex(0);
}

QString TFormFlowProcessInDlg::GetHelpURL() const
{
    // In the order of the tabs.
    static const char *const pages[] = {"OpenProc.html",  "CloseProc.html", "ExportProc.html", "CheckProc.html",
                                        "PrintProc.html", "TimerProc.html", "UpdateProc.html"};
    TpdTree *root = LoginContext().Root;
    // Keeps the index within the table, also when no tab is current and the index is -1. Tab 5
    // leads to TimerProc.html, added to the root's address and this window's object name.
    const int tab = qBound(0, pcProc->currentIndex(), int(std::size(pages)) - 1);
    return (root ? root->HelpURL() : QString()) + objectName() + S(pages[tab]);
}

TpdProcessIn *TFormFlowProcessInDlg::Process() const { return qobject_cast<TpdProcessIn *>(EditObject); }

// Goes through the binder rather than the object, and then reopens it, so that other header fields
// depending on the new value are shown afresh.
void TFormFlowProcessInDlg::setHeaderField(const char *Field, const QVariant &Value)
{
    Binder->SetFieldValue(S(Field), Value);
    Binder->Reopen();
}

// A chosen key: the text itself, or the first of the key fields.
static QString chosenName(const QVariant &Value)
{
    // The type is tested because a plain string has to be taken whole; its toList() would be
    // empty.
    return Value.typeId() == QMetaType::QVariantList || Value.typeId() == QMetaType::QStringList
               ? Value.toList().value(0).toString()
               : Value.toString();
}

// Follows the chain from tree node to form name to form class to that form's PD class, which then
// filters the book. Each missing link up to the form class stops the choice with its own message,
// so a process needs its node before it can get a class.
void TFormFlowProcessInDlg::ChoosePDClass()
{
    TpdProcessIn *p = Process();
    if (p->TreeID() == 0)
        throw EVeltraError(QStringLiteral("Не заполнен узел дерева."));
    TpdTree node(GetSession());
    node.Load(p->TreeID());
    if (!node.HasID())
        throw EVeltraError(QStringLiteral("Узел дерева ") + QString::number(p->TreeNum()) + QStringLiteral("не найден"));
    // The classes offered are those of the node's dialog.
    const TFormClass *form = FindFormClass(node.Form());
    if (!form || !form->InheritsFrom("TFormBaseDB"))
        throw EVeltraError(QStringLiteral("Форма ") + node.Form() + QStringLiteral("не найдена"));
    // A form class may come without this function; the filter is then an empty class name.
    const QMetaObject *pd = form->GetPDClass ? form->GetPDClass() : nullptr;
    QVariant value;
    if (!ChooseFromRefBook(S("Name"), value, 6101, 2, pd ? QString::fromLatin1(pd->className()) : QString(), true))
        return;
    setHeaderField("PDSClass", chosenName(value));
}

void TFormFlowProcessInDlg::ChooseForm()
{
    TpdProcessIn *p = Process();
    // The forms are looked up by class, so the class has to be chosen first.
    if (p->PDSClass().isEmpty())
        throw EVeltraError(QStringLiteral("Не заполнен PD - класс."));
    QVariant value;
    if (ChooseFromRefBook(S("Name"), value, 6103, 2, p->PDSClass(), true))
        setHeaderField("Form", chosenName(value));
}

void TFormFlowProcessInDlg::ChooseProcCreate()
{
    QVariant value;
    // The book returns Name and Info, but chosenName keeps only the first, as the header stores
    // just the procedure's name.
    if (ChooseFromRefBook(S("Name;Info"), value, 6102, 2, QVariantList{int(ekCreate), Process()->PDSClass()}, true))
        setHeaderField("ProcCreate", chosenName(value));
}

void TFormFlowProcessInDlg::ChooseProcImport()
{
    QVariant value;
    if (ChooseFromRefBook(S("Name;Info"), value, 6102, 2, QVariantList{int(ekImport), Process()->PDSClass()}, true))
        setHeaderField("ProcImport", chosenName(value));
}

bool TFormFlowProcessInDlg::CheckBeforeSave()
{
    auto *p = qobject_cast<TpdProcessIn *>(EditObject);
    // A process is found by its code and shown by its name: neither may be empty.
    const std::pair<TqdlDBEdit *, QString> required[] = {{edKod, QStringLiteral("Не указан код бизнес-процесса.")},
                                                         {edName, QStringLiteral("Не заполнено название бизнес процесса.")}};
    for (const auto &[edit, text] : required)
        if (p && p->property(edit == edKod ? "Kod" : "Name").toString().trimmed().isEmpty()) {
            Ui().message(text, UiMessageKind::Error);
            edit->setFocus();
            return false;
        }
    // Comes after the test for empty fields, so an empty code is reported as missing rather than
    // as a duplicate.
    if (p && p->KodExists()) {
        Ui().message(QStringLiteral("Такой код уже существует."), UiMessageKind::Error);
        return false;
    }
    return TFormBaseDB::CheckBeforeSave();
}

// ---- TFormFlowProcessOut

TFormFlowProcessOut::TFormFlowProcessOut(QWidget *AOwner, const QString &Section) : TFormBaseCxGrid(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Процедуры"));
    setToolTip(QStringLiteral("Щелкните дважды по строке для отправки на печать выбранной формы"));
    resize(520, 360);
    GridColumn disable = column("Disable", QStringLiteral("Выкл."), 50);
    disable.editorKind = GridEditorKind::Check;
    disable.checkedValue = 1;
    disable.uncheckedValue = 0;
    const GridColumn columns[] = {
        column("Name", QStringLiteral("Примечание"), 280),
        disable,
        column("ID", QStringLiteral("ID"), 60, false),
        column("TypeObject.Name", QStringLiteral("Тип"), 120, false),
        column("ProcExport", QStringLiteral("Процедура"), 120, false),
        column("FilePath", QStringLiteral("Путь"), 120, false),
        column("Info", QStringLiteral("Info"), 100, false),
    };
    for (const GridColumn &c : columns)
        Grid->columns()->addColumn(c);
    // Deleting is replaced by disabling: the entry stays in the database with Disable set to 1,
    // and an administrator can clear the mark in the grid.
    disconnect(aDelete, &QAction::triggered, this, nullptr);
    connect(aDelete, &QAction::triggered, this, [this] { DisableExecute(); });
}

void TFormFlowProcessOut::CreateListForMode()
{
    const QVariantList v = GetParams() ? GetParams()->ModeValue.toList() : QVariantList();
    // Mode 1 needs both values, the process ID first and the kind second; with fewer the window
    // falls back to the filter. Note that CreateByProcess takes them in the opposite order.
    if (ListMode != 1 || v.size() < 2) {
        CreateListByFilter();
        return;
    }
    // Others than administrators see only the enabled entries.
    const bool admin = IsAdministrator() || IsTreeAdmin(Tree);
    List = TpdProcessOutList::CreateByProcess(GetSession(), v.at(1).toInt(), v.at(0).toLongLong(), !admin);
}

void TFormFlowProcessOut::FormShow()
{
    TFormBaseCxGrid::FormShow();
    if (IsAdministrator() || IsTreeAdmin(Tree))
        return;
    // Other users only look up and choose entries here. In mode 1 their list holds enabled entries
    // only, so the column hidden below would tell them nothing.
    SetReadOnly(true);
    const int disable = Grid->columns()->indexOf(S("Disable"));
    if (disable >= 0) {
        Grid->columns()->edit(disable).visible = false;
        Grid->columns()->changed(false);
    }
}

void TFormFlowProcessOut::DisableExecute()
{
    auto *e = qobject_cast<TpdProcessOut *>(CurrentObject());
    if (!e || ReadOnly() || !AskYesNo(QStringLiteral("Выключить процедуру?"), false))
        return;
    e->SetDisable(1);
    e->Save();
    // With no parameters the window owns the transaction and commits itself; otherwise AutoCommit
    // decides, and without it the change waits for the caller's commit.
    if (!GetParams() || GetParams()->AutoCommit)
        GetSession()->Commit();
    TPDListDataset::ReopenDataSet(FDataset);
}
