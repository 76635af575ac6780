#include "form_base_nsi.h"
#include "form_registry.h"
#include "form_settings.h"
#include "form_services.h"
#include "form_report_info.h"
#include "form_base_report_info.h"
#include "codepage.h"
#include "path_resolver.h"
#include "fw_bin.h"
#include "fw_txt.h"
#include <memory>
#include "fw_dm_object.h"
#include "fw_pd_list_dataset.h"
#include "fw_sd_session.h"
#include "fw_sql_script.h"
#include "grid_data_controller.h"
#include "grid_view.h"
#include "list_core.h"
#include "program_folder.h"
#include "refbooks_constants.h"
#include "sprstd_pd_base_nsi.h"
#include "sys_condition.h"
#include "sys_functions.h"
#include "ui_service.h"
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSplitter>
#include <QVBoxLayout>

namespace {
inline QString S(const char *Text) { return QString::fromLatin1(Text); }

QString paramValue(const QStringList &Params, const QString &Key)
{
    for (const QString &p : Params)
        if (p.section(QLatin1Char('='), 0, 0).trimmed().compare(Key, Qt::CaseInsensitive) == 0)
            return p.section(QLatin1Char('='), 1);
    return QString();
}

// Appends a condition to the window's own, which may be empty.
QString joined(const QString &Inherited, const QString &More)
{
    if (!Inherited.trimmed().isEmpty())
        return Inherited + More;
    QString m = More.trimmed();
    if (m.startsWith(S("and "), Qt::CaseInsensitive))
        m = m.mid(4);
    return m;
}
} // namespace

// ---- the merge program

TMergeCommand BuildMergeCommand(TDMSession *Session, const QString &Table)
{
    auto *sql = dynamic_cast<TSDSession *>(Session);
    // Only the common setting names the folder: a user's own value could point
    // the command at a program of that user's choosing.
    QString folder = ConstValue(S("LinkerPath")).trimmed();
    if (folder.isEmpty())
        folder = ProgramFolder();
    TMergeCommand c;
    c.Program = QDir(folder).filePath(sql && sql->IsInterBase() ? S("ic") : S("oc"));
    if (!QFileInfo(c.Program).isFile())
        throw EVeltraError(QStringLiteral("Файл %1 не найден!").arg(c.Program));
    QString database = sql ? sql->DatabaseName() : paramValue(Session->Params, S("REMOTE DATABASE"));
    if (database.startsWith(S("REMOTE "), Qt::CaseInsensitive))
        database = database.mid(7);
    // The path as it stands: on this system letter case names another file.
    c.Arguments << S("-") + database << S("-TABLES=") + Table.toUpper();
    c.Environment << S("ISC_USER=") + paramValue(Session->Params, S("USER NAME")).trimmed()
                  << S("ISC_PASSWORD=") + paramValue(Session->Params, S("PASSWORD"));
    return c;
}

TCapturedRun RunMergeCommand(const TMergeCommand &Command, int Timeout)
{
    TRunCapturedLimits limits;
    limits.TimeoutMs = Timeout;
    limits.Environment = Command.Environment;
    return RunCapturedProcess(Command.Program, Command.Arguments, limits);
}

// ---- TNsiListRules

