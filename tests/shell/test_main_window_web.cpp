// What the main window says to and hears from the outside: the message board
// and the news pane against web servers on this machine, the messages between
// users, the fiscal register's check against a register server on this
// machine, the second database of mssql.bin, the report updates.
#include "../docflow/local_peer.h"
#include "error_of.h"
#include "grid_view.h"
#include "form_class_browser.h"
#include "form_services_ui.h"
#include "fw_pd_list_dataset.h"
#include "shell_init.h"
#include "flow_service.h"
#include "form_veltra_message.h"
#include "form_web_message.h"
#include "forms_register.h"
#include "fw_bin.h"
#include "fw_main_session.h"
#include "fw_sd_session.h"
#include "fw_ui_settings.h"
#include "login_frames.h"
#include "main_form.h"
#include "modal_driver.h"
#include "qdl_controls.h"
#include "refbooks_constants.h"
#include "refbooks_ui_register.h"
#include "shell_fiscal_check.h"
#include "shell_first_start.h"
#include "shell_fixture.h"
#include "shell_login.h"
#include "shell_updates.h"
#include "sprstd_pd_veltra_message.h"
#include "sys_constants.h"
#include "sys_functions.h"
#include "sys_register.h"
#include "sys_rights.h"
#include "sys_user_group.h"
#include "ui_service.h"
#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMutex>
#include <QPushButton>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QtEndian>
#include <gtest/gtest.h>
#include <memory>

using namespace shellfx;
using flowfx::LocalPeer;

