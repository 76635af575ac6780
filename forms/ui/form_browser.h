#pragma once
// The browser windows of the task tree and of help: TFormBrowser opens the
// address of its node (a local HTML page in the window itself, a web page
// in the user's browser), TFormBrowserAutoLog that of the system's web site
// with the user's site login added, so that the site signs the user in.
// The site login travels percent-encoded and the site password never
// travels in an address (addresses end up in histories and logs).
#include "form_base_db.h"
#include <QUrl>

class QAction;
class QLineEdit;
class QTextBrowser;

class TFormBrowser : public TFormBaseDB
{
    Q_OBJECT
    VELTRA_FORM(TFormBrowser)
public:
    TFormBrowser(QWidget *AOwner, const QString &Section);
    static int GetTreeNum() { return 220012; }
    static QString GetPackageName() { return QStringLiteral("form_base_.bpl"); }
    static QString GetRevision() { return TFormBaseDB::GetRevision() + QStringLiteral("$Revision:1.2$"); }

    // The address the window opens: its node's FilterName.
    virtual QString GetURL() const;
    // Shows GetURL in the address field and opens it.
    void OpenURL();
    // The address of the page shown (the one last opened).
    QString Location() const { return m_location; }
    // The edit window of the site page shown (the administrators' "Редактировать").
    void EditExecute();

    // The next completed load is followed by one reload.
    bool RefreshOnLoad = false;
    QTextBrowser *edBrowser;
    QLineEdit *edUrl;
    QAction *edUrlItem; // the address field's place on the bar
    QAction *btBack, *btForward, *btRefresh, *btPreview, *btPrint, *bEdit, *btSearch;

protected:
    void FormShow() override;
    // The text the address field shows for an address.
    virtual QString DisplayedURL(const QString &Address) const { return Address; }

private:
    void navigate(const QString &Address);
    void loaded();
    QString m_location;
    QString m_shownURL;
};

class TFormBrowserAutoLog : public TFormBrowser
{
    Q_OBJECT
    VELTRA_FORM(TFormBrowserAutoLog)
public:
    TFormBrowserAutoLog(QWidget *AOwner, const QString &Section);
    static int GetTreeNum() { return 22006; }
    static QString GetRevision() { return TFormBrowser::GetRevision() + QStringLiteral("$Revision:1.1$"); }
    // The node's address with the user's site login, name and description.
    QString GetURL() const override;
    QString GetHelpURL() const override;
};

// The edit address of a page of the system's web site.
QString MakeAutoLogEditURL(const QString &Address);
// Address + "&autolognm=" login + "&user=" name + "&info=" description, each
// value percent-encoded.
QString AutoLogURL(const QString &Address, const QString &ServerLogin, const QString &UserName,
                   const QString &Description);
// Registers both browser windows ("Браузер").
void registerBrowserForms();
