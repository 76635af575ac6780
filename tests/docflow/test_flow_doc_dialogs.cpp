// The dialogs of numbered documents in both grid families, on test
// documents of the engine's database, driven by keys and actions.
#include "flow_doc_dlg.h"
#include "flow_doc_fixture.h"
#include "form_registry.h"
#include "fw_pd_list_dataset.h"
#include "grid_column.h"
#include "grid_view.h"
#include "qdl_controls.h"
#include "refbooks_constants.h"
#include "sys_condition.h"
#include "sys_tree.h"
#include "ui_service.h"
#include "fw_sql_object.h"
#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// The line fields and columns a document dialog declares: the amounts in
// the document's currency (Tag 2) and the national amount (Tag 3).
void addLineColumns(TFormBaseCxGrid *Form)
{
    // Field path, caption and tag. The rate has tag 0 because it is no amount, so the currency
    // dialog leaves its format alone while it sets those of tags 2 and 3.
    const std::tuple<const char *, const char *, int> columns[] = {{"Sum.PSum", "Сумма", 2},
                                                                   {"Sum.Nds", "НДС, %", 0},
                                                                   {"Sum.PSumNds", "Сумма НДС", 2},
                                                                   {"Sum.PSumWithNds", "Всего", 2},
                                                                   {"PSumNde", "Сумма, руб.", 3}};
    for (const auto &[field, caption, tag] : columns) {
        GridColumn c;
        c.tag = tag;
        // The column's name drops the dot and fieldName keeps it: "Sum.PSum" gives the name
        // SumPSum and still reads the amount through the line's Sum.
        c.name = QString::fromLatin1(field).remove(QLatin1Char('.'));
        c.fieldName = QString::fromLatin1(field);
        c.caption = QString::fromUtf8(caption);
        c.width = 110;
        Form->FDataset->AddField(c.fieldName, FieldType::Float);
        Form->Grid->columns()->addColumn(c);
    }
}

// The newer family's dialog under test. Its two static switches stand in for what a real dialog
// would decide in its overrides, so that a test can set them before the dialog is created.
class TFormTestDocCxDlg : public TFormFlowCxDocNumDatDlg
{
    Q_OBJECT
    VELTRA_FORM(TFormTestDocCxDlg)
public:
    TFormTestDocCxDlg(QWidget *AOwner, const QString &Section) : TFormFlowCxDocNumDatDlg(AOwner, Section)
    {
        addLineColumns(this);
    }
    // Names the class of the grid's rows, the lines, and not that of the document the dialog
    // edits.
    static const QMetaObject *GetPDClass() { return &TpdTestLine::staticMetaObject; }
    bool GetAllowHeadReadOnly() const override { return AllowHead; }
    bool UseAutoNum() const override { return AutoNum; }
    // The older family's dialog reads these same two, so one setting serves both runs of a test.
    // They outlive a test; SetUp() puts them back.
    inline static bool AllowHead = false, AutoNum = true;
};

// The older family's twin with the same columns. It keeps no switches of its own but asks
// TFormTestDocCxDlg, so the two families cannot be set differently by mistake.
class TFormTestDocDlg : public TFormFlowDocNumDatDlg
{
    Q_OBJECT
    VELTRA_FORM(TFormTestDocDlg)
public:
    TFormTestDocDlg(QWidget *AOwner, const QString &Section) : TFormFlowDocNumDatDlg(AOwner, Section)
    {
        addLineColumns(this);
    }
    static const QMetaObject *GetPDClass() { return &TpdTestLine::staticMetaObject; }
    bool GetAllowHeadReadOnly() const override { return TFormTestDocCxDlg::AllowHead; }
    bool UseAutoNum() const override { return TFormTestDocCxDlg::AutoNum; }
};

// The currency dialog of the newer family. It overrides neither the head lock nor the numbering,
// so the static switches have no effect on it.
class TFormTestCurCxDlg : public TFormFlowCxDocCurDlg
{
    Q_OBJECT
    VELTRA_FORM(TFormTestCurCxDlg)
public:
    TFormTestCurCxDlg(QWidget *AOwner, const QString &Section) : TFormFlowCxDocCurDlg(AOwner, Section)
    {
        addLineColumns(this);
    }
    static const QMetaObject *GetPDClass() { return &TpdTestLine::staticMetaObject; }
};

