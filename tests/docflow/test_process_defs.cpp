// Process definitions written to text files and XML and read back into a real
// database: what each format carries, what a malformed or hostile definition
// is refused with, and deleting the processes no document uses.
#include "codepage.h"
#include "error_of.h"
#include "flow_dialog_forms.h"
#include "flow_fixture.h"
#include "flow_pd_address.h"
#include "flow_pd_processes.h"
#include "flow_proc_factory.h"
#include "flow_process_defs.h"
#include "flow_test_forms.h"
#include "form_registry.h"
#include "refbooks_constants.h"
#include "sprstd_pd_sequences.h"
#include "sys_tree.h"
#include <QDomDocument>
#include <QStringEncoder>
#include <QFile>
#include <QTemporaryDir>

namespace {

// A module's process that carries a line of its own after the header; it is
// stored as a process (no meta-object of its own).
class TStampedProcess : public TpdProcessIn
{
public:
    using TpdProcessIn::TpdProcessIn;
    // The text ends with its own line break because the writer puts it straight between the
    // header's last line and the first entry; without it the next entry would run on in the same
    // line.
    QString GetExtraExportText() override { return QStringLiteral("Stamp=") + Stamp + QStringLiteral("\r\n"); }
    // The reader calls this once the header has been read, with Index on the first line after it.
    // An implementation must leave Index on the first line it does not own, since the entries are
    // read from there.
    void ReadExtraImportText(const QStringList &Lines, int &Index) override
    {
        // The bounds test comes first, so a definition that ends with its header does not read
        // past the list. Index moves only when the line matches; a text without the stamp leaves
        // it where it was, and the entries still start at the right line. mid(6) drops the six
        // characters of "Stamp=", so "Stamp=красный" gives "красный".
        if (Index < Lines.size() && Lines.at(Index).startsWith(QStringLiteral("Stamp=")))
            Stamp = Lines.at(Index++).mid(6);
    }
    // Lives in the object alone: nothing here stores it in the database, so it has to be set after
    // Load, and an import is checked on the very object that read the lines.
    QString Stamp;
};

// The tests share one database, one tree node numbered 601 and one set of registered procedures,
// all made once for the suite. Each test starts without processes and usually makes its own with
// makeProcess, writes it out, empties the tables with dropProcesses and reads the definition back.
// Results are compared through entries() and count(), which ask the database and not the objects
// in memory.
class ProcessDefs : public flowfx::FlowTest
{
protected:
    static void SetUpTestSuite()
    {
        FlowTest::SetUpTestSuite();
        // Definitions create numerators: the full numerator table.
        makeDatabase({&TpdSequences::staticMetaObject});
        // Other suites of the program register the test dialog for themselves.
        s_ownDialog = !FindDialogForm(QStringLiteral("TFormFlowTestDlg"), true);
        // Form names in the definitions are looked up in the registry. The flag remembers whether
        // this suite made the registration, so that the teardown removes only what was added here.
        if (s_ownDialog) {
            RegisterDialogForm(TFormClassOf<TFormFlowTestDlg>(), QStringLiteral("Тестовый документ"));
            RegisterFormClass(TFormClassOf<TFormFlowTestDlg>(), QStringLiteral("Архив отчетов"));
        }
        static bool done = false;
        if (done)
            return;
        done = true;
        // An import refuses a procedure name its factory does not know, so each name the
        // definitions use is registered here. The bodies do nothing, because the tests read and
        // write definitions without running them.
        TFlowOpenFactory::Instance()->RegisterProc(QStringLiteral("DefOpen"), [](TFlowOpenArgs &) {});
        TFlowCloseFactory::Instance()->RegisterProc(QStringLiteral("DefClose"), [](TFlowCloseArgs &) { return true; });
        TFlowExportFactory::Instance()->RegisterProc(QStringLiteral("DefExport"),
                                                     [](TFlowExportArgs &) { return TObjectID(0); });
        TFlowCheckFactory::Instance()->RegisterProc(QStringLiteral("DefCheck"), [](TFlowCheckArgs &) { return true; });
        TFlowCreateFactory::Instance()->RegisterProc(QStringLiteral("DefCreate"), [](TFlowCreateArgs &) {});

        std::unique_ptr<TSDSession> s(open());
        // makeProcess puts its processes under this node, and its number and name go into the text
        // as Tree=601 and TreeName=Счета. A definition that names a node the tree lacks, such as
        // 999, is refused.
        TpdTree t(s.get());
        t.SetParentID(-1);
        t.SetNum(601);
        t.SetName(QStringLiteral("Счета"));
        t.SetForm(QStringLiteral("TFormFlowTestDlg"));
        t.Save();
        // The export entry of makeProcess sends to this address. It must be stored beforehand,
        // since a definition whose address is not found is refused.
        TpdFlowAddress a(s.get());
        a.SetAdres(QStringLiteral("C:\\Exchange"));
        a.Save();
        s->Commit();
    }

