/*
 * Asks for the name and password of a new database's first administrator. FirstAdminPrompt holds
 * the function that callers run; by default it shows TFormFirstAdmin modally and copies the fields
 * out once the dialog is accepted. Acceptance goes through btnOKClick, which keeps the dialog open
 * with a message until the input is complete.
 */
#include "form_first_admin.h"
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFormFirstAdmin::TFormFirstAdmin(QWidget *Parent) : QDialog(Parent)
{
    setWindowTitle(QStringLiteral("Первый администратор"));
    lbInfo = new QLabel(QStringLiteral("Создана новая база данных. Введите имя и пароль администратора, "
                                       "который будет входить в программу и заводить остальных пользователей."), this);
    lbInfo->setWordWrap(true);
    edName = new QLineEdit(this);
    edPassword = new QLineEdit(this);
    edPassword->setEchoMode(QLineEdit::Password);
    edConfirm = new QLineEdit(this);
    edConfirm->setEchoMode(QLineEdit::Password);
    lbError = new QLabel(this);
    lbError->setStyleSheet(QStringLiteral("color:#b00000"));
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    auto *form = new QFormLayout;
    // The ampersand marks the Alt shortcut letter; QFormLayout makes the field the label's buddy,
    // so the shortcut moves the focus there.
    form->addRow(QStringLiteral("&Пользователь"), edName);
    form->addRow(QStringLiteral("П&ароль"), edPassword);
    form->addRow(QStringLiteral("П&овторите пароль"), edConfirm);
    edName->setMinimumWidth(edName->fontMetrics().averageCharWidth() * 30);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(lbInfo);
    lay->addLayout(form);
    lay->addWidget(lbError);
    lay->addLayout(buttons);
    // The window grows with the font; the wrapped text takes the width the fields give.
    lay->setSizeConstraint(QLayout::SetMinimumSize);
    connect(btnOK, &QPushButton::clicked, this, &TFormFirstAdmin::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Reports the first problem found, in the order of the fields. A name made only of spaces counts
// as empty, but spaces in a password count as characters and must be repeated exactly.
void TFormFirstAdmin::btnOKClick()
{
    if (edName->text().trimmed().isEmpty())
        lbError->setText(QStringLiteral("Введите имя администратора."));
    else if (edPassword->text().isEmpty())
        lbError->setText(QStringLiteral("Введите пароль администратора."));
    else if (edPassword->text() != edConfirm->text())
        lbError->setText(QStringLiteral("Пароли не совпадают."));
    else
        accept();
}

// Returns a reference to the one stored function, so assigning to the result replaces the prompt
// for all later calls.
std::function<bool(QString &, QString &)> &FirstAdminPrompt()
{
    static std::function<bool(QString &, QString &)> prompt = [](QString &Name, QString &Password) {
        TFormFirstAdmin w;
        // On cancel both arguments keep the values the caller passed in.
        if (w.exec() != QDialog::Accepted)
            return false;
        // The name is trimmed just as in the check in btnOKClick; the password is handed over
        // unchanged.
        Name = w.edName->text().trimmed();
        Password = w.edPassword->text();
        return true;
    };
    return prompt;
}
