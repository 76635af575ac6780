#pragma once
// "Физические лица": the dialog of one natural person.
#include "form_base_db.h"

class QComboBox;
class QTabWidget;
class TqdlDBButtonEdit;
class TqdlDBDateEdit;
class TqdlDBEdit;

class TFormPeopleDlg : public TFormBaseDB
{
    Q_OBJECT
    VELTRA_FORM(TFormPeopleDlg)
public:
    TFormPeopleDlg(QWidget *AOwner, const QString &Section);
    static QString GetRevision() { return TFormBaseDB::GetRevision() + QStringLiteral("$Revision:1.1$"); }

    // The link and, with a node, the code are the administrators'; a new
    // person without an organisation belongs to the own one.
    void InitDialog() override;
    // The sex from its box; the person is stored, a code it lacks becoming
    // its identifier.
    bool Save() override;

    TqdlDBEdit *edName, *edKod, *edCondition;
    TqdlDBEdit *edSurname, *edFirstName, *edSecondName, *edAddress, *edTelephone, *edEmail, *edDocType, *edPassport,
        *edDocIssue, *edLinkID, *edNameTo, *edRem;
    TqdlDBDateEdit *edDocDat;
    TqdlDBButtonEdit *edOrg;
    QComboBox *cbSex;
    QTabWidget *Pages;
};
