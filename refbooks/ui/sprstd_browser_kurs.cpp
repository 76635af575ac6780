/*
 * Shows a web page of currency rates for a chosen date and imports the rates of that same date.
 * The constructor adds two tool bars and a log box to the layout built by the base browser form. A
 * change of date reopens the page through OpenURL, with GetURL joining the base address and the
 * date. The load button goes to LoadExecute, which reads the same date box and the two lists.
 * FormShow has to fill the date box before the base FormShow runs.
 */
#include "sprstd_browser_kurs.h"
#include "refbooks_constants.h"
#include "sprstd_kurs_import.h"
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextBrowser>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
QToolBar *addBar(QWidget *Area, QVBoxLayout *Layout, int Index, const QString &Caption)
{
    auto *bar = new QToolBar(Caption, Area);
    Layout->insertWidget(Index, bar);
    return bar;
}

QComboBox *addList(QToolBar *Bar, const char *Name, const QString &Caption, const QStringList &Items)
{
    Bar->addWidget(new QLabel(Caption + QLatin1Char(' '), Bar));
    auto *c = new QComboBox(Bar);
    c->setObjectName(QLatin1String(Name));
    c->addItems(Items);
    Bar->addWidget(c);
    return c;
}
} // namespace

TFormBrowserKurs::TFormBrowserKurs(QWidget *AOwner, const QString &Section) : TFormBrowser(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Курсы валют"));
    // The page is only looked at here: no printing, editing or searching.
    for (QAction *a : {btPreview, btPrint, bEdit, btSearch})
        a->setVisible(false);
    // Relies on the base class having given ClientArea a vertical box layout; if that layout type
    // changes, the cast and the bar positions 1 and 2 must change with it.
    auto *lay = static_cast<QVBoxLayout *>(ClientArea->layout());
    QToolBar *load = addBar(ClientArea, lay, 1, QStringLiteral("Панель загрузки курсов"));
    load->addWidget(new QLabel(QStringLiteral("На дату "), load));
    edDate = new QDateEdit(load);
    edDate->setObjectName(QStringLiteral("edDate"));
    edDate->setCalendarPopup(true);
    edDate->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    load->addWidget(edDate);
    dxBarButton1 = load->addAction(QStringLiteral("Загрузить"));
    dxBarButton1->setObjectName(QStringLiteral("dxBarButton1"));
    QToolBar *settings = addBar(ClientArea, lay, 2, QStringLiteral("Настройки"));
    dxBarListKursTypes = addList(settings, "dxBarListKursTypes", QStringLiteral("Тип курса"),
                                 {QStringLiteral("Ежедневные"), QStringLiteral("Ежемесячные")});
    dxBarNewCurrency = addList(settings, "dxBarNewCurrency", QStringLiteral("Валюты"),
                               {QStringLiteral("Не создавать"), QStringLiteral("Создавать")});
    dxBarNewCurrency->setToolTip(QStringLiteral("Создавать новые валюты"));
    mViewResult = new QPlainTextEdit(ClientArea);
    mViewResult->setObjectName(QStringLiteral("mViewResult"));
    mViewResult->setReadOnly(true);
    mViewResult->setToolTip(QStringLiteral("Лог"));
    mViewResult->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mViewResult->setMaximumHeight(140);
    lay->addWidget(mViewResult);
    // dateChanged is also emitted when code sets the date, which is why FormShow blocks signals
    // while it fills the box.
    connect(edDate, &QDateEdit::dateChanged, this, [this] { OpenURL(); });
    connect(dxBarButton1, &QAction::triggered, this, [this] { LoadExecute(); });
    resize(800, 600);
}

QString TFormBrowserKurs::GetURL() const
{
    // Without the page's address in its node there is no page: a date alone
    // would be taken for a file of this computer.
    const QString prefix = TFormBrowser::GetURL();
    // For 5 March 2024 the result is the prefix followed by 2024-03-05, with nothing put between
    // them, so the prefix must already end where the date belongs.
    return prefix.isEmpty() ? QString() : prefix + edDate->date().toString(QStringLiteral("yyyy-MM-dd"));
}

void TFormBrowserKurs::FormShow()
{
    {
        // The work date is set before the first page opens, which opens once.
        const QSignalBlocker quiet(edDate);
        const TDateTime work = GetDateWork();
        // A work date of 0 or less counts as unset and gives today's date.
        edDate->setDate(work > 0 ? dt::toDate(work) : QDate::currentDate());
    }
    dxBarListKursTypes->setCurrentIndex(0);
    dxBarNewCurrency->setCurrentIndex(0);
    TFormBrowser::FormShow();
    // Hidden again because the base FormShow has run since the constructor hid it.
    bEdit->setVisible(false);
    if (GetURL().isEmpty())
        edBrowser->setHtml(QStringLiteral("<p>Адрес страницы курсов валют не задан.</p><p>Администратор указывает его "
                                          "в поле «Фильтр» узла дерева, открывающего это окно; к адресу "
                                          "добавляется выбранная дата (ГГГГ-ММ-ДД).</p>"));
}

void TFormBrowserKurs::LoadExecute()
{
    // The lists are read by position: index 1 is the second item added in the constructor, so
    // reordering the items changes what gets loaded.
    const bool monthly = dxBarListKursTypes->currentIndex() == 1;
    const TDateTime date = dt::fromDate(edDate->date());
    // The loader call receives the text already in the box, and whatever it leaves in log replaces
    // that text, also when it returns false.
    QString log = mViewResult->toPlainText();
    const bool ok =
        LoadKursByLoader(GetSession(), KursLoaderPath(monthly), monthly, dxBarNewCurrency->currentIndex() == 1, date, log);
    mViewResult->setPlainText(log);
    // The date constant moves only after a successful monthly load; a daily load or a failed one
    // leaves it as it was.
    if (ok && monthly)
        SetConstValue(QStringLiteral("SPRSTD_CURRENCY_KURS_LAST_DAT"), dt::dateToStr(date));
}
