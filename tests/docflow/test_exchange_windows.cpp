// The exchange windows on a real database: the import queue over its own
// exchange database with the import run driven by its command, the export
// log's "Очистить" and its viewer of exchanged files and archives.
#include "docflow_ui_register.h"
#include "error_of.h"
#include "flow_doc_fixture.h"
#include "flow_exchange_viewer.h"
#include "flow_exchange_windows.h"
#include "grid_view.h"
#include "fw_pd_list_dataset.h"
#include "fw_sd_session.h"
#include "fw_txt.h"
#include "refbooks_constants.h"
#include "sys_helpers.h"
#include "sys_tree.h"
#include "ui_service.h"
#include "zip_archive.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <memory>

using namespace flowfx;

namespace {

// Filled by the registered import procedure, which stays registered for the whole run and so
// cannot write to a member of one test's fixture. SetUp empties it.
QList<TObjectID> g_imported;

// Works with two databases: the inherited session holds the processes and both logs, while the
// exchange session holds the import queue. The second exists only in tests that call makeExchange.
class ExchangeWindows : public DocTest
{
protected:
    static void SetUpTestSuite()
    {
        DocTest::SetUpTestSuite();
        registerDocflowUiModule();
        TFlowImportFactory *f = TFlowImportFactory::Instance();
        // The factory is shared by the process, so the procedure is registered only if it is not
        // there yet.
        if (!f->FindItem(QStringLiteral("TestImportRow")))
            f->RegisterProc(QStringLiteral("TestImportRow"), [](TFlowImportArgs &A) {
                // The document number selects the outcome: 99 refuses with the exception that ends
                // the whole run, 98 fails with an ordinary error that costs only its own row, and
                // any other number is recorded as imported.
                if (A.DocID == 99)
                    throw TIgnorExportException(QStringLiteral("Документ 99 не принимается"));
                if (A.DocID == 98)
                    throw EVeltraError(QStringLiteral("Сбой импорта"));
                g_imported << A.DocID;
            });
    }
    void SetUp() override
    {
        DocTest::SetUp();
        g_imported.clear();
        useFormFolder();
        // The log checks compare complete contents, so rows left by earlier tests are removed
        // first.
        exec(QStringLiteral("delete from flow_import_log"));
        exec(QStringLiteral("delete from flow_export_log"));
        session->Commit();
    }
    // The list windows keep their layouts in the user's form folder.
    static void useFormFolder()
    {
        const QString forms = QDir(testfx::TempFirebird::shared().folder()).filePath(QStringLiteral("forms"));
        QDir().mkpath(forms);
        ASSERT_TRUE(SetFormFolder(forms));
    }
    void TearDown() override
    {
        if (exchange) {
            // The registration holds a plain pointer to the session, so it is withdrawn before the
            // session is destroyed. The rollback depends on the connection because closing the
            // import window may already have ended it.
            SetExchangeDatabase(nullptr, QString());
            if (exchange->Connected())
                exchange->Rollback();
            exchange.reset();
        }
        DocTest::TearDown();
    }
    // A fresh exchange database with the import queue's table, named the exchange session.
    void makeExchange(const QString &File = QStringLiteral("expimp_w.fdb"))
    {
        const QString path = testfx::TempFirebird::shared().createFresh(File);
        exchange.reset(static_cast<TSDSession *>(TSDIBObjectFactory::Instance()->CreateSession()));
        // The database path has to stay the last entry: the test with the chosen archive reads it
        // back from there.
        exchange->Params = {QStringLiteral("USER NAME=") + testfx::TempFirebird::user(),
                            QStringLiteral("PASSWORD=") + testfx::TempFirebird::password(),
                            QStringLiteral("REMOTE DATABASE=") + path};
        exchange->UserName = QStringLiteral("tester");
        exchange->Connect();
        for (const QString &ddl : exchange->SequencesTableDDL())
            exchange->ExecDDL(ddl);
        exchange->ExecDDL(QStringLiteral("create table flow_import (ID numeric(18,0) not null primary key, name "
                                         "varchar(250), kod_process_in varchar(250), doc_id numeric(18,0), Owner "
                                         "varchar(32), ChangeTime timestamp)"));
        exchange->Commit();
        // Only the pointer is handed over; the fixture still owns the session. The folder goes
        // along with it, as the window names it when it cannot connect.
        SetExchangeDatabase(exchange.get(), QFileInfo(path).path());
    }
    void queue(const QString &Name, const QString &Kod, TObjectID DocID)
    {
        TpdImport row(exchange.get());
        row.SetName(Name);
        row.SetKodProcessIn(Kod);
        row.SetDocID(DocID);
        row.Save();
        exchange->Commit();
    }
    QStringList queued()
    {
        std::unique_ptr<TpdImportList> all(TPDListCreate<TpdImportList>::All(exchange.get()));
        QStringList names;
        for (int i = 0; i < all->Count(); ++i)
            names << all->Items(i)->Name();
        // Sorted, so the checks do not depend on the order in which the database returns the rows.
        names.sort();
        return names;
    }
    QStringList importLog()
    {
        QStringList rows;
        std::unique_ptr<QSqlQuery> q(session->CreateQuery());
        session->ExecSQL(q.get(), QStringLiteral("select description from flow_import_log order by id"),
                         nullptr, nullptr);
        // ExecSQL leaves the query on its first row, so the loop begins with isValid; beginning
        // with next would skip that row. An empty log ends it at once.
        for (bool row = q->isValid(); row; row = q->next())
            rows << q->value(0).toString();
        q->finish();
        // The query came from the session and goes back to it, so the smart pointer gives it up
        // instead of deleting it. It only cleans up if something throws before this point.
        session->ReleaseQuery(q.release());
        return rows;
    }
    // The book of processes as the chooser of an unknown code.
    void processesBook()
    {
        // Removes an earlier record with this number, so that the book is found once. The new one
        // is committed before the login below, which can then see it.
        exec(QStringLiteral("delete from tree where num = 1021"));
        TpdTree t(session);
        t.SetParentID(-1);
        t.SetNum(1021);
        t.SetName(QStringLiteral("Бизнес процессы"));
        t.SetForm(QStringLiteral("TFormProcessIn"));
        t.Save();
        session->Commit();
        loginAs(QStringLiteral("Root"));
        useFormFolder();
    }
    template <class W> std::unique_ptr<W> openWindow()
    {
        // The parameters are a member because the window receives their address. They outlive the
        // window, which the test holds in a local variable.
        params.Session = session;
        auto w = std::make_unique<W>(nullptr, QStringLiteral("DEF"));
        w->SetParams(&params);
        w->resize(800, 400);
        w->show();
        QApplication::processEvents();
        return w;
    }
    std::unique_ptr<TSDSession> exchange;
    TParamsDBGrid params;
};

} // namespace