    static void TearDownTestSuite()
    {
        // A dialog registered by another suite is left alone, because that suite still counts on
        // it.
        if (s_ownDialog) {
            UnregisterDialogForm(TFormClassOf<TFormFlowTestDlg>());
            UnregisterFormClass(TFormClassOf<TFormFlowTestDlg>());
        }
        FlowTest::TearDownTestSuite();
    }

    void SetUp() override
    {
        FlowTest::SetUp();
        // An export entry can point to a check entry of the same table through check_proc_id. The
        // links are cleared before the rows go, so that no row is still referred to when it is
        // deleted; entries then go before the processes they belong to.
        exec(QStringLiteral("update flow_process_out set check_proc_id = null"));
        exec(QStringLiteral("delete from flow_process_out"));
        exec(QStringLiteral("delete from flow_process_update"));
        exec(QStringLiteral("delete from flow_process_in"));
        // makeProcess names its numerators DEF_ plus the code, so the prefix picks out the ones
        // made by these tests and leaves other numerators in place.
        exec(QStringLiteral("delete from sequences where name starting with 'DEF_'"));
        session->Commit();
        ASSERT_TRUE(m_dir.isValid());
    }

    // A process of node 601 with a new numerator and an entry of each kind
    // the text carries, one of them disabled, and a check entry.
    TpdProcessIn *makeProcess(const QString &Kod)
    {
        // The numerator is saved before the process is built, because the process refers to it by
        // ID. For the code INV it is called DEF_INV, and that name, not the ID, is what the text
        // carries.
        TpdSequences seq(session);
        seq.SetName(QStringLiteral("DEF_") + Kod);
        seq.TypeObject()->SetName(QStringLiteral("год"));
        seq.Save();
        // The caller owns the returned process; the tests put it in a unique_ptr.
        auto *p = new TpdProcessIn(session);
        p->SetTreeNum(601);
        p->SetKod(Kod);
        p->SetName(QStringLiteral("Счет ") + Kod);
        p->SetIsLoged(1);
        p->SetSequenceID(seq.GetID());
        p->SetForm(QStringLiteral("TFormFlowTestDlg"));
        p->SetProcCreate(QStringLiteral("DefCreate"));
        entry(p, ekOpen, QStringLiteral("DefOpen"), QStringLiteral("открытие"))->SetDisable(1);
        entry(p, ekClose, QStringLiteral("DefClose"), QStringLiteral("проверка"));
        // The check is the one entry the text format leaves out and XML keeps, so the round-trip
        // tests of the two formats expect different results from the same process.
        TpdProcessOut *check = entry(p, ekCheck, QStringLiteral("DefCheck"), QStringLiteral("сумма"));
        check->TypeCheck()->SetName(QStringLiteral("Оплата"));
        check->SetFilePath(QStringLiteral("SQL\\DOC\\sum.sql"));
        TpdProcessOut *route = entry(p, ekExport, QStringLiteral("DefExport"), QStringLiteral("в банк"));
        route->SetAddress(QStringLiteral("C:\\Exchange"));
        route->SetFileName(QStringLiteral("bank"));
        route->SetKodNextProcess(QStringLiteral("PAY"));
        TpdProcessOut *print = entry(p, ekPrint, QStringLiteral("Акт"), QStringLiteral("акт"));
        print->SetFilePath(QStringLiteral("DocReports\\act.fr3"));
        // Saving the process stores its entries and gives them IDs. The route's link to its check
        // needs the ID of the check, so it can be set only now, and the route is then saved a
        // second time.
        p->Save();
        route->SetCheckProcID(check->GetID());
        route->Save();
        session->Commit();
        return p;
    }
    // The entry is made inside the process's own list, so saving the process stores it too. The
    // pointer is returned so that the caller can fill in what only one kind of entry needs, such
    // as an address or a file path.
    static TpdProcessOut *entry(TpdProcessIn *P, int Kind, const QString &Proc, const QString &Name)
    {
        TpdProcessOut *e = P->ProcessList()->New();
        e->TypeObject()->SetValueIndex(Kind);
        e->SetProcExport(Proc);
        e->SetName(Name);
        return e;
    }
    // The default condition is true for every row, so the statement stays valid when the caller
    // wants the whole table counted.
    static int count(const QString &Table, const QString &Where = QStringLiteral("1=1"))
    {
        return valueOf(QStringLiteral("select count(*) from ") + Table + QStringLiteral(" where ") + Where).toInt();
    }
    // The stored entries of the process of that code, one line each.
    QStringList entries(const QString &Kod)
    {
        // Fresh objects are loaded by code, so the result shows what was stored and not what a
        // test still holds in memory.
        std::unique_ptr<TpdProcessIn> p(TpdProcessIn::CreateByKod(session, Kod));
        std::unique_ptr<TpdProcessOutList> l(TpdProcessOutList::CreateEveryEntry(session, p->GetID()));
        QStringList r;
        for (int i = 0; i < l->Count(); ++i) {
            TpdProcessOut *e = l->Items(i);
            // The kind's number comes first, which lets a test pick out the check entries by the
            // prefix "9 ". The linked check is given by name, not by ID: an import creates new
            // rows with new IDs, and lines with IDs in them would differ although the definition
            // is the same.
            r << QStringLiteral("%1 %2 %3 off=%4 addr=%5 next=%6 path=%7 check=%8")
                     .arg(e->Kind())
                     .arg(e->ProcExport(), e->Name())
                     .arg(e->Disable())
                     .arg(e->Address(), e->KodNextProcess(), e->FilePath(),
                          e->CheckProcID() ? e->CheckProc()->Name() : QString());
        }
        // The lines are sorted so that two results can be compared whatever order the rows were
        // loaded in.
        r.sort();
        return r;
    }
    // Used in the middle of a test, so that the import that follows has to create the process, its
    // entries and its numerator from the definition alone. It commits, so a later rollback does
    // not bring the rows back.
    void dropProcesses()
    {
        exec(QStringLiteral("update flow_process_out set check_proc_id = null"));
        exec(QStringLiteral("delete from flow_process_out"));
        exec(QStringLiteral("delete from flow_process_in"));
        exec(QStringLiteral("delete from sequences where name starting with 'DEF_'"));
        session->Commit();
    }
    QString writeFile(const QString &Text)
    {
        // The counter gives each call within a test a file of its own, so a later definition does
        // not overwrite an earlier one.
        const QString name = m_dir.filePath(QStringLiteral("defs%1.txt").arg(++m_files));
        // The file is closed when f goes out of scope on return, so the text is fully on disk
        // before the caller opens it for reading.
        QFile f(name);
        f.open(QIODevice::WriteOnly);
        f.write(toWin1251(Text));
        return name;
    }
    // The smallest header the reader accepts: twelve lines, in the order in which the reader
    // expects the keys, with no entries and no closing empty line. Callers add the empty line
    // where they need one. The line numbers in the expected error messages rest on this count of
    // twelve.
    static QString header(const QString &Kod, const QString &Pd = QStringLiteral("TpdReports"))
    {
        return QStringLiteral("Code=%1\r\nTree=0\r\nTreeName=\r\nName=Процесс %1\r\nLog=0\r\nNotClose=0\r\n"
                              "Sequence=\r\nSequenceType=\r\nPD=%2\r\nForm=\r\nProcCreate=\r\nProcImport=\r\n")
            .arg(Kod, Pd);
    }

