// Sending the exchange files of a folder to the exchange service, counting
// the packages that wait for this office and running the export queue, on
// the reports' database against the service on this machine.
#include "fin_pd_doc_reestr.h"
#include "flow_pd_address.h"
#include "flow_pd_doc.h"
#include "flow_pd_mail_export.h"
#include "flow_pd_process_status.h"
#include "sys_export.h"
#include "flow_xml_send.h"
#include "xml_send_fixture.h"
#include "zip_archive.h"
#include <QTemporaryDir>

using namespace exchfx;

namespace {

// Each test starts a procedure by its registered name and judges it from outside: the calls the
// fake service recorded, the files left in the export and archive folders, the balloons or stored
// messages, and the export log.
class XmlSend : public XmlSendTest
{
protected:
    // A file that cannot be opened reads as an empty array, so a comparison proves something only
    // when the expected content is not empty.
    QByteArray readAll(const QString &Path)
    {
        QFile f(Path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // "description|file path" of the export log's rows.
    static QStringList logRows()
    {
        // The two max() values are taken independently, so they surely belong to the same row only
        // when the count is 1. With an empty log they are null, which is why the tests of failed
        // runs look at the first element alone.
        return {valueOf(QStringLiteral("select count(*) from flow_export_log")).toString(),
                valueOf(QStringLiteral("select max(description) || '|' || max(file_path) from flow_export_log")).toString()};
    }
};

} // namespace

TEST_F(XmlSend, TheFilesOfOneRecipientGoAsOnePasswordProtectedPackageAndAreArchived)
{
    SoapServiceFake service(answering(QStringLiteral("<result>ok</result>")));
    // QMap keeps its keys sorted, so sent.keys() lists the files as 5, 6, 7, the order in which
    // the package must hold them.
    QMap<QString, QByteArray> sent;
    for (const char *name : {"ExportDocToXml_5_AB.xml", "ExportDocToXml_6_AB.xml", "ExportDocToXml_7_AB.xml"}) {
        const QString n = QString::fromLatin1(name);
        // The number makes each content different, so swapped entries would show; the Cyrillic
        // word adds bytes outside ASCII, so a change of encoding on the way would show too.
        sent[n] = "<?xml version=\"1.0\"?><file><num>" + n.toUtf8() + "</num><x>Привет</x></file>";
        exportFile(n, sent[n]);
    }
    // Left from an earlier run that failed.
    exportFile(QStringLiteral("xml.zip"), "old");

    // The procedure is registered as "SendXml"; the lower-case spelling passes only while the
    // lookup by name ignores case.
    ASSERT_TRUE(run(QStringLiteral("sendxml"), service.url()));

    const QList<SoapCall> calls = service.callsOf(QStringLiteral("SetRprts"));
    // An ASSERT, because first() on an empty list is undefined. The size of 1 also shows that
    // three files make one call, not three.
    ASSERT_EQ(calls.size(), 1);
    const SoapCall &c = calls.first();
    EXPECT_EQ(c.Operation, QStringLiteral("SetData"));
    EXPECT_EQ(c.Args.value(QStringLiteral("login")), QStringLiteral("office7"));
    EXPECT_EQ(c.Args.value(QStringLiteral("password")), QStringLiteral("pass7"));
    EXPECT_EQ(c.Args.value(QStringLiteral("recipient")), QStringLiteral("AB"));
    // Recipient and numbers come from the file names: ExportDocToXml_6_AB.xml gives number 6 and
    // recipient AB. The numbers are joined with spaces in file order.
    EXPECT_EQ(c.Args.value(QStringLiteral("transactNum")), QStringLiteral("5 6 7"));

    // What the service got is the archived package, byte for byte.
    const QString copy = QDir(archive).filePath(QStringLiteral("ExportDocToXml_5_AB__ExportDocToXml_7_AB.zip"));
    // The package is named after the first and the last file, joined by two underscores; file 6 is
    // inside but not in the name.
    EXPECT_EQ(filesIn(archive), QStringList{QFileInfo(copy).fileName()});
    // By default fromBase64 skips characters that are not Base64, so decoding alone would accept
    // line breaks in the argument. Comparing the encoded text as well pins the argument exactly.
    const QByteArray package = QByteArray::fromBase64(c.Args.value(QStringLiteral("data")).toLatin1());
    EXPECT_EQ(package, readAll(copy));
    EXPECT_EQ(c.Args.value(QStringLiteral("data")), QString::fromLatin1(readAll(copy).toBase64()));

    // It holds the files under their own names, readable with the key only.
    EXPECT_EQ(ZipEntryNames(copy), QStringList(sent.keys()));
    QTemporaryDir unpacked;
    EXPECT_FALSE(errorOf([&] { ExtractZip(copy, unpacked.path(), {}, QString()); }).isEmpty());
    // The password has Cyrillic letters, so packing and unpacking must turn it into the same bytes
    // or this extraction fails.
    ExtractZip(copy, unpacked.path(), {}, QStringLiteral("ключ-1"));
    for (auto it = sent.cbegin(); it != sent.cend(); ++it)
        EXPECT_EQ(readAll(QDir(unpacked.path()).filePath(it.key())), it.value()) << it.key().toStdString();

    // The files sent and the package are gone from the export folder.
    EXPECT_EQ(filesIn(out), QStringList());
    // A balloon reads "title|text|number"; in these tests the number is 1 after a success and 3
    // after a failure.
    EXPECT_EQ(balloons(), QStringList{QStringLiteral("Отправка документов на Web-сервис|Документы успешно отправлены|1")});
    // The log joins title and text with a full stop and keeps the path of the archived copy, since
    // the exported files no longer exist by then.
    EXPECT_EQ(logRows(), (QStringList{QStringLiteral("1"),
                                      QStringLiteral("Отправка документов на Web-сервис.Документы успешно отправлены.|") + copy}));
}

TEST_F(XmlSend, OneFileIsArchivedUnderItsOwnNameAndAnOlderCopyIsReplaced)
{
    SoapServiceFake service(answering(QStringLiteral("<result>no errors</result>")));
    const QString copy = QDir(archive).filePath(QStringLiteral("ExportDocToXml_12_ORG.zip"));
    // The old content is no zip archive, so reading the entry names below succeeds only if the
    // file was replaced, not kept or appended to. It is closed before the run so that the bytes
    // are on disk and no open handle blocks the replacement.
    QFile old(copy);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old copy");
    old.close();
    exportFile(QStringLiteral("ExportDocToXml_12_ORG.xml"));
    // A text file is no exchange file.
    exportFile(QStringLiteral("readme.txt"), "keep");

    ASSERT_TRUE(run(QStringLiteral("SendXml"), service.url()));
    EXPECT_EQ(service.calls().first().Args.value(QStringLiteral("transactNum")), QStringLiteral("12"));
    EXPECT_EQ(service.calls().first().Args.value(QStringLiteral("recipient")), QStringLiteral("ORG"));
    EXPECT_EQ(ZipEntryNames(copy), QStringList{QStringLiteral("ExportDocToXml_12_ORG.xml")});
    EXPECT_EQ(filesIn(out), QStringList{QStringLiteral("readme.txt")});
}

// A name the export does not write, or a second recipient, stops the run
// before anything is sent; the files stay for the next run.
TEST_F(XmlSend, AFileNameOutsideTheExportNamingStopsTheRunBeforeAnythingIsSent)
{
    // A good name has three parts between underscores. The first case has four parts and the last
    // has two. In the middle case both names are well formed, but CD differs from the recipient AB
    // of the file before it, so the second file is the one reported.
    const struct
    {
        QStringList files;
        const char *wrong;
    } cases[] = {
        {{QStringLiteral("ExportDocToXml_5_A_B.xml")}, "ExportDocToXml_5_A_B.xml"},
        {{QStringLiteral("ExportDocToXml_5_AB.xml"), QStringLiteral("ExportDocToXml_6_CD.xml")}, "ExportDocToXml_6_CD.xml"},
        {{QStringLiteral("ExportDocToXml_5.xml")}, "ExportDocToXml_5.xml"},
    };
    for (const auto &c : cases) {
        SoapServiceFake service(answering(QStringLiteral("ok")));
        ui->clear();
        // A refused run leaves its files in place, so without this cleaning the first case's
        // ExportDocToXml_5_A_B.xml would still lie there in the second case and could be the name
        // reported.
        for (const QString &f : filesIn(out))
            QFile::remove(QDir(out).filePath(f));
        for (const QString &f : c.files)
            exportFile(f);
        EXPECT_FALSE(run(QStringLiteral("SendXml"), service.url())) << c.wrong;
        EXPECT_TRUE(service.calls().isEmpty()) << c.wrong;
        EXPECT_EQ(balloons(), QStringList{QStringLiteral("Отправка документов на Web-сервис|Ошибка отправления документов. "
                                                         "Неверное имя файла ") +
                                          QDir(out).filePath(QString::fromLatin1(c.wrong)) + QStringLiteral("|3")})
            << c.wrong;
        EXPECT_TRUE(filesIn(out).contains(QString::fromLatin1(c.wrong)));
        EXPECT_EQ(filesIn(archive), QStringList());
    }
    // Checked once after the loop: the log is not cleared between cases, so a zero covers all
    // three.
    EXPECT_EQ(logRows().first(), QStringLiteral("0"));
}

TEST_F(XmlSend, EachSetupFaultIsReportedWithItsOwnText)
{
    SoapServiceFake service(answering(QStringLiteral("ok")));
    // A well-named file is waiting, so a run can stop only because of its settings; an empty
    // folder would end it without any message.
    exportFile(QStringLiteral("ExportDocToXml_1_AB.xml"));
    const QString missing = QDir(files.path()).filePath(QStringLiteral("nowhere"));
    // Each row breaks one setting and keeps the others usable. An archive constant that is empty
    // and one that names a missing folder are different faults with different texts, while a
    // missing export folder and a missing archive folder share a text and differ only in the path.
    const struct
    {
        QString path, archive, key, error;
    } cases[] = {
        {missing, archive, QStringLiteral("k"), QStringLiteral("Директория ") + missing + QStringLiteral(" не существует")},
        {out, QString(), QStringLiteral("k"), QStringLiteral("Не установлена константа \"Архив XML\"")},
        {out, missing, QStringLiteral("k"), QStringLiteral("Директория ") + missing + QStringLiteral(" не существует")},
        {out, archive, QString(), QStringLiteral("Не установлена константа \"Ключ1\"")},
    };
    for (const auto &c : cases) {
        ui->clear();
        ASSERT_TRUE(SetConstValue(QStringLiteral("XML_ARHIV"), c.archive));
        ASSERT_TRUE(SetConstValue(QStringLiteral("SN1"), c.key));
        session->Commit();
        // The arguments are filled in by hand because the export folder changes from case to case,
        // and run() is not given a folder.
        TFlowTimerArgs a;
        a.Session = session;
        a.URL = service.url();
        a.Path = c.path;
        EXPECT_FALSE(TFlowUpdateFactory::Instance()->RunProc(QStringLiteral("SendXml"), a)) << c.error.toStdString();
        EXPECT_EQ(balloons(), QStringList{QStringLiteral("Отправка документов на Web-сервис|Ошибка отправления документов. ") +
                                          c.error + QStringLiteral("|3")});
    }
    // One service serves all the cases and its calls add up, so an empty list proves that none of
    // the four runs reached it.
    EXPECT_TRUE(service.calls().isEmpty());
    EXPECT_EQ(filesIn(out), QStringList{QStringLiteral("ExportDocToXml_1_AB.xml")});
}

// The service's refusal is a failed run: the files stay, nothing is archived
// or logged, and the user reads the whole answer.
TEST_F(XmlSend, AnErrorAnswerOfTheServiceKeepsEverythingForTheNextRun)
{
    const QString refusal = QStringLiteral("<error><message text=\"Получатель не найден\" code=\"4\"/></error>");
    SoapServiceFake service(answering(refusal));
    exportFile(QStringLiteral("ExportDocToXml_5_AB.xml"));
    exportFile(QStringLiteral("ExportDocToXml_6_AB.xml"));
    EXPECT_FALSE(run(QStringLiteral("SendXml"), service.url()));
    // A refusal is final for this run: the package is not offered a second time.
    EXPECT_EQ(service.calls().size(), 1);
    EXPECT_EQ(balloons(), QStringList{QStringLiteral("Отправка документов на Web-сервис|Ошибка отправления документов. ") +
                                      refusal + QStringLiteral("|3")});
    EXPECT_TRUE(filesIn(out).contains(QStringLiteral("ExportDocToXml_5_AB.xml")));
    EXPECT_TRUE(filesIn(out).contains(QStringLiteral("ExportDocToXml_6_AB.xml")));
    EXPECT_EQ(filesIn(archive), QStringList());
    EXPECT_EQ(logRows().first(), QStringLiteral("0"));

    // The next run sends the same files again.
    SoapServiceFake next(answering(QStringLiteral("<ok/>")));
    // The second service has its own list of calls, so first() is the repeated sending; "5 6"
    // shows that neither file was lost or renamed by the refused run.
    EXPECT_TRUE(run(QStringLiteral("SendXml"), next.url()));
    EXPECT_EQ(next.calls().first().Args.value(QStringLiteral("transactNum")), QStringLiteral("5 6"));
    EXPECT_EQ(filesIn(out), QStringList());
}

TEST_F(XmlSend, AnUnreachableServiceOrAnEmptyFolderSendsNothing)
{
    exportFile(QStringLiteral("ExportDocToXml_5_AB.xml"));
    // Nothing is expected to listen on port 1 of this machine, so the connection itself fails and
    // no answer arrives to be read.
    const QString closed = QStringLiteral("http://127.0.0.1:1/ServiceXmlData.asmx");
    // The last argument is the one that carries Bob's id in the message test below. Even with a
    // user given, this failure is told in a balloon and no message is stored.
    EXPECT_FALSE(run(QStringLiteral("SendXml"), closed, 1));
    EXPECT_EQ(balloons(), QStringList{QStringLiteral("Экспорт данных|Ошибка.") + closed +
                                      QStringLiteral("\nWeb-сервис в настоящий момент не доступен.\nПовторите попытку позже.|3")});
    EXPECT_EQ(storedMessages(), QStringList());
    EXPECT_EQ(filesIn(out), QStringList{QStringLiteral("ExportDocToXml_5_AB.xml")});

    ui->clear();
    QFile::remove(QDir(out).filePath(QStringLiteral("ExportDocToXml_5_AB.xml")));
    SoapServiceFake service(answering(QStringLiteral("ok")));
    // With nothing to send the run also returns false, but silently. The result alone therefore
    // does not tell a failure from an idle run; the balloon does.
    EXPECT_FALSE(run(QStringLiteral("SendXml"), service.url()));
    EXPECT_TRUE(service.calls().isEmpty());
    EXPECT_TRUE(ui->records.isEmpty());
}

// ---- the number of waiting packages

TEST_F(XmlSend, TheCountOfWaitingPackagesIsToldUnlessItIsZero)
{
    const QString refusal = QStringLiteral("<error><message text=\"Нет доступа\" code=\"5\"/></error>");
    // A count of 0 is a success without a balloon, while an empty answer is a failure without one.
    // For an error answer the balloon shows the raw answer, a line break, and then the message
    // text taken out of it.
    const struct
    {
        QString answer;
        bool result;
        QStringList balloons;
    } cases[] = {
        {QStringLiteral("3"), true, {QStringLiteral("Импорт данных|3|1")}},
        {QStringLiteral("0"), true, {}},
        {QString(), false, {}},
        {refusal, false, {QStringLiteral("Импорт данных|") + refusal + QStringLiteral("\nНет доступа|3")}},
    };
    for (const auto &c : cases) {
        ui->clear();
        // The second argument of answering() is the reply to the count request; the sending tests
        // pass theirs as the first.
        SoapServiceFake service(answering(QString(), c.answer));
        EXPECT_EQ(run(QStringLiteral("GetCountObjectFromXml"), service.url()), c.result) << c.answer.toStdString();
        ASSERT_EQ(service.calls().size(), 1);
        EXPECT_EQ(service.calls().first().Operation, QStringLiteral("GetData"));
        EXPECT_EQ(service.calls().first().dataType(), QStringLiteral("GetRprtsCount"));
        EXPECT_EQ(service.calls().first().Args.value(QStringLiteral("login")), QStringLiteral("office7"));
        EXPECT_EQ(balloons(), c.balloons) << c.answer.toStdString();
    }
    EXPECT_FALSE(run(QStringLiteral("GetCountObjectFromXml"), QString()));
}

TEST_F(XmlSend, TheCountGoesToTheNamedUserAsAMessageOfTheWorkDate)
{
    // A fixed past work date tells the two sources of a date apart: a message stamped from the
    // system clock would fail the check of dat_receive below.
    ASSERT_TRUE(SetDateWork(dt::encodeDate(2024, 3, 5)));
    SoapServiceFake service(answering(QString(), QStringLiteral("12")));
    const TObjectID bob = valueOf(QStringLiteral("select group_id from user_groups where name = 'Bob'")).toLongLong();
    EXPECT_TRUE(run(QStringLiteral("GetCountObjectFromXml"), service.url(), bob));
    session->Commit(); // as the scheduler does after a successful run
    EXPECT_EQ(balloons(), QStringList());
    EXPECT_EQ(storedMessages(), QStringList{QStringLiteral("Импорт данных|12|0")});
    // The query has no condition, so it must run while the first message is still the only row.
    // The cast drops the time of day before the comparison.
    EXPECT_EQ(valueOf(QStringLiteral("select cast(dat_receive as date) from veltra_message")).toDate(),
              QDate(2024, 3, 5));

    // A failure's notice outlives the failed run, which nobody commits.
    SoapServiceFake refusing(answering(QString(), QStringLiteral("<error><message text=\"Нет доступа\"/></error>")));
    EXPECT_FALSE(run(QStringLiteral("GetCountObjectFromXml"), refusing.url(), bob));
    // The rollback discards whatever the session left uncommitted. The two messages still found
    // are the count committed above and the refusal, which must have been made permanent during
    // the run itself.
    session->Rollback();
    EXPECT_EQ(storedMessages().size(), 2);
    // In a stored message the last number is 1 for a failure and 0 for the plain count, unlike the
    // 3 and 1 of the balloons.
    EXPECT_TRUE(storedMessages().contains(QStringLiteral("Импорт данных|<error><message text=\"Нет доступа\"/></error>\nНет доступа|1")))
        << storedMessages().join(QLatin1Char(';')).toStdString();
}

// ---- the export queue

TEST_F(XmlSend, AnEmptyExportQueueIsNoRun)
{
    // As with an empty export folder, false means that there was nothing to do; no row is logged
    // for it.
    EXPECT_FALSE(run(QStringLiteral("RunDocExport"), QString()));
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from flow_export_log")).toInt(), 0);
}

// A closed register queued along an exchange-file route: the job writes its
// exchange file, the queue empties, and the next job sends that file.
TEST_F(XmlSend, TheExportQueueWritesTheExchangeFileThatIsSentNext)
{
    ASSERT_TRUE(SetConstValue(QStringLiteral("SN"), QStringLiteral("OFFICE1")));
    wipe({"sys_export_to", "fin_doc_reestr"});
    for (const auto &[id, name] : {std::pair{TpdFlowDoc::psQueued, "В очереди"}, std::pair{TpdFlowDoc::psExported, "Экспортирован"}}) {
        TpdProcessStatus status(session);
        status.Load(id);
        // Load() leaves the object without an id when the row does not exist, so only missing
        // statuses are created and existing ones stay as they are.
        if (status.HasID())
            continue;
        // The id is set by hand because it must equal the enum value: the document is saved with
        // psQueued and later compared with psExported.
        status.SetID(id);
        status.SetName(QString::fromUtf8(name));
        status.DMObject()->Save(&status, true);
    }
    // This row supplies the number 5 for recipient AB, and the exported file is named from it:
    // ExportDocToXml_5_AB.xml.
    TpdSysExportTo numbering(session);
    numbering.SetOrgKod(QStringLiteral("AB"));
    numbering.SetNum(5);
    numbering.Save();
    TpdFlowAddress address(session);
    // The route's address is the export folder itself; that is how a file written by the queue
    // lands where SendXml looks for it.
    address.SetAdres(out);
    address.SetFio(QStringLiteral("Папка обмена"));
    address.Save();
    // The script builds the query text for one document. For DocID 42 it returns: select 'D'
    // TABLENAME, 0 NSI, 42 ID from rdb$database. That system table has exactly one row, so the
    // query yields just this document. The path must match the route's SetFilePath below.
    store(QStringLiteral("SQL\\XML\\Reestr.sql"),
          QStringLiteral("begin Result := 'select ''D'' TABLENAME, 0 NSI, ' + DocID + ' ID from rdb$database'; end."));
    TpdProcessIn process(session);
    process.SetKod(QStringLiteral("REESTR_X"));
    process.SetName(QStringLiteral("Реестр выгрузки"));
    process.SetPDSClass(QStringLiteral("TpdFinDocReestr"));
    // The route belongs to the list of its process and is stored by process.Save(), so its GetID()
    // may be used for the queue entry only after that call.
    TpdProcessOut *route = process.ProcessList()->New();
    route->TypeObject()->SetValueIndex(ekExport);
    route->SetProcExport(QStringLiteral("ExportDocToXml"));
    route->SetName(QStringLiteral("В офис AB"));
    route->SetPDAddressID(address.GetID());
    route->SetFilePath(QStringLiteral("SQL\\XML\\Reestr.sql"));
    route->SetOrgKod(QStringLiteral("AB"));
    process.Save();
    TpdFinDocReestr doc(session);
    doc.SetFlowProcessInID(process.GetID());
    doc.SetProcessStatusID(TpdFlowDoc::psQueued);
    doc.SetDat(dt::encodeDate(2024, 3, 5));
    doc.Save();
    // The queue entry ties the saved route to the saved document, so both need their ids first.
    TpdExport queued(session);
    queued.SetProcessOutID(route->GetID());
    queued.SetDocID(doc.GetID());
    queued.SetDescription(QStringLiteral("Реестр 1"));
    queued.Save();
    session->Commit();

    ASSERT_TRUE(run(QStringLiteral("RunDocExport"), QString()));
    EXPECT_EQ(filesIn(out), QStringList{QStringLiteral("ExportDocToXml_5_AB.xml")});
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from flow_export")).toInt(), 0);
    EXPECT_EQ(valueOf(QStringLiteral("select status from fin_doc_reestr where doc_reestr_id = %1").arg(doc.GetID())).toInt(),
              int(TpdFlowDoc::psExported));
    EXPECT_FALSE(run(QStringLiteral("RunDocExport"), QString())) << "the queue is empty now";

    SoapServiceFake service(answering(QStringLiteral("<ok/>")));
    ASSERT_TRUE(run(QStringLiteral("SendXml"), service.url()));
    // value(0) gives a default SoapCall if nothing was sent, so the checks below would fail
    // cleanly where first() would be undefined.
    const SoapCall sent = service.callsOf(QStringLiteral("SetRprts")).value(0);
    EXPECT_EQ(sent.Args.value(QStringLiteral("recipient")), QStringLiteral("AB"));
    EXPECT_EQ(sent.Args.value(QStringLiteral("transactNum")), QStringLiteral("5"));
    EXPECT_EQ(ZipEntryNames(QDir(archive).filePath(QStringLiteral("ExportDocToXml_5_AB.zip"))),
              QStringList{QStringLiteral("ExportDocToXml_5_AB.xml")});
}

TEST_F(XmlSend, TheSendingProceduresAreRegisteredTogetherWithTheirCaptions)
{
    const TFlowUpdateFactory *f = TFlowUpdateFactory::Instance();
    const QStringList names = {QStringLiteral("GetCountObjectFromXml"), QStringLiteral("SendXml"), QStringLiteral("RunDocExport")};
    const QStringList captions = {QStringLiteral("Получение кол-ва XML-документов от Web-сервиса"), QStringLiteral("Отправка XML"),
                                  QStringLiteral("Выполнение процедур экспорта")};
    int first = -1;
    // The loop ends at the first match, because first is then no longer negative; -1 remains if
    // the name is not registered.
    for (int i = 0; i < f->Count() && first < 0; ++i)
        if (f->Names(i) == names.first())
            first = i;
    ASSERT_GE(first, 0);
    // Keeps the three indexes in range: with a count of 10, first may be at most 7, which reads
    // items 7, 8 and 9.
    ASSERT_LE(first + 3, f->Count());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(f->Names(first + i), names.at(i));
        EXPECT_EQ(f->Items(first + i)->Caption, captions.at(i));
        EXPECT_EQ(f->Items(first + i)->Revision, QStringLiteral("$Revision:1.21$"));
        // Compares addresses: a Qt class has one static meta object, so this holds only for
        // TPDObject itself and not for a class derived from it.
        EXPECT_EQ(f->Items(first + i)->PDClass, &TPDObject::staticMetaObject);
    }
}
