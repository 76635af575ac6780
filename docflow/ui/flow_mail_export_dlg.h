#pragma once
// The edit dialog of a mailing list ("Export to e-mail"): the message and
// the attachment format of one sending, the SMTP account and the signature,
// which "Build" makes of the sender's name, address and organisation.
#include "form_base_db.h"

class QComboBox;
class QPushButton;
class TqdlDBCheckEdit;
class TqdlDBEdit;
class TqdlDBMemo;

class TFlowMailExportDlg : public TFormBaseDB
{
    Q_OBJECT
    VELTRA_FORM(TFlowMailExportDlg)
public:
    TFlowMailExportDlg(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass();
    static QString GetRevision() { return QStringLiteral("$Revision:1.1$"); }

    // OK always saves: the list is marked changed when the dialog opens.
    bool KeepModifiedAfterInit() const override { return true; }
    void AfterInitDialog() override;
    // Refuses, with the dialog open, values the SMTP commands cannot take and
    // a port or time-out out of range.
    bool CheckBeforeSave() override;
    bool Save() override;
    void BuildSignature();

    TqdlDBEdit *edAddress, *edSubject, *edFromName, *edFromMail, *edFromCompany, *edHost, *edPort, *edLogin,
        *edPassword, *edTimeOut;
    TqdlDBMemo *edMessageText, *edMessageTextAdd, *edSignature;
    TqdlDBCheckEdit *cbConfirmReading, *cbAllowPlainText;
    QComboBox *cbTypeExport;
    QPushButton *btnBuild;
};
