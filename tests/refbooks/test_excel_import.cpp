// Import templates and the spreadsheet and DBF engines on a real database,
// with workbooks and tables made here: .xlsx by libxlsxwriter, .xls by
// Debian's python3-xlwt, DBF by shapelib.
#include "codepage.h"
#include "error_of.h"
#include "fb_fixture.h"
#include "fw_register.h"
#include "fw_sd_session.h"
#include "fw_sql_object3.h"
#include "mapper_tables.h"
#include "refbooks_register.h"
#include "sprstd_dm_sql_excel_import.h"
#include "ui_service.h"
#include <QDir>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <shapefil.h>
#include <xlsxwriter.h>

// A room of the tests: found by its code.
class TpdImpRoom : public TPDObject
{
    Q_OBJECT
    V_STR(Kod)
    V_STR(Name)
    V_INT(Floor)
    V_FLOAT(Area)
    V_DATE(Dat)
public:
    // Q_INVOKABLE lets the framework create rooms through the meta-object; the owner may be null,
    // or a session as addRoom passes it.
    Q_INVOKABLE explicit TpdImpRoom(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}
    bool LoadByKodValue(const QVariant &Value) override
    {
        // A numeric cell arrives as a double, so the key is turned into the text that the Kod
        // column holds: 103.0 becomes "103" and matches a stored "103". Fifteen significant digits
        // keep binary rounding noise out of the key.
        QString kod = Value.toString();
        if (Value.typeId() == QMetaType::Double)
            kod = QString::number(Value.toDouble(), 'g', 15);
        return LoadByFilterValues(QStringLiteral("Kod"), kod);
    }
    // The parameter of an import is the default name.
    void InitNew(const QVariant &Param) override { SetName(Param.toString()); }
};

// The mapper that RegisterClasses pairs with TpdImpRoom. It ties property names to the columns of
// IMP_ROOM, so a property added to the room has to be mapped here too before it can be stored.
class TdmImpRoom : public TSQLObject3
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmImpRoom(TDMSession *Session) : TSQLObject3(Session)
    {
        const QMetaObject *c = &TpdImpRoom::staticMetaObject;
        MapProperty(c, QStringLiteral("Kod"), 0, 20, QString(), QStringLiteral("kod"));
        MapProperty(c, QStringLiteral("Name"), 0, 100, QString(), QStringLiteral("name"));
        MapProperty(c, QStringLiteral("Floor"), 0, 9, QString(), QStringLiteral("floor"));
        MapProperty(c, QStringLiteral("Area"), 2, 15, QString(), QStringLiteral("area"));
        MapProperty(c, QStringLiteral("Dat"), 0, 0, QString(), QStringLiteral("dat"));
        // TpdImpRoom itself declares neither Owner nor ChangeTime; they are mapped next to its
        // five own properties.
        MapProperty(c, QStringLiteral("Owner"), 0, 32, QString(), QStringLiteral("owner"));
        MapProperty(c, QStringLiteral("ChangeTime"), 0, 0, QString(), QStringLiteral("changetime"));
    }
    // SetUp and storedRooms spell the same table name in their SQL, so a rename has to reach all
    // three places.
    void GetTableName(QString &Name) const override { Name = QStringLiteral("IMP_ROOM"); }
};

