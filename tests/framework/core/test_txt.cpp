// Text-file objects and lists, and the transfer of lists between sessions.
#include "codepage.h"
#include "fw_bin.h"
#include "fw_txt.h"
#include "mem_store.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A text record with a strict number: a line whose Num is not an integer
// cannot be read.
class TpdTxtRow : public TpdObjectTxt
{
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(int Num READ Num WRITE SetNum)
    Q_PROPERTY(QStringList Memo READ Memo WRITE SetMemo)
    Q_PROPERTY(TPickObject *Kind READ Kind)
public:
    // Invokable so that the class can be instantiated through its meta-object, which is all that
    // DefaultPDClass hands to the list.
    Q_INVOKABLE explicit TpdTxtRow(TFWObject *AOwner = nullptr) : TpdObjectTxt(AOwner)
    {
        // The property has no setter: the pick object belongs to the row for life, and only the
        // value chosen in it changes.
        m_kind = TPickObject::CreateByNames(this, {QStringLiteral("Нет"), QStringLiteral("Да")});
    }
    QString Name() const { return m_name; }
    void SetName(const QString &v) { SetStrField(m_name, v); }
    int Num() const { return m_num; }
    void SetNum(int v) { SetIntField(m_num, v); }
    QStringList Memo() const { return m_memo; }
    void SetMemo(const QStringList &v) { m_memo = v; }
    TPickObject *Kind() const { return m_kind; }

    // Writes the fields without the identifier, which is put in front elsewhere: the saved line
    // "1\ta\t-1" is identifier 1 followed by this text.
    void WriteFields(QString &Text) override { Text = m_name + QLatin1Char('\t') + QString::number(m_num); }
    // Field 0 is the identifier, so the row's own fields start at 1. A missing name reads as
    // empty, while a missing number leaves the default in place.
    void ReadFields(const QStringList &Fields) override
    {
        SetName(Fields.value(1));
        if (Fields.size() > 2) {
            bool ok = false;
            const int n = Fields.at(2).toInt(&ok);
            // toInt returns 0 on failure, so without the flag a bad number would pass for a real
            // 0. The list adds the file and line to this message.
            if (!ok)
                throw EVeltraError(QStringLiteral("Неверное число \"%1\"").arg(Fields.at(2)));
            SetNum(n);
        }
    }

private:
    QString m_name;
    // Not 0, so that a number never read can be told from one read as 0; it also shows in the
    // lines of new records.
    int m_num = -1;
    QStringList m_memo;
    TPickObject *m_kind = nullptr;
};

class TpdTxtRowList : public TpdListTxt
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdTxtRowList(TFWObject *AOwner = nullptr) : TpdListTxt(AOwner) {}
    const QMetaObject *DefaultPDClass() const override { return &TpdTxtRow::staticMetaObject; }
    // The cast is unchecked and relies on the list holding only rows of its default class.
    TpdTxtRow *Row(int i) { return static_cast<TpdTxtRow *>(Items(i)); }
};

// Text lists live under a bare session: no factory, no mapper.
class TextListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        oldCwd = QDir::currentPath();
        // The tests use relative paths such as Lists\Rows.list, so the working directory is moved
        // to the temporary one to keep their files there.
        QDir::setCurrent(dir.path());
        QDir().mkpath(QStringLiteral("Lists"));
        // The store is shared by the whole process; entries left by another test would be found
        // here.
        VeltraStore().Clear();
        session = std::make_unique<TDMSession>();
        session->UserName = QStringLiteral("ivanov");
    }
    // Undoes the process-wide changes: the store is emptied and switched on again, as one test
    // switches it off. The working directory is moved back before the fixture's temporary
    // directory is destroyed, since some systems refuse to remove a directory in use.
    void TearDown() override
    {
        session.reset();
        VeltraStore().Clear();
        SetUseVeltraStore(true);
        QDir::setCurrent(oldCwd);
    }
    // Puts the text into the store only, in the 1251 code page. The disk stays untouched until a
    // list saves.
    void storeFile(const QString &name, const QString &text) { VeltraStore().AddEntry(name, toWin1251(text)); }
    // The caller owns the list and must free it before TearDown ends the session.
    TpdTxtRowList *open(const QString &name)
    {
        return TpdListTxt::CreateFromFile<TpdTxtRowList>(session.get(), nullptr, name);
    }
    // Reads the file directly, past the store, so it shows what a save really wrote. The
    // placeholder tells an absent file from an empty one.
    static QString disk(const QString &path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return QStringLiteral("<missing>");
        return fromWin1251(f.readAll());
    }

    QTemporaryDir dir;
    QString oldCwd;
    std::unique_ptr<TDMSession> session;
    // Four lines, two of them records. The identifiers descend on purpose: the last is 7, so the
    // next would be 8, while 9 is already in use.
    const QString sample = QStringLiteral(";c\r\n9\tx\t1\r\n\r\n7\ty\t2\r\n");
};

} // namespace

