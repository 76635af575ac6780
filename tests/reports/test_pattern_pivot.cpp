// The page "Анализ" of a pattern report: the pivot's fields from the report's
// ".column" file and, with the chart bit, the chart under the pivot; the grid page's
// numbering column and its saving to files.
#include "flow_base_report_pattern_int.h"
#include "pivot_chart_view.h"
#include "pivot_grid.h"
#include "pivot_grid_view.h"
#include "grid_view.h"
#include "reports_fixture.h"
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTabWidget>
#include <QtCharts/QChart>

using namespace reportsfx;

namespace {

using TPattern = TFormBaseReportPatternInt;

// A line of a ".column" file: the fields the pivot reads, the rest empty.
QString column(int Id, const QString &Caption, const QString &Field, int Num, int ColumnType, int Add, int Show, int Area)
{
    // Nineteen empty strings, indexes 0 to 18, so the joined line has eighteen tabs and each value
    // keeps its index even where the fields before it stay empty. Area is the last one.
    QStringList f(19);
    f[0] = QString::number(Id);
    f[1] = Caption;
    f[2] = Field;
    f[3] = QStringLiteral("80");
    f[5] = QStringLiteral("0");
    f[6] = QString::number(Num);
    f[7] = QString::number(ColumnType);
    f[12] = QStringLiteral("0");
    f[16] = QString::number(Add);
    f[17] = QString::number(Show);
    f[18] = QString::number(Area);
    return f.join(QLatin1Char('\t'));
}

} // namespace

// Both tests follow one path: put the report's files in the store, run the report by its code,
// pick its visible window out of the application's top-level widgets and keep it here until
// teardown.
class PatternPivotTest : public ReportsTest
{
protected:
    void TearDown() override
    {
        // The window goes first, while what the base fixture set up is still there for its
        // destructor.
        window.reset();
        ReportsTest::TearDown();
    }
    // Sole owner of the window under test. A test that adopts a window opened by RunReportOf also
    // switches WA_DeleteOnClose off, or a close would delete the object a second time.
    std::unique_ptr<TPattern> window;
};

TEST_F(PatternPivotTest, TheColumnFilePlacesThePivotsFieldsAndTheChartFollowsThePivot)
{
    // Grid off, pivot (field 12) and chart (field 13) on.
    QStringList line = reportLine(50, QStringLiteral("Stock"), QStringLiteral("Остатки"), QStringLiteral("STOCK"),
                                  QStringLiteral("Rep"), 0, 0)
                           .split(QLatin1Char('\t'));
    // The fields are set by index in the split line, which is then joined again with the same tab,
    // so the other fields stay as reportLine made them.
    line[12] = QStringLiteral("1");
    line[13] = QStringLiteral("1");
    store(QStringLiteral("Reports.list"), line.join(QLatin1Char('\t')) + QStringLiteral("\r\n"));
    // STORE and KIND take two values each over relations 0 to 19, which gives the pivot groups in
    // both directions. Relation 3, for example, is "Склад А", "нечет" and 3.75. Quotes are doubled
    // because the SQL stands inside a string literal of the script.
    store(QStringLiteral("Rep\\Stock\\Stock.sqlib"),
          QStringLiteral("begin\r\n  Result := 'select case when r.rdb$relation_id < 10 then ''Склад А'' else ''Склад Б'' end as STORE, "
                         "case when mod(r.rdb$relation_id, 2) = 0 then ''чёт'' else ''нечет'' end as KIND, "
                         "cast(r.rdb$relation_id * 1.25 as numeric(15,2)) as AMOUNT, r.rdb$relation_id as ID "
                         "from rdb$relations r where r.rdb$relation_id < 20';\r\nend.\r\n"));
    // Out of Num order on purpose; ID is not offered to the pivot.
    store(QStringLiteral("Rep\\Stock\\Stock.column"),
          QStringList{column(1, QStringLiteral("Сумма"), QStringLiteral("AMOUNT"), 4, 1, 1, 1, 4),
                      column(2, QStringLiteral("Склад"), QStringLiteral("STORE"), 1, 0, 1, 1, 2),
                      column(3, QStringLiteral("Вид"), QStringLiteral("KIND"), 2, 0, 1, 1, 1),
                      column(4, QStringLiteral("Номер"), QStringLiteral("ID"), 3, 0, 1, 0, 3),
                      column(5, QStringLiteral("Ключ"), QStringLiteral("ID"), 5, 0, 0, 1, 2)}
              .join(QStringLiteral("\r\n"))
              + QStringLiteral("\r\n"));
    // The call hands no window back here, so the loop below looks for a visible one of the
    // report's class.
    TPattern::RunReportOf(TFormClassOf<TPattern>(), QVariant(), false, nullptr, QStringLiteral("STOCK"), 0, QVariant(),
                          QString(), QString(), QString(), QString());
    for (QWidget *t : QApplication::topLevelWidgets())
        if (auto *p = qobject_cast<TPattern *>(t); p && p->isVisible())
            window.reset(p);
    ASSERT_TRUE(window);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->resize(900, 640);
    ASSERT_TRUE(window->PageControl->isTabVisible(window->PageControl->indexOf(window->TabSheetPivot)));
    EXPECT_FALSE(window->PageControl->isTabVisible(window->PageControl->indexOf(window->TabSheetReport)));
    window->PageControl->setCurrentWidget(window->TabSheetPivot);
    // Lets the events queued by the page change run before the pivot is examined.
    QApplication::processEvents();
    EXPECT_TRUE(ui->messages().isEmpty()) << ui->messages().join(QLatin1Char('\n')).toStdString();

    PivotGridModel *pivot = window->cxPivot->pivot();
    // Five lines in the column file give four fields: "Ключ" has Add 0 and is left out, while
    // "Номер" has Add 1 and Show 0, so it becomes a field that is merely hidden.
    ASSERT_EQ(pivot->fieldCount(), 4);
    QStringList placed;
    for (int i = 0; i < pivot->fieldCount(); ++i) {
        const PivotField &f = pivot->field(i);
        // One string per field, caption:area:visible:format, so a single comparison checks order
        // and properties together. The flag prints as 1 or 0, as in "Номер:3:0:".
        placed << QStringLiteral("%1:%2:%3:%4").arg(f.caption).arg(int(f.area)).arg(f.visible).arg(f.displayFormat);
    }
    // In Num order: row, column, filter (hidden), data with the amount format.
    EXPECT_EQ(placed, (QStringList{QStringLiteral("Склад:2:1:"), QStringLiteral("Вид:1:1:"), QStringLiteral("Номер:3:0:"),
                                   QStringLiteral("Сумма:4:1:,0.######")}));
    // One field has area 2 and one has area 1; the hidden "Номер" in area 3 and the amount in area
    // 4 count in neither direction.
    EXPECT_EQ(pivot->rowFieldCount(), 1);
    EXPECT_EQ(pivot->columnFieldCount(), 1);
    EXPECT_EQ(window->PivotTitle->text(), QStringLiteral("Остатки"));
    // The chart stands under the pivot and draws its rows.
    ASSERT_TRUE(window->PivotChart->isVisible());
    EXPECT_EQ(window->PivotChart->pivot(), pivot);
    // Asked for directly, so that the series are checked after a rebuild from the current pivot.
    window->PivotChart->refresh();
    EXPECT_FALSE(window->PivotChart->chart()->series().isEmpty());
    look(window.get(), QStringLiteral("pattern_pivot_chart"));
}