namespace {

// One line of an import template in short form. makeTemplate turns each entry into a
// TpdExcelImportLine, and the same entry serves both engines: the spreadsheet import goes by the
// column number, the DBF import by the field name.
struct Column
{
    const char *prop;
    // Counted from 1, while libxlsxwriter and xlwt count from 0: the floor is written to column 3
    // and described here as 4.
    int column;
    // Has to agree with the names that writeRoomsDbf gives to DBFAddField.
    const char *field;
    // Marks the line whose value identifies a room. With a key, rows whose room already exists are
    // skipped; without one every row makes a new room.
    bool key;
};

// The fixture of all import tests. The suite makes one database file, and each test then gets its
// own session, emptied tables, temporary folder and progress record. A test saves a template with
// makeTemplate, writes a file, runs the import and compares what storedRooms reads back by plain
// SQL.
class ExcelImport : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Once per process: the DBF suite derives from this one, and each test
        // empties the tables.
        static const bool made = [] {
            // Registration comes before the tables are made, because createMapperTables gets only
            // meta-objects and the mapper of the room is known through the factory.
            registerFrameworkModule();
            registerRefbooksModule();
            RegisterPDClass<TpdImpRoom>(QStringLiteral("Помещение (импорт)"));
            TSQLObjectFactory::Instance()->RegisterClasses<TpdImpRoom, TdmImpRoom>();
            // Has to be set before open(), which puts it into the connection parameters.
            s_path = testfx::TempFirebird::shared().createFresh(QStringLiteral("import.fdb"));
            // This session serves only to create the tables and is closed when the lambda ends,
            // before a test opens its own.
            std::unique_ptr<TSDSession> s(open());
            testfx::createMapperTables(s.get(), {&TpdImpRoom::staticMetaObject, &TpdExcelImport::staticMetaObject,
                                                 &TpdExcelImportLine::staticMetaObject});
            return true;
        }();
        Q_UNUSED(made);
    }

    // Returns a connected session that the caller owns; both callers put it into a unique_ptr at
    // once. The parameters and the user name are set before Connect.
    static TSDSession *open()
    {
        auto *s = static_cast<TSDSession *>(TSDIBObjectFactory::Instance()->CreateSession());
        s->Params = {QStringLiteral("USER NAME=") + testfx::TempFirebird::user(),
                     QStringLiteral("PASSWORD=") + testfx::TempFirebird::password(),
                     QStringLiteral("REMOTE DATABASE=") + s_path};
        s->UserName = QStringLiteral("tester");
        s->Connect();
        return s;
    }

    // Every test starts from empty tables, whatever the one before it committed. The final Commit
    // makes the deletion lasting, so a rollback during the test cannot bring old rows back.
    void SetUp() override
    {
        session.reset(open());
        // Each report is kept as "text|count|percent", for example "Загрузка из Excel|1|11". The
        // lambda holds this, and the session is destroyed in TearDown while the fixture still
        // exists.
        session->OnProgress = [this](TFWObject *, const QString &Text, int Count, int Percent, bool &Cancel) {
            progress << QStringLiteral("%1|%2|%3").arg(Text).arg(Count).arg(Percent);
            // With cancelAt 0 nothing is cancelled; with 3, counts 1 and 2 pass and a count of 3
            // or more asks for the cancel.
            Cancel = cancelAt > 0 && Count >= cancelAt;
        };
        std::unique_ptr<QSqlQuery> q(session->CreateQuery());
        // Template lines are deleted before the templates they refer to.
        for (const char *table : {"IMP_ROOM", "EXCEL_IMPORT_LINE", "EXCEL_IMPORT"})
            session->ExecSQL(q.get(), QStringLiteral("delete from ") + QLatin1String(table), nullptr, nullptr);
        // The unique_ptr covers the case that ExecSQL throws; release() then passes the pointer to
        // the session, so it is not deleted here as well.
        session->ReleaseQuery(q.release());
        session->Commit();
    }

    void TearDown() override
    {
        templates.clear(); // before the session that owns them
        // Drops whatever the test left uncommitted.
        session->Rollback();
        session.reset();
    }

    // A template for rooms, saved with its lines.
    TpdExcelImport *makeTemplate(const QList<Column> &columns, int ignoreFirst = 2, int ignoreLast = 0)
    {
        // The template is saved before its lines are made, since each line stores its ID. Nothing
        // is committed here: the caller decides when that happens.
        auto *t = new TpdExcelImport(session.get());
        t->SetName(QStringLiteral("Помещения"));
        t->SetPdName(QStringLiteral("TpdImpRoom"));
        // The number of the first row to read, counted from 1: 2 passes over the heading, 12
        // starts below the data of writeRoomsXlsx.
        t->SetIgnoreFirst(ignoreFirst);
        // How many filled rows to leave out at the end: 1 drops the totals row.
        t->SetIgnoreLast(ignoreLast);
        t->Save();
        for (const Column &c : columns) {
            TpdExcelImportLine *l = t->Lines()->New();
            l->SetExcelImportId(t->GetID());
            l->SetPropName(QString::fromLatin1(c.prop));
            l->SetNumColumn(c.column);
            l->SetNameColumn(QString::fromLatin1(c.field));
            l->SetMainProp(c.key ? 1 : 0);
        }
        t->Lines()->Save();
        // The fixture keeps the template until TearDown, so the returned pointer is borrowed and
        // must not be deleted.
        templates.emplace_back(t);
        return t;
    }

    // Gives one string per room, fields joined by "|" and rows ordered by code. A date that is
    // null ends the string with nothing after the last bar.
    QStringList storedRooms()
    {
        QStringList rows;
        std::unique_ptr<QSqlQuery> q(session->CreateQuery());
        session->ExecSQL(q.get(), QStringLiteral("select kod, name, floor, area, dat from IMP_ROOM order by kod"), nullptr,
                         nullptr);
        // After ExecSQL the query already stands on its first row, so the loop tests isValid()
        // first; starting with next() would lose that row.
        for (bool ok = q->isValid(); ok; ok = q->next())
            rows << QStringLiteral("%1|%2|%3|%4|%5")
                        .arg(q->value(0).toString(), q->value(1).toString(), q->value(2).toString(),
                             q->value(3).toString(), q->value(4).toDate().toString(QStringLiteral("dd.MM.yyyy")));
        session->ReleaseQuery(q.release());
        return rows;
    }

    // Stores a room the import will meet as existing data. It is committed, so undoing an import
    // leaves it in place, and its own name tells it from an imported room.
    void addRoom(const QString &kod)
    {
        TpdImpRoom r(session.get());
        r.SetKod(kod);
        r.SetName(QStringLiteral("был раньше"));
        r.Save();
        session->Commit();
    }

    // Rows 2 to 10 (1 is the heading): code, a name in two parts, floor,
    // area, date; row 10 is a totals row.
    QString writeRoomsXlsx(const QString &badArea = QString())
    {
        const QString path = dir.filePath(QStringLiteral("rooms.xlsx"));
        lxw_workbook *wb = workbook_new(QFile::encodeName(path).constData());
        lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
        lxw_format *date = workbook_add_format(wb);
        format_set_num_format(date, "dd.mm.yyyy");
        worksheet_write_string(ws, 0, 0, "Код", nullptr);
        worksheet_write_string(ws, 0, 1, "Корпус", nullptr);
        // The row index starts from 0, so r = 1 is row 2 of the sheet, with code 101, floor 1 % 3
        // + 1 = 2 and area 10.25; r = 8 gives 108, floor 3 and area 82.
        for (int r = 1; r <= 8; ++r) {
            // The code is written as a number on purpose, while Kod is a string property.
            worksheet_write_number(ws, r, 0, 100 + r, nullptr);
            worksheet_write_string(ws, r, 1, QStringLiteral("Корпус %1").arg(r).toUtf8().constData(), nullptr);
            worksheet_write_string(ws, r, 2, "офис", nullptr);
            worksheet_write_number(ws, r, 3, r % 3 + 1, nullptr);
            // The bad text goes into the third data row, code 103, so that two good rows come
            // before it and there is something to undo.
            if (r == 3 && !badArea.isEmpty())
                worksheet_write_string(ws, r, 4, badArea.toUtf8().constData(), nullptr);
            else
                worksheet_write_number(ws, r, 4, 10.25 * r, nullptr);
            // A date cell is a plain number in the workbook; only its number format shows that it
            // is a date.
            lxw_datetime d = {2024, 3, r, 0, 0, 0};
            worksheet_write_datetime(ws, r, 5, &d, date);
        }
        // Row 10 has a text in the key column and the sum of the areas, 10.25 * 36 = 369, so it
        // looks like data unless the template leaves it out.
        worksheet_write_string(ws, 9, 0, "Итого", nullptr);
        worksheet_write_number(ws, 9, 4, 369, nullptr);
        // Closing is what writes the file, so it has to come before the import. EXPECT is used
        // because ASSERT cannot stand in a function that returns a value.
        EXPECT_EQ(workbook_close(wb), LXW_NO_ERROR);
        return path;
    }

    static const QList<Column> &roomColumns()
    {
        // Name has two lines: their values are added one after another, with a space between, to
        // the default name, as in "Помещение Корпус 1 офис".
        static const QList<Column> c = {{"Kod", 1, "KOD", true},   {"Name", 2, "NAME", false}, {"Name", 3, "", false},
                                        {"Floor", 4, "FLOOR", false}, {"Area", 5, "AREA", false}, {"Dat", 6, "DAT", false}};
        return c;
    }

    // The import's own steps: list loads show and end their own progress.
    QStringList importSteps() const
    {
        QStringList steps;
        for (const QString &p : progress)
            if (p.startsWith(QStringLiteral("Загрузка")))
                steps << p;
        return steps;
    }

    static QString s_path;
    std::unique_ptr<TSDSession> session;
    // Owns what makeTemplate returned.
    std::vector<std::unique_ptr<TpdExcelImport>> templates;
    QTemporaryDir dir;
    QStringList progress;
    // The count at which OnProgress asks for a cancel; 0 lets the import run to its end.
    int cancelAt = 0;
};
QString ExcelImport::s_path;

