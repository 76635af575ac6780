// Preparation: band order, groups and totals, page breaks and numbers,
// stretched texts, variables, the template's script, data sources.
#include "fb_fixture.h"
#include "frx_report.h"
#include "frx_text.h"
#include "fs_script.h"
#include "mem_table_model.h"
#include "report_fixture.h"
#include "veltra_error.h"
#include <QSqlError>
#include <QSqlQuery>

using namespace rfx;

namespace {

// Orders of two organisations with their lines: groups by organisation,
// master-detail, footers, summary and page numbers.
struct OrdersReport
{
    TfrxReport report;
    OrdersReport()
    {
        // The part after the colon gives the column's type: whole number, fraction or date; a
        // plain name is text. Orders of one organisation stand next to each other, as the grouping
        // needs.
        auto *orders = source(report, QStringLiteral("Orders"),
                              table({"ID:i", "ORG", "NUM", "DAT:d"},
                                    {{1, "ООО Альфа", "А-1", QDate(2025, 3, 1)},
                                     {2, "ООО Альфа", "А-2", QDate(2025, 3, 2)},
                                     {3, "ИП Бета", "Б-1", QDate(2025, 3, 3)}}));
        // Deliberately out of order: the line of order 3 comes first and those of order 1 are
        // apart, so the right lines can come only from the link to the master and not from their
        // position.
        auto *lines = source(report, QStringLiteral("Lines"),
                             table({"PARENT_ID:i", "NAME", "SUM:f"},
                                   {{3, "Парковка", 100.0},
                                    {1, "Аренда офиса", 1000.0},
                                    {2, "Аренда склада", 500.0},
                                    {1, "Коммунальные услуги", 234.5}}));
        // For each order, only the lines whose PARENT_ID equals its ID are passed to the detail
        // band.
        lines->setMaster(orders, QStringLiteral("ID"), QStringLiteral("PARENT_ID"));
        TfrxReportPage *page = report.addPage();
        memo(page->addBand(TfrxBandType::PageHeader, "PH", 30), "PHText", "Отчет по заказам", 0, 0, 300);
        TfrxBand *gh = page->addBand(TfrxBandType::GroupHeader, "GH", 20);
        // A new group starts when this value differs from the one of the row before. The second
        // order has the same organisation and stays in the first group.
        gh->m_condition = QStringLiteral("<Orders.\"ORG\">");
        memo(gh, "GHText", "[Orders.\"ORG\"]", 0, 0, 300);
        TfrxBand *md = dataBand(page, TfrxBandType::MasterData, "MD", "Orders", 20);
        memo(md, "MDText", "Заказ [Orders.\"NUM\"] от [<Orders.\"DAT\">]", 0, 0, 300);
        TfrxBand *dd = dataBand(page, TfrxBandType::DetailData, "DD", "Lines", 20);
        memo(dd, "DDText", "[Line#]. [Lines.\"NAME\"]: [Lines.\"SUM\"]", 0, 0, 300);
        // No band is named, and the sum covers the detail rows of the current order: 1000 + 234,5
        // = 1234,5 for the first.
        memo(page->addBand(TfrxBandType::Footer, "DF", 20), "DFText", "Итого по заказу: [SUM(<Lines.\"SUM\">)]", 0, 0, 300);
        // Naming DD carries the sum over the orders of the group, 1234,5 + 500 = 1734,5, while
        // COUNT(MD) counts the orders themselves, here 2.
        memo(page->addBand(TfrxBandType::GroupFooter, "GF", 20), "GFText",
             "Итого [Orders.\"ORG\"]: [SUM(<Lines.\"SUM\">, DD)] за [COUNT(MD)] зак.", 0, 0, 400);
        // Outside the groups the same functions run over the whole report: 1734,5 + 100 = 1834,5
        // in four rows, an average of 458,625.
        memo(page->addBand(TfrxBandType::ReportSummary, "RS", 20), "RSText",
             "Всего: [SUM(<Lines.\"SUM\">, DD)]; строк [COUNT(DD)]; наибольшая [MAX(<Lines.\"SUM\">, DD)]; "
             "средняя [AVG(<Lines.\"SUM\">, DD)]",
             0, 0, 600);
        // The total is known only after the last page is laid out, so it has to be filled in
        // afterwards.
        memo(page->addBand(TfrxBandType::PageFooter, "PF", 20), "PFText", "Страница [Page#] из [TotalPages#]", 0, 0, 300);
    }
};

TEST(ReportPrepare, MasterDetailGroupsAndTotals)
{
    OrdersReport r;
    r.report.prepare();
    const TfrxPreparedReport &p = r.report.prepared();
    ASSERT_EQ(p.pageCount(), 1);
    const TfrxPreparedPage &page = p.pages.at(0);
    // The first order prints two lines and its footer, the second one line and its footer, and
    // only then the group closes. The summary follows the last group and the page footer ends the
    // list.
    EXPECT_EQ(bandNames(page), QStringList({"PH", "GH", "MD", "DD", "DD", "DF", "MD", "DD", "DF", "GF", "GH", "MD",
                                            "DD", "DF", "GF", "RS", "PF"}));
    EXPECT_EQ(textsOf(page, "GHText"), QStringList({"ООО Альфа", "ИП Бета"}));
    EXPECT_EQ(textsOf(page, "MDText"),
              QStringList({"Заказ А-1 от 01.03.2025", "Заказ А-2 от 02.03.2025", "Заказ Б-1 от 03.03.2025"}));
    // The row number starts again at 1 for each order. Numbers without a display format use a
    // decimal comma and drop trailing zeros.
    EXPECT_EQ(textsOf(page, "DDText"), QStringList({"1. Аренда офиса: 1000", "2. Коммунальные услуги: 234,5",
                                                    "1. Аренда склада: 500", "1. Парковка: 100"}));
    EXPECT_EQ(textsOf(page, "DFText"),
              QStringList({"Итого по заказу: 1234,5", "Итого по заказу: 500", "Итого по заказу: 100"}));
    EXPECT_EQ(textsOf(page, "GFText"), QStringList({"Итого ООО Альфа: 1734,5 за 2 зак.", "Итого ИП Бета: 100 за 1 зак."}));
    EXPECT_EQ(textOf(page, "RSText"), "Всего: 1834,5; строк 4; наибольшая 1000; средняя 458,625");
    EXPECT_EQ(textOf(page, "PFText"), "Страница 1 из 1");
    // Bands follow each other down the page; the page footer sits at the bottom margin.
    for (qsizetype i = 1; i + 1 < page.bands.size(); ++i)
        EXPECT_DOUBLE_EQ(page.bands.at(i).top, page.bands.at(i - 1).top + page.bands.at(i - 1).height);
    // The footer is measured from the paper's edge and not from the band above it, which is why
    // the loop leaves the last band out.
    EXPECT_NEAR(page.bands.last().top + page.bands.last().height, (297 - 10) * kFrxUnitsPerMm, 0.01);

    // Preparing again gives the same pages: aggregates and rows start afresh.
    r.report.prepare();
    // A sum that was not reset would print twice the total here, 3669.
    EXPECT_EQ(textOf(r.report.prepared().pages.at(0), "RSText"), "Всего: 1834,5; строк 4; наибольшая 1000; средняя 458,625");
}

// Rows that do not fit move to the next page; page numbers count all pages;
// a page footer sums its own page; a group that starts a new page does so.
TEST(ReportPrepare, PageBreaksNumbersAndPageTotals)
{
    TfrxReport report;
    QList<QVariantList> rows;
    for (int i = 1; i <= 60; ++i)
        rows << QVariantList{i, i <= 50 ? "A" : "B"};
    source(report, "T", table({"N:i", "G"}, rows));
    TfrxReportPage *page = report.addPage();
    page->addBand(TfrxBandType::PageHeader, "PH", 30);
    // A header of height 0 takes no room, so it can start pages without changing how many rows
    // fit.
    TfrxBand *gh = page->addBand(TfrxBandType::GroupHeader, "GH", 0);
    // Here the field stands without angle brackets, in the other grouped report with them; the
    // condition accepts both forms.
    gh->m_condition = QStringLiteral("T.\"G\"");
    // The first group must not leave an empty page in front of it: the expected count of four has
    // no room for one.
    gh->m_startNewPage = true;
    TfrxBand *md = dataBand(page, TfrxBandType::MasterData, "MD", "T", 40);
    memo(md, "Row", "Строка [T.\"N\"] ([Line#])", 0, 0, 200);
    // In a page footer the sum over MD starts anew on each page: 1 to 24 give 300, 25 to 48 give
    // 876, 49 + 50 give 99 and 51 to 60 give 555.
    memo(page->addBand(TfrxBandType::PageFooter, "PF", 20), "PFText",
         "Стр. [Page#] из [TotalPages#], сумма по странице [SUM(<T.\"N\">, MD)]", 0, 0, 400);
    report.prepare();
    const TfrxPreparedReport &p = report.prepared();
    ASSERT_EQ(p.pageCount(), 4); // 24 + 24 + 2 rows of group A, then group B on its own page
    // The top edge of the page footer, in report units: the sheet less its 10 mm margin and the
    // footer's own 20.
    const double limit = (297 - 10) * kFrxUnitsPerMm - 20;
    int firstRow = 1;
    const QList<int> perPage = {24, 24, 2, 10};
    for (int i = 0; i < p.pageCount(); ++i) {
        const TfrxPreparedPage &pg = p.pages.at(i);
        const QStringList rowsOnPage = textsOf(pg, "Row");
        ASSERT_EQ(rowsOnPage.size(), perPage.at(i)) << i;
        // The field goes on counting while the line number starts again with the group, so row 51
        // prints as "Строка 51 (1)".
        EXPECT_EQ(rowsOnPage.first(), QStringLiteral("Строка %1 (%2)").arg(firstRow).arg(firstRow <= 50 ? firstRow : firstRow - 50));
        int pageSum = 0;
        for (int n = firstRow; n < firstRow + perPage.at(i); ++n)
            pageSum += n;
        EXPECT_EQ(textOf(pg, "PFText"), QStringLiteral("Стр. %1 из 4, сумма по странице %2").arg(i + 1).arg(pageSum));
        // Only the rows are held to the limit, because the footer band lies below it by design.
        for (const TfrxPreparedBand &b : pg.bands) {
            if (b.name != QLatin1String("MD"))
                continue;
            EXPECT_LE(b.top + b.height, limit + 0.01);
        }
        firstRow += perPage.at(i);
    }
}

// Rows fill the left column, then the right one, then the next page; a
// band asking for a new column starts one.
TEST(ReportPrepare, Columns)
{
    TfrxReport report;
    QList<QVariantList> rows;
    for (int i = 1; i <= 25; ++i)
        rows << QVariantList{i};
    source(report, "T", table({"N:i"}, rows));
    TfrxReportPage *page = report.addPage();
    // Rows are set into two columns, while the page header stands above both.
    page->m_columns = 2;
    page->addBand(TfrxBandType::PageHeader, "PH", 60);
    TfrxBand *md = dataBand(page, TfrxBandType::MasterData, "MD", "T", 100);
    memo(md, "Row", "[T.\"N\"]", 0, 0, 100);
    md->m_onBeforePrint = QStringLiteral("Before");
    // The property is assigned on each row and not just switched on. Row 24 sets it back to false
    // and can follow under row 23 in the same column.
    report.setScript(QStringLiteral("procedure Before(Sender: Variant); begin MD.StartNewColumn := <T.\"N\"> = 23; end; begin end."));
    report.prepare();
    const TfrxPreparedReport &p = report.prepared();
    ASSERT_EQ(p.pageCount(), 2);
    // The page's left margin is 10 mm, and each column takes half of the width between the
    // margins.
    const double left = 10 * kFrxUnitsPerMm, column = page->contentWidth() / 2;
    QList<double> xs;
    QStringList texts;
    // The header band carries no text objects, so the objects found here are the rows alone, in
    // printing order.
    for (const TfrxPreparedObject &o : p.pages.at(0).objects) {
        xs << o.rect.left();
        texts << o.text;
    }
    ASSERT_EQ(texts.size(), 18); // nine rows of 100 fit under the header in each column
    EXPECT_EQ(texts.first(), "1");
    EXPECT_DOUBLE_EQ(xs.at(0), left);
    // Index 8 is the ninth and last row of the left column; index 9 opens the right one.
    EXPECT_DOUBLE_EQ(xs.at(8), left);
    EXPECT_DOUBLE_EQ(xs.at(9), left + column);
    EXPECT_EQ(texts.at(9), "10");
    const TfrxPreparedPage &second = p.pages.at(1);
    EXPECT_EQ(second.texts(), QStringList({"19", "20", "21", "22", "23", "24", "25"}));
    // Rows 19 to 22 fill part of the left column of page two. Row 22, at index 3, is the last
    // there, although more would fit.
    EXPECT_DOUBLE_EQ(second.objects.at(3).rect.left(), left);
    EXPECT_DOUBLE_EQ(second.objects.at(4).rect.left(), left + column); // 23 asked for a new column
}

// A long text stretches its band, pushes the text below it down, and the
// next band starts under the grown band.
TEST(ReportPrepare, StretchedTextPushesTheBandDown)
{
    TfrxReport report;
    source(report, "T", table({"TXT"}, {{"Коротко"},
                                        {"Арендатор обязуется своевременно вносить арендную плату, "
                                         "возмещать расходы на коммунальные услуги и содержать помещение "
                                         "в надлежащем санитарном и техническом состоянии."}}));
    TfrxReportPage *page = report.addPage();
    TfrxBand *md = dataBand(page, TfrxBandType::MasterData, "MD", "T", 40);
    // At 150 units wide the first row's word fits into one line and the second row's sentence has
    // to wrap.
    TfrxMemoView *text = memo(md, "Text", "[T.\"TXT\"]", 0, 0, 150, 18);
    text->m_stretchMode = TfrxMemoView::smActualHeight;
    // Stands 2 units under the designed bottom of Text, a gap that has to remain after the
    // stretching.
    memo(md, "Below", "ниже", 0, 20, 150, 18);
    TfrxMemoView *side = memo(md, "Side", "сбоку", 160, 0, 100, 18);
    // Side has one short line and no growth of its own; its height comes from the band's final
    // height, so it can be settled only after Text has grown.
    side->m_stretchMode = TfrxMemoView::smMaxHeight;
    report.prepare();
    const TfrxPreparedPage &pg = report.prepared().pages.at(0);
    ASSERT_EQ(pg.bands.size(), 2);
    EXPECT_DOUBLE_EQ(pg.bands.at(0).height, 40); // the short text fits
    const TfrxPreparedBand &grown = pg.bands.at(1);
    // The second row's objects are found by position, as those lying at or below the top of its
    // band. They come in the order the template added them: Text, Below, Side.
    QList<const TfrxPreparedObject *> second;
    for (const TfrxPreparedObject &o : pg.objects)
        if (o.rect.top() >= grown.top - 0.01)
            second << &o;
    ASSERT_EQ(second.size(), 3);
    const TfrxPreparedObject &t = *second.at(0), &below = *second.at(1), &s = *second.at(2);
    EXPECT_GE(t.lines.size(), 5);
    // Lines break at spaces only, so joining them with one space each gives the text back, with no
    // word split or lost.
    EXPECT_EQ(t.lines.join(QLatin1Char(' ')), t.text);
    EXPECT_GT(t.rect.height(), 18 * 4);
    // The same growth has to reach both the text below and the band. If Text grew from 18 to 108,
    // that is by 90, Below would start at 110 and the band would be 130 high.
    const double growth = t.rect.height() - 18;
    EXPECT_NEAR(below.rect.top() - grown.top, 20 + growth, 0.01);
    EXPECT_NEAR(grown.height, 40 + growth, 0.01);
    EXPECT_NEAR(s.rect.bottom(), grown.top + grown.height, 0.01); // stretched to the band's bottom
}

// A text longer than one object may hold is cut there, with a mark at the
// cut; one that just reaches the bound prints whole.
TEST(ReportPrepare, LongTextIsCutAtTheBound)
{
    const QString word = QStringLiteral("аренда ");
    // The first length sits exactly on the bound and must print whole; the second lies beyond it
    // and must be cut.
    for (const qsizetype length : {kFrxMaxTextLength, qsizetype(6'000'000)}) {
        SCOPED_TRACE(length);
        QString text;
        // The loop can overshoot by up to one word before the text is cut back to length, so that
        // much is reserved too.
        text.reserve(length + word.size());
        while (text.size() < length)
            text += word;
        text.truncate(length);
        TfrxReport report;
        source(report, "T", table({"TXT"}, {{text}}));
        TfrxReportPage *page = report.addPage();
        TfrxMemoView *m = memo(dataBand(page, TfrxBandType::MasterData, "MD", "T", 20), "Text", "", 0, 0, 700);
        // The text is bound through the data set and field and not through an expression in
        // brackets, so the bound has to hold on this way as well.
        m->m_dataSet = QStringLiteral("T");
        m->m_dataField = QStringLiteral("TXT");
        m->m_stretchMode = TfrxMemoView::smActualHeight;
        report.prepare();
        // The text runs over many pages, so its pieces are collected from all of them before the
        // comparison.
        QString printed;
        for (const TfrxPreparedPage &pg : report.prepared().pages)
            for (const TfrxPreparedObject &o : pg.objects)
                printed += o.lines.join(QString());
        const bool cut = length > kFrxMaxTextLength;
        QString expected = cut ? text.left(kFrxMaxTextLength) + kFrxCutMark : text;
        // Has to come before the comparison below, which strips spaces from printed in place and
        // could change the mark.
        EXPECT_EQ(printed.endsWith(kFrxCutMark), cut);
        // Wrapping drops the spaces at line ends, so they are taken out of both sides. EXPECT_EQ
        // would print both texts on a failure, and they run to millions of characters.
        EXPECT_TRUE(printed.remove(QLatin1Char(' ')) == expected.remove(QLatin1Char(' ')));
    }
}

// Variables in categories (quoted or bare), names the program answers,
// display formats, hidden zeros and the script's events with Get and Set.
TEST(ReportPrepare, VariablesFormatsAndScriptEvents)
{
    TfrxReport report;
    // One row to show, one with a zero quantity that the script hides, and one with a large number
    // and no date.
    source(report, "T", table({"NAME", "QTY:f", "DAT:d"},
                              {{"Стол", 2.0, QDate(2025, 3, 1)}, {"Стул", 0.0, QDate(2025, 3, 2)}, {"Шкаф", 1234.5, QVariant()}}));
    // Set as text, so the quotes and brackets inside it are printed and not read as parts of an
    // expression.
    report.setTextVariable(QStringLiteral(" Параметры для печати"), "BossName", "Иванов И.И. (\"директор\")");
    // Dots and digits alone do not form an expression; the value has to print unchanged instead of
    // stopping the report.
    report.setVariable(QStringLiteral(" Параметры для печати"), "DateWork", "05.03.2025"); // bare date text
    // A bare number is read as an expression, which lets the script pass CurrencyID to IntToStr.
    report.setVariable(QStringLiteral(" Параметры для печати"), "CurrencyID", "933");
    // Returning false says the name is not known here and leaves v alone; only CurrentOrg is
    // answered.
    report.setValueResolver([](const QString &name, QVariant &v) {
        if (name != QLatin1String("CurrentOrg"))
            return false;
        v = QStringLiteral("ООО «Тест»");
        return true;
    });
    // MDBefore decides the visibility of each row and counts the shown ones, and Set hands the
    // count to TotalBefore, which reads it with Get. Rows with 2 and 1234,5 are shown and the zero
    // row is not, so the count ends at 2. MDAfter starts the second page after the first row, and
    // the main block sets the counter to zero.
    report.setScript(QStringLiteral(
        "var Cnt: Integer;\n"
        "procedure MDBefore(Sender: Variant);\n"
        "begin\n"
        "  MD.Visible := <T.\"QTY\"> <> 0;\n"
        "  if MD.Visible then begin Cnt := Cnt + 1; Set('Shown', Cnt); end;\n"
        "end;\n"
        "procedure MDAfter(Sender: Variant);\n"
        "begin\n"
        "  if <T.\"NAME\"> = 'Стол' then Engine.NewPage;\n"
        "end;\n"
        "procedure TotalBefore(Sender: Variant);\n"
        "begin\n"
        "  Total.Text := 'Показано строк: ' + IntToStr(Get('Shown')) + ', валюта ' + IntToStr(CurrencyID);\n"
        "end;\n"
        "begin Cnt := 0; end."));
    TfrxReportPage *page = report.addPage();
    // A variable is taken both by its bare name and in angle brackets, and a name answered by the
    // resolver works inside a function call too.
    memo(page->addBand(TfrxBandType::ReportTitle, "RT", 20), "Head",
         "[BossName] / [<BossName>] / [DateWork] / [CurrentOrg] / [UpperCase(<CurrentOrg>)]", 0, 0, 600);
    TfrxBand *md = dataBand(page, TfrxBandType::MasterData, "MD", "T", 20);
    md->m_onBeforePrint = QStringLiteral("MDBefore");
    md->m_onAfterPrint = QStringLiteral("MDAfter");
    TfrxMemoView *qty = memo(md, "Qty", "[T.\"QTY\"]", 0, 0, 100);
    qty->m_formatKind = TfrxMemoView::fkNumeric;
    // Two decimals with grouped thousands: 1234.5 prints as "1 234,50".
    qty->m_format = QStringLiteral("%2.2n");
    TfrxMemoView *dat = memo(md, "Dat", "", 100, 0, 100);
    dat->m_dataSet = QStringLiteral("T");
    dat->m_dataField = QStringLiteral("DAT");
    dat->m_formatKind = TfrxMemoView::fkDateTime;
    dat->m_format = QStringLiteral("dd.mm.yy");
    TfrxMemoView *zero = memo(md, "Zero", "[T.\"QTY\" - 2]", 200, 0, 100);
    // Acts on the result of the expression: 2 - 2 = 0 prints nothing, while 1234,5 - 2 prints
    // 1232,5.
    zero->m_hideZeros = true;
    TfrxMemoView *plain = memo(md, "Plain", "[Name] [100%] [[x]]", 300, 0, 200);
    // With expressions off, brackets are ordinary characters, so even an unknown name such as
    // [Name] raises no error.
    plain->m_allowExpressions = false;
    // Left empty in the template; its printed text comes from TotalBefore alone.
    TfrxMemoView *total = memo(page->addBand(TfrxBandType::ReportSummary, "RS", 20), "Total", "", 0, 0, 400);
    total->m_onBeforePrint = QStringLiteral("TotalBefore");
    report.prepare();
    // The script asked for a new page after the first row.
    ASSERT_EQ(report.prepared().pageCount(), 2);
    // A copy, so that the second page's objects can be added and both pages searched at once
    // without changing the report.
    TfrxPreparedPage pg = report.prepared().pages.at(0);
    pg.objects << report.prepared().pages.at(1).objects;
    EXPECT_EQ(textOf(pg, "Head"),
              "Иванов И.И. (\"директор\") / Иванов И.И. (\"директор\") / 05.03.2025 / ООО «Тест» / ООО «ТЕСТ»");
    EXPECT_EQ(textsOf(pg, "Qty"), QStringList({"2,00", "1 234,50"}));
    // A missing date prints as an empty text and not as a date of zero. The hidden row gives no
    // entry at all.
    EXPECT_EQ(textsOf(pg, "Dat"), QStringList({"01.03.25", ""}));
    EXPECT_EQ(textsOf(pg, "Zero"), QStringList({"", "1232,5"}));
    EXPECT_EQ(textsOf(pg, "Plain"), QStringList({"[Name] [100%] [[x]]", "[Name] [100%] [[x]]"}));
    EXPECT_EQ(textOf(pg, "Total"), "Показано строк: 2, валюта 933");
    // The band's visibility came back after each row: the template is as it was.
    EXPECT_TRUE(md->m_visible);
    // TotalBefore wrote into this text while the report ran; afterwards the template has to hold
    // its own empty text again.
    EXPECT_TRUE(total->m_text.isEmpty());
}

// Scripts as report authors write them: Sender typed as a report class, casts
// to the view's class, "is" tests, and IIF in scripts and in texts.
TEST(ReportPrepare, ScriptsUseReportClassesAndIif)
{
    TfrxReport report;
    // The last name is made of digits, so ValidInt accepts it and the script adds its remark.
    source(report, "T", table({"NAME", "QTY:f"}, {{"Стол", 2.0}, {"Стул", 0.0}, {"12", 1.5}}));
    // NameBefore works out the text of each row: 2 > 1 gives "много: ", 0 gives "мало: ", and 1,5
    // gives "много: " with "(число)" added for the name 12. In BandBefore Sender is the band, so
    // the "is" test for a memo is false and only the row count decides: Qty is hidden while Rows
    // is 2.
    report.setScript(QStringLiteral(
        "var Rows: Integer;\n"
        "procedure NameBefore(Sender: TfrxComponent);\n"
        "begin\n"
        "  if Sender is TfrxMemoView then\n"
        "    TfrxMemoView(Sender).Text := IIF(<T.\"QTY\"> > 1, 'много: ', 'мало: ') + <T.\"NAME\">;\n"
        "  with TfrxMemoView(Sender) do\n"
        "    if ValidInt(<T.\"NAME\">) then Text := Text + ' (число)';\n"
        "end;\n"
        "procedure BandBefore(Sender: TfrxComponent);\n"
        "var b: TfrxBand; v: TfrxView;\n"
        "begin\n"
        "  b := TfrxBand(Sender);\n"
        "  Rows := Rows + 1;\n"
        "  v := TfrxView(Qty);\n"
        "  v.Visible := not (Sender is TfrxMemoView) and (Rows <> 2);\n"
        "end;\n"
        "begin Rows := 0; end."));
    TfrxReportPage *page = report.addPage();
    TfrxBand *md = dataBand(page, TfrxBandType::MasterData, "MD", "T", 20);
    md->m_onBeforePrint = QStringLiteral("BandBefore");
    memo(md, "Name", "", 0, 0, 200)->m_onBeforePrint = QStringLiteral("NameBefore");
    // ValidFloat takes the decimal comma, so the second part prints "да". The dash for a zero is
    // not among the expected texts, as the one zero quantity is on the row where Qty is hidden.
    memo(md, "Qty", "[IIF(<T.\"QTY\"> = 0, '—', <T.\"QTY\">)] [IIF(ValidFloat('1,5'), 'да', 'нет')]", 200, 0, 100);
    report.prepare();
    const TfrxPreparedPage &pg = report.prepared().pages.at(0);
    EXPECT_EQ(textsOf(pg, "Name"), QStringList({"много: Стол", "мало: Стул", "много: 12 (число)"}));
    EXPECT_EQ(textsOf(pg, "Qty"), QStringList({"2 да", "1,5 да"})); // hidden on the second row

    // A cast to a class the object is not of stops with the script's message.
    report.setScript(QStringLiteral("procedure BandBefore(Sender: TfrxComponent); "
                                    "begin TfrxMemoView(Sender).Text := ''; end; begin end."));
    // The message names the event and the object it ran for, so an author can find the place in a
    // template with many handlers.
    const QString error = errorOf([&] { report.prepare(); });
    EXPECT_TRUE(error.startsWith("Ошибка в скрипте отчета (BandBefore, MD): "
                                 "Неверное приведение типа: TfrxBand не является TfrxMemoView"))
        << error;
    report.setScript(QStringLiteral("procedure BandBefore(Sender: TfrxComponent); "
                                    "begin TfrxBand(Sender, 1); end; begin end."));
    // A cast with two arguments is refused with a message of its own and not taken as a call of an
    // unknown function.
    EXPECT_TRUE(errorOf([&] { report.prepare(); }).contains("Приведение к TfrxBand ожидает один объект"));
}

// One report is prepared over and over, with a different mistake each time. Each failed run has to
// leave it fit for the next, or a later message would not match.
TEST(ReportPrepare, ErrorsNameTheObject)
{
    TfrxReport report;
    source(report, "T", table({"NAME"}, {{"a"}}));
    TfrxReportPage *page = report.addPage();
    TfrxBand *md = dataBand(page, TfrxBandType::MasterData, "MD", "T", 20);
    TfrxMemoView *m = memo(md, "Memo1", "[T.\"NOPE\"]", 0, 0, 100);
    EXPECT_EQ(errorOf([&] { report.prepare(); }), "Memo1: В наборе данных \"T\" нет поля \"NOPE\"");
    m->m_text = QStringLiteral("[Other.\"NAME\"]");
    EXPECT_EQ(errorOf([&] { report.prepare(); }), "Memo1: Нет набора данных \"Other\"");
    m->m_text = QStringLiteral("[1 +]");
    // The second call of errorOf runs only when the check fails, because gtest evaluates the
    // streamed part just for the failure text.
    EXPECT_TRUE(errorOf([&] { report.prepare(); }).startsWith("Ошибка в выражении 1 + объекта Memo1: ")) << errorOf([&] { report.prepare(); });
    // The memo has to be valid again, so that the next error can come only from the script.
    m->m_text = QStringLiteral("[T.\"NAME\"]");
    report.setScript(QStringLiteral("begin x := ; end."));
    EXPECT_TRUE(errorOf([&] { report.prepare(); }).startsWith("Ошибка в скрипте отчета: ")) << errorOf([&] { report.prepare(); });
    // Taking the broken script out first lets the missing data set of the band be the error found.
    report.setScript(QString());
    md->m_dataSet = QStringLiteral("Missing");
    EXPECT_EQ(errorOf([&] { report.prepare(); }), "MD: нет набора данных \"Missing\"");
}

// The two data sources the program's windows hand over: query results read
// from Firebird and item models (the in-memory table's model).
TEST(ReportPrepare, QueryAndModelSources)
{
    QSqlDatabase db = testfx::TempFirebird::shared().connect(QStringLiteral("report_query"));
    QSqlQuery ddl(db);
    ASSERT_TRUE(ddl.exec(QStringLiteral("create table RPT_ROOM (ID integer, NAME varchar(40), AREA numeric(15,2))")))
        << ddl.lastError().text();
    QSqlQuery ins(db);
    ins.prepare(QStringLiteral("insert into RPT_ROOM values (?, ?, ?)"));
    const QList<QVariantList> rooms = {{1, "Кабинет 101", 18.5}, {2, "Склад", 120.0}, {3, "Зал заседаний", 64.25}};
    for (const QVariantList &r : rooms) {
        for (int i = 0; i < r.size(); ++i)
            ins.bindValue(i, r.at(i));
        ASSERT_TRUE(ins.exec()) << ins.lastError().text();
    }
    QSqlQuery q(db);
    // Set before exec(), as Qt requires. A forward-only query cannot step back, so the report has
    // to get by with reading each row once.
    q.setForwardOnly(true);
    ASSERT_TRUE(q.exec(QStringLiteral("select ID, NAME, AREA from RPT_ROOM order by ID")));

    // The data source keeps the model's address. The model is declared before the report and so
    // outlives it.
    MemTableModel model(*table({"PARENT_ID:i", "NOTE"}, {{2, "стеллажи"}, {1, "окно"}, {2, "погрузка"}}));
    TfrxReport report;
    // The shared pointer is held here as well as by the report, since its raw pointer is needed as
    // the master of the notes.
    auto rooms_ = std::make_shared<TfrxQueryDataSource>(QStringLiteral("SQLDataset"), q);
    auto notes = std::make_shared<TfrxModelDataSource>(QStringLiteral("SQLDatasetDetail"), &model);
    // Joins two kinds of source: the key comes from the database query and the matching rows from
    // the model in memory.
    notes->setMaster(rooms_.get(), QStringLiteral("ID"), QStringLiteral("PARENT_ID"));
    report.addDataSource(rooms_);
    report.addDataSource(notes);
    TfrxReportPage *page = report.addPage();
    TfrxBand *md = dataBand(page, TfrxBandType::MasterData, "MD", "SQLDataset", 20);
    memo(md, "Room", "[SQLDataset.\"NAME\"] ([SQLDataset.\"AREA\"] м²)", 0, 0, 300);
    TfrxBand *dd = dataBand(page, TfrxBandType::DetailData, "DD", "SQLDatasetDetail", 20);
    memo(dd, "Note", "– [SQLDatasetDetail.\"NOTE\"]", 20, 0, 300);
    // Adds a column of the master query while detail rows print in between: 18,5 + 120 + 64,25 =
    // 202,75.
    memo(page->addBand(TfrxBandType::ReportSummary, "RS", 20), "Sum", "[SUM(<SQLDataset.\"AREA\">, MD)]", 0, 0, 300);
    report.prepare();
    const TfrxPreparedPage &pg = report.prepared().pages.at(0);
    // Room 3 has no notes and is followed directly by the total. The two notes of room 2 keep the
    // model's order, although a note of another room stands between them.
    EXPECT_EQ(pg.texts(), QStringList({"Кабинет 101 (18,5 м²)", "– окно", "Склад (120 м²)", "– стеллажи", "– погрузка",
                                       "Зал заседаний (64,25 м²)", "202,75"}));
}

// A row the database fails to deliver stops the report instead of ending
// its data early (the engine converts the computed column only as the row
// is fetched).
TEST(ReportPrepare, ARowThatFailsToArriveStopsTheReport)
{
    QSqlDatabase db = testfx::TempFirebird::shared().connect(QStringLiteral("report_fetch_error"));
    QSqlQuery ddl(db);
    // The computed column is worked out when it is read and not when the row is stored, so a name
    // that is not a number can be inserted without an error.
    ASSERT_TRUE(ddl.exec(QStringLiteral("create table RPT_BAD (ID integer, NAME varchar(40), N computed by (cast(name as integer)))")))
        << ddl.lastError().text();
    for (const char *name : {"1", "2", "три", "4"})
        ASSERT_TRUE(ddl.exec(QStringLiteral("insert into RPT_BAD (ID, NAME) values (1, '%1')").arg(QString::fromUtf8(name))));
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // Opening the query succeeds; the failure comes only when the row with "три" is fetched, in
    // the middle of the report.
    ASSERT_TRUE(q.exec(QStringLiteral("select ID, N from RPT_BAD")));
    TfrxReport report;
    report.addDataSource(std::make_shared<TfrxQueryDataSource>(QStringLiteral("Bad"), q));
    TfrxReportPage *page = report.addPage();
    memo(dataBand(page, TfrxBandType::MasterData, "MD", "Bad", 20), "N", "[Bad.\"N\"]", 0, 0, 300);
    const QString error = errorOf([&] { report.prepare(); });
    EXPECT_TRUE(error.startsWith(QStringLiteral("Ошибка чтения данных отчета Bad: "))) << error.toStdString();
    // The database's own words have to stay in the message, after the part that names the data
    // source.
    EXPECT_TRUE(error.contains(QStringLiteral("conversion error"))) << error.toStdString();
}

} // namespace

