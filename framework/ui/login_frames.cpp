/*
 * Supplies the login panels for InterBase/Firebird and Oracle, the list they are registered in,
 * and the connectors that open a session from what they hold. A panel starts with values from the
 * program's ini file, LoadSettings lays the user's remembered choices over them, Connect passes
 * the fields to the matching connector, and SaveSettings records the choices for next time. The
 * Firebird panel takes its database account from the ini file in LoadSettings, so that call has to
 * come before Connect, Backup or Restore. Backup and Restore work on local database files through
 * a zip archive.
 */
#include "login_frames.h"
#include "fb_database.h"
#include "fw_dm_object.h"
#include "fw_sd_session.h"
#include "fw_ui_settings.h"
#include "ini_file.h"
#include "log_categories.h"
#include "program_folder.h"
#include "sql_err_forms.h"
#include "sys_functions.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSaveFile>
#include <QSettings>
#include <QToolButton>
#include <zip.h>

// ---- registry

namespace {
// The list is built on the first call, so registration works at any time, even from another file's
// static initialisation.
QList<TLoginFrameClass> &frameList()
{
    static QList<TLoginFrameClass> list;
    return list;
}
} // namespace

// The first class registered for a FactoryType wins and later ones are ignored, so running
// registerFrameworkUiModule twice adds no duplicates.
void RegisterLoginFrame(const TLoginFrameClass &Class)
{
    for (const auto &c : frameList())
        if (c.FactoryType == Class.FactoryType)
            return;
    frameList().append(Class);
}

// To replace a registered frame, remove it here first, because RegisterLoginFrame does not
// overwrite. An unknown type changes nothing.
void UnregisterLoginFrame(const QString &FactoryType)
{
    frameList().removeIf([&](const TLoginFrameClass &c) { return c.FactoryType == FactoryType; });
}

// This is the live list, not a copy: registering or unregistering while a caller iterates over it
// can invalidate the iteration.
const QList<TLoginFrameClass> &LoginFrames() { return frameList(); }

// Each entry holds functions that make the frame and fetch its factory, so registering creates no
// widget.
void registerFrameworkUiModule()
{
    RegisterLoginFrame({QStringLiteral("INTERBASE"), [](QWidget *o) -> TFrameLogin * { return new TFrameSDIBLogin(o); },
                        []() -> TDMObjectFactory * { return TSDIBObjectFactory::Instance(); }});
    RegisterLoginFrame({QStringLiteral("ORACLE"), [](QWidget *o) -> TFrameLogin * { return new TFrameSDORALogin(o); },
                        []() -> TDMObjectFactory * { return TSDOraObjectFactory::Instance(); }});
    InstallSqlErrorHandlers();
}

// ---- base frame

TFrameLogin::TFrameLogin(QWidget *Owner, const QString &Name) : QWidget(Owner), m_russian(FrameworkIsRussian())
{
    setObjectName(Name);
}

TFrameLogin::~TFrameLogin() = default;

// The key joins the class name of the top-level window and the frame's object name, so the same
// frame keeps separate values in different windows. With no parent, or inside a
// TFormInternalLogin, the Firebird frame gets "ROOT\TFormInternalLogin_FrameSDIBLogin". Moving a
// frame to a window of another class, or renaming either part, loses sight of the values saved
// before.
QString TFrameLogin::StorageKey() const
{
    const QString owner = parentWidget() ? QString::fromLatin1(parentWidget()->window()->metaObject()->className())
                                         : QStringLiteral("TFormInternalLogin");
    return RegistryKey(QStringLiteral("ROOT\\") + owner + QLatin1Char('_') + objectName());
}

// A frame that has nothing to keep needs no override.
void TFrameLogin::LoadSettings() {}
void TFrameLogin::SaveSettings() {}

// Moves the text to the top of the list and makes it current. With A, B, C in the list, adding C
// gives C, A, B. The old entry goes first so that no duplicate appears and the limit of ten does
// not push out another name. The match is case-sensitive, so two spellings of one path are two
// entries.
void TFrameLogin::addRecent(QComboBox *Combo, const QString &Text)
{
    if (Text.isEmpty())
        return;
    const int i = Combo->findText(Text);
    if (i >= 0)
        Combo->removeItem(i);
    Combo->insertItem(0, Text);
    while (Combo->count() > 10)
        Combo->removeItem(Combo->count() - 1);
    Combo->setCurrentIndex(0);
}

