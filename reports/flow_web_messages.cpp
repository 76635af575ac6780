/*
 * Pulls data from the exchange web service for two scheduler jobs: the messages it holds become
 * internal messages, and its dictionary updates a local reference book. Both jobs make their first
 * checks and then work inside toldRun, where an EVeltraError ends in a rollback, a committed
 * notice and a false result. For the dictionary, TNsiFields is built from the class's mapper,
 * readDictionary checks the whole reply against it, and then the records are changed, so a refused
 * reply has changed no record of the book. For messages the order is send, save the reply, commit,
 * confirm.
 */
#include "flow_web_messages.h"
#include "conventions.h"
#include "flow_exchange_procs.h"
#include "fw_dm_object.h"
#include "fw_pd_list.h"
#include "fw_sql_object3.h"
#include "path_resolver.h"
#include "refbooks_constants.h"
#include "sprstd_pd_base_nsi.h"
#include "sprstd_pd_form_base_nsi.h"
#include "sprstd_pd_veltra_message.h"
#include "sys_condition.h"
#include "sys_rights.h"
#include "sys_user_group.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QDateTime>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <memory>

namespace {

const QString kMessagesTitle = QStringLiteral("Получение Web-сообщений");
const QString kNsiTitle = QStringLiteral("Обновление справочников");

// A told text must fit an internal message: a hostile reply may be of any size.
QString clipped(const QString &Text, int Limit = 1000)
{
    // The mark is added after the cut, so a clipped text is one character longer than Limit: 1500
    // characters become 1000 and the ellipsis.
    return Text.size() <= Limit ? Text : Text.left(Limit) + QStringLiteral("…");
}

// Null stands both for no logged-in user and for a user whose server login is blank; the two jobs
// then return false without telling anyone.
TpdUserGroup *serverUser()
{
    TpdUserGroup *user = LoginContext().User;
    return user && !user->ServerLogin().trimmed().isEmpty() ? user : nullptr;
}

QDomDocument parseReply(const QString &Reply)
{
    QDomDocument doc;
    QString reason;
    int line = 0, column = 0;
    // Namespace processing is not asked for, so tagName() later gives names with their prefix as
    // written in the reply.
    if (!doc.setContent(Reply, &reason, &line, &column))
        throw EVeltraError(QStringLiteral("Ошибка") + QStringLiteral(" разбора ответа Web-сервиса (строка %1, позиция %2): %3")
                                                         .arg(line)
                                                         .arg(column)
                                                         .arg(reason));
    return doc;
}

QString folderFile(const QString &Path, const QString &Name)
{
    // A path with and without a closing separator gives the same file. An empty Path would give a
    // file at the root, so the caller must have checked it.
    const bool ends = Path.endsWith(QLatin1Char('\\')) || Path.endsWith(QLatin1Char('/'));
    return resolveFile(ends ? Path + Name : Path + QLatin1Char('/') + Name);
}

struct WebMessage
{
    QString ID, Type, Text;
    int Kind = 1;
};

// ---- the dictionary reply

struct DictField
{
    QString Name, Text;
};

struct DictRecord
{
    int Element = 0; // its place among the reply's record elements
    QString Kod;
    QList<DictField> Fields;
};

// What a dictionary reply may set on a record of the book: the columns its
// mapper maps to the record's own writable properties, without the key,
// stamps, state and links that belong to this database. References to the
// generic book come in only as codes of BaseNsi fields.
class TNsiFields
{
public:
    // Sorts the mapper's parameters into plain fields and links, keyed by lower-case property name
    // so that the letter case of a tag does not matter. The maps keep pointers to the mapper's own
    // parameters, which must outlive this object.
    TNsiFields(TDMSession *Session, const QMetaObject *Class) : m_class(Class)
    {
        auto *mapper = qobject_cast<TSQLObject3 *>(Session->GetDMObject(Class, true));
        if (!mapper)
            throw EVeltraError(QStringLiteral("Справочник %1 не хранится в базе данных").arg(QLatin1String(Class->className())));
        static const QStringList own = {QStringLiteral("Owner"), QStringLiteral("ChangeTime"), QStringLiteral("ConditionID"),
                                        QStringLiteral("LinkID"), QStringLiteral("GUID")};
        for (int i = 0; i < mapper->Params().Count(); ++i) {
            const TSQLParam *p = mapper->Params().Items(i);
            // A parameter skipped here gets into neither map, so a reply that names it is refused.
            if (p->PropertyName.isEmpty() || !p->Direct)
                continue;
            // Links are kept only to prove that "<Field>Id" exists. A tag that names the key or a
            // link property itself finds no plain field and is refused.
            if (p->IsID() || !p->RefTable.isEmpty()) {
                m_links.insert(p->PropertyName.toLower(), p);
                continue;
            }
            if (!p->HasSetter || own.contains(p->PropertyName, Qt::CaseInsensitive))
                continue;
            switch (p->DataType) {
            case ftString:
            case ftMemo:
            case ftInteger:
            case ftFloat:
            case ftDate:
            case ftDateTime:
            case ftTime:
                m_fields.insert(p->PropertyName.toLower(), p);
                break;
            default:
                break;
            }
        }
    }