TNsiListRules::TNsiListRules(TFormBaseCxGrid *Window, bool Newer) : QObject(Window), m_window(Window), m_newer(Newer)
{
    pmShowAllRecords = new QAction(QStringLiteral("Показать все"), Window);
    pmShowAllRecords->setObjectName(S("pmShowAllRecords"));
    pmShowAllRecords->setCheckable(true);
    pmExecuteLink = new QAction(QStringLiteral("Запустить объединение"), Window);
    pmExecuteLink->setObjectName(S("pmExecuteLink"));
    // One "Прочее" in the list's menu: the list base's, for those who administer it.
    QMenu *other = Window->btTreeAdmin;
    other->addAction(pmShowAllRecords);
    other->addAction(pmExecuteLink);
    Window->addAction(pmShowAllRecords);
    Window->addAction(pmExecuteLink);
    qdlCondition = new QAction(QStringLiteral("Состояние"), Window);
    qdlCondition->setObjectName(Newer ? S("qdlCondition") : S("qdlConditionChange"));
    qdlCondition->setToolTip(QStringLiteral("Изменить состояние"));
    Window->addAction(qdlCondition);
    Window->pmMainMenu->addAction(qdlCondition);
    connect(qdlCondition, &QAction::triggered, Window, [this] { ChangeStateExecute(); });
    connect(pmShowAllRecords, &QAction::triggered, Window, [Window] { Window->RefreshExecute(true); });
    connect(pmExecuteLink, &QAction::triggered, Window, [this] { MergeExecute(); });

    mLinkRes = new QPlainTextEdit(Window);
    mLinkRes->setObjectName(S("mLinkRes"));
    mLinkRes->setReadOnly(true);
    mLinkRes->setVisible(false);
    Window->Splitter->addWidget(mLinkRes);

    // The state's refusals come before the grid's own commands.
    QObject::disconnect(Window->aEdit, &QAction::triggered, Window, nullptr);
    QObject::disconnect(Window->aCopy, &QAction::triggered, Window, nullptr);
    QObject::disconnect(Window->aDelete, &QAction::triggered, Window, nullptr);
    connect(Window->aEdit, &QAction::triggered, Window, [this] {
        if (CanEditRecord(m_window->CurrentObject()))
            m_window->EditExecute();
    });
    connect(Window->aCopy, &QAction::triggered, Window, [this] {
        if (CanCopyRecord(m_window->CurrentObject()))
            m_window->InsertExecute(true);
    });
    connect(Window->aDelete, &QAction::triggered, Window, [this] {
        if (CanDeleteRecords())
            m_window->DeleteExecute();
    });
}

bool TNsiListRules::IsTreeAdminOrAdmin() const { return IsAdministrator() || IsTreeAdmin(m_window->Tree); }

QString TNsiListRules::FilterSQL(const QString &Inherited) const
{
    QString sql = Inherited;
    if (!pmShowAllRecords->isChecked())
        sql = joined(sql, S(" and (condition_id is null  or condition_id in (select flow_condition_id ID from "
                            "flow_condition where type_object = 2 and type_condition<>1))"));
    if (m_newer) {
        TpdTree *node = m_window->Tree;
        if (node && node->ConditionID() != 0)
            sql = joined(sql, S(" and condition_id=") + QString::number(node->ConditionID()));
        if ((!node || node->FilterName() != S("LINK")) && !IsTreeAdminOrAdmin())
            sql = joined(sql, S(" and link_id is null"));
    }
    return sql;
}

namespace {
TpdCondition *stateOf(TPDObject *Obj)
{
    auto *nsi = qobject_cast<TpdBaseNsi *>(Obj);
    return nsi && nsi->ConditionID() != 0 ? nsi->Condition() : nullptr;
}
void refuse(const QString &Title, const QString &Text) { ShowTrayBalloon(Title, Text, BalloonKind::Error); }
} // namespace

bool TNsiListRules::CanEditRecord(TPDObject *Obj) const
{
    TpdCondition *s = stateOf(Obj);
    if (s && (s->IsCanOpen() == 1 || s->IsBlocked() == 1)) {
        refuse(QStringLiteral("Редактирование"), QStringLiteral("Редактирование запрещено"));
        return false;
    }
    return true;
}

bool TNsiListRules::CanCopyRecord(TPDObject *Obj) const
{
    TpdCondition *s = stateOf(Obj);
    if (s && s->IsBlocked() == 1) {
        refuse(QStringLiteral("Копирование"), QStringLiteral("Копирование запрещено"));
        return false;
    }
    return true;
}

bool TNsiListRules::CanDeleteRecords()
{
    QList<TPDObject *> rows;
    if (m_window->List)
        for (const QVariant &id : m_window->SelectedKeys(S("ID")))
            for (int i = 0; i < m_window->List->Count(); ++i)
                if (m_window->List->Items(i)->GetID() == id.toLongLong())
                    rows << m_window->List->Items(i);
    if (rows.isEmpty() && m_window->CurrentObject())
        rows << m_window->CurrentObject();
    for (TPDObject *o : rows)
        if (TpdCondition *s = stateOf(o); s && s->IsCanDel() == 1) {
            refuse(QStringLiteral("Удаление"), QStringLiteral("Удаление запрещено"));
            return false;
        }
    return true;
}