    QTemporaryDir m_dir;
    int m_files = 0;
    // Static because the suite's setup and teardown are static and run outside any single test
    // object.
    static inline bool s_ownDialog = false;
};

TEST_F(ProcessDefs, TextFileRoundTripRecreatesTheProcessAndItsNumerator)
{
    std::unique_ptr<TpdProcessIn> p(makeProcess(QStringLiteral("INV")));
    // The whole text is compared, so the order of the keys and of the entries is fixed here too.
    // The Disable line appears only under the entry that is disabled, the check entry is absent,
    // and an empty line closes the block.
    EXPECT_EQ(WriteProcessText(p.get(), true),
              QStringLiteral("Code=INV\r\nTree=601\r\nTreeName=Счета\r\nName=Счет INV\r\nLog=1\r\nNotClose=0\r\n"
                             "Sequence=DEF_INV\r\nSequenceType=год\r\nPD=TpdReports\r\nForm=TFormFlowTestDlg\r\n"
                             "ProcCreate=DefCreate\r\nProcImport=\r\n"
                             "ProcOpen=DefOpen\r\n\tInfo=открытие\r\n\tDisable=1\r\n"
                             "ProcClose=DefClose\r\n\tInfo=проверка\r\n"
                             "ProcExport=DefExport\r\n\tInfo=в банк\r\n\tAddress=C:\\Exchange\r\n\tFileName=bank\r\n"
                             "\tProcessTo=PAY\r\n\tInternal=0\r\n\tNotAntiExport=0\r\n"
                             "Print=Акт\r\n\tInfo=акт\r\n\tPath=DocReports\\act.fr3\r\n\r\n"));
    const QStringList before = entries(QStringLiteral("INV"));

    std::unique_ptr<TpdProcessInList> list(TpdProcessInList::CreateByTreeNum(session, 601));
    const QString file = m_dir.filePath(QStringLiteral("out.txt"));
    WriteProcessDefFile(list.get(), file);
    // The objects are released before their rows are deleted, so nothing from memory can help the
    // import along.
    p.reset();
    list.reset();
    dropProcesses();

    EXPECT_EQ(ReadProcessDefFile(session, file), 1);
    session->Commit();
    // The code is given in lower case on purpose: the process was stored as INV and must be found
    // regardless of case.
    std::unique_ptr<TpdProcessIn> back(TpdProcessIn::CreateByKod(session, QStringLiteral("inv")));
    ASSERT_TRUE(back->HasID());
    EXPECT_EQ(back->Name(), QStringLiteral("Счет INV"));
    EXPECT_EQ(back->TreeNum(), 601);
    EXPECT_EQ(back->Tree()->Name(), QStringLiteral("Счета"));
    EXPECT_EQ(back->IsLoged(), 1);
    EXPECT_EQ(back->PDSClass(), QStringLiteral("TpdReports"));
    EXPECT_EQ(back->Form(), QStringLiteral("TFormFlowTestDlg"));
    EXPECT_EQ(back->ProcCreate(), QStringLiteral("DefCreate"));
    EXPECT_EQ(back->Sequence()->Name(), QStringLiteral("DEF_INV")) << "the missing numerator is created";
    EXPECT_EQ(back->Sequence()->TypeObject()->Name(), QStringLiteral("год"));
    EXPECT_EQ(back->Sequence()->Val(), 0);
    // The text carries no check entries, so the route comes back without its check.
    QStringList expected = before;
    // The expected list is derived from the one taken before the export: the check line, kind 9,
    // is dropped, and the route's "check=сумма" becomes "check=". Everything else must match
    // exactly.
    expected.removeIf([](const QString &l) { return l.startsWith(QStringLiteral("9 ")); });
    expected.replaceInStrings(QStringLiteral("check=сумма"), QStringLiteral("check="));
    EXPECT_EQ(entries(QStringLiteral("INV")), expected) << "the disabled open entry stays disabled";
}

TEST_F(ProcessDefs, EveryBlockOfAFileIsReadWithOrWithoutAClosingEmptyLine)
{
    // Each case holds the same two processes, A1 and A2, and differs only in how the blocks end.
    // In the third, chopped(2) takes the last line break off, so the file ends right after
    // "ProcImport=".
    const struct
    {
        const char *what;
        QString text;
    } cases[] = {
        {"closing empty line", header(QStringLiteral("A1")) + QStringLiteral("\r\n") + header(QStringLiteral("A2")) +
                                   QStringLiteral("\r\n")},
        {"last block at the end of the file", header(QStringLiteral("A1")) + QStringLiteral("\r\n") +
                                                  header(QStringLiteral("A2"))},
        {"no line end at all", header(QStringLiteral("A1")) + QStringLiteral("\r\n") +
                                   header(QStringLiteral("A2")).chopped(2)},
        {"several empty lines, LF ends", QString(header(QStringLiteral("A1")) + QStringLiteral("\r\n\r\n\r\n") +
                                                 header(QStringLiteral("A2")))
                                             .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))},
    };
    for (const auto &c : cases) {
        // The codes repeat from case to case, so the tables are emptied first; otherwise the count
        // of 2 could come from rows of the case before.
        dropProcesses();
        EXPECT_EQ(ReadProcessDefFile(session, writeFile(c.text)), 2) << c.what;
        session->Commit();
        EXPECT_EQ(count(QStringLiteral("flow_process_in"), QStringLiteral("kod in ('A1', 'A2')")), 2) << c.what;
    }
}

