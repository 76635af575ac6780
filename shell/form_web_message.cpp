/*
 * Paints a strip with one scrolling line of text and runs a tabbed news browser that fetches its
 * own web pages. A timer moves the strip's offset and the paint code turns that offset into a
 * position, so nothing moves before ShowMarquee() has given a text. In the pane one browser sits
 * on the first tab, and Urls and AutoLog grow together so that one index fits both. Each new page
 * first aborts the request still running. Clicks and followed links go to callbacks that the owner
 * sets.
 */
#include "form_web_message.h"
#include <QFileInfo>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

// ---- the message board's window

TVeltraWebMessage::TVeltraWebMessage(QWidget *Parent) : QWidget(Parent)
{
    setObjectName(QStringLiteral("VeltraWebMessage"));
    setFixedSize(634, 33);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_back = Qt::black;
    m_step = new QTimer(this);
    m_step->setInterval(40);
    connect(m_step, &QTimer::timeout, this, [this] {
        m_offset += m_speed;
        update();
    });
}

void TVeltraWebMessage::ShowMarquee(const QString &Text, const QString &BackColour, int Speed)
{
    m_text = Text;
    m_back = QColor(BackColour);
    if (!m_back.isValid())
        m_back = Qt::black;
    // Zero or a negative speed becomes 1, so the offset grows at every step and the remainder
    // taken in paintEvent() never turns negative.
    m_speed = qMax(1, Speed);
    m_offset = 0;
    setToolTip(Text);
    m_step->start();
    update();
}

void TVeltraWebMessage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), m_back);
    QFont f = font();
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(0xcc, 0xcc, 0xcc));
    // The line enters at the right edge and leaves at the left, then comes again.
    const int textWidth = p.fontMetrics().horizontalAdvance(m_text);
    const int span = width() + textWidth;
    // With a width of 634 and a text of 366 the span is 1000: offset 0 puts the line at 634, just
    // outside the right edge, offset 999 at -365 with one pixel left, and offset 1000 starts again
    // at 634.
    const int x = width() - (span > 0 ? m_offset % span : 0);
    p.drawText(QRect(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, m_text);
}

void TVeltraWebMessage::mousePressEvent(QMouseEvent *Event)
{
    if (Event->button() == Qt::LeftButton && OnClick)
        OnClick();
    Event->accept();
}

// ---- the news pane

TNewsPane::TNewsPane(QWidget *Parent) : QTabWidget(Parent)
{
    setObjectName(QStringLiteral("pcWeb"));
    setTabPosition(QTabWidget::South);
    setDocumentMode(true);
    WebBrowserNews = new QTextBrowser(this);
    WebBrowserNews->setObjectName(QStringLiteral("WebBrowserNews"));
    WebBrowserNews->setOpenLinks(false);
    auto *first = new QWidget(this);
    first->setObjectName(QStringLiteral("TabNews0"));
    auto *lay = new QVBoxLayout(first);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(WebBrowserNews);
    addTab(first, QStringLiteral("Новости"));
    connect(WebBrowserNews, &QTextBrowser::anchorClicked, this, [this](const QUrl &Link) {
        const QUrl base(m_location);
        // A relative link is resolved against the current address. After ShowHtml() that address
        // is empty, so the link is passed on as it stands.
        const QString target = (base.isValid() && !base.isRelative() ? base.resolved(Link) : Link).toString();
        if (!BeforeNavigate || BeforeNavigate(target))
            Navigate(target);
    });
}

void TNewsPane::Reset()
{
    // Going from the end keeps the lower indexes valid. removeTab() only detaches a page, so the
    // page is deleted by hand.
    while (count() > 1) {
        QWidget *w = widget(count() - 1);
        removeTab(count() - 1);
        delete w;
    }
    setTabText(0, QStringLiteral("Новости"));
    Urls.clear();
    AutoLog.clear();
}

void TNewsPane::AddNews(const QString &Url, const QString &Caption, bool Autolog)
{
    // The first tab exists from the start, so the empty address list, not the number of tabs,
    // tells that it is still free.
    if (!Urls.isEmpty()) {
        auto *tab = new QWidget(this);
        tab->setObjectName(QStringLiteral("TabNews%1").arg(Urls.size()));
        tab->setLayout(new QVBoxLayout);
        tab->layout()->setContentsMargins(0, 0, 0, 0);
        addTab(tab, Caption);
    } else if (!Caption.isEmpty()) {
        setTabText(0, Caption);
    }
    Urls << Url;
    AutoLog << Autolog;
}

void TNewsPane::ShowHtml(const QString &Html)
{
    if (m_reply)
        m_reply->abort();
    m_location.clear();
    WebBrowserNews->setHtml(Html);
}

void TNewsPane::Navigate(const QString &Url)
{
    if (m_reply)
        m_reply->abort();
    m_location = Url;
    const QUrl url(Url);
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        // Pages from the web arrive while the program goes on.
        if (!m_net)
            m_net = new QNetworkAccessManager(this);
        QNetworkRequest request(url);
        request.setTransferTimeout(30000);
        m_reply = m_net->get(request);
        // The reply is captured by itself because m_reply may already name a newer request when
        // this one finishes.
        connect(m_reply.data(), &QNetworkReply::finished, this, [this, reply = m_reply.data()] { loaded(reply); });
        return;
    }
    const QString file = url.isLocalFile() ? url.toLocalFile() : Url;
    WebBrowserNews->setSource(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()));
}

void TNewsPane::loaded(QNetworkReply *Reply)
{
    Reply->deleteLater();
    // An aborted request ends here too and must not write over the page that replaced it.
    if (Reply->error() == QNetworkReply::OperationCanceledError)
        return;
    if (Reply->error() != QNetworkReply::NoError) {
        WebBrowserNews->setHtml(QStringLiteral("<p>Страница %1 недоступна.</p>").arg(m_location.toHtmlEscaped()));
        return;
    }
    WebBrowserNews->document()->setMetaInformation(QTextDocument::DocumentUrl, m_location);
    WebBrowserNews->setHtml(QString::fromUtf8(Reply->readAll()));
}

QString BuiltInNewsPage()
{
    return QStringLiteral(
        "<html><body style=\"font-family: sans-serif\">"
        "<h3>Велтра - Аренда</h3>"
        "<p>Учёт аренды помещений, денежных средств и документов организации.</p>"
        "<p>Окна программы открываются из дерева задач: двойной щелчок или Enter на узле.</p>"
        "<p>Новости появятся здесь, когда администратор укажет их адреса в настройках программы.</p>"
        "</body></html>");
}
