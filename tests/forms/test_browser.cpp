// The browser windows: local pages shown in the window with back and
// forward, web pages handed to the user's browser, the site's edit address,
// and the auto-login address that carries no password.
#include "form_browser.h"
#include "forms_fixture.h"
#include "fw_main_session.h"
#include "sys_rights.h"
#include "sys_tree.h"
#include "sys_user_group.h"
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <memory>

namespace {

// Takes the addresses that would go to the user's web browser.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // Qt keeps one handler per scheme for the whole process, so while this object lives, web
    // addresses opened through QDesktopServices come here and no real browser starts.
    UrlCatcher()
    {
        // Qt calls the handler by its method name, so "open" has to stay an invokable slot with a
        // QUrl parameter; renaming it would break the link without a compile error.
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
    }
    ~UrlCatcher() override
    {
        // The registration holds a pointer to this object. Left in place, it would send the next
        // opened address to a destroyed receiver.
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    }
    QStringList urls;
public slots:
    // The fully encoded form keeps escapes such as %26 and turns Cyrillic into percent codes, so
    // the tests compare the address as it would travel.
    void open(const QUrl &Url) { urls << Url.toString(QUrl::FullyEncoded); }
};

using BrowserTest = FormsTest;

void writeFile(const QString &Path, const QByteArray &Text)
{
    QFile f(Path);
    // A failed ASSERT leaves only this helper, not the calling test, and it compiles here only
    // because the function returns void. The file is flushed and closed when f goes out of scope.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Text);
}

} // namespace

TEST_F(BrowserTest, EditAddressOfASitePage)
{
    const std::pair<const char *, const char *> cases[] = {
        {"http://www.site.by/docs/a.html",
         "http://www.site.by/Default.aspx?=site=by&docs&a=html&AUTOLOG=TRUE&AUTOLOGPG=DOC_EDIT"},
        {"http://host", "http://Default.aspx?host&AUTOLOG=TRUE&AUTOLOGPG=DOC_EDIT"},
        {"HTTP://site.by/a", "http://site.by/Default.aspx?site=by&a&AUTOLOG=TRUE&AUTOLOGPG=DOC_EDIT"},
    };
    for (const auto &[address, expected] : cases)
        EXPECT_EQ(MakeAutoLogEditURL(QString::fromLatin1(address)), QString::fromLatin1(expected)) << address;
}

TEST_F(BrowserTest, AutoLoginAddressIsPercentEncodedAndCarriesNoPassword)
{
    TpdUserGroup *user = LoginContext().User;
    ASSERT_TRUE(user);
    // The login holds "&" and "=" on purpose: unescaped, it would add a second user parameter to
    // the address.
    user->SetServerLogin(QStringLiteral("ann&user=boss"));
    user->SetServerPass(QStringLiteral("Секрет1"));
    user->SetDescription(QStringLiteral("Отдел №1 & Co"));
    // The address to open travels as the node's filter name. It already has a query, so the login
    // parameters must be joined with "&" and not with "?".
    TpdTree *node = formsfx::addNode(QStringLiteral("Сайт"), 22006, QStringLiteral("TFormBrowserAutoLog"), QString(),
                                     0, QStringLiteral("http://site.by/Default.aspx?page=1"));
    ASSERT_TRUE(node);
    // Declared before the window, the catcher is in place when the address is opened and is
    // destroyed after the window.
    UrlCatcher catcher;
    std::unique_ptr<QObject> made(TFormClassOf<TFormBrowserAutoLog>()->CreateMDI(nullptr, node, QString()));
    auto *w = static_cast<TFormBrowserAutoLog *>(made.get());
    w->show();
    QApplication::processEvents();
    // Stops the test here when nothing was opened, since the next line reads element 0.
    ASSERT_EQ(catcher.urls.size(), 1);
    const QString url = catcher.urls[0];
    EXPECT_TRUE(url.startsWith(QStringLiteral("http://site.by/Default.aspx?page=1&autolognm=ann%26user%3Dboss&user=Ann&info=")))
        << url.toStdString();
    // Everything after "&info=" is taken as the description. This works because its own "&" is
    // escaped, and decoding must give back the Cyrillic text unchanged.
    EXPECT_EQ(QUrl::fromPercentEncoding(url.section(QStringLiteral("&info="), 1).toLatin1()), user->Description());
    EXPECT_FALSE(url.contains(QStringLiteral("autologpw"), Qt::CaseInsensitive));
    // The caught address is fully encoded, so the password is searched for in its percent-encoded
    // form; the plain Cyrillic text could never match.
    EXPECT_FALSE(url.contains(QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("Секрет1")))));
    EXPECT_FALSE(w->edUrl->isVisible());
    w->close();
}

TEST_F(BrowserTest, LocalPagesShowInTheWindowWithBackAndForward)
{
    // The folder is declared before the window, so the pages are still there for as long as the
    // window may load them.
    QTemporaryDir dir;
    // The link is relative, so following it also checks that "b.html" is resolved against the
    // folder of the page being shown.
    writeFile(dir.filePath(QStringLiteral("a.html")),
              QStringLiteral("<html><body><p>Первая страница</p><a href=\"b.html\">дальше</a></body></html>").toUtf8());
    writeFile(dir.filePath(QStringLiteral("b.html")),
              QStringLiteral("<html><body><p>Вторая страница</p></body></html>").toUtf8());
    TpdTree *node = formsfx::addNode(QStringLiteral("Справка"), 220012, QStringLiteral("TFormBrowser"), QString(), 0,
                                     dir.filePath(QStringLiteral("a.html")));
    ASSERT_TRUE(node);
    UrlCatcher catcher;
    std::unique_ptr<QObject> made(TFormClassOf<TFormBrowser>()->CreateMDI(nullptr, node, QString()));
    auto *w = static_cast<TFormBrowser *>(made.get());
    w->resize(600, 300);
    w->show();
    QApplication::processEvents();
    EXPECT_TRUE(w->edBrowser->toPlainText().contains(QStringLiteral("Первая страница")));
    // One page has been visited, so there is nothing to go to in either direction.
    EXPECT_FALSE(w->btBack->isEnabled());
    EXPECT_FALSE(w->btForward->isEnabled());
    EXPECT_FALSE(w->bEdit->isVisible()); // Ann administers nothing
    formsfx::look(w, QStringLiteral("browser_local"));

    // Emitting the signal replaces a mouse click on the link; the address is relative, just as the
    // page has it.
    emit w->edBrowser->anchorClicked(QUrl(QStringLiteral("b.html")));
    EXPECT_TRUE(w->edBrowser->toPlainText().contains(QStringLiteral("Вторая страница")));
    EXPECT_EQ(w->Location(), dir.filePath(QStringLiteral("b.html")));
    EXPECT_TRUE(w->btBack->isEnabled());
    w->btBack->trigger();
    EXPECT_TRUE(w->edBrowser->toPlainText().contains(QStringLiteral("Первая страница")));
    EXPECT_TRUE(w->btForward->isEnabled());
    // Nothing local went to the outside browser; a web link does.
    EXPECT_TRUE(catcher.urls.isEmpty());
    emit w->edBrowser->anchorClicked(QUrl(QStringLiteral("https://example.org/x")));
    EXPECT_EQ(catcher.urls, QStringList{QStringLiteral("https://example.org/x")});
    w->close();
}

#include "test_browser.moc"
