// The window "Выгрузка в DBF" driven as a user drives it: scripts of a folder
// under the reports folder, a period, the files named after the scripts and
// the period, rows placed into a structure template by field name or refused
// when they do not fit, and only reading queries run. The files are read back
// byte by byte.
#include "dbf_bytes.h"
#include "codepage.h"
#include "form_base_exp_dbf.h"
#include "forms_fixture.h"
#include "fw_main_session.h"
#include "fw_sd_session.h"
#include "sys_helpers.h"
#include "ui_service.h"
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <shapefil.h>

namespace {

// Runs each test against its own temporary reports folder, since GoogleTest builds a new fixture
// object per test. The usual order is script() to write the queries, open() to mark some of them,
// run() to export, then rows() to compare the resulting file; run() needs a window that open() has
// already made.
class ExpDbfTest : public FormsTest
{
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        // The global reports setting is saved and redirected before a test can open a window, so
        // that scripts are looked up in the temporary folder. The scripts live in its subfolder
        // exp, which has to exist before script() writes there.
        ASSERT_TRUE(reports.isValid());
        savedReports = FolderSettings().Reports;
        FolderSettings().Reports = reports.path();
        QDir(reports.path()).mkpath(QStringLiteral("exp"));
        folder = reports.filePath(QStringLiteral("exp"));
    }
    void TearDown() override
    {
        // The window goes first, while the redirected folder and everything the base fixture set
        // up are still in place.
        window.reset();
        FolderSettings().Reports = savedReports;
        FormsTest::TearDown();
    }
    // Wraps a plain query into a script that assigns it to Result as a quoted string. An existing
    // file of that name is overwritten, which lets a test reuse one name with another query.
    void script(const QString &Name, const QString &Sql)
    {
        QString text = Sql;
        // Quotes are doubled before the placeholder is replaced, because the quotes that the
        // replacement brings must stay single to end and reopen the string. So '{BegDat}' first
        // becomes ''{BegDat}'' and then ''' + FormatDateTime('yyyy-mm-dd', BegDat) + ''', which
        // yields a quoted date when the script runs.
        text.replace(QLatin1Char('\''), QStringLiteral("''"));
        text.replace(QStringLiteral("{BegDat}"), QStringLiteral("' + FormatDateTime('yyyy-mm-dd', BegDat) + '"));
        QFile f(QDir(folder).filePath(Name));
        // A fatal assertion in a helper leaves only the helper; the calling test is marked as
        // failed but runs on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Scripts are kept in the system's code page.
        f.write(toWin1251(QStringLiteral("begin Result := '%1'; end.").arg(text)));
    }
    // Opens the window on the folder with the scripts Marked chosen.
    TFormBaseExpDbf *open(const QStringList &Marked)
    {
        // On a second call the new window is built before the assignment destroys the previous
        // one, so both exist for a moment.
        window = std::make_unique<TFormBaseExpDbf>(nullptr, QStringLiteral("DEF"));
        window->show();
        QApplication::setActiveWindow(window.get());
        window->SetFolder(folder);
        // The loop walks the list as SetFolder left it and sets every item, so unmarked scripts
        // are deselected too. Names are compared whole, extension included, and a marked name that
        // is not in the list is passed over silently.
        for (int i = 0; i < window->fileExp->count(); ++i)
            window->fileExp->item(i)->setSelected(Marked.contains(window->fileExp->item(i)->text()));
        return window.get();
    }
    void run(TDateTime Begin, TDateTime End, bool Suffix)
    {
        window->SetPeriod(Begin, End);
        // A click toggles the box, so it is sent only when the state differs from the wanted one.
        // The point near the left edge hits the indicator; the middle of a wide check box may lie
        // outside its clickable area.
        if (window->cbAddDatToName->isChecked() != Suffix)
            QTest::mouseClick(window->cbAddDatToName, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseClick(window->btnExport, Qt::LeftButton);
    }
    QString dbf(const QString &Name) const { return QDir(folder).filePath(Name); }
    // The file as the bytes say, not through the library that wrote it.
    static QStringList rows(const QString &File)
    {
        // The first entry holds the field names and each further one a record, all joined with
        // semicolons. A file without records therefore gives exactly one entry, and value(1) is
        // the first record.
        const testfx::DbfBytes d = testfx::readDbfBytes(File);
        QStringList out;
        QStringList names;
        for (const testfx::DbfBytes::Field &f : d.Fields)
            names << f.Name;
        out << names.join(QLatin1Char(';'));
        for (const QStringList &r : d.Records)
            out << r.join(QLatin1Char(';'));
        return out;
    }

    QTemporaryDir reports;
    QString savedReports, folder;
    std::unique_ptr<TFormBaseExpDbf> window;
};

TEST_F(ExpDbfTest, MarkedScriptsGoIntoFilesNamedAfterThemAndThePeriod)
{
    ScriptedUi ui;
    script(QStringLiteral("pay.sql"), QStringLiteral("select 'Иванов' NAME, 12.5 SUMMA, cast('{BegDat}' as date) DAT "
                                                     "from rdb$database union all select 'Петров', 3, null from rdb$database"));
    script(QStringLiteral("other.sql"), QStringLiteral("select 1 KOD from rdb$database"));
    script(QStringLiteral("skipped.sql"), QStringLiteral("select 2 KOD from rdb$database"));
    open({QStringLiteral("pay.sql"), QStringLiteral("other.sql")});
    window->resize(560, 380);
    formsfx::look(window.get(), QStringLiteral("exp_dbf"));
    run(dt::encodeDate(2024, 3, 5), dt::encodeDate(2024, 3, 5), true);
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Экспорт закончен")});
    // Equal dates appear once in the file name. The 3 shares its column with 12.5 and is expected
    // as 3.0, and the null date reads back as an empty text.
    EXPECT_EQ(rows(dbf(QStringLiteral("pay_2024.03.05.dbf"))),
              (QStringList{QStringLiteral("NAME;SUMMA;DAT"), QStringLiteral("Иванов;12.5;20240305"),
                           QStringLiteral("Петров;3.0;")}));
    EXPECT_EQ(rows(dbf(QStringLiteral("other_2024.03.05.dbf"))), (QStringList{QStringLiteral("KOD"), QStringLiteral("1")}));
    EXPECT_FALSE(QFile::exists(dbf(QStringLiteral("skipped_2024.03.05.dbf"))));

    // Different dates: both in the name; without the box: the script's name alone.
    ui.clear();
    run(dt::encodeDate(2024, 3, 1), dt::encodeDate(2024, 3, 31), true);
    EXPECT_TRUE(QFile::exists(dbf(QStringLiteral("pay_2024.03.01_2024.03.31.dbf"))));
    run(dt::encodeDate(2024, 3, 1), dt::encodeDate(2024, 3, 31), false);
    // 20240301 shows that the script received the beginning of the period and not its end.
    EXPECT_EQ(rows(dbf(QStringLiteral("pay.dbf"))).value(1), QStringLiteral("Иванов;12.5;20240301"));
}

TEST_F(ExpDbfTest, ThePeriodAndTheFolderAreKeptForTheNextOpening)
{
    ScriptedUi ui;
    QDir(folder).mkpath(QStringLiteral("sub"));
    open({});
    window->SetFolder(QDir(folder).filePath(QStringLiteral("sub")));
    window->SetPeriod(dt::encodeDate(2024, 2, 1), dt::encodeDate(2024, 2, 29));
    // The first window is closed but not yet destroyed when the second is constructed, and the
    // second is given neither folder nor period by the test.
    window->close();
    window = std::make_unique<TFormBaseExpDbf>(nullptr, QStringLiteral("DEF"));
    window->show();
    EXPECT_EQ(window->DatBegin(), dt::encodeDate(2024, 2, 1));
    EXPECT_EQ(window->DatEnd(), dt::encodeDate(2024, 2, 29));
    EXPECT_EQ(window->Folder(), QDir(folder).filePath(QStringLiteral("sub")));
}

TEST_F(ExpDbfTest, AWrongPeriodExportsNothing)
{
    ScriptedUi ui;
    script(QStringLiteral("pay.sql"), QStringLiteral("select 1 KOD from rdb$database"));
    open({QStringLiteral("pay.sql")});
    // The three cases are an end before the beginning, a missing beginning and a missing end,
    // where 0 stands for no date.
    const QList<QPair<TDateTime, TDateTime>> periods = {
        {dt::encodeDate(2024, 3, 6), dt::encodeDate(2024, 3, 5)}, {0, dt::encodeDate(2024, 3, 5)}, {dt::encodeDate(2024, 3, 5), 0}};
    for (const auto &p : periods) {
        ui.clear();
        run(p.first, p.second, false);
        EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Неверный период!")});
    }
    EXPECT_FALSE(QFile::exists(dbf(QStringLiteral("pay.dbf"))));
    // Checked once, after the last case: the focus is on the beginning even though there it is the
    // end that is missing.
    EXPECT_TRUE(window->edpDatBegin->hasFocus());
}

TEST_F(ExpDbfTest, ATemplateReceivesTheRowsByFieldName)
{
    ScriptedUi ui;
    {
        // The template is found by its name, "ini" before the script's base name: inipay.dbf
        // serves pay.sql. It must be closed before the export so that its header is complete on
        // disk.
        DBFHandle templ = DBFCreate(QFile::encodeName(dbf(QStringLiteral("inipay.dbf"))).constData());
        ASSERT_TRUE(templ);
        DBFAddField(templ, "SUMMA", FTDouble, 10, 2);
        DBFAddField(templ, "EXTRA", FTString, 5, 0);
        DBFAddField(templ, "NAME", FTString, 20, 0);
        DBFClose(templ);
    }
    script(QStringLiteral("pay.sql"), QStringLiteral("select 'Иванов' NAME, 7 KOD, 12.5 SUMMA from rdb$database"));
    open({QStringLiteral("pay.sql")});
    run(dt::encodeDate(2024, 3, 5), dt::encodeDate(2024, 3, 5), false);
    // The template decides the order and the format: 12.5 becomes 12.50 with two decimals, and
    // EXTRA, which the query does not supply, stays empty. KOD has no place in the template, so it
    // is left out and reported, yet the export still finishes.
    EXPECT_EQ(rows(dbf(QStringLiteral("pay.dbf"))),
              (QStringList{QStringLiteral("SUMMA;EXTRA;NAME"), QStringLiteral("12.50;;Иванов")}));
    EXPECT_EQ(ui.messages(), (QStringList{QStringLiteral("В шаблоне ") + dbf(QStringLiteral("inipay.dbf")) +
                                              QStringLiteral(" нет полей: KOD"),
                                          QStringLiteral("Экспорт закончен")}));
    // The template itself keeps no rows.
    EXPECT_EQ(rows(dbf(QStringLiteral("inipay.dbf"))).size(), 1);
}

TEST_F(ExpDbfTest, OnlyReadingQueriesFromTheReportsFolderRun)
{
    ScriptedUi ui;
    auto *s = static_cast<TSDSession *>(MainSession());
    // Recreate and create or alter let the test run again on a database that already holds these
    // objects.
    s->ExecDDL(QStringLiteral("recreate table expdbf_probe (x integer)"));
    s->ExecDDL(QStringLiteral("create or alter procedure expdbf_write returns (x integer) as begin "
                              "insert into expdbf_probe values (1); x = 1; suspend; end"));
    script(QStringLiteral("a_delete.sql"), QStringLiteral("delete from expdbf_probe"));
    // This query looks like a plain select, but fetching from the procedure inserts a row, so
    // checking the statement's first word would not stop it.
    script(QStringLiteral("b_write.sql"), QStringLiteral("select x from expdbf_write"));
    open({QStringLiteral("a_delete.sql")});
    run(dt::encodeDate(2024, 3, 5), dt::encodeDate(2024, 3, 5), false);
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Скрипт ") + dbf(QStringLiteral("a_delete.sql")) +
                                         QStringLiteral(" должен давать один запрос SELECT")});
    // A select that would write fails in its read-only transaction.
    ui.clear();
    open({QStringLiteral("b_write.sql")});
    run(dt::encodeDate(2024, 3, 5), dt::encodeDate(2024, 3, 5), false);
    // The size is asserted first because first() needs a non-empty list. The text is only compared
    // with the success message, as the failure's wording is not fixed here.
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_NE(ui.messages().first(), QStringLiteral("Экспорт закончен"));
    EXPECT_FALSE(QFile::exists(dbf(QStringLiteral("b_write.dbf"))));
    // A second connection sees only committed rows, so a count of 0 means that the procedure's
    // insert was not kept.
    std::unique_ptr<TSDSession> other(formsfx::connect());
    std::unique_ptr<QSqlQuery> q(other->CreateQuery());
    other->ExecSQL(q.get(), QStringLiteral("select count(*) from expdbf_probe"), nullptr, nullptr);
    EXPECT_EQ(q->value(0).toInt(), 0);
    // release() gives up the pointer, so the query goes back to its session without the unique_ptr
    // deleting it as well.
    other->ReleaseQuery(q.release());

    // A folder outside the reports folder is not taken.
    QTemporaryDir outside;
    window->SetFolder(outside.path());
    // The folder becomes the reports folder itself, not the exp subfolder chosen before.
    EXPECT_EQ(window->Folder(), QFileInfo(reports.path()).absoluteFilePath());
}