// "Импортировать": a row whose process code nobody has asks for the process,
// and cancelled it is logged as broken off and stays queued while the rows
// around it are imported, each with its log record; the window lists the
// exchange database's rows before and after.
TEST_F(ExchangeWindows, ImportRunLogsEachRowAndKeepsTheRowsItCouldNotImport)
{
    // Only this process has an import procedure. The names begin with А, Б, В and Г, which puts
    // the good rows first and last, around the unknown code and the failing document.
    std::unique_ptr<TpdProcessIn> p(process(QStringLiteral("IMP_OK")));
    p->SetProcImport(QStringLiteral("TestImportRow"));
    p->Save();
    session->Commit();
    processesBook();
    makeExchange();
    queue(QStringLiteral("А первый"), QStringLiteral("IMP_OK"), 11);
    queue(QStringLiteral("Б чужой"), QStringLiteral("NOPE"), 12);
    queue(QStringLiteral("В сбой"), QStringLiteral("IMP_OK"), 98);
    queue(QStringLiteral("Г последний"), QStringLiteral("IMP_OK"), 13);

    ScriptedUi ui;
    // An invalid value stands for a cancelled chooser. One answer is enough, since only one row
    // has an unknown code.
    ui.choices = {QVariant()};
    auto w = openWindow<TFormFlowImport>();
    // The window was given the ordinary session in its parameters but lists the exchange
    // database's rows through the other one.
    EXPECT_EQ(w->GetSession(), exchange.get());
    ASSERT_EQ(w->FDataset->RecordCount(), 4);
    w->aImport->trigger();
    QApplication::processEvents();

    // Document 13 comes after both failures, so neither the cancelled choice nor the error of 98
    // ended the run.
    EXPECT_EQ(g_imported, (QList<TObjectID>{11, 13}));
    ASSERT_EQ(ui.chooserCalls.size(), 1);
    EXPECT_EQ(ui.chooserCalls[0].caption, QStringLiteral("Процесс с кодом NOPE не найден. Выберите из списка."));
    EXPECT_EQ(queued(), (QStringList{QStringLiteral("Б чужой"), QStringLiteral("В сбой")}));
    EXPECT_EQ(importLog(), (QStringList{QStringLiteral("А первый Импорт прошёл успешно"),
                                        QStringLiteral("Б чужой Импорт был прерван. Бизнес процесс с кодом NOPE не найден"),
                                        QStringLiteral("В сбой Импорт был прерван. Сбой импорта"),
                                        QStringLiteral("Г последний Импорт прошёл успешно")}));
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(w->FDataset->RecordCount(), 2) << "the list is read again";
    w->close();
    EXPECT_FALSE(exchange->Connected()) << "closing the window lets the exchange database go";
}

