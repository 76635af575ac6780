// Rows turned into XML by their column names, and the two scheduler
// procedures that write such a file from script files and post it, against
// the test database and a web peer on this machine.
#include "codepage.h"
#include "data_field.h"
#include "error_of.h"
#include "flow_proc_factory.h"
#include "flow_report_xml.h"
#include "flow_web_xml_procs.h"
#include "fw_bin.h"
#include "fw_main_session.h"
#include "web_peer.h"
#include "refbooks_constants.h"
#include "reports_fixture.h"
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardItemModel>

using namespace reportsfx;
using flowfx::LocalPeer;

namespace {

// A dataset of texts whose columns are named as a query names them.
std::unique_ptr<QStandardItemModel> rows(const QStringList &Columns, const QList<QStringList> &Rows)
{
    // The model is sized up front because setData only stores into cells that already exist. The
    // column names go in under the FieldName role, not as display headers.
    auto m = std::make_unique<QStandardItemModel>(int(Rows.size()), int(Columns.size()));
    for (int c = 0; c < Columns.size(); ++c)
        m->setHeaderData(c, Qt::Horizontal, Columns.at(c), DataRole::FieldName);
    // QStringList::value gives an empty string past the end, so a row listed with fewer texts than
    // there are columns gets empty cells.
    for (int r = 0; r < Rows.size(); ++r)
        for (int c = 0; c < Columns.size(); ++c)
            m->setData(m->index(r, c), Rows.at(r).value(c), Qt::EditRole);
    return m;
}

QString xmlOf(const QStringList &Columns, const QList<QStringList> &Rows, const QString &Comment = QString())
{
    auto m = rows(Columns, Rows);
    return QString::fromUtf8(WriteQueryXml(m.get(), Comment).toByteArray(-1));
}

// Whether the call ends with the silent abort (the user has been told already).
template <class F> bool isAbort(F &&f)
{
    // The EAbort handler has to stand before the catch-all, which would otherwise take it. False
    // means either a normal return or some other error, so a false result does not tell the two
    // apart.
    try {
        f();
    } catch (const EAbort &) {
        return true;
    } catch (...) {
        return false;
    }
    return false;
}

// As the file is saved: a line per node before the root, no white space inside it.
const QString kHead = QStringLiteral("<?xml  version = '1.0' encoding='utf-8'?>\n");
const QString kOurs = QStringLiteral("<!-- Подготовлено с помощью программы Велтра-->\n");

} // namespace