TEST_F(ExcelImport, TemplatesKeepTheirLinesAndAreFoundByName)
{
    TpdExcelImport *t = makeTemplate(roomColumns());
    session->Commit();
    // The name was saved as "Помещения", so this also checks that the search ignores case.
    std::unique_ptr<TpdExcelImportList> found(TpdExcelImportList::CreateByName(session.get(), QStringLiteral("ПОМЕЩЕНИЯ")));
    ASSERT_EQ(found->Count(), 1);
    TpdExcelImport *back = found->Items(0);
    EXPECT_EQ(back->PdName(), QStringLiteral("TpdImpRoom"));
    ASSERT_EQ(back->Lines()->Count(), 6);
    EXPECT_EQ(back->Lines()->Items(0)->ExcelImport()->Name(), QStringLiteral("Помещения"));
    back->Delete();
    session->Commit();
    // Deleting the template has to take its lines along; they are looked up by the ID that t still
    // holds.
    std::unique_ptr<TpdExcelImportLineList> lines(TPDListCreate<TpdExcelImportLineList>::ByFilterValues(
        session.get(), QStringLiteral("ExcelImportId"), QVariant(qint64(t->GetID()))));
    EXPECT_EQ(lines->Count(), 0);
    std::unique_ptr<TpdExcelImportList> none(TpdExcelImportList::CreateByName(session.get(), QStringLiteral("Помещения")));
    EXPECT_EQ(none->Count(), 0);
}

