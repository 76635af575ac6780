// The sum-formula editor: a variable of the list or a button's text goes in
// at the caret, and the caller's formula changes only after OK.
#include "fin_formula_sum.h"
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

TEST(FormulaEditor, TheChosenVariableGoesInAtTheCaret)
{
    TFormFormulaSum form;
    form.show();
    QApplication::setActiveWindow(&form);
    form.SetFormula(QStringLiteral("abc"));
    form.EdFormula->setCursorPosition(1);
    // The user steps from "СумУч" to "СумНДС" in the list.
    form.CBoxVar->setCurrentIndex(1);
    form.CBoxVar->setFocus();
    QTest::keyClick(form.CBoxVar, Qt::Key_Down);
    EXPECT_EQ(form.EdFormula->text(), QStringLiteral("aСумНДСbc"));
    EXPECT_EQ(form.EdFormula->cursorPosition(), 7);
    EXPECT_TRUE(form.EdFormula->hasFocus());
    EXPECT_EQ(form.Formula, QStringLiteral("aСумНДСbc"));

    // A button bound to a handler inserts its own text where the caret now is.
    QPushButton sum(QStringLiteral("Сум"), &form);
    QObject::connect(&sum, &QPushButton::clicked, &form, &TFormFormulaSum::BtnSumClick);
    form.EdFormula->setCursorPosition(0);
    QTest::mouseClick(&sum, Qt::LeftButton);
    EXPECT_EQ(form.Formula, QStringLiteral("СумaСумНДСbc"));
    EXPECT_EQ(form.EdFormula->cursorPosition(), 3);
    EXPECT_EQ(form.CBoxVar->count(), 7);
    EXPECT_EQ(form.CBoxVar->itemText(6), QStringLiteral("Tax4"));
}

TEST(FormulaEditor, OnlyOkChangesTheCallersFormula)
{
    for (bool ok : {false, true}) {
        QString formula = QStringLiteral("Сум*2");
        QTimer::singleShot(0, [&] {
            auto *d = qobject_cast<TFormFormulaSum *>(QApplication::activeModalWidget());
            ASSERT_TRUE(d);
            d->EdFormula->setFocus();
            d->EdFormula->end(false);
            QTest::keyClicks(d->EdFormula, QStringLiteral("+1"));
            QTest::mouseClick(ok ? d->BtnOk : d->BtnCancel, Qt::LeftButton);
        });
        EXPECT_EQ(EditSumFormula(nullptr, formula), ok);
        EXPECT_EQ(formula, ok ? QStringLiteral("Сум*2+1") : QStringLiteral("Сум*2")) << ok;
    }
}

} // namespace
