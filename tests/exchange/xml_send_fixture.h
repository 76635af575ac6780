#pragma once
// The sending side of the document exchange on the reports' database: an
// export folder and an archive folder of the test's own, the constants the
// sending needs, the logged-in user's server login, and the exchange service
// on this machine keeping every call.
#include "fin_pd_doc_reestr.h"
#include "flow_pd_address.h"
#include "flow_pd_export.h"
#include "flow_pd_processes.h"
#include "flow_pd_program.h"
#include "flow_pd_task.h"
#include "flow_pd_type.h"
#include "flow_pd_update.h"
#include "flow_proc_factory.h"
#include "reports_fixture.h"
#include "soap_service_fake.h"
#include "sprstd_pd_veltra_message.h"
#include "sys_rights.h"
#include "sys_user_group.h"
#include <QDir>
#include <QFile>

namespace exchfx {

class XmlSendTest : public reportsfx::ReportsTest
{
protected:
    static void SetUpTestSuite()
    {
        ReportsTest::SetUpTestSuite();
        makeDatabase({&TpdVeltraMessage::staticMetaObject, &TpdVeltraMessageRecipient::staticMetaObject,
                      &TpdFlowProgram::staticMetaObject, &TpdTask::staticMetaObject, &TpdFlowType::staticMetaObject,
                      &TpdFlowAddress::staticMetaObject, &TpdProcessIn::staticMetaObject,
                      &TpdProcessOut::staticMetaObject, &TpdExport::staticMetaObject,
                      &TpdExportLog::staticMetaObject, &TpdVeltraUpdate::staticMetaObject,
                      &TpdProcessStatus::staticMetaObject, &TpdFinDocReestr::staticMetaObject});
    }
    void SetUp() override
    {
        ReportsTest::SetUp();
        wipe({"veltra_message_recipient", "veltra_message", "flow_export_log", "flow_export", "veltra_update",
              "flow_mail_export"});
        out = QDir(files.path()).filePath(QStringLiteral("out"));
        archive = QDir(files.path()).filePath(QStringLiteral("arhiv"));
        QDir().mkpath(out);
        QDir().mkpath(archive);
        ASSERT_TRUE(SetConstValue(QStringLiteral("XML_ARHIV"), archive));
        ASSERT_TRUE(SetConstValue(QStringLiteral("SN1"), QStringLiteral("ключ-1")));
        LoginContext().User->SetServerLogin(QStringLiteral("office7"));
        LoginContext().User->SetServerPass(QStringLiteral("pass7"));
        session->Commit();
    }

    // An exchange file in the export folder; its path.
    QString exportFile(const QString &Name, const QByteArray &Text = QByteArray())
    {
        const QString path = QDir(out).filePath(Name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(Text.isEmpty() ? "<?xml version=\"1.0\"?><file><num>" + Name.toUtf8() + "</num></file>" : Text);
        return path;
    }
    QStringList filesIn(const QString &Folder) const { return QDir(Folder).entryList(QDir::Files, QDir::Name); }

    // Runs a procedure by name as a job would.
    bool run(const QString &Proc, const QString &Url, TObjectID NotifyID = 0, TObjectID MailListID = 0,
             bool OnlyError = false)
    {
        TFlowTimerArgs a;
        a.Session = session;
        a.URL = Url;
        a.Path = out;
        a.NotifyID = NotifyID;
        a.MailListID = MailListID;
        a.OnlyError = OnlyError;
        return TFlowUpdateFactory::Instance()->RunProc(Proc, a);
    }

    // "title|text|kind" of every balloon shown.
    QStringList balloons() const
    {
        QStringList b;
        for (const ScriptedUi::Record &r : ui->records)
            if (r.what == QLatin1String("balloon"))
                b << r.caption + QLatin1Char('|') + r.text + QLatin1Char('|') + QString::number(r.kind);
        return b;
    }
    // "info|content|gtype" of the stored messages, as another user sees them.
    static QStringList storedMessages()
    {
        std::unique_ptr<TSDSession> other(open());
        std::unique_ptr<QSqlQuery> q(other->CreateQuery());
        other->ExecSQL(q.get(), QStringLiteral("select info, content, gtype from veltra_message order by veltra_message_id"),
                       nullptr, nullptr);
        QStringList texts;
        for (bool row = q->isValid(); row; row = other->NextRow(q.get()))
            texts << q->value(0).toString() + QLatin1Char('|') + q->value(1).toString() + QLatin1Char('|') +
                         q->value(2).toString();
        other->ReleaseQuery(q.release());
        return texts;
    }

    QString out, archive;
};

// A service answering every SetData with Answer and GetData with Count.
inline SoapServiceFake::Responder answering(const QString &Answer, const QString &Count = QStringLiteral("0"))
{
    return [Answer, Count](const SoapCall &C) {
        SoapAnswer a;
        a.Result = C.Operation == QLatin1String("GetData") ? Count : Answer;
        return a;
    };
}

} // namespace exchfx