TEST_F(ExcelImport, XlsxRowsUpToTheTotalsRowBecomeRoomsAndExistingCodesAreSkipped)
{
    // Of the eight data rows, the one with code 103 meets this room and is skipped, which leaves
    // seven new ones.
    addRoom(QStringLiteral("103"));
    TpdExcelImport *t = makeTemplate(roomColumns(), 2, 1);
    TPDList owner(session.get());
    t->ImportFromExcel(writeRoomsXlsx(), &owner, QStringLiteral("Помещение"));
    session->Commit();
    // Rows 2 to 9: the totals row (the key of row 10 is filled, that of row 11 not) is left out.
    EXPECT_EQ(owner.Count(), 7);
    const QStringList rows = storedRooms();
    ASSERT_EQ(rows.size(), 8);
    EXPECT_EQ(rows.at(0), QStringLiteral("101|Помещение Корпус 1 офис|2|10.25|01.03.2024"));
    // The existing room keeps its name and its empty fields: a skipped row changes nothing in it.
    EXPECT_EQ(rows.at(2), QStringLiteral("103|был раньше|0|0|"));
    EXPECT_EQ(rows.at(7), QStringLiteral("108|Помещение Корпус 8 офис|3|82|08.03.2024"));
    EXPECT_FALSE(rows.join(QLatin1Char(' ')).contains(QLatin1String("Итого")));
    // The percentage is taken of nine rows, 2 to 10: 1 of 9 is 11, and 8 of 9 is 89. The skipped
    // 103 is counted, and the totals row is in the nine though it is not imported.
    EXPECT_EQ(importSteps().first(), QStringLiteral("Загрузка из Excel|1|11"));
    EXPECT_EQ(importSteps().last(), QStringLiteral("Загрузка из Excel|8|89"));
    // An empty text with zeros ends the progress display.
    EXPECT_EQ(progress.last(), QStringLiteral("|0|0"));
}

