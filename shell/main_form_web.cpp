// The web side of the main window: the message board asked once a run, the
// news pane, the browser windows of the tree, and the optional second
// database of mssql.bin.
#include "flow_service.h"
#include "form_web_message.h"
#include "fw_main_session.h"
#include "ini_file.h"
#include "log_categories.h"
#include "main_form.h"
#include "main_form_private.h"
#include "refbooks_constants.h"
#include "shell_init.h"
#include "shell_login.h"
#include "sys_rights.h"
#include "sys_tree.h"
#include "sys_user_group.h"
#include <QLabel>
#include <QMdiArea>
#include <QScreen>
#include <QStatusBar>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>

void TMainForm::TimerMessageTimer()
{
    TpdUserGroup *user = LoginContext().User;
    // Tried again a minute later while nobody who may ask is there.
    if (!isVisible() || !user || user->ServerLogin().trimmed().isEmpty())
        return;
    // Asked once a run, whatever the outcome.
    TimerMessage->stop();
    try {
        QString address = GetUserConstValueOrCommon(QStringLiteral("VELTRA_URL")).trimmed();
        if (address.isEmpty())
            address = WebServiceSetting(QStringLiteral("BoardUrl"));
        if (address.isEmpty() || !IsUrlReachable(address, 5))
            return;
        std::unique_ptr<ServiceXmlData> service(
            GetServiceXmlData(address, WebServiceNamespace()));
        if (!service)
            return;
        service->TimeoutSeconds = 30;
        QString answer, transact;
        service->GetData(user->ServerLogin(), user->ServerPass(), QStringLiteral("GetBoard"), answer, transact);
        if (answer.isEmpty() || GetServiceErrorCode(answer) == -1)
            return;
        WebMessage->show();
        placeWebMessage();
        WebMessage->raise();
        WebMessage->ShowMarquee(GetServiceErrorText(answer), QStringLiteral("#000000"), 3);
    } catch (const std::exception &e) {
        // The board is a convenience: its failures say nothing to the user.
        qCInfo(lcStartup, "The message board was not asked: %s", e.what());
    }
}

void TMainForm::placeWebMessage()
{
    if (WebMessage->isHidden())
        return;
    // Over the top of the window area, at its right; the area lies inside the
    // bars' window, so its place is taken in the main window's terms.
    const QRect area(MdiArea->mapTo(this, QPoint(0, 0)), MdiArea->size());
    WebMessage->move(qMax(area.left(), area.right() - WebMessage->width() - 8), area.top() + 4);
    WebMessage->raise();
}

void TMainForm::OpenUrlInBrowserNode(const QString &Url, bool Board)
{
    WebMessage->hide();
    TpdTree *node = FindNodeByNum(Board ? 22006 : 220012);
    if (!node) {
        Ui().message(QStringLiteral("Не могу найти WebBrowser"), UiMessageKind::Warning);
        return;
    }
    const QString filter = node->FilterName();
    struct Restore
    {
        TpdTree *n;
        QString f;
        ~Restore() { n->SetFilterName(f); }
    } restore{node, filter};
    node->SetFilterName(Url);
    OpenNodeForm(node);
}

void TMainForm::ShowNews()
{
    pcWeb->Reset();
    const TSettingsXml xml = ReadSettingsStore(TVeltraInit::ProgramFilePath(QStringLiteral("settings.bin")));
    for (int i = 0; i < xml.news.size(); ++i) {
        const TNewsUrl &n = xml.news[i];
        // Only the first address is tried: one that does not answer leaves the built-in page.
        if (i == 0 && !IsUrlReachable(n.url, 5))
            break;
        pcWeb->AddNews(n.url, n.caption, n.autolog);
    }
    if (pcWeb->Urls.isEmpty()) {
        pcWeb->ShowHtml(BuiltInNewsPage());
        return;
    }
    pcWeb->setCurrentIndex(0);
    pcWebChange(0);
}

void TMainForm::pcWebChange(int Index)
{
    if (Index < 0 || Index >= pcWeb->Urls.size())
        return;
    // The one browser goes to the tab shown.
    if (QWidget *tab = pcWeb->widget(Index); tab && pcWeb->WebBrowserNews->parentWidget() != tab) {
        if (!tab->layout())
            tab->setLayout(new QVBoxLayout);
        tab->layout()->setContentsMargins(0, 0, 0, 0);
        tab->layout()->addWidget(pcWeb->WebBrowserNews);
    }
    QString url = pcWeb->Urls[Index];
    // The site signs the user in by his login; his password never travels in an address.
    if (pcWeb->AutoLog.value(Index) && LoginContext().User) {
        QUrl u(url);
        QUrlQuery q(u);
        q.addQueryItem(QStringLiteral("autolognm"), LoginContext().User->ServerLogin());
        u.setQuery(q);
        url = u.toString(QUrl::FullyEncoded);
    }
    pcWeb->Navigate(url);
}

bool TMainForm::WebBrowserNewsBeforeNavigate2(const QString &Target)
{
    if (pcWeb->Urls.contains(Target) || pcWeb->AutoLog.value(pcWeb->currentIndex()))
        return true;
    if (pcWeb->Urls.isEmpty())
        return true;
    OpenUrlInBrowserNode(Target, false);
    return false;
}

void TMainForm::connectMSSQL()
{
    TMSSQLStore store;
    if (!ReadMSSQLStore(TVeltraInit::ProgramFilePath(QStringLiteral("mssql.bin")), store))
        return;
    QString error;
    if (ConnectMSSQL(store, error)) {
        ShowTrayBalloon(QStringLiteral("Подключение"), QStringLiteral("Подключен к ") + store.Server, BalloonKind::Info);
        StatusText->setText(QStringLiteral("Подключен к ") + store.Server);
    } else {
        ShowTrayBalloon(QStringLiteral("Подключение"), QStringLiteral("Ошибка подключения к ") + store.Server,
                        BalloonKind::Error);
        StatusText->setText(QStringLiteral("Ошибка подключения к ") + store.Server);
    }
}