void TNsiListRules::ChangeStateExecute()
{
    if (!m_window->List || m_window->List->Count() == 0 || m_window->ReadOnly())
        return;
    QVariant chosen;
    const bool ok = m_newer ? ChooseFromRefBook(S("ID"), chosen, 1030, 3, QVariantList{2, 0, int(IsTreeAdmin(m_window->Tree))},
                                                false, false, QString(), true)
                            : ChooseFromRefBook(S("ID"), chosen, 1030, 0, QVariant(), false, false, QString(), true);
    if (!ok)
        return;
    const TObjectID state = chosen.toList().isEmpty() ? chosen.toLongLong() : chosen.toList().value(0).toLongLong();
    // One transaction for the selection: each record is held before it is
    // changed, and one that another user holds leaves them all unchanged.
    TDMSession *session = m_window->GetSession();
    session->CheckTransaction();
    bool held = true;
    try {
        m_window->ForEachSelected(QVariant(), false, false, [state, &held](TPDObject *Obj, const QVariant &) {
            auto *nsi = qobject_cast<TpdBaseNsi *>(Obj);
            if (!nsi || !held)
                return;
            // A blocked record keeps its state in both families.
            if (TpdCondition *s = stateOf(nsi); s && s->IsBlocked() == 1) {
                refuse(QStringLiteral("Изменение состояния"), QStringLiteral("Изменение состояния запрещено"));
                return;
            }
            if (!CheckLockState(nsi->Lock())) {
                held = false;
                return;
            }
            nsi->SetConditionID(state);
            nsi->Save();
        });
        if (held)
            session->Commit();
        else
            session->Rollback();
    } catch (...) {
        session->Rollback();
        m_window->RefreshExecute(true);
        throw;
    }
    m_window->RefreshExecute(true);
}

void TNsiListRules::AfterPost(TPDObject *Obj) const
{
    if (!Obj || !Obj->HasID() || !Obj->property("Kod").toString().isEmpty())
        return;
    Obj->setProperty("Kod", QString::number(Obj->GetID()));
    Obj->Save();
}

void TNsiListRules::MergeExecute()
{
    if (!IsTreeAdminOrAdmin())
        throw EVeltraError(QStringLiteral("Объединение записей доступно только администраторам."));
    const QMetaObject *pd = m_window->FormClass()->GetPDClass();
    TDMObject *dm = pd ? m_window->GetSession()->GetDMObject(pd) : nullptr;
    QString table;
    if (dm)
        dm->GetTableName(table);
    const TCapturedRun run = RunMergeCommand(BuildMergeCommand(m_window->GetSession(), table), MergeTimeoutMs);
    if (run.End == TCapturedRun::Cancelled)
        raiseAbort();
    // What it printed is shown also when it failed or was stopped.
    QString output = QString::fromLocal8Bit(run.Output);
    if (!run.StopReason.isEmpty())
        output += (output.isEmpty() || output.endsWith(QLatin1Char('\n')) ? QString() : S("\n")) + run.StopReason;
    QStringList lines = mLinkRes->toPlainText().split(QLatin1Char('\n'));
    if (lines.isEmpty())
        lines << QString();
    lines[0] = output;
    mLinkRes->setPlainText(lines.join(QLatin1Char('\n')));
    mLinkRes->setVisible(true);
    m_window->RefreshExecute(true);
    if (!run.StopReason.isEmpty())
        raiseError(run.StopReason);
}

// ---- the two bases

namespace {
void setupNsiColumns(TFormBaseCxGrid *W, bool Privileged)
{
    GridColumnSet *cols = W->Grid->columns();
    if (int kod = cols->indexOf(S("Kod")); kod >= 0)
        cols->edit(kod).readOnly = !Privileged;
    for (const char *field : {"LinkID", "ConditionIconIndex", "ConditionID"})
        if (int i = cols->indexOf(S(field)); i >= 0 && !Privileged)
            cols->edit(i).visible = false;
    cols->changed(false);
}

void setInsertState(TFormBaseCxGrid *W)
{
    W->FDataset->OnNewRecord = [W](TDataSet *) {
        auto *nsi = qobject_cast<TpdBaseNsi *>(W->FDataset->CurrentObject());
        if (!nsi || !W->Tree)
            return;
        if (TpdCondition *s = TpdCondition::CreateForNsiInsert(W->GetSession(), int(W->Tree->Num())))
            nsi->SetConditionID(s->GetID());
    };
}
} // namespace