namespace {

// Opens a second session on the offered database, apart from the MainSession() the window works
// with. The caller owns it. A helper that writes through it must commit before it disconnects, or
// the window's own session would not see the rows.
std::unique_ptr<TSDSession> sideSession()
{
    return std::unique_ptr<TSDSession>(OpenFirebirdSession(TFrameSDIBLogin::OfferedDatabase(), ReadDbAccount()));
}

// Stores a common constant through a session of its own, so it works before the login and after
// logout() too. The list is built on the raw session pointer and is declared after the session, so
// it is destroyed first. An empty Value is how the tests undo a setting.
void setCommon(const QString &Code, const QString &Value)
{
    auto s = sideSession();
    std::unique_ptr<TpdConstantsList> c(TpdConstantsList::CreateCommon(s.get()));
    c->SetValue(Code, Value, 0, 0);
    s->Commit();
    s->Disconnect();
}

// Writes the login straight into the user's row by SQL. The placeholders are positional, so the
// values must be bound as login, password, group_id. Empty strings take the login away again.
void setServerLogin(qint64 User, const QString &Login, const QString &Password)
{
    auto s = sideSession();
    QSqlQuery q(s->DataConnection());
    q.prepare(QStringLiteral("update user_groups set server_login = ?, server_pass = ? where group_id = ?"));
    q.addBindValue(Login);
    q.addBindValue(Password);
    q.addBindValue(User);
    q.exec();
    s->Commit();
    s->Disconnect();
}

// Types Text as keys carrying their letters (Cyrillic ones included).
void typeText(QWidget *W, const QString &Text)
{
    // The key code comes from the upper-case letter while the event's text keeps the letter as
    // given: "a" is sent as Key_A with the text "a". Input widgets insert the text, which is why
    // letters without a Qt key constant arrive as well.
    for (const QChar c : Text)
        QTest::sendKeyEvent(QTest::Click, W, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
}

// Deferred deletes are sent explicitly because processEvents() alone does not deliver them when no
// event loop is running. Without the first call, closed windows could outlive the session they
// use.
void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// A web server on this machine: every request is noted, HEAD answers 200, a
// GET the page of its path, a POST the SOAP answer.
struct WebServer
{
    // The path is the second word of the request line and so includes the query, for example
    // "/three?x=1&autolognm=org%207".
    struct Request
    {
        QByteArray method, path, body;
    };
    // Held by the handler while it notes a request and picks the body, and by a test when it reads
    // the list or swaps soapAnswer between cases.
    QMutex lock;
    QList<Request> seen;
    // Keyed by path and query exactly as they stand on the request line. Tests insert the pages
    // before the window starts and do not change them afterwards.
    QHash<QByteArray, QByteArray> pages;
    // The body of a POST reply, whatever the path.
    QByteArray soapAnswer;
    // Declared last and therefore destroyed first, while the lock, the list and the pages that its
    // handler reaches through this still exist.
    std::unique_ptr<LocalPeer> peer;

    WebServer()
    {
        // Serves one request per connection: request line, headers, body, then a reply that
        // announces the close. The handler captures this, so the server object must stay where it
        // was built.
        peer = std::make_unique<LocalPeer>([this](QTcpSocket &S) {
            Request r;
            // value() yields an empty array for a missing word, so a cut-off request line gives an
            // empty method or path instead of an access out of range.
            const QList<QByteArray> first = LocalPeer::readLine(S).trimmed().split(' ');
            r.method = first.value(0);
            r.path = first.value(1);
            qsizetype length = 0;
            // Ends at the blank line after the headers, or when readLine returns nothing. Header
            // names are compared in lower case; the 15 skipped characters are "content-length:"
            // itself, so "Content-Length: 42" leaves 42. Without that header the length stays 0
            // and no body is read.
            for (QByteArray line = LocalPeer::readLine(S); !line.isEmpty() && line != "\r\n"; line = LocalPeer::readLine(S))
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            // The body may come in several pieces, and part of it may already be buffered from
            // reading the headers, so bytesAvailable() is asked before waiting. Three seconds
            // without new data end the loop with what has arrived.
            while (r.body.size() < length && (S.bytesAvailable() || S.waitForReadyRead(3000)))
                r.body += S.read(length - r.body.size());
            QByteArray body;
            {
                // The request is noted before the reply goes out, so a client that has its answer
                // can rely on finding its request in the list.
                QMutexLocker l(&lock);
                seen << r;
                body = r.method == "POST" ? soapAnswer : pages.value(r.path);
            }
            // Only a GET can miss. A HEAD for "/two" answers 200 in the news test although a GET
            // of it would answer 404, so a reachability check by HEAD does not need a page.
            const bool found = r.method != "GET" || pages.contains(r.path);
            QByteArray reply = "HTTP/1.1 " + QByteArray(found ? "200 OK" : "404 Not Found")
                               + "\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\nContent-Length: "
                               + QByteArray::number(r.method == "HEAD" ? 0 : body.size()) + "\r\n\r\n";
            if (r.method != "HEAD")
                reply += body;
            LocalPeer::send(S, reply);
        });
    }
    // The path goes in last, so a percent sign inside it is not taken for a placeholder. It must
    // begin with a slash, as nothing is put between port and path.
    QString url(const QString &Path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(peer->port()).arg(Path); }
    // Returns a copy made under the lock, so the caller can walk through it while further requests
    // are being noted.
    QList<Request> requests()
    {
        QMutexLocker l(&lock);
        return seen;
    }
    int count(const QByteArray &Method)
    {
        int n = 0;
        for (const Request &r : requests())
            n += r.method == Method;
        return n;
    }
};

// Escapes the inner XML so that it travels as plain text inside GetDataResult: "<board/>" becomes
// "&lt;board/&gt;". The reader has to take the text out of the envelope and parse it as a second
// document.
QByteArray getDataAnswer(const QString &Result)
{
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
                           "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
                           "<GetDataResponse xmlns=\"http://tempuri.org/\"><GetDataResult>")
            + Result.toHtmlEscaped() + QStringLiteral("</GetDataResult><transactNum>0</transactNum></GetDataResponse>"
                                                      "</soap:Body></soap:Envelope>"))
        .toUtf8();
}

// Addresses the program hands to the user's browser.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // Qt keeps one handler per scheme for the whole process and calls the slot by its name, so
    // "open" must remain a slot taking a QUrl.
    UrlCatcher()
    {
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
    }
    // Qt holds only a pointer to the handler object; left registered, it would dangle once the
    // catcher is gone.
    ~UrlCatcher() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    }
    QStringList opened;
public slots:
    void open(const QUrl &Url) { opened << Url.toString(); }
};

// Common frame of the tests: SetUp prepares the administrator's login, a test opens the window
// with start(), and TearDown closes it. The installation is shared between tests, so a test that
// changes files or rows puts them back itself, mostly through a small local struct whose
// destructor also runs when an ASSERT leaves early.
class MainWindowWebTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sharedInstallation();
        // Static, because the form registers belong to the process while SetUp runs once for each
        // test.
        static bool registered = false;
        if (!registered) {
            registered = true;
            registerFormsModule();
            registerFormsUiModule();
            registerRefbooksUiModule();
            registerShellWindows();
        }
        autologin(kAdmin, kAdminPassword);
    }
    // The order matters: child windows close first, their deferred deletes are delivered, then the
    // main window goes, and only then the session ends. A test may already have reset the window
    // and logged out itself, so w can be null here and logout() can run a second time.
    void TearDown() override
    {
        if (w) {
            w->MdiArea->closeAllSubWindows();
            settle();
            w.reset();
        }
        logout();
        QFile::remove(sharedInstallation().exeIni());
    }
    // Assigning builds the new window before the old one is destroyed, so a test that starts twice
    // must reset w and call logout() first. A failing FormCreate is recorded but does not stop the
    // test.
    TMainForm &start()
    {
        w = std::make_unique<TMainForm>();
        EXPECT_TRUE(w->FormCreate());
        w->resize(1200, 760);
        w->show();
        settle();
        return *w;
    }
    // Belongs to the fixture and so outlives the locals of the test body: servers and catchers are
    // gone by the time TearDown closes the window.
    std::unique_ptr<TMainForm> w;
};

} // namespace