// Stores the edit text and the list as two values under the frame's key. The items are joined with
// line breaks, and loadCombo splits them there again, so an item must not contain one.
void TFrameLogin::saveCombo(const QString &Prefix, QComboBox *Combo)
{
    auto s = OpenUserSettings();
    QStringList items;
    for (int i = 0; i < Combo->count(); ++i)
        items << Combo->itemText(i);
    WriteScrambled(*s, StorageKey() + QLatin1Char('/') + Prefix + QStringLiteral(".Text"), Combo->currentText());
    WriteScrambled(*s, StorageKey() + QLatin1Char('/') + Prefix + QStringLiteral(".Items"), items.join(QLatin1Char('\n')));
}

void TFrameLogin::loadCombo(const QString &Prefix, QComboBox *Combo)
{
    auto s = OpenUserSettings();
    const QString items = ReadScrambled(*s, StorageKey() + QLatin1Char('/') + Prefix + QStringLiteral(".Items"));
    // The text is read before the list is refilled: its default is what the box shows now, and
    // clear() would wipe that.
    const QString text = ReadScrambled(*s, StorageKey() + QLatin1Char('/') + Prefix + QStringLiteral(".Text"),
                                       Combo->currentText());
    if (!items.isEmpty()) {
        Combo->clear();
        Combo->addItems(items.split(QLatin1Char('\n'), Qt::SkipEmptyParts));
    }
    // Refilling the list changes the edit field, so the text is set last.
    Combo->setCurrentText(text);
}

// ---- InterBase/Firebird frame

TFrameSDIBLogin::TFrameSDIBLogin(QWidget *Owner) : TFrameLogin(Owner, QStringLiteral("FrameSDIBLogin"))
{
    const bool ru = m_russian;
    lblServerName = new QLabel(ru ? QStringLiteral("Сервер") : QStringLiteral("Server"), this);
    edServerName = new QComboBox(this);
    edServerName->setObjectName(QStringLiteral("edServerName"));
    edServerName->setEditable(true);
    edServerName->installEventFilter(this);
    // Without tracking, move events arrive only while a mouse button is held, and eventFilter
    // would miss the plain ones.
    edServerName->setMouseTracking(true);
    // A path under the user's home folder shown whole, at any font size.
    edServerName->setMinimumWidth(edServerName->fontMetrics().averageCharWidth() * 40);
    btnChoose = new QToolButton(this);
    btnChoose->setText(QStringLiteral("..."));
    lblUserName = new QLabel(ru ? QStringLiteral("Владелец контура") : QStringLiteral("Owner"), this);
    edUserName = new QLineEdit(QStringLiteral("SYSDBA"), this);
    lblPassword = new QLabel(QStringLiteral("Пароль"), this);
    edPassword = new QLineEdit(this);
    edPassword->setEchoMode(QLineEdit::Password);
    const QString help = ru ? QStringLiteral("Для правильного создания резервной копии необходимо прочитать инструкцию")
                            : QStringLiteral("To create correct backup read help");
    lbHelp = new QLabel(help, this);
    GroupBox1 = new QGroupBox(ru ? QStringLiteral("Резервное копирование") : QStringLiteral("Backup/restore"), this);
    GroupBox1->setToolTip(help);
    btnSave = new QPushButton(ru ? QStringLiteral("Сохранить") : QStringLiteral("Backup"), GroupBox1);
    btnSave->setToolTip(ru ? QStringLiteral("Для создания резервной копии сначала установите  прямое соединение с файлом базы данных")
                           : QStringLiteral("To create correct backup use local connection with database"));
    btnRestore = new QPushButton(ru ? QStringLiteral("Восстановить") : QStringLiteral("Restore"), GroupBox1);
    // These fields are hidden but still in use: LoadSettings fills the account, and Connect and
    // Backup read it from here.
    for (QWidget *w : {static_cast<QWidget *>(lblUserName), static_cast<QWidget *>(edUserName),
                       static_cast<QWidget *>(lblPassword), static_cast<QWidget *>(edPassword),
                       static_cast<QWidget *>(lbHelp)})
        w->hide();

    auto *g = new QHBoxLayout(GroupBox1);
    g->addWidget(btnSave);
    g->addWidget(btnRestore);
    auto *lay = new QGridLayout(this);
    lay->addWidget(lblServerName, 0, 0);
    auto *row = new QHBoxLayout;
    row->addWidget(edServerName, 1);
    row->addWidget(btnChoose);
    lay->addLayout(row, 0, 1);
    lay->addWidget(GroupBox1, 1, 0, 1, 2);
    lay->setRowStretch(2, 1);

    lblServerName->setBuddy(edServerName);
    btnChoose->setAccessibleName(ru ? QStringLiteral("Выбор базы") : QStringLiteral("Select database"));
    // The program's ini file names the database.
    SetServerName(installationDatabase());

    connect(btnChoose, &QToolButton::clicked, this, &TFrameSDIBLogin::ChooseDatabase);
    // Backup checks the name and asks for the archive outside its own try block, so those errors
    // arrive here. They must be caught, as exceptions may not travel through Qt's signal delivery.
    // The same goes for Restore below.
    connect(btnSave, &QPushButton::clicked, this, [this] {
        try { Backup(); } catch (const EVeltraError &e) { Ui().message(e.message(), UiMessageKind::Error); }
    });
    connect(btnRestore, &QPushButton::clicked, this, [this] {
        try { Restore(); } catch (const EVeltraError &e) { Ui().message(e.message(), UiMessageKind::Error); }
    });
}