TFormBaseCxGridNSI::TFormBaseCxGridNSI(QWidget *AOwner, const QString &Section) : TFormBaseCxGrid(AOwner, Section)
{
    Rules = new TNsiListRules(this, true);
    setInsertState(this);
    PopupMenuLink = new QMenu(this);
    PopupMenuLink->setObjectName(S("PopupMenuLink"));
    pmAddLink = PopupMenuLink->addAction(QStringLiteral("Добавить"));
    pmAddLink->setObjectName(S("pmAddLink"));
    pmDelLink = PopupMenuLink->addAction(QStringLiteral("Исключить"));
    pmDelLink->setObjectName(S("pmDelLink"));
    pmEditLinked = PopupMenuLink->addAction(QStringLiteral("Редактирование (F4)"));
    pmEditLinked->setObjectName(S("pmEditLinked"));
    pmEditLinked->setVisible(false);
    connect(pmAddLink, &QAction::triggered, this, [this] { AddLinkExecute(); });
    connect(pmDelLink, &QAction::triggered, this, [this] { DelLinkExecute(); });
}

bool TFormBaseCxGridNSI::LinkMode() const { return Tree && Tree->FilterName() == S("LINK"); }

QString TFormBaseCxGridNSI::GetDetailSQLFile(int Level)
{
    if (!LinkMode() || !IsTreeAdmin(Tree))
        return TFormBaseCxGrid::GetDetailSQLFile(Level);
    const QString base = SettingsFile(GetSettingsDir(), QString::number(ListMode) + S("_link_detail.sql"));
    const bool firebird = GetSession() && GetSession()->inherits("TSDIBSession");
    const QString kind = base + (firebird ? S("ib") : S("ora")) + QString::number(Level);
    if (SettingsFileExists(kind))
        return kind;
    // Neither file: no more levels.
    const QString plain = base + QString::number(Level);
    return SettingsFileExists(plain) ? plain : QString();
}

void TFormBaseCxGridNSI::AddLinkExecute()
{
    const TObjectID main = CurrentRowID();
    if (main == 0)
        return;
    QVariant chosen = QVariant::fromValue<qint64>(main);
    const int book = Tree ? int(Tree->Num()) : FormClass()->GetTreeNum();
    if (!ChooseFromRefBook(S("id"), chosen, book, 100, QVariant::fromValue<qint64>(main), true, false, QString(), true))
        return;
    const TObjectID id = chosen.toList().isEmpty() ? chosen.toLongLong() : chosen.toList().value(0).toLongLong();
    if (id != main)
        SetRecordLink(id, main);
}

void TFormBaseCxGridNSI::SetRecordLink(TObjectID ID, TObjectID LinkID)
{
    if (ID == 0)
        return;
    std::unique_ptr<TPDObject> record(TPDObject::Create(GetObjectPDClass(), GetSession()));
    record->Load(ID);
    auto *nsi = qobject_cast<TpdBaseNsi *>(record.get());
    if (!nsi || nsi->GetID() != ID)
        return;
    if (LinkID != 0)
        BeforeRecordLink(nsi);
    nsi->SetLinkID(LinkID);
    nsi->SetModified(true);
    nsi->Save();
    GetSession()->Commit();
    RefreshExecute(true);
}

TObjectID TFormBaseCxGridNSI::LinkedRowID() const
{
    if (Grid->detailLevelCount() == 0)
        return 0;
    GridView *detail = m_linkView;
    if (!detail) {
        const int master = Grid->controller()->focusedSourceRow();
        detail = master < 0 ? nullptr : Grid->detailView(master, 0);
    }
    if (!detail)
        return 0;
    GridDataController *c = detail->controller();
    const int col = c->sourceColumnOfField(S("ID"));
    const int row = c->focusedSourceRow();
    return col >= 0 && row >= 0 ? detail->model()->index(row, col).data(Qt::EditRole).toLongLong() : 0;
}

void TFormBaseCxGridNSI::DelLinkExecute()
{
    if (const TObjectID id = LinkedRowID())
        SetRecordLink(id, 0);
}

bool TFormBaseCxGridNSI::eventFilter(QObject *Watched, QEvent *Event)
{
    // A right click in a detail grid under the list opens the link menu.
    if (Event->type() == QEvent::ContextMenu) {
        GridView *view = nullptr;
        for (QObject *o = Watched; o && !view; o = o->parent())
            view = qobject_cast<GridView *>(o);
        if (view && view != Grid && Grid->isAncestorOf(view)) {
            m_linkView = view;
            PopupMenuLink->popup(static_cast<QContextMenuEvent *>(Event)->globalPos());
            return true;
        }
    }
    return TFormBaseCxGrid::eventFilter(Watched, Event);
}

