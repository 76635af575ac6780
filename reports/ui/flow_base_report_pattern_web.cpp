// The page "Браузер" of the pattern report: its XML or HTML output, the
// variables fetched from a GET address and the posting of the shown document.
#include "codepage.h"
#include "conventions.h"
#include "flow_base_report_pattern_int.h"
#include "flow_report_files.h"
#include "flow_report_query.h"
#include "flow_report_xml.h"
#include "flow_service.h"
#include "form_report_info.h"
#include "fs_script.h"
#include "fw_bin.h"
#include "frx_preview.h"
#include "frx_report.h"
#include "fw_types.h"
#include "list_sql_model.h"
#include "path_resolver.h"
#include "refbooks_constants.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTextBrowser>
#include <QToolBar>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace {

// Flights beyond those fetched are declared empty up to this position.
constexpr int kFlightSlots = 30;

// An unreadable file raises an error with the system's reason, so an empty result means that the
// file itself is empty.
QByteArray readFileBytes(const QString &File)
{
    QFile f(File);
    if (!f.open(QIODevice::ReadOnly))
        throw EVeltraError(QStringLiteral("Не удалось открыть файл %1: %2").arg(File, f.errorString()));
    return f.readAll();
}

// A report's own file read from the store or the reports folder.
QByteArray readReportFile(const QString &Name)
{
    // The store, when in use, is the only source: a name it lacks is an error and is not looked
    // for on disk.
    if (UseVeltraStore()) {
        QIODevice *d = VeltraStore().GetStream(Name);
        if (!d)
            throw EVeltraError(QStringLiteral("Файл %1 не найден!").arg(Name));
        return d->readAll();
    }
    return readFileBytes(resolveFile(ReportFilePath(Name)));
}

// A file the window writes beside the report's files on disk; its folder is made.
QString reportDiskFile(const QString &Name)
{
    const QString file = resolveFile(InReportsFolder(Name));
    QDir().mkpath(QFileInfo(file).absolutePath());
    return file;
}

} // namespace