TDMObjectFactory *TFrameSDIBLogin::GetObjectFactory() const { return TSDIBObjectFactory::Instance(); }

QString TFrameSDIBLogin::ServerName() const { return edServerName->currentText().trimmed(); }
void TFrameSDIBLogin::SetServerName(const QString &Text) { edServerName->setCurrentText(Text); }

QString TFrameSDIBLogin::DefaultLocalDatabase()
{
    // An installation whose folder users may not write to keeps its database
    // with the user's data.
    return QDir::cleanPath(DataFilePath(QStringLiteral("DB/veltra.fdb")));
}

// An empty ServerName in the ini file counts as a missing one, and both give the default local
// database.
QString TFrameSDIBLogin::installationDatabase()
{
    const TIniFile ini(FrameworkExeIni());
    const QString name = ini.ReadString(QStringLiteral("IB"), QStringLiteral("ServerName"));
    return name.isEmpty() ? DefaultLocalDatabase() : name;
}

namespace {
// Spells out the key that StorageKey gives for this frame inside a TFormInternalLogin, so
// OfferedDatabase and RememberDatabase share the values of the login window without asking a
// frame. Change the two together.
QString ibStorageKey() { return RegistryKey(QStringLiteral("ROOT\\TFormInternalLogin_FrameSDIBLogin")); }
// Names the value that records which program folder wrote the remembered database; rememberedHere
// compares it.
const QString kFolderValue = QStringLiteral("/edServerName.Folder");
} // namespace

// The remembered name wins when it is stored and was written by this installation; otherwise the
// ini file decides.
QString TFrameSDIBLogin::OfferedDatabase()
{
    auto s = OpenUserSettings();
    const QString key = ibStorageKey();
    if (s->contains(key + QStringLiteral("/edServerName.Text")) && rememberedHere(*s, key))
        return ReadScrambled(*s, key + QStringLiteral("/edServerName.Text")).trimmed();
    return installationDatabase();
}

// Does to the store what addRecent and saveCombo do through the box: the name moves to the front
// and the list is cut to ten, so an eleventh name drops the oldest. The folder is written too, or
// rememberedHere would judge the new name by the folder of an earlier one.
void TFrameSDIBLogin::RememberDatabase(const QString &Database)
{
    auto s = OpenUserSettings();
    const QString key = ibStorageKey();
    QStringList items = ReadScrambled(*s, key + QStringLiteral("/edServerName.Items")).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    items.removeAll(Database);
    items.prepend(Database);
    WriteScrambled(*s, key + QStringLiteral("/edServerName.Text"), Database);
    WriteScrambled(*s, key + QStringLiteral("/edServerName.Items"), items.mid(0, 10).join(QLatin1Char('\n')));
    s->setValue(key + kFolderValue, FrameworkProgramFolder());
}

bool TFrameSDIBLogin::rememberedHere(QSettings &S, const QString &Key)
{
    // The database last used by another installation of the program is in the
    // recent list, but not the one this installation offers.
    const QString folder = S.value(Key + kFolderValue).toString();
    // With no folder stored, the name is accepted as this installation's own. Both sides are
    // cleaned, so "C:/App/" and "C:/App" compare equal.
    return folder.isEmpty() || QDir::cleanPath(folder) == QDir::cleanPath(FrameworkProgramFolder());
}