QString TFormBaseCxGridNSI::GetFilterSQL() { return Rules->FilterSQL(TFormBaseCxGrid::GetFilterSQL()); }

bool TFormBaseCxGridNSI::CanEditCurrent()
{
    return TFormBaseCxGrid::CanEditCurrent() && Rules->CanEditRecord(CurrentObject());
}

void TFormBaseCxGridNSI::AfterPostRecord() { Rules->AfterPost(CurrentObject()); }

void TFormBaseCxGridNSI::CreateListForMode()
{
    if (ListMode != 100) {
        CreateListByFilter();
        return;
    }
    // The records that may be linked into the record MainId.
    const TFormClass *c = FormClass();
    List = CreateBySQLScript(c->GetPDListClass(), GetSession(), c->GetPDClass(), S("CreateForLink"), S("MainId"),
                             GetParams() ? GetParams()->ModeValue.toLongLong() : 0);
}

void TFormBaseCxGridNSI::FormShow()
{
    // The state column shows the icons of the states of reference books, named.
    GridColumnSet *cols = Grid->columns();
    if (int state = cols->indexOfField(S("ConditionIconIndex")); state >= 0) {
        std::unique_ptr<TPDList> states(CreateBySQLScript(&TpdConditionList::staticMetaObject, GetSession(),
                                                          &TpdCondition::staticMetaObject, S("CreateForNsiIcons"),
                                                          QVariant(), QVariant()));
        GridColumn &c = cols->edit(state);
        c.editorKind = GridEditorKind::Image;
        c.imageItems.clear();
        for (int i = 0; i < states->Count(); ++i) {
            auto *st = static_cast<TpdCondition *>(states->Items(i));
            c.imageItems << GridImageItem{st->IconIndex(), st->IconIndex(), st->Name()};
        }
        cols->changed(false);
    }
    TFormBaseCxGrid::FormShow();
    setupNsiColumns(this, Rules->IsTreeAdminOrAdmin());
    // The link menu on the detail grids: they are made as rows expand, so
    // their right clicks are caught on the way.
    if (LinkMode() && IsTreeAdmin(Tree) && Grid->detailLevelCount() > 0)
        qApp->installEventFilter(this);
}

TFormBaseNSI::TFormBaseNSI(QWidget *AOwner, const QString &Section) : TFormBaseDBGrid(AOwner, Section)
{
    Rules = new TNsiListRules(this, false);
    setInsertState(this);
}

QString TFormBaseNSI::GetFilterSQL() { return Rules->FilterSQL(TFormBaseDBGrid::GetFilterSQL()); }

bool TFormBaseNSI::CanEditCurrent()
{
    return TFormBaseDBGrid::CanEditCurrent() && Rules->CanEditRecord(CurrentObject());
}

void TFormBaseNSI::AfterPostRecord() { Rules->AfterPost(CurrentObject()); }

void TFormBaseNSI::FormShow()
{
    TFormBaseDBGrid::FormShow();
    setupNsiColumns(this, Rules->IsTreeAdminOrAdmin());
}

// ---- TFormBaseNSI2

TFormBaseNSI2::TFormBaseNSI2(QWidget *AOwner, const QString &Section) : TFormBaseCxGrid(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Базовый справочник"));
    resize(720, 420);
    const struct
    {
        const char *field, *caption;
        int width;
        bool visible;
    } columns[] = {
        {"Kod", "Код", 70, true},           {"Name", "Название", 220, true},   {"Info", "Описание", 180, true},
        {"TableName", "Справочник", 100, false}, {"NsiName", "Ссылка", 120, false}, {"NsiFilter1", "Фильтр 1", 80, false},
        {"NsiFilter3", "Фильтр 2", 80, false}, {"NsiFilter2", "Фильтр 3", 80, false},
        {"NsiFilter4", "Фильтр 4", 80, false}, {"NsiFilter5", "Фильтр 5", 80, false},
        {"IconIndex", "Иконка", 60, true},  {"GUID", "GUID", 120, false},
        {"NsiID", "NsiID", 60, false},      {"ID", "ID", 60, false},
    };
    GridColumnSet *cols = Grid->columns();
    cols->editBand(0).caption = QStringLiteral("Справочник");
    const int about = cols->addBand(GridBand{QStringLiteral("Описание")});
    for (const auto &c : columns) {
        const QByteArray field(c.field);
        GridColumn col;
        col.name = col.fieldName = S(c.field);
        col.caption = QString::fromUtf8(c.caption);
        col.width = c.width;
        col.visible = c.visible;
        col.readOnly = field == "GUID" || field == "ID";
        if (field == "NsiName")
            col.editorKind = GridEditorKind::Button;
        else if (field == "IconIndex")
            col.editorKind = GridEditorKind::Image;
        if (field == "GUID" || field == "NsiID" || field == "ID")
            col.bandIndex = about;
        cols->addColumn(col);
    }
    connect(Grid, &GridView::editButtonClicked, this, [this](int, int Column, int) {
        if (Grid->columns()->at(Column).fieldName == S("NsiName"))
            ChooseNsiName();
    });
    FDataset->OnNewRecord = [this](TDataSet *) {
        if (auto *o = qobject_cast<TpdFormBaseNsi *>(FDataset->CurrentObject()); o && Tree)
            o->SetTableName(BookKind());
    };
}