TEST_F(ExcelImport, WithoutAKeyLineEveryRowIsNewAndAnEmptyFirstRowImportsNothing)
{
    addRoom(QStringLiteral("101"));
    QList<Column> columns = roomColumns();
    columns[0].key = false;
    const QString file = writeRoomsXlsx();
    // Row 12 is empty, so the only room is the one added above.
    makeTemplate(columns, 12)->ImportFromExcel(file, nullptr, QVariant());
    EXPECT_EQ(storedRooms().size(), 1);
    makeTemplate(columns, 2)->ImportFromExcel(file, nullptr, QVariant());
    session->Commit();
    // Rows 2 to 10, the totals row too, and 101 twice.
    const QStringList rows = storedRooms();
    // Nine imported rows and the room that was there before.
    ASSERT_EQ(rows.size(), 10);
    // Only the imported 101 has this name; the older one is called "был раньше". The null
    // parameter leaves no default in front.
    EXPECT_EQ(rows.count(QStringLiteral("101|Корпус 1 офис|2|10.25|01.03.2024")), 1);
    EXPECT_TRUE(rows.last().startsWith(QStringLiteral("Итого||0|369|")));
}

TEST_F(ExcelImport, AValueThatCannotBeSetUndoesTheWholeImport)
{
    TpdExcelImport *t = makeTemplate(roomColumns());
    TPDList owner(session.get());
    // Rooms 101 and 102 come before the bad area of 103, so the checks below show that finished
    // rows are undone as well, in the owner list and in the table.
    EXPECT_EQ(errorOf([&] { t->ImportFromExcel(writeRoomsXlsx(QStringLiteral("много")), &owner, QVariant()); }),
              QStringLiteral("'много' не является допустимым числом"));
    EXPECT_EQ(owner.Count(), 0);
    EXPECT_TRUE(storedRooms().isEmpty());
    // Reading again after a commit shows that no room was left pending in the transaction.
    session->Commit();
    EXPECT_TRUE(storedRooms().isEmpty());
    // The template saved before the import stays.
    std::unique_ptr<TpdExcelImportList> found(TpdExcelImportList::CreateByName(session.get(), QStringLiteral("Помещения")));
    EXPECT_EQ(found->Count(), 1);

    // A cancel in the progress window undoes it too.
    cancelAt = 3;
    // Cleared so that the last entry checked below comes from the cancelled import.
    progress.clear();
    EXPECT_THROW(t->ImportFromExcel(writeRoomsXlsx(), nullptr, QVariant()), EAbort);
    EXPECT_TRUE(storedRooms().isEmpty());
    EXPECT_EQ(progress.last(), QStringLiteral("|0|0"));
    // Only the first 22 characters are compared, because the rest of the message depends on the
    // temporary folder.
    EXPECT_EQ(errorOf([&] { t->ImportFromExcel(dir.filePath(QStringLiteral("none.xlsx")), nullptr, QVariant()); })
                  .left(22),
              QStringLiteral("Не могу открыть книгу "));
}