// The older family's currency dialog; run() shows it when Currency is set and the parameter is
// false.
class TFormTestCurDlg : public TFormFlowDocCurDlg
{
    Q_OBJECT
    VELTRA_FORM(TFormTestCurDlg)
public:
    TFormTestCurDlg(QWidget *AOwner, const QString &Section) : TFormFlowDocCurDlg(AOwner, Section)
    {
        addLineColumns(this);
    }
    static const QMetaObject *GetPDClass() { return &TpdTestLine::staticMetaObject; }
};

// The print form of the dialogs' process: each run keeps what it was given.
class TFormTestDocPrint : public QObject
{
    Q_OBJECT
};

namespace {

using namespace flowfx;

struct DocPrint
{
    QVariant ids, addData;
    bool modal;
};
// Filled by the registered print form and shared by the whole program, so a test clears it before
// it counts the runs.
QList<DocPrint> printed;

void registerPrintForm()
{
    // The class description is static because the registry is given its address. It also makes
    // registering happen once: the print test runs for both families, and on the second run Meta
    // is already set.
    static TFormClass print;
    if (print.Meta)
        return;
    print.Meta = &TFormTestDocPrint::staticMetaObject;
    print.RunReport = [](const QVariant &Ids, bool Modal, TpdTree *, const QString &, int, const QVariant &AddData,
                         const QString &, const QString &, const QString &, const QString &) {
        // Nothing is printed; the arguments are kept so that the test can tell which document was
        // asked for and whether the form was modal.
        printed.append({Ids, AddData, Modal});
    };
    RegisterReportClass(&print, QString());
}

// The parts of a dialog of either family the tests drive.
struct Dialog
{
    // Pointers into the dialog, which owns what they refer to; they are good while it exists, that
    // is, inside the function given to run().
    TFormBaseCxGrid *form;
    TFlowDocDlgSupport *doc;
    TGridDlgSupport *grid;
};

// Finds which of the four test dialogs W is and gives its parts in one shape, so the tests need
// not know the family. For another widget, or for none, the three pointers are null, which run()
// reports as "no dialog".
Dialog parts(QWidget *W)
{
    if (auto *d = qobject_cast<TFormTestDocCxDlg *>(W))
        return {d, d->Doc.get(), d->Dlg.get()};
    if (auto *d = qobject_cast<TFormTestDocDlg *>(W))
        return {d, d->Doc.get(), d->Dlg.get()};
    if (auto *d = qobject_cast<TFormTestCurCxDlg *>(W))
        return {d, d->Doc.get(), d->Dlg.get()};
    if (auto *d = qobject_cast<TFormTestCurDlg *>(W))
        return {d, d->Doc.get(), d->Dlg.get()};
    return {nullptr, nullptr, nullptr};
}

// Covers the plain document dialogs; run() picks the currency dialogs itself.
const TFormClass *familyClass(bool Newer)
{
    return Newer ? TFormClassOf<TFormTestDocCxDlg>() : TFormClassOf<TFormTestDocDlg>();
}

// The parameter is the family: true for the newer, false for the older. Each test body runs once
// for either, and asks GetParam() where the two are meant to differ.
class DocDialogTest : public DocTest, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        // The switches are static, so what the test before left in them would otherwise decide how
        // this one's dialog behaves.
        TFormTestDocCxDlg::AllowHead = false;
        TFormTestDocCxDlg::AutoNum = true;
        TpdTestDoc::NumbersTaken = false;
        p = process(QStringLiteral("DLG"));
        // The dialogs keep their settings in the user's form folder.
        const QString forms = QDir(testfx::TempFirebird::shared().folder()).filePath(QStringLiteral("forms"));
        // The folder is made first, since SetFormFolder() must accept it for the test to go on.
        QDir().mkpath(forms);
        ASSERT_TRUE(SetFormFolder(forms));
    }
    void TearDown() override
    {
        // Also put back at the end: the flag belongs to the document class, which tests outside
        // this fixture use as well.
        TpdTestDoc::NumbersTaken = false;
        DocTest::TearDown();
    }
    // A stored document in work; committed.
    TpdTestDoc *stored(double Num, int Lines = 0)
    {
        auto *d = newDoc(p);
        d->SetNum(Num);
        for (int i = 0; i < Lines; ++i) {
            auto *line = static_cast<TpdTestLine *>(d->Lines()->New());
            line->Sum()->SetNds(20);
            // The lines get 100, 200 and so on, so two lines add up to the 300 that the tests on
            // amounts expect.
            line->Sum()->SetPSum(100 * (i + 1));
        }
        d->Save();
        session->Commit();
        return d;
    }
    // Runs the family's dialog on Doc in Mode; Act drives it while it shows.
    int run(TpdTestDoc *Doc, int Mode, const std::function<void(Dialog)> &Act, bool Currency = false)
    {
        // ExecDialogForObject() does not return until the dialog is closed, so Act is queued
        // beforehand and runs in the dialog's own event loop. The lambda holds a copy of Act.
        QTimer::singleShot(0, [Act] {
            Dialog d = parts(QApplication::activeModalWidget());
            if (!d.form) {
                ADD_FAILURE() << "no dialog";
                return;
            }
            // Focus and key presses depend on the active window, so the dialog is made active
            // before Act starts typing.
            QApplication::setActiveWindow(d.form);
            Act(d);
            // A dialog kept open by a refusal is closed without its question.
            if (d.form->isVisible())
                d.form->QDialog::done(mrCancel);
        });
        // GetParam() chooses the family and Currency the kind of dialog, which gives the four test
        // classes.
        const TFormClass *cls = !Currency ? familyClass(GetParam())
                                : GetParam()       ? TFormClassOf<TFormTestCurCxDlg>()
                                                   : TFormClassOf<TFormTestCurDlg>();
        return ExecDialogForObject(cls, Doc, Mode, session, nullptr);
    }
    static void type(QWidget *Editor, const QString &Text)
    {
        // Ctrl+A selects the old text so that the typed one replaces it; without it "6" would be
        // added to the number already there.
        Editor->setFocus();
        QTest::keyClick(Editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(Editor, Text);
    }
    // Ctrl+Enter in the number field stands for the OK button, so the tests work without looking
    // for the button of either family.
    static void ok(Dialog D) { QTest::keyClick(D.doc->edNum, Qt::Key_Return, Qt::ControlModifier); }
    static qint64 sequenceValue()
    {
        return valueOf(QStringLiteral("select fvalue from sequences where name = 'TEST_SEQ'")).toLongLong();
    }

    TpdProcessIn *p = nullptr;
};

