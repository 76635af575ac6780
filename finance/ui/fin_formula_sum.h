#pragma once
// "Формула": the modal editor of a sum formula. The user types the formula
// and inserts a variable of the list, or the text of one of the buttons, at
// the caret.
#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

class TFormFormulaSum : public QDialog
{
    Q_OBJECT
public:
    explicit TFormFormulaSum(QWidget *Parent = nullptr);

    // The text shown and kept; the caller reads Formula after OK.
    void SetFormula(const QString &Text);
    QString Formula;

    QLineEdit *EdFormula;
    QComboBox *CBoxVar;
    QPushButton *BtnOk, *BtnCancel;

public slots:
    void EdFormulaChange();
    // The chosen variable at the caret.
    void CBoxVarCloseUp();
    // The sender's text at the caret (any control may be bound to them).
    void BtnSumClick();
    void BtnSumUchClick();
    void BtnSumNDSClick();

private:
    void insertAtCaret(const QString &Text);
    void insertSenderText();
};

// Edits Formula in the editor; true, with Formula the edited text, after OK.
bool EditSumFormula(QWidget *Parent, QString &Formula);
