#pragma once
// The first administrator of a new database: name and password, typed twice.
#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

class TFormFirstAdmin : public QDialog
{
    Q_OBJECT
public:
    explicit TFormFirstAdmin(QWidget *Parent = nullptr);
    QLineEdit *edName, *edPassword, *edConfirm;
    QLabel *lbInfo, *lbError;
    QPushButton *btnOK, *btnCancel;
    void btnOKClick();
};

// Asks for the first administrator; false when cancelled. The window program
// shows TFormFirstAdmin; tests replace it.
std::function<bool(QString &Name, QString &Password)> &FirstAdminPrompt();