TEST_P(DocDialogTest, NewDocumentIsDatedNumberedAndSavedWhenItsDialogOpens)
{
    auto *doc = newDoc(p, 0);
    doc->Save();
    session->Commit();
    // Read before the dialog opens, because opening it takes the next number and moves the
    // sequence on.
    const qint64 before = sequenceValue();
    TDateTime dat = 0;
    double num = 0;
    // Act presses nothing, so what it loads was written by the opening of the dialog. It loads
    // through the dialog's session and therefore sees the row even if it is not committed yet.
    run(doc, emInsert, [&](Dialog) {
        TpdTestDoc inDb(session);
        inDb.Load(doc->GetID());
        dat = inDb.Dat();
        num = inDb.Num();
    });
    EXPECT_EQ(dat, GetDateWork());
    EXPECT_EQ(num, before + 1);
}

TEST_P(DocDialogTest, OkRunsTheSaveChecksThenTheUpdates)
{
    // The update is entered before the check, yet the check must run first, so the expected order
    // cannot come from the order of the entries. TestCheck2 belongs to another moment and must
    // stay out of the calls.
    entry(p, ekUpdate, QStringLiteral("TestUpdate1"))->TypeCheck()->SetValueIndex(1);
    entry(p, ekCheck, QStringLiteral("TestCheck1"))->TypeCheck()->SetValueIndex(1);
    entry(p, ekCheck, QStringLiteral("TestCheck2"))->TypeCheck()->SetValueIndex(0);
    p->Save();
    session->Commit();
    TpdTestDoc *doc = stored(5);
    EXPECT_EQ(run(doc, emEdit, [](Dialog D) {
                  type(D.doc->edNum, QStringLiteral("6"));
                  ok(D);
              }),
              mrOk);
    EXPECT_EQ(Stubs::calls, (QStringList{QStringLiteral("check:TestCheck1"), QStringLiteral("update:TestUpdate1")}));
    EXPECT_EQ(doc->Num(), 6);
}

