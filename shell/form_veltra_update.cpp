/*
 * Gives the job scheduler its two windows: a grid of jobs with a side bar that picks the kind of
 * procedures, and a dialog that edits one job. Insert, edit and view pass from the grid to one
 * TOperationsDlg, which is told to use that dialog. Values picked from reference books and folders
 * are written through the dataset in the grid and through the binder in the dialog. The kind
 * chosen in the side bar is kept in m_typeProc, from which the list is created. Closing the list
 * window starts the main form's scheduler again.
 */
#include "form_veltra_update.h"
#include "flow_pd_mail_export.h"
#include "flow_proc_factory.h"
#include "form_registry.h"
#include "form_services.h"
#include "fw_dm_object.h"
#include "fw_pd_list_dataset.h"
#include "grid_view.h"
#include "main_form.h"
#include "qdl_controls.h"
#include "sprstd_dlg_fields.h"
#include "sprstd_grid_helpers.h"
#include "sys_functions.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

// The names are reached through an instance, so a temporary job is made just to read them; the
// returned list does not depend on it afterwards.
QStringList kindNames()
{
    TpdVeltraUpdate prototype;
    return prototype.TypeObject()->Names();
}

QStringList procTypeNames()
{
    TpdVeltraUpdate prototype;
    return prototype.TypeProc()->Names();
}

// Reads the factory at the moment of the call, in the factory's order. A procedure registered
// later is missing from pick lists that are already filled.
QStringList procedureNames()
{
    QStringList names;
    const TFlowUpdateFactory *f = TFlowUpdateFactory::Instance();
    for (int i = 0; i < f->Count(); ++i)
        names << f->Names(i);
    return names;
}

// Runs a command started from a signal. EAbort ends it silently, EVeltraError becomes a message
// box, and other exceptions pass through. Qt does not support exceptions leaving a slot, so new
// handlers that may throw an EVeltraError should be wrapped the same way. EAbort is caught first,
// so it never reaches the message.
template <class F> void showingErrors(F &&Command)
{
    try {
        Command();
    } catch (const EAbort &) {
    } catch (const EVeltraError &e) {
        Ui().message(e.message(), UiMessageKind::Error);
    }
}

} // namespace

// ---- the list of jobs