TEST(TextSplit, SplitStringKeepsEmptyPieces)
{
    const struct { const char *text; QStringList pieces; } cases[] = {
        {"", {""}},
        {"a", {"a"}},
        {"a\tb", {"a", "b"}},
        {"a\t", {"a", ""}},
        {"\t\t", {"", "", ""}},
    };
    // Starts with an old entry to prove that the result replaces the list's content instead of
    // being appended.
    QStringList list{QStringLiteral("stale")};
    for (const auto &c : cases) {
        SplitString(QString::fromUtf8(c.text), QLatin1Char('\t'), list);
        EXPECT_EQ(list, c.pieces) << c.text;
    }
}

TEST_F(TextListTest, ReadsRecordsAndSkipsComments)
{
    storeFile(QStringLiteral("Lists\\Rows.list"), QStringLiteral(";c\r\n9\tИмя\t1\r\n\r\nabc\tz\r\n7\ty\r\n"));
    // Opened with different letter case than it was stored under; the lookup must ignore case.
    std::unique_ptr<TpdTxtRowList> l(open(QStringLiteral("lists\\ROWS.list")));
    ASSERT_EQ(l->Count(), 3);
    EXPECT_EQ(l->Row(0)->ID(), 9);
    EXPECT_EQ(l->Row(0)->Name(), QStringLiteral("Имя"));
    EXPECT_EQ(l->Row(0)->Num(), 1);
    EXPECT_EQ(l->Row(1)->ID(), 0); // not a number
    // A short line leaves the rest at the class's defaults.
    EXPECT_EQ(l->Row(2)->Name(), QStringLiteral("y"));
    EXPECT_EQ(l->Row(2)->Num(), -1);
    // The identifier of the last record read, not the highest one, which is 9.
    EXPECT_EQ(l->LastID, 7);
    // Comment and blank lines are kept here although they give no records: five lines, three
    // items. Saving depends on this to write them back.
    EXPECT_EQ(l->Lines.size(), 5);
    // Reading fills the fields through the same setters as an edit, yet must not leave anything
    // marked as modified.
    EXPECT_FALSE(l->Modified());
    EXPECT_FALSE(l->Row(0)->Modified());
    EXPECT_EQ(l->TxtItem(2), l->Row(2));
}

TEST_F(TextListTest, MissingFileGivesAnEmptyList)
{
    std::unique_ptr<TpdTxtRowList> l(open(QStringLiteral("Lists\\None.list")));
    EXPECT_EQ(l->Count(), 0);
    EXPECT_EQ(l->FileName, QStringLiteral("Lists\\None.list"));
    // Its first record starts the disk file.
    TpdTxtRow *r = static_cast<TpdTxtRow *>(l->New());
    r->SetName(QStringLiteral("a"));
    r->Save();
    // Two saves are needed for a new record: the first assigns the identifier, the second writes
    // the line.
    r->Save();
    EXPECT_EQ(disk(QStringLiteral("Lists/None.list")), QStringLiteral("1\ta\t-1\r\n"));
}

TEST_F(TextListTest, NewRecordTakesTheLastIdentifierPlusOneAndKeepsComments)
{
    storeFile(QStringLiteral("Lists\\Rows.list"), sample);
    std::unique_ptr<TpdTxtRowList> l(open(QStringLiteral("Lists\\Rows.list")));
    TpdTxtRow *r = static_cast<TpdTxtRow *>(l->New());
    r->SetName(QStringLiteral("Новая"));
    r->SetNum(3);
    r->Save();
    EXPECT_EQ(r->ID(), 8);
    // The first save only gives the identifier.
    EXPECT_EQ(disk(QStringLiteral("Lists/Rows.list")), QStringLiteral("<missing>"));
    r->Save();
    // The disk file receives the complete text that was read from the store, with the new line at
    // the end.
    EXPECT_EQ(disk(QStringLiteral("Lists/Rows.list")), sample + QStringLiteral("8\tНовая\t3\r\n"));

    // A changed record keeps its line and the comments around it.
    l->Row(0)->SetName(QStringLiteral("x2"));
    // This record already has an identifier, so a single save writes it.
    l->Row(0)->Save();
    const QString expected = QStringLiteral(";c\r\n9\tx2\t1\r\n\r\n7\ty\t2\r\n8\tНовая\t3\r\n");
    EXPECT_EQ(disk(QStringLiteral("Lists/Rows.list")), expected);
    // The file is in the system's code page.
    QFile f(QStringLiteral("Lists/Rows.list"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), toWin1251(expected));
}

