// Packages of documents from another office, fetched from the SOAP service
// on this machine and imported into the reference books' database through
// the installation's scripts: identifiers mapped, provenance kept, files
// annotated and archived, the package confirmed once it is in; hostile
// packages refused whole with nothing written.
#include "codepage.h"
#include "flow_pd_export.h"
#include "flow_pd_mail_export.h"
#include "flow_pd_processes.h"
#include "flow_pd_task.h"
#include "flow_pd_type.h"
#include "flow_pd_program.h"
#include "flow_pd_update.h"
#include "flow_xml_export.h"
#include "flow_xml_import.h"
#include "reports_fixture.h"
#include "refbooks_constants.h"
#include "smtp_peer.h"
#include "soap_service_fake.h"
#include "sprstd_pd_veltra_message.h"
#include "sys_rights.h"
#include "sys_user_group.h"
#include "sys_export.h"
#include "zip_archive.h"
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QScopeGuard>
#include <gtest/gtest.h>

namespace {

// SetUp registers this code as a known office, exchangeFile uses it as the default sender, and
// several queries below spell it out as 'OF2', so a change here must be made in those literals
// too.
const QString kSender = QStringLiteral("OF2");
// The same password has to serve three places: SetUp stores it as the constant SN2, package()
// encrypts with it, and archivedStatuses() opens the archived package with it. Its Cyrillic
// letters also take the password beyond plain ASCII.
const QString kKey = QStringLiteral("ключ-2");

// One exchange file as the sending office's export writes it.
QString exchangeFile(const QString &Nsi, const QString &Doc, const QString &Sender = kSender, const QString &Num = QStringLiteral("7"))
{
    // The four values are substituted in a single pass, so a percent sign inside a record is not
    // taken for another placeholder. Nsi and Doc go in as raw markup, which lets the tests pass
    // broken or odd records; escaping is up to the caller. The date 05.03.2026 is day first and
    // comes out in the database as 2026-03-05.
    return QStringLiteral("<?xml version = '1.0' encoding='utf-8'?>\r\n<!-- Подготовлено с помощью программы Велтра-->\r\n"
                          "<file><caption>c</caption><num>%1</num><senderName>Ann</senderName><sender>%2</sender>"
                          "<recipient>OF1</recipient><dat>05.03.2026</dat><senderorg>Офис два</senderorg>"
                          "<senderpdr>Отдел</senderpdr><senderadress>Минск</senderadress><sendermolname>Иванов</sendermolname>"
                          "<body><NSI>%3</NSI><DOC>%4</DOC></body></file>")
        .arg(Num, Sender, Nsi, Doc);
}

// Builds a reference-book record whose KOD carries CHECKING, so the import looks for an existing
// organisation by that value before inserting one. Name is escaped, because names such as ООО
// "Ромашка" hold quotes; Kod is inserted as it stands and must be valid XML text.
QString orgRecord(const QString &Id, const QString &Name, const QString &Kod)
{
    return QStringLiteral("<ORG><ID>%1</ID><TABLENAMEINFO>Контрагенты</TABLENAMEINFO><NAME>%2</NAME>"
                          "<KOD CHECKING=\"true\">%3</KOD></ORG>")
        .arg(Id, Name.toHtmlEscaped(), Kod);
}

// OrgId is the sending office's identifier, not a local one. The TABLE attribute says which table
// it belongs to, and the import has to replace it with the local identifier before the insert
// script sees it. No field is marked CHECKING, so these records need no lookup script.
QString accountRecord(const QString &Id, const QString &OrgId, const QString &Name = QStringLiteral("Основной"))
{
    return QStringLiteral("<ORG_BANK_ACC><ID>%1</ID><BANK_ACC>40702810</BANK_ACC><NAME>%2</NAME>"
                          "<ORG_ID TABLE=\"ORG\">%3</ORG_ID></ORG_BANK_ACC>")
        .arg(Id, Name.toHtmlEscaped(), OrgId);
}

// Returns an empty array when the file cannot be opened, so a missing file and an empty one look
// the same; callers for whom that matters check the result themselves.
QByteArray readAll(const QString &Path)
{
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Fixture for the whole import path: it prepares the database, folders, constants and scripts,
// builds packages, and plays the service. A test usually chains package(), service() and run(),
// then looks at the tables, the two folders, the recorded balloons and the calls the fake
// received.
class XmlImport : public reportsfx::ReportsTest
{
protected:
    static void SetUpTestSuite()
    {
        ReportsTest::SetUpTestSuite();
        // Creates the tables behind these classes once per suite. Rows therefore outlive a single
        // test, which is why SetUp empties the tables the import writes to.
        makeDatabase({&TpdFlowProgram::staticMetaObject, &TpdTask::staticMetaObject, &TpdFlowType::staticMetaObject,
                      &TpdProcessIn::staticMetaObject, &TpdImportLog::staticMetaObject, &TpdVeltraUpdate::staticMetaObject,
                      &TpdVeltraMessage::staticMetaObject, &TpdVeltraMessageRecipient::staticMetaObject});
    }

    void SetUp() override
    {
        ReportsTest::SetUp();
        // Accounts are emptied before the organisations they refer to. The provenance rows must go
        // as well: a row left for OF2, ORG and 501 would make the next test's record look like a
        // repeated export.
        wipe({"org_bank_acc", "org", "sys_export_from", "sys_export_to", "flow_import_log", "veltra_update",
              "veltra_message_recipient", "veltra_message"});
        work = files.filePath(QStringLiteral("work"));
        archive = files.filePath(QStringLiteral("archive"));
        QDir().mkpath(work);
        QDir().mkpath(archive);
        // The import reads its surroundings from these constants: the archive folder, the archive
        // password, and a switch that at 0 takes the scripts shared by all senders.
        // SetupErrorsComeBeforeTheService shows that an empty archive folder or password stops the
        // run.
        ASSERT_TRUE(SetConstValue(QStringLiteral("XML_ARHIV"), archive));
        ASSERT_TRUE(SetConstValue(QStringLiteral("SN2"), kKey));
        ASSERT_TRUE(SetConstValue(QStringLiteral("SYS_EXPORT_FROM_ORG_FROM"), QStringLiteral("0")));
        // A file is accepted only from an office that has a row here; the unknown sender OF9 below
        // is refused for want of one. The commit keeps the row out of reach of the rollback a
        // failed import makes.
        TpdSysExportTo office(session);
        office.SetOrgKod(kSender);
        office.Save();
        session->Commit();
        // Provenance is looked up by office, table and foreign identifier together. That is why
        // 501 from OF2 and 501 from OF3 are two different organisations.
        store(QStringLiteral("SQL\\sys_export_from\\Sync.sql"),
              QStringLiteral("begin Result := 'select * from sys_export_from where org_kod = :OrgFrom and "
                             "table_name = :TableName and id_from = :IdFrom'; end."));
        // A script does not run SQL itself but returns its text in Result. The import binds the
        // named parameters: NAME and KOD come from the record's fields of the same name, while
        // NewID, Owner and ChangeTime are supplied by the import.
        store(QStringLiteral("SQL\\sys_export_to\\ORG.InsertByKodValue.sql"),
              QStringLiteral("begin Result := 'insert into org (org_id, name, kod, owner, changetime) "
                             "values (:NewID, :NAME, :KOD, :Owner, :ChangeTime)'; end."));
        // The digit counts the record's CHECKING fields from zero, not its fields in general. In
        // orgRecord, KOD follows NAME but is the first one marked, so its script is number 0. The
        // script gets the field's text as :value and must return the local identifier in a column
        // called ID.
        store(QStringLiteral("SQL\\sys_export_to\\ORG.CreateByKodValue0.sql"),
              QStringLiteral("begin Result := 'select org_id as ID from org where kod = :value'; end."));
        // By the time this runs, ORG_ID is the local identifier or null, so the script can insert
        // it directly.
        store(QStringLiteral("SQL\\sys_export_to\\ORG_BANK_ACC.InsertByKodValue.sql"),
              QStringLiteral("begin Result := 'insert into org_bank_acc (bank_acc_id, bank_acc, name, org_id, owner) "
                             "values (:NewID, :BANK_ACC, :NAME, :ORG_ID, :Owner)'; end."));
    }

    // The package of these files as the service sends it.
    QString package(const QList<std::pair<QString, QString>> &Files, const QString &Password = kKey)
    {
        const QString dir = files.filePath(QStringLiteral("out"));
        // Clears what an earlier call left, since one test may build several packages and the file
        // names repeat from 0.
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
        QList<ZipItem> items;
        for (const auto &[name, text] : Files) {
            // The content is stored on disk under a running number and the wanted name is given
            // only to the archive entry. Names such as ../evil.xml or sub/a.xml can thus be packed
            // without touching any path outside this folder.
            const QString path = QDir(dir).filePath(QString::number(items.size()));
            // The file object lives for one pass of the loop, so it is flushed and closed before
            // WriteZip reads the file back.
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write(text.toUtf8());
            items << ZipItem{name, path};
        }
        const QString zip = QDir(dir).filePath(QStringLiteral("p.zip"));
        WriteZip(zip, items, Password, {}, true);
        return QString::fromLatin1(readAll(zip).toBase64());
    }

    // A service holding Packages, each given out until it is confirmed.
    std::unique_ptr<exchfx::SoapServiceFake> service(QList<QString> Packages)
    {
        // The state is held through shared pointers because the handler outlives this function,
        // and copies of it must still see one queue and one counter.
        auto waiting = std::make_shared<QList<QString>>(Packages);
        auto confirmed = std::make_shared<int>(0);
        return std::make_unique<exchfx::SoapServiceFake>([waiting, confirmed](const exchfx::SoapCall &C) {
            exchfx::SoapAnswer a;
            // Handing out a package does not remove it from the queue, so an unconfirmed package
            // is offered again. With an empty queue the answer keeps its default values, which the
            // import takes as nothing waiting.
            if (C.dataType() == QLatin1String("GetRprts") && !waiting->isEmpty()) {
                a.Result = waiting->first();
                // The first package gets number 17, the next one 18 once the first is confirmed.
                // The number returns in the confirmation and in the archive's file name,
                // xml_17.zip. Every new fake starts at 17 again, so a second service in the same
                // test uses the same archive name.
                a.TransactNum = QString::number(17 + *confirmed);
            }
            // Only a confirmation moves the queue forward; this is what lets a test tell a package
            // that was merely fetched from one that was taken over.
            if (C.dataType() == QLatin1String("ConfGetRprts")) {
                if (!waiting->isEmpty())
                    waiting->removeFirst();
                ++*confirmed;
                a.Result = QStringLiteral("OK");
            }
            return a;
        });
    }

    bool run(const exchfx::SoapServiceFake &Service, const QString &Proc = QStringLiteral("LoadObjectFromXml"))
    {
        // The fields for the user to notify, the mailing list and errors-only mode stay at their
        // defaults, so the outcome shows up as a balloon. Tests of those fields fill the arguments
        // themselves.
        TFlowTimerArgs args;
        args.Session = session;
        args.URL = Service.url();
        args.Path = work;
        return TFlowUpdateFactory::Instance()->RunProc(Proc, args);
    }

    QString lastBalloon() const
    {
        // Walks the records backwards to find the newest balloon. The result is empty when there
        // was none, so a test making several runs has to clear ui between them or it may read the
        // previous run's text.
        for (auto it = ui->records.crbegin(); it != ui->records.crend(); ++it)
            if (it->what == QLatin1String("balloon"))
                return it->text;
        return QString();
    }

    // The statuses of the archived copies in the package archive, in record order.
    QStringList archivedStatuses(const QString &Zip)
    {
        QStringList out;
        // The annotated copies are packed again under the same password as the package that came
        // in, so kKey opens them.
        ZipReader reader(Zip, kKey);
        for (const QString &name : ZipEntryNames(Zip)) {
            QDomDocument doc;
            doc.setContent(reader.Read(name));
            // Statuses are collected in document order, each prefixed with the tag of the record
            // it was added to. An ORG in NSI followed by an account in DOC gives "ORG: ..." and
            // then "ORG_BANK_ACC: ...".
            const QDomNodeList s = doc.elementsByTagName(QStringLiteral("IMP_STATUS"));
            for (int i = 0; i < s.size(); ++i)
                out << s.item(i).parentNode().toElement().tagName() + QStringLiteral(": ") + s.item(i).toElement().text();
        }
        return out;
    }

    // The table name is joined to the statement as text, so it must be a literal from the test.
    static qint64 count(const QString &Table) { return valueOf(QStringLiteral("select count(*) from ") + Table).toLongLong(); }

    // Set anew by SetUp: the folder packages are unpacked into, and the one that receives the
    // archived packages.
    QString work, archive;
};

} // namespace

TEST_F(XmlImport, ImportsAPackageMapsItsReferencesArchivesItAndConfirmsItAfterwards)
{
    // The account in DOC refers to organisation 501, which arrives in NSI of the same file. The
    // reference can be resolved only because NSI is imported first and its provenance is already
    // there when the account's turn comes.
    const QString pkg = package({{QStringLiteral("ExportDocToXml_7_OF1.xml"),
                                  exchangeFile(orgRecord(QStringLiteral("501"), QStringLiteral("ООО \"Ромашка\""), QStringLiteral("R-1")),
                                               accountRecord(QStringLiteral("900"), QStringLiteral("501")))}});
    // Base64 as mail tools write it, in lines of 76.
    QString wrapped;
    for (int i = 0; i < pkg.size(); i += 76)
        wrapped += pkg.mid(i, 76) + QStringLiteral("\r\n");
    auto fake = service({wrapped});
    QStringList progress;
    // The callback writes to a local list by reference, while the session lives on after the test.
    // It must therefore be taken off before the list goes out of scope.
    session->OnProgress = [&](TFWObject *, const QString &Text, int, int Percent, bool &) {
        progress << Text + QLatin1Char(' ') + QString::number(Percent);
    };
    EXPECT_TRUE(run(*fake));
    session->OnProgress = nullptr;
    // The import's own steps, then the end of the display; the archive's items follow.
    EXPECT_EQ(progress.mid(0, 3), (QStringList{QStringLiteral("Импорт НСИ (Контрагенты). Всего НСИ 1 0"),
                                               QStringLiteral("Импорт док-тов (). Всего записей 1 0"), QStringLiteral(" 0")}));

    // The local identifier is allotted by the import and cannot be known in advance, so it is
    // found by the code and then used as the expected value for the references below.
    const qint64 org = valueOf(QStringLiteral("select org_id from org where kod = 'R-1'")).toLongLong();
    ASSERT_GT(org, 0);
    EXPECT_EQ(valueOf(QStringLiteral("select name from org where org_id = %1").arg(org)).toString(), QStringLiteral("ООО \"Ромашка\""));
    EXPECT_EQ(valueOf(QStringLiteral("select org_id from org_bank_acc where bank_acc = '40702810'")).toLongLong(), org)
        << "the account's reference is the local identifier of its organisation";
    // Provenance ties 501 of OF2 to the new local row and keeps the number and date from the
    // file's header. A rec_type of 1 marks a record from NSI; the account from DOC is checked for
    // 0 further down.
    EXPECT_EQ(valueOf(QStringLiteral("select id_to from sys_export_from where org_kod = 'OF2' and table_name = 'ORG' "
                                     "and id_from = 501 and rec_type = 1 and num = 7 and dat = '2026-03-05'"))
                  .toLongLong(),
              org);
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from sys_export_from where table_name = 'ORG_BANK_ACC' and rec_type = 0")).toInt(), 1);
    EXPECT_EQ(valueOf(QStringLiteral("select file_path from flow_import_log where description = "
                                     "'Получение XML-документов от Web-сервиса.'"))
                  .toString(),
              QDir(archive).filePath(QStringLiteral("xml_17.zip")));

    // The package archive now holds the annotated copy; nothing is left in either folder.
    const QString zip = QDir(archive).filePath(QStringLiteral("xml_17.zip"));
    const QStringList names = ZipEntryNames(zip);
    ASSERT_EQ(names.size(), 1);
    // The copy's name is the original base name with something added after an underscore, so only
    // its beginning can be compared.
    EXPECT_TRUE(names.first().startsWith(QStringLiteral("ExportDocToXml_7_OF1_"))) << names.first().toStdString();
    EXPECT_EQ(archivedStatuses(zip), (QStringList{QStringLiteral("ORG: Добавлена новая запись"),
                                                  QStringLiteral("ORG_BANK_ACC: Добавлена новая запись")}));
    EXPECT_TRUE(QDir(work).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(QDir(archive).entryList(QDir::Files), QStringList{QStringLiteral("xml_17.zip")});

    QStringList kinds;
    // The confirmation is listed with its transaction number to pin both order and target: fetch,
    // confirm 17, fetch again. The last fetch finds the queue empty and ends the loop.
    for (const exchfx::SoapCall &c : fake->calls())
        kinds << c.dataType() + (c.dataType() == QLatin1String("ConfGetRprts") ? QLatin1Char(' ') + c.Args.value(QStringLiteral("data")) : QString());
    EXPECT_EQ(kinds, (QStringList{QStringLiteral("GetRprts"), QStringLiteral("ConfGetRprts 17"), QStringLiteral("GetRprts")}));
    EXPECT_EQ(lastBalloon(), QStringLiteral("Процедура завершена успешно.\nВсего импортировано НСИ: 1 Документов: 1\n"
                                            "Подробная информация содержиться в логе импорта"));

    // The same package again: skipped, nothing new.
    auto again = service({pkg});
    // The run succeeds although nothing is added. Both records are recognised by their provenance
    // rows, so one organisation, one account and two provenance rows remain, and the new
    // xml_17.zip replaces the old one with the statuses of this pass.
    EXPECT_TRUE(run(*again));
    EXPECT_EQ(count(QStringLiteral("org")), 1);
    EXPECT_EQ(count(QStringLiteral("org_bank_acc")), 1);
    EXPECT_EQ(count(QStringLiteral("sys_export_from")), 2);
    EXPECT_EQ(archivedStatuses(QDir(archive).filePath(QStringLiteral("xml_17.zip"))),
              (QStringList{QStringLiteral("ORG: Повторный экспорт"), QStringLiteral("ORG_BANK_ACC: Повторный экспорт")}));
}

TEST_F(XmlImport, FindsAnExistingRecordByItsKeyAndWritesOnlyTheProvenance)
{
    // Replaces the lookup from SetUp, because the record below marks two fields: NAME becomes
    // number 0 and KOD number 1.
    store(QStringLiteral("SQL\\sys_export_to\\ORG.CreateByKodValue0.sql"),
          QStringLiteral("begin Result := 'select org_id as ID from org where name = :value'; end."));
    store(QStringLiteral("SQL\\sys_export_to\\ORG.CreateByKodValue1.sql"),
          QStringLiteral("begin Result := 'select org_id as ID from org where kod = :value'; end."));
    const TObjectID own = addOrg(QStringLiteral("Ромашка"), QStringLiteral("R-1"));
    session->Commit();
    // The two keys disagree on purpose. Script 0 looks for "Другое имя" and finds nothing, as the
    // stored name is "Ромашка"; script 1 then finds R-1. The status names the field that matched,
    // so it also shows that the search went on past the first miss.
    const QString record = QStringLiteral("<ORG><ID>501</ID><NAME CHECKING=\"true\">Другое имя</NAME>"
                                          "<KOD CHECKING=\"true\">R-1</KOD></ORG>");
    auto fake = service({package({{QStringLiteral("a.xml"), exchangeFile(record, QString())}})});
    EXPECT_TRUE(run(*fake));
    EXPECT_EQ(count(QStringLiteral("org")), 1);
    // The foreign 501 now points at the row that was already here, so later references to it
    // resolve without a new organisation.
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from sys_export_from where id_to = %1 and id_from = 501").arg(own)).toInt(), 1);
    EXPECT_EQ(archivedStatuses(QDir(archive).filePath(QStringLiteral("xml_17.zip"))),
              QStringList{QStringLiteral("ORG: Найдено соответствие. Поле: KOD Значение: R-1")});

    // Another office's record of the same identifier is its own record.
    TpdSysExportTo office(session);
    office.SetOrgKod(QStringLiteral("OF3"));
    office.Save();
    session->Commit();
    // L-1 matches no stored code and OF3 has no provenance for 501, so the record is inserted,
    // although OF2 has already used that identifier.
    auto other = service({package({{QStringLiteral("b.xml"),
                                    exchangeFile(orgRecord(QStringLiteral("501"), QStringLiteral("Лютик"), QStringLiteral("L-1")),
                                                 QString(), QStringLiteral("OF3"))}})});
    EXPECT_TRUE(run(*other));
    EXPECT_EQ(count(QStringLiteral("org")), 2);
}

TEST_F(XmlImport, ValuesReachTheScriptsBoundAsTheyAre)
{
    // References "0" and "" are no reference; an empty plain value stays
    // empty text; semicolons go; quotes cannot change the statement.
    const QString doc = QStringLiteral("<ORG_BANK_ACC><ID>900</ID><BANK_ACC></BANK_ACC>"
                                       "<NAME>O'Brien; drop table org; --'</NAME><ORG_ID TABLE=\"ORG\">0</ORG_ID></ORG_BANK_ACC>"
                                       "<ORG_BANK_ACC><ID>901</ID><BANK_ACC>1</BANK_ACC><NAME>x</NAME>"
                                       "<ORG_ID TABLE=\"ORG\"></ORG_ID></ORG_BANK_ACC>");
    auto fake = service({package({{QStringLiteral("a.xml"), exchangeFile(QString(), doc)}})});
    EXPECT_TRUE(run(*fake));
    // The condition holds only if the empty BANK_ACC was bound as empty text, since a null never
    // equals ''. In the name the two semicolons are gone while the apostrophes and the dashes
    // remain, and the org table is still there.
    EXPECT_EQ(valueOf(QStringLiteral("select name from org_bank_acc where bank_acc = ''")).toString(),
              QStringLiteral("O'Brien drop table org --'"));
    // Covers both records: the reference "0" and the empty one are each stored as null instead of
    // being looked up.
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from org_bank_acc where org_id is null")).toInt(), 2);
}

TEST_F(XmlImport, AHostilePackageIsRefusedWholeWithNothingWritten)
{
    // A valid record comes first in the cases that build on it, so an import that wrote as it went
    // would leave an organisation behind and fail the count.
    const QString goodOrg = orgRecord(QStringLiteral("501"), QStringLiteral("Ромашка"), QStringLiteral("R-1"));
    const auto file = [](const QString &Text) { return QList<std::pair<QString, QString>>{{QStringLiteral("a.xml"), Text}}; };
    const QString valid = package(file(exchangeFile(goodOrg, QString())));
    // Keeps the first half of the bytes. A ZIP file has its directory at the end, so what remains
    // cannot be opened as an archive, though the Base64 around it is still valid.
    QByteArray truncated = QByteArray::fromBase64(valid.toLatin1());
    truncated.chop(truncated.size() / 2);
    const QString bomb = [&] {
        const QString big = files.filePath(QStringLiteral("big"));
        QFile f(big);
        f.open(QIODevice::WriteOnly);
        const QByteArray zeros(1024 * 1024, '0');
        // The loop includes its upper bound, so one block more than the limit is written: for 64
        // MB and blocks of 1 MB, i runs from 0 to 64 and makes 65 blocks. Equal bytes pack to
        // almost nothing, so the size shows only on unpacking.
        for (qint64 i = 0; i <= kXmlImportFileLimit / zeros.size(); ++i)
            f.write(zeros);
        // Must be closed before WriteZip reads it, or the last buffered bytes could be missing.
        // The large file is removed once it is packed.
        f.close();
        const QString zip = files.filePath(QStringLiteral("bomb.zip"));
        WriteZip(zip, {ZipItem{QStringLiteral("a.xml"), big}}, kKey, {}, true);
        QFile::remove(big);
        return QString::fromLatin1(readAll(zip).toBase64());
    }();
    // One row per kind of refusal. The message tells which check fired, so a case cannot pass
    // because some other check happened to stop it.
    const struct
    {
        const char *Case;
        QString Package;
        QString Message;  // a part of the failure's text
        bool BadInWork;   // the file that failed is kept as .bad in the working folder, else the package
    } cases[] = {
        {"truncated zip", QString::fromLatin1(truncated.toBase64()), QStringLiteral("Не могу открыть архив"), false},
        {"zip bomb", bomb, QStringLiteral("после распаковки больше 64 МБ"), false},
        {"zip slip", package({{QStringLiteral("../evil.xml"), exchangeFile(goodOrg, QString())}}),
         QStringLiteral("содержит недопустимое имя файла: ../evil.xml"), false},
        {"a folder inside", package({{QStringLiteral("sub/a.xml"), exchangeFile(goodOrg, QString())}}),
         QStringLiteral("содержит недопустимое имя файла: sub/a.xml"), false},
        {"wrong password", package(file(exchangeFile(goodOrg, QString())), QStringLiteral("другой")),
         QStringLiteral("Неверный пароль архива"), false},
        {"not Base64", QStringLiteral("<<не base64>>"), QStringLiteral("не в кодировке Base64"), false},
        {"invalid XML", package(file(QStringLiteral("<file><body><NSI>"))), QStringLiteral("Ошибка чтения XML-файла"), true},
        {"unknown table", package(file(exchangeFile(goodOrg + QStringLiteral("<NOSUCH><ID>1</ID></NOSUCH>"), QString()))),
         QStringLiteral("Неизвестная таблица NOSUCH"), true},
        {"unknown referenced table",
         package(file(exchangeFile(goodOrg, QStringLiteral("<ORG_BANK_ACC><ID>1</ID><ORG_ID TABLE=\"ORG;drop\">5</ORG_ID></ORG_BANK_ACC>")))),
         QStringLiteral("Неизвестная таблица ORG;drop"), true},
        {"reference not a number",
         package(file(exchangeFile(goodOrg, QStringLiteral("<ORG_BANK_ACC><ID>1</ID><ORG_ID TABLE=\"ORG\">5 or 1=1</ORG_ID></ORG_BANK_ACC>")))),
         QStringLiteral("Неверная ссылка ORG_ID"), true},
        {"huge field", package(file(exchangeFile(goodOrg + orgRecord(QStringLiteral("502"), QString(kXmlImportFieldLimit + 1, QLatin1Char('x')), QStringLiteral("R-2")), QString()))),
         QStringLiteral("Слишком длинное значение поля NAME"), true},
        {"unknown sender", package(file(exchangeFile(goodOrg, QString(), QStringLiteral("OF9")))),
         QStringLiteral("Отправитель OF9 файла"), true},
        {"sender naming a folder", package(file(exchangeFile(goodOrg, QString(), QStringLiteral("..\\OF2")))),
         QStringLiteral("Недопустимый код отправителя"), true},
        {"empty identifier", package(file(exchangeFile(goodOrg + QStringLiteral("<ORG><ID></ID><NAME>x</NAME></ORG>"), QString()))),
         QStringLiteral("Ошибка загрузки поле ID неопеределено"), true},
    };
    // The cases share one database without a wipe in between, because every one of them has to
    // leave the tables empty.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        // The folders do have to be emptied: files kept from the previous case would spoil the
        // counts below, and an .xml left in the working folder would be imported by the next run.
        for (const QString &dir : {work, archive})
            for (const QString &f : QDir(dir).entryList(QDir::Files))
                QFile::remove(QDir(dir).filePath(f));
        ui->clear();
        auto fake = service({c.Package});
        EXPECT_FALSE(run(*fake));
        EXPECT_TRUE(lastBalloon().startsWith(QStringLiteral("Ошибка импорта их XML.\n"))) << lastBalloon().left(300).toStdString();
        EXPECT_TRUE(lastBalloon().contains(c.Message)) << lastBalloon().left(300).toStdString();
        EXPECT_EQ(count(QStringLiteral("org")), 0);
        EXPECT_EQ(count(QStringLiteral("sys_export_from")), 0);
        EXPECT_EQ(count(QStringLiteral("flow_import_log")), 0);
        // An unconfirmed package stays with the service, so a refusal loses nothing and the
        // package can be fetched again.
        EXPECT_TRUE(fake->callsOf(QStringLiteral("ConfGetRprts")).isEmpty()) << "the service keeps the package";
        const QStringList left = QDir(work).entryList(QDir::Files);
        // Tells apart the two stages of failure. When unpacking or its checks fail, no file
        // reaches the working folder; when a file's content is refused, that one file stays there
        // under a .bad name.
        if (c.BadInWork) {
            ASSERT_EQ(left.size(), 1);
            EXPECT_TRUE(left.first().endsWith(QStringLiteral(".bad"))) << left.first().toStdString();
        } else {
            EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(' ')).toStdString();
        }
        // The package stays as it came; marked when it could not be unpacked; none when it was no Base64.
        const QString kept = c.BadInWork ? QStringLiteral("xml_17.zip") : QStringLiteral("xml_17.bad");
        EXPECT_EQ(QDir(archive).entryList(QDir::Files),
                  c.Message.contains(QStringLiteral("Base64")) ? QStringList{} : QStringList{kept});
        // The place ../evil.xml would reach from the working folder or the archive, since both lie
        // directly under files.
        EXPECT_FALSE(QFileInfo::exists(files.filePath(QStringLiteral("evil.xml"))));
    }
}

