#include "flow_form_process_in.h"
#include "flow_pd_process_update.h"
#include "flow_process_defs.h"
#include "form_group_tree.h"
#include "form_services.h"
#include "form_registry.h"
#include "fw_dm_object.h"
#include "fw_pd_list_dataset.h"
#include "grid_data_controller.h"
#include "grid_view.h"
#include "qdl_controls.h"
#include "sys_functions.h"
#include "sys_helpers.h"
#include "sys_rights.h"
#include "sys_user_group.h"
#include "ui_service.h"
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QGroupBox>
#include <QMenu>
#include <QTabWidget>
#include <QVBoxLayout>
#include <memory>

namespace {
inline QString S(const char *Text) { return QString::fromLatin1(Text); }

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

void TFormProcessIn::CreateListForMode()
{
    TDMSession *s = GetSession();
    const QVariant value = GetParams() ? GetParams()->ModeValue : QVariant();
    const QVariantList v = value.toList();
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
        List = TPDListCreate<TpdProcessInList>::ByFilterValues(s, S("TreeID"), at(0));
        break;
    case 17:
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
        for (const QVariant &id : v)
            ids << QString::number(id.toLongLong());
        List = TPDList::CreateWhere(&TpdProcessInList::staticMetaObject, s, &TpdProcessIn::staticMetaObject,
                                    ids.isEmpty() ? S("1=0") : S("id in (") + ids.join(QLatin1Char(',')) + S(")"));
        break;
    }
    default:
        CreateListByFilter();
    }
}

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
    if (!adding && !current)
        return;

    std::unique_ptr<TpdProcessIn> p;
    QVariant value = QVariantList{0, QString()};
    if (ListMode == 16 && GetParams())
        value = GetParams()->ModeValue;
    if (adding) {
        p = std::make_unique<TpdProcessIn>(session);
        if (EditMode == emCopy && current)
            p->Assign(current);
        // The entries of a new process refer to it: it gets its row first.
        p->SetModified(true);
        p->Save();
    } else {
        p.reset(TPDObject::CreateById<TpdProcessIn>(session, current->GetID()));
        if (EditMode == emEdit && !CanEditCurrent())
            EditMode = emView;
    }
    const int result = ExecEditDialogSession(TFormClassOf<TFormFlowProcessInDlg>(), p.get(),
                                             EditMode == emCopy ? emInsert : EditMode, session, value);
    if (result != mrOk || EditMode == emView) {
        if (autoCommit)
            session->Rollback();
        else if (adding)
            p->Delete(); // the row saved for the new process goes again
        return;
    }
    p->SetModified(true);
    p->Save();
    if (autoCommit)
        session->Commit();
    const TObjectID id = p->GetID();
    RefreshExecute(true);
    LocateValue(S("ID"), id);
}

void TFormProcessIn::DeleteAllExecute()
{
    if (ReadOnly() || !List || !AskYesNo(QStringLiteral("Удалить все бизнес-процессы?"), false))
        return;
    const QStringList skipped = DeleteUnusedProcesses(qobject_cast<TpdProcessInList *>(List));
    if (!GetParams() || GetParams()->AutoCommit)
        GetSession()->Commit();
    RefreshExecute(true);
    if (!skipped.isEmpty())
        Ui().message(QStringLiteral("Не удалены бизнес-процессы:\r\n") + skipped.join(S("\r\n")),
                     UiMessageKind::Warning);
}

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
    AutoCommit = false;
    addColumn("ProcExport", QStringLiteral("Процедура"), 160, false, true);
    GridColumn &proc = DBGrid->columns()->edit(DBGrid->columns()->indexOf(S("ProcExport")));
    proc.editorKind = GridEditorKind::Button;
    addColumn("Name", QStringLiteral("Примечание"), 200);
    addColumn("Disable", QStringLiteral("Выкл."), 50, true);
    connect(DBGrid, &GridView::editButtonClicked, this, [this](int, int Column, int Button) {
        if (DBGrid->columns()->at(Column).fieldName == S("ProcExport"))
            RunGuarded([&] { ChooseProcedure(Button); });
    });
    // A new entry belongs to the process and has the frame's kind.
    FDataset->OnNewRecord = [this](TDataSet *) {
        auto *e = qobject_cast<TpdProcessOut *>(CurrentObject());
        if (!e || !m_process)
            return;
        e->SetProcessInID(m_process->GetID());
        if (m_kind >= 0)
            e->TypeObject()->SetValueIndex(m_kind);
    };
}