TEST_F(TextListTest, NewRecordNeverTakesOverAnExistingLine)
{
    storeFile(QStringLiteral("Lists\\Rows.list"), sample);
    std::unique_ptr<TpdTxtRowList> l(open(QStringLiteral("Lists\\Rows.list")));
    TPDObject *a = l->New();
    a->Save();
    TPDObject *b = l->New();
    b->Save();
    // The last identifier read is 7, so the first candidate is 8.
    EXPECT_EQ(a->ID(), 8);
    EXPECT_EQ(b->ID(), 10); // 9 is an earlier line's
    // Only b is saved a second time, so the file gains the line for 10 and none for 8.
    b->Save();
    EXPECT_EQ(l->IndexOfRecord(9), 1);
    EXPECT_EQ(disk(QStringLiteral("Lists/Rows.list")), sample + QStringLiteral("10\t\t-1\r\n"));
}

TEST_F(TextListTest, DeleteRemovesTheLineOrWritesTheFileUnchanged)
{
    storeFile(QStringLiteral("Lists\\Rows.list"), sample);
    std::unique_ptr<TpdTxtRowList> l(open(QStringLiteral("Lists\\Rows.list")));

    // Through the list: the item waits for the save, then its line goes.
    l->DeleteAt(0);
    l->Save();
    EXPECT_EQ(disk(QStringLiteral("Lists/Rows.list")), QStringLiteral(";c\r\n\r\n7\ty\t2\r\n"));

    // Removing the file makes the next write visible: the record with identifier 42 has no line,
    // yet its deletion still writes the file out with the same text.
    QFile::remove(QStringLiteral("Lists/Rows.list"));
    TpdTxtRow *stray = static_cast<TpdTxtRow *>(l->New());
    stray->SetID(42);
    stray->Delete();
    EXPECT_EQ(disk(QStringLiteral("Lists/Rows.list")), QStringLiteral(";c\r\n\r\n7\ty\t2\r\n"));

    // An object outside a text list does nothing.
    TpdTxtRow loose(session.get());
    // Owned by the session instead of a list, so there are no lines to change, even though 7 is
    // also the identifier of a record in the list.
    loose.SetID(7);
    loose.Delete();
    loose.Save();
    // The sample's four lines less the one deleted through the list.
    EXPECT_EQ(l->Lines.size(), 3);
}

TEST_F(TextListTest, MalformedLineNamesTheFileAndLosesNothing)
{
    // The second file fails only at its last line, after a good record has been read. A reader
    // that filled the list as it went would already have damaged it.
    storeFile(QStringLiteral("Lists\\Rows.list"), sample);
    storeFile(QStringLiteral("Lists\\Bad.list"), QStringLiteral("1\ta\t5\r\n;x\r\n2\tb\tпять\r\n"));
    std::unique_ptr<TpdTxtRowList> l(open(QStringLiteral("Lists\\Rows.list")));
    try {
        l->ReadFromFile(&TpdTxtRow::staticMetaObject, QStringLiteral("Lists\\Bad.list"));
        ADD_FAILURE() << "no error";
    } catch (const EVeltraError &e) {
        // The position counts physical lines, so the comment between the two records is included.
        EXPECT_EQ(e.message(), QStringLiteral("Ошибка в файле Lists\\Bad.list, строка 3: Неверное число \"пять\""));
    }
    // Items, file name, last identifier and lines must all still be those of the first file.
    ASSERT_EQ(l->Count(), 2);
    EXPECT_EQ(l->Row(1)->ID(), 7);
    EXPECT_EQ(l->FileName, QStringLiteral("Lists\\Rows.list"));
    EXPECT_EQ(l->LastID, 7);
    EXPECT_EQ(l->Lines.size(), 4);

    // The open call is expected to throw; the delete only frees the list if it does not.
    EXPECT_THROW(delete open(QStringLiteral("Lists\\Bad.list")), EVeltraError);
}

