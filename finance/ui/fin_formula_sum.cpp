/*
 * Runs a small modal dialog that edits one line of formula text. Formula mirrors the edit field:
 * each textChanged copies the text back, so typed text and text inserted by code reach the caller
 * the same way. The combo box and the button slots both end in insertAtCaret. EditSumFormula wraps
 * the whole exchange and changes the caller's string only after OK.
 */
#include "fin_formula_sum.h"
#include <QAbstractButton>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFormFormulaSum::TFormFormulaSum(QWidget *Parent) : QDialog(Parent)
{
    setWindowTitle(QStringLiteral("Формула"));
    setObjectName(QStringLiteral("FormFormulaSum"));
    EdFormula = new QLineEdit(this);
    EdFormula->setObjectName(QStringLiteral("EdFormula"));
    CBoxVar = new QComboBox(this);
    CBoxVar->setObjectName(QStringLiteral("CBoxVar"));
    CBoxVar->addItems({QStringLiteral("Сум"), QStringLiteral("СумУч"), QStringLiteral("СумНДС"), QStringLiteral("Tax1"),
                       QStringLiteral("Tax2"), QStringLiteral("Tax3"), QStringLiteral("Tax4")});
    BtnOk = new QPushButton(QStringLiteral("OK"), this);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnOk->setDefault(true);
    BtnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));

    auto *top = new QHBoxLayout;
    top->addWidget(EdFormula, 1);
    top->addWidget(CBoxVar);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnOk);
    buttons->addWidget(BtnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);

    connect(EdFormula, &QLineEdit::textChanged, this, &TFormFormulaSum::EdFormulaChange);
    // activated also fires when the same item is picked again, so one variable can be inserted
    // twice in a row; a signal for index changes would miss the repeat.
    connect(CBoxVar, &QComboBox::activated, this, &TFormFormulaSum::CBoxVarCloseUp);
    connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(420, 90);
    // A fixed border: the dialog keeps the size it opens with.
    setFixedSize(sizeHint().expandedTo(size()));
}

void TFormFormulaSum::SetFormula(const QString &Text)
{
    Formula = Text;
    EdFormula->setText(Text);
}

void TFormFormulaSum::EdFormulaChange() { Formula = EdFormula->text(); }

void TFormFormulaSum::CBoxVarCloseUp() { insertAtCaret(CBoxVar->currentText()); }

void TFormFormulaSum::BtnSumClick() { insertSenderText(); }

void TFormFormulaSum::BtnSumUchClick() { insertSenderText(); }

void TFormFormulaSum::BtnSumNDSClick() { insertSenderText(); }

// sender() is null outside a signal's delivery, so a plain call of the three button slots inserts
// nothing, and neither does a sender that is no button or line edit.
void TFormFormulaSum::insertSenderText()
{
    if (auto *b = qobject_cast<QAbstractButton *>(sender()))
        insertAtCaret(b->text());
    else if (auto *e = qobject_cast<QLineEdit *>(sender()))
        insertAtCaret(e->text());
}

void TFormFormulaSum::insertAtCaret(const QString &Text)
{
    const QString text = EdFormula->text();
    const int caret = EdFormula->cursorPosition();
    EdFormula->setText(text.left(caret) + Text + text.mid(caret));
    EdFormula->setFocus();
    // setText leaves the caret at the end, so it is put back behind the insertion: "A+B" with the
    // caret at 2 and "Сум" gives "A+СумB" and caret 5.
    EdFormula->setCursorPosition(caret + Text.size());
}

bool EditSumFormula(QWidget *Parent, QString &Formula)
{
    TFormFormulaSum form(Parent);
    form.SetFormula(Formula);
    if (form.exec() != QDialog::Accepted)
        return false;
    Formula = form.Formula;
    return true;
}