void TFrameFlowProc::ChooseProcedure(int)
{
    if (!CurrentObject() || !m_process)
        return;
    QVariant value;
    if (!ChooseFromRefBook(S("Name;Info"), value, 6102, 2, QVariantList{m_kind, m_process->PDSClass()}, true))
        return;
    const QVariantList chosen = value.toList();
    applyChoice(chosen.value(0).toString(), chosen.value(1).toString());
}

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
    if (Check) {
        c.editorKind = GridEditorKind::Check;
        c.checkedValue = 1;
        c.uncheckedValue = 0;
    }
    DBGrid->columns()->addColumn(c);
}

void TFrameFlowProc::SetProcessIn(TpdProcessIn *Process, TpdProcessOutList *List)
{
    m_process = Process;
    SetList(List);
}

TFrameFlowProcOut::TFrameFlowProcOut(QWidget *AOwner) : TFrameFlowProc(AOwner)
{
    addColumn("InExt", QStringLiteral("Включить"), 60, true);
    addColumn("KodNextProcess", QStringLiteral("Код след. б/о"), 90);
    addColumn("Address", QStringLiteral("Адрес"), 120, false, true);
    addColumn("FileName", QStringLiteral("Имя файла"), 100);
    addColumn("OrgKod", QStringLiteral("Код подразделения"), 90);
    addColumn("Info", QStringLiteral("Условие"), 100);
    addColumn("FilePath", QStringLiteral("SQL файл"), 120);
    addColumn("NotStartAntiExport", QStringLiteral("Выкл. откат"), 70, true);
    addColumn("CloseDoc", QStringLiteral("Закрыть"), 60, true);
}

TFrameFlowProcCheck::TFrameFlowProcCheck(QWidget *AOwner) : TFrameFlowProc(AOwner)
{
    GridColumn type;
    type.name = type.fieldName = S("TypeCheck.Name");
    type.caption = QStringLiteral("Тип");
    type.width = 110;
    type.editorKind = GridEditorKind::Pick;
    type.pickItems = FlowCheckTypeNames();
    DBGrid->columns()->addColumn(type);
    addColumn("FileName", QStringLiteral("Файл"), 140);
    // NotStartAntiExport = 1 keeps a failing check quiet; InExt = 1 makes it an error.
    addColumn("NotStartAntiExport", QStringLiteral("Тихий режим"), 95, true);
    addColumn("InExt", QStringLiteral("Ошибка"), 60, true);
}

TFrameFlowProcUpdate::TFrameFlowProcUpdate(QWidget *AOwner) : TFrameFlowProc(AOwner)
{
    addColumn("FileName", QStringLiteral("Файл"), 140);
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
    GridColumn &form = DBGrid->columns()->edit(DBGrid->columns()->indexOf(S("ProcExport")));
    form.caption = QStringLiteral("Печатная форма");
    form.buttonCount = 2;
    DBGrid->columns()->edit(DBGrid->columns()->indexOf(S("Name"))).caption = QStringLiteral("Название");
    addColumn("FilePath", QStringLiteral("Путь"), 140);
    addColumn("Info", QStringLiteral("Фильтр"), 100);
    DBGrid->columns()->changed(false);
}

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

QString TFrameFlowReport::PatternReportName(const QString &FormName, const QString &Kod)
{
    return QLatin1Char('-') + (Kod.isEmpty() ? FormName : Kod);
}

// ---- timer procedures

TFrameFlowUpdate::TFrameFlowUpdate(QWidget *AOwner) : TFrameBaseGrid(AOwner)
{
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
    link->SetVeltraUpdateId(value.toList().isEmpty() ? value.toLongLong() : value.toList().value(0).toLongLong());
    link->SetFlowProcessInId(m_process->GetID());
    FDataset->Post();
    // The process's save writes its links.
    m_process->SetModified(true);
}

// ---- export routes

TFrameFlowRoutes::TFrameFlowRoutes(QWidget *AOwner) : TFrameFlowProc(AOwner)
{
    GridColumnSet *cols = DBGrid->columns();
    cols->edit(cols->indexOf(S("ProcExport"))).caption = QStringLiteral("Процедура ");
    cols->edit(cols->indexOf(S("Name"))).caption = QStringLiteral("Примечание ");
    cols->edit(cols->indexOf(S("Disable"))).visible = false;
    cols->changed(false);
    addColumn("Address", QStringLiteral("Адрес "), 140, false, true);
    addColumn("KodNextProcess", QStringLiteral("Код следующей операции"), 120);
    addColumn("InExt", QStringLiteral("Внутренний"), 70, true);
    SetKind(ekExport);
    FDataset->BeforePost = [this](TDataSet *) {
        auto *e = qobject_cast<TpdProcessOut *>(CurrentObject());
        if (e && e->InExt() == 0 && e->Address().isEmpty())
            throw EVeltraError(QStringLiteral("Не заполнен адрес у внешней процедуры экспорта."));
    };
}

