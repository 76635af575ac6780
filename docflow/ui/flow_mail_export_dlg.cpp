/*
 * Builds a two-page form over a TpdFlowMailExport and moves values between its controls and that
 * object. The constructor creates the controls and binds them to fields by name, so the base form
 * carries their values; the attachment format is the exception and is handed over in Save. Save
 * and BuildSignature first post what is still being typed, because they go on to work with the
 * object and not with the controls. CheckBeforeSave likewise judges the values held by the object.
 */
#include "flow_mail_export_dlg.h"
#include "flow_pd_mail_export.h"
#include "qdl_controls.h"
#include "ui_service.h"
#include <QValidator>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// Takes no text with a line break or another control character.
class TSingleLineValidator : public QValidator
{
public:
    using QValidator::QValidator;
    // Invalid, unlike Intermediate, makes a line edit reject the keystroke or paste at once, so
    // the text that was there before stays.
    State validate(QString &Input, int &) const override { return HasControlChars(Input) ? Invalid : Acceptable; }
};
} // namespace

TFlowMailExportDlg::TFlowMailExportDlg(QWidget *AOwner, const QString &Section) : TFormBaseDB(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Export to e-mail"));
    auto *pages = new QTabWidget(ClientArea);
    (new QVBoxLayout(ClientArea))->addWidget(pages);

    auto *details = new QWidget(pages);
    auto *detailsLayout = new QVBoxLayout(details);
    auto *message = new QGroupBox(QStringLiteral("Message"), details);
    auto *m = new QFormLayout(message);
    edAddress = new TqdlDBEdit(message);
    edSubject = new TqdlDBEdit(message);
    edMessageText = new TqdlDBMemo(message);
    edMessageTextAdd = new TqdlDBMemo(message);
    cbConfirmReading = new TqdlDBCheckEdit(message);
    cbConfirmReading->setText(QStringLiteral("Confirmation Reading"));
    m->addRow(QStringLiteral("Address"), edAddress);
    m->addRow(QStringLiteral("Subject"), edSubject);
    m->addRow(QStringLiteral("Text Saved"), edMessageText);
    m->addRow(QStringLiteral("Text Added"), edMessageTextAdd);
    m->addRow(cbConfirmReading);
    auto *attached = new QGroupBox(QStringLiteral("Attached export"), details);
    auto *a = new QFormLayout(attached);
    cbTypeExport = new QComboBox(attached);
    // The order matters: Save hands over the index, so PDF is 0, Excel 1, Word 2 and Jpeg 3.
    // Moving or inserting an entry changes what an index means.
    cbTypeExport->addItems({QStringLiteral("PDF файл"), QStringLiteral("Excel файл"), QStringLiteral("Word файл"),
                            QStringLiteral("Jpeg файл")});
    // Adding items to an empty combo box selects the first one, so the selection is cleared here.
    // If the user picks nothing, currentIndex stays -1 and Save passes that on.
    cbTypeExport->setCurrentIndex(-1);
    a->addRow(QStringLiteral("Save attachment as"), cbTypeExport);
    detailsLayout->addWidget(message);
    detailsLayout->addWidget(attached);
    pages->addTab(details, QStringLiteral("E-mail details"));

    auto *account = new QWidget(pages);
    auto *accountLayout = new QVBoxLayout(account);
    auto *signature = new QGroupBox(QStringLiteral("Message signature"), account);
    auto *s = new QFormLayout(signature);
    edFromName = new TqdlDBEdit(signature);
    edFromMail = new TqdlDBEdit(signature);
    edFromCompany = new TqdlDBEdit(signature);
    edSignature = new TqdlDBMemo(signature);
    btnBuild = new QPushButton(QStringLiteral("Build"), signature);
    s->addRow(QStringLiteral("From Name"), edFromName);
    s->addRow(QStringLiteral("From Address"), edFromMail);
    s->addRow(QStringLiteral("Organization"), edFromCompany);
    s->addRow(QStringLiteral("Signature"), edSignature);
    s->addRow(btnBuild);
    auto *settings = new QGroupBox(QStringLiteral("Settings"), account);
    auto *t = new QFormLayout(settings);
    edHost = new TqdlDBEdit(settings);
    edPort = new TqdlDBEdit(settings);
    edLogin = new TqdlDBEdit(settings);
    edPassword = new TqdlDBEdit(settings);
    edPassword->setEchoMode(QLineEdit::Password);
    edTimeOut = new TqdlDBEdit(settings);
    cbAllowPlainText = new TqdlDBCheckEdit(settings);
    cbAllowPlainText->setText(QStringLiteral("Без шифрования"));
    t->addRow(QStringLiteral("Host"), edHost);
    t->addRow(QStringLiteral("Port"), edPort);
    t->addRow(QStringLiteral("Login"), edLogin);
    t->addRow(QStringLiteral("Password"), edPassword);
    t->addRow(QStringLiteral("Time out"), edTimeOut);
    t->addRow(cbAllowPlainText);
    accountLayout->addWidget(signature);
    accountLayout->addWidget(settings);
    pages->addTab(account, QStringLiteral("Account properties"));

    // The names are those of the edited object's fields, not of the controls: edHost, for one,
    // goes to SmtpHost. cbTypeExport has no binding, so a change to it reaches the object only
    // through Save.
    Bind(edAddress, QStringLiteral("Address"));
    Bind(edSubject, QStringLiteral("Subject"));
    Bind(edMessageText, QStringLiteral("MessageText"));
    Bind(edMessageTextAdd, QStringLiteral("MessageTextAdd"));
    Bind(cbConfirmReading, QStringLiteral("ConfirmReading"));
    Bind(edFromName, QStringLiteral("FromName"));
    Bind(edFromMail, QStringLiteral("FromMail"));
    Bind(edFromCompany, QStringLiteral("FromCompany"));
    Bind(edSignature, QStringLiteral("Signature"));
    Bind(edHost, QStringLiteral("SmtpHost"));
    Bind(edPort, QStringLiteral("SmtpPort"));
    Bind(edLogin, QStringLiteral("Login"));
    Bind(edPassword, QStringLiteral("Password"));
    Bind(edTimeOut, QStringLiteral("TimeOut"));
    Bind(cbAllowPlainText, QStringLiteral("AllowPlainText"));
    connect(btnBuild, &QPushButton::clicked, this, [this] { BuildSignature(); });
    // What goes into the SMTP commands takes no line break, typed or pasted.
    for (TqdlDBEdit *e : {edAddress, edFromMail, edLogin, edHost})
        e->setValidator(new TSingleLineValidator(e));
    resize(520, 480);
}