TFormVeltraUpdate::TFormVeltraUpdate(QWidget *AOwner, const QString &Section) : TFormBaseDBGrid(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Планировщик"));
    GridColumnSet *cols = Grid->columns();
    const int procBand = cols->addBand(GridBand{QStringLiteral("Процедура")});
    // FormShow finds this band by its caption in order to remove it for users who are not
    // administrators, so the text must be changed in both places. The Info column bears the same
    // caption but sits in the first band and stays.
    GridBand more{QStringLiteral("Описание")};
    more.visible = false;
    const int moreBand = cols->addBand(more);
    auto add = [cols](GridColumn C, int Band, GridEditorKind Kind = GridEditorKind::Text) {
        C.bandIndex = Band;
        // Text means "not specified" here: the column then keeps whatever editor kind BookColumn
        // gave it.
        if (Kind != GridEditorKind::Text)
            C.editorKind = Kind;
        cols->addColumn(C);
    };
    add(BookColumn("NameRus", "Наименование", 180), procBand);
    add(BookColumn("TypeObject.Name", "Тип", 100), procBand, GridEditorKind::Pick);
    add(BookColumn("Minutes", "Период (мин)", 70), procBand);
    add(BookColumn("DateRun", "Дата запуска", 90), procBand, GridEditorKind::Date);
    GridColumn time = BookColumn("TimeRun", "Время запуска", 70);
    time.displayFormat = QStringLiteral("hh:mm");
    add(time, procBand, GridEditorKind::Time);
    add(BookColumn("UserMessage", "Отправить сообщение", 120), procBand, GridEditorKind::Button);
    add(BookColumn("DateDone", "Время выполнения", 120, true), procBand, GridEditorKind::DateTime);
    GridColumn info = BookColumn("Info", "Описание", 180, true);
    info.color = QColor(0xFF, 0xFF, 0xE1);
    add(info, procBand);
    add(BookColumn("NextProc.NameRus", "Запустить след.", 140, true), procBand, GridEditorKind::Button);
    add(BookColumn("NextProc.Name", "След.", 100, true), procBand);
    add(BookColumn("Name", "Название", 140), moreBand, GridEditorKind::Pick);
    add(BookColumn("UpdateVersion", "Выполнено", 80, true), moreBand);
    add(BookColumn("Version", "Версия", 60, true), moreBand);
    add(BookColumn("ChangeTime", "ChangeTime", 110, true, false), moreBand);
    add(BookColumn("Owner", "Owner", 80, true, false), moreBand);
    add(BookColumn("URL", "URL", 140), moreBand);
    add(BookColumn("User", "Пользователь", 100), moreBand, GridEditorKind::Button);
    add(BookColumn("Path", "Адрес", 140), moreBand, GridEditorKind::Button);
    add(BookColumn("Params", "Параметры", 120), moreBand);
    add(BookColumn("SortIndex", "Индекс", 60), moreBand);
    add(BookColumn("TypeProc.Name", "Тип проц-ры", 90), moreBand, GridEditorKind::Pick);
    cols->setShowBands(true);
    cols->changed();
    declareColumnFields(this);
    // No column shows NextProcId, so it is declared separately. ChooseInColumn writes the chosen
    // job's ID to it, while the grid displays NextProc.NameRus and NextProc.Name.
    FDataset->AddField(QStringLiteral("NextProcId"), FieldType::LargeInt);

    // The panel above the grid: "Выполнить" and what the window last did.
    auto *panel = new QWidget(ClientArea);
    auto *top = new QHBoxLayout(panel);
    top->setContentsMargins(4, 2, 4, 2);
    btRun = new QPushButton(QStringLiteral("Выполнить"), panel);
    btRun->setObjectName(QStringLiteral("btRun"));
    lbMessage = new QLabel(QStringLiteral("Сообщение"), panel);
    lbMessage->setObjectName(QStringLiteral("lbMessage"));
    lbMessage->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    top->addWidget(btRun);
    top->addWidget(lbMessage, 1);
    // The cast is unchecked: the client area must already have a QVBoxLayout. Index 1 puts the
    // panel right after the layout's first item.
    auto *lay = static_cast<QVBoxLayout *>(ClientArea->layout());
    lay->insertWidget(1, panel);

    // The side bar: which kind of procedures the list shows.
    gbProcs = new QGroupBox(QStringLiteral("Процедуры"), this);
    gbProcs->setObjectName(QStringLiteral("gbProcs"));
    auto *side = new QVBoxLayout(gbProcs);
    auto sideItem = [this, side](const char *Name, const QString &Caption, const QString &Hint, int Filter) {
        auto *b = new QPushButton(Caption, gbProcs);
        b->setObjectName(QLatin1String(Name));
        b->setFlat(true);
        b->setToolTip(Hint);
        side->addWidget(b);
        // Filter and Caption are captured by value because the click comes long after sideItem has
        // returned. The inner lambda may capture by reference, as showingErrors runs it at once.
        connect(b, &QPushButton::clicked, this, [this, Filter, Caption] { showingErrors([&] { SetTypeProcFilter(Filter, Caption); }); });
        return b;
    };
    btIncoming = sideItem("btIncoming", QStringLiteral("Входящие"), QStringLiteral("Направленные для выполнения"), 2);
    btOutgoing = sideItem("btOutgoing", QStringLiteral("Исходящие"), QStringLiteral("Направленные для выполнения"), 1);
    btOther = sideItem("btOther", QStringLiteral("Прочие"), QString(), 0);
    side->addStretch(1);
    // The side bar to the right of the grid.
    Splitter->addWidget(gbProcs);
    Splitter->setStretchFactor(0, 1);

    aRun = new QAction(QStringLiteral("Выполнить"), this);
    aRun->setObjectName(QStringLiteral("aRun"));
    aRun->setShortcut(QKeySequence(QStringLiteral("Ctrl+E")));
    // The shortcut works while the focus is in this form or one of its children, so other open
    // windows can use Ctrl+E themselves. It depends on the action being added to the form below,
    // not just to the menu.
    aRun->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    aRun->setProperty("Category", QStringLiteral("База данных"));
    addAction(aRun);
    pmMainMenu->addAction(aRun);
    connect(aRun, &QAction::triggered, this, [this] { showingErrors([this] { RunExecute(); }); });
    connect(btRun, &QPushButton::clicked, aRun, &QAction::trigger);

    // Drops the connections from these actions to this form that already exist. Without this, a
    // handler connected earlier would run as well as the one below, and one click would be handled
    // twice.
    for (QAction *a : {aInsert, aEdit, aCopy})
        disconnect(a, &QAction::triggered, this, nullptr);
    connect(aInsert, &QAction::triggered, this, [this] { showingErrors([this] { InsertExecute(); }); });
    connect(aEdit, &QAction::triggered, this, [this] { showingErrors([this] { EditExecute(); }); });
    OnForm = [this] { showingErrors([this] { aFormExecute(); }); };
    // The column number is turned into a field name here, so ChooseInColumn does not depend on
    // positions, which shift when FormShow removes a band.
    connect(Grid, &GridView::editButtonClicked, this, [this](int, int Column, int) {
        showingErrors([&] { ChooseInColumn(Grid->columns()->at(Column).fieldName); });
    });
    resize(980, 480);
}

