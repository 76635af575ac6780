// The finance print forms on real documents, printed to PDF: the act and
// the VAT invoice of a services invoice with the organisations' parameters
// and the amount in words, the power of attorney's three organisations, the
// business trip's days, and the cash-desk balances on a date.
#include "fin_pd_ent_works.h"
#include "fin_print_forms.h"
#include "grid_editors.h"
#include "test_fin_print_forms_fixture.h"
#include "utf8_text.h"
#include <QTabWidget>

using namespace finuifx;

namespace {

// Stores finance documents through the session, runs a print form for the saved ID and checks it
// at three depths: the organisation values it resolves by name, the functions it evaluates for its
// template and the words in the exported PDF. The helpers here build the works and the services
// invoice for the act and VAT tests, while the power of attorney and the trip are filled in place.
// Documents are saved and committed before their form runs, because the form receives nothing but
// the ID. The cash balances go another way: their window is opened from a task-tree node and
// builds its list when the page is switched.
class FinPrintForms : public FinPrintTest
{
protected:
    // The code is the first ten characters of the name, so two works whose names start alike would
    // share a code. Nothing is committed here: servicesInvoice() commits on the same session
    // later.
    TObjectID work(const QString &Name)
    {
        TpdFinEntRaboty w(session);
        w.SetKod(Name.left(10));
        w.SetName(Name);
        w.Save();
        return w.GetID();
    }
    // A non-cash services invoice of the buyer with lines (work, price, VAT %), quantity 1.
    TObjectID servicesInvoice(const QList<std::tuple<TObjectID, double, double>> &Lines)
    {
        TpdFinEntAccountsDocBn d(session);
        d.SetProcessStatusID(TpdFlowDoc::psInWork);
        d.SetDat(day(12));
        d.SetNum(12);
        d.SetOrgId(buyer);
        d.SetInfo(S("Работы за март"));
        // Lines are created in the order of the list, and both print tests compare the printed
        // order with it.
        for (const auto &[w, cost, nds] : Lines) {
            auto *l = static_cast<TpdFinEntAccountsLine *>(d.Lines()->New());
            l->SetFinEntRabotyId(w);
            l->SetKol(1);
            // A typed price, not the price list's.
            l->SetCostModified(1);
            l->SetCost(cost);
            l->SetPercentNds(nds);
        }
        // Runs after the last line is filled and before Save, so the stored sums agree with the
        // lines.
        d.RecalcSums();
        d.Save();
        session->Commit();
        return d.GetID();
    }
    // Reads the lines through their property names, so no cast to a line class is needed. A line
    // comes out as name, price and VAT rate; QString::number drops the empty decimals, so 50.0 at
    // 20.0 reads "Покраска 50/20".
    static QStringList names(const QList<QObject *> &Lines)
    {
        QStringList out;
        for (QObject *l : Lines)
            out << PropPathValue(l, S("FinEntRaboty.Name")).toString() + S(" ") +
                       QString::number(l->property("Cost").toDouble()) + S("/") +
                       QString::number(l->property("PercentNds").toDouble());
        return out;
    }
};

TEST_F(FinPrintForms, AnActPrintsItsWorksSortedWithTheOrganisationsParametersAndTheSumInWords)
{
    const TObjectID paint = work(S("Покраска")), assembly = work(S("Сборка"));
    // Both the stored and the sorted order begin with the painting, so it is the assembly lines
    // that show the sorting: stored as 30/20, 10/20, 10/10, they must print as 10/10, 10/20,
    // 30/20.
    const TObjectID id = servicesInvoice({{paint, 50, 20}, {assembly, 30, 20}, {assembly, 10, 20}, {assembly, 10, 10}});
    param(buyer, S("UNN"), S("190000001"));
    param(buyer, S("OrgName"), S("ООО Покупатель"));
    param(own, S("OrgName"), S("ООО Исполнитель"));
    param(own, S("UNN"), S("100000009"));
    session->Commit();

    auto *w = print<TFormFinEntAccountsDocRepAct>(id);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), S("Акт выполненных работ"));
    ASSERT_EQ(w->ReportList->Count(), 1);
    EXPECT_TRUE(qobject_cast<TpdFinEntAccountsDocBn *>(w->ReportList->Items(0))) << "loaded as the non-cash kind";
    EXPECT_EQ(names(w->PrintedLines()),
              (QStringList{S("Покраска 50/20"), S("Сборка 10/10"), S("Сборка 10/20"), S("Сборка 30/20")}));

    // ORGSRC stands for the buyer and ORGTGT for the own organisation. The names vary in case and
    // in the separator (underscore, dot, blank) and must still match, although param() keeps the
    // codes in capitals. A known prefix with an unknown parameter counts as resolved and gives an
    // empty text.
    struct Case
    {
        const char *name, *value;
    } cases[] = {
        {"ORGSRC_UNN", "190000001"},  {"orgsrc.UNN", "190000001"}, {"ORGSRC_NOSUCH", ""},
        {"ORGTGT_OrgName", "ООО Исполнитель"}, {"OrgTgt UNN", "100000009"},
    };
    for (const Case &c : cases) {
        // Starts as a text no case expects, so a Resolve that returns true without writing the
        // value fails the comparison.
        QVariant v = S("unset");
        EXPECT_TRUE(w->Resolve(S(c.name), v)) << c.name;
        EXPECT_EQ(v.toString(), S(c.value)) << c.name;
    }
    QVariant other;
    // An unknown prefix is reported as not resolved, unlike the unknown parameter of a known
    // organisation above.
    EXPECT_FALSE(w->Resolve(S("ORGX_UNN"), other));

    const QString text = pdfText(w, S("act.pdf"));
    EXPECT_TRUE(text.contains(S("АКТ ВЫПОЛНЕННЫХ РАБОТ № 12 от 12.03.2024"))) << text.toStdString();
    EXPECT_TRUE(text.contains(S("Исполнитель: ООО Исполнитель УНП 100000009"))) << text.toStdString();
    EXPECT_TRUE(text.contains(S("Заказчик: ООО Покупатель УНП 190000001"))) << text.toStdString();
    EXPECT_FALSE(text.contains(S("Договор №"))) << "no contract, no contract line";
    const int p = text.indexOf(S("Покраска")), s = text.indexOf(S("Сборка"));
    // Needed before the order check: a missing painting gives -1, and any position found for the
    // assembly would then pass as later.
    EXPECT_GE(p, 0);
    EXPECT_GT(s, p) << text.toStdString();
    // 50 + 30 + 10 with 20% and 10 with 10%: 119 with VAT.
    EXPECT_TRUE(text.contains(S("Итого с НДС: 119,00"))) << text.toStdString();
    EXPECT_TRUE(text.contains(S("Сумма прописью: Сто девятнадцать"))) << text.toStdString();
}