// setValueVariable stores a finished value that is printed without being evaluated and is left out
// of the saved template. setVariable stores an expression, which is evaluated for printing and
// saved.
TEST(ReportPrepare, TypedValuesPrintAsTheyAreAndStayOutOfTheTemplateFile)
{
    TfrxReport r;
    TfrxReportPage *page = r.addPage();
    memo(page->addBand(TfrxBandType::ReportTitle, "RT", 30), "Who", "[Client] / [Sum] / [Dat] / [Plain]", 0, 0, 600);
    // A text with quotes, brackets and a would-be expression, a number and a date.
    r.setValueVariable(QStringLiteral(" Параметры"), QStringLiteral("Client"), QStringLiteral("O'Brien [x] ' + 1 + '"));
    // A number and a date keep their types and are formatted by the report: 12.5 prints as "12,5"
    // and the date as "10.03.2025".
    r.setValueVariable(QStringLiteral(" Параметры"), QStringLiteral("Sum"), 12.5);
    r.setValueVariable(QStringLiteral(" Параметры"), QStringLiteral("Dat"), QDate(2025, 3, 10));
    // An expression made of a string literal, so it prints without its quotes.
    r.setVariable(QStringLiteral(" Параметры"), QStringLiteral("Plain"), QStringLiteral("'шаблон'"));
    r.prepare();
    EXPECT_EQ(textOf(r.prepared().pages.first(), QStringLiteral("Who")),
              QStringLiteral("O'Brien [x] ' + 1 + ' / 12,5 / 10.03.2025 / шаблон"));
    const QString saved = QString::fromUtf8(r.saveToData());
    EXPECT_FALSE(saved.contains(QStringLiteral("O'Brien")));
    EXPECT_TRUE(saved.contains(QStringLiteral("Plain")));
    // An expression set later under the same name is an expression again.
    r.setVariable(QStringLiteral(" Параметры"), QStringLiteral("Client"), QStringLiteral("'А' + 'Б'"));
    // The later call must replace the value as well as its kind: 'А' + 'Б' is now evaluated and
    // gives "АБ".
    r.prepare();
    EXPECT_TRUE(textOf(r.prepared().pages.first(), QStringLiteral("Who")).startsWith(QStringLiteral("АБ / ")));
}