TFormVeltraUpdate::~TFormVeltraUpdate() = default;

// The kind is handed over when the list is created, so a changed m_typeProc shows only after the
// list has been made anew.
void TFormVeltraUpdate::CreateListForMode()
{
    List = TpdVeltraUpdateList::CreateUserJobList(GetSession(), false, m_typeProc);
}

void TFormVeltraUpdate::SetTypeProcFilter(int Filter, const QString &Label)
{
    // Must be stored before the refresh, which is to show the jobs of the new kind. The label
    // shares its place with the "Выполнено" text of RunExecute, and the later of the two stays.
    m_typeProc = Filter;
    lbMessage->setText(Label);
    RefreshExecute(true);
}

void TFormVeltraUpdate::FormShow()
{
    TFormBaseDBGrid::FormShow();
    GridColumnSet *cols = Grid->columns();
    auto pick = [cols](const QString &Field, const QStringList &Items) {
        const int i = cols->indexOfField(Field);
        // A column may be absent: if the window is shown again to a user who is not an
        // administrator, Name and TypeProc.Name have already gone with their band.
        if (i >= 0)
            cols->edit(i).pickItems = Items;
    };
    pick(QStringLiteral("TypeObject.Name"), kindNames());
    pick(QStringLiteral("Name"), procedureNames());
    pick(QStringLiteral("TypeProc.Name"), procTypeNames());
    // The procedures' settings (programs, addresses, files) are the administrators' business.
    if (!IsAdministrator())
        for (int b = cols->bandCount() - 1; b > 0; --b)
            if (cols->band(b).caption == QLatin1String("Описание")) {
                // Columns go before their band, while bandIndex still tells which ones belong to
                // it. Going from the end matters: with columns 10 and 11 both in the band,
                // removing 10 first would move 11 into its place and an ascending loop would step
                // over it.
                for (int i = cols->count() - 1; i >= 0; --i)
                    if (cols->at(i).bandIndex == b)
                        cols->removeColumn(i);
                cols->removeBand(b);
            }
    cols->changed();
}

void TFormVeltraUpdate::FormClose()
{
    TFormBaseDBGrid::FormClose();
    // The scheduler takes the jobs again, changed or not.
    if (TMainForm *main = MainForm())
        main->StartScheduler();
}

// Made on first use and kept for the life of the form. The dataset, AutoCommit() and Tree are
// taken over at that moment only, so a later change to any of them does not reach an existing
// object.
TOperationsDlg &TFormVeltraUpdate::ops()
{
    if (!m_ops) {
        m_ops = std::make_unique<TOperationsDlg>();
        m_ops->Dataset = FDataset;
        m_ops->AutoCommit = AutoCommit();
        m_ops->DialogClass = TFormClassOf<TFormVeltraUpdateDlg>();
        m_ops->SetListForm(this);
        m_ops->Tree = Tree;
    }
    return *m_ops;
}

// Inserting needs just an open dataset, so it also works in an empty list; editing and viewing
// need a current job as well.
void TFormVeltraUpdate::InsertExecute()
{
    if (FDataset->Active())
        ops().InsertRecord();
}

void TFormVeltraUpdate::EditExecute()
{
    if (FDataset->Active() && CurrentObject())
        ops().EditRecord();
}