// A number another document has: Yes takes the next free one (checked
// again each time), No and a number typed by hand are refused.
TEST_P(DocDialogTest, DuplicateNumberIsNeverSaved)
{
    stored(2);
    stored(3);
    exec(QStringLiteral("update sequences set fvalue = 1 where name = 'TEST_SEQ'"));
    // The sequence stands at 1 and the numbers 2 and 3 are taken. Answering Yes therefore tries 2,
    // then 3, and stops at 4, the number expected below.
    session->Commit();
    TpdTestDoc *doc = stored(7);
    {
        ScriptedUi ui;
        ui.answers = {UiButton::Yes};
        EXPECT_EQ(run(doc, emEdit, [](Dialog D) {
                      type(D.doc->edNum, QStringLiteral("2"));
                      ok(D);
                  }),
                  mrOk);
        EXPECT_EQ(ui.questions(), QStringList{QStringLiteral("Номер документа не уникален. Подобрать следующий?")});
        EXPECT_EQ(doc->Num(), 4);
    }
    // With automatic numbers the user is asked and says No; without them the same refusal comes
    // with no offer to look for another number.
    for (bool autoNum : {true, false}) {
        SCOPED_TRACE(autoNum ? "answered No" : "typed by hand");
        TFormTestDocCxDlg::AutoNum = autoNum;
        ScriptedUi ui;
        ui.answers = {UiButton::No};
        bool stayed = false;
        run(doc, emEdit, [&](Dialog D) {
            type(D.doc->edNum, QStringLiteral("3"));
            ok(D);
            // Noted inside Act because run() closes a dialog that is still open as soon as Act
            // returns.
            stayed = D.form->isVisible();
        });
        EXPECT_TRUE(stayed);
        EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Номер документа должен быть уникален")});
        // Drops what the refused OK may have left in the transaction; the one document numbered 3
        // is then the one stored above.
        session->Rollback();
        EXPECT_EQ(valueOf(QStringLiteral("select count(*) from test_doc where num = 3")).toInt(), 1);
    }
}

TEST_P(DocDialogTest, NumberSearchGivesUpAfterAHundredAttempts)
{
    TpdTestDoc *doc = stored(7);
    stored(8);
    // From here on the test document reports its numbers as taken, so the search that Yes starts
    // cannot succeed and has to end by itself; without a limit the test would hang.
    TpdTestDoc::NumbersTaken = true;
    ScriptedUi ui;
    ui.answers = {UiButton::Yes};
    run(doc, emEdit, [](Dialog D) {
        type(D.doc->edNum, QStringLiteral("8"));
        ok(D);
    });
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Подобрать не удалось. Обратитесь к администратору")});
    session->Rollback();
    // The failed search must leave the stored number as it was, 7, and not the 8 typed or one of
    // the numbers tried.
    EXPECT_EQ(valueOf(QStringLiteral("select cast(num as integer) from test_doc where id = %1").arg(doc->GetID())).toInt(), 7);
}

TEST_P(DocDialogTest, HeadLocksWhileTheDocumentHasLines)
{
    TFormTestDocCxDlg::AllowHead = true;
    TpdTestDoc *doc = stored(1);
    QList<bool> locked;
    run(doc, emEdit, [&](Dialog D) {
        locked << D.grid->HeadReadOnly();
        D.form->aInsert->trigger();
        // The new row is posted before the lock is read, so it counts as a line of the document.
        D.form->PostRow();
        locked << D.grid->HeadReadOnly();
        // Deleting a line asks first; the scripted Yes lets it go on. With its last line gone the
        // document's head opens again.
        ScriptedUi ui;
        ui.answers = {UiButton::Yes};
        D.form->aDelete->trigger();
        locked << D.grid->HeadReadOnly();
    });
    EXPECT_EQ(locked, (QList<bool>{false, true, false}));
}

