// The expense estimate and the calculation types from their task-tree nodes:
// a new year copied from the last one and taken back by Cancel, the annual
// sum, a repeated line refused, a year that is none; a calculation type with
// posting settings edited through the formula editor, and a setting without
// formulas refused.
#include "fin_formula_sum.h"
#include "fin_pd_smeta.h"
#include "fin_smeta.h"
#include "fin_type_calc.h"
#include "fw_pd_list_dataset.h"
#include "form_group_tree.h"
#include "modal_driver.h"
#include "qdl_controls.h"
#include "test_fin_ref_windows_fixture.h"
#include "utf8_text.h"
#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

class SmetaTypeCalcWindows : public finuifx::FinWindowsTest
{
protected:
    static void SetUpTestSuite()
    {
        FinWindowsTest::SetUpTestSuite();
        for (const auto &[num, form] : {std::pair{12082, "TFormSmeta"}, std::pair{12019, "TFormTypeCalc"}})
            claimBookNode(num, QString::fromLatin1(form));
    }
    TObjectID line(int Year, TObjectID Article, TObjectID Currency, double Q1, double Q2 = 0, double Q3 = 0, double Q4 = 0)
    {
        TpdFinSmeta s(session);
        s.SetYear(Year);
        s.SetFinArticleId(Article);
        s.SetCurrencyId(Currency);
        s.SetPSum1(Q1);
        s.SetPSum2(Q2);
        s.SetPSum3(Q3);
        s.SetPSum4(Q4);
        s.Save();
        return s.GetID();
    }
    static int linesOf(int Year) { return valueOf(QStringLiteral("select count(*) from fin_smeta where years = %1").arg(Year)).toInt(); }
    // A new line of the dialog with the article and currency, posted.
    static void addLine(TFormSmetaDlg &D, TObjectID Article, TObjectID Currency)
    {
        D.FDataset->Append();
        D.FDataset->FieldByName(S("FinArticleId"))->SetValue(QVariant::fromValue<qint64>(Article));
        D.FDataset->FieldByName(S("CurrencyId"))->SetValue(QVariant::fromValue<qint64>(Currency));
        D.FDataset->FieldByName(S("PSum1"))->SetValue(5.0);
        // As the grid posts a row: a refusal is shown and the row stays in edit.
        RunGuarded([&] { D.PostRow(); });
    }
};

TEST_F(SmetaTypeCalcWindows, AddingAnEstimateCopiesTheLastYearAndCancelTakesTheCopiesBack)
{
    QList<TObjectID> articles;
    for (int i = 1; i <= 5; ++i)
        articles << article(QStringLiteral("0%1").arg(i));
    line(2024, articles[0], rub, 10, 20, 30, 40);
    for (int i = 1; i < 5; ++i)
        line(2024, articles[i], rub, i);
    session->Commit();
    ScriptedUi ui;
    std::unique_ptr<TFormSmeta> w = testfx::openNode<TFormSmeta>(12082);
    ASSERT_TRUE(w);
    QApplication::setActiveWindow(w.get());
    EXPECT_EQ(column(w.get(), "PSumYear").first(), QStringLiteral("100"));

    // Cancel: the five copies of 2025 are shown, then gone.
    int shown = -1;
    QString year;
    testfx::driveModal<TFormSmetaDlg>([&](TFormSmetaDlg &D) {
        shown = D.FDataset->RecordCount();
        year = D.edYear->text();
        ui.answers = {UiButton::No};
        D.btnCancel->click();
    });
    w->aAddSmeta->trigger();
    EXPECT_EQ(shown, 5);
    EXPECT_EQ(year, QStringLiteral("2025"));
    EXPECT_EQ(linesOf(2025), 0);

    // OK keeps them, committed, and a sixth line typed in the dialog.
    const TObjectID more = article(QStringLiteral("06"));
    session->Commit();
    testfx::driveModal<TFormSmetaDlg>([&](TFormSmetaDlg &D) {
        addLine(D, more, rub);
        D.btnOk->click();
    });
    w->aInsert->trigger();
    EXPECT_EQ(linesOf(2025), 6);
    EXPECT_EQ(linesOf(2024), 5);
    EXPECT_EQ(column(w.get(), "Year").count(S("2025")), 6);
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join(S("; ")).toStdString();
}