void TFormVeltraUpdate::aFormExecute()
{
    if (FDataset->Active() && CurrentObject())
        ops().ViewRecord();
}

void TFormVeltraUpdate::TableView1CellDblClick()
{
    TFormBaseDBGrid::TableView1CellDblClick();
    // Without edit parameters, or in view mode, a double click does no more than the base class
    // makes of it; otherwise the job opens for editing.
    const TParamsEdit *edit = EditParams();
    if (edit && edit->EditMode != emView)
        EditExecute();
}

// Works in three passes: collect the jobs, check the user's right to each, then run them. If the
// fourth of five selected jobs belongs to someone else, the error is thrown before the first has
// started, so none of them runs. Keep the check out of the running loop, or part of the selection
// would already be done when the refusal comes.
void TFormVeltraUpdate::RunExecute()
{
    if (!CurrentObject())
        return;
    QList<TpdVeltraUpdate *> jobs;
    if (GetMultiSelect())
        ForEachSelected(QVariant(), true, false, [&jobs](TPDObject *Obj, const QVariant &) {
            if (auto *j = qobject_cast<TpdVeltraUpdate *>(Obj))
                jobs << j;
        });
    else if (auto *j = qobject_cast<TpdVeltraUpdate *>(CurrentObject()))
        jobs << j;
    // Jobs run programs and scripts on this machine: a user runs only what is his to run.
    if (!IsAdministrator())
        for (TpdVeltraUpdate *j : std::as_const(jobs))
            if (!JobIsForLoggedInUser(j))
                throw EVeltraError(QStringLiteral("Задание \"%1\" назначено другому пользователю. Выполнить его может только администратор.")
                                       .arg(j->NameRus()));
    // The jobs run one after another in this call. An exception from one ends the loop: those
    // before it stay done, those after it are not started, and the label and the list are not
    // updated.
    for (TpdVeltraUpdate *j : std::as_const(jobs))
        j->Run();
    lbMessage->setText(QStringLiteral("Выполнено"));
    RefreshExecute(true);
}

// Returns a reference to the one shared function, so assigning to it replaces the folder question
// for every later call in the process. A replacement must return an empty string for a cancelled
// choice, as the standard dialog does.
std::function<QString(const QString &)> &TFormVeltraUpdate::ChooseFolder()
{
    static std::function<QString(const QString &)> f = [](const QString &Current) {
        return QFileDialog::getExistingDirectory(ApplicationMainWindow(), QString(), Current);
    };
    return f;
}

void TFormVeltraUpdate::ChooseInColumn(const QString &Field)
{
    auto *job = qobject_cast<TpdVeltraUpdate *>(CurrentObject());
    // Writing needs a job under the cursor and a form that is not read-only; otherwise the button
    // does nothing.
    if (!job || ReadOnly())
        return;
    QVariant value;
    if (Field == QLatin1String("User") || Field == QLatin1String("UserMessage")) {
        // The field name doubles as the property name of the job, so the picker starts from the
        // present value. What is stored is the chosen Name as text, not an ID.
        value = job->property(Field.toLatin1().constData());
        if (!ChooseFromRefBook(QStringLiteral("Name"), value, 6060, 4, QVariant(), true, false))
            return;
        FDataset->Edit();
        FDataset->FieldByName(Field)->SetValue(value.toString());
    } else if (Field == QLatin1String("Path")) {
        QString folder = ChooseFolder()(job->Path());
        if (folder.isEmpty())
            return;
        folder = QDir::toNativeSeparators(folder);
        if (!folder.endsWith(QLatin1Char('\\')) && !folder.endsWith(QLatin1Char('/')))
            folder += QDir::separator() == QLatin1Char('/') ? QLatin1Char('/') : QLatin1Char('\\');
        FDataset->Edit();
        FDataset->FieldByName(Field)->SetValue(folder);
    } else if (Field == QLatin1String("NextProc.NameRus")) {
        value = job->NextProcId();
        if (!ChooseFromRefBook(QStringLiteral("ID"), value, 6112, -100, QVariant(), true, false))
            return;
        FDataset->Edit();
        // The ID is written, not the name shown in the clicked column, since NextProc.NameRus
        // belongs to the other job.
        FDataset->FieldByName(QStringLiteral("NextProcId"))->SetValue(value.toLongLong());
    } else {
        return;
    }
    // Reached only after a value was chosen. Each cancelled choice returns before Edit(), so it
    // leaves no row in edit mode.
    PostRow();
    Grid->viewport()->update();
}

