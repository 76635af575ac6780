// The XML exchange file and the export run on a real database: the exact
// layout other organisations' programs read, the numbering kept in the second
// session, and a run over queued rows that packs one exchange database per
// address and keeps the rows whose export failed.
#include "docflow_ui_register.h"
#include "flow_doc_fixture.h"
#include "flow_exchange_windows.h"
#include "fw_pd_list_dataset.h"
#include "grid_view.h"
#include "flow_xml_export.h"
#include "fw_bin.h"
#include "fw_main_session.h"
#include "program_folder.h"
#include "sprstd_pd_veltra_message.h"
#include "sys_export.h"
#include "sys_helpers.h"
#include "sys_rights.h"
#include "ui_service.h"
#include "zip_archive.h"
#include <QApplication>
#include <QDir>
#include <QTest>
#include <QDomDocument>
#include <QMap>
#include <QFile>
#include <QTemporaryDir>
#include <stdexcept>

using namespace flowfx;

namespace {

// Runs the XML writer, the ExportDocToXml procedure and the queue run against a test database and
// a temporary folder. A test stores a script whose Result is SQL, builds a process with routes to
// addresses, and either calls the writer directly or queues documents and calls RunQueuedExports.
// XmlExport supplies the scripts, addresses and numbering; ExportRun adds the exchange database,
// the queue rows and readers for archives and the log. Other sessions take part, so the helpers
// commit what they set up before the code under test needs it. Results are checked as file
// contents, message texts, log rows, document statuses and remaining queue rows.
QByteArray readAll(const QString &Path)
{
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Holds the temporary folder, the second session and the names of the scripts put into the store.
// The folder and the session are new for each test, while the database and the store are shared
// and are cleared by SetUp and TearDown.
class XmlExport : public DocTest
{
protected:
    // Hides the base version, so it has to call it first. The two message tables are created here
    // because messages() reads what the export writes to the user; ExportRun inherits this and
    // gets them as well.
    static void SetUpTestSuite()
    {
        DocTest::SetUpTestSuite();
        makeDatabase({&TpdVeltraMessage::staticMetaObject, &TpdVeltraMessageRecipient::staticMetaObject});
    }
    void SetUp() override
    {
        DocTest::SetUp();
        wipe({"veltra_message_recipient", "veltra_message", "sys_export_to", "flow_address"});
        second.reset(openSecond());
        second->UserName = session->UserName;
        // Registers a plain pointer; the fixture keeps ownership through second.
        SetSecondSession(second.get());
        // This constant is what appears as the sender element of the exchange file.
        ASSERT_TRUE(SetConstValue(QStringLiteral("SN"), QStringLiteral("SENDER1")));
        // Until this commit the second session could not see the constant or the emptied tables.
        session->Commit();
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override
    {
        // The registration is taken back first, so that nothing can reach the second session
        // through it once the pointer is reset below.
        SetSecondSession(nullptr);
        // The store outlives the test, and names such as "Doc" and "Copy" are used by several
        // tests. Emptying the entries keeps one test's script from being run by another.
        for (const QString &name : std::as_const(scripts))
            VeltraStore().AddEntry(name, {});
        DocTest::TearDown();
        second.reset();
    }
    // A script in the store whose Result is Sql, with {DocID} and {Kind}
    // standing for the script variables.
    QString script(const QString &Name, const QString &Sql)
    {
        // Wraps the SQL in a quoted script literal. Quotes are doubled before the placeholders are
        // replaced, because the replacements bring in quotes that must stay single: they close the
        // literal, add the variable and open it again. "select {DocID} ID" becomes "begin Result
        // := 'select ' + DocID + ' ID'; end.", and "'{Kind}'" becomes "''' + Kind + '''", which
        // leaves the value quoted in the finished SQL.
        const QString name = QStringLiteral("SQL\\XML\\") + Name + QStringLiteral(".sql");
        QString text = Sql;
        text.replace(QLatin1Char('\''), QStringLiteral("''"));
        text.replace(QStringLiteral("{DocID}"), QStringLiteral("' + DocID + '"));
        text.replace(QStringLiteral("{Kind}"), QStringLiteral("' + Kind + '"));
        VeltraStore().AddEntry(name, QStringLiteral("begin Result := '%1'; end.").arg(text).toLocal8Bit());
        scripts << name;
        return name;
    }
    // Creates the folder on disk as well as the record, so a test that needs a missing folder has
    // to remove it afterwards. The path serves both as the address and as its name.
    TObjectID address(const QString &Folder)
    {
        QDir().mkpath(Folder);
        TpdFlowAddress a(session);
        a.SetAdres(Folder);
        a.SetFio(Folder);
        a.Save();
        session->Commit();
        return a.GetID();
    }
    // Sets the number the next export to OrgKod will carry. It is committed because the numbering
    // is handled in another session, which would not see a pending row.
    void numbering(const QString &OrgKod, qint64 Num)
    {
        TpdSysExportTo n(session);
        n.SetOrgKod(OrgKod);
        n.SetNum(Num);
        n.Save();
        session->Commit();
    }
    // An XML route of P to organisation OrgKod, delivering into Folder.
    TpdProcessOut *xmlRoute(TpdProcessIn *P, const QString &Folder, const QString &Script, const QString &OrgKod,
                            const QString &Info = QString())
    {
        // The route is filled in but not saved; the caller saves P and commits before an export
        // uses it.
        TpdProcessOut *r = route(P, QStringLiteral("ExportDocToXml"), Info);
        r->SetPDAddressID(address(Folder));
        r->SetFilePath(Script);
        r->SetOrgKod(OrgKod);
        return r;
    }
    // Returns "info: content" for each message, ordered by id so that the texts can be compared as
    // a sequence.
    QStringList messages()
    {
        QStringList texts;
        std::unique_ptr<QSqlQuery> q(session->CreateQuery());
        session->ExecSQL(q.get(), QStringLiteral("select info, content from veltra_message order by veltra_message_id"),
                         nullptr, nullptr);
        // ExecSQL already stands on the first row when there is one, so the loop tests isValid
        // first and calls NextRow only to move on. Calling NextRow first would skip a row.
        for (bool row = q->isValid(); row; row = session->NextRow(q.get()))
            texts << q->value(0).toString() + QStringLiteral(": ") + q->value(1).toString();
        // release() gives the query up before ReleaseQuery takes it, so that the smart pointer
        // does not delete it a second time. Until then the pointer frees it if ExecSQL throws.
        session->ReleaseQuery(q.release());
        return texts;
    }
    QString folder(const QString &Name) const { return QDir(dir.path()).filePath(Name); }

    QTemporaryDir dir;
    std::unique_ptr<TSDSession> second;
    QStringList scripts;
};

TEST_F(XmlExport, BracketItemsOfInfoBecomeNamedValues)
{
    // names and values run in parallel: the value at an index belongs to the name at the same
    // index.
    struct Case
    {
        QString text;
        QStringList names;
        QVariantList values;
    };
    // Text without brackets is an ordinary remark and yields nothing, without an error. In
    // "[A]=x=y;[B]=" the first "=" after the bracket ends the name, so A is "x=y", and B keeps its
    // place with an empty value.
    const QList<Case> cases = {
        {QStringLiteral("[Kind]=1;[Mode]=full"), {QStringLiteral("Kind"), QStringLiteral("Mode")}, {QStringLiteral("1"), QStringLiteral("full")}},
        {QStringLiteral("в банк"), {}, {}},
        {QString(), {}, {}},
        // A value runs to the next ";" and may hold "=".
        {QStringLiteral("[A]=x=y;[B]="), {QStringLiteral("A"), QStringLiteral("B")}, {QStringLiteral("x=y"), QString()}},
        // A nameless item is not passed on.
        {QStringLiteral("[]=5;[C]=7"), {QStringLiteral("C")}, {QStringLiteral("7")}},
    };
    for (const Case &c : cases) {
        QStringList names;
        QVariantList values;
        ParseBracketParams(c.text, names, values);
        EXPECT_EQ(names, c.names) << c.text.toStdString();
        EXPECT_EQ(values, c.values) << c.text.toStdString();
    }
}

TEST_F(XmlExport, ValuesAreWrittenWithoutTheLocale)
{
    EXPECT_EQ(XmlExchangeValue(QDate(2024, 3, 5)), QStringLiteral("05.03.2024"));
    // A timestamp at exactly midnight is written as a bare date, the same text as the QDate above.
    // The time appears once any part of it is not zero, as in the next check.
    EXPECT_EQ(XmlExchangeValue(QDateTime(QDate(2024, 3, 5), QTime(0, 0))), QStringLiteral("05.03.2024"));
    EXPECT_EQ(XmlExchangeValue(QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9))), QStringLiteral("05.03.2024 07:08:09"));
    EXPECT_EQ(XmlExchangeValue(QTime(13, 0, 5)), QStringLiteral("13:00:05"));
    EXPECT_EQ(XmlExchangeValue(1234.5), QStringLiteral("1234.5"));
    // A null value that still has a type gives an empty text, not a formatted invalid date.
    EXPECT_EQ(XmlExchangeValue(QVariant(QMetaType(QMetaType::QDate))), QString());
}

TEST_F(XmlExport, TheExchangeFileHasTheAgreedLayout)
{
    ScriptedUi ui;
    // DocID and the items of Info reach the script as variables.
    const QString name = script(
        QStringLiteral("Layout"),
        QStringLiteral("select 'ORG' TABLENAME, 1 NSI, 5 ID, 'A1' KODVALUE_KOD, 3 ORG__ID, 'x' NOTE_CDATA from rdb$database;"
                       "select 'DOC' TABLENAME, 0 NSI, {DocID} ID, cast('2024-03-05' as date) DAT, "
                       "cast('2024-03-05 00:00:00' as timestamp) MADE, cast('2024-03-05 10:20:30' as timestamp) SENT, "
                       "2.5 SUMMA, '{Kind}' KIND, cast(null as varchar(5)) REM, 'a<b' TEXT_CDATA from rdb$database;"
                       "select 'X' TABLENAME, 0 NSI, 1 ID from rdb$database where 1 = 0;"));
    const QString file = folder(QStringLiteral("out.xml"));
    // "42" is the DocID the script receives and "3" the number of the export. The Info text serves
    // twice: it supplies Kind to the script and is written whole as the caption.
    WriteDocsToXml(file, name, QStringLiteral("ORG7"), QStringLiteral("42"), 0, QStringLiteral("3"),
                   QStringLiteral("[Kind]=1;[Mode]=full"));

    const QString today = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
    // The first two lines end in CR LF, and everything after them is one line without indentation.
    // MADE loses its time because it is midnight, while SENT keeps 10:20:30; the null REM becomes
    // an empty element instead of being left out.
    const QByteArray expected =
        QStringLiteral("<?xml version = '1.0' encoding='utf-8'?>\r\n"
                       "<!-- Подготовлено с помощью программы Велтра-->\r\n"
                       "<file><caption>[Kind]=1;[Mode]=full</caption><num>3</num><senderName>%1</senderName>"
                       "<sender>SENDER1</sender><recipient>ORG7</recipient><dat>%2</dat><senderorg/><senderpdr/>"
                       "<senderadress/><sendermolname/><body>"
                       "<NSI><ORG><ID>5</ID><KOD CHECKING=\"true\">A1</KOD><ORG_ID TABLE=\"ORG\">3</ORG_ID>"
                       "<NOTE><![CDATA[x]]></NOTE></ORG></NSI>"
                       "<DOC><DOC><ID>42</ID><DAT>05.03.2024</DAT><MADE>05.03.2024</MADE>"
                       "<SENT>05.03.2024 10:20:30</SENT><SUMMA>2.5</SUMMA><KIND>1</KIND><REM/>"
                       "<TEXT><![CDATA[a<b]]></TEXT></DOC></DOC>"
                       "</body></file>")
            .arg(LoginContext().User->Name(), today)
            .toUtf8();
    // Compares bytes, so the encoding, line ends, attribute quoting and order of elements count,
    // not just what a parser would make of them.
    EXPECT_EQ(readAll(file), expected);
}

TEST_F(XmlExport, ARowWithoutItsKeyLeavesNoFile)
{
    ScriptedUi ui;
    struct Case
    {
        QString sql, error;
    };
    // A missing ID column and an ID of 0 are treated alike. The code may come from a
    // KODVALUEARRAY_ column as well as a KODVALUE_ one, and an empty text counts as no code.
    const QList<Case> cases = {
        {QStringLiteral("select 'ORG' TABLENAME, 1 NSI, 'A1' KODVALUE_KOD from rdb$database"),
         QStringLiteral("Пустое поле ID для таблицы ORG")},
        {QStringLiteral("select 'ORG' TABLENAME, 0 NSI, 0 ID from rdb$database"), QStringLiteral("Пустое поле ID для таблицы ORG")},
        // A reference row needs a code to be found by.
        {QStringLiteral("select 'ORG' TABLENAME, 1 NSI, 5 ID, '' KODVALUEARRAY_KOD from rdb$database"),
         QStringLiteral("Пустое поле KODVALUE для таблицы ORG")},
    };
    int n = 0;
    for (const Case &c : cases) {
        // A script name of its own for each case lets the expected message prove which script was
        // blamed.
        const QString name = script(QStringLiteral("Bad%1").arg(++n), c.sql);
        const QString file = folder(QStringLiteral("bad.xml"));
        EXPECT_EQ(errorOf([&] { WriteDocsToXml(file, name, QStringLiteral("ORG7"), QStringLiteral("1"), 0, QStringLiteral("1"), QString()); }),
                  QStringLiteral("Ошибка настройки в файле ") + name + QStringLiteral(". ") + c.error);
        // The cases share one file name, so a file left by an earlier case would show up here too.
        EXPECT_FALSE(QFile::exists(file));
    }
}

// The text of every child of the first row element of Section, parsed back
// from File as a reader of the exchange file parses it.
QMap<QString, QString> parsedRow(const QString &File, const QString &Section)
{
    QDomDocument doc;
    const bool parsed = bool(doc.setContent(readAll(File)));
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one. After a failed parse the map comes back empty and the caller's
    // comparisons fail as well.
    EXPECT_TRUE(parsed) << File.toStdString();
    QMap<QString, QString> row;
    // Walks from the root through body and Section to the first row. Where a step is missing Qt
    // gives a null element, so the chain does not crash and the loop below simply does not run.
    const QDomElement first = doc.documentElement().firstChildElement(QStringLiteral("body")).firstChildElement(Section).firstChildElement();
    for (QDomElement e = first.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        row.insert(e.tagName(), e.text());
    return row;
}

TEST_F(XmlExport, NumbersKeepEveryDigitAndTextsComeBackAsWritten)
{
    ScriptedUi ui;
    // The numbers are picked to break a detour through double: 9007199254740993 is 2^53 + 1 and
    // would come back as ...992, and the two numeric(18) values have 18 digits, more than a double
    // keeps. The texts hold what XML handles specially. A raw CR LF would be read back as a single
    // LF, and "]]>" would end a CDATA section early.
    const QString name = script(
        QStringLiteral("Exact"),
        QStringLiteral("select 'DOC' TABLENAME, 0 NSI, 1 ID, cast(12345678901234.5678 as numeric(18,4)) N4, "
                       "cast(1234567890123456.78 as numeric(18,2)) N2, cast(9007199254740993 as bigint) BIG, "
                       "cast(5 as numeric(15,2)) FIVE, cast(-0.5 as numeric(15,2)) NEG, cast(0.1 as double precision) DBL, "
                       "'a<b & c]]>d' || ascii_char(13) || ascii_char(10) || 'e' TXT, "
                       "'x]]>y' || ascii_char(9) || 'z' NOTE_CDATA, '1.50' CODE from rdb$database"));
    const QString file = folder(QStringLiteral("exact.xml"));
    WriteDocsToXml(file, name, QStringLiteral("ORG7"), QStringLiteral("1"), 0, QStringLiteral("1"), QString());
    const QMap<QString, QString> row = parsedRow(file, QStringLiteral("DOC"));
    // Numbers lose trailing zeros: 5 stored with two decimals is written "5". The element names
    // show the suffix rule again, as NOTE_CDATA is looked up as NOTE.
    const QList<QPair<QString, QString>> expected = {
        {QStringLiteral("N4"), QStringLiteral("12345678901234.5678")},
        {QStringLiteral("N2"), QStringLiteral("1234567890123456.78")},
        {QStringLiteral("BIG"), QStringLiteral("9007199254740993")},
        {QStringLiteral("FIVE"), QStringLiteral("5")},
        {QStringLiteral("NEG"), QStringLiteral("-0.5")},
        {QStringLiteral("DBL"), QStringLiteral("0.1")},
        {QStringLiteral("TXT"), QStringLiteral("a<b & c]]>d\r\ne")},
        {QStringLiteral("NOTE"), QStringLiteral("x]]>y\tz")},
        // A text that reads as a number is no number: its zeros stay.
        {QStringLiteral("CODE"), QStringLiteral("1.50")},
    };
    // A missing element gives an empty value here, so it fails the comparison under its own name.
    for (const auto &e : expected)
        EXPECT_EQ(row.value(e.first), e.second) << e.first.toStdString();
}

TEST_F(XmlExport, NamesAndTextsTheFileCannotCarryAreRefusedAndLeaveNoFile)
{
    ScriptedUi ui;
    // The common tail of the messages about bad names; the cases supply the part before it.
    const QString rule = QStringLiteral(": имя элемента XML начинается с буквы или «_» и состоит из букв, цифр, «_», «-» и «.»");
    struct Case
    {
        QString sql, info, error;
    };
    // The bad names are an empty one, one with a space, one that would insert markup, and a column
    // that begins with a digit. Characters 12 and 1 cannot appear in an XML 1.0 document even when
    // escaped, so they are refused in plain text, in CDATA and in the caption. The message for a
    // CDATA column gives its full alias, suffix included.
    const QList<Case> cases = {
        {QStringLiteral("select '' TABLENAME, 0 NSI, 1 ID from rdb$database"), QString(),
         QStringLiteral("Недопустимое имя таблицы «»") + rule},
        {QStringLiteral("select 'A B' TABLENAME, 0 NSI, 1 ID from rdb$database"), QString(),
         QStringLiteral("Недопустимое имя таблицы «A B»") + rule},
        {QStringLiteral("select '<x/>' TABLENAME, 0 NSI, 1 ID from rdb$database"), QString(),
         QStringLiteral("Недопустимое имя таблицы «<x/>»") + rule},
        {QStringLiteral("select 'T' TABLENAME, 0 NSI, 1 ID, 2 \"1X\" from rdb$database"), QString(),
         QStringLiteral("Недопустимое имя столбца «1X» таблицы T") + rule},
        {QStringLiteral("select 'T' TABLENAME, 0 NSI, 1 ID, 'a' || ascii_char(12) || 'b' TXT from rdb$database"), QString(),
         QStringLiteral("Значение поля TXT таблицы T: знак с кодом 12 нельзя записать в XML-файл.")},
        {QStringLiteral("select 'T' TABLENAME, 0 NSI, 1 ID, 'a' || ascii_char(1) NOTE_CDATA from rdb$database"), QString(),
         QStringLiteral("Значение поля NOTE_CDATA таблицы T: знак с кодом 1 нельзя записать в XML-файл.")},
        {QStringLiteral("select 'T' TABLENAME, 0 NSI, 1 ID from rdb$database"), QStringLiteral("[Kind]=1\f"),
         QStringLiteral("Текст элемента caption: знак с кодом 12 нельзя записать в XML-файл.")},
    };
    int n = 0;
    for (const Case &c : cases) {
        const QString name = script(QStringLiteral("Hostile%1").arg(++n), c.sql);
        const QString file = folder(QStringLiteral("hostile.xml"));
        const QString error =
            errorOf([&] { WriteDocsToXml(file, name, QStringLiteral("ORG7"), QStringLiteral("1"), 0, QStringLiteral("1"), c.info); });
        // Just the last case has an Info text, and its fault lies in the route's Info, not in the
        // script. Its message therefore lacks the prefix that blames the script file.
        const QString prefix = c.info.isEmpty() ? QStringLiteral("Ошибка настройки в файле ") + name + QStringLiteral(". ") : QString();
        EXPECT_EQ(error, prefix + c.error) << c.sql.toStdString();
        EXPECT_FALSE(QFile::exists(file)) << c.sql.toStdString();
    }
}

TEST_F(XmlExport, ACompanionScriptRunsAfterTheFileAsAStatementOfItsOwn)
{
    ScriptedUi ui;
    // The companion script updates this row, so its number shows whether the companion ran: 1
    // before, 40 after.
    numbering(QStringLiteral("UPD"), 1);
    // Scripts from the disk: the companion "<script>upd" is looked for there.
    SetUseVeltraStore(false);
    // Turns the store back on when the test ends, also after a failed ASSERT or an exception.
    // Otherwise the tests that follow would look for their scripts on the disk.
    struct Restore
    {
        ~Restore() { SetUseVeltraStore(true); }
    } restore;
    const QString doc = folder(QStringLiteral("doc.sql"));
    // A failed ASSERT leaves just this lambda, not the test. It has to return nothing for ASSERT
    // to compile.
    auto write = [](const QString &Path, const QString &Text) {
        QFile f(Path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Text.toLatin1());
    };
    write(doc, QStringLiteral("begin Result := 'select ''D'' TABLENAME, 0 NSI, ' + DocID + ' ID from rdb$database'; end."));
    // The companion receives the same DocID variable. With 40 its Result is "update sys_export_to
    // set num = 40 where org_kod = 'UPD'".
    write(doc + QStringLiteral("upd"),
          QStringLiteral("begin Result := 'update sys_export_to set num = ' + DocID + ' where org_kod = ''UPD'''; end."));
    WriteDocsToXml(folder(QStringLiteral("a.xml")), doc, QStringLiteral("UPD"), QStringLiteral("40"), 0, QStringLiteral("1"), QString());
    EXPECT_TRUE(QFile::exists(folder(QStringLiteral("a.xml"))));
    // It committed on its own.
    EXPECT_EQ(valueOf(QStringLiteral("select num from sys_export_to where org_kod = 'UPD'")).toLongLong(), 40);

    // A failing companion stops the export silently; the file is written.
    write(doc + QStringLiteral("upd"), QStringLiteral("begin Result := 'update no_such_table set x = 1'; end."));
    // EAbort is the exception that ends an operation without a message. The main script still
    // works, so b.xml is written before the companion fails, and the file stays.
    EXPECT_THROW(WriteDocsToXml(folder(QStringLiteral("b.xml")), doc, QStringLiteral("UPD"), QStringLiteral("41"), 0,
                                QStringLiteral("1"), QString()),
                 EAbort);
    EXPECT_TRUE(QFile::exists(folder(QStringLiteral("b.xml"))));
}

TEST_F(XmlExport, ASuccessfulExportNumbersTheNextOneAndTellsTheUser)
{
    ScriptedUi ui;
    // The stored number is the one the next export takes: the first run uses 7 and leaves 8, the
    // second uses 8.
    numbering(QStringLiteral("ORG7"), 7);
    std::unique_ptr<TpdProcessIn> p(process(QStringLiteral("XMLOUT")));
    const QString out = folder(QStringLiteral("out"));
    TpdProcessOut *r = xmlRoute(p.get(), out, script(QStringLiteral("Doc"), QStringLiteral("select 'D' TABLENAME, 0 NSI, 9 ID from rdb$database")),
                                QStringLiteral("ORG7"), QStringLiteral("[Kind]=1"));
    // Saves the process together with the route prepared above; the export then works from
    // committed data.
    p->Save();
    session->Commit();

    TFlowExportArgs a;
    a.Route = r;
    a.DocID = 9;
    TFlowExportFactory::Instance()->RunProc(QStringLiteral("ExportDocToXml"), a);
    // The file name is made of the procedure, the number and the organisation's code, so a new
    // number also keeps the next file from overwriting this one.
    EXPECT_TRUE(QFile::exists(out + QStringLiteral("/ExportDocToXml_7_ORG7.xml")));
    // The caller's transaction has nothing to do with the numbering.
    session->Rollback();
    // Still 8 after the rollback, because the increase was committed in the second session.
    EXPECT_EQ(valueOf(QStringLiteral("select num from sys_export_to where org_kod = 'ORG7'")).toLongLong(), 8);
    TFlowExportFactory::Instance()->RunProc(QStringLiteral("ExportDocToXml"), a);
    EXPECT_TRUE(QFile::exists(out + QStringLiteral("/ExportDocToXml_8_ORG7.xml")));
    const QString done = QStringLiteral("Экспорт документов в xml: Документы успешно экспортированы. Получатель ORG7 Номер экспорта ");
    // Two messages, one for each run, with the route's Info on a line of its own after the number.
    EXPECT_EQ(messages(), (QStringList{done + QStringLiteral("7\r\n[Kind]=1"), done + QStringLiteral("8\r\n[Kind]=1")}));
}

TEST_F(XmlExport, AFailedExportTellsTheUserAndPassesTheErrorOn)
{
    ScriptedUi ui;
    std::unique_ptr<TpdProcessIn> p(process(QStringLiteral("XMLBAD")));
    const QString out = folder(QStringLiteral("bad"));
    // No numbering row exists for NOORG yet, so the first run fails on the missing setting,
    // although the folder is there and the script is valid.
    TpdProcessOut *r = xmlRoute(p.get(), out, script(QStringLiteral("Doc"), QStringLiteral("select 'D' TABLENAME, 0 NSI, 9 ID from rdb$database")),
                                QStringLiteral("NOORG"));
    p->Save();
    session->Commit();
    TFlowExportArgs a;
    a.Route = r;
    a.DocID = 9;
    const QString noSetting = QStringLiteral("Нет настройки экспорта для организации NOORG");
    EXPECT_EQ(errorOf([&] { TFlowExportFactory::Instance()->RunProc(QStringLiteral("ExportDocToXml"), a); }), noSetting);

    // Supplies the missing setting and removes the folder that address() made, so the second run
    // gets past the first check and fails on the next one.
    numbering(QStringLiteral("NOORG"), 1);
    QDir(out).removeRecursively();
    const QString missing = QStringLiteral("Директория для адреса экспорта ") + out + QStringLiteral(" не существует");
    EXPECT_EQ(errorOf([&] { TFlowExportFactory::Instance()->RunProc(QStringLiteral("ExportDocToXml"), a); }), missing);
    // The message to the user carries the same text as the exception, after a fixed opening. Both
    // failures are kept, in the order they happened.
    EXPECT_EQ(messages(), (QStringList{QStringLiteral("Экспорт документов в xml: Ошибка экспорт документов. ") + noSetting,
                                       QStringLiteral("Экспорт документов в xml: Ошибка экспорт документов. ") + missing}));
    // The number is used up by a successful export; this one failed, so 1 is still the next
    // number.
    EXPECT_EQ(valueOf(QStringLiteral("select num from sys_export_to where org_kod = 'NOORG'")).toLongLong(), 1);
}

// Adds what a queue run needs: a zipped empty exchange database in a program folder of the test's
// own, an exchange session and empty queue and log tables. TearDown puts the program folder and
// the registered exchange session back before the base class cleans up.
class ExportRun : public XmlExport
{
protected:
    void SetUp() override
    {
        XmlExport::SetUp();
        // The empty exchange database beside the program: the counters and the import rows.
        const QString empty = testfx::TempFirebird::shared().createFresh(QStringLiteral("empty_expimp.fdb"));
        {
            // The inner block ends the session that builds the empty database. It is committed and
            // disconnected before WriteZip reads the file, so the archive gets a finished database
            // and not one still in use.
            std::unique_ptr<TSDSession> e(exchangeOn(empty));
            for (const QString &ddl : e->SequencesTableDDL())
                e->ExecDDL(ddl);
            e->ExecDDL(QStringLiteral("create table flow_import (ID numeric(18,0) not null primary key, name "
                                      "varchar(250), kod_process_in varchar(250), doc_id numeric(18,0), Owner "
                                      "varchar(32), ChangeTime timestamp)"));
            e->Commit();
            e->Disconnect();
        }
        // The program folder is a global setting, so the old value is kept for TearDown.
        savedProgram = ProgramFolder();
        SetProgramFolder(folder(QStringLiteral("program")));
        QDir().mkpath(ProgramFolder());
        // The entry inside the zip is named expimp.gdb whatever the source file is called, which
        // is the name the exchange session's path uses.
        WriteZip(ProgramFolder() + QStringLiteral("/empty_db.zip"), {{QStringLiteral("expimp.gdb"), empty}});
        QDir().mkpath(folder(QStringLiteral("exchange")));
        // Prepared but not connected: no database exists at this path yet, so connecting now would
        // fail.
        exchange.reset(exchangeOn(folder(QStringLiteral("exchange/expimp.gdb")), false));
        SetExchangeDatabase(exchange.get(), folder(QStringLiteral("exchange")));
        wipe({"flow_export", "flow_export_log"});
    }
    void TearDown() override
    {
        // A run may leave the exchange session connected. It is closed and unregistered here,
        // while the object still exists.
        if (exchange->Connected())
            exchange->Disconnect();
        SetExchangeDatabase(nullptr, QString());
        SetProgramFolder(savedProgram);
        XmlExport::TearDown();
    }
    // Returns a new session that the caller owns. With Connect false it only carries the
    // parameters, for a database file that will appear later.
    static TSDSession *exchangeOn(const QString &Path, bool Connect = true)
    {
        auto *e = static_cast<TSDSession *>(TSDIBObjectFactory::Instance()->CreateSession());
        e->Params = {QStringLiteral("USER NAME=") + testfx::TempFirebird::user(),
                     QStringLiteral("PASSWORD=") + testfx::TempFirebird::password(),
                     QStringLiteral("REMOTE DATABASE=") + Path};
        e->UserName = QStringLiteral("tester");
        if (Connect)
            e->Connect();
        return e;
    }
    // A closed document of P queued along Route.
    TObjectID queued(TpdProcessIn *P, TpdProcessOut *Route, const QString &Description)
    {
        // Makes both halves of a queued export, a document with status psQueued and a TpdExport
        // row that ties it to the route, and commits them together. The result is the document's
        // id, not the queue row's; the tests look rows up by doc_id.
        std::unique_ptr<TpdTestDoc> d(newDoc(P));
        d->SetProcessStatusID(TpdFlowDoc::psQueued);
        d->Save();
        TpdExport e(session);
        e.SetProcessOutID(Route->GetID());
        e.SetDocID(d->GetID());
        e.SetDescription(Description);
        e.Save();
        session->Commit();
        return d->GetID();
    }
    // The import rows of an archive's exchange database.
    QStringList importsIn(const QString &Archive)
    {
        const QString target = folder(QStringLiteral("unpacked"));
        // Clears the folder first, so that a database unpacked from an earlier archive cannot be
        // read in place of this one.
        QDir(target).removeRecursively();
        QString items;
        UnzipFiles(Archive, target, QStringLiteral("*"), items, QString());
        std::unique_ptr<TSDSession> e(exchangeOn(target + QStringLiteral("/expimp.gdb")));
        std::unique_ptr<QSqlQuery> q(e->CreateQuery());
        e->ExecSQL(q.get(), QStringLiteral("select name from flow_import order by name"), nullptr, nullptr);
        QStringList names;
        for (bool row = q->isValid(); row; row = e->NextRow(q.get()))
            names << q->value(0).toString();
        e->ReleaseQuery(q.release());
        // Closes the database file before the next call removes the folder it lies in.
        e->Disconnect();
        return names;
    }
    QStringList logTexts()
    {
        QStringList texts;
        // Reads through a session of its own, so log rows the run wrote but did not commit do not
        // appear. They come sorted by text, not in the order of the run, and that is why the
        // expected lists are alphabetical.
        std::unique_ptr<TSDSession> other(open());
        std::unique_ptr<QSqlQuery> q(other->CreateQuery());
        other->ExecSQL(q.get(), QStringLiteral("select description from flow_export_log order by description"), nullptr, nullptr);
        for (bool row = q->isValid(); row; row = other->NextRow(q.get()))
            texts << q->value(0).toString();
        other->ReleaseQuery(q.release());
        return texts;
    }

    QString savedProgram;
    std::unique_ptr<TSDSession> exchange;
};

TEST_F(ExportRun, EachAddressGetsItsOwnArchiveAndAFailedRowStaysQueued)
{
    ScriptedUi ui;
    std::unique_ptr<TpdProcessIn> p(process(QStringLiteral("RUN")));
    // The stubbed procedure makes no use of the SQL, but the run checks that a route's script
    // exists before it starts.
    const QString copy = script(QStringLiteral("Copy"), QStringLiteral("select 1 from rdb$database"));
    TpdProcessOut *toA = route(p.get(), QStringLiteral("TestExport"));
    toA->SetPDAddressID(address(folder(QStringLiteral("a"))));
    toA->SetFileName(QStringLiteral("bank"));
    toA->SetFilePath(copy);
    toA->SetKodNextProcess(QStringLiteral("PAY"));
    TpdProcessOut *toB = route(p.get(), QStringLiteral("TestExport"));
    toB->SetPDAddressID(address(folder(QStringLiteral("b"))));
    toB->SetFileName(QStringLiteral("shop"));
    toB->SetFilePath(copy);
    p->Save();
    session->Commit();
    const TObjectID a1 = queued(p.get(), toA, QStringLiteral("A1"));
    const TObjectID bad = queued(p.get(), toA, QStringLiteral("A2"));
    queued(p.get(), toB, QStringLiteral("B1"));
    // The procedure gets the exchange session and the document's id, but no loaded document. The
    // handler fails just the second row of address a, so that row has a good neighbour at its own
    // address and one at another.
    Stubs::exports[QStringLiteral("TestExport")] = [&](TFlowExportArgs &A) {
        EXPECT_EQ(A.Session, exchange.get());
        EXPECT_EQ(A.Doc, nullptr);
        if (A.DocID == bad)
            throw EVeltraError(QStringLiteral("Нет связи"));
    };

    QStringList progress;
    // The handler refers to the local list, so it is removed right after the run.
    session->OnProgress = [&](TFWObject *, const QString &Text, int Count, int Percent, bool &) {
        progress << QStringLiteral("%1 %2 %3").arg(Text).arg(Count).arg(Percent);
    };
    RunQueuedExports(nullptr);
    session->OnProgress = nullptr;
    // Each row reports itself; the end clears the display.
    EXPECT_EQ(progress.filter(QStringLiteral("Экспорт ")),
              (QStringList{QStringLiteral("Экспорт 1 33"), QStringLiteral("Экспорт 2 67"), QStringLiteral("Экспорт 3 100")}));
    EXPECT_EQ(progress.last(), QStringLiteral(" 0 0"));
    // Three calls mean the failure of A2 did not keep B1 from being tried.
    EXPECT_EQ(Stubs::calls.size(), 3);
    // Rows of one address share one exchange database.
    EXPECT_EQ(importsIn(folder(QStringLiteral("a/bank.zip"))), QStringList{QStringLiteral("Процесс RUN A1")});
    // An import row is named from the process code and the queue row's description. A2 is absent
    // from the archive for address a, so a failed row leaves nothing in the exchange database.
    EXPECT_EQ(importsIn(folder(QStringLiteral("b/shop.zip"))), QStringList{QStringLiteral("Процесс RUN B1")});
    EXPECT_EQ(logTexts(), (QStringList{QStringLiteral("A1. Экспорт прошёл успешно"),
                                       QStringLiteral("A2. Экспорт был прерван. Нет связи"),
                                       QStringLiteral("B1. Экспорт прошёл успешно")}));
    EXPECT_EQ(count(QStringLiteral("flow_export")), 1);
    EXPECT_EQ(count(QStringLiteral("flow_export"), QStringLiteral("doc_id = %1").arg(bad)), 1);
    EXPECT_EQ(valueOf(QStringLiteral("select doc_id from flow_export_log where description like 'A1%'")).toLongLong(), a1);

    // Run again unattended: the archive that exists is kept and nobody is asked.
    Stubs::exports.clear();
    const QByteArray before = readAll(folder(QStringLiteral("a/bank.zip")));
    RunQueuedExports(nullptr, true);
    EXPECT_TRUE(ui.questions().isEmpty());
    EXPECT_EQ(readAll(folder(QStringLiteral("a/bank.zip"))), before);
    // The old archive is unchanged, so the second file is the new archive, written under another
    // name.
    EXPECT_EQ(QDir(folder(QStringLiteral("a"))).entryList(QDir::Files).size(), 2);
    EXPECT_EQ(count(QStringLiteral("flow_export")), 0);
}

// A row leaves the queue, and is logged as exported, only once the archive
// of its exchange database is written: a folder that is gone, or any error
// of a row, keeps the rows queued and their documents' status.
TEST_F(ExportRun, ARowLeavesTheQueueOnlyOnceItsArchiveIsWritten)
{
    ScriptedUi ui;
    std::unique_ptr<TpdProcessIn> p(process(QStringLiteral("ARCH")));
    const QString copy = script(QStringLiteral("Copy"), QStringLiteral("select 1 from rdb$database"));
    TpdProcessOut *toA = route(p.get(), QStringLiteral("TestExport"));
    toA->SetPDAddressID(address(folder(QStringLiteral("a"))));
    toA->SetFileName(QStringLiteral("bank"));
    toA->SetFilePath(copy);
    TpdProcessOut *toGone = route(p.get(), QStringLiteral("TestExport"));
    toGone->SetPDAddressID(address(folder(QStringLiteral("gone"))));
    toGone->SetFileName(QStringLiteral("lost"));
    toGone->SetFilePath(copy);
    p->Save();
    session->Commit();
    // address() created this folder; it is removed so that the archive for G1 has nowhere to go,
    // although its export procedure itself succeeds.
    QDir(folder(QStringLiteral("gone"))).removeRecursively();
    const TObjectID a1 = queued(p.get(), toA, QStringLiteral("A1")), a2 = queued(p.get(), toA, QStringLiteral("A2")),
                    a3 = queued(p.get(), toA, QStringLiteral("A3")), g1 = queued(p.get(), toGone, QStringLiteral("G1"));
    // Stays -1 if the handler never sees A2, which would fail the check below just as an early
    // removal would.
    int a1QueuedWhileA2Ran = -1;
    Stubs::exports[QStringLiteral("TestExport")] = [&](TFlowExportArgs &A) {
        if (A.DocID == a2)
            a1QueuedWhileA2Ran = count(QStringLiteral("flow_export"), QStringLiteral("doc_id = %1").arg(a1));
        // A standard exception, not one of the program's own: it too must cost just this row and
        // not end the run.
        if (A.DocID == a3)
            throw std::runtime_error("out of memory");
        // As the engine's export procedure: the document is exported.
        std::unique_ptr<TpdTestDoc> d(TPDObject::CreateById<TpdTestDoc>(MainSession(), A.DocID));
        // G1 also gets this far and is marked exported. Its archive then fails, so the run has to
        // undo the status, which the final check for g1 proves. A3 throws before this point.
        d->SetProcessStatusID(TpdFlowDoc::psExported);
        d->Save();
    };

    // Failures of rows and archives go to the log; the run itself finishes without an exception.
    EXPECT_EQ(errorOf([] { RunQueuedExports(nullptr); }), QString());
    EXPECT_EQ(a1QueuedWhileA2Ran, 1) << "nothing leaves the queue before its archive";
    EXPECT_EQ(importsIn(folder(QStringLiteral("a/bank.zip"))),
              (QStringList{QStringLiteral("Процесс ARCH A1"), QStringLiteral("Процесс ARCH A2")}));
    const QStringList logs = logTexts();
    ASSERT_EQ(logs.size(), 4);
    EXPECT_EQ(logs.mid(0, 3), (QStringList{QStringLiteral("A1. Экспорт прошёл успешно"),
                                          QStringLiteral("A2. Экспорт прошёл успешно"),
                                          QStringLiteral("A3. Экспорт был прерван. out of memory")}));
    // Just the opening is compared, since the rest depends on how the missing folder is reported.
    EXPECT_TRUE(logs[3].startsWith(QStringLiteral("G1. Экспорт был прерван. "))) << logs[3].toStdString();
    // Expected status and number of queue rows for each document: the two archived ones are
    // exported and gone, the other two unchanged.
    for (const auto &[doc, status, queuedRows] : {std::tuple{a1, TpdFlowDoc::psExported, 0}, std::tuple{a2, TpdFlowDoc::psExported, 0},
                                                  std::tuple{a3, TpdFlowDoc::psQueued, 1}, std::tuple{g1, TpdFlowDoc::psQueued, 1}}) {
        EXPECT_EQ(statusOf(doc), status) << doc;
        EXPECT_EQ(count(QStringLiteral("flow_export"), QStringLiteral("doc_id = %1").arg(doc)), queuedRows) << doc;
    }
}

// A run that ends before its rows are settled (here another user holds a
// queued row as it is taken out) leaves nothing of them behind for a later
// commit of the session: no status, no log, no row half gone.
TEST_F(ExportRun, ARunThatEndsEarlyLeavesNothingHalfDone)
{
    ScriptedUi ui;
    std::unique_ptr<TpdProcessIn> p(process(QStringLiteral("HALF")));
    TpdProcessOut *toA = route(p.get(), QStringLiteral("TestExport"));
    toA->SetPDAddressID(address(folder(QStringLiteral("a"))));
    toA->SetFileName(QStringLiteral("bank"));
    toA->SetFilePath(script(QStringLiteral("Copy"), QStringLiteral("select 1 from rdb$database")));
    p->Save();
    session->Commit();
    const TObjectID a1 = queued(p.get(), toA, QStringLiteral("A1")), a2 = queued(p.get(), toA, QStringLiteral("A2"));
    Stubs::exports[QStringLiteral("TestExport")] = [&](TFlowExportArgs &A) {
        std::unique_ptr<TpdTestDoc> d(TPDObject::CreateById<TpdTestDoc>(MainSession(), A.DocID));
        d->SetProcessStatusID(TpdFlowDoc::psExported);
        d->Save();
    };
    std::unique_ptr<TSDSession> other(open());
    // A second session loads and locks A2's queue row, so the run can export both documents but is
    // stopped when it has to take that row out.
    TpdExport held(other.get());
    held.Load(valueOf(QStringLiteral("select id from flow_export where doc_id = %1").arg(a2)).toLongLong());
    // Without the lock the run would succeed and the test would prove nothing, hence ASSERT.
    ASSERT_EQ(held.Lock(), lrLocked);

    // Unlike a failed row, this error leaves the run. Its text is not fixed here, just that there
    // is one.
    EXPECT_NE(errorOf([] { RunQueuedExports(nullptr); }), QString());
    // Lets go of the lock before the commit and the checks, which look at the same row.
    other->Rollback();
    session->Commit(); // as the next operation of the program would
    EXPECT_EQ(logTexts(), QStringList());
    // A1 was not locked, yet it must be undone as well: its status change and its leaving the
    // queue belong to the work that was abandoned.
    for (const TObjectID doc : {a1, a2}) {
        EXPECT_EQ(statusOf(doc), TpdFlowDoc::psQueued) << doc;
        EXPECT_EQ(count(QStringLiteral("flow_export"), QStringLiteral("doc_id = %1").arg(doc)), 1) << doc;
    }
}

TEST_F(ExportRun, ExchangeFilesComeLastAndAFailedOneKeepsItsRowAndStatus)
{
    ScriptedUi ui;
    numbering(QStringLiteral("ORG7"), 1);
    std::unique_ptr<TpdProcessIn> p(process(QStringLiteral("XRUN")));
    const QString ok = script(QStringLiteral("Doc"), QStringLiteral("select 'D' TABLENAME, 0 NSI, {DocID} ID from rdb$database"));
    // This select has no ID column, so the file for X2 fails on its content, after the run has
    // accepted the script as existing.
    const QString broken = script(QStringLiteral("NoID"), QStringLiteral("select 'D' TABLENAME, 0 NSI from rdb$database"));
    TpdProcessOut *good = xmlRoute(p.get(), folder(QStringLiteral("x")), ok, QStringLiteral("ORG7"));
    TpdProcessOut *bad = xmlRoute(p.get(), folder(QStringLiteral("y")), broken, QStringLiteral("ORG7"));
    TpdProcessOut *plain = route(p.get(), QStringLiteral("TestExport"));
    plain->SetPDAddressID(address(folder(QStringLiteral("z"))));
    plain->SetFileName(QStringLiteral("z"));
    plain->SetFilePath(ok);
    p->Save();
    session->Commit();
    // X1 and X2 are queued before Z1, so finding no file while Z1 is handled shows that the
    // exchange files wait for the ordinary rows.
    const TObjectID exported = queued(p.get(), good, QStringLiteral("X1"));
    const TObjectID failed = queued(p.get(), bad, QStringLiteral("X2"));
    queued(p.get(), plain, QStringLiteral("Z1"));
    Stubs::exports[QStringLiteral("TestExport")] = [&](TFlowExportArgs &) {
        // The exchange files are not written yet.
        EXPECT_FALSE(QFile::exists(folder(QStringLiteral("x/ExportDocToXml_1_ORG7.xml"))));
    };

    RunQueuedExports(nullptr);
    // ExportDocToXml is not stubbed and does its real work, so Z1's procedure is the single
    // recorded call.
    EXPECT_EQ(Stubs::calls, QStringList{QStringLiteral("export:TestExport")});
    EXPECT_TRUE(QFile::exists(folder(QStringLiteral("x/ExportDocToXml_1_ORG7.xml"))));
    EXPECT_EQ(statusOf(exported), TpdFlowDoc::psExported);
    EXPECT_EQ(statusOf(failed), TpdFlowDoc::psQueued);
    EXPECT_EQ(count(QStringLiteral("flow_export")), 1);
    EXPECT_EQ(count(QStringLiteral("flow_export"), QStringLiteral("doc_id = %1").arg(failed)), 1);
    // X1 adds no line to the log, while the failed X2 and the ordinary Z1 do. X1's success shows
    // in its file, its status and its missing queue row.
    EXPECT_EQ(logTexts(), (QStringList{QStringLiteral("X2. Экспорт был прерван. Ошибка настройки в файле ") + broken +
                                           QStringLiteral(". Пустое поле ID для таблицы D"),
                                       QStringLiteral("Z1. Экспорт прошёл успешно")}));
    // The failure reached the user as a message too; the number was not spent.
    EXPECT_EQ(valueOf(QStringLiteral("select num from sys_export_to where org_kod = 'ORG7'")).toLongLong(), 2);
}

TEST_F(ExportRun, AMissingScriptStopsTheRunBeforeAnyRow)
{
    ScriptedUi ui;
    std::unique_ptr<TpdProcessIn> p(process(QStringLiteral("NOSCRIPT")));
    TpdProcessOut *r = route(p.get(), QStringLiteral("TestExport"));
    r->SetPDAddressID(address(folder(QStringLiteral("a"))));
    // No test stores a script under this name.
    r->SetFilePath(QStringLiteral("SQL\\XML\\None.sql"));
    p->Save();
    session->Commit();
    queued(p.get(), r, QStringLiteral("N1"));
    // A missing script ends the whole run with an exception, where a script that fails while it
    // runs costs just its row.
    EXPECT_EQ(errorOf([] { RunQueuedExports(nullptr); }), QStringLiteral("Файл SQL\\XML\\None.sql не существует"));
    EXPECT_TRUE(Stubs::calls.isEmpty());
    // The run stopped before touching the queue, so the row is ready for another attempt once the
    // script is there.
    EXPECT_EQ(count(QStringLiteral("flow_export")), 1);
}

} // namespace

// "Очередь на экспорт": Ctrl+Enter exports the rows the window lists and the
// list is read again with the row that failed; "Удалить все" empties the queue.
TEST_F(ExportRun, TheQueueWindowExportsItsRowsAndDeletesTheRest)
{
    registerDocflowUiModule();
    ScriptedUi ui;
    std::unique_ptr<TpdProcessIn> p(process(QStringLiteral("WIN")));
    TpdProcessOut *to = route(p.get(), QStringLiteral("TestExport"));
    to->SetPDAddressID(address(folder(QStringLiteral("w"))));
    to->SetFileName(QStringLiteral("win"));
    to->SetFilePath(script(QStringLiteral("CopyW"), QStringLiteral("select 1 from rdb$database")));
    p->Save();
    session->Commit();
    queued(p.get(), to, QStringLiteral("W1"));
    const TObjectID bad = queued(p.get(), to, QStringLiteral("W2"));
    // Captures the id by value. W2 fails on its export, so one of the two listed rows has to
    // survive the run.
    Stubs::exports[QStringLiteral("TestExport")] = [bad](TFlowExportArgs &A) {
        if (A.DocID == bad)
            throw EVeltraError(QStringLiteral("Нет связи"));
    };
    TParamsDBGrid params;
    params.Session = session;
    auto w = std::make_unique<TFormFlowExport>(nullptr, QStringLiteral("DEF"));
    w->SetParams(&params);
    w->show();
    // Lets the pending events of showing the window run before the rows are counted.
    QApplication::processEvents();
    ASSERT_EQ(w->FDataset->RecordCount(), 2);

    // The shortcut is sent to the grid, so the grid takes the focus first.
    w->Grid->setFocus();
    QTest::keyClick(w->Grid, Qt::Key_Return, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(Stubs::calls.size(), 2);
    EXPECT_EQ(logTexts(), (QStringList{QStringLiteral("W1. Экспорт прошёл успешно"),
                                       QStringLiteral("W2. Экспорт был прерван. Нет связи")}));
    EXPECT_EQ(w->FDataset->RecordCount(), 1) << "the list is read again";
    EXPECT_EQ(count(QStringLiteral("flow_export"), QStringLiteral("doc_id = %1").arg(bad)), 1);

    // Empties what the failed export left, the row of W2. The list must show this at once, and the
    // count below confirms it in the table.
    w->aDeleteAll->trigger();
    QApplication::processEvents();
    EXPECT_EQ(w->FDataset->RecordCount(), 0);
    session->Commit();
    EXPECT_EQ(count(QStringLiteral("flow_export")), 0);
    w->close();
}
