/*
 * Logs a user in, through the window or unattended from the program's ini file. The window hosts
 * one login frame at a time, picked by the database kind; that frame supplies the object factory
 * and connects the sessions, while the window supplies the user name and password. RunLogin
 * chooses the way, and both ways end in DoLogin, which sets up the user's session and the service
 * session. The user name and the position of the database kind are kept in the user settings
 * between runs.
 */
#include "form_internal_login.h"
#include "fw_dm_object.h"
#include "fw_ui_settings.h"
#include "login_frames.h"
#include "shell_first_start.h"
#include "shell_init.h"
#include "shell_login.h"
#include "shell_settings.h"
#include "sys_rights.h"
#include "sys_user_group.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QVBoxLayout>
#include <memory>

namespace {
QString storageKey() { return RegistryKey(QStringLiteral("ROOT\\TFormInternalLogin")); }
} // namespace

// Returns a reference to one function object, so assigning to the result replaces the modal call
// for later logins too. LoginCancelledExit works the same way.
std::function<int(TFormInternalLogin *)> &LoginWindowExec()
{
    static std::function<int(TFormInternalLogin *)> exec = [](TFormInternalLogin *w) { return w->exec(); };
    return exec;
}

std::function<void()> &LoginCancelledExit()
{
    static std::function<void()> f = [] { std::exit(0); };
    return f;
}