TEST_F(ProcessDefs, AMalformedOrHostileFileWritesNothing)
{
    const QString good = header(QStringLiteral("OK1")) + QStringLiteral("ProcClose=DefClose\r\n\tInfo=x\r\n\r\n");
    const struct
    {
        QString block, message;
    } cases[] = {
        // The good block takes lines 1 to 15; the bad one starts at 16.
        {header(QStringLiteral("B1")) + QStringLiteral("XYZ\r\n"),
         QStringLiteral("Некорректный файл для импорта. \r\nСтрока 28: «XYZ»")},
        {header(QStringLiteral("B1")) + QStringLiteral("ProcClose=DefClose\r\n\tColor=red\r\n"),
         QStringLiteral("Некорректный файл для импорта. \r\nСтрока 29: «\tColor=red»")},
        // The header's keys stand in their order: a misspelt or swapped key,
        // a missing code line or an empty code give no process.
        {QString(header(QStringLiteral("B1"))).replace(QStringLiteral("Name=Процесс"), QStringLiteral("Nmae=Процесс")),
         QStringLiteral("Некорректный файл для импорта. \r\nСтрока 19: «Nmae=Процесс B1» — ожидается «Name=»")},
        {QString(header(QStringLiteral("B1"))).replace(QStringLiteral("Log=0\r\nNotClose=0"), QStringLiteral("NotClose=0\r\nLog=0")),
         QStringLiteral("Некорректный файл для импорта. \r\nСтрока 20: «NotClose=0» — ожидается «Log=»")},
        {header(QStringLiteral("B1")).mid(int(header(QStringLiteral("B1")).indexOf(QStringLiteral("Tree=")))),
         QStringLiteral("Некорректный файл для импорта. \r\nСтрока 16: «Tree=0» — ожидается «Code=»")},
        {header(QString()), QStringLiteral("Некорректный файл для импорта. \r\nСтрока 16: «Code=» — не указан код бизнес-процесса")},
        {header(QString(10000, QLatin1Char('K'))),
         QStringLiteral("Слишком длинное значение поля «Kod»%1: символов 10000, а допустимо не более 20. Сократите значение.")
             .arg(GetPDClassCaption(QStringLiteral("TpdProcessIn")).isEmpty()
                      ? QString()
                      : QStringLiteral(" (") + GetPDClassCaption(QStringLiteral("TpdProcessIn")) + QLatin1Char(')'))},
        {header(QStringLiteral("B1"), QStringLiteral("TpdNoSuchDoc")),
         QStringLiteral("Класс TpdNoSuchDoc не найден")},
        {header(QStringLiteral("B1")) + QStringLiteral("ProcOpen=NoSuchProc\r\n\tInfo=\r\n"),
         QStringLiteral("Процедура NoSuchProc не найдена. Проверьте настройку операции.")},
        {header(QStringLiteral("B1")) + QStringLiteral("Print=Акт\r\n\tInfo=\r\n\tPath=..\\..\\etc\\passwd\r\n"),
         QStringLiteral("Недопустимый путь к файлу: ..\\..\\etc\\passwd. Файлы процедур должны находиться в папке "
                        "отчетов.")},
        {header(QStringLiteral("B1")) + QStringLiteral("Print=Акт\r\n\tInfo=\r\n\tPath=/etc/passwd\r\n"),
         QStringLiteral("Недопустимый путь к файлу: /etc/passwd. Файлы процедур должны находиться в папке отчетов.")},
        {header(QStringLiteral("B1")) + QStringLiteral("ProcExport=DefExport\r\n\tInfo=\r\n\tAddress=Nowhere\r\n"),
         QStringLiteral("Адрес Nowhere не найден.")},
        {QString(header(QStringLiteral("B1"))).replace(QStringLiteral("Tree=0\r\nTreeName="),
                                                        QStringLiteral("Tree=999\r\nTreeName=Нет")),
         QStringLiteral("Узел дерева № 999 Нет не найден.")},
        {QString(header(QStringLiteral("B1")))
             .replace(QStringLiteral("Sequence=\r\nSequenceType="), QStringLiteral("Sequence=DEF_X\r\nSequenceType=век")),
         QStringLiteral("Недопустимое значение")},
    };
    for (const auto &c : cases) {
        // The good block stands in front of the bad one, so the test also shows that a fault in a
        // later block keeps the earlier ones from being stored.
        EXPECT_EQ(errorOf([&] { ReadProcessDefFile(session, writeFile(good + c.block)); }), c.message);
        // A commit, not a rollback: whatever the failed import had left in the transaction would
        // become permanent and show up in the counts below.
        session->Commit();
        EXPECT_EQ(count(QStringLiteral("flow_process_in")), 0) << c.message.toStdString();
        EXPECT_EQ(count(QStringLiteral("flow_process_out")), 0);
        // This concerns the case with an unknown numerator type: the numerator must not be left
        // behind when its type is refused.
        EXPECT_EQ(count(QStringLiteral("sequences"), QStringLiteral("name = 'DEF_X'")), 0);
    }
    EXPECT_EQ(ReadProcessDefFile(session, writeFile(good)), 1) << "the good block alone is read";
}

