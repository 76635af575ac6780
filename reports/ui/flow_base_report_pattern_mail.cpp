// Sending the printed form of a pattern report by mail: the sender is one of
// the mailing lists ("Адреса для рассылки"), the attachment the prepared
// report exported into the program's folder "Mail/Out".
#include "flow_base_report_pattern_int.h"
#include "flow_mail_export_dlg.h"
#include "flow_pd_mail_export.h"
#include "flow_pd_reports.h"
#include "form_base_db.h"
#include "form_params.h"
#include "form_report_info.h"
#include "frx_export.h"
#include "frx_preview.h"
#include "frx_report.h"
#include "fw_bin.h"
#include "fw_main_session.h"
#include "fw_pd_list.h"
#include "path_resolver.h"
#include "program_folder.h"
#include "refbooks_constants.h"
#include "report_windows.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QAction>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QDomDocument>
#include <QToolBar>

namespace {

// Adds a sender box and a send button to the preview's toolbar and carries one sending from the
// click to the final balloon. The box holds the identifiers of the mailing lists, and the click
// loads the chosen record anew, fills in subject and client address, and lets the user edit it in
// a dialog. Only an accepted dialog goes on to archive, export and send. The box must exist before
// the click handler can run, and the printed form is prepared on demand when it has no pages yet.
const QString kMailSetting = QStringLiteral("REPORT_MAIL_EXPORT_EMAIL");

// The name of the report variable that holds the client's address: "Client"
// followed by the text of /root/org/Email of the report's print settings.
QString clientEmailVariable(const TpdReportInfo *Info)
{
    // Every failure ends in an empty name: no record, no readable settings file, text that is not
    // XML, or an empty Email element. A text "Mail" gives "ClientMail". The caller then leaves the
    // address blank instead of stopping.
    QString text;
    if (!Info || !ReadStoreFileText(GetPrintReportFile(Info), text))
        return QString();
    QDomDocument doc;
    if (!doc.setContent(text))
        return QString();
    const QString email =
        doc.documentElement().firstChildElement(QStringLiteral("org")).firstChildElement(QStringLiteral("Email")).text();
    return email.isEmpty() ? QString() : QStringLiteral("Client") + email;
}

} // namespace

void TFormBaseReportPatternInt::createMailBox()
{
    // The box is a child of the preview and sits on its toolbar, so frPreview has to be created
    // before this method runs.
    cbMailFrom = new QComboBox(frPreview);
    cbMailFrom->setObjectName(QStringLiteral("cbMailFrom"));
    cbMailFrom->setPlaceholderText(QStringLiteral("Выберите адрес"));
    cbMailFrom->setToolTip(QStringLiteral("Отправить письмо с адреса эл. почты"));
    cbMailFrom->setMinimumWidth(160);
    tbEmail = new QAction(QStringLiteral("Сохранить и отправить по электронной почте"), this);
    tbEmail->setObjectName(QStringLiteral("tbEmail"));
    frPreview->toolBar()->addWidget(cbMailFrom);
    frPreview->toolBar()->addAction(tbEmail);
    connect(tbEmail, &QAction::triggered, this, [this] {
        try {
            tbEmailClick();
        } catch (const EAbort &) {
        } catch (const EVeltraError &e) {
            Ui().message(e.message(), UiMessageKind::Error, QStringLiteral("Ошибка"));
        }
    });
    // The senders: every mailing list of the session, by identifier.
    if (TDMSession *s = MainSession()) {
        try {
            std::unique_ptr<TpdFlowMailExportList> lists(TPDListCreate<TpdFlowMailExportList>::All(s));
            // The identifier travels as the item's data; tbEmailClick loads the record by it, so
            // the visible text may repeat between lists.
            for (int i = 0; i < lists->Count(); ++i)
                cbMailFrom->addItem(lists->Items(i)->FromMail(), lists->Items(i)->GetID());
        } catch (const EVeltraError &) {
            // A database without mailing lists offers no sender.
        }
    }
    // No sender is preselected: tbEmailClick refuses a negative index, which makes the user choose
    // the address on purpose.
    cbMailFrom->setCurrentIndex(-1);
}

