#pragma once
// Windows that show database errors in plain words, one per database kind.
#include <QDialog>
#include <exception>
#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

enum class TErrDbKind { InterBase, Oracle };

class TFormSqlDBErr : public QDialog
{
    Q_OBJECT
public:
    TFormSqlDBErr(TErrDbKind Kind, QWidget *Parent = nullptr);

    // The label for a server code ("Неизвестная ошибка" for other codes).
    static QString LabelForCode(TErrDbKind Kind, int Code, bool Russian);
    // The label for an error: a failure to open a database says what is wrong
    // with it (a missing file, a folder, a file in use ...); other errors as LabelForCode.
    static QString LabelForError(TErrDbKind Kind, int Code, const QString &ServerMessage, bool Russian);
    void SetError(int Code, const QString &ServerMessage);
    void ToggleDetails();
    bool DetailsShown() const { return m_expanded; }

    // Tests replace the modal showing.
    static std::function<void(TFormSqlDBErr *)> &ShowHook();

    QLabel *ErrorMessage;
    QPlainTextEdit *ErrText;
    QPushButton *btnOk, *btnDetails;

private:
    TErrDbKind m_kind;
    bool m_russian;
    bool m_expanded = false;
};

class TFormSqlSDIBErr : public TFormSqlDBErr
{
    Q_OBJECT
public:
    explicit TFormSqlSDIBErr(QWidget *Parent = nullptr) : TFormSqlDBErr(TErrDbKind::InterBase, Parent) {}
};

class TFormSqlSDORAErr : public TFormSqlDBErr
{
    Q_OBJECT
public:
    explicit TFormSqlSDORAErr(QWidget *Parent = nullptr) : TFormSqlDBErr(TErrDbKind::Oracle, Parent) {}
};

// Error displays: an error that does not come from the database layer is
// raised again unchanged; a database error is shown in the kind's window
// (without a display its text is raised instead), then
// the operation ends in a silent abort.
[[noreturn]] void ShowSDIBError(std::exception_ptr Error);
[[noreturn]] void ShowSDORAError(std::exception_ptr Error);

// Installs the two displays as the error handlers of their session kinds.
void InstallSqlErrorHandlers();
