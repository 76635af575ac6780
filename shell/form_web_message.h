#pragma once
// The two web features of the main window: the message board's strip over
// the window area, whose line of news scrolls by and opens the board's page
// when clicked; and the news pane under the task tree, one tab per news
// address of the settings store.
#include <QPointer>
#include <QStringList>
#include <QTabWidget>
#include <QWidget>
#include <functional>

class QNetworkAccessManager;
class QNetworkReply;
class QTextBrowser;
class QTimer;
class QUrl;

class TVeltraWebMessage : public QWidget
{
    Q_OBJECT
public:
    explicit TVeltraWebMessage(QWidget *Parent = nullptr);

    // Shows Text as a scrolling bold line in "#cccccc" on BackColour, moving
    // Speed pixels a step.
    void ShowMarquee(const QString &Text, const QString &BackColour, int Speed);
    QString Text() const { return m_text; }
    int Speed() const { return m_speed; }
    // A left click on the line.
    std::function<void()> OnClick;

protected:
    void paintEvent(QPaintEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;

private:
    QString m_text;
    QColor m_back;
    int m_speed = 3;
    int m_offset = 0;
    QTimer *m_step;
};

class TNewsPane : public QTabWidget
{
    Q_OBJECT
public:
    explicit TNewsPane(QWidget *Parent = nullptr);

    // The address of each tab, by index.
    QStringList Urls;
    // Tabs with automatic login on the site (the tab's tag 1).
    QList<bool> AutoLog;
    QTextBrowser *WebBrowserNews;

    // Removes every tab but the first and forgets the addresses.
    void Reset();
    // Adds the tab of an address (the first address takes the first tab).
    void AddNews(const QString &Url, const QString &Caption, bool Autolog);
    // Shows a web page, a local file or, without an address, HTML text.
    void Navigate(const QString &Url);
    void ShowHtml(const QString &Html);
    // The address the pane shows (or loads).
    QString Location() const { return m_location; }

    // Asked for every link followed in the pane: true keeps it there.
    std::function<bool(const QString &Target)> BeforeNavigate;

private:
    void loaded(QNetworkReply *Reply);
    QNetworkAccessManager *m_net = nullptr;
    QPointer<QNetworkReply> m_reply;
    QString m_location;
};

// The page shown when no news address is configured or reachable.
QString BuiltInNewsPage();