    // This test minds letter case, unlike the lookups in the maps, and accepts the word anywhere
    // in the name.
    static bool IsBaseNsi(const QString &Field) { return Field.contains(QLatin1String("BaseNsi")); }

    // The value Text gives the field, or an error naming the field and record.
    QVariant Value(const DictField &F, const QString &Kod) const
    {
        // Such a field carries a code, not a value. "UnitBaseNsi" needs both a link property
        // "UnitBaseNsiId" and a book kind from the class; without them SetBaseNsiField would have
        // nothing to write to or to search in.
        if (IsBaseNsi(F.Name)) {
            const TSQLParam *link = m_links.value((F.Name + QStringLiteral("Id")).toLower());
            if (!link || BaseNsiKind(F.Name).isEmpty())
                throw refused(F.Name);
            return F.Text;
        }
        const TSQLParam *p = m_fields.value(F.Name.toLower());
        if (!p)
            throw refused(F.Name);
        const QString t = F.Text.trimmed();
        bool ok = true;
        QVariant v;
        switch (p->DataType) {
        case ftString:
            // The length is measured on the untrimmed text, because that is what gets stored; a
            // text of exactly Size characters still fits.
            if (F.Text.size() > p->Size)
                throw EVeltraError(QStringLiteral("Значение поля %1 записи %2 длиннее %3 символов")
                                       .arg(F.Name, Kod)
                                       .arg(p->Size));
            v = F.Text;
            break;
        case ftMemo:
            v = F.Text.split(QLatin1Char('\n'));
            break;
        case ftInteger:
            // Blank text counts as 0. A number outside the range of int, such as 3000000000,
            // clears ok and is refused below.
            v = t.isEmpty() ? 0 : t.toInt(&ok);
            break;
        case ftFloat: {
            double d = 0;
            ok = t.isEmpty() || TryStrToFloat(t, d);
            v = d;
            break;
        }
        // Only date, date-time and time fields come here, since the constructor admits no other
        // type. Blank text gives 0, not an error.
        default: {
            TDateTime d = 0;
            ok = t.isEmpty() || TryStrToDateTime(t, d);
            v = d;
            break;
        }
        }
        if (!ok)
            throw EVeltraError(QStringLiteral("Неверное значение \"%1\" поля %2 записи %3").arg(clipped(t, 100), F.Name, Kod));
        return v;
    }

    // Name must be a plain field that Value has already accepted: the lookup is used without a
    // test for null. readDictionary makes that check for the whole reply.
    QString PropertyOf(const QString &Field) const { return m_fields.value(Field.toLower())->PropertyName; }
    // The generic book a BaseNsi field of the class refers to; empty for none.
    QString BaseNsiKind(const QString &Field) const
    {
        const auto *proto = qobject_cast<const TpdBaseNsi *>(PDClassPrototype(m_class));
        return proto ? proto->BaseNsiName(Field) : QString();
    }

private:
    EVeltraError refused(const QString &Field) const
    {
        return EVeltraError(QStringLiteral("Поле %1 справочника %2 не обновляется из Web-сервиса")
                                .arg(Field, QLatin1String(m_class->className())));
    }

