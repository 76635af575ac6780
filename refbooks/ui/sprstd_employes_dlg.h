#pragma once
// "Сотрудник": an employee and the natural person behind it, edited together.
#include "form_base_db.h"

class QComboBox;
class QGroupBox;
class QLineEdit;
class QTabWidget;
class QToolButton;
class TqdlcxDBButtonEdit;
class TqdlDBDateEdit;
class TqdlDBEdit;
class TqdlDBPickEdit;

class TFormEmployesDlg : public TFormBaseDB
{
    Q_OBJECT
    VELTRA_FORM(TFormEmployesDlg)
public:
    TFormEmployesDlg(QWidget *AOwner, const QString &Section);
    static QString GetRevision() { return TFormBaseDB::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    void InitDialog() override;
    // Saves the person first (a surname is required), then hands the
    // employee back to the caller.
    bool Save() override;
    // Another employee's tab number only after the user agreed to it.
    static bool ConfirmTabNum(class TpdEmployes *Employee);
    // The photo box: a picture file chosen by the user; only its path is stored.
    void ChoosePhoto();
    // The button of "Ф.И.О.": another person from the natural persons (6038).
    void ChoosePerson();
    // "Ф.И.О." left after typing: the person of that name, or the new name of the employee's person.
    void NameTyped();

    TqdlcxDBButtonEdit *edPdr, *edPost;
    TqdlDBPickEdit *cbIsMol;
    QGroupBox *gbPhoto;
    QToolButton *btnPhoto, *btnPeople;

    QLineEdit *edName;
    TqdlDBEdit *edKod, *edTabNum;
    TqdlDBDateEdit *edDatIn, *edDatOut;
    TqdlDBEdit *edSurname, *edFirstName, *edSecondName, *edAddress, *edTelephone, *edEmail, *edDocType, *edPassport,
        *edDocIssue, *edNameTo, *edRem;
    QComboBox *cbSex;
    QTabWidget *Pages;

private:
    // The picture of File in the photo box, named in its caption; false when it cannot be read.
    bool showPhoto(const QString &File);
    void showName();
};