// The value of ROOT0 names the root. DOC_ROOT1 opens a DOC under the root when its key changes,
// LINE_CHILD1 opens a LINE one level further in, and the other columns become child elements, with
// the _CDATA suffix cut from the name. Keys 1, 1, 2 thus give two DOC elements, not three; keys 10
// and 11 give two LINE elements under the first DOC, the second inside the first.
TEST(ReportXml, TheColumnNamesBuildTheTreeAsTheThreeRowExampleShows)
{
    const QStringList columns{QStringLiteral("ROOT0"), QStringLiteral("DOC_ROOT1"), QStringLiteral("LINE_CHILD1"),
                              QStringLiteral("NAME"), QStringLiteral("PRICE_CDATA")};
    // The second row's key repeats: its new LINE goes under the first LINE.
    EXPECT_EQ(xmlOf(columns, {{"Docs", "1", "10", "a", "x"}, {"Docs", "1", "11", "b", "y"}, {"Docs", "2", "20", "c", "z"}},
                    QStringLiteral("Выгрузка")),
              kHead + QStringLiteral("<!--Выгрузка-->\n") + kOurs
                  + QStringLiteral("<Docs><DOC><LINE><NAME>a</NAME><PRICE><![CDATA[x]]></PRICE>"
                                   "<LINE><NAME>b</NAME><PRICE><![CDATA[y]]></PRICE></LINE></LINE></DOC>"
                                   "<DOC><LINE><NAME>c</NAME><PRICE><![CDATA[z]]></PRICE></LINE></DOC></Docs>"));

    // One rule a case: what is printed on failure, and body is the text expected after the heading
    // and the program's comment. In the last case the second row makes a new D, but the nested 5
    // repeats, so no L is made and b lands in the first D, leaving the new one empty.
    struct Case
    {
        const char *what;
        QStringList columns;
        QList<QStringList> rows;
        QString body;
    } cases[] = {
        {"only ROOT0: an empty root", {"ROOT0"}, {{"R"}}, "<R/>"},
        {"an empty first key makes nothing and writes no values",
         {"ROOT0", "DOC_ROOT1", "NAME"}, {{"R", "", "a"}, {"R", "7", "b"}}, "<R><DOC><NAME>b</NAME></DOC></R>"},
        {"a repeated key without nested keys writes the first row's values only",
         {"ROOT0", "DOC_ROOT1", "NAME"}, {{"R", "1", "a"}, {"R", "1", "b"}}, "<R><DOC><NAME>a</NAME></DOC></R>"},
        {"CDATA keeps markup as it is", {"ROOT0", "D_ROOT1", "NOTE_CDATA"}, {{"R", "1", "a<b"}},
         "<R><D><NOTE><![CDATA[a<b]]></NOTE></D></R>"},
        {"a key named for another position is a value column", {"ROOT0", "DOC_ROOT2"}, {{"R", "1"}}, "<R/>"},
        {"the same nested value under a new key climbs to the parent of the last nested element",
         {"ROOT0", "D_ROOT1", "L_CHILD1", "N"}, {{"R", "1", "5", "a"}, {"R", "2", "5", "b"}},
         "<R><D><L><N>a</N></L><N>b</N></D><D/></R>"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(xmlOf(c.columns, c.rows), kHead + kOurs + c.body) << c.what;

    // No rows give a null document, while a single row holding just a root name gives an empty
    // root, so the two results stay distinct for a caller.
    auto none = rows({QStringLiteral("ROOT0")}, {});
    EXPECT_TRUE(WriteQueryXml(none.get(), QString()).isNull());
}

TEST(ReportXml, CDataHoldingItsEndMarkerStaysReadableAndBadNamesAreRefused)
{
    // The text holds the marker that ends a CDATA section twice, once in the middle and once at
    // its end. Left as it is, the section would close at the first one and the rest would fall
    // outside it.
    const QString xml = xmlOf({QStringLiteral("ROOT0"), QStringLiteral("D_ROOT1"), QStringLiteral("T_CDATA")},
                              {{"R", "1", "x]]>y]]>"}});
    // Parsed back rather than compared as a string, so the test leaves open how the marker is
    // split up and checks only that a reader gets the same text.
    QDomDocument back;
    ASSERT_TRUE(bool(back.setContent(xml)));
    EXPECT_EQ(back.documentElement().firstChildElement().firstChildElement(QStringLiteral("T")).text(), QStringLiteral("x]]>y]]>"));

    struct Case
    {
        QStringList columns;
        QStringList row;
        QString error;
    } cases[] = {
        {{"ROOT0"}, {"1 bad"}, QStringLiteral("Недопустимое имя элемента XML: \"1 bad\"")},
        {{"ROOT0"}, {""}, QStringLiteral("Недопустимое имя элемента XML: \"\"")},
        {{"ROOT0", "L_CHILD1"}, {"R", "1"},
         QStringLiteral("Столбец L_CHILD1: перед вложенным элементом нет элемента верхнего уровня (столбца _ROOT)")},
        {{"ROOT0", "D_ROOT1", "L_CHILDX"}, {"R", "1", "2"},
         QStringLiteral("Столбец L_CHILDX: уровень вложенного элемента должен быть целым числом больше 0")},
    };
    for (const Case &c : cases) {
        auto m = rows(c.columns, {c.row});
        EXPECT_EQ(errorOf([&] { WriteQueryXml(m.get(), QString()); }), c.error);
    }
}

// Count is the number of nodes the expression matches, here the two n and not the m. ChildTexts is
// one flat list in document order with no mark between the nodes, so 2 nodes with 3 children each
// give 6 texts.
TEST(ReportXml, XPathCountsTheNodesAndListsTheirChildrenAndAStylesheetTransforms)
{
    const TXPathSelection s = SelectXPath(
        "<r><n><a>1</a><b>2</b><c>3</c></n><n><a>4</a><b>5</b><c>6</c></n><m><a>7</a></m></r>", QStringLiteral("/r/n"));
    EXPECT_EQ(s.Count, 2);
    EXPECT_EQ(s.ChildTexts, (QStringList{"1", "2", "3", "4", "5", "6"}));
    EXPECT_TRUE(errorOf([] { SelectXPath("<r>", QStringLiteral("/r")); }).startsWith(QStringLiteral("Ответ не является документом XML: ")));
    EXPECT_EQ(errorOf([] { SelectXPath("<r/>", QStringLiteral("/r[")); }), QStringLiteral("Неверное выражение XPath: /r["));

    // The html output method writes no XML declaration, so the result is the paragraph alone. The
    // Cyrillic name checks that the text passes through as UTF-8.
    const QByteArray style = "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
                             "<xsl:output method='html'/><xsl:template match='/'><p><xsl:value-of select='/R/D/N'/></p>"
                             "</xsl:template></xsl:stylesheet>";
    EXPECT_EQ(QString::fromUtf8(TransformXml("<R><D><N>Иван</N></D></R>", style, QStringLiteral("style.xsl"))).trimmed(),
              QStringLiteral("<p>Иван</p>"));
    EXPECT_EQ(errorOf([&] { TransformXml("<R/>", "<notastyle/>", QStringLiteral("style.xsl")); }),
              QStringLiteral("Ошибка загрузки style.xsl: это не таблица стилей XSL"));
}

// ---------------------------------------------------------------- the procedures

class WebXmlProcsTest : public ReportsTest
{
protected:
    void SetUp() override
    {
        ReportsTest::SetUp();
        // The table outlives a single test, so it is created only when the system table does not
        // list it; Firebird stores unquoted names in upper case, which is why the name is compared
        // that way. The delete that follows gives each test an empty table.
        if (!valueOf(QStringLiteral("select count(*) from rdb$relations where rdb$relation_name = 'WEB_OUT'")).toInt())
            session->ExecDDL(QStringLiteral("CREATE TABLE WEB_OUT (ID INTEGER, NAME VARCHAR(200), SENT INTEGER)"));
        exec(QStringLiteral("delete from WEB_OUT"));
        session->Commit();
        // A path without extension: the scripts and the XML file are this name plus a suffix, such
        // as Flights.sqlib and Flights.xml.
        base = files.filePath(QStringLiteral("out/Flights"));
        QDir().mkpath(files.filePath(QStringLiteral("out")));
        SetUserConstValue(QStringLiteral("SEND_XML_ARCHIVE"), QString());
        session->Commit();
    }
    void TearDown() override
    {
        // One test points the constant at a folder under files; it is cleared here while the
        // session is still there to write it.
        SetUserConstValue(QStringLiteral("SEND_XML_ARCHIVE"), QString());
        session->Commit();
        ReportsTest::TearDown();
    }
    // Writes a small script whose result is the given text. Quotes are doubled for the script's
    // string literal, so select 'R' is stored as select ''R''. The copy is needed because
    // replace() changes its string in place. The ASSERT here leaves only this helper, not the test
    // that calls it.
    void script(const QString &Suffix, const QString &Result)
    {
        QFile f(base + Suffix);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(toWin1251(QStringLiteral("begin\r\n  Result := '%1';\r\nend.\r\n").arg(QString(Result).replace("'", "''"))));
    }
    bool run(const QString &Proc, const QString &Url, const QString &Params = QString())
    {
        TFlowTimerArgs a;
        a.Session = session;
        a.URL = Url;
        a.Path = base;
        a.Params = Params;
        return TFlowUpdateFactory::Instance()->RunProc(Proc, a);
    }
    QStringList balloons() const
    {
        // Other kinds of records are passed over, so a message shown by another route has to be
        // looked for in ui->records itself, as the 503 case does.
        QStringList b;
        for (const auto &r : ui->records)
            if (r.what == QLatin1String("balloon"))
                b << r.caption + QStringLiteral(" / ") + r.text;
        return b;
    }

    QString base;
};

TEST_F(WebXmlProcsTest, AFileIsWrittenFromTheQueryWithTheWebValuesBoundAndTheFollowUpRun)
{
    WebPeer web;
    // A value with a quote: it reaches the table as it is, never as SQL text.
    web.Page = "<list><flight><no>SU-1</no><city>O'Hare</city><gate>3</gate></flight>"
               "<flight><no>SU-2</no><city>Минск</city><gate>4</gate></flight></list>";
    // Declared after web, so it is destroyed first: its handler holds a pointer to web.
    LocalPeer peer(web.handler());
    const QString url = QStringLiteral("http://127.0.0.1:%1/flights").arg(peer.port());
    // For the path /list/flight VarCount is 2, the matched nodes, and ParamsList the six child
    // texts joined by line breaks. The 2 is stored as ID here and lands in SENT through the
    // follow-up.
    script(QStringLiteral(".prepareib"), QStringLiteral("insert into WEB_OUT (ID, NAME) values (:VarCount, :ParamsList)"));
    script(QStringLiteral(".sqlib"), QStringLiteral("select 'Flights' as ROOT0, ID as F_ROOT1, NAME as NAME_CDATA from WEB_OUT"));
    script(QStringLiteral(".xmlinfo"), QStringLiteral("Рейсы"));
    script(QStringLiteral(".updib"), QStringLiteral("update WEB_OUT set SENT = :VarCount"));

    EXPECT_TRUE(run(QStringLiteral("CreateXMLFileFromWeb"), url, QStringLiteral("/list/flight")));
    EXPECT_EQ(web.Gets, 4); // once for every script
    EXPECT_EQ(valueOf(QStringLiteral("select NAME from WEB_OUT")).toString(),
              QStringLiteral("SU-1\r\nO'Hare\r\n3\r\nSU-2\r\nМинск\r\n4"));
    EXPECT_EQ(valueOf(QStringLiteral("select SENT from WEB_OUT")).toInt(), 2);
    QFile xml(base + QStringLiteral(".xml"));
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(xml.readAll()),
              kHead + QStringLiteral("<!--Рейсы-->\n") + kOurs
                  + QStringLiteral("<Flights><F><NAME><![CDATA[SU-1\r\nO'Hare\r\n3\r\nSU-2\r\nМинск\r\n4]]></NAME></F></Flights>"));
    EXPECT_EQ(balloons(), (QStringList{QStringLiteral("Подготовка к формированию файла / Успешно подготовлено."),
                                       QStringLiteral("Подготовка к отправке / Успешно подготовлено.")}));

    // Without the follow-up script the file is still written, and the run says false.
    QFile::remove(base + QStringLiteral(".updib"));
    // Removed so that the check below can only pass on a file written by the second run.
    QFile::remove(base + QStringLiteral(".xml"));
    EXPECT_FALSE(run(QStringLiteral("CreateXMLFileFromWeb"), url, QStringLiteral("/list/flight")));
    EXPECT_TRUE(QFile::exists(base + QStringLiteral(".xml")));
}

TEST_F(WebXmlProcsTest, NoRowsNoFileAndAFailingStatementIsToldAndEndsTheRun)
{
    script(QStringLiteral(".sql"), QStringLiteral("select 'R' as ROOT0, ID as F_ROOT1 from WEB_OUT"));
    // The follow-up is present, so the false result comes from the empty table and not from a
    // missing script.
    script(QStringLiteral(".updib"), QStringLiteral("update WEB_OUT set SENT = 1"));
    // The plain ".sql" serves when the kind's script is missing.
    EXPECT_FALSE(run(QStringLiteral("CreateXMLFileFromWeb"), QString()));
    EXPECT_FALSE(QFile::exists(base + QStringLiteral(".xml")));

    // The script stays in place for the last call too: that one ends with the address error and
    // not with the abort, so the address is checked before the statement is run.
    script(QStringLiteral(".prepareib"), QStringLiteral("insert into NO_SUCH_TABLE values (1)"));
    ui->clear();
    EXPECT_TRUE(isAbort([&] { run(QStringLiteral("CreateXMLFileFromWeb"), QString()); }));
    ASSERT_EQ(balloons().size(), 1);
    EXPECT_TRUE(balloons().first().startsWith(QStringLiteral("Подготовка к формированию файла / Ошибка "))) << balloons().first().toStdString();

    // Web values need an address the program trusts.
    EXPECT_EQ(errorOf([&] { run(QStringLiteral("CreateXMLFileFromWeb"), QStringLiteral("http://example.com/x"), QStringLiteral("/a")); }),
              QStringLiteral("Адрес http://example.com/x не защищен: данные принимаются только по https"));
}

TEST_F(WebXmlProcsTest, APostedFileIsFollowedUpArchivedAndRemovedOnlyWhenTheAddressTakesIt)
{
    WebPeer web;
    LocalPeer peer(web.handler());
    const QString url = QStringLiteral("http://127.0.0.1:%1/in").arg(peer.port());
    EXPECT_FALSE(run(QStringLiteral("SendHtml"), url)); // no file: nothing posted
    EXPECT_TRUE(web.Posted.isEmpty());

    const QByteArray content = "<?xml version='1.0'?><R><F>1</F></R>";
    const auto writeXml = [&] {
        QFile f(base + QStringLiteral(".xml"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    };
    writeXml();
    // SENT starts at 0 and only the follow-up sets it to 1, so the value tells later whether the
    // follow-up ran.
    exec(QStringLiteral("insert into WEB_OUT (ID, SENT) values (1, 0)"));
    session->Commit();
    script(QStringLiteral(".sendupdib"), QStringLiteral("update WEB_OUT set SENT = 1"));

    // Only 200 counts as taken here: even 201 is refused like 404, with a balloon that names the
    // code. 503 gives no balloon but a message of its own, checked after the loop.
    struct Case
    {
        int status;
        bool result;
        QString balloon;
    } refused[] = {{201, false, QStringLiteral("Отправка HTML(POST) / Неизвестная ошибка. Код  201")},
                   {404, false, QStringLiteral("Отправка HTML(POST) / Неизвестная ошибка. Код  404")},
                   {503, false, QString()}};
    for (const Case &c : refused) {
        web.Status = c.status;
        ui->clear();
        EXPECT_EQ(run(QStringLiteral("SendHtml"), url), c.result) << c.status;
        EXPECT_EQ(balloons(), c.balloon.isEmpty() ? QStringList() : QStringList{c.balloon}) << c.status;
        // A refused file has to stay, or its data would be lost before the address took it.
        EXPECT_TRUE(QFile::exists(base + QStringLiteral(".xml"))) << c.status;
    }
    ASSERT_FALSE(ui->records.isEmpty());
    EXPECT_EQ(ui->records.last().text, QStringLiteral("Ошибка сервера. Код ответа 503"));
    EXPECT_EQ(valueOf(QStringLiteral("select SENT from WEB_OUT")).toInt(), 0);

    // Taken: the follow-up ran, the copy is named with the archive prefix, the file is gone.
    const QString archive = files.filePath(QStringLiteral("arch"));
    QDir().mkpath(archive);
    SetUserConstValue(QStringLiteral("SEND_XML_ARCHIVE"), archive + QStringLiteral("/"));
    session->Commit();
    web.Status = 200;
    ui->clear();
    EXPECT_TRUE(run(QStringLiteral("SendHtml"), url));
    // Refused posts are kept by the peer as well, so the one just taken is the last.
    EXPECT_EQ(web.Posted.last(), content);
    EXPECT_TRUE(web.PostHeaders.last().contains("Content-Type: application/x-www-form-urlencoded"));
    EXPECT_EQ(valueOf(QStringLiteral("select SENT from WEB_OUT")).toInt(), 1);
    EXPECT_FALSE(QFile::exists(base + QStringLiteral(".xml")));
    const QStringList copies = QDir(archive).entryList(QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    // The stamp is the time of the run, so only its shape is checked here; the exact name is
    // checked with a fixed time in the last test.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Flights\\.xml_\\d{4}_\\d\\d_\\d\\d_\\d\\d_\\d\\d_\\d\\d\\.xml$"))
                    .match(copies.first()).hasMatch())
        << copies.first().toStdString();
    EXPECT_EQ(balloons(), QStringList{QStringLiteral("Отправка HTML(POST) / Успешно отправлено")});

    // Without the follow-up script a taken post leaves the file and says false.
    writeXml();
    QFile::remove(base + QStringLiteral(".sendupdib"));
    EXPECT_FALSE(run(QStringLiteral("SendHtml"), url));
    EXPECT_TRUE(QFile::exists(base + QStringLiteral(".xml")));
}

TEST(WebXmlProcs, TheArchiveConstantIsAPrefixOfTheCopysName)
{
    // Month, day, minute and second have one digit each, which shows the padding with zeros: 3
    // becomes 03 and 7 becomes 07.
    const QDateTime at(QDate(2026, 3, 5), QTime(14, 7, 9));
    EXPECT_EQ(SentXmlArchiveName(QStringLiteral("/data/out/Flights"), QStringLiteral("/arch/"), at),
              QStringLiteral("/arch/Flights.xml_2026_03_05_14_07_09.xml"));
    // Without a separator at its end the folder's last name is glued to the file's.
    EXPECT_EQ(SentXmlArchiveName(QStringLiteral("/data/out/Flights"), QStringLiteral("/arch/sent"), at),
              QStringLiteral("/arch/sentFlights.xml_2026_03_05_14_07_09.xml"));
    // With no prefix the copy lies beside the source, and .xml then stands only at the end of the
    // name.
    EXPECT_EQ(SentXmlArchiveName(QStringLiteral("/data/out/Flights"), QString(), at),
              QStringLiteral("/data/out/Flights_2026_03_05_14_07_09.xml"));
}