TEST_F(ExcelImport, XlsWorkbooksReadLikeXlsx)
{
    const QString path = dir.filePath(QStringLiteral("rooms.xls"));
    // Column index 2 is left empty, so the second Name line adds nothing, not even a space: the
    // name stays "Склад №1".
    const QString script = QStringLiteral(
        "import sys, datetime, xlwt\n"
        "wb = xlwt.Workbook(encoding='utf-8')\n"
        "ws = wb.add_sheet('Лист1')\n"
        "d = xlwt.easyxf(num_format_str='DD.MM.YYYY')\n"
        "ws.write(0, 0, 'Код')\n"
        "for r in range(1, 4):\n"
        "    ws.write(r, 0, 200 + r)\n"
        "    ws.write(r, 1, 'Склад №%d' % r)\n"
        "    ws.write(r, 3, r)\n"
        "    ws.write(r, 4, 5.5 * r)\n"
        "    ws.write(r, 5, datetime.date(2023, 12, r), d)\n"
        "wb.save(sys.argv[1])\n");
    QProcess py;
    // With -c, Python puts the arguments after the script into sys.argv from index 1, which is
    // where the script takes the path from.
    py.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path});
    // Also fails when the interpreter cannot be started, not only after 30 seconds.
    ASSERT_TRUE(py.waitForFinished(30000)) << "python3-xlwt";
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    makeTemplate(roomColumns())->ImportFromExcel(path, nullptr, QVariant());
    session->Commit();
    EXPECT_EQ(storedRooms(), QStringList({QStringLiteral("201|Склад №1|1|5.5|01.12.2023"),
                                          QStringLiteral("202|Склад №2|2|11|02.12.2023"),
                                          QStringLiteral("203|Склад №3|3|16.5|03.12.2023")}));
}

// Adds a DBF writer to the fixture; the session, templates and progress record are those of
// ExcelImport.
class DbfImport : public ExcelImport
{
protected:
    // Four records in the DOS code page; the second has a floor that is no
    // number, the third an empty name, the fourth is marked deleted.
    QString writeRoomsDbf()
    {
        const QString path = dir.filePath(QStringLiteral("rooms.dbf"));
        // The language mark in the header goes with the cp866 bytes that toCp866 produces for the
        // texts below.
        DBFHandle h = DBFCreateEx(QFile::encodeName(path).constData(), "LDID/38");
        EXPECT_NE(h, nullptr);
        DBFAddField(h, "KOD", FTString, 10, 0);
        DBFAddField(h, "NAME", FTString, 40, 0);
        // The floor is a text field so that it can hold "два", which fails only when it is set
        // into the integer property.
        DBFAddField(h, "FLOOR", FTString, 5, 0);
        DBFAddField(h, "AREA", FTDouble, 12, 2);
        DBFAddNativeFieldType(h, "DAT", 'D', 8, 0);
        struct Rec
        {
            // A null name or date is written as a NULL attribute.
            const char *kod, *name, *floor;
            double area;
            const char *dat;
        };
        const Rec recs[] = {{"301", "Зал", "1", 40.5, "20240115"},
                            {"302", "Кухня", "два", 12, "20240116"},
                            {"303", nullptr, "3", 7.25, nullptr},
                            {"304", "Удалённая", "4", 1, "20240118"}};
        for (int i = 0; i < 4; ++i) {
            DBFWriteStringAttribute(h, i, 0, recs[i].kod);
            if (recs[i].name)
                DBFWriteStringAttribute(h, i, 1, toCp866(QString::fromUtf8(recs[i].name)).constData());
            else
                DBFWriteNULLAttribute(h, i, 1);
            DBFWriteStringAttribute(h, i, 2, toCp866(QString::fromUtf8(recs[i].floor)).constData());
            DBFWriteDoubleAttribute(h, i, 3, recs[i].area);
            // shapelib formats whatever goes into a date field as a number:
            // the date's digits are written as they stand.
            if (recs[i].dat)
                DBFWriteAttributeDirectly(h, i, 4, const_cast<char *>(recs[i].dat));
            else
                DBFWriteNULLAttribute(h, i, 4);
        }
        // The record is only marked: it stays in the file and in the record count of the header,
        // so progress still runs to 4.
        DBFMarkRecordDeleted(h, 3, 1);
        // Closing completes the file on disk, so the import may open it only after this.
        DBFClose(h);
        return path;
    }
};