TEST_F(ProcessDefs, TheEncodingsDefinitionFilesComeInAreRead)
{
    // The name has letters and quotation marks whose bytes differ between the encodings, so text
    // read in the wrong one would not compare equal. The letter ё, for instance, is one byte in
    // Windows-1251 and two in UTF-8.
    const QString text = header(QStringLiteral("ENC")).replace(QStringLiteral("Процесс ENC"), QStringLiteral("Счёт «Аренда»"));
    // The encoder writes no byte-order mark by default, so the case puts the two bytes FF FE in
    // front itself. The first two cases carry no mark at all and have to be told apart by their
    // content.
    QStringEncoder utf16(QStringConverter::Utf16LE);
    const struct
    {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"the program's code page", toWin1251(text)},
        {"UTF-8", text.toUtf8()},
        {"UTF-8 with a byte-order mark", QByteArray("\xEF\xBB\xBF") + text.toUtf8()},
        {"UTF-16 with a byte-order mark", QByteArray("\xFF\xFE") + QByteArray(utf16(text))},
    };
    for (const auto &c : cases) {
        dropProcesses();
        const QString file = m_dir.filePath(QStringLiteral("enc.txt"));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        // The same file is rewritten for each case, so it is closed here to flush the bytes before
        // the reader opens it.
        f.close();
        ASSERT_EQ(ReadProcessDefFile(session, file), 1) << c.what;
        session->Commit();
        std::unique_ptr<TpdProcessIn> p(TpdProcessIn::CreateByKod(session, QStringLiteral("ENC")));
        ASSERT_TRUE(p->HasID()) << c.what;
        EXPECT_EQ(p->Name(), QStringLiteral("Счёт «Аренда»")) << c.what;
    }
}