TEST_F(FinPrintForms, TheVatInvoiceKeepsTheStoredLineOrderAndSaysItsVatInWords)
{
    const TObjectID paint = work(S("Покраска")), assembly = work(S("Сборка"));
    // 150 without VAT at 20% gives 30 of VAT and 180 in total, the figures looked for in the PDF
    // below.
    const TObjectID id = servicesInvoice({{paint, 100, 20}, {assembly, 50, 20}});
    auto *w = print<TFormFinEntAccountsDocRepNds>(id);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), S("Счет фактура по НДС"));
    EXPECT_EQ(names(w->PrintedLines()), (QStringList{S("Покраска 100/20"), S("Сборка 50/20")}));
    QVariant words;
    // The function name is matched whatever its case, as the two spellings here show. For 30.05
    // the words must begin with thirty and also carry the five hundredths.
    w->EvalReportFunction(S("totext"), 30.05, QVariant(), QVariant(), words);
    EXPECT_TRUE(words.toString().startsWith(S("Тридцать"))) << words.toString().toStdString();
    EXPECT_TRUE(words.toString().contains(S("пять"))) << "the hundredths in words";
    QVariant whole;
    w->EvalReportFunction(S("ToText"), 30.0, QVariant(), QVariant(), whole);
    // Zero hundredths are left out of the words, not written as a zero.
    EXPECT_FALSE(whole.toString().contains(S("ноль"))) << whole.toString().toStdString();
    const QString text = pdfText(w, S("vat.pdf"));
    EXPECT_TRUE(text.contains(S("Всего НДС: 30,00 Всего с НДС: 180,00"))) << text.toStdString();
    EXPECT_TRUE(text.contains(S("Сумма НДС прописью: Тридцать"))) << text.toStdString();
}

