/*
 * Selects bank statements by state, writes those that pass a check as XML, zips the XML under a
 * password and hands the zip to a web service as Base64 text. The password and the rejection state
 * are read first, so that a missing one ends the run before a statement is touched. In the loop, a
 * statement that fails its check or is refused by the service gets a message and the run goes on
 * with the next. The helpers ahead of BankStatementXml settle how absent records, amounts and
 * parameter codes look in the XML. An EVeltraError ends the run with a stored message and then
 * EAbort.
 */
#include "bank_upload.h"
#include "bank_pd_money_doc.h"
#include "bank_pd_money_line.h"
#include "conventions.h"
#include "flow_service.h"
#include "fw_dm_object.h"
#include "refbooks_constants.h"
#include "sprstd_pd_org.h"
#include "sprstd_pd_veltra_message.h"
#include "sprstd_script_lists.h"
#include "sys_condition.h"
#include "sys_rights.h"
#include "sys_user_group.h"
#include "ui_service.h"
#include "zip_archive.h"
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QXmlStreamWriter>

namespace {
QString S(const char *Text) { return QString::fromUtf8(Text); }

const QString kCrLf = QStringLiteral("\r\n");
// The TreeNum under which the states of statements are both looked up and created; the two uses
// must agree, or a state just added would not be found by the next upload.
constexpr int kStatementsTree = 12057;

// "." whatever the program's separator: the receiver reads numbers so.
QString number(double Value) { return FloatToStr(Value).replace(FormatSettings().DecimalSeparator, QLatin1Char('.')); }

// A parameter code that is a valid element name names its element; any
// other would break the document and goes into an attribute instead.
bool isXmlName(const QString &Code)
{
    // A colon is left out of the pattern because it would be read as a namespace prefix, and names
    // beginning with "xml" in any case are reserved by the XML standard. "UNP_1" passes; "1UNP",
    // "A B" and "XmlCode" do not.
    static const QRegularExpression name(QStringLiteral("^[A-Za-z_][A-Za-z0-9_.-]*$"));
    return name.match(Code).hasMatch() && !Code.startsWith(QLatin1String("xml"), Qt::CaseInsensitive);
}

// Writes the same elements whether or not there is an organisation: a null pointer or a record
// with ID 0 gives empty texts and an empty ORGPARAMS, so the structure the receiver reads stays
// the same.
void orgElements(QXmlStreamWriter &W, TpdOrg *Org)
{
    const bool known = Org && Org->GetID() != 0;
    W.writeTextElement(S("ORG_NAME"), known ? Org->Name() : QString());
    W.writeTextElement(S("ORG_KOD"), known ? Org->Kod() : QString());
    W.writeTextElement(S("ORG_GUID"), known ? Org->GUID() : QString());
    W.writeStartElement(S("ORGPARAMS"));
    if (known) {
        TpdOrgParamsValuesList *values = Org->ParamsValues();
        for (int i = 0; values && i < values->Count(); ++i) {
            auto *v = static_cast<TpdOrgParamsValues *>(values->Items(i));
            // Closed parameter values stay out of the upload.
            if (v->IsClosed() == 1)
                continue;
            // With the code "UNP" the value becomes an element UNP; with the code "12 a" it
            // becomes PARAM with CODE="12 a". NAME is added in both cases, and it must be written
            // before the characters, since the writer takes attributes only right after the start
            // of an element.
            const QString code = v->OrgParams()->Kod();
            if (isXmlName(code)) {
                W.writeStartElement(code);
            } else {
                W.writeStartElement(S("PARAM"));
                W.writeAttribute(S("CODE"), code);
            }
            W.writeAttribute(S("NAME"), v->OrgParams()->NameRus());
            W.writeCharacters(v->Fvalue());
            W.writeEndElement();
        }
    }
    W.writeEndElement();
}

// Follows the same rule as orgElements: a null bank or one with ID 0 gives empty elements, which
// lets a statement line without an account pass nullptr here. Country and city are read only for a
// known bank.
void bankElements(QXmlStreamWriter &W, TpdBanks *Bank)
{
    const bool known = Bank && Bank->GetID() != 0;
    W.writeTextElement(S("BANK_NAME"), known ? Bank->Name() : QString());
    W.writeTextElement(S("BANK_KOD"), known ? Bank->Kod() : QString());
    W.writeTextElement(S("BANK_SWIFT"), known ? Bank->Swift() : QString());
    W.writeTextElement(S("BANK_COUNTRY"), known ? Bank->Country()->Name() : QString());
    W.writeTextElement(S("BANK_CITY"), known ? Bank->City()->Name() : QString());
    W.writeTextElement(S("BANK_ADDRESS"), known ? Bank->Adress() : QString());
}

// Text that is not wholly a number gives 0, which the callers take for "not set": " 15 " gives 15,
// "15a" and an empty text give 0.
TObjectID wholeNumber(const QString &Text)
{
    bool ok = false;
    const qint64 v = Text.trimmed().toLongLong(&ok);
    return ok ? v : 0;
}

void message(TDMSession *Session, const QString &Info, const QString &Content, int Gtype)
{
    // Without a logged-in user the message goes out with -1 in place of the user's ID.
    TpdUserGroup *user = LoginContext().User;
    SendGroupMessage(Session, Info, Content, Gtype, user ? user->GetID() : -1, dt::now(), 0);
}

// Local time from year down to second, so file names built from it sort by time. It is no finer
// than a second, so callers add the statement's ID to it.
QString stamp() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy_MM_dd_hh_mm_ss")); }

// The state the service names: a short plain code, nothing the peer could
// use to write arbitrary text into the states of the statements.
bool isStateCode(const QString &Answer)
{
    static const QRegularExpression code(QStringLiteral("^[A-Za-z0-9_]{1,50}$"));
    return code.match(Answer).hasMatch();
}
} // namespace