TEST_F(ProcessDefs, ScriptPathsMustLieInTheReportsFolder)
{
    ASSERT_TRUE(SetConstValue(QStringLiteral("REPORTS_FOLDER"), QStringLiteral("C:\\Veltra\\Reports")));
    session->Commit();
    // A relative path passes, and so does a full one inside the folder, regardless of letter case
    // and slash direction. "ReportsOld" begins with the same characters as the folder but is
    // another one, so comparing plain prefixes would not do; a path that climbs out through ".."
    // is refused although it begins with the folder.
    const struct
    {
        const char *path;
        bool accepted;
    } cases[] = {
        {"DocReports\\act.fr3", true},
        {"C:\\Veltra\\Reports\\DocReports\\act.fr3", true},
        {"c:/veltra/reports/SQL/check.sql", true},
        {"C:\\Veltra\\ReportsOld\\act.fr3", false},
        {"C:\\Veltra\\Reports\\..\\secret.sql", false},
        {"\\\\server\\share\\act.fr3", false},
    };
    for (const auto &c : cases) {
        const QString path = QString::fromLatin1(c.path);
        const QString text = header(QStringLiteral("PATH")) + QStringLiteral("Print=Акт\r\n\tInfo=\r\n\tPath=") + path +
                             QStringLiteral("\r\n");
        const QString error = errorOf([&] { ReadProcessDefFile(session, writeFile(text)); });
        // The rollback removes a process an accepted case has created, so the next case starts
        // without the code PATH.
        session->Rollback();
        EXPECT_EQ(error.isEmpty(), c.accepted) << c.path << " " << error.toStdString();
    }
    // The constant is stored in the database the whole suite shares, and SetUp does not reset it,
    // so it is put back here for the tests that follow.
    EXPECT_TRUE(SetConstValue(QStringLiteral("REPORTS_FOLDER"), QString()));
    session->Commit();
}

TEST_F(ProcessDefs, ReadingAgainReplacesEveryEntryOfTheCarriedKinds)
{
    loginAs(QStringLiteral("Root"));
    std::unique_ptr<TpdProcessIn> p(makeProcess(QStringLiteral("REP")));
    // The file is written before the extra entry is added, so the definition does not contain it
    // and the import has to remove it.
    const QString file = writeFile(WriteProcessText(p.get(), true));
    // An entry only the cashiers see: an administrative import replaces it too.
    TpdProcessOut *hidden = entry(p.get(), ekClose, QStringLiteral("DefClose"), QStringLiteral("кассиры"));
    hidden->SetUserGroupID(groupID(flowfx::kCashiers));
    p->Save();
    session->Commit();

    loginAs(QStringLiteral("Bob"));
    // Reading twice shows that entries are replaced and not added: the counts below stay at one
    // process and four carried entries, one each for open, close, export and print.
    ReadProcessDefFile(session, file);
    ReadProcessDefFile(session, file);
    session->Commit();
    EXPECT_EQ(count(QStringLiteral("flow_process_in")), 1);
    EXPECT_EQ(count(QStringLiteral("flow_process_out"), QStringLiteral("name = 'кассиры'")), 0);
    EXPECT_EQ(count(QStringLiteral("flow_process_out"), QStringLiteral("type_object in (0, 3, 4, 8)")), 4);
    EXPECT_EQ(count(QStringLiteral("flow_process_out"), QStringLiteral("type_object = 9")), 1)
        << "the text does not carry check entries, so they stay";
}