TEST_F(XmlImport, AFileThatFailsStopsThePassAndKeepsTheOthersApart)
{
    // Organisation 777 is neither in the package nor in the provenance table, so the reference
    // cannot be resolved. The account comes after organisation 502 in the same file, so the
    // failure happens with that organisation already inserted.
    const QString bad = QStringLiteral("<ORG_BANK_ACC><ID>9</ID><ORG_ID TABLE=\"ORG\">777</ORG_ID></ORG_BANK_ACC>");
    const QString pkg = package({{QStringLiteral("a1.xml"), exchangeFile(orgRecord(QStringLiteral("501"), QStringLiteral("Один"), QStringLiteral("K1")), QString())},
                                 {QStringLiteral("a2.xml"), exchangeFile(orgRecord(QStringLiteral("502"), QStringLiteral("Два"), QStringLiteral("K2")), bad)},
                                 {QStringLiteral("a3.xml"), exchangeFile(orgRecord(QStringLiteral("503"), QStringLiteral("Три"), QStringLiteral("K3")), QString())}});
    auto fake = service({pkg});
    EXPECT_FALSE(run(*fake));
    // The annotated copies go into the package only after the whole pass has succeeded, so here
    // the archive still holds what the service sent.
    EXPECT_EQ(readAll(QDir(archive).filePath(QStringLiteral("xml_17.zip"))), QByteArray::fromBase64(pkg.toLatin1()))
        << "the package is kept byte for byte as it came";
    EXPECT_EQ(lastBalloon(), QStringLiteral("Ошибка импорта их XML.\nОшибка! Неопределен идентификатор для справочника. \n"
                                            "Таблица ORG код офиса OF2 ID_FROM=777"));
    // Each file is a transaction of its own: K1 from the first file is committed, K2 is rolled
    // back together with its bad account, and K3 was not reached.
    EXPECT_EQ(valueOf(QStringLiteral("select list(kod) from org")).toString(), QStringLiteral("K1"));
    QStringList left = QDir(work).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(left.size(), 2);
    // The failed file is renamed so that later runs pass it by, while the one not yet reached
    // keeps .xml and stays in line. Sorting by name makes the two positions certain.
    EXPECT_TRUE(left.at(0).startsWith(QStringLiteral("a2_")) && left.at(0).endsWith(QStringLiteral(".bad")));
    EXPECT_TRUE(left.at(1).startsWith(QStringLiteral("a3_")) && left.at(1).endsWith(QStringLiteral(".xml")));
    const QStringList archived = QDir(archive).entryList({QStringLiteral("a1_*.xml")}, QDir::Files);
    EXPECT_EQ(archived.size(), 1) << "the first file's annotated copy stays, named whole";
    EXPECT_TRUE(fake->callsOf(QStringLiteral("ConfGetRprts")).isEmpty());

    // The next run takes the file left behind; the service still holds the package.
    auto empty = service({});
    // The run counts as done even though the service has nothing, because a3 is waiting in the
    // working folder. K3 joins K1, which gives two organisations, and the single file left is the
    // .bad one.
    EXPECT_TRUE(run(*empty));
    EXPECT_EQ(count(QStringLiteral("org")), 2);
    EXPECT_EQ(QDir(work).entryList(QDir::Files).size(), 1);
}