void TFrameSDIBLogin::LoadSettings()
{
    // Taken before loadCombo, which replaces the text in the box. If the remembered name turns out
    // to belong to another installation, this one is put back, while the loaded recent list stays.
    const QString installation = ServerName();
    loadCombo(QStringLiteral("edServerName"), edServerName);
    {
        auto s = OpenUserSettings();
        if (!rememberedHere(*s, StorageKey()))
            SetServerName(installation);
    }
    // Back-up and restore only before the main window exists (at program start).
    bool atStart = true;
    // One visible main window is enough to switch both buttons off; a hidden one does not count.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->inherits("QMainWindow") && w->isVisible())
            atStart = false;
    btnSave->setEnabled(atStart);
    btnRestore->setEnabled(atStart);
    // The installation's database account, never typed by the user.
    const TIniFile ini(FrameworkExeIni());
    // Replaces what the constructor put in the hidden fields, SYSDBA with an empty password.
    edUserName->setText(ini.ReadString(QStringLiteral("IB"), QStringLiteral("DbUser"), QStringLiteral("SYSDBA")));
    edPassword->setText(PasswordFromKept(ini.ReadString(QStringLiteral("IB"), QStringLiteral("DbPassword"))));
}

// addRecent runs first, so that the list saveCombo writes already has the current name at its top.
// The folder goes with it, marking the name as this installation's for the next LoadSettings.
void TFrameSDIBLogin::SaveSettings()
{
    addRecent(edServerName, ServerName());
    saveCombo(QStringLiteral("edServerName"), edServerName);
    OpenUserSettings()->setValue(StorageKey() + kFolderValue, FrameworkProgramFolder());
}

void TFrameSDIBLogin::Connect(TDMSession *Session)
{
    TLoginSqlSdIBConnect::Connect(Session, edUserName->text(), ServerName(), edPassword->text());
}

// Copies the current text into the tooltip just before it can be shown, so a path too long for the
// box can be read whole. The event then goes on to the base class, so the box still reacts to it.
bool TFrameSDIBLogin::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == edServerName && (Event->type() == QEvent::MouseMove || Event->type() == QEvent::Enter))
        edServerName->setToolTip(edServerName->currentText());
    return TFrameLogin::eventFilter(Watched, Event);
}

// Turns a network path into server and base name, dropping the share, the folders and everything
// after the first dot of the file name. "\\srv\data\base.fdb" is cut to "srv\data\base.fdb", the
// first part gives "srv", the last "base.fdb", and the result is "srv:base". A file "my.base.fdb"
// would give "srv:my". Any path that does not begin with two backslashes comes back unchanged.
QString TFrameSDIBLogin::DatabaseTextFromPath(const QString &Path)
{
    if (!Path.startsWith(QLatin1String("\\\\")))
        return Path;
    const QString rest = Path.mid(2);
    const QString server = rest.section(QLatin1Char('\\'), 0, 0);
    const QString file = rest.section(QLatin1Char('\\'), -1);
    return server + QLatin1Char(':') + file.section(QLatin1Char('.'), 0, 0);
}

void TFrameSDIBLogin::ChooseDatabase()
{
    // The dialog opens in the folder of the current database if that file exists, else in the
    // program folder.
    const QFileInfo current(ServerName());
    const QString folder = current.exists() ? current.absolutePath() : FrameworkProgramFolder();
    const QString file = Ui().chooseOpenFile(m_russian ? QStringLiteral("Выбор базы") : QStringLiteral("Select database"), folder,
                                             m_russian ? QStringLiteral("Файл базы данных  *.gdb,*.fdb|*.gdb;*.fdb")
                                                       : QStringLiteral("Database file *.gdb,*.fdb|*.gdb;*.fdb"));
    if (file.isEmpty())
        return;
    // The choice goes into the box and its recent list; it reaches the settings store when
    // SaveSettings runs.
    addRecent(edServerName, DatabaseTextFromPath(file));
}

namespace {
// Accepts an absolute path whose folder exists. The file itself may be missing, which lets Restore
// bring back a lost database. A name such as "srv:base" is not absolute and is refused.
bool isLocalDatabase(const QString &Text)
{
    if (Text.isEmpty())
        return false;
    const QFileInfo fi(Text);
    return fi.isAbsolute() && QFileInfo(fi.absolutePath()).isDir();
}
} // namespace