TEST_F(FinPrintForms, APowerOfAttorneyNamesItsThreeOrganisationsAndATripCountsItsDays)
{
    // Three different organisations take the three roles, so a form that mixed up two of them
    // would print the wrong name.
    const TObjectID plat = org(S("PL"), S("Плательщик")), kontr = org(S("KN"), S("Поставщик"));
    param(own, S("OrgName"), S("ООО Потребитель"));
    param(plat, S("OrgName"), S("ООО Плательщик"));
    param(kontr, S("OrgName"), S("ООО Поставщик"));
    param(plat, S("UNN"), S("200000002"));
    TpdFinDoverDoc poa(session);
    poa.SetNum(15);
    poa.SetDat(day(1));
    poa.SetDatEnd(day(10));
    poa.SetOrgPotrebId(own);
    poa.SetOrgPlatId(plat);
    poa.SetOrgKontrId(kontr);
    poa.SetNameDoc(S("счёту № 7"));
    auto *l = static_cast<TpdFinDoverLine *>(poa.Lines()->New());
    l->SetNameTmc(S("Бумага"));
    l->SetKol(3);
    poa.Save();
    TpdFinKomandirovkaDoc trip(session);
    trip.SetNum(3);
    trip.SetDat(day(2));
    trip.SetOrgId(kontr);
    trip.SetDatBeg(day(4));
    trip.SetDatEnd(day(9));
    trip.SetPrikazNum(S("17-к"));
    trip.SetPrikazDat(day(1));
    trip.Save();
    session->Commit();

    auto *d = print<TFormRepFinDover>(poa.GetID());
    ASSERT_TRUE(d);
    // The supplier's prefix is ORGKONT, and a hash sign works as a separator too.
    struct Case
    {
        const char *name, *value;
    } cases[] = {{"ORGPOTR_OrgName", "ООО Потребитель"}, {"orgplat_UNN", "200000002"},
                 {"ORGKONT#OrgName", "ООО Поставщик"},   {"ORGPLAT_NOSUCH", ""}};
    for (const Case &c : cases) {
        QVariant v = S("unset");
        EXPECT_TRUE(d->Resolve(S(c.name), v)) << c.name;
        EXPECT_EQ(v.toString(), S(c.value)) << c.name;
    }
    QVariant words;
    // 1234 has no "девяносто" in it, but 99 hundredths would bring it in, so its absence shows
    // that the fraction is not spelled out.
    d->EvalReportFunction(S("SumPropis"), 1234.99, QVariant(), QVariant(), words);
    EXPECT_TRUE(words.toString().contains(S("тысяч"))) << words.toString().toStdString();
    EXPECT_FALSE(words.toString().contains(S("девяносто"))) << "the whole part only";
    const QString poaText = pdfText(d, S("poa.pdf"));
    EXPECT_TRUE(poaText.contains(S("Потребитель: ООО Потребитель"))) << poaText.toStdString();
    EXPECT_TRUE(poaText.contains(S("Плательщик: ООО Плательщик УНП 200000002"))) << poaText.toStdString();
    EXPECT_TRUE(poaText.contains(S("от ООО Поставщик материальных ценностей по счёту № 7"))) << poaText.toStdString();
    EXPECT_TRUE(poaText.contains(S("Бумага"))) << poaText.toStdString();

    // Destroys the power of attorney's window, so d must not be used from here on. The fixture
    // owns one print window at a time.
    shown.reset();
    auto *t = print<TFormRepFinKomandirovka>(trip.GetID());
    ASSERT_TRUE(t);
    // The term is the difference of the dates, with the first day not counted: the 4th to the 9th
    // gives 5 and a single day gives 0. From 28 February to 1 March 2024 gives 2, because that
    // year has a 29 February.
    const std::tuple<QVariant, QVariant, int> days[] = {
        {day(4), day(9), 5}, {day(4), day(4), 0}, {QVariant(QDate(2024, 2, 28)), QVariant(QDate(2024, 3, 1)), 2}};
    for (const auto &[from, to, n] : days) {
        QVariant v;
        t->EvalReportFunction(S("GETSROK"), from, to, QVariant(), v);
        EXPECT_EQ(v.toInt(), n) << from.toString().toStdString();
    }
    const QString tripText = pdfText(t, S("trip.pdf"));
    EXPECT_TRUE(tripText.contains(S("Срок командировки 5 дн. с 04.03.2024 по 09.03.2024"))) << tripText.toStdString();
    EXPECT_TRUE(tripText.contains(S("приказ № 17-к от 01.03.2024"))) << tripText.toStdString();
}

TEST_F(FinPrintForms, CashBalancesAreListedOnTheChosenDateWhenTheSettingsAreLeft)
{
    claimBookNode(51085, S("TFormFinRepMoneyRest"));
    LoadTaskTree();
    // The work date is set before the window opens, since the window takes it as its starting
    // date.
    SetDateWork(day(20));
    ScriptedUi ui;
    auto w = testfx::openNode<TFormFinRepMoneyRest>(51085);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), S("Остатки в кассе"));
    EXPECT_EQ(w->Date(), day(20));
    EXPECT_FALSE(w->PageControl->isTabVisible(TFormBaseReport::pgFastReport));
    w->EdDate->setValue(QDate(2024, 3, 5));
    EXPECT_TRUE(w->Changed);
    // Leaving the settings page is what builds the list; no button is pressed. Changed, raised by
    // the new date, is down again afterwards.
    w->PageControl->setCurrentIndex(TFormBaseReport::pgReport);
    QApplication::processEvents();
    EXPECT_EQ(ui.messages(), QStringList());
    EXPECT_EQ(w->PageControl->currentIndex(), TFormBaseReport::pgReport);
    ASSERT_TRUE(w->ReportList);
    EXPECT_FALSE(w->Changed);
}

} // namespace