QString TFormBaseNSI2::BookKind() const
{
    if (ListMode != 0 && GetParams())
        return GetParams()->ModeValue.toString();
    return Tree ? Tree->FilterName() : QString();
}

QString TFormBaseNSI2::GetFilterSQL()
{
    const QString sql = TFormBaseCxGrid::GetFilterSQL();
    if (!Tree)
        return sql;
    // The book kind is the program's own text from the task tree; quotes are doubled all the same.
    return joined(sql, S(" and table_name = '") + QString(BookKind()).replace(QLatin1Char('\''), S("''")) +
                           QLatin1Char('\''));
}

void TFormBaseNSI2::AfterPostRecord()
{
    TPDObject *o = CurrentObject();
    if (!o || !o->HasID() || !o->property("Kod").toString().isEmpty())
        return;
    o->setProperty("Kod", QString::number(o->GetID()));
    o->Save();
}

TpdNsiInfo *TFormBaseNSI2::KindSettings()
{
    if (m_kindRead)
        return m_kind;
    m_kindRead = true;
    const QString file = GetNsiListFile(GetSession());
    if (!StoreFileExists(file))
        return nullptr;
    m_kinds.reset(TpdListTxt::CreateFromFile<TpdNsiInfoList>(nullptr, nullptr, file));
    const int num = Tree ? int(Tree->Num()) : GetTreeNum();
    for (int i = 0; i < m_kinds->Count() && !m_kind; ++i)
        if (auto *k = static_cast<TpdNsiInfo *>(m_kinds->Items(i)); k->FilterName() == BookKind() && k->TreeNum() == num)
            m_kind = k;
    return m_kind;
}

void TFormBaseNSI2::ChooseNsiName()
{
    TpdNsiInfo *kind = KindSettings();
    auto *row = qobject_cast<TpdFormBaseNsi *>(CurrentObject());
    if (!kind || kind->Settings().isEmpty() || !row)
        return;
    const QStringList items = kind->Settings().split(QLatin1Char(','));
    if (items.size() < 2 || items.size() > 3)
        throw EVeltraError(QStringLiteral("Неверная настройка ") + kind->Settings());
    QVariant value = QVariantList{QVariant::fromValue<qint64>(row->NsiID()), row->NsiName()};
    if (!ChooseFromRefBook(S("ID;") + items.value(2).trimmed(), value, items.at(0).trimmed().toInt(), -100, QVariant(),
                           true, false, QString(), false))
        return;
    const QVariantList chosen = value.toList();
    const bool wasEditing = FDataset->Editing();
    if (!wasEditing)
        FDataset->Edit();
    FDataset->FieldByName(S("NsiID"))->SetValue(chosen.value(0));
    FDataset->FieldByName(S("NsiName"))->SetValue(chosen.value(1));
    if (!wasEditing)
        FDataset->Post();
}