TEST_F(XmlImport, NothingWaitingAndNothingLeftEndsTheRunQuietly)
{
    auto fake = service({});
    // False here means there was nothing to import, not that something failed; the absence of a
    // balloon and of a log row is what separates it from an error.
    EXPECT_FALSE(run(*fake));
    EXPECT_TRUE(ui->records.isEmpty());
    EXPECT_EQ(count(QStringLiteral("flow_import_log")), 0);

    // No address: nothing to do; an address that does not answer: the user hears of it.
    TFlowTimerArgs args;
    args.Session = session;
    args.Path = work;
    EXPECT_FALSE(TFlowUpdateFactory::Instance()->RunProc(QStringLiteral("LoadObjectFromXml"), args));
    EXPECT_TRUE(ui->records.isEmpty());
    // Port 1 on this machine is expected to have no listener, so the connection is refused at once
    // and the test needs no waiting and no network.
    args.URL = QStringLiteral("http://127.0.0.1:1/ServiceXmlData.asmx");
    EXPECT_FALSE(TFlowUpdateFactory::Instance()->RunProc(QStringLiteral("LoadObjectFromXml"), args));
    EXPECT_EQ(lastBalloon(), QStringLiteral("Ошибка.http://127.0.0.1:1/ServiceXmlData.asmx\nWeb-сервис в настоящий момент не доступен.\n"
                                            "Повторите попытку позже."));
}

