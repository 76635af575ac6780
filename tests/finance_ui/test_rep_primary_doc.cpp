// "Контроль задолженности по поставкам" on Firebird primary documents: the
// settings page wants a report date, the rows follow the chosen organisation
// (as recipient or supplier) and the deals' state, and each enclosure's
// claim runs over its rows and starts again at the next enclosure.
#include "fin_rep_primary_doc.h"
#include "frx_objects.h"
#include "frx_report.h"
#include "fw_pd_list_dataset.h"
#include "grid_editors.h"
#include "test_fin_ref_windows_fixture.h"
#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

namespace {

class RepPrimaryDoc : public finuifx::FinWindowsTest
{
protected:
    void SetUp() override
    {
        FinWindowsTest::SetUp();
        seller = org(QStringLiteral("S1"), QStringLiteral("Поставщик один"));
        const TObjectID deal = contract(QStringLiteral("Покупатель"), 0, 0);
        open1 = contract(QString(), deal, 0);
        closed1 = contract(QString(), deal, day(20));
        // On a buyer's contract what the buyer receives is a delivery and
        // what a supplier hands over a payment.
        delivered(open1, 0, buyer, 100, 2);
        delivered(open1, seller, 0, 30, 3);
        delivered(open1, 0, buyer, 50, 4);
        delivered(closed1, 0, buyer, 70, 3);
        session->Commit();
    }
    TObjectID contract(const QString &Role, TObjectID Parent, TDateTime Closed)
    {
        TpdContract c(session);
        c.SetParentId(Parent);
        c.InitNew(QVariant());
        c.SetOrgKontrID(buyer);
        c.SetNumContract(QStringLiteral("Д-%1").arg(++contracts));
        c.SetFormulaOrg(Role);
        c.SetDat(day(1));
        c.SetDatClose(Closed);
        c.Save();
        return c.GetID();
    }
    void delivered(TObjectID Contract, TObjectID Sup, TObjectID Rec, double Sum, int Day)
    {
        TpdPrimaryDoc d(session);
        d.SetOrgSupID(Sup);
        d.SetOrgRecID(Rec);
        d.SetProcessStatusID(TpdFlowDoc::psClosed);
        d.SetNum(Day);
        d.SetDat(day(Day));
        d.SetDatReg(day(Day));
        d.SetContractID(Contract);
        d.Save();
        TpdPrimaryDocDetail *l = d.PrimaryDocDetail()->New();
        l->SetCurrencyID(rub);
        l->SetPSum(Sum);
        d.Save();
    }
    // "enclosure: delivered/paid/claim" of each row, in report order.
    QStringList rows(TObjectID Org, int Deals)
    {
        std::unique_ptr<TpdPrimaryDocDetailRepList> l(
            TpdPrimaryDocDetailRepList::CreateForReport(session, day(31), 0, QString()));
        TFormRepPrimaryDoc::Complete(l.get(), Org, Deals);
        QStringList out;
        for (int i = 0; i < l->Count(); ++i) {
            TpdPrimaryDocDetailRep *r = l->Items(i);
            out << QStringLiteral("%1: %2/%3/%4")
                       .arg(r->EnclosureID() == open1 ? QStringLiteral("open") : QStringLiteral("closed"))
                       .arg(r->SumDelive())
                       .arg(r->SumPay())
                       .arg(r->PretenzSum());
        }
        return out;
    }
    int contracts = 0;
    TObjectID seller = 0, open1 = 0, closed1 = 0;
};

TEST_F(RepPrimaryDoc, RowsFollowTheOrganisationAndTheDealsAndClaimsRunPerEnclosure)
{
    const QStringList all = rows(0, TFormRepPrimaryDoc::dlAll);
    ASSERT_EQ(all.size(), 4) << all.join(QStringLiteral("; ")).toStdString();
    // Sorted by counterparty first: the supplier's payment comes last and,
    // after another enclosure, starts a claim of its own.
    EXPECT_EQ(all, (QStringList{QStringLiteral("open: 100/0/100"), QStringLiteral("open: 50/0/150"),
                                QStringLiteral("closed: 70/0/70"), QStringLiteral("open: 0/30/-30")}));
    EXPECT_EQ(rows(0, TFormRepPrimaryDoc::dlOpen).size(), 3);
    EXPECT_EQ(rows(0, TFormRepPrimaryDoc::dlClosed), QStringList{QStringLiteral("closed: 70/0/70")});
    // The seller supplies one document and receives none.
    EXPECT_EQ(rows(seller, TFormRepPrimaryDoc::dlAll), QStringList{QStringLiteral("open: 0/30/-30")});
}

TEST_F(RepPrimaryDoc, TheSettingsWantADateAndAnOrganisationFixesTheContractFilter)
{
    ScriptedUi ui;
    TFormRepPrimaryDoc w(nullptr, QStringLiteral("DEF"));
    w.show();
    QApplication::processEvents();
    EXPECT_EQ(w.cbDeals->currentText(), QStringLiteral("все"));
    EXPECT_FALSE(w.Sanctions());
    w.PageControl->setCurrentIndex(TFormBaseReport::pgFastReport);
    QApplication::processEvents();
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Не введена дата")});
    EXPECT_EQ(w.PageControl->currentIndex(), int(TFormBaseReport::pgSetting));

    w.rgContracts->button(2)->click();
    EXPECT_EQ(w.ContractType(), QStringLiteral("Поставщик"));
    w.SetOrg(seller, QStringLiteral("Поставщик один"));
    EXPECT_EQ(w.ContractType(), QString());
    EXPECT_FALSE(w.rgContracts->button(1)->isEnabled());
    w.edOrg->setFocus();
    QTest::keyClick(w.edOrg, Qt::Key_Delete);
    EXPECT_EQ(w.OrgID, 0);
    EXPECT_TRUE(w.rgContracts->button(1)->isEnabled());

    w.rgSanctions->button(0)->click();
    QVariant visible;
    EXPECT_TRUE(w.ResolveVariable(QStringLiteral("IsVisible"), visible));
    EXPECT_TRUE(visible.toBool());
    ui.clear();
    w.edDat->setValue(QDate(2024, 3, 31));
    w.PageControl->setCurrentIndex(TFormBaseReport::pgFastReport);
    QApplication::processEvents();
    EXPECT_EQ(ui.messages(), QStringList());
    ASSERT_TRUE(w.ReportList);
    EXPECT_EQ(w.ReportList->Count(), 4);
    for (TfrxReportPage *p : w.frReport->pages())
        EXPECT_EQ(p->property("Orientation").toInt(), 1) << "landscape with the sanctions";
}

} // namespace