// Copies the database through the engine, packs the copy into a temporary zip and then puts that
// in place of the chosen archive. A name that is not local raises an error to the caller; failures
// inside the try block are reported as a message and the method returns normally.
void TFrameSDIBLogin::Backup()
{
    const bool ru = m_russian;
    const QString db = ServerName();
    if (!isLocalDatabase(db))
        raiseError(ru ? QStringLiteral("Операция сохранения/восстановления доступна только в локальном режиме.")
                      : QStringLiteral("Backup/restore is available in local connection mode. "));
    const QString archive = Ui().chooseSaveFile(ru ? QStringLiteral("Сохранение базы") : QStringLiteral("Save database"),
                                                QFileInfo(db).absolutePath(),
                                                ru ? QStringLiteral("Архив базы *.zip|*.zip") : QStringLiteral("Database archive *.zip|*.zip"));
    if (archive.isEmpty())
        return;
    // Written beside the target and renamed at the end: a failure leaves the old archive alone.
    const QString temp = archive + QStringLiteral(".tmp");
    const QString copy = archive + QStringLiteral(".fdb.tmp");
    // Runs on each way out, errors included. After a success the temporary zip already has its
    // final name, so just the database copy is left to delete.
    struct Cleanup
    {
        QString a, b;
        ~Cleanup()
        {
            QFile::remove(a);
            QFile::remove(b);
        }
    } cleanup{temp, copy};
    // Stays null when the service is not interactive, and step then does nothing. The null button
    // text leaves the dialog without a cancel button, so the back-up runs to its end once started.
    std::unique_ptr<QProgressDialog> progress;
    if (Ui().interactive()) {
        progress = std::make_unique<QProgressDialog>(ru ? QStringLiteral("Сохранение базы ") + db : QStringLiteral("Saving database ") + db,
                                                     QString(), 0, 100, this);
        progress->setWindowTitle(ru ? QStringLiteral("Сохранение базы") : QStringLiteral("Save database"));
        progress->setWindowModality(Qt::WindowModal);
        progress->setMinimumDuration(0);
    }
    // The copy fills the first 80 percent and packing the rest: half of the copy shows 40, half of
    // the packing 80 + 10 = 90. Events are pumped so that the dialog repaints while this thread
    // works.
    auto step = [&progress](int Percent) {
        if (progress) {
            progress->setValue(Percent);
            QCoreApplication::processEvents();
        }
    };
    try {
        // A copy the engine makes while the database may be in use; the live file is never packed.
        fb::copyDatabase(db, copy, edUserName->text(), edPassword->text(), [&](int p) { step(p * 8 / 10); });
        QFile::remove(temp);
        int err = 0;
        zip_t *z = zip_open(QFile::encodeName(temp).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        if (!z)
            raiseError(QStringLiteral("zip_open"));
        // This only names the file to pack; libzip reads it during zip_close, so the copy has to
        // exist until then.
        zip_source_t *src = zip_source_file(z, QFile::encodeName(copy).constData(), 0, -1);
        // On success the archive takes ownership of the source; on failure it is still ours and
        // must be freed. The error text belongs to the archive handle, so it is copied before
        // zip_discard releases the handle.
        if (!src || zip_file_add(z, QFile::encodeName(QFileInfo(db).fileName()).constData(), src, ZIP_FL_ENC_UTF_8) < 0) {
            const QString e = QString::fromLocal8Bit(zip_strerror(z));
            if (src)
                zip_source_free(src);
            zip_discard(z);
            raiseError(e);
        }
        // libzip takes a plain function pointer, so the lambda captures nothing and step travels
        // as the state pointer. It must therefore outlive zip_close, which makes the calls, about
        // one for each 2 percent done.
        zip_register_progress_callback_with_state(
            z, 0.02, [](zip_t *, double Done, void *Step) { (*static_cast<decltype(step) *>(Step))(80 + int(Done * 20)); },
            nullptr, &step);
        // The packing and writing happen here. A failed close leaves the handle open, so it has to
        // be discarded as well.
        if (zip_close(z) != 0) {
            const QString e = QString::fromLocal8Bit(zip_strerror(z));
            zip_discard(z);
            raiseError(e);
        }
        if (QFile::exists(archive)) {
            // "base.zip" is kept as "base.bak". One generation is kept: the older .bak is deleted
            // first, because QFile::rename does not overwrite.
            const QString bak = QFileInfo(archive).path() + QLatin1Char('/') + QFileInfo(archive).completeBaseName() + QStringLiteral(".bak");
            QFile::remove(bak);
            QFile::rename(archive, bak);
        }
        // This too needs the name to be free. If the old archive could not be moved aside, the
        // rename fails, the old archive stays and Cleanup removes the new file.
        if (!QFile::rename(temp, archive))
            raiseError(archive);
        OutputMessage((ru ? QStringLiteral("База сохранена в файл ") : QStringLiteral("Database saved to file. ")) + archive);
    } catch (const EVeltraError &e) {
        OutputMessage((ru ? QStringLiteral("Ошибка при сохранении. ") : QStringLiteral("Save error. ")) + e.message());
    }
}

// Unpacks the first database found in the chosen archive beside the current one, checks it, and
// swaps it in. Unpacking goes to a temporary name, so a broken archive is noticed before the
// existing file is touched. As in Backup, errors from the try block end as a message and not as an
// exception.
void TFrameSDIBLogin::Restore()
{
    const bool ru = m_russian;
    const QString db = ServerName();
    // The same local-mode check as the back-up: never move a file for a remote name.
    if (!isLocalDatabase(db))
        raiseError(ru ? QStringLiteral("Операция сохранения/восстановления доступна только в локальном режиме.")
                      : QStringLiteral("Backup/restore is available in local connection mode. "));
    const QString folder = QFileInfo(db).absolutePath();
    const QString archive = Ui().chooseOpenFile(ru ? QStringLiteral("Восстановление базы") : QStringLiteral("Database restore"),
                                                folder,
                                                ru ? QStringLiteral("Архив базы *.zip|*.zip") : QStringLiteral("Database archive *.zip|*.zip"));
    if (archive.isEmpty())
        return;
    // The archive's database is written beside the target under a name of its
    // own; the file it replaces is moved to ".bak" only once it is whole.
    QString target, temp;
    try {
        int err = 0;
        zip_t *z = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &err);
        if (!z)
            raiseError(archive);
        // Stays -1 until a database is found; the loop stops at the first one.
        zip_int64_t entry = -1;
        // Only a database file is taken, by its bare name: nothing lands outside the folder.
        for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0) && entry < 0; ++i) {
            const QString name = QString::fromUtf8(zip_get_name(z, zip_uint64_t(i), ZIP_FL_ENC_GUESS));
            // Zip names may use either slash, so both are treated alike: "old\db/base.fdb" gives
            // "base.fdb".
            const QString base = QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')).section(QLatin1Char('/'), -1);
            if (base.endsWith(QLatin1String(".fdb"), Qt::CaseInsensitive) || base.endsWith(QLatin1String(".gdb"), Qt::CaseInsensitive)) {
                entry = i;
                // The restored file takes its name from the archive, not from the box. With
                // "C:/DB/b.fdb" in the box and "a.fdb" in the archive, the target is "C:/DB/a.fdb"
                // and b.fdb is left as it is.
                target = folder + QLatin1Char('/') + base;
            }
        }
        if (entry >= 0 && QFile::exists(target)) {
            // The user is asked when an existing file would be replaced, and No is the default.
            // Refusing ends the restore before anything has been written.
            UiQuestion q;
            q.text = ru ? QStringLiteral("Файл базы данных ") + QDir::toNativeSeparators(target)
                              + QStringLiteral(" будет заменён базой из архива ") + QDir::toNativeSeparators(archive)
                              + QStringLiteral(". Прежний файл сохранится как ") + QFileInfo(target).fileName()
                              + QStringLiteral(".bak. Восстановить базу?")
                        : QStringLiteral("The database file ") + QDir::toNativeSeparators(target)
                              + QStringLiteral(" will be replaced by the database of the archive ")
                              + QDir::toNativeSeparators(archive) + QStringLiteral(". The previous file is kept as ")
                              + QFileInfo(target).fileName() + QStringLiteral(".bak. Restore the database?");
            q.caption = ru ? QStringLiteral("Восстановление базы") : QStringLiteral("Database restore");
            q.defaultButton = UiButton::No;
            if (Ui().ask(q) != UiButton::Yes) {
                zip_discard(z);
                return;
            }
        }
        if (entry >= 0) {
            // Set here and not earlier, so that a non-empty name tells the catch block there may
            // be a partial file to remove.
            temp = target + QStringLiteral(".restore");
            zip_file_t *zf = zip_fopen_index(z, zip_uint64_t(entry), 0);
            QFile out(temp);
            bool ok = zf && out.open(QIODevice::WriteOnly | QIODevice::Truncate);
            char buf[65536];
            zip_int64_t n = 0;
            // zip_fread gives the number of bytes, 0 at the end and -1 on an error, so the loop
            // also stops on a failed read. A short write clears ok.
            while (ok && (n = zip_fread(zf, buf, sizeof buf)) > 0)
                ok = out.write(buf, n) == n;
            if (zf)
                zip_fclose(zf);
            // An n of 0 tells a complete read from a failed one. Flushing brings out write errors,
            // such as a full disk, while they can still stop the restore.
            ok = ok && n == 0 && out.flush();
            out.close();
            if (!ok) {
                zip_discard(z);
                raiseError(QFileInfo(target).fileName());
            }
        }
        zip_discard(z);
        // An archive without a database ends here too, with the same message. The limit is 51200
        // bytes: a file of 51199 is refused, one of 51200 passes. The entry test comes first
        // because temp is empty when nothing was found.
        if (entry < 0 || QFileInfo(temp).size() < 50 * 1024)
            raiseError(ru ? QStringLiteral("Размер восстановленного файла меньше 50 kb.") : QStringLiteral("File size is less then 50 kb."));
        const QString bak = target + QStringLiteral(".bak");
        if (QFile::exists(target)) {
            // The older .bak gives way, since the rename would not overwrite it. If the current
            // file then cannot be moved, it is still in its place and the restore stops.
            QFile::remove(bak);
            if (!QFile::rename(target, bak))
                raiseError((ru ? QStringLiteral("Файл базы данных ") : QStringLiteral("Database file ")) + target
                           + (ru ? QStringLiteral(" используется и не может быть заменен") : QStringLiteral(" is in use and cannot be replaced")));
        }
        if (!QFile::rename(temp, target)) {
            // A previous file that was moved aside gets its name back before the error is raised,
            // so the failure does not leave the user without a database.
            QFile::rename(bak, target);
            raiseError(target);
        }
        // The box follows the restored file, whose name may differ from the one shown before.
        SetServerName(target);
        OutputMessage((ru ? QStringLiteral("База восстановлена ") : QStringLiteral("Database restored ")) + target);
    } catch (const EVeltraError &e) {
        if (!temp.isEmpty())
            QFile::remove(temp);
        OutputMessage((ru ? QStringLiteral("Ошибка при восстановлении ") : QStringLiteral("Database restore error ")) + e.message());
    }
}