TEST_F(XmlImport, SetupErrorsComeBeforeTheService)
{
    auto fake = service({});
    TFlowTimerArgs args;
    args.Session = session;
    args.URL = fake->url();
    // Setup errors leave RunProc as exceptions, unlike import failures, which it reports and
    // answers with false. The lambda turns the exception into its text, and gives an empty string
    // if none came. It holds args by reference, so the changes made below count in the next call.
    const auto error = [&] {
        try {
            TFlowUpdateFactory::Instance()->RunProc(QStringLiteral("LoadObjectFromXml"), args);
        } catch (const EVeltraError &e) {
            return e.message();
        }
        return QString();
    };
    // Each step cures the error just seen and so uncovers the next check. The order is therefore
    // part of the test: folder given, folder exists, archive constant, password constant.
    EXPECT_EQ(error(), QStringLiteral("Не указана директория."));
    args.Path = files.filePath(QStringLiteral("none"));
    EXPECT_EQ(error(), QStringLiteral("Директория ") + args.Path + QStringLiteral(" не существует"));
    args.Path = work;
    ASSERT_TRUE(SetConstValue(QStringLiteral("XML_ARHIV"), QString()));
    EXPECT_EQ(error(), QStringLiteral("Не установлена константа \"Архив XML\""));
    ASSERT_TRUE(SetConstValue(QStringLiteral("XML_ARHIV"), archive));
    ASSERT_TRUE(SetConstValue(QStringLiteral("SN2"), QString()));
    EXPECT_EQ(error(), QStringLiteral("Не установлена константа \"Ключ2\""));
    // The fake was reachable the whole time, so the empty list shows that the checks are made
    // before any request goes out.
    EXPECT_TRUE(fake->calls().isEmpty());
}