// The progress callback asks for page one while prepare() is still running, and the copy it got is
// compared with the finished page.
TEST(ReportPrepare, TheFirstPageCanBeReadWhileTheRestIsPrepared)
{
    PreparedInvoice inv(300);
    ASSERT_GT(inv.report.prepared().pageCount(), 3);
    QList<int> seenAt;
    TfrxPreparedPage first;
    // Called from within prepare() with the number of pages begun so far. It captures the local
    // variables by reference, so they have to exist as long as the report prepares.
    inv.report.setProgress([&](int pages) {
        TfrxPreparedPage p;
        if (inv.report.firstPageSoFar(p)) {
            // Only the first copy offered is kept, since that is the earliest state a reader could
            // see.
            if (seenAt.isEmpty())
                first = p;
            seenAt << pages;
        }
    });
    TfrxPreparedPage none;
    // The report has been prepared once already, yet nothing is offered: the early page exists
    // only during a run. The same is checked again after prepare().
    EXPECT_FALSE(inv.report.firstPageSoFar(none));
    inv.report.prepare();
    ASSERT_FALSE(seenAt.isEmpty());
    // Offered once the second page was begun, long before the last.
    EXPECT_EQ(seenAt.first(), 2);
    EXPECT_LT(seenAt.first(), inv.report.prepared().pageCount());
    EXPECT_FALSE(inv.report.firstPageSoFar(none));
    // The same page as the finished one, the page count not known yet.
    QStringList texts = inv.report.prepared().pages.first().texts();
    const int total = inv.report.prepared().pageCount();
    // Puts dots where the finished page has its total, since that is what the early copy prints in
    // "Страница 1 из ...". Texts without a total stay as they are.
    for (QString &t : texts)
        t.replace(QStringLiteral("из %1").arg(total), QStringLiteral("из ..."));
    EXPECT_EQ(first.texts(), texts);
}
