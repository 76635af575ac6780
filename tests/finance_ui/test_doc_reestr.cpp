// The export register's dialog inside its document operation on Firebird:
// a new register takes the next number and the working date's month, the
// chosen month and year give the period (29 February in a leap year), and a
// register without a date is not saved.
#include "fin_doc_reestr.h"
#include "money_dlg_fixture.h"
#include "qdl_controls.h"
#include <QComboBox>
#include <QSpinBox>

namespace {

using namespace finfx;

class DocReestrDlg : public MoneyDlgTest
{
protected:
    void SetUp() override
    {
        MoneyDlgTest::SetUp();
        process = dialogProcess("TFormFinDocReestrDlg", "TpdFinDocReestr");
    }
    // The period of the register numbered Num, as stored.
    QString period(int Num)
    {
        return value(S("select cast(dat_begin as date) || ' ' || cast(dat_end as date) from fin_doc_reestr where num = %1")
                         .arg(Num))
            .toString();
    }
    TObjectID process = 0;
};

TEST_F(DocReestrDlg, TheChosenMonthAndYearGiveThePeriodOfTheRegister)
{
    ScriptedUi ui;
    struct Case
    {
        int month, year;
        const char *period;
    } cases[] = {{1, 2024, "2024-02-01 2024-02-29"}, {1, 2023, "2023-02-01 2023-02-28"}, {11, 2024, "2024-12-01 2024-12-31"}};
    int num = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.period);
        ++num;
        int shownMonth = -1, shownYear = -1;
        QString shownNum;
        ASSERT_TRUE(insert<TFormFinDocReestrDlg>(process, [&](TFormFinDocReestrDlg &d) {
            shownMonth = d.cbMonth->currentIndex();
            shownYear = d.seYear->value();
            shownNum = d.edNum->text();
            d.Reestr()->SetDat(day(20));
            d.Binder->Refresh();
            d.cbMonth->setCurrentIndex(c.month);
            d.seYear->setValue(c.year);
            ok(d);
        }));
        // The working date is 5 March 2024.
        EXPECT_EQ(shownMonth, 2);
        EXPECT_EQ(shownYear, 2024);
        EXPECT_EQ(shownNum.toInt(), num) << "the next number";
        EXPECT_EQ(period(num), S(c.period));
    }
    EXPECT_EQ(ui.messages(), QStringList());
}

TEST_F(DocReestrDlg, ARegisterWithoutADateIsNotSaved)
{
    ScriptedUi ui;
    bool stayed = false;
    QStringList said;
    insert<TFormFinDocReestrDlg>(process, [&](TFormFinDocReestrDlg &d) {
        d.Reestr()->SetDat(0);
        d.Binder->Refresh();
        ok(d);
        stayed = d.isVisible();
        said = ui.messages();
        d.QDialog::done(0);
    });
    EXPECT_TRUE(stayed);
    EXPECT_EQ(said, QStringList{S("Не заполнена дата документа.")});
    EXPECT_EQ(value(S("select count(*) from fin_doc_reestr where dat is not null")).toInt(), 0);
}

} // namespace