TEST_F(XmlImport, IdentifierModeTwoNeedsTheTablesSequence)
{
    // Supplies the text that draws the next value from a sequence whose name is passed in. The
    // import finds that S_ORG, made of S_ and the table's name, does not exist and says so.
    store(QStringLiteral("SQL\\SEQUENCES\\GetNextID.sqlib"),
          QStringLiteral("begin Result := 'select gen_id(' + Name + ', 1) from rdb$database'; end."));
    // The mode is global to the program. The guard puts it back to 0 however the test ends, as
    // later tests count on identifiers without sequences.
    IDAllocation().Mode = 2;
    auto restore = qScopeGuard([] { IDAllocation().Mode = 0; });
    auto fake = service({package({{QStringLiteral("a.xml"), exchangeFile(orgRecord(QStringLiteral("501"), QStringLiteral("Один"), QStringLiteral("K1")), QString())}})});
    EXPECT_FALSE(run(*fake));
    EXPECT_EQ(lastBalloon(), QStringLiteral("Ошибка импорта их XML.\nПоследовательность S_ORG не найдена."));
}

TEST_F(XmlImport, TheProcedureVariantHandsInsertAndProvenanceToItsScriptsFromASchedulerJob)
{
    // A template for both provenance scripts below: %1 is the table, %2 the local identifier, %3
    // the record type. The names with colons remain parameters for the import to bind.
    const QString provenance = QStringLiteral(
        "insert into sys_export_from (sys_export_from_id, org_kod, table_name, id_from, id_to, dat, num, rec_type, owner) "
        "values ((select coalesce(max(sys_export_from_id), 0) + 1 from sys_export_from), :OrgFrom, %1, :IDFrom, %2, "
        ":DatExp, :NumExp, %3, :Owner)");
    // Here one script returns two statements, and their order matters: the organisation is
    // inserted first, so max(org_id) in the second statement is the row just added. ORG has
    // doubled quotes because the SQL sits inside a quoted string of the script.
    store(QStringLiteral("SQL\\sys_export_to\\ORGProc.InsertByKodValue.sql"),
          QStringLiteral("begin Result := '%1;%2'; end.")
              .arg(QStringLiteral("insert into org (org_id, name, kod, owner) values "
                                  "((select coalesce(max(org_id), 0) + 1 from org), :NAME, :KOD, :Owner)"),
                   QString(provenance).arg(QStringLiteral("''ORG''"), QStringLiteral("(select max(org_id) from org)"), QStringLiteral("1"))));
    store(QStringLiteral("SQL\\sys_export_to\\ORGProc.CreateByKodValue0.sql"),
          QStringLiteral("begin Result := 'select org_id as ID from org where kod = :value'; end."));
    // Serves a record that was matched rather than inserted, when no insert script runs to write
    // its provenance. Table, local identifier and record type therefore come as parameters instead
    // of fixed text.
    store(QStringLiteral("SQL\\sys_export_to\\SysExportToProc.InsertNew.sql"),
          QStringLiteral("begin Result := '%1'; end.").arg(QString(provenance).arg(QStringLiteral(":TABLENAME"), QStringLiteral(":IDTo"), QStringLiteral(":RECTYPE"))));
    // What the installation does with a fiscal operation is its own affair; here it lands in the accounts.
    store(QStringLiteral("SQL\\sys_export_to\\FISCAL_OPERATIONSProc.InsertByKodValue.sql"),
          QStringLiteral("begin Result := 'insert into org_bank_acc (bank_acc_id, bank_acc, org_id) values "
                         "((select coalesce(max(bank_acc_id), 0) + 1 from org_bank_acc), :NUM, :ORG_ID)'; end."));
    // The counterpart for record 502, which carries the same code K0 and must be tied to this row
    // instead of adding another.
    const TObjectID own = addOrg(QStringLiteral("Наша"), QStringLiteral("K0"));
    session->Commit();
    // Only fiscal operations may keep a reference this database does not know.
    const QString fiscal = QStringLiteral("<FISCAL_OPERATIONS><ID>77</ID><NUM>Ч-1</NUM><ORG_ID TABLE=\"ORG\">999</ORG_ID></FISCAL_OPERATIONS>");
    auto fake = service({package({{QStringLiteral("a.xml"),
                                   exchangeFile(orgRecord(QStringLiteral("501"), QStringLiteral("Новая"), QStringLiteral("K1")) +
                                                    orgRecord(QStringLiteral("502"), QStringLiteral("Та же"), QStringLiteral("K0")),
                                                fiscal)}})});
    // The job as an administrator saved it, with the shipped script that records its runs.
    storeBytes(QStringLiteral("SQL\\VELTRA_UPDATE\\UpdateVeltraUpdateProc.sql"),
               readAll(QStringLiteral(VELTRA_RESOURCES_DIR "/stores/veltra/SQL/VELTRA_UPDATE/UpdateVeltraUpdateProc.sql")));
    // The job's row carries the procedure's name, the service's address and the working folder, so
    // Run() needs nothing passed in. The fake must be created first, as its address goes into the
    // row.
    exec(QStringLiteral("insert into veltra_update (veltra_update_id, name, name_rus, url, path) values "
                        "(4242, 'LoadObjectFromXmlProc', 'Получение документов', '%1', '%2')")
             .arg(fake->url(), work));
    session->Commit();
    std::unique_ptr<TpdVeltraUpdate> job(TPDObject::CreateById<TpdVeltraUpdate>(session, 4242));
    EXPECT_TRUE(job->Run());
    // A null date reads as year 0, so any year above 2000 shows that the shipped script really
    // wrote the time of the run.
    EXPECT_GT(valueOf(QStringLiteral("select date_done from veltra_update where veltra_update_id = 4242")).toDateTime().date().year(), 2000)
        << "the successful run is recorded";

    const qint64 added = valueOf(QStringLiteral("select org_id from org where kod = 'K1'")).toLongLong();
    ASSERT_GT(added, 0);
    EXPECT_EQ(valueOf(QStringLiteral("select id_to from sys_export_from where id_from = 501 and org_kod = 'OF2' and num = 7")).toLongLong(), added);
    // Record 502 was matched by K0, so its provenance points at the organisation that was here
    // before; 501 points at the one just added.
    EXPECT_EQ(valueOf(QStringLiteral("select id_to from sys_export_from where id_from = 502 and table_name = 'ORG' and rec_type = 1")).toLongLong(), own);
    EXPECT_EQ(archivedStatuses(QDir(archive).filePath(QStringLiteral("xml_17.zip"))),
              (QStringList{QStringLiteral("ORG: Добавлена новая запись"), QStringLiteral("ORG: Найдено соответствие. Поле: KOD Значение: K0"),
                           QStringLiteral("FISCAL_OPERATIONS: Добавлена новая запись")}));
    // Organisation 999 is unknown here. Unlike the account with 777 above, which stops its file,
    // this record is kept with an empty reference.
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from org_bank_acc where bank_acc = 'Ч-1' and org_id is null")).toInt(), 1);
    EXPECT_EQ(fake->callsOf(QStringLiteral("ConfGetRprts")).size(), 1);
}

