// The form utilities: drop-down lists of the pickers and lookup editors
// filled from a reference book (their SQL texts are fixed), the currency
// formats of amount columns, a page of the program's resources in a
// browser, a program run with its output captured, and the small texts.
#include "form_base_db.h"
#include "form_binder.h"
#include "form_services_ui.h"
#include "form_utils.h"
#include "forms_fixture.h"
#include "fw_dm_object.h"
#include "fw_main_session.h"
#include "fw_sd_session.h"
#include "fw_progress_form.h"
#include "grid_column.h"
#include "qdl_controls.h"
#include "sprstd_pd_currency.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QThread>
#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <memory>

namespace {

// The dialog the lookup editor adds and edits its records in: it names the
// record and says OK, or cancels.
class TdlgLookupItem : public TFormBaseDB
{
    Q_OBJECT
    VELTRA_FORM(TdlgLookupItem)
public:
    TdlgLookupItem(QWidget *AOwner, const QString &Section) : TFormBaseDB(AOwner, Section) {}
};

// The tests share three saved records through ids, so a test that adds to the table has to leave
// those three as it found them.
class FormUtilitiesTest : public FormsTest
{
protected:
    // A static function hides the one of the base instead of overriding it, so the base's set-up
    // has to be called by hand, and first: the records below need what it prepares.
    static void SetUpTestSuite()
    {
        FormsTest::SetUpTestSuite();
        RegisterBaseDialogForm(TFormClassOf<TdlgLookupItem>(), QStringLiteral("Запись справочника"));
        // The codes run against the order of insertion: ids[0] is code 703, ids[1] is 701 and
        // ids[2] is 702. A list sorted by code therefore reads ids[1], ids[2], ids[0], which no
        // list in insertion order could match by chance. The name that occurs twice checks the
        // grouping.
        for (auto [name, kod] : {std::pair{"Сосна", 703}, {"Ель", 701}, {"Сосна", 702}})
            ids.append(formsfx::addItem(QString::fromUtf8(name), kod));
    }
    // Rows as the main session sees them (nothing here is committed).
    static int rows(const QString &Where)
    {
        // The count runs on the main session's own connection, as another one would miss rows not
        // yet committed. A query that fails gives -1, which no real count can equal.
        QSqlQuery q(static_cast<TSDSession *>(MainSession())->DataConnection());
        return q.exec(QStringLiteral("select count(*) from FORMT_ITEM where ") + Where) && q.next() ? q.value(0).toInt() : -1;
    }
    // Answers the lookup editor's dialog: Name and OK, or Cancel when Name is empty.
    static void answerDialog(const QString &Name, int *Mode = nullptr, TObjectID *Id = nullptr)
    {
        // Call this before the click that opens the dialog: the click returns only after the
        // dialog has closed, so the answer must already wait in the event queue for the dialog's
        // own loop to run it. The lambda copies its captures because this function has returned by
        // then; what Mode and Id point at must live until the click is over.
        QTimer::singleShot(0, [=] {
            auto *d = qobject_cast<TdlgLookupItem *>(QApplication::activeModalWidget());
            // With no such dialog on top nothing is written, so the caller's starting values of
            // Mode and Id show that the dialog never opened.
            if (!d)
                return;
            // Mode and record number are read before a button is pressed, while the dialog is
            // still open on its record.
            if (Mode)
                *Mode = d->GetEditMode();
            if (Id)
                *Id = d->EditObject->GetID();
            if (Name.isEmpty()) {
                d->btnCancel->click();
                return;
            }
            // The dialog has no edit control for the name, so the value goes into the record
            // through the binder.
            d->Binder->SetFieldValue(QStringLiteral("Name"), Name);
            d->btnOk->click();
        });
    }
    inline static QList<TObjectID> ids;
};

// A program for RunCaptured: a shell script in a folder of its own.
QString script(const QTemporaryDir &Dir, const QString &Name, const QString &Body)
{
    // The script lives in Dir and is removed with it, so Dir must outlast the runs of the script.
    const QString path = Dir.filePath(Name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("#!/bin/sh\n" + Body.toUtf8() + "\n");
    // The file is closed before it is run: this flushes the text, and Linux refuses to execute a
    // file that is still open for writing.
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

} // namespace

// The comparison is exact down to doubled and trailing spaces, so a change of spacing in a builder
// fails here as well.
TEST_F(FormUtilitiesTest, FillerQueriesKeepTheirTexts)
{
    TDMObject *org = MainSession()->GetDMObject(FindPDClass(QStringLiteral("TpdOrg")));
    // Key field and table name come from the class description, which leaves the wording around
    // them as the part being fixed.
    const QString k = org->KeyField(), t = org->TableName();
    EXPECT_EQ(RefBookListSQL(MainSession(), QStringLiteral("TpdOrg"), QStringLiteral("name"), QStringLiteral("a.x=1")),
              QStringLiteral("select MAX(ID) ID, name from ( select %1 ID, name Name  from %2 a  where a.x=1 ) group by "
                             "name order by name ")
                  .arg(k, t));
    // Without a filter the "where" goes altogether, and without an order field the list is sorted
    // by name.
    EXPECT_EQ(NsiEditListSQL(MainSession(), QStringLiteral("TpdOrg"), QStringLiteral("a.name"), QString(), QString()),
              QStringLiteral("select MAX(ID) ID, name from ( select %1 ID, a.name Name  from %2 a  ) group by name order by name")
                  .arg(k, t));
    // The order field joins the select list and the grouping as well as the sorting. One name with
    // two values of kod therefore gives two rows, where grouping by name alone would merge them
    // under the larger ID.
    EXPECT_EQ(NsiEditListSQL(MainSession(), QStringLiteral("TpdOrg"), QStringLiteral("a.name"), QStringLiteral("a.x=1"),
                             QStringLiteral("kod")),
              QStringLiteral("select MAX(ID) ID, name, kod from ( select %1 ID, a.name Name , kod from %2 a  where a.x=1 ) "
                             "group by name, kod order by kod")
                  .arg(k, t));
    // The semicolon lists pair up by position: a.name becomes NAME and a.kod becomes KOD. "order
    // by 2" sorts by the first shown field, because ID takes position 1.
    EXPECT_EQ(LookupRowSQL(MainSession(), QStringLiteral("TpdOrg"), QStringLiteral("a.name;a.kod"),
                           QStringLiteral("NAME;KOD"), QStringLiteral("Имя;Код"), QString()),
              QStringLiteral("select ID , NAME, KOD from ( select %1 ID , a.name NAME, a.kod KOD from %2 a  ) order by 2 ")
                  .arg(k, t));
    // Two fields against three names cannot be paired, so an exception is raised and no text is
    // built.
    EXPECT_EQ(errorOf([] {
                  LookupRowSQL(MainSession(), QStringLiteral("TpdOrg"), QStringLiteral("a.name;a.kod"),
                               QStringLiteral("NAME;KOD;X"), QStringLiteral("Имя;Код;Х"), QString());
              }),
              QStringLiteral("Количество полей не совпадает"));
}

TEST_F(FormUtilitiesTest, PickerListsTheNamesInItsOrderAndStaysEmptyWithoutItsKeyField)
{
    // The record exists in memory only; its GroupID points at the item with code 701, which the
    // picker should then show as its current text.
    TpdFormTItem record(MainSession());
    record.SetGroupID(ids[1]);
    TFormBinder binder;
    binder.SetObject(&record);
    TqdlDBNsiEdit edit;
    edit.SelectPDClass = QStringLiteral("TpdFormTItem");
    edit.SelectFieldName = QStringLiteral("a.name");
    edit.SelectFilter = QStringLiteral("a.kod between 701 and 703");
    edit.SelectFilterOrder = QStringLiteral("kod");
    edit.SelectFieldID = QStringLiteral("GroupID");
    FillNsiEditList(MainSession(), &edit, &binder);
    // One item a name and order value: "Сосна" twice, by code.
    QStringList items;
    for (int i = 0; i < edit.count(); ++i)
        items << edit.itemText(i);
    EXPECT_EQ(items, QStringList({QStringLiteral("Ель"), QStringLiteral("Сосна"), QStringLiteral("Сосна")}));
    // The list of keys runs parallel to the items: position 0 is code 701, position 1 is 702 and
    // position 2 is 703. The two equal names can be told apart by these keys alone.
    EXPECT_EQ(edit.IDList(), QStringList({QString::number(ids[1]), QString::number(ids[2]), QString::number(ids[0])}));
    EXPECT_EQ(edit.currentText(), QStringLiteral("Ель")) << "bound to the record's field";

    // The control still holds three items from the first filling, so the zero count below proves
    // that the list is emptied and not just left unfilled.
    edit.SelectFieldID.clear();
    FillCxNsiEditList(MainSession(), &edit, &binder);
    EXPECT_EQ(edit.count(), 0);
    EXPECT_TRUE(edit.IDList().isEmpty());
}

TEST_F(FormUtilitiesTest, CurrencyColumnsShowTheCurrencysDecimals)
{
    TpdCurrency byn(MainSession()), yen(MainSession());
    // The rounding is a power of ten: -2 gives two decimals and the format ",0.00", while 0 gives
    // no decimals and ",0.". Without a currency six decimals are shown.
    byn.SetRoundTo(-2);
    yen.SetRoundTo(0);
    GridColumnSet columns;
    GridColumn amount;
    amount.name = QStringLiteral("PSum");
    amount.editorKind = GridEditorKind::Currency;
    GridColumn name;
    name.name = QStringLiteral("Name");
    columns.addColumn(amount);
    columns.addColumn(name);
    const struct
    {
        const TpdCurrency *currency;
        const char *format;
    } cases[] = {{&byn, ",0.00"}, {nullptr, ",0.000000"}, {&yen, ",0."}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.format);
        // This variant looks at the column's editor kind first and changes column 0 but not column
        // 1. SetCurrencyColumnFormat further down makes no such check and formats column 1 too.
        SetCxCurrencyColumnFormat(&columns, 0, c.currency);
        SetCxCurrencyColumnFormat(&columns, 1, c.currency);
        EXPECT_EQ(columns.at(0).displayFormat, QString::fromLatin1(c.format));
        EXPECT_EQ(columns.at(1).displayFormat, QString()) << "a column not edited as an amount is left alone";
        SetCurrencyColumnFormat(&columns, 1, c.currency);
        EXPECT_EQ(columns.at(1).displayFormat, QString::fromLatin1(c.format));
        // The format just set is cleared again, or the next round would find it in column 1 and
        // fail its check that the column was left alone.
        columns.edit(1).displayFormat.clear();
    }
}

TEST_F(FormUtilitiesTest, LookupButtonsAddAndEditThroughTheBooksDialog)
{
    TpdFormTItem record(MainSession());
    record.SetGroupID(ids[1]);
    // The record and the parameters are declared before the host and so outlive it, which matters
    // because the host works on the record through a pointer.
    TFormBaseDB host(nullptr, QStringLiteral("DEF"));
    TParamsEdit params;
    params.Object = &record;
    params.EditMode = emEdit;
    host.SetParams(&params);
    host.InitDialog();
    auto *edit = new TqdlDBLookupEdit(host.ClientArea);
    edit->SelectPDClass = QStringLiteral("TpdFormTItem");
    edit->SelectFieldList = QStringLiteral("a.name");
    // The filter has two halves: the codes admit the three shared records, and the name prefix
    // admits the records made below. Both names given later begin with "Новая", so the new record
    // stays in the list after it is renamed.
    edit->SelectFilter = QStringLiteral("a.kod between 701 and 703 or a.name starting with 'Новая'");
    edit->SelectDlgFormName = QStringLiteral("TdlgLookupItem");
    // This ties the editor to GroupID of the host's record, which is why the checks below read the
    // property from host.EditObject.
    edit->SetDataSource(host.Binder, QStringLiteral("GroupID"));
    host.show();
    QApplication::processEvents();
    const int before = rows(QStringLiteral("1=1"));

    // "Добавить" on a filled field still adds; cancelling deletes the record saved for the dialog.
    host.EditObject->SetModified(false);
    // Starting values that a dialog opened for adding cannot report, so the checks below fail if
    // no dialog appears.
    int mode = -1;
    TObjectID inDialog = 0;
    answerDialog(QString(), &mode, &inDialog);
    QTest::mouseClick(edit->Button(2), Qt::LeftButton);
    EXPECT_EQ(mode, int(emInsert));
    EXPECT_NE(inDialog, 0) << "the new record is saved before its dialog opens";
    // The count is back where it was although the dialog had a saved record, so cancelling took
    // that record out again.
    EXPECT_EQ(rows(QStringLiteral("1=1")), before);
    EXPECT_EQ(host.EditObject->property("GroupID").toLongLong(), ids[1]);
    // The flag was cleared before the click and is set afterwards even though the choice was
    // cancelled and GroupID kept its value.
    EXPECT_TRUE(host.EditObject->Modified());

    // Added with OK: the field holds the new record, which the list offers.
    answerDialog(QStringLiteral("Новая сосна"), &mode);
    QTest::mouseClick(edit->Button(2), Qt::LeftButton);
    const TObjectID added = host.EditObject->property("GroupID").toLongLong();
    EXPECT_NE(added, ids[1]);
    EXPECT_EQ(rows(QStringLiteral("name = 'Новая сосна'")), 1);
    // The text comes from the list, so it proves that the list was read again after the dialog and
    // that the new record passed the filter.
    EXPECT_EQ(edit->Combo()->currentText(), QStringLiteral("Новая сосна"));

    // "Редактировать" on a filled field edits that record.
    TObjectID edited = 0;
    answerDialog(QStringLiteral("Новая ель"), &mode, &edited);
    QTest::mouseClick(edit->Button(1), Qt::LeftButton);
    EXPECT_EQ(mode, int(emEdit));
    // The number seen inside the dialog is that of the record added before, so editing opened the
    // existing record and made no new one.
    EXPECT_EQ(edited, added);
    EXPECT_EQ(rows(QStringLiteral("name = 'Новая ель'")), 1);
    EXPECT_EQ(host.EditObject->property("GroupID").toLongLong(), added);
    // The added and renamed record goes with the rollback and does not reach the tests that
    // follow.
    MainSession()->Rollback();
}

TEST_F(FormUtilitiesTest, ResourcePagesShowInTheBrowserAndMissingOnesChangeNothing)
{
    QTextBrowser browser;
    ShowResourceInBrowser(QStringLiteral(":/forms_test/about.htm"), &browser);
    EXPECT_TRUE(browser.toPlainText().contains(QStringLiteral("Страница из ресурсов программы.")));
    // The address after the first page is the reference: each call below must leave it as it is.
    const QUrl shown = browser.source();
    QTemporaryDir dir;
    QFile disk(dir.filePath(QStringLiteral("page.htm")));
    ASSERT_TRUE(disk.open(QIODevice::WriteOnly));
    disk.write("<p>disk</p>");
    disk.close();
    // A resource that is missing, one that is empty, and a file on disk which exists and has text
    // but lies outside the resources: each is passed over in silence and the page before it stays.
    for (const QString &name : {QStringLiteral(":/forms_test/none.htm"), QStringLiteral(":/forms_test/empty.htm"),
                                disk.fileName()}) {
        SCOPED_TRACE(name.toStdString());
        ShowResourceInBrowser(name, &browser);
        EXPECT_EQ(browser.source(), shown);
    }
    ShowResourceInBrowser(QStringLiteral("qrc:/forms_test/about.htm"), &browser);
    EXPECT_EQ(browser.source(), shown);
}

TEST_F(FormUtilitiesTest, FileDialogsAndTextHelpers)
{
    ScriptedUi ui;
    // The answers are taken in order, one for each dialog, and the empty string stands for a
    // dialog the user cancelled.
    ui.files = {QStringLiteral("/tmp/a.xls"), QString()};
    EXPECT_EQ(OpenFileDialog(QStringLiteral("Excel|*.xls"), QStringLiteral("/tmp")), QStringLiteral("/tmp/a.xls"));
    EXPECT_EQ(SaveFileDialog(QStringLiteral("Текст|*.txt")), QString()) << "cancelled";
    ASSERT_EQ(ui.records.size(), 2);
    EXPECT_EQ(ui.records[0].what, QStringLiteral("open"));
    EXPECT_EQ(ui.records[1].what, QStringLiteral("save"));
    // ReplaceLineBreaks puts one space for each CR and each LF, so "\r\n" becomes two spaces, and
    // it leaves the outer spaces alone. RemoveSpaces takes out the blanks but keeps the line
    // breaks.
    const struct
    {
        const char *text, *lines, *blanks;
    } cases[] = {
        {"", "", ""},
        {"a\r\nb\rc\nd", "a  b c d", "a\r\nb\rc\nd"},
        {" select  *\nfrom t ", " select  * from t ", "select*\nfromt"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ReplaceLineBreaks(QString::fromLatin1(c.text)), QString::fromLatin1(c.lines));
        EXPECT_EQ(RemoveSpaces(QString::fromLatin1(c.text)), QString::fromLatin1(c.blanks));
    }
}

TEST_F(FormUtilitiesTest, CapturedRunsGiveBothOutputsAndTakeTheirArgumentsAsTheyAre)
{
    QTemporaryDir dir;
    // Longer than any one read: everything written arrives, standard error too.
    const QString both = script(dir, QStringLiteral("both.sh"),
                                QStringLiteral("head -c 1000 /dev/zero | tr '\\0' x\nprintf '0123456789' >&2"));
    // 1000 bytes on standard output and 10 on standard error make 1010. The order of the two
    // streams is left open, as only sizes and content are compared.
    const QString out = RunCaptured(both, {});
    EXPECT_EQ(out.size(), 1010);
    EXPECT_EQ(out.count(QLatin1Char('x')), 1000);
    EXPECT_TRUE(out.contains(QStringLiteral("0123456789")));
    // An exit code other than zero is not taken for a failure to run: the result is just the empty
    // output.
    EXPECT_EQ(RunCaptured(script(dir, QStringLiteral("quiet.sh"), QStringLiteral("exit 3")), {}), QString());
    // Each argument arrives whole and no shell reads it; the program runs in its own folder.
    const QString echo = script(dir, QStringLiteral("args.sh"), QStringLiteral("pwd\nfor a in \"$@\"; do echo \"[$a]\"; done"));
    // The first line is the output of pwd and shows the working folder. Had a shell read the
    // second argument, it would have run touch and left the file "made" in that folder, which the
    // next check looks for.
    EXPECT_EQ(RunCaptured(echo, {QStringLiteral("a b"), QStringLiteral("$(touch made)"), QStringLiteral("x;y")}),
              dir.path() + QStringLiteral("\n[a b]\n[$(touch made)]\n[x;y]\n"));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("made"))));
    EXPECT_EQ(errorOf([&] { RunCaptured(dir.filePath(QStringLiteral("none.sh")), {}); }),
              QStringLiteral("Could not execute command line!"));
}