void TFormBaseReportPatternInt::createWebPage()
{
    // PageControl and ActRefresh must exist before this call: the page is added to the first, and
    // the second is shared with this toolbar, not made again.
    TabSheetWeb = new QWidget(PageControl);
    TabSheetWeb->setObjectName(QStringLiteral("TabSheetWeb"));
    auto *lay = new QVBoxLayout(TabSheetWeb);
    lay->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QToolBar(TabSheetWeb);
    lay->addWidget(bar);
    ToolButtonSaveWeb = bar->addAction(QStringLiteral("Сохранить"));
    ToolButtonSaveWeb->setObjectName(QStringLiteral("ToolButtonSaveWeb"));
    ToolButtonPrintWeb = bar->addAction(QStringLiteral("Печать"));
    ToolButtonPrintWeb->setObjectName(QStringLiteral("ToolButtonPrintWeb"));
    bar->addAction(ActRefresh);
    ToolButtonHtml = bar->addAction(QStringLiteral("HTML"));
    ToolButtonHtml->setObjectName(QStringLiteral("ToolButtonHtml"));
    cbOnDate = new QCheckBox(QStringLiteral("На дату"), bar);
    cbOnDate->setObjectName(QStringLiteral("cbOnDate"));
    bar->addWidget(cbOnDate);
    edDate = new QDateEdit(QDate::currentDate(), bar);
    edDate->setObjectName(QStringLiteral("edDate"));
    edDate->setToolTip(QStringLiteral("На дату"));
    edDate->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    edDate->setCalendarPopup(true);
    bar->addWidget(edDate);
    tbGet = bar->addAction(QStringLiteral("Получить"));
    tbGet->setObjectName(QStringLiteral("tbGet"));
    edGet = new QLineEdit(bar);
    edGet->setObjectName(QStringLiteral("edGet"));
    edGet->setToolTip(QStringLiteral("Адрес Get"));
    edGet->setMinimumWidth(150);
    bar->addWidget(edGet);
    tbPost = bar->addAction(QStringLiteral("Отправить"));
    tbPost->setObjectName(QStringLiteral("tbPost"));
    edPost = new QLineEdit(bar);
    edPost->setObjectName(QStringLiteral("edPost"));
    edPost->setToolTip(QStringLiteral("Адрес отправки"));
    edPost->setMinimumWidth(150);
    bar->addWidget(edPost);
    WebBrowser = new QTextBrowser(TabSheetWeb);
    WebBrowser->setObjectName(QStringLiteral("WebBrowser"));
    // A clicked link must not replace the shown document, because BrowserDocument would then name
    // a file other than the one on screen.
    WebBrowser->setOpenLinks(false);
    lay->addWidget(WebBrowser, 1);
    PageControl->addTab(TabSheetWeb, QStringLiteral("Браузер"));
    // The addresses are the user's: kept with the window's state.
    SavedProperties << QStringLiteral("edGet.text") << QStringLiteral("edPost.text");

    // Wraps a button's work so that errors of the program end in a message box and a cancellation
    // ends quietly, instead of leaving the slot as exceptions. The work is copied into the
    // returned lambda, which outlives this method.
    const auto guarded = [this](auto Work) {
        return [this, Work] {
            try {
                Work();
            } catch (const EAbort &) {
            } catch (const EVeltraError &e) {
                Ui().message(e.message(), UiMessageKind::Error, QStringLiteral("Ошибка"));
            }
        };
    };
    connect(ToolButtonHtml, &QAction::triggered, this, guarded([this] { WriteReportXml(true); }));
    connect(tbGet, &QAction::triggered, this, guarded([this] { tbGetClick(); }));
    connect(tbPost, &QAction::triggered, this, guarded([this] { tbPostClick(); }));
    connect(ToolButtonSaveWeb, &QAction::triggered, this, guarded([this] { ToolButtonSaveWebClick(); }));
    // The printed form's own print, prepared first when its page was never shown.
    connect(ToolButtonPrintWeb, &QAction::triggered, this, guarded([this] {
        if (frReport->prepared().pageCount() == 0)
            ShowPrintedForm();
        frPreview->print();
    }));
    // Connected after the date was set, so building the page does not change the address.
    connect(edDate, &QDateEdit::dateChanged, this, [this] { edDateChange(); });
}