// The board is asked once a run, and only for a user with a login on the
// service; a message in the answer scrolls in the board's window, an answer
// with the error code -1 shows nothing.
TEST_F(MainWindowWebTest, MessageBoardIsAskedOnceForAUserWithAServerLogin)
{
    WebServer board;
    // Must be stored before start(), and the port is known only once the server is running.
    setCommon(QStringLiteral("VELTRA_URL"), board.url(QStringLiteral("/ServiceXmlData.asmx")));
    struct Reset
    {
        ~Reset()
        {
            setCommon(QStringLiteral("VELTRA_URL"), QString());
            setServerLogin(kFirstAdministratorID, QString(), QString());
        }
    } reset;
    ScriptedUi ui;
    // The first case stores a password but no login, which must keep the window from asking at
    // all. The second is asked and answered, yet its code -1 keeps the strip hidden. The third has
    // code 0, and its text is shown.
    const struct
    {
        const char *what, *login, *answer;
        bool asked, shown;
    } cases[] = {
        {"no server login", "", "<board/>", false, false},
        {"an error -1", "org7", "<error><message text=\"нет новостей\" code=\"-1\"/></error>", true, false},
        {"a message", "org7", "<error><message text=\"Сервис обновлён\" code=\"0\"/></error>", true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        setServerLogin(kFirstAdministratorID, QString::fromUtf8(c.login), QStringLiteral("pw-7"));
        {
            // Emptying the list makes each case count its own requests from zero.
            QMutexLocker l(&board.lock);
            board.seen.clear();
            board.soapAnswer = getDataAnswer(QString::fromUtf8(c.answer));
        }
        start();
        // Cuts the interval to 20 ms so that the timer fires within the test.
        w->TimerMessage->setInterval(20);
        w->TimerMessage->start();
        // A fixed wait is needed besides the polling below: a count of 0 would match at once. In
        // 300 ms a 20 ms timer can fire some fifteen times, which gives an unwanted or second
        // request time to show up.
        QTest::qWait(300);
        QTRY_COMPARE(board.count("POST"), c.asked ? 1 : 0);
        if (c.asked) {
            // last() has an element here, because a failed QTRY_COMPARE above would have left the
            // test.
            const QByteArray body = board.requests().last().body;
            EXPECT_TRUE(body.contains("<dataType>GetBoard</dataType>"));
            EXPECT_TRUE(body.contains("<login>org7</login>"));
            EXPECT_FALSE(w->TimerMessage->isActive()) << "asked once";
        } else {
            EXPECT_TRUE(w->TimerMessage->isActive()) << "tried again later";
        }
        EXPECT_EQ(w->WebMessage->isVisible(), c.shown);
        if (c.shown) {
            EXPECT_EQ(w->WebMessage->Text(), QStringLiteral("Сервис обновлён"));
            // The strip lies over the top right of the window area, never over
            // the tree or the bars, also once the main window is made wider.
            for (int width : {0, 1500}) {
                // Width 0 stands for the size start() gave, 1500 for the widened window.
                if (width)
                    w->resize(width, w->height());
                settle();
                // Maps the window area into the main window's coordinates, the ones the strip's
                // geometry is compared in.
                const QRect area(w->MdiArea->mapTo(w.get(), QPoint(0, 0)), w->MdiArea->size());
                EXPECT_TRUE(area.contains(w->WebMessage->geometry()))
                    << width << ": " << w->WebMessage->x() << "," << w->WebMessage->y();
                // Together with the containment check this leaves a band of 20 pixels for the
                // right edge: with area.right() at 1199 it must lie between 1180 and 1199.
                EXPECT_GT(w->WebMessage->geometry().right(), area.right() - 20);
            }
            // The line scrolls in from the right.
            QTest::qWait(1500);
            // The pictures are for looking at and nothing is checked against them. mkpath also
            // succeeds when the folder exists.
            QDir().mkpath(QStringLiteral("looks"));
            w->WebMessage->grab().save(QStringLiteral("looks/message_board.png"));
            w->grab().save(QStringLiteral("looks/main_window_message_board.png"));
        }
        w.reset();
        logout();
    }
}

// The news tabs of settings.xml: the first address is tried, each tab shows
// its page, an auto-login tab adds the user's login and never his password,
// a link to another site opens in the browser window; without a reachable
// first address the built-in page shows.
TEST_F(MainWindowWebTest, NewsPaneShowsItsTabsAndSendsForeignLinksToTheBrowser)
{
    WebServer news;
    news.pages.insert("/one", "<html><body><p>Первая новость</p><a href=\"http://example.invalid/x\">дальше</a></body></html>");
    // The key spells out the address the program has to build: the login "org 7" percent-encoded,
    // and joined with an ampersand because the tab's address already has a query. Any other form
    // would get a 404 and the page's text would not appear.
    news.pages.insert("/three?x=1&autolognm=org%207", "<html><body>Кабинет</body></html>");
    setServerLogin(kFirstAdministratorID, QStringLiteral("org 7"), QStringLiteral("secret-pw"));
    TempProgram &f = sharedInstallation();
    // Read before writeSettings replaces the file, so that Reset can put the same bytes back.
    const QByteArray shipped = [&] {
        QFile in(f.path(QStringLiteral("settings.bin")));
        in.open(QIODevice::ReadOnly);
        return in.readAll();
    }();
    struct Reset
    {
        TempProgram &f;
        QByteArray bin;
        ~Reset()
        {
            f.write(QStringLiteral("settings.bin"), bin);
            setServerLogin(kFirstAdministratorID, QString(), QString());
        }
    } reset{f, shipped};
    // Builds a new store with this single entry and saves it over settings.bin, so until Reset
    // runs the file holds the test's settings alone.
    auto writeSettings = [&](const QString &Xml) {
        TVeltraBin store;
        store.AddEntry(QStringLiteral("settings.xml"), Xml.toUtf8());
        store.SaveToFile(f.path(QStringLiteral("settings.bin")));
    };
    writeSettings(QStringLiteral("<root><news><url caption=\"Новости\">%1</url><url caption=\"Вторая\">%2</url>"
                                 "<url caption=\"Кабинет\" autolog=\"true\">%3</url></news></root>")
                      .arg(news.url(QStringLiteral("/one")), news.url(QStringLiteral("/two")),
                           news.url(QStringLiteral("/three?x=1")).toHtmlEscaped()));
    ScriptedUi ui;
    UrlCatcher browser;
    start();
    // An ASSERT, since the lines below use the tab with index 2.
    ASSERT_EQ(w->pcWeb->count(), 3);
    EXPECT_EQ(w->pcWeb->tabText(2), QStringLiteral("Кабинет"));
    // The page arrives over the network after start() has returned, hence the polling.
    QTRY_VERIFY(w->pcWeb->WebBrowserNews->toPlainText().contains(QStringLiteral("Первая новость")));
    // A link to another site leaves the pane for the browser window.
    EXPECT_FALSE(w->WebBrowserNewsBeforeNavigate2(QStringLiteral("http://example.invalid/x")));
    // The refused navigation must leave two traces: one child window in the main window, and the
    // address handed to the desktop's handler.
    ASSERT_EQ(w->MdiArea->subWindowList().size(), 1);
    EXPECT_EQ(browser.opened, QStringList{QStringLiteral("http://example.invalid/x")});
    // The news server's own address is let through, so the pane itself loads it.
    EXPECT_TRUE(w->WebBrowserNewsBeforeNavigate2(news.url(QStringLiteral("/one"))));
    // The auto-login tab.
    w->pcWeb->setCurrentIndex(2);
    QTRY_VERIFY(w->pcWeb->WebBrowserNews->toPlainText().contains(QStringLiteral("Кабинет")));
    for (const auto &r : news.requests())
        EXPECT_FALSE(r.path.contains("secret") || r.body.contains("secret")) << r.path.toStdString();
    // After the switch the browser widget sits in the page of the chosen tab, so WebBrowserNews
    // has to be read as the browser of the current tab.
    EXPECT_EQ(w->pcWeb->WebBrowserNews->parentWidget(), w->pcWeb->widget(2));
    QDir().mkpath(QStringLiteral("looks"));
    w->grab().save(QStringLiteral("looks/main_window_news.png"));
    w->MdiArea->closeAllSubWindows();
    w.reset();
    logout();

    // The first address does not answer: the built-in page, no tabs of the store.
    writeSettings(QStringLiteral("<root><news><url caption=\"Нет\">http://127.0.0.1:1/none</url></news></root>"));
    // The settings now name port 1, where the test counts on nobody listening.
    start();
    EXPECT_EQ(w->pcWeb->count(), 1);
    EXPECT_TRUE(w->pcWeb->WebBrowserNews->toPlainText().contains(QStringLiteral("Велтра - Аренда")));
}

// A message to a group reaches the active users of the group and of the
// groups under it, each once; sent again, each gets a second row; a message
// to one user reaches that user alone.
TEST_F(MainWindowWebTest, MessagesReachTheActiveUsersOfNestedGroups)
{
    const qint64 anna = addUser(QStringLiteral("Анна"), QStringLiteral("pw-1"));
    const qint64 boris = addUser(QStringLiteral("Борис"), QStringLiteral("pw-2"));
    // The only user added with the two extra arguments. He is put into a group below, and the
    // expected recipients leave him out.
    const qint64 gone = addUser(QStringLiteral("Выбывший"), QStringLiteral("pw-3"), QStringLiteral("0"), 1);
    qint64 group = 0;
    {
        auto s = sideSession();
        std::unique_ptr<TpdUserGroupList> all(TPDListCreate<TpdUserGroupList>::All(s.get()));
        // Looks the name up first, so a group left in the shared installation by an earlier run is
        // used again instead of being doubled.
        auto makeGroup = [&](const QString &Name) {
            TpdUserGroup *g = all->FindByName(Name);
            if (!g) {
                g = all->New();
                g->SetName(Name);
                g->SetGType(QStringLiteral("1"));
                g->Save();
            }
            return g;
        };
        TpdUserGroup *office = makeGroup(QStringLiteral("Бухгалтерия"));
        TpdUserGroup *cash = makeGroup(QStringLiteral("Касса"));
        std::unique_ptr<TpdUserGroupMemberList> m(TPDListCreate<TpdUserGroupMemberList>::All(s.get()));
        // Skips a pair that is already stored, so repeated runs add no second membership. U may be
        // a user or a group, as both are found in the same list by their id.
        auto member = [&](TpdUserGroup *G, qint64 U) {
            for (int i = 0; i < m->Count(); ++i)
                if (m->Items(i)->GroupID() == G->GetID() && m->Items(i)->MemberID() == U)
                    return;
            m->AddMember(G, all->FindByID(U), true);
        };
        // Office holds Anna and the cash group; cash holds Boris, the inactive user and Anna
        // again. Anna can thus be reached by two ways and must still get one row for each sending.
        member(office, anna);
        member(office, cash->GetID());
        member(cash, boris);
        member(cash, gone);
        member(cash, anna);
        group = office->GetID();
        // Committed so that the window's session can see the groups when it sends.
        s->Commit();
        s->Disconnect();
    }
    ScriptedUi ui;
    start();
    TpdTree *journal = w->FindNodeByNum(6126);
    ASSERT_TRUE(journal);
    w->OpenNodeForm(journal);
    auto *window = qobject_cast<TFormVeltraMessage *>(w->MdiArea->activeSubWindow()->widget());
    ASSERT_TRUE(window);
    // Writes the message through the main session, past the dialog, and commits it so that the
    // side sessions of recipients() can see it.
    auto write = [&](qint64 To, const QString &Text) {
        std::unique_ptr<TpdVeltraMessage> m(new TpdVeltraMessage(MainSession()));
        m->SetDat(dt::now());
        m->SetInfo(Text);
        m->SetContent(Text + QStringLiteral(": подробности"));
        m->SetUserGetId(To);
        m->Save();
        MainSession()->Commit();
        return m->GetID();
    };
    // Reads through a fresh session, so it sees only what the sending has committed. The ids are
    // sorted because row order does not matter, and repeats are kept because the rounds below
    // count them.
    auto recipients = [&](qint64 Message) {
        auto s = sideSession();
        std::unique_ptr<TpdVeltraMessageRecipientList> rows(TPDListCreate<TpdVeltraMessageRecipientList>::ByFilterValues(
            s.get(), QStringLiteral("VeltraMessageId"), Message));
        QList<qint64> users;
        for (int i = 0; i < rows->Count(); ++i)
            users << rows->Items(i)->UserRecipientId();
        std::sort(users.begin(), users.end());
        s->Disconnect();
        return users;
    };
    const qint64 toGroup = write(group, QStringLiteral("Сверка"));
    const qint64 toOne = write(boris, QStringLiteral("Касса"));
    // The messages were stored behind the window's back; LocateValue needs them loaded.
    window->aRefresh->trigger();
    QList<qint64> both = {anna, boris};
    std::sort(both.begin(), both.end());
    // After round 1 Anna and Boris have one row each, after round 2 two each, four rows in all:
    // sending again adds rows and does not replace them.
    for (int round = 1; round <= 2; ++round) {
        ASSERT_TRUE(window->LocateValue(QStringLiteral("ID"), toGroup));
        ui.clear();
        window->aSend->trigger();
        EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Сообщение отправлено.")});
        QList<qint64> expected;
        for (int i = 0; i < round; ++i)
            expected += both;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(recipients(toGroup), expected) << "round " << round;
    }
    ASSERT_TRUE(window->LocateValue(QStringLiteral("ID"), toOne));
    window->aSend->trigger();
    EXPECT_EQ(recipients(toOne), QList<qint64>{boris});

    // A new message written in its dialog and stored with OK.
    testfx::driveModal<TFormVeltraMessageDlg>([&](TFormVeltraMessageDlg &d) {
        d.edInfo->setFocus();
        typeText(d.edInfo, QStringLiteral("Из диалога"));
        d.edContent->setFocus();
        typeText(d.edContent, QStringLiteral("Текст сообщения"));
        QTest::mouseClick(d.btnOk, Qt::LeftButton);
    });
    // Opens the dialog that the driver above types into, so the driver has to be set up before
    // this line.
    window->aInsert->trigger();
    settle();
    {
        auto s = sideSession();
        std::unique_ptr<TpdVeltraMessageList> stored(
            TPDListCreate<TpdVeltraMessageList>::ByFilterValues(s.get(), QStringLiteral("Info"), QStringLiteral("Из диалога")));
        ASSERT_EQ(stored->Count(), 1);
        EXPECT_EQ(stored->Items(0)->Content(), QStringLiteral("Текст сообщения"));
        // The driver fills in only the info and the content, so the date must come from the
        // program.
        EXPECT_GT(stored->Items(0)->Dat(), 0) << "dated when written";
        s->Disconnect();
    }
    QDir().mkpath(QStringLiteral("looks"));
    w->grab().save(QStringLiteral("looks/message_journal.png"));
}

namespace {

// A fiscal-register server on this machine: the link test, the identity and the clock.
struct RegisterServer
{
    QString number = QStringLiteral("123"), registration = QStringLiteral("R-77");
    // Left invalid by default; a test sets it before the window asks for the time.
    QDateTime clock;
    std::unique_ptr<LocalPeer> peer;
    RegisterServer()
    {
        peer = std::make_unique<LocalPeer>([this](QTcpSocket &S) {
            // The command is four bytes long and may come in pieces. If fewer arrive before three
            // seconds of silence, the command stays 0.
            while (S.bytesAvailable() < 4 && S.waitForReadyRead(3000)) {
            }
            qint32 command = 0;
            const QByteArray c = S.read(4);
            if (c.size() == 4)
                command = qFromBigEndian<qint32>(c.constData());
            // Numbers travel as four bytes, high byte first: 30 goes out as 00 00 00 1E.
            auto integer = [](qint32 V) {
                const qint32 be = qToBigEndian(V);
                return QByteArray(reinterpret_cast<const char *>(&be), 4);
            };
            QByteArray reply;
            // The identity is text ended by CR LF, a number, then text again: "123", 5, "R-77".
            // The clock is six numbers: day, month, year, hour, minute, second.
            if (command == 30)
                reply = number.toLatin1() + "\r\n" + integer(5) + registration.toLatin1() + "\r\n";
            else if (command == 27)
                for (int v : {clock.date().day(), clock.date().month(), clock.date().year(), clock.time().hour(),
                              clock.time().minute(), clock.time().second()})
                    reply += integer(v);
            // A zero ends each reply and is the whole reply to any other command. With it the
            // clock's answer is 28 bytes long.
            reply += integer(0);
            LocalPeer::send(S, reply);
        });
    }
};

} // namespace

// With the register answering, the status bar names it; a clock that differs
// from the computer's is reported to the user as a message and the
// computer's clock is left alone; a register that does not answer says so.
TEST_F(MainWindowWebTest, FiscalCheckNamesTheRegisterAndReportsTheClock)
{
    RegisterServer fr;
    fr.clock = QDateTime::currentDateTime().addSecs(-3600);
    // Code -310 has a text of its own, 5 falls back to the general one; both end with the code.
    EXPECT_EQ(TVeltraSalesRegisterCheck::StatusText(-310),
              QStringLiteral("Серийный номер КСА не совпадает с номером в чеке\r\nКод ошибки -310"));
    EXPECT_EQ(TVeltraSalesRegisterCheck::StatusText(5), QStringLiteral("Ошибка фискального регистратора.\r\nКод ошибки 5"));
    ScriptedUi ui;
    start();
    // The cash system knows the register and the database works in fiscal mode.
    VeltraStore().AddEntry(QStringLiteral("SQL\\USER_GROUPS\\CheckFrSettings.sql"),
                           "begin Result := 'select group_id from user_groups where group_id < 0'; end.");
    // Both scripts now select the records with negative ids, so the number of rows they return is
    // known to the test.
    VeltraStore().AddEntry(QStringLiteral("SQL\\USER_GROUPS\\CheckDBMode.sql"),
                           "begin Result := 'select group_id from user_groups where group_id < 0'; end.");
    {
        // Checks the precondition of the hint expected below, which rests on these scripts
        // returning three rows.
        auto s = sideSession();
        QSqlQuery q(s->DataConnection());
        q.exec(QStringLiteral("select count(*) from user_groups where group_id < 0"));
        q.next();
        ASSERT_EQ(q.value(0).toInt(), 3) << "the three system records";
        s->Disconnect();
    }
    w->Store.frhost = QStringLiteral("127.0.0.1");
    w->Store.frport = fr.peer->port();
    ui.clear();
    // Taken before the check so that a change of the computer's clock would show: set to the
    // register's time, it would be about 3600 seconds off, far beyond the 60 allowed below.
    const QDateTime before = QDateTime::currentDateTime();
    w->CheckFiscalRegister();
    EXPECT_TRUE(w->dxBarButtonFr->isVisible());
    EXPECT_EQ(w->dxBarButtonFr->text(), QStringLiteral("Подключен ФР №123"));
    EXPECT_EQ(w->FrStatus->toolTip(), QStringLiteral("ФР не инициализирован с СКС \r\nРабота СКС блокирована. /ФР не инициализирован с СКС/"))
        << "three rows are not the five the cash system needs";
    // The clock: a message to the user, no change of the computer's time.
    bool reported = false;
    for (const auto &r : ui.records)
        reported = reported || r.text.contains(QStringLiteral("Время компьютера расходится с временем ФР"));
    EXPECT_TRUE(reported);
    EXPECT_LT(qAbs(QDateTime::currentDateTime().secsTo(before)), 60);

    // Nobody listens: the button and the hint say so.
    fr.peer.reset();
    w->Store.frport = 1;
    // Blanked so that the text checked next must have been written by the second check.
    w->dxBarButtonFr->setText(QString());
    ui.clear();
    w->CheckFiscalRegister();
    EXPECT_EQ(w->dxBarButtonFr->text(), QStringLiteral(" Нет ответа от сервера печати!"));
    EXPECT_EQ(w->FrStatus->toolTip(), QStringLiteral("Нет ответа от сервера печати!"));
}

// mssql.bin without a database target gives no "REMOTE DATABASE="; a server
// that cannot be reached is named in a balloon and in the status bar, and the
// program goes on.
TEST_F(MainWindowWebTest, SecondDatabaseOfMssqlBin)
{
    TempProgram &f = sharedInstallation();
    {
        TVeltraBin store;
        // User and password are stored scrambled; ReadMSSQLStore has to give them back in plain
        // form.
        store.AddEntry(QStringLiteral("mssql.xml"),
                       (QStringLiteral("<root><main><mssql Fuser=\"%1\" Fpass=\"%2\">SRV-1</mssql></main></root>")
                            .arg(ScrambleText(QStringLiteral("sa")), ScrambleText(QStringLiteral("p@ss"))))
                           .toUtf8());
        store.SaveToFile(f.path(QStringLiteral("mssql.bin")));
    }
    struct Remove
    {
        ~Remove() { QFile::remove(sharedInstallation().path(QStringLiteral("mssql.bin"))); }
    } remove;
    TMSSQLStore st;
    ASSERT_TRUE(ReadMSSQLStore(f.path(QStringLiteral("mssql.bin")), st));
    EXPECT_EQ(st.Server, QStringLiteral("SRV-1"));
    EXPECT_EQ(st.User, QStringLiteral("sa"));
    // The comparison covers the order too. With no database read from the file, the list ends at
    // the password.
    EXPECT_EQ(MSSQLParams(st), QStringList({QStringLiteral("SQL Dialect=3"), QStringLiteral("LOCAL CHARSET=WIN1251"),
                                            QStringLiteral("USER NAME=sa"), QStringLiteral("PASSWORD=p@ss")}));
    st.Database = QStringLiteral("db1");
    EXPECT_EQ(MSSQLParams(st).last(), QStringLiteral("REMOTE DATABASE=db1"));
    ScriptedUi ui;
    start();
    QStringList balloons;
    for (const auto &r : ui.records)
        if (r.what == QLatin1String("balloon")) {
            // Caption and text are joined so that one lookup checks both.
            balloons << r.caption + QLatin1Char('|') + r.text;
            EXPECT_FALSE(r.text.contains(QStringLiteral("p@ss")));
        }
    EXPECT_TRUE(balloons.contains(QStringLiteral("Подключение|Ошибка подключения к SRV-1"))) << balloons.join('\n').toStdString();
    EXPECT_EQ(w->StatusText->text(), QStringLiteral("Ошибка подключения к SRV-1"));
    // The failed second connection must leave the main one open.
    EXPECT_TRUE(MainSession()->Connected());
}

// "Отчетов" reads the information file of [rep] url: a newer version is
// fetched as Reports.zip for the next login and becomes the user's version;
// the same version again finds nothing.
TEST_F(MainWindowWebTest, ReportUpdatesAreFetchedForTheNextLogin)
{
    WebServer updates;
    // The information file has one "#name=value" per line, and the archive's name is taken
    // relative to the file's own folder, here /rep/.
    updates.pages.insert("/rep/reports.inf", "#version=3.2.0.7\n#file=Reports.zip\n");
    updates.pages.insert("/rep/Reports.zip", "PK archive bytes");
    TempProgram &f = sharedInstallation();
    f.write(QStringLiteral("upgrade.ini"),
            (QStringLiteral("[rep]\nurl=") + updates.url(QStringLiteral("/rep/reports.inf")) + QLatin1Char('\n')).toUtf8());
    const QString archive = TVeltraInit::DataFilePath(QStringLiteral("Reports.zip"));
    // Removes the files only; the stored version is cleared at the end of the test, while the main
    // session is still there.
    struct Reset
    {
        QString archive;
        ~Reset()
        {
            QFile::remove(sharedInstallation().path(QStringLiteral("upgrade.ini")));
            QFile::remove(archive);
        }
    } reset{archive};
    ScriptedUi ui;
    start();
    ASSERT_TRUE(w->aCheckReports->isEnabled());
    EXPECT_FALSE(w->aCheckProgram->isEnabled()) << "no [app] address";
    // Queued before the trigger, because the question is asked while the action runs.
    ui.answers = {UiButton::Yes};
    w->aCheckReports->trigger();
    EXPECT_EQ(ui.questions(), QStringList{QStringLiteral("Доступно обновление отчетов версии 3.2.0.7. Загрузить?")});
    QFile a(archive);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), QByteArray("PK archive bytes"));
    EXPECT_EQ(GetUserConstValue(QStringLiteral("REPORTS_VERSION")), QStringLiteral("3.2.0.7"));
    ui.clear();
    w->aCheckReports->trigger();
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Обновлений отчетов нет.")});
    EXPECT_TRUE(ui.questions().isEmpty());
    // Blanked and committed so that a later run is offered the update again.
    SetUserConstValue(QStringLiteral("REPORTS_VERSION"), QString());
    MainSession()->Commit();
    // Plain http elsewhere than this machine is refused before anything is fetched.
    EXPECT_EQ(errorOf([] { ReadUpdateInfo(QStringLiteral("http://updates.example/rep.inf")); }),
              QStringLiteral("Адрес обновлений должен начинаться с https://: http://updates.example/rep.inf"));
    // An archive outside the information file's folder is refused.
    EXPECT_FALSE(errorOf([&] {
                     // Taken from /rep/, this name climbs above the folder. The test asks only
                     // that some error comes back, not for its wording.
                     DownloadUpdateArchive(ParseUpdateInfo("#version=9\n#file=../../etc/x.zip\n"),
                                           updates.url(QStringLiteral("/rep/reports.inf")), archive);
                 }).isEmpty());
}

#include "test_main_window_web.moc"