// ---- the dialog of one job

TFormVeltraUpdateDlg::TFormVeltraUpdateDlg(QWidget *AOwner, const QString &Section) : TFormBaseDB(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Планировщик"));
    auto *lay = new QVBoxLayout(ClientArea);
    Pages = new QTabWidget(ClientArea);
    lay->addWidget(Pages);
    auto *settings = new QWidget(Pages);
    Pages->addTab(settings, QStringLiteral("Настройка"));
    auto *row = new QHBoxLayout(settings);

    auto *gbProc = new QGroupBox(QStringLiteral("Процедура"), settings);
    auto *procForm = new QFormLayout(gbProc);
    edName = AddBoundField<TqdlDBPickEdit>(this, procForm, "edName", QStringLiteral("Тип"), QStringLiteral("Name"));
    edVersion = AddBoundField<TqdlDBEdit>(this, procForm, "edVersion", QStringLiteral("Версия"), QStringLiteral("Version"));
    edInfo = AddBoundField<TqdlDBEdit>(this, procForm, "edInfo", QStringLiteral("Описание"), QStringLiteral("Info"));
    edNameRus = AddBoundField<TqdlDBEdit>(this, procForm, "edNameRus", QStringLiteral("Название"), QStringLiteral("NameRus"));
    edUser = AddBoundField<TqdlDBEdit>(this, procForm, "edUser", QStringLiteral("Назначить пользователю(группе)"),
                                       QStringLiteral("User"));
    btUser = new QPushButton(QStringLiteral("…"), gbProc);
    btUser->setObjectName(QStringLiteral("btUser"));
    procForm->addRow(QString(), btUser);
    edVersion->SetReadOnly(true);
    edInfo->SetReadOnly(true);
    row->addWidget(gbProc, 1);

    gbLaunch = new QGroupBox(QStringLiteral("Параметры запуска"), settings);
    gbLaunch->setObjectName(QStringLiteral("gbLaunch"));
    auto *launch = new QFormLayout(gbLaunch);
    edTypeObjectName = AddBoundField<TqdlDBPickEdit>(this, launch, "edTypeObjectName", QStringLiteral("Тип"),
                                                     QStringLiteral("TypeObject.Name"));
    chInMainForm = new TqdlDBCheckEdit(gbLaunch);
    chInMainForm->setObjectName(QStringLiteral("chInMainForm"));
    chInMainForm->setText(QStringLiteral("Добавить в меню  гл. формы"));
    launch->addRow(QString(), chInMainForm);
    Bind(chInMainForm, QStringLiteral("InMainForm"));
    edMinutes = AddBoundField<TqdlDBEdit>(this, launch, "edMinutes", QStringLiteral("Период (мин)"), QStringLiteral("Minutes"));
    edDateRun = AddBoundField<TqdlDBDateEdit>(this, launch, "edDateRun", QStringLiteral("Дата"), QStringLiteral("DateRun"));
    auto *timeRun = new QTimeEdit(gbLaunch);
    timeRun->setObjectName(QStringLiteral("edTimeRun"));
    timeRun->setDisplayFormat(QStringLiteral("HH:mm"));
    launch->addRow(QStringLiteral("Время"), timeRun);
    // The time control is the plain QTimeEdit above, which can be found only by its object name;
    // this member stays null and must not be dereferenced.
    edTimeRun = nullptr;
    connect(Binder, &TFormBinder::Changed, timeRun, [this, timeRun](QObject *Source) {
        // A change that came from the time box itself is not written back into it, which would
        // disturb the user's typing and could send the two handlers round in a circle.
        if (Source != timeRun && EditObject)
            timeRun->setTime(dt::toTime(EditObject->property("TimeRun").toDouble()));
    });
    connect(timeRun, &QTimeEdit::timeChanged, this, [this, timeRun](const QTime &T) {
        // TimeRun is a fraction of a day: 18:00 is 64,800,000 ms, and divided by 86,400,000 that
        // gives 0.75. Nothing is posted unless a record is being edited.
        if (EditObject && Binder->IsEditing())
            Binder->Post(timeRun, QStringLiteral("TimeRun"), T.msecsSinceStartOfDay() / 86400000.0);
    });
    edUrl = AddBoundField<TqdlDBEdit>(this, launch, "edUrl", QStringLiteral("URL"), QStringLiteral("URL"));
    edPath = AddBoundField<TqdlDBEdit>(this, launch, "edPath", QStringLiteral("Адрес"), QStringLiteral("Path"));
    btPath = new QPushButton(QStringLiteral("…"), gbLaunch);
    btPath->setObjectName(QStringLiteral("btPath"));
    launch->addRow(QString(), btPath);
    edParams = AddBoundField<TqdlDBEdit>(this, launch, "edParams", QStringLiteral("Параметры командной строки"),
                                         QStringLiteral("Params"));
    edSortIndex = AddBoundField<TqdlDBEdit>(this, launch, "edSortIndex", QStringLiteral("Вес"), QStringLiteral("SortIndex"));
    edTypeProcName = AddBoundField<TqdlDBPickEdit>(this, launch, "edTypeProcName", QStringLiteral("Тип"),
                                                   QStringLiteral("TypeProc.Name"));
    row->addWidget(gbLaunch, 1);

    auto *gbResults = new QGroupBox(QStringLiteral("Результаты запуска"), settings);
    auto *results = new QFormLayout(gbResults);
    edUserMessage = AddBoundField<TqdlDBEdit>(this, results, "edUserMessage", QStringLiteral("Уведомить о выполнении"),
                                              QStringLiteral("UserMessage"));
    btUserMessage = new QPushButton(QStringLiteral("…"), gbResults);
    btUserMessage->setObjectName(QStringLiteral("btUserMessage"));
    results->addRow(QString(), btUserMessage);
    edNextProcInfo = new TqdlDBButtonEdit(gbResults);
    edNextProcInfo->setObjectName(QStringLiteral("edNextProcInfo"));
    // The field shows the next job's name, but the choice concerns NextProcId, the same split as
    // in the grid.
    edNextProcInfo->SelectFieldID = QStringLiteral("NextProcId");
    edNextProcInfo->SelectTreeNum = 6112;
    edNextProcInfo->SelectReadOnly = true;
    results->addRow(QStringLiteral("Запустить следующую процедуру"), edNextProcInfo);
    Bind(edNextProcInfo, QStringLiteral("NextProc.NameRus"));
    edDateDone = AddBoundField<TqdlDBDateEdit>(this, results, "edDateDone", QStringLiteral("Время последнего выполнения"),
                                               QStringLiteral("DateDone"));
    edDateDone->SetReadOnly(true);
    edUpdateVersion = AddBoundField<TqdlDBEdit>(this, results, "edUpdateVersion", QStringLiteral("Версия"),
                                                QStringLiteral("UpdateVersion"));
    edUpdateVersion->SetReadOnly(true);
    row->addWidget(gbResults, 1);

    auto *other = new QWidget(Pages);
    Pages->addTab(other, QStringLiteral("Прочее"));
    auto *otherLay = new QVBoxLayout(other);
    auto *gbMail = new QGroupBox(QStringLiteral("Почта"), other);
    auto *mail = new QFormLayout(gbMail);
    edFlowMailExpAddress = new TqdlDBButtonEdit(gbMail);
    edFlowMailExpAddress->setObjectName(QStringLiteral("edFlowMailExpAddress"));
    edFlowMailExpAddress->SelectFieldID = QStringLiteral("FlowMailExpId");
    edFlowMailExpAddress->SelectTreeNum = 1033;
    mail->addRow(QStringLiteral("Отправить письмо"), edFlowMailExpAddress);
    Bind(edFlowMailExpAddress, QStringLiteral("FlowMailExpId"));
    edOnlyError = new TqdlDBCheckEdit(gbMail);
    edOnlyError->setObjectName(QStringLiteral("edOnlyError"));
    edOnlyError->setText(QStringLiteral("Отправлять только в случае ошибок"));
    mail->addRow(QString(), edOnlyError);
    Bind(edOnlyError, QStringLiteral("OnlyError"));
    btSendTestMail = new QPushButton(QStringLiteral("Отправить"), gbMail);
    btSendTestMail->setObjectName(QStringLiteral("btSendTestMail"));
    btSendTestMail->setToolTip(QStringLiteral("Отправить тестовое письмо"));
    mail->addRow(QString(), btSendTestMail);
    otherLay->addWidget(gbMail);
    otherLay->addStretch(1);

    edTypeObjectName->addItems(kindNames());
    edName->addItems(procedureNames());
    edTypeProcName->addItems(procTypeNames());
    connect(btUser, &QPushButton::clicked, this, [this] { showingErrors([this] { edUserButtonClick(); }); });
    connect(btUserMessage, &QPushButton::clicked, this, [this] { showingErrors([this] { edUserMessageButtonClick(); }); });
    connect(btPath, &QPushButton::clicked, this, [this] { showingErrors([this] { edPathButtonClick(); }); });
    connect(btSendTestMail, &QPushButton::clicked, this, [this] { showingErrors([this] { btSendTestMailClick(); }); });
    // Qt emits clicked for the user's action and not when code sets the box, so loading a job does
    // not mark it as modified.
    connect(chInMainForm, &QCheckBox::clicked, this, [this] { MarkModified(); });
}