    const QMetaObject *m_class;
    QHash<QString, const TSQLParam *> m_fields, m_links;
};

// Every record element of "/NewDataSet/Table" that has a code, with its fields
// and their values checked: a reply with one bad field is refused whole.
QList<DictRecord> readDictionary(const QDomDocument &Doc, const TNsiFields &Fields, int &Elements)
{
    QList<DictRecord> out;
    Elements = 0;
    const QDomElement root = Doc.documentElement();
    // Another root element gives an empty list, not an error: the run then succeeds and changes no
    // record.
    if (root.tagName() != QLatin1String("NewDataSet"))
        return out;
    for (QDomElement t = root.firstChildElement(QStringLiteral("Table")); !t.isNull();
         t = t.nextSiblingElement(QStringLiteral("Table"))) {
        // Elements without a code are counted too, so progress follows the reply. Of three
        // elements with the second lacking a code, the records get places 0 and 2 out of 3.
        ++Elements;
        const QDomElement kod = t.firstChildElement(QStringLiteral("Kod"));
        if (kod.isNull() || kod.text().trimmed().isEmpty())
            continue;
        DictRecord r;
        r.Element = Elements - 1;
        // The code is kept as sent; trimming serves only the blank test above. " 12" and "12" are
        // therefore two different keys.
        r.Kod = kod.text();
        for (QDomElement f = t.firstChildElement(); !f.isNull(); f = f.nextSiblingElement()) {
            DictField field{f.tagName(), f.text()};
            // Called for its exception alone; the value is worked out again when it is written.
            // Kod is among these child elements, so it is checked like the others and reaches a
            // new record the same way.
            Fields.Value(field, r.Kod);
            r.Fields << field;
        }
        out << r;
    }
    return out;
}

// The generic-book row of the field's kind with that code (added when
// missing) becomes the record's reference "<Field>Id".
void SetBaseNsiField(TPDObject *Record, TPDList *BaseNsi, const QString &Kind, const QString &Field, const QString &Kod)
{
    // An empty code leaves the record's present reference as it is; it does not clear it.
    if (Field.isEmpty() || Kod.isEmpty())
        return;
    TPDObject *row = BaseNsi->Locate(QStringLiteral("TableName;Kod"), QVariantList{Kind, Kod}) ? BaseNsi->Current() : nullptr;
    if (!row) {
        // The reply gives no name for the new row, so its code serves as the name. The row is
        // saved before its ID is put into the record.
        auto *added = static_cast<TpdFormBaseNsi *>(BaseNsi->New());
        added->SetTableName(Kind);
        added->SetKod(Kod);
        added->SetName(Kod);
        added->Save();
        row = added;
    }
    SetPropPathValue(Record, Field + QStringLiteral("Id"), row->GetID());
}

// Runs Work in the job's transaction. An abort rolls it back and goes on; an
// error rolls it back and is told to the job's user under Title (Text makes
// the notice of the error's message; received at the work date), the notice
// committed: the run gives false.
bool toldRun(const TFlowTimerArgs &Args, const QString &Title, const std::function<bool()> &Work,
             const std::function<QString(const QString &)> &Text)
{
    TDMSession *session = Args.Session;
    try {
        return Work();
    } catch (const EAbort &) {
        session->Rollback();
        throw;
    } catch (const EVeltraError &e) {
        // The rollback must come before the notice; otherwise the commit below would keep the
        // half-done work along with it.
        session->Rollback();
        ExchangeTell(Args, Title, Text(e.message()), false, GetDateWork());
        session->Commit();
        return false;
    }
}

} // namespace