TEST_F(TextListTest, LineBreakInAFieldIsRefused)
{
    storeFile(QStringLiteral("Lists\\Rows.list"), sample);
    std::unique_ptr<TpdTxtRowList> l(open(QStringLiteral("Lists\\Rows.list")));
    // Saved once first, so that the disk file exists and the later comparison is with real content
    // instead of the placeholder.
    l->Row(1)->Save();
    const QString before = disk(QStringLiteral("Lists/Rows.list"));
    // Written as it stands, this name would break the record into two lines and corrupt the file
    // for the next reading.
    l->Row(1)->SetName(QStringLiteral("two\r\nlines"));
    EXPECT_THROW(l->Row(1)->Save(), EVeltraError);
    EXPECT_EQ(disk(QStringLiteral("Lists/Rows.list")), before);
    // The line in memory must be unchanged too, or the next successful save of another record
    // would write the refused text.
    EXPECT_EQ(l->Lines.at(3), QStringLiteral("7\ty\t2"));
}

TEST_F(TextListTest, StoreSwitchOffReadsTheDisk)
{
    storeFile(QStringLiteral("Lists\\Rows.list"), QStringLiteral("1\tstore\r\n"));
    // The name on disk differs in case from the one opened below, and its content from the store
    // entry, so the test shows both which source is read and how the file is found.
    QFile f(QStringLiteral("Lists/rows.LIST"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(toWin1251(QStringLiteral("5\tдиск\t4\n")));
    f.close();
    SetUseVeltraStore(false);
    std::unique_ptr<TpdTxtRowList> l(open(QStringLiteral("Lists\\Rows.list")));
    ASSERT_EQ(l->Count(), 1);
    EXPECT_EQ(l->Row(0)->Name(), QStringLiteral("диск"));
    l->Row(0)->SetNum(6);
    l->Row(0)->Save();
    // The save goes back to the file under its existing name. The bare line feed it was written
    // with has become a carriage return and line feed.
    EXPECT_EQ(disk(QStringLiteral("Lists/rows.LIST")), QStringLiteral("5\tдиск\t6\r\n"));
}

TEST_F(TextListTest, AssignCopiesValuesWithoutAMapper)
{
    TpdTxtRow src(session.get()), dst(session.get());
    src.SetID(5);
    src.SetName(QStringLiteral("a"));
    src.SetNum(3);
    src.SetMemo({QStringLiteral("l1"), QStringLiteral("l2")});
    src.Kind()->SetValueIndex(1);
    src.SetOwner(QStringLiteral("petrov"));
    dst.SetID(9);
    // Copies the values, including the owner and the choice in Kind, but not the identifier: dst
    // stays 9 while src is 5.
    dst.Assign(&src);
    EXPECT_EQ(dst.ID(), 9);
    EXPECT_EQ(dst.Name(), QStringLiteral("a"));
    EXPECT_EQ(dst.Num(), 3);
    EXPECT_EQ(dst.Memo(), src.Memo());
    EXPECT_EQ(dst.Kind()->ValueIndex(), 1);
    EXPECT_EQ(dst.GetOwner(), QStringLiteral("petrov"));
    EXPECT_EQ(dst.Lock(), 0);
    EXPECT_EQ(dst.GetRevision(), QStringLiteral("$Revision:1.5$$Revision:1.0$"));
}

// ---- list transfer between sessions

namespace {

// Its class name is also the name of the table the tests look into.
class TpdTransOrg : public TPDObject
{
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(double Sum READ Sum WRITE SetSum)
public:
    Q_INVOKABLE explicit TpdTransOrg(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}
    QString Name() const { return m_name; }
    void SetName(const QString &v) { SetStrField(m_name, v); }
    double Sum() const { return m_sum; }
    void SetSum(double v) { SetFloatField(m_sum, v); }

private:
    QString m_name;
    double m_sum = 0;
};

struct ProgressStep
{
    QString text;
    int count, percent;
    bool operator==(const ProgressStep &o) const { return text == o.text && count == o.count && percent == o.percent; }
};
// Found by the test framework through argument-dependent lookup, so it has to stay in the
// namespace of ProgressStep. Without it a mismatch would not print readable steps.
void PrintTo(const ProgressStep &s, std::ostream *os) { *os << s.text.toStdString() << "/" << s.count << "/" << s.percent; }

class TransferTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        main.reset(memstore::TMemFactory::Instance()->NewSession(QStringLiteral("ivanov")));
        other.reset(memstore::TMemFactory::Instance()->NewSession(QStringLiteral("exchange")));
        // Records the arguments in order and leaves the flag passed by reference alone.
        main->OnProgress = [this](TFWObject *, const QString &t, int c, int p, bool &) { steps.push_back({t, c, p}); };
    }
    // Rows 1..3 with names in a session, committed.
    void fill(memstore::TMemSession *s)
    {
        // Inserts straight into the table instead of saving objects, so the session's write and
        // commit counters stay at zero and the tests count only what the transfer does. Row 2, for
        // example, gets the sum 20.
        for (int i = 1; i <= 3; ++i)
            s->Table("TpdTransOrg").insert(i, {{"ID", i}, {"Name", QStringLiteral("Орг %1").arg(i)}, {"Sum", 10.0 * i},
                                               {"Owner", "src"}, {"ChangeTime", 0.0}});
    }
    std::unique_ptr<TPDList> sourceOf(memstore::TMemSession *s)
    {
        return std::unique_ptr<TPDList>(TPDList::CreateAll(nullptr, s, &TpdTransOrg::staticMetaObject));
    }
    // The two callbacks leave separate traces: prepared when the target is to be made ready,
    // finished only when the closing callback receives the right file name.
    void exportTo(TPDList *src, bool &finished)
    {
        ExportPDList(src, main.get(), other.get(), [this] { prepared = true; },
                     [&finished](const QString &f) { finished = f == QStringLiteral("out.zip"); },
                     &TpdTransOrg::staticMetaObject, QStringLiteral("out.zip"), false);
    }
    void importFrom(const QString &file = QStringLiteral("in.zip"))
    {
        // The callback's return value decides whether the import goes on; a test sets
        // prepareResult to false to stop it there.
        ImportPDListFromDatabase(main.get(), other.get(), file, QStringLiteral("SYSDBA"),
                                 [this](const QString &f) { prepared = f == QStringLiteral("in.zip"); return prepareResult; },
                                 &TpdTransOrg::staticMetaObject, nullptr, false);
    }

    std::unique_ptr<memstore::TMemSession> main, other;
    std::vector<ProgressStep> steps;
    bool prepared = false, prepareResult = true;
};

} // namespace