void TFormVeltraUpdateDlg::FormShow()
{
    TFormBaseDB::FormShow();
    // The launch settings are for administrators and for administrators of the tree node the
    // dialog was opened from. Both the parameters and their node may be null, hence the order of
    // the tests. For others the group is hidden, though its fields remain bound, and the window
    // narrows from 725 to 360.
    const bool launch = IsAdministrator() || (EditParams() && EditParams()->Tree && IsTreeAdmin(EditParams()->Tree));
    gbLaunch->setVisible(launch);
    resize(launch ? 725 : 360, height());
}

void TFormVeltraUpdateDlg::edUserButtonClick()
{
    QVariant value = edUser->text();
    // The picker starts from the text on screen. The result goes through the binder instead of
    // being set in the edit, so the job receives it too; a cancelled choice changes nothing.
    if (ChooseFromRefBook(QStringLiteral("Name"), value, 6060, 4, QVariant(), true, false))
        Binder->SetFieldValue(QStringLiteral("User"), value.toString());
}

void TFormVeltraUpdateDlg::edUserMessageButtonClick()
{
    QVariant value = edUserMessage->text();
    if (ChooseFromRefBook(QStringLiteral("Name"), value, 6060, 4, QVariant(), true, false))
        Binder->SetFieldValue(QStringLiteral("UserMessage"), value.toString());
}