TEST_P(DocDialogTest, CtrlSCommitsWithoutClosingAndCtrlDMovesTheFocus)
{
    TpdTestDoc *doc = stored(5);
    ScriptedUi ui;
    QString seenByOthers;
    bool open = false, gridFocused = false, headFocused = false;
    run(doc, emEdit, [&](Dialog D) {
        type(D.doc->edNum, QStringLiteral("9"));
        // The row is read while the dialog is still open, so finding 9 there is the work of Ctrl+S
        // and not of closing.
        QTest::keyClick(D.doc->edNum, Qt::Key_S, Qt::ControlModifier);
        seenByOthers = valueOf(QStringLiteral("select cast(num as integer) from test_doc where id = %1").arg(doc->GetID()))
                           .toString();
        open = D.form->isVisible();
        QTest::keyClick(D.doc->edNum, Qt::Key_D, Qt::ControlModifier);
        // The focus may sit on the grid or on a widget inside it, so both count. The second Ctrl+D
        // goes to whichever has it and must lead back to the head.
        gridFocused = D.form->Grid->hasFocus() || D.form->Grid->isAncestorOf(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::ControlModifier);
        headFocused = D.grid->PanelHead->isAncestorOf(QApplication::focusWidget());
    });
    EXPECT_EQ(seenByOthers, QStringLiteral("9"));
    EXPECT_TRUE(open);
    ASSERT_FALSE(ui.records.isEmpty());
    // The families tell the user differently: a balloon without a full stop in the newer, a
    // message with one in the older.
    EXPECT_EQ(ui.records.first().what, GetParam() ? QStringLiteral("balloon") : QStringLiteral("message"));
    EXPECT_EQ(ui.records.first().text, GetParam() ? QStringLiteral("Документ сохранен") : QStringLiteral("Документ сохранен."));
    EXPECT_TRUE(gridFocused);
    EXPECT_TRUE(headFocused);
}

// The statements of one session as they start: the moment a test acts in.
std::function<void(const QString &)> g_onStatement;
// The monitor is a plain function and cannot carry a closure, so the session and the action are
// kept in these two globals. This allows one watch at a time.
QObject *g_watched = nullptr;
void watchStatements(QObject *, QObject *Subject, const QString &Text, const QString &, const TSQLParams *, TPDObject *)
{
    // Statements of other sessions are passed over; otherwise the second user's own lock would
    // start the action again from within itself.
    if (Subject == g_watched && g_onStatement)
        g_onStatement(Text);
}
struct StatementWatch
{
    StatementWatch(QObject *Session, std::function<void(const QString &)> F)
    {
        // The session and the action are in place before the monitor is set, so the first
        // statement reported already finds them.
        g_watched = Session;
        g_onStatement = std::move(F);
        SetSQLMonitor(Session, &watchStatements);
    }
    ~StatementWatch()
    {
        // The monitor goes first and the action after it. The action refers to local variables of
        // the test, so it must not outlive the watch.
        SetSQLMonitor(nullptr, nullptr);
        g_onStatement = nullptr;
        g_watched = nullptr;
    }
};

// Ctrl+S commits; the dialog holds the document again at once, so a second
// user can neither take it nor change it until the dialog is closed.
TEST_P(DocDialogTest, CtrlSKeepsTheDocumentLockedUntilTheDialogCloses)
{
    TpdTestDoc *doc = stored(5);
    ASSERT_EQ(doc->Lock(), lrLocked); // as the edit operation takes it
    std::unique_ptr<TSDSession> other(openSecond());
    // One try by the second user: a new object is loaded, the lock attempted, and the rollback
    // lets go of it again, so the try does not stand in the way of the dialog or of the next one.
    auto otherLocks = [&] {
        TpdTestDoc d(other.get());
        d.Load(doc->GetID());
        const int r = d.Lock();
        other->Rollback();
        return r;
    };
    ScriptedUi ui;
    int whileOpen = -1;
    const int result = run(doc, emEdit, [&](Dialog D) {
        type(D.doc->edNum, QStringLiteral("9"));
        QTest::keyClick(D.doc->edNum, Qt::Key_S, Qt::ControlModifier);
        // Ctrl+S has committed, which ended the lock taken before the dialog. A refusal here means
        // that the dialog has taken a new one.
        whileOpen = otherLocks();
        // A second change and OK show that the new lock does not hinder the user who has it.
        type(D.doc->edNum, QStringLiteral("10"));
        ok(D);
    });
    EXPECT_EQ(whileOpen, lrError) << "the second user is told the document is taken";
    EXPECT_EQ(result, mrOk);
    // The lock lasts as long as its transaction, so the session has to commit before the second
    // user can succeed.
    session->Commit();
    EXPECT_EQ(otherLocks(), lrLocked) << "closing the dialog lets the document go";
}