TEST_F(XmlImport, ImportsTheFileTheSendingOfficesExportWrites)
{
    // The other office's export, played on this database: its code, its
    // counterparty with an account, the file its export script writes.
    ASSERT_TRUE(SetConstValue(QStringLiteral("SN"), kSender));
    // The identifier under which the sending side knows the organisation. It becomes the foreign
    // identifier in the file, and the last check looks for it in id_from.
    const TObjectID theirs = addOrg(QStringLiteral("ООО \"Ромашка\""), QStringLiteral("R-1"));
    session->Commit();
    // The columns steer the export. NSI at 1 or 0 sends the row to the reference books or to the
    // documents, KODVALUE_KOD arrives as the field KOD, and ORG__ID becomes the reference ORG_ID
    // to table ORG, as the import's result below confirms.
    store(QStringLiteral("SQL\\XML\\Orgs.sql"),
          QStringLiteral("begin Result := 'select ''ORG'' as TableName, 1 as NSI, org_id as ID, ''Контрагенты'' as TABLENAMEINFO, "
                         "name as NAME, kod as KODVALUE_KOD from org where org_id = ' + DocID + ';"
                         "select ''ORG_BANK_ACC'' as TableName, 0 as NSI, 900 as ID, ''40702810'' as BANK_ACC, "
                         "''Основной'' as NAME, org_id as ORG__ID from org where org_id = ' + DocID; end."));
    const QString written = QDir(work).filePath(QStringLiteral("ExportDocToXml_7_OF1.xml"));
    WriteDocsToXml(written, QStringLiteral("SQL\\XML\\Orgs.sql"), QStringLiteral("OF1"), QString::number(theirs), dt::today(),
                   QStringLiteral("7"), QString());
    const QString text = QString::fromUtf8(readAll(written));
    ASSERT_FALSE(text.isEmpty());
    // Read before the rows are deleted, so the imported name is compared with what the database
    // really held at the time of the export.
    const QString name = valueOf(QStringLiteral("select name from org")).toString();
    // The export wrote into the working folder, where the import also picks up waiting files. Left
    // there, the file would be taken in addition to the one in the package.
    QFile::remove(written);
    // With the organisation gone, the lookup by R-1 finds nothing and the import has to insert the
    // record, as it would at another office.
    exec(QStringLiteral("delete from org"));
    session->Commit();

    auto fake = service({package({{QStringLiteral("ExportDocToXml_7_OF1.xml"), text}})});
    EXPECT_TRUE(run(*fake));
    const qint64 org = valueOf(QStringLiteral("select org_id from org where kod = 'R-1'")).toLongLong();
    // A different identifier shows that the row was numbered here and the sender's own number was
    // not carried over.
    EXPECT_NE(org, theirs);
    EXPECT_EQ(valueOf(QStringLiteral("select name from org where org_id = %1").arg(org)).toString(), name);
    EXPECT_EQ(valueOf(QStringLiteral("select org_id from org_bank_acc where bank_acc = '40702810'")).toLongLong(), org);
    EXPECT_EQ(valueOf(QStringLiteral("select id_to from sys_export_from where id_from = %1 and table_name = 'ORG' "
                                     "and num = 7 and dat = current_date").arg(theirs)).toLongLong(), org);
}

