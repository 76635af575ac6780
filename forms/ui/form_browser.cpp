/*
 * Shows local pages in a text browser and hands web addresses to the system's own browser. Both
 * paths start in navigate(), record the address in m_location and finish in loaded(), which may
 * trigger a single refresh. TFormBrowserAutoLog reuses the window with an address that carries the
 * user's details, and EditExecute() opens it on an edit address built from the current page.
 */
#include "form_browser.h"
#include "path_resolver.h"
#include "sys_functions.h"
#include "sys_helpers.h"
#include "sys_rights.h"
#include "sys_user_group.h"
#include <QAction>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLineEdit>
#include <QPrintDialog>
#include "grid_print.h"
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextBrowser>
#include <QToolBar>
#include <QVBoxLayout>
#include <memory>

namespace {

// Compares the scheme only, ignoring case; an address without a scheme is treated as a file.
bool isWebAddress(const QString &Address)
{
    const QString scheme = QUrl(Address).scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

} // namespace

TFormBrowser::TFormBrowser(QWidget *AOwner, const QString &Section) : TFormBaseDB(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Web-браузер"));
    auto *lay = new QVBoxLayout(ClientArea);
    lay->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QToolBar(QStringLiteral("Панель адреса"), ClientArea);
    bar->setObjectName(QStringLiteral("dxBarManager1"));
    edUrl = new QLineEdit(bar);
    edUrl->setObjectName(QStringLiteral("edUrl"));
    edUrl->setReadOnly(true);
    edUrl->setPlaceholderText(QStringLiteral("Адрес"));
    edUrl->setMinimumWidth(400);
    edUrlItem = bar->addWidget(edUrl);
    edBrowser = new QTextBrowser(ClientArea);
    edBrowser->setObjectName(QStringLiteral("edBrowser"));
    // Clicked links are not followed by the widget itself; they reach the anchorClicked handler,
    // so web links can leave the window.
    edBrowser->setOpenLinks(false);
    auto add = [this, bar](const char *Name, const QString &Caption) {
        QAction *a = bar->addAction(Caption);
        a->setObjectName(QLatin1String(Name));
        return a;
    };
    btBack = add("btBack", QStringLiteral("Назад"));
    btForward = add("btForward", QStringLiteral("Вперед"));
    btRefresh = add("btRefresh", QStringLiteral("Обновить"));
    btPreview = add("dxBarButton2", QStringLiteral("Предварительный просмотр"));
    btPrint = add("dxBarButton1", QStringLiteral("Печать"));
    bEdit = add("bEdit", QStringLiteral("Редактировать"));
    btSearch = add("dxBarButtonSearch", QStringLiteral("Найти"));
    btSearch->setShortcut(QKeySequence(QStringLiteral("Ctrl+F")));
    btBack->setEnabled(false);
    btForward->setEnabled(false);
    bEdit->setVisible(false);
    lay->addWidget(bar);
    lay->addWidget(edBrowser);

    connect(btBack, &QAction::triggered, edBrowser, &QTextBrowser::backward);
    connect(btForward, &QAction::triggered, edBrowser, &QTextBrowser::forward);
    connect(btRefresh, &QAction::triggered, this, [this] {
        // A web page was never the widget's source, only a notice was shown, so reload() could not
        // fetch it and the address is opened again.
        if (isWebAddress(m_location))
            navigate(m_location);
        else
            edBrowser->reload();
    });
    connect(edBrowser, &QTextBrowser::backwardAvailable, btBack, &QAction::setEnabled);
    connect(edBrowser, &QTextBrowser::forwardAvailable, btForward, &QAction::setEnabled);
    connect(edBrowser, &QTextBrowser::anchorClicked, this, [this](const QUrl &Link) {
        // Relative links are resolved against the page shown, then go through the same choice
        // between web and file as any other address.
        const QUrl target = edBrowser->source().resolved(Link);
        navigate(target.isLocalFile() ? target.toLocalFile() : target.toString());
    });
    // Back, forward and setSource() all end up here, so the address line follows the history too.
    connect(edBrowser, &QTextBrowser::sourceChanged, this, [this](const QUrl &Source) {
        m_location = Source.isLocalFile() ? Source.toLocalFile() : Source.toString();
        edUrl->setText(DisplayedURL(m_location));
        loaded();
    });
    connect(btPrint, &QAction::triggered, this, [this] {
        QPrinter printer;
        QPrintDialog dialog(&printer, this);
        if (dialog.exec() == QDialog::Accepted)
            edBrowser->print(&printer);
    });
    connect(btPreview, &QAction::triggered, this, [this] {
        QPrintPreviewDialog preview(this);
        preparePrintPreview(preview, this);
        // The preview asks for the pages whenever it needs them, so the document is printed into
        // the printer it passes.
        connect(&preview, &QPrintPreviewDialog::paintRequested, edBrowser, [this](QPrinter *p) { edBrowser->print(p); });
        preview.exec();
    });
    connect(bEdit, &QAction::triggered, this, [this] { EditExecute(); });
    resize(800, 600);
}

QString TFormBrowser::GetURL() const { return Tree ? Tree->FilterName() : QString(); }

void TFormBrowser::OpenURL()
{
    const QString address = GetURL();
    edUrl->setText(DisplayedURL(address));
    navigate(address);
}

void TFormBrowser::navigate(const QString &Address)
{
    if (Address.isEmpty())
        return;
    if (isWebAddress(Address)) {
        // Web pages open in the user's own browser; the window keeps the address.
        m_location = Address;
        edUrl->setText(DisplayedURL(Address));
        // The address is escaped because it is inserted into HTML; a "&" in it would otherwise be
        // read as markup.
        edBrowser->setHtml(QStringLiteral("<p>Страница открыта в браузере:</p><p>%1</p>")
                               .arg(DisplayedURL(Address).toHtmlEscaped()));
        QDesktopServices::openUrl(QUrl(Address));
        loaded();
        return;
    }
    const QUrl url(Address);
    // A file URL is converted to its path; other text is resolved as a file name. setSource() then
    // reports through sourceChanged, which sets m_location and calls loaded().
    const QString file = url.isLocalFile() ? url.toLocalFile() : resolveFile(Address);
    edBrowser->setSource(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()));
}