TEST_F(TransferTest, ExportCopiesEveryItemAndCommits)
{
    fill(main.get());
    auto src = sourceOf(main.get());
    bool finished = false;
    exportTo(src.get(), finished);
    EXPECT_TRUE(prepared);
    EXPECT_TRUE(finished);
    const memstore::TMemTable &t = other->Table("TpdTransOrg");
    ASSERT_EQ(t.size(), 3);
    EXPECT_EQ(t.value(2).value("Name").toString(), QStringLiteral("Орг 2"));
    EXPECT_EQ(t.value(3).value("Sum").toDouble(), 30.0);
    EXPECT_EQ(other->Commits, 1);
    EXPECT_FALSE(other->InTransaction());
    // Percentages are rounded to the nearest integer: 2 of 3 is 66.7, hence 67. The final empty
    // step with zeros clears the display.
    const std::vector<ProgressStep> want{{"Экспорт", 1, 33}, {"Экспорт", 2, 67}, {"Экспорт", 3, 100}, {"", 0, 0}};
    EXPECT_EQ(steps, want);
    // The handler must still be assigned afterwards, so that the session keeps reporting its later
    // work.
    EXPECT_TRUE(bool(main->OnProgress));
}

TEST_F(TransferTest, FailedExportRollsTheTargetBack)
{
    fill(main.get());
    auto src = sourceOf(main.get());
    int writes = 0;
    other->BeforeWrite = [&writes](const QString &, TPDObject *) {
        // Fails on the last of three writes, when two rows are already in the open transaction; an
        // empty table afterwards proves that these were undone.
        if (++writes == 3)
            throw EVeltraError(QStringLiteral("disk full"));
    };
    bool finished = false;
    try {
        exportTo(src.get(), finished);
        ADD_FAILURE() << "no error";
    } catch (const EVeltraError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("disk full"));
    }
    // The closing callback must not run for an export that failed.
    EXPECT_FALSE(finished);
    EXPECT_FALSE(other->InTransaction());
    EXPECT_EQ(other->Rollbacks, 1);
    EXPECT_EQ(other->Commits, 0);
    EXPECT_TRUE(other->Table("TpdTransOrg").isEmpty());
    ASSERT_FALSE(steps.empty());
    // The display is cleared on failure as well.
    EXPECT_EQ(steps.back(), (ProgressStep{"", 0, 0}));
    EXPECT_TRUE(bool(main->OnProgress));
}