bool GetWebMessages(TFlowTimerArgs &Args)
{
    TpdUserGroup *user = serverUser();
    if (!user)
        return false;
    if (Args.Path.isEmpty() || !QFileInfo(resolveFile(Args.Path)).isDir())
        throw EVeltraError(QStringLiteral("Директория ") + Args.Path + QStringLiteral(" не существует"));
    const QString recipient = GetUserConstValueOrCommon(QStringLiteral("VELTRA_MESSAGE_USER_GET_ID")).trimmed();
    if (recipient.isEmpty())
        throw EVeltraError(QStringLiteral("Не задана константа VELTRA_MESSAGE_USER_GET_ID"));
    // Tested after the folder and the recipient, so a wrong setup raises even for a job without an
    // address.
    if (Args.URL.trimmed().isEmpty())
        return false;

    TDMSession *session = Args.Session;
    // Declared outside the work because the notice quotes it: the clipped reply first, then the
    // error. It is empty when the service call itself failed before filling it.
    QString reply;
    return toldRun(Args, kMessagesTitle, [&] {
        std::unique_ptr<ServiceXmlData> service = ExchangeService(Args.URL);
        QString transact;
        service->GetData(user->ServerLogin(), user->ServerPass(), QStringLiteral("GetMsgs"), reply, transact);
        CheckServiceAnswer(reply);
        const QDomDocument doc = parseReply(reply);
        QList<WebMessage> messages;
        const QDomElement root = doc.documentElement();
        // A reply with another root holds no messages, but it is still saved to the folder and the
        // run gives true.
        if (root.tagName() == QLatin1String("root"))
            for (QDomElement e = root.firstChildElement(QStringLiteral("Messages")); !e.isNull();
                 e = e.nextSiblingElement(QStringLiteral("Messages"))) {
                WebMessage m;
                m.ID = e.attribute(QStringLiteral("ID"));
                m.Type = e.attribute(QStringLiteral("MESSAGE_TYPE"));
                m.Text = e.attribute(QStringLiteral("MESSAGE_TEXT"));
                bool ok = false;
                // "2" gives 2. A missing or non-numeric attribute makes toInt return 0 with ok
                // false, and the default 1 is put back.
                m.Kind = e.attribute(QStringLiteral("ICON_TYPE")).trimmed().toInt(&ok);
                if (!ok)
                    m.Kind = 1;
                messages << m;
            }
        const TObjectID to = StrToID(recipient);
        const TDateTime workDate = GetDateWork();
        QStringList ids;
        for (const WebMessage &m : messages) {
            // Sent inside the open transaction, so a failure to save the reply below takes these
            // messages back.
            SendGroupMessage(session, m.Type, m.Text, m.Kind, to, workDate, 0);
            ids << m.ID;
        }
        const QString saved = folderFile(Args.Path, QStringLiteral("VeltrasMessage_") +
                                                        QDateTime::currentDateTime().toString(QStringLiteral("yyyy_MM_dd_hh_mm_ss")) +
                                                        QStringLiteral(".xml"));
        QFile file(saved);
        // flush() is tested as well because write() may only fill a buffer, and a full disk can
        // show first when the buffer goes out.
        if (!file.open(QIODevice::WriteOnly) || file.write(reply.toUtf8()) < 0 || !file.flush())
            throw EVeltraError(QStringLiteral("Не удалось записать файл ") + saved + QStringLiteral(": ") + file.errorString());
        file.close();
        // Confirmed only once they are stored: a failure before leaves them with the service.
        session->Commit();
        // IDs 7 and 9 go out as "7,9"; with no messages there is nothing to confirm and no call is
        // made.
        if (!ids.isEmpty())
            service->ConfirmGetData(user->ServerLogin(), user->ServerPass(), ids.join(QLatin1Char(',')),
                                    QStringLiteral("ConfGetMsgs"));
        return true;
    }, [&reply](const QString &Error) { return clipped(reply) + QLatin1Char('\n') + Error; });
}