// When the second user takes the document in the moment Ctrl+S lets it go,
// the first is told so, and his OK later writes nothing over the other's change.
TEST_P(DocDialogTest, OkNeverOverwritesWhatAnotherUserCommittedAfterCtrlS)
{
    TpdTestDoc *doc = stored(5);
    ASSERT_EQ(doc->Lock(), lrLocked);
    std::unique_ptr<TSDSession> other(openSecond());
    std::unique_ptr<TpdTestDoc> theirs;
    bool committed = false;
    // Waits for the COMMIT of Ctrl+S and then for the next lock statement, and puts the second
    // user's lock in just before it starts. The test on theirs makes this happen once. Loaded
    // after the commit, theirs already has the number 9.
    StatementWatch watch(session, [&](const QString &Text) {
        if (Text == QLatin1String("COMMIT"))
            committed = true;
        else if (committed && !theirs && Text.startsWith(QLatin1String("Lock "))) {
            theirs = std::make_unique<TpdTestDoc>(other.get());
            theirs->Load(doc->GetID());
            EXPECT_EQ(theirs->Lock(), lrLocked);
        }
    });
    ScriptedUi ui;
    QStringList toldAfterSave, toldAfterOk;
    bool stayed = false;
    run(doc, emEdit, [&](Dialog D) {
        type(D.doc->edNum, QStringLiteral("9"));
        QTest::keyClick(D.doc->edNum, Qt::Key_S, Qt::ControlModifier);
        toldAfterSave = ui.messages();
        // The older family reports the save as a message too; it is removed so that both families
        // are left with the one about the lock.
        toldAfterSave.removeAll(QStringLiteral("Документ сохранен."));
        ASSERT_TRUE(theirs);
        // The other user changes the date and not the number, so the two changes can be told apart
        // in the row afterwards.
        theirs->SetDat(dt::encodeDate(2024, 4, 1));
        theirs->Save();
        other->Commit();
        type(D.doc->edNum, QStringLiteral("10"));
        // Messages pile up in ui, so the count is taken here to separate those of OK from those of
        // Ctrl+S.
        const qsizetype before = ui.messages().size();
        ok(D);
        toldAfterOk = ui.messages().mid(before);
        stayed = D.form->isVisible();
    });
    session->Rollback();
    EXPECT_EQ(toldAfterSave, QStringList{QStringLiteral("Запись заблокирована другим пользователем")});
    EXPECT_EQ(toldAfterOk, QStringList{QStringLiteral("Запись изменена другим пользователем")});
    EXPECT_TRUE(stayed) << "the refused OK keeps the dialog open";
    // The 9 comes from Ctrl+S and the date from the other user; the 10 typed later must not have
    // been written.
    EXPECT_EQ(valueOf(QStringLiteral("select cast(num as integer) from test_doc where id = %1").arg(doc->GetID())).toInt(), 9);
    EXPECT_EQ(valueOf(QStringLiteral("select dat from test_doc where id = %1").arg(doc->GetID())).toDate(),
              QDate(2024, 4, 1));
}