void TFormBrowser::loaded()
{
    if (!RefreshOnLoad)
        return;
    // Cleared before the refresh, because refreshing a web address comes back through navigate()
    // to this method and would otherwise never end.
    RefreshOnLoad = false;
    btRefresh->trigger();
}

void TFormBrowser::FormShow()
{
    TFormBaseDB::FormShow();
    // A window shown again (its frame maximized, restored) keeps its page; a
    // web page would open in the user's browser once more.
    if (GetURL() != m_shownURL) {
        m_shownURL = GetURL();
        OpenURL();
    }
    bEdit->setVisible(IsAdministrator() || (Tree && IsTreeAdmin(Tree)));
}

void TFormBrowser::EditExecute()
{
    TpdTree *node = FindTreeNode(22006);
    if (!node) {
        OutputMessage(QStringLiteral("Не могу найти WebBrowserAutoLog"));
        return;
    }
    // The node is shared, so its FilterName is only borrowed for the dialog. The destructor puts
    // the old value back on every way out, exceptions included, and because the window is declared
    // later it is destroyed first.
    struct Restore
    {
        TpdTree *Node;
        QString FilterName;
        ~Restore() { Node->SetFilterName(FilterName); }
    } restore{node, node->FilterName()};
    node->SetFilterName(MakeAutoLogEditURL(m_location));
    auto w = std::make_unique<TFormBrowserAutoLog>(nullptr, TempForCaption);
    w->Tree = node;
    w->setWindowTitle(QStringLiteral("[Редактирование] - ") + windowTitle());
    // Makes the page refresh itself once after its first load.
    w->RefreshOnLoad = true;
    w->exec();
}

TFormBrowserAutoLog::TFormBrowserAutoLog(QWidget *AOwner, const QString &Section) : TFormBrowser(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Браузер"));
    edUrl->setEnabled(false);
    // A widget in a toolbar is shown and hidden through its action, so hiding edUrl itself would
    // not do.
    edUrlItem->setVisible(false);
}

QString TFormBrowserAutoLog::GetURL() const
{
    // Without a logged-in user the parameters are still added, with empty values.
    TpdUserGroup *u = LoginContext().User;
    return AutoLogURL(TFormBrowser::GetURL(), u ? u->ServerLogin() : QString(), u ? u->Name() : QString(),
                      u ? u->Description() : QString());
}

QString TFormBrowserAutoLog::GetHelpURL() const
{
    TpdTree *root = LoginContext().Root;
    const QString page = TFormBrowser::GetURL();
    const QString marker = QStringLiteral("&AUTOLOGPG=");
    // Whatever follows the marker names the help page. With node number 7 and an address ending in
    // "&AUTOLOGPG=DOC", the result is the root's help address followed by "7\DOC.html"; without
    // the marker the name part is empty.
    const qsizetype at = page.indexOf(marker);
    return (root ? root->HelpURL() : QString()) + QString::number(Tree ? Tree->Num() : 0) + QLatin1Char('\\')
        + (at < 0 ? QString() : page.mid(at + marker.size())) + QStringLiteral(".html");
}

// Turns a page address into a query to Default.aspx on the same host. The part up to the first
// slash goes into the prefix and also stays in the query, where dots become "=" and slashes "&":
// "host/id.5" gives the query "host&id=5", followed by the two fixed parameters.
QString MakeAutoLogEditURL(const QString &Address)
{
    QString prefix = QStringLiteral("http://");
    QString rest = Address;
    // Removed here because the prefix already supplies it; the case of the letters does not
    // matter.
    rest.remove(QStringLiteral("http://"), Qt::CaseInsensitive);
    if (Address.contains(QLatin1String("www"))) {
        prefix += QStringLiteral("www");
        rest.remove(QStringLiteral("www"), Qt::CaseInsensitive);
    }
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    if (slash >= 0)
        prefix += rest.left(slash + 1);
    prefix += QStringLiteral("Default.aspx?");
    rest.replace(QLatin1Char('.'), QLatin1Char('='));
    rest.replace(QLatin1Char('/'), QLatin1Char('&'));
    return prefix + rest + QStringLiteral("&AUTOLOG=TRUE&AUTOLOGPG=DOC_EDIT");
}

QString AutoLogURL(const QString &Address, const QString &ServerLogin, const QString &UserName,
                   const QString &Description)
{
    // Encoding keeps a character such as "&" in a name from starting a new parameter: "A&B"
    // becomes "A%26B". Letters outside ASCII are encoded as UTF-8.
    auto enc = [](const QString &v) { return QString::fromLatin1(QUrl::toPercentEncoding(v)); };
    // The first parameter is joined with "&", so Address is expected to contain its "?" already.
    return Address + QStringLiteral("&autolognm=") + enc(ServerLogin) + QStringLiteral("&user=") + enc(UserName)
        + QStringLiteral("&info=") + enc(Description);
}

void registerBrowserForms()
{
    RegisterFormClass(TFormClassOf<TFormBrowser>(), QStringLiteral("Браузер"));
    RegisterFormClass(TFormClassOf<TFormBrowserAutoLog>(), QStringLiteral("Браузер"));
}