TEST_F(DbfImport, ABadRecordGoesToTheLogAndTheOthersAreImported)
{
    TpdExcelImport *t = makeTemplate(roomColumns());
    // Item 2 is the second Name line, so 301 gets the default, its name and its code: "Комната Зал
    // 301".
    t->Lines()->Items(2)->SetNameColumn(QStringLiteral("KOD")); // the code goes into the name as well
    t->Lines()->Save();
    writeRoomsDbf();
    // With a log the import asks nothing: the bad record is written down and reading goes on.
    QStringList log;
    // A folder, a backslash and the file name.
    t->ImportFromDbf(dir.path() + QStringLiteral("\\rooms.dbf"), nullptr, &log, QStringLiteral("Комната"));
    session->Commit();
    // The empty name of 303 leaves the default; the deleted record is not read.
    EXPECT_EQ(storedRooms(), QStringList({QStringLiteral("301|Комната Зал 301|1|40.5|15.01.2024"),
                                          QStringLiteral("303|Комната 303|3|7.25|")}));
    ASSERT_EQ(log.size(), 1);
    // The values are listed in the order of the template lines as the file holds them: the area
    // with two decimals, the date as bare digits.
    EXPECT_EQ(log.at(0), QStringLiteral("Запись \n'два' не является допустимым числом\n 302 Кухня 302 два 12.00 20240116\n"
                                        " не может быть загружена."));
    EXPECT_EQ(importSteps().last(), QStringLiteral("Загрузка из ДБФ|4|100"));
    EXPECT_EQ(progress.last(), QStringLiteral("|0|0"));
}

TEST_F(DbfImport, WithoutALogTheUserChoosesAndNoUndoesEverything)
{
    TpdExcelImport *t = makeTemplate(roomColumns());
    const QString file = writeRoomsDbf();
    ScriptedUi ui;
    // Record 301 is already read when 302 raises the question, so No has to undo a good record
    // too.
    ui.answers = {UiButton::No};
    t->ImportFromDbf(file, nullptr, nullptr, QVariant());
    ASSERT_EQ(ui.questions().size(), 1);
    EXPECT_EQ(ui.questions().at(0), QStringLiteral("Запись \n'два' не является допустимым числом\n 302 Кухня два 12.00 20240116\n"
                                                   " не может быть загружена. Продолжить?"));
    session->Commit();
    EXPECT_TRUE(storedRooms().isEmpty());
    // Yes leaves out only 302; with 304 deleted, 301 and 303 remain.
    ui.answers = {UiButton::Yes};
    t->ImportFromDbf(file, nullptr, nullptr, QVariant());
    session->Commit();
    EXPECT_EQ(storedRooms().size(), 2);

    // A path needs both parts: the first has no folder, the second no file name.
    for (const QString &bad : {QStringLiteral("rooms.dbf"), dir.path() + QLatin1Char('/')})
        EXPECT_EQ(errorOf([&] { t->ImportFromDbf(bad, nullptr, nullptr, QVariant()); }),
                  QStringLiteral("Некорректный путь к файлу."));
}

TEST_F(DbfImport, AHeaderClaimingMoreRecordsThanTheFileHoldsStopsTheImportBeforeAnyRecord)
{
    // Without a key line nothing else would stop at the end of the records.
    QList<Column> columns = roomColumns();
    columns[0].key = false;
    TpdExcelImport *t = makeTemplate(columns);
    const QString file = writeRoomsDbf();
    {
        // The inner block closes the file, so the changed header is written before the import
        // reads it.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Bytes 4 to 7 of a DBF header hold the record count, lowest byte first: E8 03 00 00 is
        // 0x3E8, or 1000. The length is given to QByteArray because the data contains zero bytes.
        ASSERT_TRUE(f.seek(4));
        f.write(QByteArray("\xe8\x03\x00\x00", 4)); // 1000 records, the file holds 4
    }
    EXPECT_EQ(errorOf([&] { t->ImportFromDbf(file, nullptr, nullptr, QVariant()); }),
              QStringLiteral("Файл %1 повреждён: в заголовке указано записей 1000, а в файле их не больше 4").arg(file));
    session->Commit();
    EXPECT_TRUE(storedRooms().isEmpty());
}

} // namespace

#include "test_excel_import.moc"