void TFrameFlowRoutes::ChooseProcedure(int)
{
    if (!CurrentObject() || !ProcessIn())
        return;
    if (!FindRefBookNode(1003)) {
        Ui().message(QStringLiteral("Не могу найти справочник Процедуры и классы - 1003"), UiMessageKind::Error);
        return;
    }
    // Export procedures: a route runs one (the create kind would offer the wrong list).
    QVariant value;
    if (!ChooseFromRefBook(S("Name"), value, 1003, 3, QVariantList{int(ekExport), ProcessIn()->PDSClass()}, true))
        return;
    auto *e = qobject_cast<TpdProcessOut *>(CurrentObject());
    const bool editing = FDataset->Editing();
    if (!editing)
        FDataset->Edit();
    e->SetProcExport(value.toList().isEmpty() ? value.toString() : value.toList().value(0).toString());
    if (!editing)
        FDataset->Post();
}

TFormFlowProcessInOutDlg::TFormFlowProcessInOutDlg(QWidget *AOwner, const QString &Section) : TFormBaseDB(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Экспорт"));
    auto *layout = new QVBoxLayout(ClientArea);
    frRoutes = new TFrameFlowRoutes(ClientArea);
    layout->addWidget(frRoutes);
    resize(720, 360);
}

void TFormFlowProcessInOutDlg::InitDialog()
{
    TFormBaseDB::InitDialog();
    if (auto *p = qobject_cast<TpdProcessIn *>(EditObject))
        frRoutes->SetProcessIn(p, p->ProcessOutList());
    frRoutes->SetReadOnly(GetEditMode() == emView);
}

bool TFormFlowProcessInOutDlg::Save()
{
    if (auto *p = qobject_cast<TpdProcessIn *>(EditObject))
        p->ProcessOutList()->Save();
    return TFormBaseDB::Save();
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
    const struct
    {
        const char *field, *caption;
    } shown[] = {{"TreeNum", "Узел дерева"}, {"TaskName", "Задача"},     {"FlowTypeName", "Тип процесса"},
                 {"SequenceName", "Нумератор"}, {"PDSClass", "PD класс"}, {"Form", "Форма"}};
    int cell = 2;
    for (const auto &f : shown) {
        auto *e = new TqdlDBEdit(common);
        e->setObjectName(S("edp") + S(f.field));
        e->setReadOnly(true);
        grid->addWidget(new QLabel(QString::fromUtf8(f.caption), common), cell / 2, (cell % 2) * 2);
        grid->addWidget(e, cell / 2, (cell % 2) * 2 + 1);
        Bind(e, S(f.field));
        ++cell;
    }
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
    TFormBaseDB::InitDialog();
    auto *p = qobject_cast<TpdProcessIn *>(EditObject);
    if (!p)
        return;
    const QVariantList value = GetParamValue().toList();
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
        f.frame->SetKind(f.kind);
        f.frame->SetProcessIn(p, f.list);
        f.frame->SetReadOnly(GetEditMode() == emView);
    }
    frTimer->SetProcessIn(p);
    frTimer->SetReadOnly(GetEditMode() == emView);
    // Header fields the process takes from its node and choosers are shown only.
    for (TqdlDBEdit *e : ClientArea->findChildren<TqdlDBEdit *>())
        if (e->objectName().startsWith(S("edp")))
            SetControlReadOnly(true, e);
    pcProc->setCurrentIndex(0);
}

bool TFormFlowProcessInDlg::CheckBeforeSave()
{
    auto *p = qobject_cast<TpdProcessIn *>(EditObject);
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
    disconnect(aDelete, &QAction::triggered, this, nullptr);
    connect(aDelete, &QAction::triggered, this, [this] { DisableExecute(); });
}

void TFormFlowProcessOut::CreateListForMode()
{
    const QVariantList v = GetParams() ? GetParams()->ModeValue.toList() : QVariantList();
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
    if (!GetParams() || GetParams()->AutoCommit)
        GetSession()->Commit();
    TPDListDataset::ReopenDataSet(FDataset);
}
