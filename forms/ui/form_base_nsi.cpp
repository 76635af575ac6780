#include "form_base_nsi.h"
#include "form_registry.h"
#include "form_services.h"
#include "form_report_info.h"
#include "fw_bin.h"
#include "fw_txt.h"
#include <memory>
#include "fw_dm_object.h"
#include "fw_pd_list_dataset.h"
#include "fw_sd_session.h"
#include "grid_data_controller.h"
#include "grid_view.h"
#include "program_folder.h"
#include "refbooks_constants.h"
#include "sprstd_pd_base_nsi.h"
#include "sys_functions.h"
#include "ui_service.h"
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
    c.Arguments << S("-") + database.toLower() << S("-TABLES=") + Table.toUpper();
    c.Environment << S("ISC_USER=") + paramValue(Session->Params, S("USER NAME")).trimmed()
                  << S("ISC_PASSWORD=") + paramValue(Session->Params, S("PASSWORD"));
    return c;
}

QString RunMergeCommand(const TMergeCommand &Command, int Timeout)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &e : Command.Environment)
        env.insert(e.section(QLatin1Char('='), 0, 0), e.section(QLatin1Char('='), 1));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setWorkingDirectory(QFileInfo(Command.Program).absolutePath());
    p.start(Command.Program, Command.Arguments);
    if (!p.waitForStarted())
        throw EVeltraError(S("Could not execute command line!"));
    if (!p.waitForFinished(Timeout)) {
        p.kill();
        p.waitForFinished();
    }
    return QString::fromLocal8Bit(p.readAll());
}

// ---- TNsiListRules

TNsiListRules::TNsiListRules(TFormBaseCxGrid *Window, bool Newer) : QObject(Window), m_window(Window), m_newer(Newer)
{
    pmShowAllRecords = new QAction(QStringLiteral("Показать все"), Window);
    pmShowAllRecords->setObjectName(S("pmShowAllRecords"));
    pmShowAllRecords->setCheckable(true);
    pmExecuteLink = new QAction(QStringLiteral("Запустить объединение"), Window);
    pmExecuteLink->setObjectName(S("pmExecuteLink"));
    QMenu *other = Window->pmMainMenu->addMenu(QStringLiteral("Прочее"));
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
    m_window->ForEachSelected(QVariant(), false, true, [state](TPDObject *Obj, const QVariant &) {
        auto *nsi = qobject_cast<TpdBaseNsi *>(Obj);
        if (!nsi)
            return;
        // A blocked record keeps its state in both families.
        if (TpdCondition *s = stateOf(nsi); s && s->IsBlocked() == 1) {
            refuse(QStringLiteral("Изменение состояния"), QStringLiteral("Изменение состояния запрещено"));
            return;
        }
        nsi->SetConditionID(state);
        nsi->Save();
    });
    m_window->GetSession()->Commit();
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
    const QString output = RunMergeCommand(BuildMergeCommand(m_window->GetSession(), table));
    QStringList lines = mLinkRes->toPlainText().split(QLatin1Char('\n'));
    if (lines.isEmpty())
        lines << QString();
    lines[0] = output;
    mLinkRes->setPlainText(lines.join(QLatin1Char('\n')));
    mLinkRes->setVisible(true);
    m_window->RefreshExecute(true);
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
}

QString TFormBaseCxGridNSI::GetFilterSQL() { return Rules->FilterSQL(TFormBaseCxGrid::GetFilterSQL()); }

bool TFormBaseCxGridNSI::CanEditCurrent()
{
    return TFormBaseCxGrid::CanEditCurrent() && Rules->CanEditRecord(CurrentObject());
}

void TFormBaseCxGridNSI::AfterPostRecord() { Rules->AfterPost(CurrentObject()); }

void TFormBaseCxGridNSI::FormShow()
{
    TFormBaseCxGrid::FormShow();
    setupNsiColumns(this, Rules->IsTreeAdminOrAdmin());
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
        {"NsiFilter4", "Фильтр 4", 80, false}, {"NsiFilter5", "Фильтр 5", 80, false}, {"GUID", "GUID", 120, false},
        {"NsiID", "NsiID", 60, false},      {"ID", "ID", 60, false},
    };
    for (const auto &c : columns) {
        GridColumn col;
        col.name = col.fieldName = S(c.field);
        col.caption = QString::fromUtf8(c.caption);
        col.width = c.width;
        col.visible = c.visible;
        col.readOnly = QByteArray(c.field) == "GUID" || QByteArray(c.field) == "ID";
        Grid->columns()->addColumn(col);
    }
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

void TFormBaseNSI2::FormShow()
{
    TFormBaseCxGrid::FormShow();
    const bool privileged = IsAdministrator() || IsTreeAdmin(Tree);
    if (int kod = Grid->columns()->indexOf(S("Kod")); kod >= 0)
        Grid->columns()->edit(kod).readOnly = !privileged;
    Grid->columns()->changed(false);
    if (ListMode != 0 || !Tree)
        return;
    // The caption is the kind's name in "Nsi.list", else the node's name.
    QString caption = Tree->Name();
    const QString file = GetNsiListFile(GetSession());
    if (StoreFileExists(file)) {
        std::unique_ptr<TpdNsiInfoList> kinds(TpdListTxt::CreateFromFile<TpdNsiInfoList>(nullptr, nullptr, file));
        for (int i = 0; i < kinds->Count(); ++i)
            if (kinds->Items(i)->FilterName() == BookKind()) {
                caption = kinds->Items(i)->Name();
                break;
            }
    }
    setWindowTitle(caption);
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
        Grid->columns()->addColumn(col);
    }
    resize(760, 380);
}

const QMetaObject *TFormBaseNsiInfo::GetPDClass() { return &TpdNsiInfo::staticMetaObject; }
const QMetaObject *TFormBaseNsiInfo::GetPDListClass() { return &TpdNsiInfoList::staticMetaObject; }

void TFormBaseNsiInfo::CreateListForMode()
{
    List = TpdListTxt::CreateFromFile<TpdNsiInfoList>(nullptr, nullptr, GetNsiListFile(GetSession()));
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