// The locale is read first because the captions below depend on m_russian. CreateLogins comes
// after the widgets and connections, since it fills the fields, makes the first frame inside
// ServerLoginPanel and switches btnOK.
TFormInternalLogin::TFormInternalLogin(QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("FormInternalLogin"));
    setWindowTitle(QStringLiteral("АСУ Велтра"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    // FormCreate: the language of Settings.ini.
    const int locale = ReadMainSettings(UserFilePath(QStringLiteral("Settings.ini"))).Locale;
    m_russian = IsRussianLocale(locale);
    m_title = ApplicationTitle(locale);

    auto *picture = new QLabel(this);
    picture->setFixedWidth(120);
    picture->setAlignment(Qt::AlignCenter);
    picture->setText(QStringLiteral("<div style='font-size:26pt;color:#2d5f8b;font-weight:bold'>V</div>"
                                    "<div style='color:#2d5f8b'>Veltra</div>"));
    picture->setStyleSheet(QStringLiteral("background:#d9e8f0;border-radius:6px;"));

    lblUserName = new QLabel(m_russian ? QStringLiteral("Пользователь") : QStringLiteral("User"), this);
    GUserName = new QLineEdit(this);
    GUserName->setObjectName(QStringLiteral("GUserName"));
    lblPassword = new QLabel(m_russian ? QStringLiteral("Пароль") : QStringLiteral("Password"), this);
    GUserPassword = new QLineEdit(this);
    GUserPassword->setObjectName(QStringLiteral("GUserPassword"));
    GUserPassword->setEchoMode(QLineEdit::Password);
    lblFactoryType = new QLabel(m_russian ? QStringLiteral("Тип базы") : QStringLiteral("Database type"), this);
    lblFactoryType->hide();
    cbFactoryType = new QComboBox(this);
    cbFactoryType->setObjectName(QStringLiteral("cbFactoryType"));
    // Labels tied to their fields: the keyboard and screen readers know what a field is.
    lblUserName->setBuddy(GUserName);
    lblPassword->setBuddy(GUserPassword);
    lblFactoryType->setBuddy(cbFactoryType);
    cbFactoryType->setAccessibleName(lblFactoryType->text());

    ServerLoginPanel = new QWidget(this);
    ServerLoginPanel->setObjectName(QStringLiteral("ServerLoginPanel"));
    auto *panelLay = new QVBoxLayout(ServerLoginPanel);
    panelLay->setContentsMargins(0, 0, 0, 0);
    PanelInfo = new QWidget(this);
    PanelInfo->setObjectName(QStringLiteral("PanelInfo"));
    lbMainInfo = new QLabel(PanelInfo);
    lbMainInfo->setWordWrap(true);
    QFont bold = lbMainInfo->font();
    bold.setBold(true);
    lbMainInfo->setFont(bold);
    lbMainInfo->setText(m_russian ? QStringLiteral("Специальная компьютерная система «Велтра» для работы с фискальным "
                                                   "регистратором \"Меркурий-Epson 03ФБ\". Версия программы 3.2.5.700")
                                  : QString());
    (new QVBoxLayout(PanelInfo))->addWidget(lbMainInfo);
    PanelInfo->hide();

    lblVersion = new QLabel(this);
    lbProgress = new QLabel(QStringLiteral("Инициализация..."), this);
    lbProgress->hide();
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->hide();
    btMore = new QPushButton(m_russian ? QStringLiteral("Настройки") : QStringLiteral("Settings"), this);
    btMore->hide();
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    // Stays disabled until cbFactoryTypeChange has a frame to log in through.
    btnOK->setEnabled(false);
    btnCancel = new QPushButton(m_russian ? QStringLiteral("Отмена") : QStringLiteral("Cancel"), this);

    auto *fields = new QGridLayout;
    fields->addWidget(lblUserName, 0, 0);
    fields->addWidget(GUserName, 0, 1);
    fields->addWidget(lblPassword, 1, 0);
    fields->addWidget(GUserPassword, 1, 1);
    fields->addWidget(lblFactoryType, 2, 0);
    fields->addWidget(cbFactoryType, 2, 1);
    auto *right = new QVBoxLayout;
    right->addLayout(fields);
    right->addWidget(ServerLoginPanel, 1);
    right->addWidget(PanelInfo, 1);
    auto *top = new QHBoxLayout;
    top->addWidget(picture);
    top->addLayout(right, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(lblVersion);
    bottom->addWidget(lbProgress);
    bottom->addWidget(ProgressBar1, 1);
    bottom->addStretch();
    bottom->addWidget(btMore);
    bottom->addWidget(btnOK);
    bottom->addWidget(btnCancel);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(top, 1);
    lay->addLayout(bottom);
    // The design size at least; more when a larger font needs it.
    lay->setSizeConstraint(QLayout::SetMinimumSize);
    setMinimumSize(524, 304);

    connect(cbFactoryType, &QComboBox::currentIndexChanged, this, &TFormInternalLogin::cbFactoryTypeChange);
    connect(btnOK, &QPushButton::clicked, this, &TFormInternalLogin::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btMore, &QPushButton::clicked, this, &TFormInternalLogin::btMoreClick);
    CreateLogins();
    resize(sizeHint().expandedTo(minimumSize()));
    // The size has to be settled before this, as rect() is half of the sum. On a 1920 x 1080
    // screen a 524 x 304 window goes to 959 - 261 = 698 and 539 - 151 = 388.
    if (QScreen *s = QGuiApplication::primaryScreen())
        move(s->geometry().center() - rect().center());
}

TFormInternalLogin::~TFormInternalLogin()
{
    saveProperties();
}

// Runs from the destructor, so the name is kept after a refused or cancelled login too, provided
// the window is destroyed. The password is not among the stored values. The kind is stored as a
// position in the list of frames, so reordering that list changes what a stored number means.
void TFormInternalLogin::saveProperties()
{
    auto s = OpenUserSettings();
    WriteScrambled(*s, storageKey() + QStringLiteral("/GUserName.Text"), GUserName->text());
    WriteScrambled(*s, storageKey() + QStringLiteral("/cbFactoryType.ItemIndex"), QString::number(cbFactoryType->currentIndex()));
}

// Needs no window. Text that is not a number, or a position outside the list, falls back to the
// first frame: with three frames both "abc" and "5" give frame 0. An empty list gives an empty
// string.
QString TFormInternalLogin::SavedFactoryType()
{
    auto s = OpenUserSettings();
    bool ok = false;
    const int index = ReadScrambled(*s, storageKey() + QStringLiteral("/cbFactoryType.ItemIndex"), QStringLiteral("0")).toInt(&ok);
    const int i = ok && index >= 0 && index < LoginFrames().size() ? index : 0;
    return LoginFrames().isEmpty() ? QString() : LoginFrames()[i].FactoryType;
}

// Writes the same key as saveProperties. A window that is already open writes its own field there
// when it is destroyed, so it has to take the new name over through ReloadSettings first.
void TFormInternalLogin::RememberUserName(const QString &Name)
{
    WriteScrambled(*OpenUserSettings(), storageKey() + QStringLiteral("/GUserName.Text"), Name);
}

void TFormInternalLogin::CreateLogins()
{
    // Filling the box changes its index several times; unblocked, that could build and delete
    // frames on the way. The block lasts to the end of the method, which is why
    // cbFactoryTypeChange is called by hand below.
    const QSignalBlocker block(cbFactoryType);
    cbFactoryType->clear();
    // The server's name for the user; the kind of login stays the item's data.
    const QMap<QString, QString> shown{{QStringLiteral("INTERBASE"), QStringLiteral("Firebird")},
                                       {QStringLiteral("ORACLE"), QStringLiteral("Oracle")},
                                       {QStringLiteral("MSSQL"), QStringLiteral("Microsoft SQL Server")}};
    // The lookup is done in upper case, so "Interbase" is shown as Firebird; a kind without an
    // entry is shown under its own name. The item's data keeps the original spelling, and
    // SelectFactoryType searches that.
    for (const TLoginFrameClass &c : LoginFrames())
        cbFactoryType->addItem(shown.value(c.FactoryType.toUpper(), c.FactoryType), c.FactoryType);
    cbFactoryType->setCurrentIndex(cbFactoryType->count() > 0 ? 0 : -1);
    auto s = OpenUserSettings();
    GUserName->setText(ReadScrambled(*s, storageKey() + QStringLiteral("/GUserName.Text"), GUserName->text()));
    const int index = ReadScrambled(*s, storageKey() + QStringLiteral("/cbFactoryType.ItemIndex"), QStringLiteral("0")).toInt();
    if (index >= 0 && index < cbFactoryType->count())
        cbFactoryType->setCurrentIndex(index);
    cbFactoryTypeChange();
    if (!TVeltraInit::GetProgramVersion().isEmpty()) {
        setWindowTitle(m_title);
        lblVersion->setText((m_russian ? QStringLiteral("Версия ") : QStringLiteral("Version ")) + TVeltraInit::GetProgramVersion());
    }
}

// A value that is not stored leaves the field as it is, since the present text is passed as the
// default.
void TFormInternalLogin::ReloadSettings()
{
    GUserName->setText(ReadScrambled(*OpenUserSettings(), storageKey() + QStringLiteral("/GUserName.Text"), GUserName->text()));
    if (m_frame)
        m_frame->LoadSettings();
}

// Brings the frame in line with the selected kind. It can be called repeatedly: with the index
// unchanged it keeps the frame, and with it whatever the user has typed there.
void TFormInternalLogin::cbFactoryTypeChange()
{
    const int i = cbFactoryType->currentIndex();
    if (i < 0 || i >= LoginFrames().size()) {
        btnOK->setEnabled(false);
        return;
    }
    if (m_frame && m_frameIndex == i) {
        btnOK->setEnabled(true);
        return;
    }
    if (m_frame) {
        // The old frame stores its fields before it goes, so switching to another kind and back
        // brings them up again.
        m_frame->SaveSettings();
        delete m_frame;
    }
    m_frame = LoginFrames()[i].Make(ServerLoginPanel);
    ServerLoginPanel->layout()->addWidget(m_frame);
    m_frame->LoadSettings();
    m_frameIndex = i;
    btnOK->setEnabled(true);
}

// The search ignores case. The direct call is for the case where the index doesn't change and the
// box sends no signal; after a real change it finds the frame in place and does nothing more.
bool TFormInternalLogin::SelectFactoryType(const QString &Type)
{
    const int i = cbFactoryType->findData(Type, Qt::UserRole, Qt::MatchFixedString);
    if (i < 0)
        return false;
    cbFactoryType->setCurrentIndex(i);
    cbFactoryTypeChange();
    return true;
}

void TFormInternalLogin::AutoFillLogin(const QString &Type, const QString &User, const QString &Password)
{
    SelectFactoryType(Type);
    GUserName->setText(User);
    GUserPassword->setText(Password);
    DoLogin(User, Password);
}

// Connects both sessions before the user is checked, so a database that can't be reached fails
// while the two pointers still own them. The first session goes to CheckLogin with the user; the
// second becomes the service session once the check has passed. If the check raises, the second is
// freed here and the frame's settings are not stored.
void TFormInternalLogin::DoLogin(const QString &UserName, const QString &Password)
{
    if (!m_frame)
        raiseError(QStringLiteral("TFormInternalLogin.DoLogin: no login frame"));
    TDMObjectFactory *factory = m_frame->GetObjectFactory();
    std::unique_ptr<TDMSession> first(factory->CreateSession());
    std::unique_ptr<TDMSession> second(factory->CreateSession());
    m_frame->Connect(first.get());
    m_frame->Connect(second.get());
    // The login core frees a refused session itself.
    CheckLogin(first.release(), UserName, factory, Password);
    SetServiceSession(second.release());
    m_frame->SaveSettings();
    // Sets the result without closing anything: an unattended login has no modal loop to end, and
    // btnOKClick calls accept itself.
    setResult(QDialog::Accepted);
}

// A refused login leaves the window open for another try, with the name kept and the password
// cleared.
void TFormInternalLogin::btnOKClick()
{
    try {
        DoLogin(GUserName->text(), GUserPassword->text());
        accept();
    } catch (const EAbort &) {
        // The error window has spoken already.
    } catch (const EVeltraError &e) {
        Ui().message(e.message(), UiMessageKind::Error);
        GUserPassword->clear();
        GUserPassword->setFocus();
    }
}

// The two panels share one place, so one is shown exactly when the other is hidden. The button
// names the panel the next click leads to.
void TFormInternalLogin::btMoreClick()
{
    PanelInfo->setVisible(!PanelInfo->isVisible());
    ServerLoginPanel->setVisible(!PanelInfo->isVisible());
    btMore->setText(PanelInfo->isVisible() ? (m_russian ? QStringLiteral("Настройки") : QStringLiteral("Settings"))
                                           : (m_russian ? QStringLiteral("<<Назад") : QStringLiteral("<<Back")));
}

void TFormInternalLogin::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    // Where the user has to type first: a database that is not there yet (the
    // first start chose an existing one), else the name, else the password.
    auto *ib = dynamic_cast<TFrameSDIBLogin *>(m_frame);
    if (ib && ServerLoginPanel->isVisible() && DatabaseMissing(ib->ServerName())) {
        ib->edServerName->setFocus();
        ib->edServerName->lineEdit()->selectAll();
    } else {
        (GUserName->text().isEmpty() ? GUserName : GUserPassword)->setFocus();
    }
    // CreateLogins puts this title in place only when the program version is known; here it is set
    // in either case.
    setWindowTitle(m_title);
    btMore->setText(PanelInfo->isVisible() ? (m_russian ? QStringLiteral("Настройки") : QStringLiteral("Settings"))
                                           : (m_russian ? QStringLiteral("<<Назад") : QStringLiteral("<<Back")));
}

// The frame's settings are stored first because the cancel handler ends the process by default and
// does not return. Cancelling while a user is already logged in just closes the window.
void TFormInternalLogin::done(int Result)
{
    if (m_frame)
        m_frame->SaveSettings();
    QDialog::done(Result);
    if (Result != QDialog::Accepted && !LoginContext().User)
        LoginCancelledExit()();
}

namespace {
TFormInternalLogin *g_autoWindow = nullptr;

// Uses the unattended login when it is enabled and its kind has a frame, otherwise shows the
// window. A failed unattended login is not caught here: the error goes on to the caller of
// RunLogin.
bool loginWith(TFormInternalLogin *w, const TAutoLogin &a)
{
    if (a.Enable && w->cbFactoryType->findData(a.Type, Qt::UserRole, Qt::MatchFixedString) >= 0) {
        w->AutoFillLogin(a.Type, a.GUser, a.GPassWord);
        return true;
    }
    return LoginWindowExec()(w) == QDialog::Accepted;
}
} // namespace

TFormInternalLogin *AutoLoginWindow() { return g_autoWindow; }

bool RunLogin(TFormInternalLogin *LoginWindow)
{
    // The passwords in the ini file are handled before the section is read, so ReadAutoLogin sees
    // the file as this call leaves it.
    ProtectIniPasswords(TVeltraInit::ExeIniPath());
    const TAutoLogin a = ReadAutoLogin(TVeltraInit::ExeIniPath());
    if (LoginWindow)
        return loginWith(LoginWindow, a);
    if (a.Enable) {
        // Made at the first unattended login and used again by later ones. The window made below
        // for a normal login is destroyed on return, which also stores the user name.
        if (!g_autoWindow)
            g_autoWindow = new TFormInternalLogin(nullptr);
        return loginWith(g_autoWindow, a);
    }
    std::unique_ptr<TFormInternalLogin> w(new TFormInternalLogin(nullptr));
    return LoginWindowExec()(w.get()) == QDialog::Accepted;
}