TEST_F(ProcessDefs, XmlRoundTripKeepsChecksAndTheRouteLinkToItsCheck)
{
    std::unique_ptr<TpdProcessIn> p(makeProcess(QStringLiteral("XML")));
    const QStringList before = entries(QStringLiteral("XML"));
    QDomDocument doc;
    QDomElement node = doc.createElement(QStringLiteral("node"));
    doc.appendChild(node);
    WriteProcessXml(p.get(), node);
    const QDomElement process = node.firstChildElement(QStringLiteral("process"));
    // Checks and links are written by name, not by ID, so the definition can be read into a
    // database where the rows have other IDs.
    EXPECT_EQ(process.firstChildElement(QStringLiteral("ProcCheck")).firstChildElement(QStringLiteral("TypeCheckName")).text(),
              QStringLiteral("Оплата"));
    EXPECT_EQ(process.firstChildElement(QStringLiteral("ProcExport")).firstChildElement(QStringLiteral("CheckProc")).text(),
              QStringLiteral("сумма"));
    p.reset();
    dropProcesses();

    TpdProcessIn back(session);
    ReadProcessXml(&back, process, 0);
    session->Commit();
    // Compared without any adjustment, unlike the text round trip, because XML carries the check
    // entry and the route's link to it.
    EXPECT_EQ(entries(QStringLiteral("XML")), before);
    std::unique_ptr<TpdProcessIn> loaded(TpdProcessIn::CreateByKod(session, QStringLiteral("XML")));
    EXPECT_EQ(loaded->ProcessCheckList()->Items(0)->TypeCheck()->Name(), QStringLiteral("Оплата"));

    // A check type or a route's check the definition does not have is refused before anything is written.
    const struct
    {
        const char *parent, *child;
        QString value, message;
    } refused[] = {
        {"ProcCheck", "TypeCheckName", QStringLiteral("Никогда"), QStringLiteral("Недопустимое значение")},
        {"ProcExport", "CheckProc", QStringLiteral("другая"),
         QStringLiteral("Процедура проверки \"другая\" не найдена среди проверок бизнес-процесса XML.")},
    };
    for (const auto &c : refused) {
        dropProcesses();
        // QDom elements share their underlying nodes when copied, so a deep clone is needed;
        // changing the value through a plain copy would alter the original definition and spoil
        // the next case.
        QDomElement copy = process.cloneNode(true).toElement();
        QDomElement field = copy.firstChildElement(QString::fromLatin1(c.parent)).firstChildElement(QString::fromLatin1(c.child));
        // The text of an element is a child node of its own, so the value is set on that child and
        // not on the element.
        field.firstChild().setNodeValue(c.value);
        TpdProcessIn bad(session);
        EXPECT_EQ(errorOf([&] { ReadProcessXml(&bad, copy, 0); }), c.message);
        session->Rollback();
        EXPECT_EQ(count(QStringLiteral("flow_process_in")), 0);
    }
}