const QMetaObject *TFlowMailExportDlg::GetPDClass() { return &TpdFlowMailExport::staticMetaObject; }

void TFlowMailExportDlg::AfterInitDialog()
{
    // The mark is set after the base has finished its own initialisation; KeepModifiedAfterInit
    // returns true to go with it.
    TFormBaseDB::AfterInitDialog();
    if (EditObject)
        EditObject->SetModified(true);
}

bool TFlowMailExportDlg::CheckBeforeSave()
{
    // Without an object of this class there is nothing to check, and the save is let through.
    auto *list = qobject_cast<TpdFlowMailExport *>(EditObject);
    if (!list)
        return true;
    // An empty text means no objection. A failed range check below replaces this text, so the user
    // sees one message at a time, with the port judged before the time-out.
    QString refusal = list->UnsafeValueError();
    QWidget *at = nullptr;
    // Zero is accepted because it stands for the default port: 0 and 65535 pass, while -1 and
    // 65536 are refused.
    if (list->SmtpPort() < 0 || list->SmtpPort() > 65535) {
        refusal = QStringLiteral("Порт — число от 1 до 65535 (0 или пусто — порт по умолчанию).");
        at = edPort;
    } else if (list->TimeOut() < 0) {
        refusal = QStringLiteral("Время ожидания (Time out) не может быть отрицательным: 0 — по умолчанию, иначе миллисекунды.");
        at = edTimeOut;
    }
    if (refusal.isEmpty())
        return true;
    Ui().message(refusal, UiMessageKind::Error);
    // Only the range checks name a control to return to; after a refusal from UnsafeValueError the
    // focus is not moved here.
    if (at)
        at->setFocus();
    return false;
}

bool TFlowMailExportDlg::Save()
{
    // Posting comes first, so that an edit still open in a control is in the object before it is
    // saved.
    PostPendingEdits();
    if (auto *list = qobject_cast<TpdFlowMailExport *>(EditObject))
        list->SetTypeExport(cbTypeExport->currentIndex());
    return TFormBaseDB::Save();
}

void TFlowMailExportDlg::BuildSignature()
{
    // The name, address and organisation are read from the object below, so text just typed into
    // them has to be posted first or the signature would be built from the old values.
    PostPendingEdits();
    auto *list = qobject_cast<TpdFlowMailExport *>(EditObject);
    if (!list)
        return;
    // The built text replaces whatever signature the object held, including one typed by hand.
    list->SetSignature(TpdFlowMailExport::BuildSignature(list->FromName(), list->FromMail(), list->FromCompany()));
    // The signature was set on the object directly, past the control, so the memo has to be told
    // to read it again.
    edSignature->LoadValue();
}
