#pragma once
// The first start: no database has been chosen yet. The user either makes a
// new local database or goes on to the login window to name an existing one
// (a file, or a database on a server); nothing is created before the choice.
#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

enum class TFirstStartChoice { Cancel, NewDatabase, Existing };

class TFormFirstStart : public QDialog
{
    Q_OBJECT
public:
    explicit TFormFirstStart(const QString &Database, QWidget *Parent = nullptr);

    QLabel *lbInfo, *lblPath, *lbError;
    QRadioButton *rbNew, *rbExisting;
    QLineEdit *edPath;
    QToolButton *btnChoose;
    QPushButton *btnOK, *btnCancel;

    TFirstStartChoice Choice() const;
    QString Database() const;
    void btnOKClick();
    void ChooseFile();

private:
    void updateState();
};

// Asks for the choice; Database comes in as the database offered and goes out
// as the file to create. The window program shows TFormFirstStart; tests replace it.
std::function<TFirstStartChoice(QString &Database)> &FirstStartPrompt();