bool GetSprStdNsi(TFlowTimerArgs &Args)
{
    TpdUserGroup *user = serverUser();
    if (!user)
        return false;
    // This stands outside toldRun: an unreachable service shows a balloon and sends no internal
    // message.
    if (!IsUrlReachable(Args.URL, 5)) {
        ShowTrayBalloon(kNsiTitle, ExchangeUnreachableText(Args.URL, true), BalloonKind::Error);
        return false;
    }
    TDMSession *session = Args.Session;
    TFormatSettingsSaver separators;
    // Numbers in the reply are to be read with a point, whatever the user's settings. The saver is
    // declared before the change and lives until the whole run has ended.
    FormatSettings().DecimalSeparator = QLatin1Char('.');
    return toldRun(Args, kNsiTitle, [&] {
        const QString className = Args.Params.trimmed();
        const QMetaObject *cls = FindPDClass(className);
        // The ancestry test is what makes the casts to TpdBaseNsi further down valid.
        if (!cls || !InheritsClass(cls, &TpdBaseNsi::staticMetaObject))
            throw EVeltraError(QStringLiteral("Справочник ") + className + QStringLiteral(" не найден"));
        {
            // The enclosing block frees the progress and the lists before the commit.
            TExchangeProgress progress(session);
            const TpdCondition *inserted = TpdCondition::CreateForNsiInsert(session, 0);
            // A state that could not be had gives 0, and the records then keep the state they
            // have.
            const TObjectID insertedID = inserted ? inserted->GetID() : 0;
            const TpdCondition *imported = TpdCondition::CreateForNsiImport(session, 0);
            const TObjectID importedID = imported ? imported->GetID() : 0;
            // Built before the request, so a class without a mapper is refused without asking the
            // service.
            const TNsiFields fields(session, cls);
            std::unique_ptr<TPDList> records(TPDList::CreateAll(nullptr, session, cls));
            std::unique_ptr<TpdFormBaseNsiList> baseNsi(TPDListCreate<TpdFormBaseNsiList>::All(session));

            const QString reply = ExchangeService(Args.URL)->SetData(user->ServerLogin(), user->ServerPass(), className,
                                                                     QString(), QString(), QStringLiteral("Dict"));
            if (IsServiceErrorAnswer(reply))
                throw EVeltraError(clipped(reply));
            QString last;
            // A blank reply is no error: nothing is updated and the run succeeds.
            if (!reply.trimmed().isEmpty()) {
                int elements = 0;
                const QList<DictRecord> dict = readDictionary(parseReply(reply), fields, elements);
                const QString caption = QStringLiteral("Обновление справочника ") + PDClassPrototype(cls)->GetClassDescription();
                // Filled from the last record to the first, as insert() replaces an earlier entry:
                // with one code at places 0 and 3, place 0 wins.
                QHash<QString, TPDObject *> byKod;
                // The first record of a code, as a search of the list would find it.
                for (int i = records->Count() - 1; i >= 0; --i)
                    byKod.insert(static_cast<TpdBaseNsi *>(records->Items(i))->Kod(), records->Items(i));
                for (const DictRecord &r : dict) {
                    progress.Progress(caption, r.Element, elements);
                    TPDObject *record = byKod.value(r.Kod);
                    const bool found = record != nullptr;
                    // The new record joins the index at once. If the same code comes twice in a
                    // reply, the second element updates the first one's record, and that record
                    // ends with the imported state.
                    if (!found) {
                        record = records->New();
                        byKod.insert(r.Kod, record);
                    }
                    // Fields the reply does not name keep their values; a tag repeated within one
                    // element leaves its last value.
                    for (const DictField &f : r.Fields) {
                        if (TNsiFields::IsBaseNsi(f.Name))
                            SetBaseNsiField(record, baseNsi.get(), fields.BaseNsiKind(f.Name), f.Name, f.Text);
                        else
                            SetPropPathValue(record, fields.PropertyOf(f.Name), fields.Value(f, r.Kod));
                    }
                    const TObjectID state = found ? importedID : insertedID;
                    if (state)
                        static_cast<TpdBaseNsi *>(record)->SetConditionID(state);
                    record->Save();
                    last = r.Kod;
                }
            }
            progress.Progress(QStringLiteral("Обновление справочника ") + last, 1, 1);
        }
        session->Commit();
        return true;
    }, [](const QString &Error) { return QStringLiteral("Ошибка обновления.\n") + Error; });
}