TEST_F(XmlImport, TellsTheJobsUserByMessageWhenSomethingCameInAndByBalloonWhenNot)
{
    const TObjectID ann = LoginContext().User->GetID();
    // Clears ui first, so an empty lastBalloon() after a run means that this run showed none.
    // NotifyID names the user who gets the outcome as a message.
    const auto runFor = [&](const QString &Proc, const QString &Nsi) {
        ui->clear();
        auto fake = service({package({{QStringLiteral("a.xml"), exchangeFile(Nsi, QString())}})});
        TFlowTimerArgs args;
        args.Session = session;
        args.URL = fake->url();
        args.Path = work;
        args.NotifyID = ann;
        return TFlowUpdateFactory::Instance()->RunProc(Proc, args);
    };
    const auto done = [](int Nsi) {
        return QStringLiteral("Процедура завершена успешно.\nВсего импортировано НСИ: %1 Документов: 0\n"
                              "Подробная информация содержиться в логе импорта").arg(Nsi);
    };
    // Joins type and text of the messages, so one comparison covers both their number and their
    // content; type 0 is a success, and 1 a failure.
    const auto messages = [] {
        return valueOf(QStringLiteral("select list(gtype || ':' || content, '|') from veltra_message where info = 'Импорт данных'")).toString();
    };
    EXPECT_TRUE(runFor(QStringLiteral("LoadObjectFromXml"), orgRecord(QStringLiteral("501"), QStringLiteral("А"), QStringLiteral("K1"))));
    EXPECT_EQ(lastBalloon(), QString());
    EXPECT_EQ(messages(), QStringLiteral("0:") + done(1));

    // Nothing came in: a balloon, no message.
    EXPECT_TRUE(runFor(QStringLiteral("LoadObjectFromXml"), QString()));
    // The file is valid but has no records. The balloon reports zero, and the message list is
    // still the single entry from the first run.
    EXPECT_EQ(lastBalloon(), done(0));
    EXPECT_EQ(messages(), QStringLiteral("0:") + done(1));

    // The procedure variant writes to the named user whatever came in.
    EXPECT_TRUE(runFor(QStringLiteral("LoadObjectFromXmlProc"), QString()));
    EXPECT_EQ(lastBalloon(), QString());
    // One message from the first run and one from this variant, although no record came in this
    // time.
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from veltra_message")).toInt(), 2);

    // A failure is told as a failure, and the message survives the rollback.
    EXPECT_FALSE(runFor(QStringLiteral("LoadObjectFromXml"), QStringLiteral("<ORG><ID></ID></ORG>")));
    // The bad record's changes are rolled back, yet the message is there, so it has to be written
    // outside the transaction that failed.
    EXPECT_EQ(valueOf(QStringLiteral("select content from veltra_message where gtype = 1")).toString(),
              QStringLiteral("Ошибка импорта их XML.\nОшибка загрузки поле ID неопеределено"));
}

