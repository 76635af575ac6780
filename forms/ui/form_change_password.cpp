/*
 * Takes a new password twice in a modal dialog, with the current one when a user changes his own,
 * and passes the texts on to be stored. AskNewPassword makes the dialog, lets SetUp show or hide
 * the current-password row, and copies the texts out only after OK. OKClick keeps the dialog open
 * until its checks pass. ChangeOwnPasswordByDialog surrounds this with the checks before it and a
 * rollback after a failed store; the dialog does not verify the current password, it only hands it
 * on.
 */
#include "form_change_password.h"
#include "fw_dm_object.h"
#include "fw_main_session.h"
#include "sys_admin.h"
#include "sys_login.h"
#include "sys_rights.h"
#include "sys_user_group.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QLineEdit *passwordEdit(QWidget *Parent, const QString &Name)
{
    auto *e = new QLineEdit(Parent);
    e->setObjectName(Name);
    e->setMaxLength(250);
    e->setEchoMode(QLineEdit::Password);
    return e;
}
} // namespace

TFormChangePassword::TFormChangePassword(QWidget *AOwner, const QString &Section) : TFormBase(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Изменение пароля"));
    auto *form = new QFormLayout;
    lbCurrent = new QLabel(QStringLiteral("Текущий пароль"), this);
    edCurrent = passwordEdit(this, QStringLiteral("edCurrent"));
    lbPassword = new QLabel(QStringLiteral("Пароль"), this);
    edPassword = passwordEdit(this, QStringLiteral("edPassword"));
    edConfirm = passwordEdit(this, QStringLiteral("edConfirm"));
    form->addRow(lbCurrent, edCurrent);
    form->addRow(lbPassword, edPassword);
    form->addRow(QStringLiteral("Подтверждение пароля"), edConfirm);
    btOK = new QPushButton(QStringLiteral("OK"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("Отмена"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    // Push buttons in a dialog are auto-default, so with the focus on this one Enter would cancel;
    // switched off, Enter stays with OK.
    btCancel->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addLayout(buttons);
    connect(btOK, &QPushButton::clicked, this, &TFormChangePassword::OKClick);
    connect(btCancel, &QPushButton::clicked, this, &TFormChangePassword::reject);
    resize(360, 150);
}

void TFormChangePassword::SetUp(bool AskCurrent)
{
    lbPassword->setText(FiscalMode() ? QStringLiteral("Пароль (мин. 4 символа)") : QStringLiteral("Пароль"));
    lbCurrent->setVisible(AskCurrent);
    edCurrent->setVisible(AskCurrent);
}

void TFormChangePassword::OKClick()
{
    // Length is tested before the match: in fiscal mode "abc" is refused whatever the confirmation
    // holds, while "abcd" goes on to the comparison.
    if (FiscalMode() && edPassword->text().size() < 4) {
        Ui().message(kFiscalPasswordText, UiMessageKind::Error);
        return;
    }
    if (edPassword->text() != edConfirm->text()) {
        Ui().message(kPasswordMismatchText, UiMessageKind::Error, QStringLiteral("Ошибка!"));
        return;
    }
    accept();
}

// A null Current both hides the current-password row and returns nothing for it. On cancel neither
// output is touched.
bool TFormChangePassword::AskNewPassword(QString &Password, QString *Current)
{
    TFormChangePassword d(QApplication::activeWindow(), QStringLiteral("DEF"));
    d.SetUp(Current != nullptr);
    if (d.exec() != QDialog::Accepted)
        return false;
    Password = d.edPassword->text();
    if (Current)
        *Current = d.edCurrent->text();
    return true;
}

bool ChangeOwnPasswordByDialog()
{
    if (!MainSession() || !LoginContext().User)
        return false;
    // Its refusal can only arrive as an exception, which leaves here before a dialog is shown.
    CheckCanChangeOwnPassword();
    QString current, password;
    if (!TFormChangePassword::AskNewPassword(password, &current))
        return false;
    try {
        ChangeOwnPassword(current, password);
    } catch (...) {
        // Drops whatever the failed change left in the main session's transaction, then lets the
        // caller see the error.
        MainSession()->Rollback();
        throw;
    }
    return true;
}
