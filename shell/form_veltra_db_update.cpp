/*
 * Compares the database structure with what the program expects and lets a developer run the
 * statements that close the gap. RefreshList() collects the differences into Items and shows them
 * in Grid, where a row keeps only its index into Items, so the two must be rebuilt together.
 * RunSelected() and RunAll() send the statements through execute(), note successes in SessionLog
 * and then collect the differences anew. The log goes to a file named after the program's version
 * and build when the window closes. Without developer mode the window offers only the version
 * numbers and the log option.
 */
#include "form_veltra_db_update.h"
#include "codepage.h"
#include "form_base_details.h"
#include "main_form_private.h"
#include "fw_main_session.h"
#include "fw_sd_session.h"
#include "fw_sql_object.h"
#include "refbooks_constants.h"
#include "shell_init.h"
#include "sys_functions.h"
#include "ui_service.h"
#include <QCheckBox>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Holds a row's position in Items. Roles below Qt::UserRole belong to Qt itself.
constexpr int kIndexRole = Qt::UserRole + 1;

void writeLines(const QString &FileName, const QStringList &Lines)
{
    // Truncate replaces an earlier file of the same name. The Text flag is left out because the
    // lines are joined with \r\n already, and on Windows it would turn that into \r\r\n.
    QFile f(FileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EVeltraError(QStringLiteral("Не удалось записать файл ") + FileName);
    f.write(toWin1251(Lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n")));
}
} // namespace

TFormVeltraDBUpdate::TFormVeltraDBUpdate(QWidget *AOwner, const QString &Section) : TFormBaseMDI(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Обновление базы данных"));
    auto *versions = new QFormLayout;
    lbProgramVersion = new QLabel(this);
    lbProgramBuild = new QLabel(this);
    lbBaseVersion = new QLabel(this);
    lbBaseBuild = new QLabel(this);
    versions->addRow(QStringLiteral("Версия программы"), lbProgramVersion);
    versions->addRow(QStringLiteral("Build программы"), lbProgramBuild);
    versions->addRow(QStringLiteral("Версия базы"), lbBaseVersion);
    versions->addRow(QStringLiteral("Build базы"), lbBaseBuild);

    auto button = [this](const QString &Caption, const QString &Hint) {
        auto *b = new QPushButton(Caption, this);
        b->setToolTip(Hint);
        return b;
    };
    btVersion = button(QStringLiteral("Обновить № версии"), QStringLiteral("Обновить № версии базы"));
    btRun = button(QStringLiteral("Обновить"), QStringLiteral("Запустить выбранный скрипт"));
    btRunAll = button(QStringLiteral("Обновить все"), QStringLiteral("Запустить все скрипты"));
    btSave = button(QStringLiteral("Сохранить в файл"), QStringLiteral("Сохранить скрипты в файл"));
    cbSaveLog = new QCheckBox(QStringLiteral("Сохранить лог"), this);
    cbSaveLog->setToolTip(QStringLiteral("Сохранять успешные операции в файл"));
    // SavedProperties below refers to the box by this object name, so the two strings must change
    // together.
    cbSaveLog->setObjectName(QStringLiteral("cbSaveLog"));
    lbLogFile = new QLabel(this);
    auto *buttons = new QHBoxLayout;
    // The element type is spelled out because the list mixes QPushButton and QCheckBox pointers,
    // from which no common type can be deduced.
    for (QWidget *w : std::initializer_list<QWidget *>{btVersion, btRun, btRunAll, btSave, cbSaveLog})
        buttons->addWidget(w);
    buttons->addStretch();

    Grid = new QTreeWidget(this);
    Grid->setHeaderLabels({QStringLiteral("Таблица"), QStringLiteral("SQL"), QStringLiteral("Описание")});
    Grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Grid->setColumnWidth(0, 180);
    Grid->setColumnWidth(1, 480);

    auto *lay = new QVBoxLayout(this);
    lay->addLayout(versions);
    lay->addLayout(buttons);
    lay->addWidget(lbLogFile);
    lay->addWidget(Grid, 1);
    resize(900, 560);
    SavedProperties = {QStringLiteral("cbSaveLog.checked")};

    // Makes a slot from a member function, so that each button's command runs inside guarded().
    // Command is captured by value because the slot outlives this call.
    auto command = [this](void (TFormVeltraDBUpdate::*Command)()) {
        return [this, Command] { guarded([this, Command] { (this->*Command)(); }); };
    };
    connect(btVersion, &QPushButton::clicked, this, command(&TFormVeltraDBUpdate::StoreVersion));
    connect(btRun, &QPushButton::clicked, this, command(&TFormVeltraDBUpdate::RunSelected));
    connect(btRunAll, &QPushButton::clicked, this, command(&TFormVeltraDBUpdate::RunAll));
    connect(btSave, &QPushButton::clicked, this, command(&TFormVeltraDBUpdate::SaveToFile));
}

TFormVeltraDBUpdate::~TFormVeltraDBUpdate()
{
    // Written once, when the window goes.
    if (!m_logWritten && cbSaveLog->isChecked() && !SessionLog.isEmpty()) {
        // A destructor is implicitly noexcept, so an exception leaving it would end the program; a
        // log that can't be written is given up here.
        try {
            writeLines(LogFileName(), SessionLog);
        } catch (const std::exception &) {
        }
    }
}

// The number in a caption is only text: groups stand in the order in which their kinds first occur
// in Items. Any kind without a case of its own falls to the last caption.
QString TFormVeltraDBUpdate::KindName(int Kind)
{
    switch (Kind) {
    case sscCreateTable:
        return QStringLiteral("1. Добавление таблицы");
    case sscAlterColumn:
        return QStringLiteral("2. Изменение типа");
    case sscAddColumn:
        return QStringLiteral("3. Добавление колонки");
    case sscAddForeignKey:
        return QStringLiteral("4. Добавление ссылки");
    default:
        return QStringLiteral("5. Добавление объекта базы");
    }
}

QString TFormVeltraDBUpdate::LogFileName()
{
    // Local copies, since replace() changes the string in place. Version 1.2.3 with build 45.6
    // would give update_1_2_3_BUILD_45_6.log; a later log for the same pair takes the same name.
    QString version = TVeltraInit::GetProgramVersion(), build = TVeltraInit::GetProgramBuild();
    return TVeltraInit::DataFilePath(QStringLiteral("update_") + version.replace(QLatin1Char('.'), QLatin1Char('_')) +
                                     QStringLiteral("_BUILD_") + build.replace(QLatin1Char('.'), QLatin1Char('_')) +
                                     QStringLiteral(".log"));
}

std::function<void(QWidget *, const QString &)> &TFormVeltraDBUpdate::ShowFailuresHook()
{
    // Created on the first call and returned by reference, so a function assigned to it replaces
    // the modal message for the whole program.
    static std::function<void(QWidget *, const QString &)> hook = [](QWidget *Owner, const QString &Text) {
        TFormBaseMessage m(Owner, QStringLiteral("DEF"));
        m.setWindowTitle(QStringLiteral("Сообщение"));
        m.mText->setPlainText(Text);
        m.exec();
    };
    return hook;
}

// Null when there is no main session or it is of another class. execute() doesn't test for that,
// so its callers must do so first.
TSDSession *TFormVeltraDBUpdate::session() const { return qobject_cast<TSDSession *>(MainSession()); }

void TFormVeltraDBUpdate::FormShow()
{
    TFormBaseMDI::FormShow();
    const bool developer = DeveloperMode();
    for (QWidget *w : std::initializer_list<QWidget *>{Grid, btRun, btRunAll, btSave})
        w->setVisible(developer);
    lbLogFile->setText(LogFileName());
    RefreshList();
}

void TFormVeltraDBUpdate::FormClose()
{
    // When writeLines() throws, m_logWritten stays false and the destructor tries once more.
    if (cbSaveLog->isChecked() && !SessionLog.isEmpty()) {
        writeLines(LogFileName(), SessionLog);
        m_logWritten = true;
    }
    TFormBaseMDI::FormClose();
}

void TFormVeltraDBUpdate::showVersions()
{
    lbProgramVersion->setText(TVeltraInit::GetProgramVersion());
    lbProgramBuild->setText(TVeltraInit::GetProgramBuild());
    lbBaseVersion->setText(ConstValue(QStringLiteral("OLD_VER_NUM")));
    lbBaseBuild->setText(ConstValue(QStringLiteral("OLD_VER_BUILD")));
}

void TFormVeltraDBUpdate::RefreshList()
{
    showVersions();
    // The statements change the structure: only a developer sees them.
    Items = DeveloperMode() && session() ? CollectStructureUpdates(session()) : QList<TStructureUpdate>();
    Grid->setUpdatesEnabled(false);
    Grid->clear();
    QHash<int, QTreeWidgetItem *> groups;
    for (int i = 0; i < Items.size(); ++i) {
        const TStructureUpdate &u = Items.at(i);
        // A reference into the hash: operator[] inserts a null pointer for a new kind, and the
        // assignment below stores the new group there. Nothing else may be inserted while the
        // reference is in use.
        QTreeWidgetItem *&group = groups[u.Kind];
        if (!group) {
            group = new QTreeWidgetItem(Grid, {KindName(u.Kind)});
            // Without ItemIsSelectable a heading can't become part of the selection that
            // RunSelected() walks through.
            group->setFlags(Qt::ItemIsEnabled);
            group->setFirstColumnSpanned(true);
        }
        auto *row = new QTreeWidgetItem(group, {u.Table, u.Statement, u.Description});
        row->setData(0, kIndexRole, i);
        row->setToolTip(1, u.Statement);
    }
    Grid->expandAll();
    Grid->setUpdatesEnabled(true);
}

void TFormVeltraDBUpdate::execute(const QString &Statement)
{
    TSDSession *s = session();
    // The monitor is told before execution, so it also sees a statement that then fails.
    if (SQLMonitorInstalled())
        NotifySQLMonitor(s, Statement);
    s->ExecDDL(Statement);
}

// Unlike RunAll(), the first failure ends the run: the exception leaves through the button's
// guarded() and the remaining rows are not tried.
void TFormVeltraDBUpdate::RunSelected()
{
    if (!DeveloperMode() || !session() || Items.isEmpty())
        return;
    Grid->setUpdatesEnabled(false);
    // Its destructor also runs when execute() throws, so the grid never stays frozen. The refresh
    // has to wait until the loop is over, because it deletes the rows and replaces Items while
    // both are still in use.
    struct Thaw
    {
        TFormVeltraDBUpdate *w;
        ~Thaw()
        {
            w->Grid->setUpdatesEnabled(true);
            w->RefreshList();
        }
    } thaw{this};
    for (QTreeWidgetItem *row : Grid->selectedItems()) {
        const QVariant index = row->data(0, kIndexRole);
        // Only statement rows carry an index; a group heading has none.
        if (!index.isValid())
            continue;
        const TStructureUpdate &u = Items.at(index.toInt());
        if (u.Kind == kStructureSchemaObject) {
            // A procedure's body has its own ";": the object's text runs whole.
            execute(u.Statement);
            SessionLog << u.Statement;
            continue;
        }
        // Each part commits by itself; what ran before a failure stays.
        QString rest = u.Statement;
        // TakeStatement() has to take each part off rest, which is what ends the loop. A text of
        // two parts calls execute() twice.
        while (!rest.trimmed().isEmpty()) {
            const QString part = TakeStatement(rest).trimmed();
            if (part.isEmpty())
                continue;
            execute(part);
            SessionLog << u.Statement;
        }
    }
}

void TFormVeltraDBUpdate::RunAll()
{
    if (!DeveloperMode() || !session())
        return;
    QString failures;
    for (const TStructureUpdate &u : std::as_const(Items)) {
        // Columns and references are added one by one with "Обновить".
        if (u.Kind == sscAddColumn || u.Kind == sscAddForeignKey)
            continue;
        // The try surrounds a single item, so a failure is noted and the next item still runs.
        try {
            if (u.Kind == kStructureSchemaObject) {
                execute(u.Statement);
            } else {
                // A statement of several parts runs as one: the first failing
                // part leaves the rest of it for the next try.
                QString rest = u.Statement;
                while (!rest.trimmed().isEmpty()) {
                    const QString part = TakeStatement(rest).trimmed();
                    if (!part.isEmpty())
                        execute(part);
                }
            }
            // Reached only after the last part has succeeded; a statement failing in its second
            // part is not logged, though its first part has been run.
            SessionLog << u.Statement;
        } catch (const EVeltraError &e) {
            failures += QStringLiteral("/********** SQL *********/\r\n") + u.Statement +
                        QStringLiteral("\r\n/********** ERROR *********/\r\n") + e.message() + QStringLiteral("\r\n");
        }
    }
    if (!failures.isEmpty())
        ShowFailuresHook()(this, failures);
    // Collected again after the failures are shown, so the grid reflects the database as the run
    // left it, including the kinds passed over above.
    RefreshList();
}

void TFormVeltraDBUpdate::SaveToFile()
{
    // The semicolon separates the statements in the file. "X" is saved as "X;", while "X; " stays
    // as it is, since trimming serves only the test.
    QStringList lines;
    for (const TStructureUpdate &u : std::as_const(Items))
        lines << (u.Statement.trimmed().endsWith(QLatin1Char(';')) ? u.Statement : u.Statement + QLatin1Char(';'));
    QString name = Ui().chooseSaveFile(QStringLiteral("Сохранить скрипты в файл"), TVeltraInit::DataFilePath(),
                                       QStringLiteral("Текстовые файлы (*.txt)"));
    // An empty name means the choice was cancelled, and nothing is written.
    if (name.isEmpty())
        return;
    if (!name.contains(QLatin1Char('.')))
        name += QStringLiteral(".txt");
    writeLines(name, lines);
}

void TFormVeltraDBUpdate::StoreVersion()
{
    // Version and build each in its own constant, as every update records them.
    StoreConstValue(QStringLiteral("OLD_VER_NUM"), TVeltraInit::GetProgramVersion());
    // Both constants are set before the one Commit(), and showVersions() then reads them back, so
    // the labels show what was stored and not what was meant to be.
    StoreConstValue(QStringLiteral("OLD_VER_BUILD"), TVeltraInit::GetProgramBuild());
    MainSession()->Commit();
    showVersions();
}

void registerStructureUpdateWindow()
{
    RegisterFormClass(TFormClassOf<TFormVeltraDBUpdate>(), QStringLiteral("Обновление базы данных"));
}