TEST_F(PatternPivotTest, TheGridIsNumberedAndSavedByTheChosenNamesExtension)
{
    store(QStringLiteral("Reports.list"),
          reportLine(51, QStringLiteral("Rel"), QStringLiteral("Таблицы"), QStringLiteral("REL"), QStringLiteral("Rep"), 1, 0)
              + QStringLiteral("\r\n"));
    store(QStringLiteral("Rep\\Rel\\Rel.sqlib"),
          QStringLiteral("begin\r\n  Result := 'select r.rdb$relation_id as ID, trim(r.rdb$relation_name) as NAME "
                         "from rdb$relations r where r.rdb$relation_id < 3 order by 1';\r\nend.\r\n"));
    TPattern::RunReportOf(TFormClassOf<TPattern>(), QVariant(), false, nullptr, QStringLiteral("REL"), 0, QVariant(),
                          QString(), QString(), QString(), QString());
    for (QWidget *t : QApplication::topLevelWidgets())
        if (auto *p = qobject_cast<TPattern *>(t); p && p->isVisible())
            window.reset(p);
    ASSERT_TRUE(window);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    // The page is made current by hand, because the run itself is not relied on to open it.
    window->PageControl->setCurrentWidget(window->TabSheetReport);
    QApplication::processEvents();
    // The query returns ID and NAME only; the numbering column is put before them and takes index
    // 0.
    ASSERT_EQ(window->cxGrid->columns()->at(0).caption, QStringLiteral("№пп"));

    struct Case
    {
        // The name given to the save dialog, the file expected on disk, and a text it must hold,
        // or null when the content is not searched.
        const char *name, *written, *contains;
    };
    // In the text file the first row is number 1, relation 0, RDB$PAGES, parted by tabs. The
    // workbook is a compressed archive, so a plain text search in it would prove nothing.
    const Case cases[] = {
        {"grid.txt", "grid.txt", "|1\t0\tRDB$PAGES|"},
        {"grid.html", "grid.html", "RDB$PAGES"},
        {"grid.xml", "grid.xml", "RDB$PAGES"},
        {"grid", "grid.xlsx", nullptr}, // no extension: the first filter's
    };
    for (const Case &c : cases) {
        // Clearing the record in each pass makes the question compared below the one asked by this
        // save and not by an earlier one.
        ui->clear();
        ui->files = {files.filePath(QLatin1String(c.name))};
        // The answer No keeps the saved file from being opened in another program.
        ui->answers = {UiButton::No};
        window->ActSave->trigger();
        EXPECT_EQ(ui->questions(), QStringList{QStringLiteral("Открыть файл ?")}) << c.name;
        QFile f(files.filePath(QLatin1String(c.written)));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c.written;
        if (c.contains)
            EXPECT_TRUE(QString::fromUtf8(f.readAll()).contains(QString::fromUtf8(c.contains))) << c.written;
    }
    // Text lines run between bars.
    QFile text(files.filePath(QStringLiteral("grid.txt")));
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    // The empty part after the last line break is skipped, and trimmed() takes off a carriage
    // return that would otherwise stand after the closing bar.
    for (const QString &l : QString::fromUtf8(text.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        EXPECT_TRUE(l.startsWith(QLatin1Char('|')) && l.trimmed().endsWith(QLatin1Char('|'))) << l.toStdString();
    // A name of another kind writes nothing and says so.
    ui->clear();
    ui->files = {files.filePath(QStringLiteral("grid.doc"))};
    window->ActSave->trigger();
    // The extension in the message is the one typed, and the check on disk shows that the refusal
    // comes before a file is created.
    EXPECT_EQ(ui->messages(), QStringList{QStringLiteral("Неизвестный формат файла: doc")});
    EXPECT_FALSE(QFile::exists(files.filePath(QStringLiteral("grid.doc"))));
}