TEST_P(DocDialogTest, DialogWithLinesAsAUserSeesIt)
{
    TpdTestDoc *doc = stored(12, 2);
    int rows = -1;
    double total = 0;
    run(doc, emEdit, [&](Dialog D) {
        D.form->resize(640, 420);
        // Lets the new size take effect and the dialog be painted before its rows are counted and
        // its picture is taken.
        QApplication::processEvents();
        rows = D.form->Grid->model() ? D.form->Grid->model()->rowCount() : -1;
        // The amounts are read from the dataset behind the grid: 100 + 200 give the 300 expected.
        for (int r = 0; r < D.form->FDataset->RecordCount(); ++r)
            total += D.form->FDataset->FieldValue(r, D.form->FDataset->FieldByName(QStringLiteral("Sum.PSum"))).toDouble();
        const QString dir = QDir::temp().filePath(QStringLiteral("veltra_shots"));
        QDir().mkpath(dir);
        // The picture goes to the temporary folder for a person to look at; no check depends on
        // it.
        D.form->grab().save(dir + (GetParam() ? QStringLiteral("/doc_dlg_newer.png") : QStringLiteral("/doc_dlg_older.png")));
    });
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(total, 300);
}

TEST_P(DocDialogTest, CurrencyDialogSumsTheLinesBeforeTheChecksAndFormatsAmountsByCurrency)
{
    entry(p, ekCheck, QStringLiteral("TestCheck1"))->TypeCheck()->SetValueIndex(1);
    p->Save();
    TpdTestDoc *doc = stored(5, 2);
    ScriptedUi ui;
    // A currency with three decimals, so that its format, ",0.000", differs from the ",0.00" of
    // the national amount and a mix-up of tags 2 and 3 would show.
    doc->SetCurrencyId(currency(QStringLiteral("KWD"), 3, {{dt::encodeDate(2024, 3, 1), 250}}));
    doc->Save();
    session->Commit();
    // Starts at -1, so a check that did not run cannot be taken for a sum of 0. The test leaves
    // the document's own amount alone; the 300 seen by the check comes from adding up its lines.
    double sumAtCheck = -1;
    Stubs::check[QStringLiteral("TestCheck1")] = [&](TFlowCheckArgs &A) {
        sumAtCheck = A.Doc->property("PSum").toDouble();
        return true;
    };
    QStringList formats;
    run(doc, emEdit,
        [&](Dialog D) {
            for (const char *field : {"Sum.PSum", "Sum.Nds", "PSumNde"})
                formats << D.form->Grid->columns()->at(D.form->Grid->columns()->indexOfField(QString::fromLatin1(field)))
                               .displayFormat;
            type(D.doc->edNum, QStringLiteral("6"));
            ok(D);
        },
        true);
    EXPECT_EQ(formats, (QStringList{QStringLiteral(",0.000"), QString(), QStringLiteral(",0.00")}));
    EXPECT_EQ(sumAtCheck, 300);
}

// Newer family: a line added or copied takes the node's line state of that kind.
TEST_P(DocDialogTest, NewLinesTakeTheNodesLineState)
{
    // Line states are removed at the start and at the end, so the two made here are the ones the
    // dialog can find, and later tests meet none of them.
    exec(QStringLiteral("delete from flow_condition where type_object = 1"));
    TObjectID states[2] = {};
    for (int kind : {TpdCondition::tcAdding, TpdCondition::tcCopying}) {
        TpdCondition c(session);
        c.SetName(kind == TpdCondition::tcAdding ? QStringLiteral("Новая") : QStringLiteral("Копия"));
        c.TypeCondition()->SetValueIndex(kind);
        c.TypeObject()->SetValueIndex(TpdCondition::toDocLine);
        c.Save();
        // The two kinds follow each other, so the difference gives index 0 for adding and 1 for
        // copying.
        states[kind - TpdCondition::tcAdding] = c.GetID();
    }
    TpdTree node(session);
    node.SetParentID(-1);
    node.SetNum(7702);
    node.SetName(QStringLiteral("Документы с линиями"));
    node.Save();
    session->Commit();
    TpdTestDoc *doc = stored(1, 1);
    // run() has no parameter for a tree node, so this test fills the parameters itself and calls
    // ShowEditDialog(). The timer's lambda may hold references because that call returns after the
    // dialog has closed.
    TParamsEdit params;
    params.Object = doc;
    params.EditMode = emEdit;
    params.Session = session;
    params.Tree = &node;
    QList<qint64> lineStates;
    QTimer::singleShot(0, [&] {
        Dialog d = parts(QApplication::activeModalWidget());
        ASSERT_TRUE(d.form);
        d.form->aInsert->trigger();
        d.form->PostRow();
        lineStates << static_cast<TpdTestLine *>(d.form->FDataset->CurrentObject())->ConditionID();
        // Copies the line just added. In the newer family that line has the state for adding, yet
        // the copy must get the one for copying and not inherit its source's.
        d.form->aCopy->trigger();
        d.form->PostRow();
        lineStates << static_cast<TpdTestLine *>(d.form->FDataset->CurrentObject())->ConditionID();
        d.form->QDialog::done(mrCancel);
    });
    ShowEditDialog(familyClass(GetParam()), &params);
    // The dialog was cancelled, so its lines are dropped before the states and the node are
    // deleted and committed.
    session->Rollback();
    exec(QStringLiteral("delete from flow_condition where type_object = 1"));
    node.Delete();
    session->Commit();
    if (GetParam())
        EXPECT_EQ(lineStates, (QList<qint64>{states[0], states[1]}));
    else
        EXPECT_EQ(lineStates, (QList<qint64>{0, 0})) << "the older family leaves the state to the module";
}

