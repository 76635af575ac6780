#pragma once
// "Курсы валют" (6066): a bank's rate page for a date, and that date's rates
// loaded through the external rate-loader program. The page address is the
// node's FilterName followed by the date as YYYY-MM-DD.
#include "form_browser.h"

class QComboBox;
class QDateEdit;
class QPlainTextEdit;
class QToolBar;

class TFormBrowserKurs : public TFormBrowser
{
    Q_OBJECT
    VELTRA_FORM(TFormBrowserKurs)
public:
    TFormBrowserKurs(QWidget *AOwner, const QString &Section);
    static int GetTreeNum() { return 6066; }
    static QString GetPackageName() { return QStringLiteral("sprstd_.bpl"); }
    static QString GetRevision() { return TFormBaseDB::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    QString GetURL() const override;
    // Runs the loader of the chosen kind for the date in the box and imports
    // its output; the log gets the output and the result line.
    void LoadExecute();

    QDateEdit *edDate;
    QAction *dxBarButton1;
    QComboBox *dxBarListKursTypes, *dxBarNewCurrency;
    QPlainTextEdit *mViewResult;

protected:
    void FormShow() override;
};