// True while the process Pid runs (a zombie no longer does).
bool running(qint64 Pid)
{
    // The state letter follows the program's name, which stands in parentheses and may contain a
    // ")" itself, hence the search for the last one. In "123 (sleep) S 1" it stands at index 10,
    // and index 12 holds the S.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(Pid));
    if (Pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray s = stat.readAll();
    return s.mid(s.lastIndexOf(')') + 2, 1) != "Z";
}

// What a script that starts a program in the background and then waits wrote
// as that program's number; the script leaves the file in Dir.
qint64 backgroundPid(const QTemporaryDir &Dir)
{
    QFile f(Dir.filePath(QStringLiteral("child.pid")));
    QElapsedTimer t;
    t.start();
    // The shell creates the file before the number is written into it, so an empty file reads as 0
    // and is tried again, every 20 ms for up to 5 seconds.
    for (; t.elapsed() < 5000; QThread::msleep(20))
        if (f.open(QIODevice::ReadOnly)) {
            const qint64 pid = f.readAll().trimmed().toLongLong();
            f.close();
            if (pid > 0)
                return pid;
        }
    // Zero means that no number turned up in time; the callers stop on it, as there would be no
    // process to watch.
    return 0;
}

TEST_F(FormUtilitiesTest, CapturedRunsThatLastOrTalkTooLongAreStoppedWithEverythingTheyStarted)
{
    QTemporaryDir dir;
    // The program started one of its own in the background: it goes too.
    const QString sleeper = script(dir, QStringLiteral("sleeper.sh"),
                                   QStringLiteral("echo started\nsleep 60 &\necho $! > child.pid\nwait"));
    TRunCapturedLimits limits;
    limits.TimeoutMs = 500;
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(errorOf([&] { RunCaptured(sleeper, {}, limits); }),
              QStringLiteral("Программа sleeper.sh не завершилась за 0.5 с и остановлена."));
    // The bound lies far below the 60 seconds of the background sleep, so a run that waited for
    // that program to end would fail here.
    EXPECT_LT(clock.elapsed(), 10000);
    const qint64 child = backgroundPid(dir);
    ASSERT_GT(child, 0);
    QElapsedTimer gone;
    gone.start();
    // A stopped process may take a moment to leave the process table, so its end is waited for and
    // not expected at once.
    while (running(child) && gone.elapsed() < 5000)
        QThread::msleep(20);
    EXPECT_FALSE(running(child));

    // No more output than the limit is kept, to the byte.
    const QString talker = script(dir, QStringLiteral("talker.sh"), QStringLiteral("exec yes"));
    // Back to the default limits first, or the 500 ms from above would still hold and could end
    // the run before its output does.
    limits = {};
    limits.MaxOutput = 100000;
    EXPECT_EQ(errorOf([&] { RunCaptured(talker, {}, limits); }),
              QStringLiteral("Программа talker.sh вывела больше 100000 байт и остановлена."));
    // The same run without the exception: how it ended and the output kept so far come back in the
    // result, where RunCaptured raises an error.
    const TCapturedRun run = RunCapturedProcess(talker, {}, limits);
    EXPECT_EQ(run.End, TCapturedRun::TooMuchOutput);
    EXPECT_EQ(run.Output.size(), 100000);
    EXPECT_TRUE(run.Output.startsWith("y\ny\n"));
    // Exactly the limit is no excess.
    const QString exact = script(dir, QStringLiteral("exact.sh"), QStringLiteral("head -c 100000 /dev/zero"));
    // The run is stopped by the first byte beyond the limit, so 100000 bytes under a limit of
    // 100000 come back whole.
    EXPECT_EQ(RunCapturedBytes(exact, {}, limits).size(), 100000);
}

TEST_F(FormUtilitiesTest, ACapturedRunShowsItsProgressAndTheUsersCancelStopsIt)
{
    QTemporaryDir dir;
    const QString waiter = script(dir, QStringLiteral("waiter.sh"),
                                  QStringLiteral("echo waiting\nsleep 60 &\necho $! > child.pid\nwait"));
    // The program's progress window on the main session, as after a login.
    const TProgressEvent saved = MainSession()->OnProgress;
    // This replaces the session's progress handler, which is why the old one was saved and is put
    // back after the run.
    TFormProgress::ShowSessionProgress(MainSession());
    QString shown;
    bool stillPainted = false;
    QTimer clicker;
    // RunCaptured holds this thread until the run ends, so the timer can fire only if the run
    // itself lets events through. A click from here therefore proves both that the windows stay
    // alive and that the cancel arrives.
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *p = qobject_cast<TFormProgress *>(w); p && p->isVisible()) {
                // The label is read before the click, as the click may take the window away.
                shown = p->cxLabelName->text();
                stillPainted = true;
                QTest::mouseClick(p->btnCancel, Qt::LeftButton);
            }
    });
    // The timer repeats, so a progress window that is not up at the first tick is found at a later
    // one.
    clicker.start(300);
    QElapsedTimer clock;
    clock.start();
    EXPECT_THROW(RunCaptured(waiter, {}), EAbort);
    clicker.stop();
    // EXPECT_THROW catches the exception, so this line is reached and the other tests get the
    // session with its former handler.
    MainSession()->OnProgress = saved;
    EXPECT_LT(clock.elapsed(), 30000);
    EXPECT_TRUE(stillPainted) << "the windows go on while the program runs";
    EXPECT_EQ(shown, QStringLiteral("Выполняется программа waiter.sh"));
    const qint64 child = backgroundPid(dir);
    ASSERT_GT(child, 0);
    QElapsedTimer gone;
    gone.start();
    while (running(child) && gone.elapsed() < 5000)
        QThread::msleep(20);
    EXPECT_FALSE(running(child));
    // Pending events are handled first, so that a window whose closing is still queued does not
    // count as visible.
    QApplication::processEvents();
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<TFormProgress *>(w) && w->isVisible()) << "the progress window is gone";
}

#include "test_form_utilities.moc"