void TFormBaseNSI2::FormShow()
{
    TFormBaseCxGrid::FormShow();
    const bool privileged = IsAdministrator() || IsTreeAdmin(Tree);
    GridColumnSet *cols = Grid->columns();
    const int kod = cols->indexOf(S("Kod"));
    cols->edit(kod).readOnly = !privileged;
    if (ListMode == 0 && Tree) {
        // The caption is the kind's name in "Nsi.list", else the node's name.
        QString caption = Tree->Name();
        KindSettings();
        for (int i = 0; m_kinds && i < m_kinds->Count(); ++i)
            if (auto *k = static_cast<TpdNsiInfo *>(m_kinds->Items(i)); k->FilterName() == BookKind()) {
                caption = k->Name();
                if (!k->Info().isEmpty())
                    cols->editBand(0).caption = k->Info();
                break;
            }
        setWindowTitle(caption);
    }
    if (GetColumnList()->Count() == 0) {
        // A reference into another book only where the kind names that book.
        TpdNsiInfo *kind = KindSettings();
        cols->edit(cols->indexOf(S("NsiName"))).visible = kind && !kind->Settings().isEmpty();
        cols->edit(kod).visible = privileged;
    }
    GridColumn &icon = cols->edit(cols->indexOf(S("IconIndex")));
    icon.imageItems = {GridImageItem{-1, -1, QString()}};
    for (int i = 0; i < Grid->images().size(); ++i)
        icon.imageItems << GridImageItem{i, i, QString()};
    cols->changed(false);
}

// ---- TFormBaseNsiInfo

TFormBaseNsiInfo::TFormBaseNsiInfo(QWidget *AOwner, const QString &Section) : TFormBaseDBGrid(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Справочники системы"));
    ListMode = 1;
    const struct
    {
        const char *field, *caption;
        int width;
    } columns[] = {{"FilterName", "Справочник", 140}, {"Name", "Название", 200}, {"Info", "Описание", 200},
                   {"TreeNum", "Узел", 60}, {"Settings", "Настройка", 200}};
    for (const auto &c : columns) {
        GridColumn col;
        col.name = col.fieldName = S(c.field);
        col.caption = QString::fromUtf8(c.caption);
        col.width = c.width;
        if (QByteArray(c.field) == "Settings")
            col.editorKind = GridEditorKind::Button;
        Grid->columns()->addColumn(col);
    }
    connect(Grid, &GridView::editButtonClicked, this, [this](int, int Column, int) {
        if (Grid->columns()->at(Column).fieldName == S("Settings"))
            ChooseSettings();
    });
    resize(760, 380);
}

const QMetaObject *TFormBaseNsiInfo::GetPDClass() { return &TpdNsiInfo::staticMetaObject; }
const QMetaObject *TFormBaseNsiInfo::GetPDListClass() { return &TpdNsiInfoList::staticMetaObject; }

void TFormBaseNsiInfo::CreateListForMode()
{
    auto *list = TpdListTxt::CreateFromFile<TpdNsiInfoList>(GetSession(), &TpdNsiInfo::staticMetaObject, GetNsiListFile(GetSession()));
    List = list;
    if (!UseVeltraStore())
        return;
    // The store is read-only: the edited list goes to the reports folder.
    QString folder = GetReportsFolder();
    if (folder.trimmed().isEmpty())
        folder = ProgramFolder();
    list->FileName = QDir(resolveFile(folder)).filePath(S("Nsi.list"));
    connect(list, &TPDList::ItemNotified, this, [this] { SyncStore(); });
}

void TFormBaseNsiInfo::SyncStore()
{
    auto *list = qobject_cast<TpdListTxt *>(List.data());
    if (!list || !UseVeltraStore())
        return;
    QString text;
    for (const QString &line : std::as_const(list->Lines))
        text += line + S("\r\n");
    VeltraStore().AddEntry(S("Nsi.list"), toWin1251(text));
}

void TFormBaseNsiInfo::AfterPostRecord()
{
    // A new line is written by its second save: the first one gives it its identifier.
    auto *row = qobject_cast<TpdObjectTxt *>(CurrentObject());
    if (row && row->Holder() && row->Holder()->IndexOfRecord(row->GetID()) < 0)
        row->Save();
    SyncStore();
}

void TFormBaseNsiInfo::ChooseSettings()
{
    auto *row = qobject_cast<TpdNsiInfo *>(CurrentObject());
    if (!row)
        return;
    QString setting = row->Settings();
    if (!ChooseRefBookSetting(setting))
        return;
    if (!FDataset->Editing())
        FDataset->Edit();
    FDataset->FieldByName(S("Settings"))->SetValue(setting);
    FDataset->Post();
}

void registerNsiForms()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterFormClass(TFormClassOf<TFormBaseNSI2>(), QStringLiteral("Базовый справочник"));
    RegisterFormClass(TFormClassOf<TFormBaseNsiInfo>(), QStringLiteral("Настройка отчетов"));
}