// A procedure that refuses a row with TIgnorExportException logs it and stops
// the run with its message; what was imported before stays.
TEST_F(ExchangeWindows, AnIgnoredExportStopsTheImportRun)
{
    std::unique_ptr<TpdProcessIn> p(process(QStringLiteral("IMP_STOP")));
    p->SetProcImport(QStringLiteral("TestImportRow"));
    p->Save();
    session->Commit();
    makeExchange();
    queue(QStringLiteral("1 принят"), QStringLiteral("IMP_STOP"), 31);
    queue(QStringLiteral("2 отказ"), QStringLiteral("IMP_STOP"), 99);
    queue(QStringLiteral("3 не дошёл"), QStringLiteral("IMP_STOP"), 32);
    ScriptedUi ui;
    auto w = openWindow<TFormFlowImport>();
    w->aImport->trigger();
    QApplication::processEvents();
    // The refusal reaches the user as a message, unlike the failures in the test above, which were
    // only logged. The third row was never tried: it is missing from the log and still queued.
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Документ 99 не принимается")});
    EXPECT_EQ(g_imported, QList<TObjectID>{31});
    EXPECT_EQ(queued(), (QStringList{QStringLiteral("2 отказ"), QStringLiteral("3 не дошёл")}));
    EXPECT_EQ(importLog(), (QStringList{QStringLiteral("1 принят Импорт прошёл успешно"),
                                        QStringLiteral("2 отказ Импорт был прерван. Документ 99 не принимается")}));
}