TEST_F(ProcessDefs, DeletingAllSkipsAndReportsTheProcessesDocumentsUse)
{
    // The column name flow_process_in_id is all that ties this table to processes, and
    // ProcessUseCount finds the row through it. The new table is committed before the insert,
    // because Firebird makes it usable only after that.
    exec(QStringLiteral("recreate table def_test_doc (id numeric(18,0), flow_process_in_id numeric(18,0))"));
    session->Commit();
    std::unique_ptr<TpdProcessIn> used(makeProcess(QStringLiteral("USED")));
    std::unique_ptr<TpdProcessIn> idle(makeProcess(QStringLiteral("IDLE")));
    exec(QStringLiteral("insert into def_test_doc values (1, %1)").arg(used->GetID()));
    session->Commit();
    EXPECT_EQ(ProcessUseCount(session, used->GetID()), 1);
    EXPECT_EQ(ProcessUseCount(session, idle->GetID()), 0);

    std::unique_ptr<TpdProcessInList> all(TpdProcessInList::CreateByTreeNum(session, 601));
    ASSERT_EQ(all->Count(), 2);
    EXPECT_EQ(DeleteUnusedProcesses(all.get()),
              QStringList{QStringLiteral("USED Счет USED: используется в документах (1)")});
    session->Commit();
    EXPECT_EQ(count(QStringLiteral("flow_process_in"), QStringLiteral("kod = 'USED'")), 1);
    EXPECT_EQ(count(QStringLiteral("flow_process_in"), QStringLiteral("kod = 'IDLE'")), 0);
    // The five entries are the ones makeProcess creates: a skipped process must keep all of them,
    // while the deleted one must leave none.
    EXPECT_EQ(count(QStringLiteral("flow_process_out"), QStringLiteral("process_in_id = %1").arg(used->GetID())), 5);
    EXPECT_EQ(count(QStringLiteral("flow_process_out"), QStringLiteral("process_in_id = %1").arg(idle->GetID())), 0);
    exec(QStringLiteral("drop table def_test_doc"));
    session->Commit();

    // A process another table refers to is left with the reason in words.
    std::unique_ptr<TpdProcessIn> linked(makeProcess(QStringLiteral("LINKED")));
    // The column has another name here, so the process is not reported as used in documents; it is
    // the foreign key that stops the deletion, and the report names the referring table.
    exec(QStringLiteral("recreate table def_test_link (id numeric(18,0), proc_ref numeric(18,0) references flow_process_in (id))"));
    session->Commit();
    exec(QStringLiteral("insert into def_test_link values (1, %1)").arg(linked->GetID()));
    session->Commit();
    // The list was loaded before LINKED existed, so it is loaded again.
    all.reset(TpdProcessInList::CreateByTreeNum(session, 601));
    const QStringList skipped = DeleteUnusedProcesses(all.get());
    // Looks for the one line instead of comparing the whole list, since USED is still under node
    // 601 and is handled by the same call.
    EXPECT_TRUE(skipped.contains(QStringLiteral("LINKED Счет LINKED: Удаление невозможно! На запись имеются ссылки из "
                                                "других таблиц (таблица DEF_TEST_LINK).")))
        << skipped.join(QLatin1Char('\n')).toStdString();
    session->Rollback();
    // The table has to go before the test ends: its foreign key would otherwise stop SetUp of the
    // next test from deleting the process.
    exec(QStringLiteral("drop table def_test_link"));
    session->Commit();
}

TEST_F(ProcessDefs, AProcessClassOfItsOwnReadsBackTheLinesItWrote)
{
    std::unique_ptr<TpdProcessIn> made(makeProcess(QStringLiteral("STM")));
    const QStringList before = entries(QStringLiteral("STM"));
    TStampedProcess stamped(session);
    // The process is made and saved as a plain one and then loaded by ID into the derived class,
    // which adds only the line of its own.
    stamped.Load(made->GetID());
    stamped.Stamp = QStringLiteral("красный");
    const QString text = WriteProcessText(&stamped, true);
    // The class's line stands between the header's last key and the first entry, the place where
    // the reader hands over to ReadExtraImportText.
    EXPECT_TRUE(text.contains(QStringLiteral("ProcImport=\r\nStamp=красный\r\nProcOpen=DefOpen\r\n"))) << qPrintable(text);
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    made.reset();
    dropProcesses();

    TStampedProcess back(session);
    int index = 0;
    // The index is passed by reference and moves along with the reading: the twelve header lines
    // take 0 to 11, the stamp is at 12 and the first entry at 13.
    ReadProcessText(&back, lines, index, 0);
    session->Commit();
    EXPECT_EQ(back.Stamp, QStringLiteral("красный"));
    EXPECT_EQ(back.Kod(), QStringLiteral("STM"));
    QStringList expected = before;
    expected.removeIf([](const QString &l) { return l.startsWith(QStringLiteral("9 ")); });
    expected.replaceInStrings(QStringLiteral("check=сумма"), QStringLiteral("check="));
    EXPECT_EQ(entries(QStringLiteral("STM")), expected) << "the entries after the class's own line are read";

    // A plain process knows no such line.
    TpdProcessIn plain(session);
    // The first reading has moved the index on, so it goes back to the start of the same lines.
    // This time nothing consumes the stamp, and the entry reader meets it as an unknown line.
    index = 0;
    EXPECT_EQ(errorOf([&] { ReadProcessText(&plain, lines, index, 0); }),
              QStringLiteral("Некорректный файл для импорта. \r\nStamp=красный"));
    session->Rollback();
}

} // namespace