TEST_F(XmlImport, MailsOnlyTheFailureWhenTheJobWantsErrorsOnly)
{
    // Declared before the server that fills it, so it is destroyed after it and the server does
    // not write to a dead object.
    flowfx::Heard heard;
    flowfx::LocalPeer smtp(flowfx::smtpServer(heard));
    TpdFlowMailExport list(session);
    list.SetSmtpHost(QStringLiteral("127.0.0.1"));
    list.SetSmtpPort(smtp.port());
    list.SetAddress(QStringLiteral("boss@firm.ru"));
    list.SetFromMail(QStringLiteral("robot@firm.ru"));
    list.SetLogin(QStringLiteral("robot"));
    list.SetPassword(QStringLiteral("s3cret"));
    list.SetAllowPlainText(1);
    list.SetTimeOut(5000);
    // Saving comes before the runs, as the job refers to the list by its identifier; the commit
    // keeps the row through the rollback of the failing run.
    list.Save();
    session->Commit();
    const auto runWith = [&](const QString &Nsi) {
        // The object is emptied by assignment, not replaced, because the server holds a reference
        // to this very one. Without it, text from an earlier run could pass for this one's mail.
        heard = flowfx::Heard();
        auto fake = service({package({{QStringLiteral("a.xml"), exchangeFile(Nsi, QString())}})});
        TFlowTimerArgs args;
        args.Session = session;
        args.URL = fake->url();
        args.Path = work;
        args.MailListID = list.GetID();
        args.OnlyError = true;
        return TFlowUpdateFactory::Instance()->RunProc(QStringLiteral("LoadObjectFromXml"), args);
    };
    EXPECT_TRUE(runWith(orgRecord(QStringLiteral("501"), QStringLiteral("А"), QStringLiteral("K1"))));
    // In errors-only mode a successful import sends nothing, even though a record was added.
    EXPECT_TRUE(heard.data.isEmpty());

    EXPECT_FALSE(runWith(QStringLiteral("<ORG><ID></ID></ORG>")));
    // The mail arrives in Windows-1251 with CRLF line ends; decoding it and dropping the carriage
    // returns lets the expected texts be written with plain \n.
    const QString body = fromWin1251(heard.data).remove(QLatin1Char('\r'));
    EXPECT_TRUE(body.contains(QStringLiteral("Импорт документов\nПроизошла ошибка:\nОшибка загрузки поле ID неопеределено\nВремя: ")))
        << body.toStdString();
    // These lines come from the header of the failing file, the senderorg, senderpdr, senderadress
    // and sendermolname of exchangeFile, so the reader knows which office to ask.
    EXPECT_TRUE(body.contains(QStringLiteral("\nОрганизация: Офис два\nОфис: Отдел\nАдрес: Минск\nСотрудник: Иванов"))) << body.toStdString();
}

TEST_F(XmlImport, EachOfficeMayHaveItsOwnScripts)
{
    // At 1 the scripts are taken from a subfolder named after the sender's code, here OF2. The
    // shared scripts from SetUp are still in place, so the choice between them is really tested.
    ASSERT_TRUE(SetConstValue(QStringLiteral("SYS_EXPORT_FROM_ORG_FROM"), QStringLiteral("1")));
    session->Commit();
    store(QStringLiteral("SQL\\sys_export_to\\OF2\\ORG.CreateByKodValue0.sql"),
          QStringLiteral("begin Result := 'select org_id as ID from org where kod = :value'; end."));
    // The suffix is the marker: the shared script would store K1, this one stores K1@OF2, so the
    // stored code tells which script ran.
    store(QStringLiteral("SQL\\sys_export_to\\OF2\\ORG.InsertByKodValue.sql"),
          QStringLiteral("begin Result := 'insert into org (org_id, name, kod) values (:NewID, :NAME, :KOD || ''@OF2'')'; end."));
    auto fake = service({package({{QStringLiteral("a.xml"), exchangeFile(orgRecord(QStringLiteral("501"), QStringLiteral("Один"), QStringLiteral("K1")), QString())}})});
    EXPECT_TRUE(run(*fake));
    EXPECT_EQ(valueOf(QStringLiteral("select list(kod) from org")).toString(), QStringLiteral("K1@OF2"));
}