// ---- Oracle frame

TFrameSDORALogin::TFrameSDORALogin(QWidget *Owner) : TFrameLogin(Owner, QStringLiteral("FrameSDORALogin"))
{
    const bool ru = m_russian;
    lblUserName = new QLabel(ru ? QStringLiteral("Владелец контура") : QStringLiteral("Owner"), this);
    edUserName = new QLineEdit(this);
    lblPassword = new QLabel(ru ? QStringLiteral("Пароль") : QStringLiteral("Password"), this);
    edPassword = new QLineEdit(this);
    edPassword->setEchoMode(QLineEdit::Password);
    lblServerName = new QLabel(ru ? QStringLiteral("Сервер") : QStringLiteral("Server"), this);
    edServerName = new QComboBox(this);
    edServerName->setEditable(true);
    auto *lay = new QGridLayout(this);
    lay->addWidget(lblUserName, 0, 0);
    lay->addWidget(edUserName, 0, 1);
    lay->addWidget(lblPassword, 1, 0);
    lay->addWidget(edPassword, 1, 1);
    lay->addWidget(lblServerName, 2, 0);
    lay->addWidget(edServerName, 2, 1);
    lay->setRowStretch(3, 1);
    lblUserName->setBuddy(edUserName);
    lblPassword->setBuddy(edPassword);
    lblServerName->setBuddy(edServerName);
    // The ini values are starting points: LoadSettings puts the remembered user and server over
    // them, while the password comes from here or from the user's typing.
    const TIniFile ini(FrameworkExeIni());
    edUserName->setText(ini.ReadString(QStringLiteral("ORA"), QStringLiteral("UserName")));
    // A password kept in the ini file is still honoured, with a warning: it belongs nowhere on disk.
    const QString pass = ini.ReadString(QStringLiteral("ORA"), QStringLiteral("Password"));
    if (!pass.isEmpty()) {
        edPassword->setText(pass);
        qCWarning(lcLogin, "The Oracle password is kept in clear in %s; remove it from there.", qPrintable(ini.FileName()));
    }
    edServerName->setCurrentText(ini.ReadString(QStringLiteral("ORA"), QStringLiteral("ServerName")));
}

