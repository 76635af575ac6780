// The rental print forms on real invoices: the invoices printed in the order
// given, the variables of the bank details, the organisations' parameters
// and the totals in words, and a cost invoice printed to PDF.
#include "frx_export.h"
#include "frx_report.h"
#include "jkk_rep_account_docs.h"
#include "sprstd_pd_banks.h"
#include "test_rent_invoice_windows_fixture.h"

using namespace rentuifx;

namespace {

// Runs the rental print forms on saved invoices and checks their order, their variables and the
// text of the exported PDF. SetUp prepares bank details and parameters, then lets the generator
// make one rent invoice for the tenant and one for a lodger without a bank account. Each test
// calls print(), which runs the form and keeps its window in shown, and then pdfOf(), which
// exports the prepared pages and returns their text. The text checks are skipped when that text is
// empty.
class RentalPrint : public RentDocWindows
{
protected:
    void SetUp() override
    {
        // Comes first because the session, the house, the tenant and the office purpose used below
        // are created there.
        RentDocWindows::SetUp();
        TpdBanks bank(session);
        bank.SetKod(S("B1"));
        bank.SetName(S("Банк Один"));
        bank.Save();
        TpdOrgBankAcc a(session);
        a.SetOrgId(own);
        a.SetCurrencyId(rub);
        a.SetBankAcc(S("BY00OWN0000000000001"));
        a.SetBankId(bank.GetID());
        a.Save();
        lodger = org(S("T2"), S("ИП Без счёта"));
        r3 = room(house, S("103"), 40);
        // The lodger gets no bank account, which gives the tests an invoice whose payer's account
        // is empty.
        rentContract(lodger, house, date(1, 1), date(31, 12), {{r3, office}});
        bankAcc(tenant, rub, S("BY00TENANT0000000002"));
        param(tenant, S("UNN"), S("190000001"));
        param(own, S("UNN"), S("100000009"));
        param(own, S("OrgName"), S("ООО Наймодатель"));
        TpdJkkGeneratorAccRentDoc g(session);
        g.SetProcessStatusID(TpdFlowDoc::psInWork);
        g.SetNum(1);
        g.SetDat(date(1, 5));
        g.SetJkkBuildingId(house);
        // The rent already includes this VAT: for the tenant's 500 the tax is 500 * 20 / 120 =
        // 83.33.
        g.SetPercentNds(20);
        g.SetDatProv(date(2, 5));
        g.Save();
        // Makes the invoices from the contracts of the house, so both contracts and the
        // generator's own fields have to be in place by now.
        g.Generate();
        session->Commit();
        tenantInvoice = value(QStringLiteral("select jkk_account_rent_doc_id from jkk_account_rent_doc where org_id = %1").arg(tenant)).toLongLong();
        lodgerInvoice = value(QStringLiteral("select jkk_account_rent_doc_id from jkk_account_rent_doc where org_id = %1").arg(lodger)).toLongLong();
    }
    void TearDown() override
    {
        // The report window goes before the inherited teardown starts.
        shown.reset();
        RentDocWindows::TearDown();
    }
    // The codes are kept in capitals, as the parameters' book writes them.
    void param(TObjectID Org, const QString &Kod, const QString &Value)
    {
        finfx::orgParam(session, Org, Kod.toUpper(), Value, Kod);
    }
    // The print form of Class run for Ids as the print entry runs it, shown.
    template <class W> W *print(const QVariant &Ids, int Mode)
    {
        TFormClassOf<W>()->RunReport(Ids, false, nullptr, QString(), Mode, QVariant(), QString(), QString(),
                                     QString(), QString());
        // The window is not taken from RunReport but looked up among the visible top-level widgets
        // by its class.
        for (QWidget *t : QApplication::topLevelWidgets())
            if (auto *r = qobject_cast<W *>(t); r && r->isVisible()) {
                // From here the unique_ptr owns the window. With delete-on-close left on, closing
                // it would free the window a second time.
                r->setAttribute(Qt::WA_DeleteOnClose, false);
                shown.reset(r);
                return r;
            }
        // Reached when no visible window of the class is found. The tests assert on the pointer
        // before they use it.
        return nullptr;
    }
    QString pdfOf(TFormBaseReport *W, const QString &Name)
    {
        const QString dir = QDir(testfx::TempFirebird::shared().folder()).filePath(S("print"));
        QDir().mkpath(dir);
        const QString file = QDir(dir).filePath(Name);
        frxExportPdf(W->frReport->prepared(), file);
        // When the variable names a folder, a copy of the PDF is left there for viewing.
        // QFile::copy does not overwrite, so an earlier copy of the same name stays.
        if (!qEnvironmentVariable("VELTRA_LOOKS").isEmpty())
            QFile::copy(file, QDir(qEnvironmentVariable("VELTRA_LOOKS")).filePath(Name));
        // Without pdftotext the result is empty, though the export itself has still run.
        // simplified() turns each run of white space into one space, so the expected phrases are
        // written with single spaces.
        return havePdfToText() ? pdfText(file).simplified() : QString();
    }
    TObjectID lodger = 0, r3 = 0, tenantInvoice = 0, lodgerInvoice = 0;
    std::unique_ptr<QWidget> shown;
};

TEST_F(RentalPrint, InvoicesPrintInTheOrderGivenWithTheirBankDetailsAndTotalsInWords)
{
    // The lodger's contract was made after the tenant's, yet its invoice is passed first, so the
    // result shows the order of the ids and not that of creation.
    auto *w = print<TFormJkkRepAccountRentDoc>(QVariantList{QVariant(qint64(lodgerInvoice)), QVariant(qint64(tenantInvoice))}, 99);
    ASSERT_TRUE(w);
    ASSERT_EQ(w->ReportList->Count(), 2);
    EXPECT_EQ(w->ReportList->Items(0)->GetID(), lodgerInvoice);
    EXPECT_EQ(w->ReportList->Items(1)->GetID(), tenantInvoice);
    ASSERT_GE(w->frReport->prepared().pageCount(), 1);

    // The variables of the tenant's invoice, the second one printed.
    w->frDBDataSet->setCurrent(1);
    // The values are prefixes, so the rest of the words may follow. The case of a name matters:
    // BankAcc gives the account but BANKACC the bank's name, and psumnds gives 500 with VAT but
    // PsumNds the tax of 83,33.
    struct Case
    {
        const char *name, *value;
    } cases[] = {
        {"BankAcc", "BY00OWN0000000000001"}, {"Bank", "Банк Один"},    {"BANKACC", "Банк Один"},
        {"MyBankAcc", "BY00TENANT0000000002 в "}, {"ORGSRC_UNN", "190000001"}, {"orgtgt_UNN", "100000009"},
        {"PsumSNds", "500 (Пятьсот "},            {"psumnds", "500 (Пятьсот "},   {"PsumNds", "83,33 (Восемьдесят три "},
    };
    for (const Case &c : cases) {
        QVariant v;
        EXPECT_TRUE(w->Rep.Resolve(S(c.name), v)) << c.name;
        EXPECT_TRUE(v.toString().startsWith(S(c.value))) << c.name << ": " << v.toString().toStdString();
    }
    // A tenant without a bank account: nothing.
    w->frDBDataSet->setCurrent(0);
    // Starts out non-empty, so an empty result proves that Resolve wrote to it.
    QVariant none = S("x");
    EXPECT_TRUE(w->Rep.Resolve(S("MyBankAcc"), none));
    EXPECT_EQ(none.toString(), QString());
    QVariant other;
    // An unknown name is reported by the return value.
    EXPECT_FALSE(w->Rep.Resolve(S("Something"), other));

    const QString text = pdfOf(w, S("two_invoices.pdf"));
    if (!text.isEmpty()) {
        // The lodger's invoice comes first, its payer's account line empty.
        const int first = text.indexOf(S("ИП БЕЗ СЧЁТА")), second = text.indexOf(S("ООО АРЕНДАТОР"));
        EXPECT_GE(first, 0) << text.toStdString();
        EXPECT_GT(second, first) << text.toStdString();
        // With no account, the next word of the form follows the label directly.
        EXPECT_TRUE(text.contains(S("Р/с плательщика: Договор"))) << text.toStdString();
        EXPECT_TRUE(text.contains(S("Р/с плательщика: BY00TENANT0000000002 в Договор"))) << text.toStdString();
        EXPECT_TRUE(text.contains(S("Поставщик: ООО Наймодатель УНП 100000009"))) << text.toStdString();
        EXPECT_TRUE(text.contains(S("Р/с BY00OWN0000000000001 в Банк Один"))) << text.toStdString();
        // The lodger rents 40 m2 at 10, the tenant 20 + 30 m2 at 10, which gives 400 and 500.
        EXPECT_TRUE(text.contains(S("Всего к оплате: 400 (Четыреста"))) << text.toStdString();
        EXPECT_TRUE(text.contains(S("Всего к оплате: 500 (Пятьсот"))) << text.toStdString();
    }
}

TEST_F(RentalPrint, ACostInvoicePrintsItsServices)
{
    const TObjectID water = service(S("Вода"), unit(S("м3")));
    TpdJkkAccountCostsDoc inv(session);
    inv.SetProcessStatusID(TpdFlowDoc::psInWork);
    inv.SetNum(5);
    inv.SetDat(date(3, 5));
    inv.SetAccDat(date(31, 5));
    inv.SetOrgId(tenant);
    inv.SetContractId(contract->ContractId());
    inv.SetCurrencyId(rub);
    inv.SetJkkBuildingId(house);
    // The cast is unchecked and relies on Lines() creating lines of this class.
    auto *line = static_cast<TpdJkkAccountCostsLine *>(inv.Lines()->New());
    line->SetFinRabotyId(water);
    line->SetPercentNds(20);
    line->SetPsumCurr(30);
    // The sums are worked out before saving: one line of 30 with 20% on top gives the 36 printed
    // as the total.
    inv.CalcSums();
    inv.Save();
    session->Commit();
    // The form must print this parameter as the payer, not the name the organisation was created
    // with.
    param(tenant, S("OrgName"), S("Общество Арендатор"));
    session->Commit();

    // A single id is passed here instead of a list, and the report must hold exactly one invoice.
    auto *w = print<TFormJkkRepAccountCostDoc>(QVariant(qint64(inv.GetID())), 1);
    ASSERT_TRUE(w);
    ASSERT_EQ(w->ReportList->Count(), 1);
    const QString text = pdfOf(w, S("cost_invoice.pdf"));
    if (!text.isEmpty()) {
        EXPECT_TRUE(text.contains(S("ИСПОЛНИТЕЛЬНЫЙ СЧЁТ № 5 от 03.05.2024"))) << text.toStdString();
        EXPECT_TRUE(text.contains(S("Плательщик: Общество Арендатор"))) << text.toStdString();
        EXPECT_TRUE(text.contains(S("Вода"))) << text.toStdString();
        EXPECT_TRUE(text.contains(S("Всего к оплате: 36 (Тридцать шесть"))) << text.toStdString();
    }
}

} // namespace