// Builds the whole document in memory and returns it as bytes. Doc and its account must be there,
// as they are read without a check; Own may be null and then gives empty organisation elements.
QByteArray BankStatementXml(TpdBankMoneyDoc *Doc, TpdOrg *Own, const QString &DbNum)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.writeStartDocument(QStringLiteral("1.0"));
    w.writeStartElement(S("FIN_TRANSACTIONS"));
    w.writeStartElement(S("FIN_TRANSACTION"));
    // DbNum is appended as text, not added: ID 15 with DbNum "3" gives "153". The lines'
    // identifiers are built in the same way.
    w.writeAttribute(S("ID"), QString::number(Doc->GetID()) + DbNum);
    w.writeAttribute(S("BANK_ACC"), Doc->BankAcc()->BankAcc());
    orgElements(w, Own);
    bankElements(w, Doc->BankAcc()->Bank());
    w.writeTextElement(S("DAT"), DateToStr(Doc->Dat()));
    w.writeTextElement(S("CURRENCY"), Doc->Currency()->Kod());
    w.writeTextElement(S("COURSE"), number(Doc->Course()));
    w.writeStartElement(S("TRANSACTIONS"));
    for (int i = 0; i < Doc->Lines()->Count(); ++i) {
        auto *l = static_cast<TpdBankMoneyLine *>(Doc->Lines()->Items(i));
        w.writeStartElement(S("TRANSACTION"));
        w.writeAttribute(S("ID"), QString::number(l->GetID()) + DbNum);
        TpdOrgBankAcc *acc = l->BankAccOrg();
        // The account of a line is optional; an account record with ID 0 counts as none, and its
        // elements are then written empty.
        const bool hasAcc = acc && acc->GetID() != 0;
        w.writeTextElement(S("BANK_ACC"), hasAcc ? acc->BankAcc() : QString());
        w.writeTextElement(S("BANK_ACC_NAME"), hasAcc ? acc->Name() : QString());
        // A line wraps its bank in an element of its own, while the head of the statement has the
        // same bank elements directly among its fields.
        w.writeStartElement(S("BANK"));
        bankElements(w, hasAcc ? acc->Bank() : nullptr);
        w.writeEndElement();
        orgElements(w, l->Org());
        w.writeTextElement(S("DOC_NUM"), l->Num());
        // A nonzero debit decides both the type and the amount. With a debit of 0 and a credit of
        // 250.5 the line gets "false" and 250.5; if both were set, the debit would be the one
        // sent.
        const bool debit = l->PsumObDt() != 0;
        w.writeTextElement(S("DOC_TYPE"), debit ? S("true") : S("false"));
        w.writeTextElement(S("PSUM"), number(debit ? l->PsumObDt() : l->PsumObKt()));
        w.writeTextElement(S("INFO"), l->Rem());
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

void SendBankStatements(TDMSession *Session, const QString &URL, const QString &Folder,
                        const TBankUploadProgress &Progress, const QString &Namespace)
{
    TpdUserGroup *user = LoginContext().User;
    // Without a service login nothing can be sent, and the call ends quietly with no message and
    // no abort.
    if (!user || user->ServerLogin().trimmed().isEmpty())
        return;
    // An unreachable service is told in a balloon and the call returns normally, before folders
    // are made or constants read, so the statements keep their states for the next attempt.
    if (!IsUrlReachable(URL, 15)) {
        ShowTrayBalloon(S("Отправка выписки банка"),
                        S("Ошибка отправки выписки банка.") + kCrLf + S("Web-сервис ") + URL +
                            S(" в настоящий момент не доступен.") + kCrLf + S("Повторите попытку позже."),
                        BalloonKind::Error);
        return;
    }
    // Calling an empty std::function throws, and Progress is empty by default, so the steps below
    // go through this check.
    const auto progress = [&](const QString &Text, int Percent, int Step) {
        if (Progress)
            Progress(Text, Percent, Step);
    };
    try {
        QDir folder(Folder);
        if (Folder.isEmpty() || !folder.exists())
            throw EVeltraError(S("Директория ") + Folder + S(" не существует"));
        folder.mkpath(S("Archive"));
        folder.mkpath(S("Error"));
        // Read before the loop, so that no archive is ever written without a password.
        const QString password = GetUserConstValueOrCommon(S("SN1"));
        if (password.isEmpty())
            throw EVeltraError(S("Не установлена константа \"Ключ1\""));
        // The state for refused statements has to be known before the first upload, because a
        // refusal is recorded with it.
        const TObjectID rejected = wholeNumber(GetUserConstValueOrCommon(S("BANK_MONEY_DOC_ERROR")));
        if (rejected == 0)
            throw EVeltraError(S("Не установлена константа \"Состояние для отклоненных выписок\" (BANK_MONEY_DOC_ERROR)"));
        // A condition that is true for each row, so that further ones can simply be appended with
        // "and".
        QString filter = S("0 = 0");
        const QString send = GetUserConstValueOrCommon(S("BANK_MONEY_DOC_SEND")).trimmed();
        if (send.isEmpty()) {
            message(Session, S("Отправка выписки"), S("Не заполнена константа BANK_MONEY_DOC_SEND"), 1);
        } else {
            // Only whole numbers reach the condition: it is SQL text.
            QStringList ids;
            // "12, 15,x" adds the condition condition_id in ( '12','15'): the parts are trimmed,
            // and those that are not whole numbers, or are 0, drop out.
            for (const QString &part : send.split(QLatin1Char(',')))
                if (const TObjectID id = wholeNumber(part))
                    ids << QString::number(id);
            if (!ids.isEmpty())
                filter += S(" and condition_id in ( '") + ids.join(S("','")) + S("')");
        }
        const QString dbNum = GetConstValue(S("SYS_DB_NUM"));
        std::unique_ptr<TPDList> docs(CreateListByBoundScript(&TpdBankMoneyDocList::staticMetaObject, Session,
                                                              &TpdBankMoneyDoc::staticMetaObject, S("CreateByStatus"),
                                                              {S("Filter")}, {filter}));
        if (docs->Count() == 0)
            ShowTrayBalloon(S("Отправка выписки банка"), S("Нет документов к отправке!"), BalloonKind::Info);
        std::unique_ptr<TPDObject> own(GetCurrentOrg(Session));
        std::unique_ptr<ServiceXmlData> service(GetServiceXmlData(URL, Namespace));
        if (!service)
            throw EVeltraError(S("Адрес ") + URL + S(" не принят: нужен https"));
        for (int i = 0; i < docs->Count(); ++i) {
            auto *doc = static_cast<TpdBankMoneyDoc *>(docs->Items(i));
            progress(S("Проверка выписки банка ") + doc->NumStr(), 100, 1);
            QStringList reasons;
            {
                // The script returns one row for each reason against sending. The query is already
                // on its first row when it comes back, so the loop starts from isValid(); calling
                // next() first would lose a reason.
                QSqlQuery *q = OpenBoundScript(Session, &TpdBankMoneyDoc::staticMetaObject, S("CheckBeforeSendWeb"),
                                               {S("DocID")}, {QVariant::fromValue<qint64>(doc->GetID())});
                for (bool row = q->isValid(); row; row = q->next())
                    reasons << q->value(0).toString();
                q->finish();
            }
            // The statement keeps its state here; only the message tells why it was left out.
            if (!reasons.isEmpty()) {
                message(Session, S("Ошибка отправки"),
                        S("Документ №") + doc->NumStr() + S(" от ") + DateToStr(doc->Dat()) + kCrLf + reasons.join(kCrLf), 1);
                continue;
            }
            progress(S("Формирование выписки") + doc->NumStr(), 100, 1);
            // The statement's identifier keeps two uploads of one second apart.
            const QString tail = stamp() + QLatin1Char('_') + QString::number(doc->GetID());
            const QString xmlFile = folder.filePath(S("tran_") + tail + S(".xml"));
            const QString zipFile = folder.filePath(S("xml.zip"));
            {
                // The inner block closes the file at its end, so that its content is fully on disk
                // when WriteZip reads it.
                QFile f(xmlFile);
                if (!f.open(QIODevice::WriteOnly) ||
                    f.write(BankStatementXml(doc, qobject_cast<TpdOrg *>(own.get()), dbNum)) < 0)
                    throw EVeltraError(S("Не удалось записать файл ") + xmlFile);
            }
            // The working archive has the same name for each statement, so one left from an
            // earlier upload has to go first.
            QFile::remove(zipFile);
            WriteZip(zipFile, {{QFileInfo(xmlFile).fileName(), xmlFile}}, password);
            // The plain XML is removed once it is in the archive, leaving only the
            // password-protected copy in the folder.
            QFile::remove(xmlFile);
            QFile zip(zipFile);
            if (!zip.open(QIODevice::ReadOnly))
                throw EVeltraError(S("Не удалось прочитать архив ") + zipFile);
            const QString data = QString::fromLatin1(zip.readAll().toBase64());
            zip.close();
            const QString answer = service->SetData(user->ServerLogin(), user->ServerPass(), data, QString(), QString(),
                                                    S("ExpBankMoney"));
            // An answer is accepted when it has no "error" in any case, contains "true" in lower
            // case, and is as a whole a plain code. "true_12" is accepted and becomes the state's
            // code in full; "true 12" is refused because of the space.
            const bool isError = answer.contains(QLatin1String("error"), Qt::CaseInsensitive);
            if (isError || !answer.contains(QLatin1String("true")) || !isStateCode(answer)) {
                // An answer that is neither an error nor a state is quoted in the message, cut to
                // 200 characters so that a whole page sent back does not end up there.
                const QString error = isError ? GetServiceErrorText(answer)
                                              : S("ответ сервиса не распознан: ") + answer.left(200);
                Session->Rollback();
                message(Session, S("Отправка выписки"), S("Ошибка ") + error, 1);
                doc->SetConditionID(rejected);
                // The address and the reason stay with the refused statement until a later
                // accepted upload empties the info again.
                doc->SetInfo(URL + kCrLf + error);
                doc->Save();
                Session->Commit();
                QFile::copy(zipFile, folder.filePath(S("Error/SendBank_") + tail + S(".zip")));
                QFile::remove(zipFile);
                continue;
            }
            const QString archived = folder.filePath(S("Archive/SendBank_") + tail + S(".zip"));
            // QFile::copy does not overwrite, so a file of that name has to be removed first.
            QFile::remove(archived);
            QFile::copy(zipFile, archived);
            QFile::remove(zipFile);
            TpdCondition state(Session);
            // The whole answer is the code looked up among the statements' states. An unknown code
            // is added as a new state with the code as its name, so the service can bring in
            // states without a change here.
            if (!state.LoadByFilterValues(S("TreeNum;Code"), QVariantList{kStatementsTree, answer})) {
                state.SetName(answer);
                state.SetCode(answer);
                state.SetTreeNum(kStatementsTree);
                state.Save();
                message(Session, S("Изменение состояний выписки банка"),
                        S("Добавлено новое состояние \"") + state.Name() + S("\""), 0);
            }
            message(Session, S("Изменение состояний выписки банка"),
                    S("Док-т № ") + doc->NumStr() + S(". Состояние изменено на \"") + state.Name() + S("\""), 0);
            // Taken before the status is changed below, because the log entry records the status
            // the statement had until now.
            const qint64 previous = doc->ProcessStatusID();
            doc->SetConditionID(state.GetID());
            // Read back from the statement to make sure that it really holds a state before the
            // success is logged.
            if (doc->ConditionID() == 0)
                throw EVeltraError(S("Состояние с кодом ") + answer + S(" не найдено"));
            doc->WriteDocLog(0, S("Док-т № ") + doc->NumStr() + S(" успешно отправлен"), previous, state.Name());
            doc->SetProcessStatusID(TpdFlowDoc::psPosted);
            doc->SetInfo(QString());
            doc->Save();
            message(Session, S("Отправка выписки банка"),
                    S("Док-т №") + doc->NumStr() + S(" успешно отправлена") + kCrLf + S(". Состояние изменено на ") + answer, 0);
            progress(S("Отправка выписки банка ") + doc->NumStr(), 100, 1);
        }
        Session->Commit();
    } catch (const EAbort &) {
        throw;
    } catch (const EVeltraError &e) {
        // The order matters: the rollback comes first, then the message is stored and committed,
        // so the message outlives the work undone. EAbort then ends the caller's action without a
        // second report.
        Session->Rollback();
        message(Session, S("Отправка выписки банка"), S("Ошибка ") + e.message(), 1);
        Session->Commit();
        throw EAbort();
    }
}