TEST_F(TransferTest, ImportCopiesTheExchangeDatabase)
{
    fill(other.get());
    // The import has to open the connection itself, with the user name it is given; the session
    // was created under another one.
    other->Disconnect();
    importFrom();
    EXPECT_TRUE(prepared);
    EXPECT_TRUE(other->Connected());
    EXPECT_EQ(other->UserName, QStringLiteral("SYSDBA"));
    const memstore::TMemTable &t = main->Table("TpdTransOrg");
    ASSERT_EQ(t.size(), 3);
    EXPECT_EQ(t.value(1).value("Name").toString(), QStringLiteral("Орг 1"));
    EXPECT_EQ(main->Commits, 1);
    const std::vector<ProgressStep> want{{"Импорт", 1, 33}, {"Импорт", 2, 67}, {"Импорт", 3, 100}, {"", 0, 0}};
    EXPECT_EQ(steps, want);
}

TEST_F(TransferTest, ImportOfExistingRecordsWithModeOneChangesNothingButCommits)
{
    fill(other.get());
    fill(main.get());
    // Makes the existing record differ from the incoming one, so that overwriting it would show.
    main->Table("TpdTransOrg")[2]["Name"] = QStringLiteral("своё");
    main->GetDMObject(&TpdTransOrg::staticMetaObject)->SetImportMode(1);
    importFrom();
    // Filling the tables did not touch these counters, so zero means that the import wrote
    // nothing, although it still commits.
    EXPECT_EQ(main->Inserts + main->Updates + main->Deletes, 0);
    EXPECT_EQ(main->Table("TpdTransOrg").value(2).value("Name").toString(), QStringLiteral("своё"));
    EXPECT_EQ(main->Commits, 1);
}

TEST_F(TransferTest, ImportStopsEarlyOrReportsItsFailures)
{
    // With no file name the import ends before the prepare callback.
    importFrom(QString());
    EXPECT_FALSE(prepared);
    EXPECT_EQ(main->Commits, 0);

    prepareResult = false;
    importFrom();
    // The callback ran and refused, so the import stops without connecting and without an error.
    EXPECT_TRUE(prepared);
    EXPECT_FALSE(other->Connected());
    EXPECT_EQ(main->Commits, 0);

    prepareResult = true;
    other->FailConnect = true;
    try {
        importFrom();
        ADD_FAILURE() << "no error";
    } catch (const EVeltraError &e) {
        // A failed connection, unlike the two quiet stops above, is reported, and the message
        // names the file.
        EXPECT_EQ(e.message(), QStringLiteral("Ошибка при подключении к базе данных в файле in.zip"));
    }
}

// An ordinary error is replaced by a general message, while the text of an ignore exception is
// kept. Both undo the whole import; the ignored record is not merely skipped.
TEST_F(TransferTest, FailedImportRollsBackWithItsMessage)
{
    const struct { bool ignore; const char *message; } cases[] = {
        {false, "Ошибка импорта."},
        {true, "Запись пропущена: нет кода"},
    };
    fill(other.get());
    for (const auto &c : cases) {
        // Both cases share one fixture, so the steps of the first must not satisfy the checks of
        // the second.
        steps.clear();
        int writes = 0;
        main->BeforeWrite = [&](const QString &, TPDObject *) {
            if (++writes == 3)
                c.ignore ? throw TIgnorExportException(QString::fromUtf8(c.message)) : throw EVeltraError("boom");
        };
        // The counter runs on across the cases, so each one is measured from its own start.
        const int rollbacks = main->Rollbacks;
        try {
            importFrom();
            ADD_FAILURE() << "no error";
        } catch (const EIgnoreExportError &) {
            ADD_FAILURE() << "the transfer's own exception passed on";
        } catch (const EVeltraError &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
        EXPECT_EQ(main->Rollbacks, rollbacks + 1);
        EXPECT_TRUE(main->Table("TpdTransOrg").isEmpty()) << c.message;
        EXPECT_EQ(main->Commits, 0);
        ASSERT_FALSE(steps.empty());
        EXPECT_EQ(steps.back(), (ProgressStep{"", 0, 0}));
        EXPECT_TRUE(bool(main->OnProgress));
    }
}

#include "test_txt.moc"
