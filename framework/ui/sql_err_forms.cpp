/*
 * Turns a database exception into a plain explanation, shown in a modal window or, when the
 * program is not interactive, thrown as text. The installed session handlers hand the exception
 * pointer to showError, which rethrows it to learn its type, chooses a label from the server's
 * code and message, and leaves by throwing in every case. Both routes take their labels from the
 * same static functions, but the window follows the framework's language while the thrown text
 * uses the Russian labels.
 */
#include "sql_err_forms.h"
#include "fb_database.h"
#include "fw_sd_session.h"
#include "fw_sql_object.h"
#include "fw_ui_settings.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {
const QString kDeleteRu = QStringLiteral("Удаление невозможно! На запись имеются ссылки из других таблиц");
const QString kDeleteEn = QStringLiteral("Cannot delete! The record has links from another tables");
} // namespace

std::function<void(TFormSqlDBErr *)> &TFormSqlDBErr::ShowHook()
{
    // Returned by reference so that a caller can assign it. It starts empty, and showError then
    // runs the window modally.
    static std::function<void(TFormSqlDBErr *)> hook;
    return hook;
}

TFormSqlDBErr::TFormSqlDBErr(TErrDbKind Kind, QWidget *Parent)
    : QDialog(Parent), m_kind(Kind), m_russian(FrameworkIsRussian())
{
    setWindowTitle(m_russian ? QStringLiteral("Ошибка базы данных") : QStringLiteral("Database error"));
    auto *icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32));
    ErrorMessage = new QLabel(m_russian ? QStringLiteral("Неизвестная ошибка") : QStringLiteral("Unknown error"), this);
    ErrorMessage->setObjectName(QStringLiteral("ErrorMessage"));
    QFont bold = ErrorMessage->font();
    bold.setBold(true);
    ErrorMessage->setFont(bold);
    ErrorMessage->setAlignment(Qt::AlignCenter);
    ErrorMessage->setWordWrap(true);
    ErrText = new QPlainTextEdit(this);
    ErrText->setObjectName(QStringLiteral("ErrText"));
    ErrText->setReadOnly(true);
    ErrText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setDefault(true);
    btnDetails = new QPushButton(this);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnDetails, &QPushButton::clicked, this, &TFormSqlDBErr::ToggleDetails);

    auto *top = new QHBoxLayout;
    top->addWidget(icon);
    top->addWidget(ErrorMessage, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnDetails);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addLayout(buttons);
    lay->addWidget(ErrText, 1);
    setFixedWidth(420);
    // ToggleDetails flips this flag, so starting from true makes the call below collapse the
    // window and set the button text and height in one place.
    m_expanded = true;
    ToggleDetails();
}

void TFormSqlDBErr::ToggleDetails()
{
    m_expanded = !m_expanded;
    ErrText->setVisible(m_expanded);
    if (m_russian)
        btnDetails->setText(m_expanded ? QStringLiteral("Скрыть <<") : QStringLiteral("Подробно >>"));
    else
        btnDetails->setText(m_expanded ? QStringLiteral("Hide <<") : QStringLiteral("Details >>"));
    // The height is fixed, so hiding the text alone would leave the window at its old size.
    setFixedHeight(m_expanded ? 308 : 116);
}

QString TFormSqlDBErr::LabelForCode(TErrDbKind Kind, int Code, bool Russian)
{
    if (Kind == TErrDbKind::InterBase) {
        if (Code == -530)
            return Russian ? kDeleteRu : kDeleteEn;
        if (Code == -902)
            return Russian ? QStringLiteral("Неправильно введены имя и(или) пароль INTERBASE")
                           : QStringLiteral("The password or(and) name for INTERBASE has entered incorrectly");
    } else {
        if (Code == 2292)
            return Russian ? kDeleteRu : kDeleteEn;
        if (Code == 1017 || Code == 1012)
            return Russian ? QStringLiteral("Неправильно введены имя и(или) пароль ORACLE")
                           : QStringLiteral("The password or(and) name for ORACLE has entered incorrectly");
    }
    // Code 0 ends here for both kinds, and showError uses that to recognise an error nobody could
    // explain.
    return Russian ? QStringLiteral("Неизвестная ошибка") : QStringLiteral("Unknown error");
}

QString TFormSqlDBErr::LabelForError(TErrDbKind Kind, int Code, const QString &ServerMessage, bool Russian)
{
    if (Kind == TErrDbKind::InterBase) {
        // The message is tried before the code, so an explanation found in the server's text wins
        // over any label by code.
        const QString explained = fb::explainError(ServerMessage, Russian);
        if (!explained.isEmpty())
            return explained;
        // -902 covers every failure to open a database; only a refused
        // account is a wrong name or password.
        if (Code == -902 && !ServerMessage.isEmpty()
            && !ServerMessage.contains(QLatin1String("user name and password"), Qt::CaseInsensitive))
            return Russian ? QStringLiteral("Не удалось открыть базу данных.") : QStringLiteral("Cannot open the database.");
    }
    // A -902 that gets this far has an empty message or one that speaks of the user name and
    // password, and receives the account label.
    return LabelForCode(Kind, Code, Russian);
}

void TFormSqlDBErr::SetError(int Code, const QString &ServerMessage)
{
    ErrText->setPlainText(ServerMessage);
    ErrorMessage->setText(LabelForError(m_kind, Code, ServerMessage, m_russian));
}

namespace {
[[noreturn]] void showError(TErrDbKind Kind, std::exception_ptr Error)
{
    try {
        // An exception_ptr can be examined only by throwing it again. Only EDatabaseError is
        // caught, so other types pass through; the pointer must not be null.
        std::rethrow_exception(Error);
    } catch (const EDatabaseError &e) {
        const QString server = e.serverMessage().isEmpty() ? e.message() : e.serverMessage();
        // Without a display nobody would close the window: the error goes to
        // the caller with the explanation first and the server's text after it.
        if (!Ui().interactive()) {
            // Tested before the general path, so the delete label is used here whatever
            // explainError would make of the message.
            if (Kind == TErrDbKind::InterBase && e.code() == -530)
                throw EVeltraError(kDeleteRu + QStringLiteral("\n\r") + server);
            const QString label = TFormSqlDBErr::LabelForError(Kind, e.code(), server, true);
            // Equality with the label for code 0 means no explanation was found, and the server's
            // text then goes out alone, without "Неизвестная ошибка" in front.
            if (label == TFormSqlDBErr::LabelForCode(Kind, 0, true))
                throw EVeltraError(server);
            throw EVeltraError(label + QStringLiteral("\n") + server);
        }
        // The window lives on the stack: a hook may use the pointer only during its call.
        TFormSqlDBErr w(Kind, QApplication::activeWindow());
        w.SetError(e.code(), server);
        if (TFormSqlDBErr::ShowHook())
            TFormSqlDBErr::ShowHook()(&w);
        else
            w.exec();
        // The user has already seen the error, so EAbort replaces it. Returning instead would
        // break the noreturn promise.
        throw EAbort();
    }
}
} // namespace

void ShowSDIBError(std::exception_ptr Error) { showError(TErrDbKind::InterBase, Error); }
void ShowSDORAError(std::exception_ptr Error) { showError(TErrDbKind::Oracle, Error); }

void InstallSqlErrorHandlers()
{
    TSDSession::SetErrorHandler(TSqlDbKind::InterBase, [](TSDSession *, std::exception_ptr e) { ShowSDIBError(e); });
    TSDSession::SetErrorHandler(TSqlDbKind::Oracle, [](TSDSession *, std::exception_ptr e) { ShowSDORAError(e); });
}