TDMObjectFactory *TFrameSDORALogin::GetObjectFactory() const { return TSDOraObjectFactory::Instance(); }

void TFrameSDORALogin::LoadSettings()
{
    auto s = OpenUserSettings();
    // The present text is the default, so the ini file's user name survives until one has been
    // saved. loadCombo treats the server the same way.
    edUserName->setText(ReadScrambled(*s, StorageKey() + QStringLiteral("/edUserName.Text"), edUserName->text()));
    loadCombo(QStringLiteral("edServerName"), edServerName);
}

void TFrameSDORALogin::SaveSettings()
{
    // The password is never stored.
    auto s = OpenUserSettings();
    WriteScrambled(*s, StorageKey() + QStringLiteral("/edUserName.Text"), edUserName->text());
    // Trimmed as in Connect, so stray spaces do not make a second entry for one server. It has to
    // come before saveCombo, which stores the list as it stands.
    addRecent(edServerName, edServerName->currentText().trimmed());
    saveCombo(QStringLiteral("edServerName"), edServerName);
}

void TFrameSDORALogin::Connect(TDMSession *Session)
{
    TLoginSqlSdOraConnect::Connect(Session, edUserName->text(), edServerName->currentText().trimmed(), edPassword->text());
}

// ---- connectors

QStringList TLoginSqlSdIBConnect::Params(const QString &User, const QString &Server, const QString &Password)
{
    // Builds the session's settings as "NAME=value" lines. Server "srv:base" adds a fifth line,
    // "REMOTE DATABASE=srv:base"; an empty server adds none.
    QStringList p = {QStringLiteral("SQL Dialect=3"), QStringLiteral("LOCAL CHARSET=WIN1251"),
                     QStringLiteral("USER NAME=") + User, QStringLiteral("PASSWORD=") + Password};
    if (!Server.isEmpty())
        p << QStringLiteral("REMOTE DATABASE=") + Server;
    return p;
}