TEST_F(SmetaTypeCalcWindows, TheDialogRefusesARepeatedLineAndAYearThatIsNone)
{
    const TObjectID a = article(QStringLiteral("01"));
    line(2024, a, rub, 1);
    session->Commit();
    ScriptedUi ui;
    std::unique_ptr<TFormSmeta> w = testfx::openNode<TFormSmeta>(12082);
    ASSERT_TRUE(w);
    QStringList said;
    int rows = 0;
    testfx::driveModal<TFormSmetaDlg>([&](TFormSmetaDlg &D) {
        // The same article in another currency is another line.
        addLine(D, a, usd);
        EXPECT_FALSE(D.FDataset->Editing());
        // In the same currency again it is refused and stays in edit.
        addLine(D, a, usd);
        EXPECT_TRUE(D.FDataset->Editing());
        said = ui.messages();
        D.FDataset->Cancel();
        rows = D.FDataset->RecordCount();
        ui.clear();
        D.edYear->setText(S("0"));
        RunGuarded([&] { D.RefreshExecute(); });
        said += ui.messages();
        D.btnOk->click();
    });
    w->aEditSmeta->trigger();
    EXPECT_EQ(said, (QStringList{S("Такая запись уже существует."), S("Неправильно заполнен год")}));
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(linesOf(2024), 2);
}

TEST_F(SmetaTypeCalcWindows, ACalculationTypeKeepsSettingsWithAFormulaAndRefusesOnesWithout)
{
    const TObjectID debit = account(QStringLiteral("62")), credit = account(QStringLiteral("90"));
    session->Commit();
    ScriptedUi ui;
    std::unique_ptr<TFormTypeCalc> w = testfx::openNode<TFormTypeCalc>(12019);
    ASSERT_TRUE(w);
    QStringList said;
    testfx::driveModal<TFormTypeCalcDlg>([&](TFormTypeCalcDlg &D) {
        QTest::keyClicks(D.edName, S("Sales"));
        QTest::keyClicks(D.edShortName, S("SAL"));
        QTest::keyClicks(D.edKod, S("7"));
        D.edKod->PostPending();
        // No formula at all: refused.
        D.FDataset->Append();
        D.FDataset->FieldByName(S("BalanceArticleSrID"))->SetValue(QVariant::fromValue<qint64>(debit));
        RunGuarded([&] { D.PostRow(); });
        EXPECT_TRUE(D.FDataset->Editing());
        said = ui.messages();
        // Only a credit formula, typed in the editor behind the column's button: accepted.
        D.FDataset->FieldByName(S("BalanceArticleObID"))->SetValue(QVariant::fromValue<qint64>(credit));
        testfx::driveModal<TFormFormulaSum>([](TFormFormulaSum &F) {
            F.EdFormula->setText(S("Сум-СумНДС"));
            F.BtnOk->click();
        });
        D.FormulaButtonClick(2);
        // Another tag is no formula column.
        D.FormulaButtonClick(3);
        RunGuarded([&] { D.PostRow(); });
        EXPECT_FALSE(D.FDataset->Editing());
        D.btnOk->click();
    });
    w->aInsert->trigger();
    EXPECT_EQ(said, QStringList{S("Задайте формулу!")}) << ui.messages().join(S("; ")).toStdString();
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from fin_type_calc")).toInt(), 1);
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from fin_balance_setting where formula_ob is not null and "
                                     "coalesce(formula_sr, '') = ''"))
                  .toInt(),
              1);
    EXPECT_EQ(column(w.get(), "Name"), QStringList{S("Sales")});

    // A new type cancelled leaves nothing behind.
    testfx::driveModal<TFormTypeCalcDlg>([&](TFormTypeCalcDlg &D) {
        QTest::keyClicks(D.edName, S("Extra"));
        ui.answers = {UiButton::No};
        D.btnCancel->click();
    });
    w->aInsert->trigger();
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from fin_type_calc")).toInt(), 1);
}

} // namespace