TEST_F(ExpDbfTest, AValueThatDoesNotFitStopsTheExportAndLeavesTheOldFile)
{
    ScriptedUi ui;
    {
        DBFHandle templ = DBFCreate(QFile::encodeName(dbf(QStringLiteral("inipay.dbf"))).constData());
        ASSERT_TRUE(templ);
        // Width 5 with two decimals leaves two digits before the point, so 12345.67 with its eight
        // characters is too long. In the second case 1.50 fits, which leaves the six letters of
        // the name against a width of 3 as the only cause.
        DBFAddField(templ, "SUMMA", FTDouble, 5, 2);
        DBFAddField(templ, "NAME", FTString, 3, 0);
        DBFClose(templ);
    }
    struct Case
    {
        QString script, sql, error;
    };
    // Each error keeps %1 for the target path, filled in when the messages are compared. There is
    // no inihuge.dbf, so the third case uses a generated field of 20 digits, while 1e25 needs 26.
    const QList<Case> cases = {
        {QStringLiteral("pay.sql"), QStringLiteral("select 12345.67 SUMMA, 'Ив' NAME from rdb$database"),
         QStringLiteral("Значение «12345.67» не помещается в поле SUMMA (N(5,2)) файла %1.")},
        {QStringLiteral("pay.sql"), QStringLiteral("select 1.5 SUMMA, 'Иванов' NAME from rdb$database"),
         QStringLiteral("Значение «Иванов» не помещается в поле NAME (C(3)) файла %1.")},
        // Without a template the field is made as wide as a number may be.
        {QStringLiteral("huge.sql"), QStringLiteral("select cast(1e25 as double precision) HUGE from rdb$database"),
         QStringLiteral("Значение «1e+25» не помещается в поле HUGE (N(20,0)) файла %1.")},
    };
    for (const Case &c : cases) {
        const QString target = dbf(QFileInfo(c.script).completeBaseName() + QStringLiteral(".dbf"));
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old file");
        // Closing flushes the marker text and frees the file before the export works with the same
        // name; the same QFile object is reopened later to read it.
        old.close();
        script(c.script, c.sql);
        open({c.script});
        // Cleared after the window is opened, so that only messages from the export itself are
        // compared.
        ui.clear();
        run(dt::encodeDate(2024, 3, 5), dt::encodeDate(2024, 3, 5), false);
        EXPECT_EQ(ui.messages(), QStringList{c.error.arg(target)}) << "no \"Экспорт закончен\"";
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), QByteArray("old file"));
        old.close();
    }
}

} // namespace