// Opens the session with the given account and database. The session must exist and be a
// TSDIBSession, checked by its Qt class name; anything else raises an error before the session is
// touched.
void TLoginSqlSdIBConnect::Connect(TDMSession *Session, const QString &User, const QString &Server, const QString &Password)
{
    if (!Session || !Session->inherits("TSDIBSession"))
        raiseError(QStringLiteral("TLoginSqlSdIBConnect.Connect. Session id not TSDIBSession"));
    // An earlier connection is closed before its parameters are replaced, so the new ones apply to
    // a fresh connection.
    Session->Disconnect();
    Session->Params = Params(User, Server, Password);
    try {
        Session->Connect();
    } catch (const EAbort &) {
        // EAbort goes on to the caller without reaching the error handler. Its clause has to stand
        // before the general one, which would otherwise take it.
        throw;
    } catch (...) {
        // Every other exception, whatever its type, is handed over as a pointer;
        // std::current_exception has something to return only inside a handler.
        ShowSDIBError(std::current_exception());
    }
}

// Unlike the Firebird list, this one carries no dialect or character set. The server line is again
// left out when empty.
QStringList TLoginSqlSdOraConnect::Params(const QString &User, const QString &Server, const QString &Password)
{
    QStringList p = {QStringLiteral("USER NAME=") + User, QStringLiteral("PASSWORD=") + Password};
    if (!Server.isEmpty())
        p << QStringLiteral("REMOTE DATABASE=") + Server;
    return p;
}

// Follows the same order as the Firebird connector: check the session's class, disconnect, set the
// parameters, connect. EAbort passes through, and other failures go to the Oracle error handler.
void TLoginSqlSdOraConnect::Connect(TDMSession *Session, const QString &User, const QString &Server, const QString &Password)
{
    if (!Session || !Session->inherits("TSDOraSession"))
        raiseError(QStringLiteral("TLoginSqlSdOraConnect.Connect. Session id not TSDORASession"));
    Session->Disconnect();
    Session->Params = Params(User, Server, Password);
    try {
        Session->Connect();
    } catch (const EAbort &) {
        throw;
    } catch (...) {
        ShowSDORAError(std::current_exception());
    }
}