void TFormBaseReportPatternInt::tbEmailClick()
{
    TpdReportInfo *info = GetReportInfo();
    if (!info)
        return;
    TDMSession *s = GetSession();
    const QString folder = ProgramFolder() + QStringLiteral("/Mail/Out/");
    if (!QDir().mkpath(folder))
        throw EVeltraError(QStringLiteral("Невозможно создать директорию ") + folder);
    // With no sender at all the click only offers to create one. The record is saved before the
    // dialog opens, so a refused dialog needs the rollback to remove it. The method returns either
    // way, and sending takes another click.
    if (cbMailFrom->count() == 0) {
        ShowTrayBalloon(QStringLiteral("Ошибка"),
                        QStringLiteral("Не настроен справочник \"Адреса для рассылки\" (1033)\r\nПожалуйста, настройте"),
                        BalloonKind::Error);
        std::unique_ptr<TpdFlowMailExport> mail(new TpdFlowMailExport(s));
        mail->SetMessageText(info->Name());
        mail->Save();
        const int saved = ExecEditDialog(TFormClassOf<TFlowMailExportDlg>(), mail.get(), emEdit);
        if (saved == mrOk || saved == mrSavedCancel) {
            s->Commit();
            cbMailFrom->addItem(mail->FromMail(), mail->GetID());
        } else {
            s->Rollback();
        }
        return;
    }
    if (cbMailFrom->currentIndex() < 0) {
        ShowTrayBalloon(QStringLiteral("Ошибка"), QStringLiteral("Не выбран исходящий адрес для отправки\r\nПожалуйста, выберите"),
                        BalloonKind::Error);
        return;
    }
    std::unique_ptr<TpdFlowMailExport> mail(
        TPDObject::CreateById<TpdFlowMailExport>(s, cbMailFrom->currentData().toLongLong()));
    mail->SetMessageText(info->Name());
    mail->SetMessageTextAdd(info->Name() + QLatin1Char(' ') + FileSuffix);
    QVariant client;
    const QString variable = clientEmailVariable(info);
    if (!variable.isEmpty()) {
        // A variable holds either a value or an expression. A text expression carries quotes, so
        // 'abc' becomes abc when the address is set below.
        for (const TfrxVariable &v : frReport->variables())
            if (v.name == variable)
                client = v.isValue ? v.value : QVariant(v.expression);
    }
    mail->SetAddress(client.toString().remove(QLatin1Char('\'')));
    const int result = ExecEditDialog(TFormClassOf<TFlowMailExportDlg>(), mail.get(), emEdit);
    bool sent = false;
    QString attached;
    if (result == 1) {
        // Both arrays are indexed by TypeExport and must keep the same order: 2 means the
        // extension "rtf" and the archive operation "Экспорт в Word".
        static const char *const extensions[] = {"pdf", "xlsx", "rtf", "jpg"};
        static const char *const opers[] = {"Экспорт в PDF", "Экспорт в Excel", "Экспорт в Word", "Экспорт в GPEG"};
        const int type = mail->TypeExport();
        try {
            // Any other type skips the export; attached stays empty and the letter goes out
            // without a file.
            if (type >= 0 && type <= 3) {
                const TfrxExportFilter *filter = frxFindExportFilter(QLatin1String(extensions[type]));
                if (!filter)
                    throw EVeltraError(QStringLiteral("Экспорт отчета в формат %1 не поддерживается").arg(QLatin1String(extensions[type])));
                QString name = info->Name() + FileSuffix;
                // Slashes would turn the report name into a path below the folder. "A/B" with the
                // suffix "_1" and a filter extension "pdf" gives "AB_1.pdf".
                name.remove(QLatin1Char('/')).remove(QLatin1Char('\\'));
                attached = folder + name + QLatin1Char('.') + filter->extension;
                if (frReport->prepared().pageCount() == 0)
                    ShowPrintedForm();
                SaveToArchive(QString::fromUtf8(opers[type]));
                frPreview->setLocked(true);
                // The destructor sets the lock from the report's IsCanEdit value when the block
                // ends, also when the filter throws.
                struct Unlock
                {
                    TfrxPreviewForm *p;
                    bool was;
                    ~Unlock() { p->setLocked(was); }
                } unlock{frPreview, info->IsCanEdit() == 1};
                filter->run(frReport->prepared(), attached, ReportPdfOptions(info));
            }
            sent = mail->SendMail(mail->MessageText(), attached, false);
            if (!sent)
                ShowTrayBalloon(QStringLiteral("Ошибка отправки"), mail->LastError(), BalloonKind::Error);
        } catch (const EAbort &) {
            // A cancellation leaves the method at once, past the saving of the sender and the
            // commit below; the button's handler ends it silently.
            throw;
        } catch (const EVeltraError &e) {
            ShowTrayBalloon(QStringLiteral("Ошибка отправки"), e.message(), BalloonKind::Error);
        }
    }
    // The sender is remembered after a cancelled dialog and after a failed sending too.
    SetUserConstValue(kMailSetting, QString::number(mail->GetID()));
    s->Commit();
    if (sent) {
        QString text = QStringLiteral("Письмо отправлено \r\n по адресу ") + mail->Address();
        // The path is cut to its first 60 characters to keep the balloon short.
        if (!attached.isEmpty())
            text += QStringLiteral("\r\nФайл ") + attached.left(60);
        ShowTrayBalloon(QStringLiteral("Отправлено"), text, BalloonKind::Info);
    } else if (result == 1) {
        // A cancelled dialog sent nothing and failed at nothing.
        ShowTrayBalloon(QStringLiteral("Ошибка отправки"),
                        QStringLiteral("Произошла ошибка отправки письма\r\nпо адресу ") + mail->Address(),
                        BalloonKind::Error);
    }
}