// Picks a file and stores its path as returned, whereas the grid's button for the same Path field
// picks a folder and adds a closing separator.
void TFormVeltraUpdateDlg::edPathButtonClick()
{
    const QString file = Ui().chooseOpenFile(QString(), edPath->text(), QString());
    if (!file.isEmpty())
        Binder->SetFieldValue(QStringLiteral("Path"), file);
}

void TFormVeltraUpdateDlg::btSendTestMailClick()
{
    auto *job = qobject_cast<TpdVeltraUpdate *>(EditObject);
    // A zero FlowMailExpId means no mailing is chosen; the button then does nothing and shows no
    // message.
    if (!job || job->FlowMailExpId() == 0)
        return;
    // The mailing is loaded just for this call and freed on return, also when sending throws. The
    // ID comes from the job being edited.
    std::unique_ptr<TpdFlowMailExport> list(TPDObject::CreateById<TpdFlowMailExport>(GetSession(), job->FlowMailExpId()));
    // The body has three lines: the test heading, the job's name and the current time. Success is
    // reported only when SendMail returns true; a false result brings no message from here.
    if (list->SendMail(QStringLiteral("Тестовое письмо\r\n") + job->NameRus() + QStringLiteral("\r\nВремя: ") +
                           dt::dateTimeToStr(dt::now()),
                       QString(), true))
        Ui().message(QStringLiteral("Успешно отправлено"), UiMessageKind::Information);
}

// The two classes share a caption but are registered through different calls, the list as a form
// and the job editor as a dialog. The list does not look its dialog up by caption: ops() names the
// class directly.
void registerSchedulerWindows()
{
    RegisterFormClass(TFormClassOf<TFormVeltraUpdate>(), QStringLiteral("Планировщик"));
    RegisterBaseDialogForm(TFormClassOf<TFormVeltraUpdateDlg>(), QStringLiteral("Планировщик"));
}