void TFormBaseReportPatternInt::AddWebVariables(TfsScript &Script)
{
    // Without output bit 16 or without an address nothing is declared, not even the empty slots
    // below.
    if (!(GetOutputs() & 16) || edGet->text().trimmed().isEmpty())
        return;
    const QString url = edGet->text().trimmed();
    // What the page says is data only: its values reach the SQL as bound parameters.
    if (!IsSecureOrLocalUrl(url))
        throw EVeltraError(QStringLiteral("Адрес %1 не защищен: данные принимаются только по https").arg(url));
    // The tag becomes part of a variable name, so elements whose names are not plain Latin
    // identifiers are skipped; "flight-no" would be one.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    int flights = 0;
    try {
        QDomDocument doc;
        if (doc.setContent(HttpGet(url)) && doc.documentElement().tagName() == QLatin1String("flights")) {
            for (QDomElement f = doc.documentElement().firstChildElement(QStringLiteral("flight")); !f.isNull();
                 f = f.nextSiblingElement(QStringLiteral("flight"))) {
                // Numbering starts at 1 and gives the suffix: the element "number" of the second
                // flight becomes the variable "number2". A document with another root element
                // leaves the count at 0.
                ++flights;
                for (QDomElement c = f.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
                    if (identifier.match(c.tagName()).hasMatch())
                        Script.addVariable(c.tagName() + QString::number(flights), QStringLiteral("string"), c.text());
            }
        }
    } catch (const EVeltraError &) {
        // An address that does not answer gives no flights.
    }
    // Lets a script name any slot whatever the page returned. After 2 flights the slots 3 to 30
    // are declared empty; after 30 or more the loop does nothing.
    for (int i = flights + 1; i <= kFlightSlots; ++i) {
        Script.addVariable(QStringLiteral("date") + QString::number(i), QStringLiteral("string"), QString());
        Script.addVariable(QStringLiteral("number") + QString::number(i), QStringLiteral("string"), QString());
    }
}

void TFormBaseReportPatternInt::edDateChange()
{
    if (!cbOnDate->isChecked())
        return;
    // One date in the address: a new date replaces the one before.
    QUrl url(edGet->text().trimmed());
    QUrlQuery query(url);
    // Removing and adding moves the parameter to the end: "?date=A&x=1" becomes "?x=1&date=B".
    // Other parameters stay.
    query.removeAllQueryItems(QStringLiteral("date"));
    query.addQueryItem(QStringLiteral("date"), DateToStr(dt::fromDate(edDate->date())));
    url.setQuery(query);
    edGet->setText(url.toString());
}

void TFormBaseReportPatternInt::WriteReportXml(bool Transform)
{
    // A report without master query 1 gives null here, not an error. On the early return the
    // browser and BrowserDocument keep what they had.
    TSqlListModel *rows = MasterDatasets.value(1);
    if (!rows || rows->rowCount() == 0)
        return;
    // The ".xmlinfo" script is optional; its result goes into the document as the comment, which
    // is empty without the file.
    const QString info = Files().File(QStringLiteral(".xmlinfo"));
    const QString comment = StoreFileExists(ReportFilePath(info)) ? RunScriptFile(info) : QString();
    const QDomDocument doc = WriteQueryXml(rows, comment);
    const QString xmlFile = reportDiskFile(Files().File(QStringLiteral(".xml")));
    // The XML is written even when HTML is to be shown, since tbPostClick later archives this
    // file.
    SaveXmlDocument(doc, xmlFile);
    const QString style = Files().Folder() + QStringLiteral("style.xsl");
    // Without a style sheet a request for HTML falls through to the plain XML view below.
    if (Transform && StoreFileExists(ReportFilePath(style))) {
        const QByteArray html = TransformXml(doc.toByteArray(-1), readReportFile(style), style);
        const QString htmlFile = reportDiskFile(Files().File(QStringLiteral(".html")));
        QFile f(htmlFile);
        // A short write counts as a failure too, so a full disk does not leave a cut file as the
        // shown document.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(html) != html.size())
            throw EVeltraError(QStringLiteral("Невозможно создать файл %1: %2").arg(htmlFile, f.errorString()));
        f.close();
        WebBrowser->setHtml(QString::fromUtf8(html));
        // Set only after the file is complete. Posting and saving read this file again, not the
        // browser's text.
        BrowserDocument = htmlFile;
        return;
    }
    // The view gets an indented text for reading, while the transformation above takes the
    // document without added white space.
    WebBrowser->setPlainText(QString::fromUtf8(doc.toByteArray(2)));
    BrowserDocument = xmlFile;
}

void TFormBaseReportPatternInt::tbGetClick()
{
    const int outputs = GetOutputs();
    // PrepareReport sets up the query datasets, so it has to come before the first RunQuery.
    if (!m_prepared)
        PrepareReport();
    if (outputs & 2) {
        RunQuery(false, 0);
        RunQuery(true, 0);
    }
    if (outputs & 16) {
        RunQuery(false, 1);
        WriteReportXml(false);
    }
    // Bit 32 needs master query 0, which bit 2 has already run. Outputs 50 (2+16+32) run master 0,
    // detail 0 and master 1; outputs 48 run master 1 and then master 0.
    if ((outputs & 32) && !(outputs & 2))
        RunQuery(false, 0);
}

void TFormBaseReportPatternInt::tbPostClick()
{
    if (BrowserDocument.isEmpty())
        return;
    const QString url = edPost->text().trimmed();
    // The address is checked before the document is read or anything is sent.
    if (!IsSecureOrLocalUrl(url))
        throw EVeltraError(QStringLiteral("Адрес %1 не защищен: данные отправляются только по https").arg(url));
    QDomDocument doc;
    // The file is parsed first, so a shown HTML page can be posted only when it is well-formed
    // XML.
    if (!doc.setContent(readFileBytes(BrowserDocument)))
        throw EVeltraError(QStringLiteral("Показанный документ %1 не является документом XML").arg(BrowserDocument));
    const long status = HttpPost(url, doc.toByteArray(-1), QStringLiteral("application/x-www-form-urlencoded"));
    if (status == 503) {
        Ui().message(QStringLiteral("Ошибка сервера. Код ответа 503"), UiMessageKind::Error);
        return;
    }
    // Any status except 200 stops here, before the confirmation, so neither the statement nor the
    // archive copy follows a refused document.
    if (status != 200) {
        Ui().message(QStringLiteral("Неизвестная ошибка. Код ") + QString::number(status), UiMessageKind::Error);
        return;
    }
    UiQuestion q;
    q.text = QStringLiteral("Отправлено. Код ответа 200\r\n Подтвердить отправку? ");
    // "No" is the default because "Yes" runs a statement on the report's database.
    q.defaultButton = UiButton::No;
    if (Ui().ask(q) != UiButton::Yes)
        return;
    const QString confirm = Files().File(QStringLiteral(".upd") + ReportKindSuffix(GetReportSession()));
    const QString confirmFile = resolveFile(InReportsFolder(confirm));
    // Without a confirmation script for this kind of session the work ends here, and no archive
    // copy is made either.
    if (!QFileInfo(confirmFile).isFile())
        return;
    TfsScript script(fsGlobalUnit());
    // The script file is in Windows-1251. The callback declares the web variables by asking the
    // GET address again, so they reflect the page at this moment, not at the last "Получить".
    const QString sql = RunReportScript(script, fromWin1251(readFileBytes(confirmFile)), confirmFile,
                                        [this](TfsScript &S) { AddWebVariables(S); });
    // Takes the same script object that produced the SQL, so it has to stay alive until the
    // statement has run.
    ExecReportStatement(GetReportSession(), script, sql, confirmFile);
    const QString today = DateToStr(dt::fromDate(QDate::currentDate()));
    // The constant is put before the name as it stands, with no separator added: "out/" and a form
    // name "R1" give "out/R1", then the date and ".xml". When it is empty, the copy lies in the
    // reports folder under the report's base name.
    const QString prefix = GetConstValue(QStringLiteral("SEND_XML_ARCHIVE"));
    const QString archive = resolveFile(prefix.isEmpty() ? InReportsFolder(Files().Base() + today + QStringLiteral(".xml"))
                                                         : prefix + GetReportInfo()->FormName() + today + QStringLiteral(".xml"));
    const QString sent = resolveFile(InReportsFolder(Files().File(QStringLiteral(".xml"))));
    // QFile::copy does not overwrite, so the older copy goes first; a second posting on the same
    // day replaces the first. The statement has already run by then, and a failed copy does not
    // undo it.
    QFile::remove(archive);
    if (!QFile::copy(sent, archive))
        throw EVeltraError(QStringLiteral("Не удалось сохранить копию %1").arg(archive));
}

void TFormBaseReportPatternInt::ToolButtonSaveWebClick()
{
    const QString file = Ui().chooseSaveFile(QStringLiteral("Сохранить"), QString(),
                                             QStringLiteral("XML файл (*.xml);;HTML файл (*.htm)"));
    if (!file.isEmpty())
        SaveBrowserDocument(file);
}

void TFormBaseReportPatternInt::SaveBrowserDocument(const QString &FileName)
{
    if (BrowserDocument.isEmpty())
        return;
    QDomDocument doc;
    // The document is parsed and written anew, not copied, so a shown HTML page that is not
    // well-formed XML is refused whatever extension was chosen.
    if (!doc.setContent(readFileBytes(BrowserDocument)))
        throw EVeltraError(QStringLiteral("Показанный документ %1 не является документом XML").arg(BrowserDocument));
    SaveXmlDocument(doc, FileName);
}