// "Выбрать файл для импорта" (Ctrl+O): the exchange database comes out of the
// chosen archive and the queue shows its rows; a cancelled choice only reads
// the list again.
TEST_F(ExchangeWindows, AChosenArchiveBringsItsQueueAndACancelOnlyRefreshes)
{
    makeExchange(QStringLiteral("chosen/expimp.gdb"));
    queue(QStringLiteral("Из архива"), QStringLiteral("IMP_OK"), 21);
    // Takes everything after the first equals sign of the last parameter, which makeExchange fills
    // with the database path.
    const QString database = exchange->Params.last().section(QLatin1Char('='), 1);
    // The connection is closed while the file is packed, so the archive gets a complete database
    // that nobody is writing to.
    exchange->Disconnect();
    QTemporaryDir sent;
    const QString archive = sent.filePath(QStringLiteral("from_office.zip"));
    WriteZip(archive, {{QStringLiteral("expimp.gdb"), database}});
    exchange->Connect();
    // Emptied only after packing, so the row exists in the archive alone. When it appears in the
    // window later, it must have come from there.
    exchange->ExecDDL(QStringLiteral("delete from flow_import"));

    ScriptedUi ui;
    auto w = openWindow<TFormFlowImport>();
    ASSERT_EQ(w->FDataset->RecordCount(), 0);
    ui.files = {archive};
    w->setFocus();
    QTest::keyClick(w.get(), Qt::Key_O, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(exchange->Connected());
    EXPECT_EQ(w->FDataset->RecordCount(), 1);
    EXPECT_EQ(queued(), QStringList{QStringLiteral("Из архива")});

    // Committed behind the window's back, so the window shows it only after reading again. A
    // cancel that unpacked the archive once more would bring the count back to 1 instead of 2.
    queue(QStringLiteral("Добавлен"), QStringLiteral("IMP_OK"), 22);
    ui.files = {QString()};
    QTest::keyClick(w.get(), Qt::Key_O, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(w->FDataset->RecordCount(), 2);
    w->close();
}

// Without an exchange database the queue says where it looked.
TEST_F(ExchangeWindows, TheQueueNamesTheFolderOfAnExchangeDatabaseItCannotOpen)
{
    std::unique_ptr<TSDSession> broken(static_cast<TSDSession *>(TSDIBObjectFactory::Instance()->CreateSession()));
    broken->Params = {QStringLiteral("REMOTE DATABASE=/nonexistent/expimp.gdb")};
    SetExchangeDatabase(broken.get(), QStringLiteral("/nonexistent"));
    EXPECT_EQ(errorOf([] { TFormFlowImport::EnsureExchangeConnected(); }),
              QStringLiteral("Ошибка при подключении к базе данных в каталоге /nonexistent"));
    // Has to come before the local session is destroyed at the end of the test. TearDown would not
    // do it, because it acts only when the fixture's own exchange session exists.
    SetExchangeDatabase(nullptr, QString());
}

// "Очистить" deletes from the current row on while the rows name no file and
// stops at the first that does; on one that names a file it deletes nothing.
TEST_F(ExchangeWindows, ClearingTheExportLogStopsAtTheFirstRowWithAFile)
{
    // Each entry is a description and a file path split at the bar. A trailing bar gives an empty
    // second part, so parts[1] exists for every row.
    for (const char *row : {"a|", "b|", "c|/tmp/c.xml", "d|"}) {
        const QStringList parts = QString::fromUtf8(row).split(QLatin1Char('|'));
        TpdExportLog log(session);
        log.SetDescription(parts[0]);
        log.SetFilePath(parts[1]);
        log.Save();
    }
    session->Commit();
    auto w = openWindow<TFormExportLog>();
    EXPECT_EQ(w->aDelete->text(), QStringLiteral("Очистить"));
    EXPECT_FALSE(w->aEdit->isEnabled());
    EXPECT_FALSE(w->aInsert->isEnabled());
    ASSERT_EQ(w->FDataset->RecordCount(), 4);
    w->Grid->setFocus();
    w->FDataset->First();
    w->aDelete->trigger();
    QApplication::processEvents();
    // Rows a and b are gone and c stopped the run. Row d names no file either but lies behind c,
    // so it stays, which leaves two.
    EXPECT_EQ(count(QStringLiteral("flow_export_log")), 2);
    EXPECT_EQ(w->CurrentObject()->property("Description").toString(), QStringLiteral("c"));
    w->aDelete->trigger();
    EXPECT_EQ(count(QStringLiteral("flow_export_log")), 2) << "the current row names a file";
}

// An archive's XML entries are extracted beside it with the password of its
// constant, rendered by the folder's style sheet and paged; going back to the
// log removes exactly what was extracted and written. A file renamed
// ".loaded" by the import is shown by its old name; an archive without XML
// shows nothing.
TEST_F(ExchangeWindows, TheViewerShowsArchivesAndProcessedFilesAndCleansUp)
{
    QTemporaryDir dir;
    const QString d = dir.path() + QLatin1Char('/');
    auto write = [&](const QString &Name, const QByteArray &Text) {
        QFile f(d + Name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Text);
    };
    // The page shows "Док " and the N attribute of the document, so the text tells which file was
    // rendered.
    write(QStringLiteral("style.xsl"),
          "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
          "<xsl:template match=\"/\"><html><body><p>Док <xsl:value-of select=\"/DOC/@N\"/></p></body></html>"
          "</xsl:template></xsl:stylesheet>");
    write(QStringLiteral("one.xml"), "<DOC N=\"1\"/>");
    write(QStringLiteral("two.xml"), "<DOC N=\"2\"/>");
    write(QStringLiteral("mine.xml"), "<DOC N=\"свой\"/>");
    ZipFileList(d + QStringLiteral("pack.zip"), {d + QStringLiteral("one.xml"), d + QStringLiteral("two.xml")},
                QStringLiteral("секрет"));
    // The originals are removed after packing, so any such file found later was extracted by the
    // viewer. The untouched mine.xml stays beside them to show that cleaning does not remove by
    // extension.
    QFile::remove(d + QStringLiteral("one.xml"));
    QFile::remove(d + QStringLiteral("two.xml"));
    write(QStringLiteral("empty.txt"), "x");
    ZipFileList(d + QStringLiteral("noxml.zip"), {d + QStringLiteral("empty.txt")}, QStringLiteral("секрет"));
    write(QStringLiteral("done.xml.loaded"), "<DOC N=\"3\"/>");

    TExchangeFileViewer v;
    EXPECT_EQ(v.Open(d + QStringLiteral("noxml.zip"), QStringLiteral("секрет")), QString());
    EXPECT_TRUE(v.Files.isEmpty());

    const QString first = v.Open(d + QStringLiteral("pack.zip"), QStringLiteral("секрет"));
    EXPECT_EQ(v.Files, (QStringList{d + QStringLiteral("one.html"), d + QStringLiteral("two.html")}));
    EXPECT_EQ(first, d + QStringLiteral("one.html"));
    QFile page(first);
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(page.readAll()).contains(QStringLiteral("Док 1")));
    // Paging past either end returns an empty name and does not move. After the failed Next the
    // position is still on two.html, so Prior gives one.html; had it moved on, Prior would give
    // two.html again.
    EXPECT_EQ(v.Prior(), QString());
    EXPECT_EQ(v.Next(), d + QStringLiteral("two.html"));
    EXPECT_EQ(v.Next(), QString());
    EXPECT_EQ(v.Prior(), d + QStringLiteral("one.html"));
    v.Clean();
    for (const char *gone : {"one.xml", "one.html", "two.xml", "two.html"})
        EXPECT_FALSE(QFile::exists(d + QLatin1String(gone))) << gone;
    EXPECT_TRUE(QFile::exists(d + QStringLiteral("mine.xml"))) << "not extracted, not touched";
    EXPECT_TRUE(QFile::exists(d + QStringLiteral("pack.zip")));

    // No file of this name exists, only the one with ".loaded" added. The page is still named
    // after the requested file.
    EXPECT_EQ(v.Open(d + QStringLiteral("done.xml"), QString()), d + QStringLiteral("done.html"));
    v.Clean();
    EXPECT_FALSE(QFile::exists(d + QStringLiteral("done.html")));
    EXPECT_TRUE(QFile::exists(d + QStringLiteral("done.xml.loaded"))) << "the processed file itself stays";

    // The window: the page "Подробно" shows the current row's archive, "Лог" cleans up.
    ASSERT_TRUE(SetConstValue(QStringLiteral("SN1"), QStringLiteral("секрет")));
    TpdExportLog log(session);
    log.SetDescription(QStringLiteral("архив"));
    log.SetFilePath(d + QStringLiteral("pack.zip"));
    log.Save();
    session->Commit();
    auto w = openWindow<TFormExportLog>();
    // Changing the page is what opens the current row's file, and going back to the log page is
    // what cleans up, so the checks follow the two page changes.
    w->PageControl1->setCurrentWidget(w->tsDetail);
    QApplication::processEvents();
    EXPECT_TRUE(w->WebBrowserLog->toPlainText().contains(QStringLiteral("Док 1")));
    w->aNext->trigger();
    EXPECT_TRUE(w->WebBrowserLog->toPlainText().contains(QStringLiteral("Док 2")));
    w->PageControl1->setCurrentWidget(w->tsLog);
    EXPECT_FALSE(QFile::exists(d + QStringLiteral("two.html")));
}