// Printing saves the document first; a save that fails prints nothing, and
// says why, for the print would show the stored document, not the one on screen.
TEST_P(DocDialogTest, PrintWaitsForASuccessfulSave)
{
    registerPrintForm();
    // The list is global and still holds the run of the other family.
    printed.clear();
    entry(p, ekPrint, QStringLiteral("TFormTestDocPrint"));
    entry(p, ekCheck, QStringLiteral("TestCheck2"))->TypeCheck()->SetValueIndex(2);
    p->Save();
    session->Commit();
    // Takes the number 2, so that typing it into the other document makes the save fail once the
    // user answers No.
    stored(2);
    TpdTestDoc *doc = stored(7);
    ScriptedUi ui;
    ui.answers = {UiButton::No};
    QList<int> runsAfter;
    QStringList callsAfterFailure;
    bool open = false;
    double numInDb = 0;
    run(doc, emEdit, [&](Dialog D) {
        const auto print = [&] {
            // The newer family prints by Ctrl+P and the older by its button; both have to go
            // through the same save.
            if (GetParam())
                QTest::keyClick(D.doc->edNum, Qt::Key_P, Qt::ControlModifier);
            else
                QTest::mouseClick(D.doc->btPrint, Qt::LeftButton);
        };
        type(D.doc->edNum, QStringLiteral("2"));
        print();
        runsAfter << printed.size();
        // Copied now, because the second, successful print adds the print check to the same list.
        callsAfterFailure = Stubs::calls;
        type(D.doc->edNum, QStringLiteral("8"));
        print();
        runsAfter << printed.size();
        open = D.form->isVisible();
        TpdTestDoc inDb(session);
        inDb.Load(doc->GetID());
        numInDb = inDb.Num();
    });
    EXPECT_EQ(ui.questions(), QStringList{QStringLiteral("Номер документа не уникален. Подобрать следующий?")});
    // The general refusal and the reason from the number check come as one message on two lines,
    // so the user is not told twice.
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Документ не может быть сохранен. Печать невозможна.\r\n"
                                                        "Номер документа должен быть уникален")});
    EXPECT_EQ(runsAfter, (QList<int>{0, 1}));
    EXPECT_FALSE(callsAfterFailure.contains(QStringLiteral("check:TestCheck2"))) << "no print checks without a save";
    EXPECT_TRUE(Stubs::calls.contains(QStringLiteral("check:TestCheck2")));
    ASSERT_EQ(printed.size(), 1);
    EXPECT_EQ(printed[0].ids.toLongLong(), doc->GetID());
    EXPECT_EQ(numInDb, 8) << "the number on screen was saved before printing";
    EXPECT_TRUE(printed[0].modal);
    EXPECT_EQ(printed[0].addData, QVariant(QString()));
    EXPECT_TRUE(open) << "printing leaves the dialog open";
    session->Rollback();
}

// Bool() yields false and true, so each test of the fixture runs twice, with a name ending in
// Older or Newer.
INSTANTIATE_TEST_SUITE_P(Families, DocDialogTest, ::testing::Bool(),
                         [](const auto &Info) { return Info.param ? "Newer" : "Older"; });

} // namespace

#include "test_flow_doc_dialogs.moc"
