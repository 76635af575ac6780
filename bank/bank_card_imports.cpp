/*
 * Books card payment files from a folder into card-check documents, in three formats: BPS XML,
 * ERIP text and Web Pay XML. CardImport holds what they share: it walks the files, runs a format's
 * callback for each in its own transaction, then archives and commits, or rolls back and sets the
 * file aside. The callbacks parse rows, ask document for the document of a process, day and
 * currency, look for an equal line with lineLike, and add new ones through NewLine and book.
 * Documents stay cached for the whole run, so several files can add to the same one.
 */
#include "bank_card_imports.h"
#include "fin_pd_money_doc2.h"
#include "fin_pd_money_doc2_kinds.h"
#include "flow_pd_doc_in.h"
#include "flow_pd_mail_export.h"
#include "fw_dm_object.h"
#include "refbooks_constants.h"
#include "sprstd_pd_currency.h"
#include "sprstd_pd_form_base_nsi.h"
#include "sprstd_pd_org.h"
#include "sprstd_pd_veltra_message.h"
#include "sprstd_script_lists.h"
#include "sys_helpers.h"
#include "sys_rights.h"
#include "sys_user_group.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QDateTime>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QScopeGuard>
#include <cmath>
#include <functional>

namespace {

QString S(const char *Text) { return QString::fromUtf8(Text); }

// The texts and file pattern of one format. BPS and Web Pay both take "*.xml", so they need
// separate folders: each checks the root tag and would fail the other's file.
struct Kind
{
    const char *Title;   // the balloon's and the message's title
    const char *Ok;      // the balloon after a booked file
    const char *Mail;    // the first line of the mailed report
    const char *Pattern; // the files taken
    const char *Progress;
};

const Kind kBps{"Загрузка выписки БПС", "Выписка БПС успешно загружена", "Импорт выписки БПС", "*.xml",
                "Импорт выписки БПС. Всего "};
const Kind kErip{"Загрузка выписки ЕРИП", "Выписка ЕРИП успешно загружена", "Импорт выписки ЕРИП", "*.210",
                 "Импорт выписки Ерип. Всего "};
const Kind kWebPay{"Загрузка выписки Web Pay", "Выписка Web Pay успешно загружена", "Импорт выписки Web Pay", "*.xml",
                   "Импорт выписки Web Pay. Всего "};

// A file that is not read at all ends the run quietly and stays where it is.
struct Unreadable
{
};

// Numbers of the files: blanks removed, "." or "," as the decimal point.
double number(QString Text)
{
    Text.remove(QLatin1Char(' '));
    Text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = Text.toDouble(&ok);
    return ok ? v : 0;
}

// The text is cut to the length of Format, so a time after the date does no harm:
// "2024-03-05T10:20:00" with "yyyy-MM-dd" is read as "2024-03-05". This works because these
// formats are as long as the dates they describe. An invalid date throws and so fails the whole
// file.
TDateTime dateOf(const QString &Text, const QString &Format, const QString &What)
{
    const QDate d = QDate::fromString(Text.trimmed().left(Format.size()), Format);
    if (!d.isValid())
        throw EVeltraError(S("Неверная дата ") + What + S(": \"") + Text + S("\""));
    return dt::fromDate(d);
}

QString dayText(TDateTime Day) { return dt::toDate(Day).toString(QStringLiteral("dd.MM.yyyy")); }

// A name in Folder that no file has yet: Name, else Name with the moment and a counter.
QString freeName(const QDir &Folder, const QString &Name)
{
    if (!Folder.exists(Name))
        return Folder.filePath(Name);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy_MM_dd_hh_mm_ss"));
    for (int n = 1;; ++n) {
        const QString candidate = Name + QLatin1Char('_') + stamp + QLatin1Char('_') + QString::number(n);
        if (!Folder.exists(candidate))
            return Folder.filePath(candidate);
    }
}

// One run of a procedure over the files of its folder.
class CardImport
{
public:
    CardImport(TFlowTimerArgs &Args, const Kind &K) : m_args(Args), m_kind(K), m_session(Args.Session) {}

    TDMSession *session() const { return m_session; }

    // The identifier a constant names; refused with its caption when it is 0.
    static TObjectID required(const char *Code, const char *Caption)
    {
        const TObjectID id = GetConstID(QString::fromLatin1(Code));
        if (id == 0)
            throw EVeltraError(S("Не установлена константа \"") + S(Caption) + S("\""));
        return id;
    }

    // Call this before run. It also makes the Archive subfolder, into which run moves the booked
    // files; an existing one is left as it is.
    void checkFolder()
    {
        if (m_args.Path.trimmed().isEmpty())
            throw EVeltraError(S("Не указана директория."));
        if (!QFileInfo(m_args.Path).isDir())
            throw EVeltraError(S("Директория ") + m_args.Path + S(" не существует"));
        QDir(m_args.Path).mkpath(QStringLiteral("Archive"));
    }

    // Books every file with Book; false without files or after a failed one.
    bool run(const std::function<void(const QString &File)> &Book)
    {
        const QDir folder(m_args.Path);
        // Files are taken in order of name. Only the folder itself is listed, so the archived
        // files in the subfolder do not come up again, and the ".bad" ending keeps failed files
        // out of the pattern.
        const QStringList files = folder.entryList({S(m_kind.Pattern)}, QDir::Files, QDir::Name);
        if (files.isEmpty())
            return false;
        ShowWaitWindow();
        // The guard hides the wait window on every way out, including the early returns after a
        // failed file.
        auto hide = qScopeGuard([] { HideWaitWindow(); });
        for (const QString &name : files) {
            const QString file = folder.filePath(name);
            // Each file has its own transaction. If the third file fails, the first two stay
            // booked and archived, and the files after it wait in the folder for the next run.
            m_session->CheckTransaction();
            try {
                Book(file);
                // Into the archive before the commit: a file whose rows are
                // stored is never found in the folder again.
                const QString archived = freeName(QDir(folder.filePath(QStringLiteral("Archive"))), name + S(".loaded"));
                if (!QFile::rename(file, archived))
                    throw EVeltraError(S("Не удалось перенести файл ") + file + S(" в ") + archived);
                try {
                    m_session->Commit();
                } catch (...) {
                    // The file goes back to its old name because its rows were not stored. The
                    // error then passes to the outer handlers, and failed needs the file there to
                    // rename it to ".bad".
                    QFile::rename(archived, file);
                    throw;
                }
                ShowTrayBalloon(S(m_kind.Title), S(m_kind.Ok), BalloonKind::Info);
            } catch (const Unreadable &) {
                // Nothing is renamed or mailed here: the file keeps its name and is tried again on
                // the next run. The files after it are not reached in this run.
                m_session->Rollback();
                return false;
            } catch (const EVeltraError &e) {
                failed(file, e.message());
                return false;
            }
        }
        // One mail covers all files of the run, since m_report gathers their lines. OnlyError
        // suppresses this mail but not the one sent by failed.
        if (!m_args.OnlyError)
            mail(S(m_kind.Mail) + S("\r\nУспешно загружена:\r\nВремя: ") + dt::dateTimeToStr(dt::now()) + S("\r\n") +
                 m_report.join(S("\r\n")));
        return true;
    }

    void report(const QString &Line) { m_report << Line; }

    void progress(int Index, int Count)
    {
        bool cancel = false;
        // The share is a whole percent: row 3 of 8 gives 37. A Count of 0 gives 0 and avoids the
        // division.
        m_session->DoProgress(S(m_kind.Progress) + QString::number(Count), Count, Count > 0 ? Index * 100 / Count : 0,
                              cancel);
    }

    // The card-check document of Process, Day and Currency: the first found,
    // else a new one made by Init and saved at once.
    TpdFinMoneyDoc2CrCheck *document(TObjectID Process, TDateTime Day, TObjectID Currency,
                                     const std::function<void(TpdFinMoneyDoc2CrCheck *)> &Init, bool *Created = nullptr)
    {
        // The time of day is cut off, so 45000.25 and 45000.75 lead to the same document. Process
        // and currency are part of the key because they part documents of the same day.
        const QString key = QStringLiteral("%1/%2/%3").arg(Process).arg(qint64(std::floor(Day))).arg(Currency);
        if (TpdFinMoneyDoc2CrCheck *known = m_docs.value(key))
            return known;
        std::unique_ptr<TPDList> found(CreateListByBoundScript(
            &TpdFinMoneyDoc2List::staticMetaObject, m_session, &TpdFinMoneyDoc2CrCheck::staticMetaObject,
            S("CreateByDateCur"), {S("FlowProcID"), S("Dat"), S("CurID")},
            {QVariant(qint64(Process)), QVariant(double(std::floor(Day))), QVariant(qint64(Currency))}));
        std::unique_ptr<TpdFinMoneyDoc2CrCheck> doc;
        if (found->Count() > 0) {
            // The document is loaded again by its identifier as an object of our own, because the
            // list found is released when the function ends.
            doc.reset(TPDObject::CreateById<TpdFinMoneyDoc2CrCheck>(m_session, found->Items(0)->GetID()));
            if (Created)
                *Created = false;
        } else {
            doc = std::make_unique<TpdFinMoneyDoc2CrCheck>(m_session);
            doc->SetConditionID(GetConstID(QStringLiteral("FIN_MONEY_DOC_IMP_COND_ID")));
            doc->SetFlowProcessInID(Process);
            doc->SetDat(std::floor(Day));
            doc->SetDatWire(std::floor(Day));
            // The common fields are set before Init, so Init may override them, as ERIP does with
            // the wire date. The number is taken after both, just before the save.
            stamp(doc.get(), Currency);
            Init(doc.get());
            doc->SetNum(doc->GetNextNum());
            doc->Save();
            if (Created)
                *Created = true;
        }
        doc->Lines();
        TpdFinMoneyDoc2CrCheck *d = doc.get();
        // m_owned keeps the document alive and m_docs holds a bare pointer to it. Growth of the
        // vector moves the owning pointers, not the documents, so d stays good.
        m_owned.push_back(std::move(doc));
        m_docs.insert(key, d);
        return d;
    }

    // What an imported document holds whoever made it: the own organisation,
    // the user's cash person, the currency, payment by bank, status imported.
    static void stamp(TpdFinMoneyDoc2CrCheck *Doc, TObjectID Currency)
    {
        if (TPDObject *own = GetCurrentOrg(Doc->Session()))
            Doc->SetOrgSobstvID(own->GetID());
        if (TpdUserGroup *user = LoginContext().User)
            Doc->SetMolTgtId(user->MolID());
        Doc->SetCurrencyId(Currency);
        Doc->SetTypeOplIndex(1);
        Doc->SetProcessStatusID(TpdFlowDoc::psImported);
    }

    // The balance accounts of a new document from the pair of constants <Prefix><cur>_DB_ID / _CR_ID.
    static void accounts(TpdFinMoneyDoc2CrCheck *Doc, const QString &Prefix, const QString &Currency)
    {
        Doc->SetFinBalanceID(GetConstID(Prefix + Currency + S("_DB_ID")));
        Doc->SetFinBalanceMolID(GetConstID(Prefix + Currency + S("_CR_ID")));
    }

    // The first line of Doc that Same takes, or null.
    static TpdFinMoneyLine2Org *lineLike(TpdFinMoneyDoc2CrCheck *Doc,
                                        const std::function<bool(TpdFinMoneyLine2Org *)> &Same)
    {
        TPDList *lines = Doc->Lines();
        for (int i = 0; i < lines->Count(); ++i)
            if (auto *l = static_cast<TpdFinMoneyLine2Org *>(lines->Items(i)); Same(l))
                return l;
        return nullptr;
    }

    // Stores Line's amount on Doc: the sum grows, the commission follows
    // Percent (or stays as the file gives it when Percent is negative).
    static void book(TpdFinMoneyDoc2CrCheck *Doc, TpdFinMoneyLine2Org *Line, double Grows, double Percent)
    {
        Doc->SetPsum(Doc->Psum() + Grows);
        if (Percent >= 0) {
            Doc->SetBankCom(0);
            Doc->SetBankCom(Percent);
        } else {
            double commission = 0;
            TPDList *lines = Doc->Lines();
            // The commission is summed anew over the lines and not added up step by step: lines
            // with 1.5 and 0.5 give 2. The PsumBankPercent of the new line must be set before this
            // point.
            for (int i = 0; i < lines->Count(); ++i)
                commission += static_cast<TpdFinMoneyLine2Org *>(lines->Items(i))->PsumBankPercent();
            Doc->SetPSumBankCom(commission);
        }
        Doc->UpdatePsumDoc();
        Doc->Save();
        // The line is saved separately only if it is still marked as modified after the document's
        // save.
        if (Line->GetModified())
            Line->Save();
    }

    // A posted document takes no more lines. Throwing here fails the whole file, so callers first
    // skip rows that are already booked; otherwise a file loaded again after posting would be
    // refused for rows that need no work.
    static void refuseClosed(TpdFinMoneyDoc2CrCheck *Doc, const QString &Record, CardImport &Run)
    {
        if (Doc->ProcessStatusID() != TpdFlowDoc::psPosted)
            return;
        const QString text = S("Документ № ") + QString::number(qint64(Doc->Num())) + S(" от ") + dayText(Doc->Dat()) +
                             S(" уже проведен! Загрузка записи ") + Record + S(" прервана");
        Run.report(text);
        throw EVeltraError(text);
    }

    // Stores the text of the file in the same transaction as its rows, so it is kept or rolled
    // back together with them. Only the file name is stored, without its path.
    void recordFile(TDateTime Day, const QString &File, const QString &Text)
    {
        TpdFlowDocIn in(m_session);
        in.SetDat(Day);
        in.SetFileIn(Text);
        in.SetFileName(QFileInfo(File).fileName());
        in.Save();
    }

private:
    void failed(const QString &File, const QString &Message)
    {
        m_session->Rollback();
        // The cached documents hold changes that the rollback has undone, so they must not be used
        // again. The map of bare pointers is emptied before their owners.
        m_docs.clear();
        m_owned.clear();
        // The last extension is replaced: "x.xml" becomes "x.bad", or a stamped name if that
        // exists. The next run then passes over the file until someone renames it.
        QFile::rename(File, freeName(QFileInfo(File).dir(), QFileInfo(File).completeBaseName() + S(".bad")));
        // The file itself stays at the office: it may hold card numbers.
        mail(S(m_kind.Mail) + S("\r\nПроизошла ошибка:\r\n") + Message + S("\r\nФайл: ") + QFileInfo(File).fileName() +
             S("\r\nВремя: ") + dt::dateTimeToStr(dt::now()));
        if (m_args.NotifyID != 0) {
            // The message gets a transaction of its own, begun after the rollback, so undoing the
            // file does not remove the notice about it.
            m_session->CheckTransaction();
            SendGroupMessage(m_session, S(m_kind.Title), S("Ошибка загрузки ") + Message, 1, m_args.NotifyID, dt::now(), 0);
            m_session->Commit();
        }
    }

    void mail(const QString &Text)
    {
        // Without a mailing list the report is dropped silently, both after success and after a
        // failure.
        if (m_args.MailListID == 0)
            return;
        std::unique_ptr<TpdFlowMailExport> list(TPDObject::CreateById<TpdFlowMailExport>(m_session, m_args.MailListID));
        list->SendMail(Text, QString(), false);
    }

    TFlowTimerArgs &m_args;
    const Kind &m_kind;
    TDMSession *m_session;
    QStringList m_report;
    QHash<QString, TpdFinMoneyDoc2CrCheck *> m_docs;
    std::vector<std::unique_ptr<TpdFinMoneyDoc2CrCheck>> m_owned;
};

QString readText(const QString &File)
{
    QFile f(File);
    if (!f.open(QIODevice::ReadOnly))
        throw Unreadable();
    return QString::fromUtf8(f.readAll());
}

// A file that cannot be opened ends the run quietly, while one that opens but is not well-formed
// XML counts as failed and is renamed. Text is filled after a successful parse and holds the
// serialised tree, not the exact bytes of the file.
QDomDocument loadXml(const QString &File, QString &Text)
{
    QFile f(File);
    if (!f.open(QIODevice::ReadOnly))
        throw Unreadable();
    const QByteArray bytes = f.readAll();
    QDomDocument doc;
    QString error;
    int line = 0, column = 0;
    if (!doc.setContent(bytes, &error, &line, &column))
        throw EVeltraError(S("Ошибка ") + error + QStringLiteral(" (%1:%2)").arg(line).arg(column));
    Text = doc.toString();
    return doc;
}

QString childText(const QDomElement &E, const char *Name) { return E.firstChildElement(QString::fromLatin1(Name)).text().trimmed(); }

TObjectID currencyByKod(TDMSession *Session, const QString &Kod)
{
    // Creation by code also returns an object when the currency is unknown; HasID tells whether it
    // was found.
    std::unique_ptr<TpdCurrency> c(TpdCurrency::CreateByKod(Session, Kod));
    if (!c->HasID())
        throw EVeltraError(S("Валюта с кодом ") + Kod + S(" не найден"));
    return c->GetID();
}

} // namespace

// Keeps the last four characters and the length: a number of 16 digits becomes 12 asterisks and 4
// digits. A text of four characters or fewer returns unmasked. Masking a masked number changes
// nothing, so it may be applied twice.
QString MaskCardNumber(const QString &Card)
{
    const QString card = Card.trimmed();
    if (card.size() <= 4)
        return card;
    return QString(card.size() - 4, QLatin1Char('*')) + card.right(4);
}

// Walks three levels of the file: OPER gives the currency, TERM_ID the terminal and commission
// rate, RN one card payment. The document's day comes from the file's DATE and not from the
// payment, so all payments of one currency and terminal kind in a file go to one document.
bool ImportMoneyDocFromBPS(TFlowTimerArgs &Args)
{
    CardImport run(Args, kBps);
    run.checkFolder();
    const TObjectID procCK = CardImport::required("FIN_MONEY_DOC_FLOW_PROC_BPS_ID", "Бизнес-процесс выписки БПС по интернет-продаже");
    const TObjectID procCC = CardImport::required("FIN_MONEY_DOC_FLOW_PROC_BPS_CC_ID", "Бизнес-процесс выписки БПС по СС-продаже");
    TDMSession *s = run.session();
    return run.run([&](const QString &File) {
        QString text;
        const QDomDocument xml = loadXml(File, text);
        const QDomElement root = xml.documentElement();
        if (root.tagName() != QLatin1String("FILE"))
            throw EVeltraError(S("Ошибка нет тэга FILE"));
        const TDateTime day = dateOf(childText(root, "DATE"), QStringLiteral("yyyy-MM-dd"), S("выписки"));
        for (QDomElement oper = root.firstChildElement(QStringLiteral("OPER")); !oper.isNull();
             oper = oper.nextSiblingElement(QStringLiteral("OPER"))) {
            const QString val = childText(oper, "VAL");
            run.report(S("Валюта: ") + val + S(" Сумма ") + childText(oper, "SUMM_VAL"));
            for (QDomElement term = oper.firstChildElement(QStringLiteral("TERM_ID")); !term.isNull();
                 term = term.nextSiblingElement(QStringLiteral("TERM_ID"))) {
                const QString code = term.attribute(QStringLiteral("TERM_ID")).trimmed();
                run.report(S("Терминал: ") + code + S(" Сумма ") + childText(term, "SUMM_TERM"));
                TpdFormBaseNsi terminal(s);
                if (!terminal.LoadByKodValue(QVariantList{QStringLiteral("FIN_MONEY_DOC_CONTRACT_INFO"), code}))
                    throw EVeltraError(S("Терминал с кодом ") + code + S(" не найден в справочнике"));
                // The terminal's first filter field decides between the two business processes: CK
                // leads to procCK, CC to procCC. It also picks the organisation and the accounts
                // of a new document. Any other value stops the file, since the right document
                // would be unknown.
                const QString kind = terminal.NsiFilter1().trimmed().toUpper();
                if (kind != QLatin1String("CK") && kind != QLatin1String("CC"))
                    throw EVeltraError(S("Терминал с кодом ") + code + S(" не правильно указано Инфо1 (CC либо CK)"));
                const double percent = number(childText(term, "PROC_DOM"));
                const TObjectID currency = currencyByKod(s, val);
                // The rows are gathered first because the progress needs their number before the
                // first one is booked.
                QList<QDomElement> rows;
                for (QDomElement rn = term.firstChildElement(QStringLiteral("RN")); !rn.isNull();
                     rn = rn.nextSiblingElement(QStringLiteral("RN")))
                    rows << rn;
                for (int i = 0; i < rows.size(); ++i) {
                    run.progress(i, int(rows.size()));
                    const QDomElement &rn = rows.at(i);
                    const TDateTime when = dateOf(childText(rn, "TRAN_DT"), QStringLiteral("yyyy-MM-dd"), S("транзакции"));
                    // The number is masked as soon as it is read, so lines, reports and error
                    // texts built from card hold at most its last four digits. The duplicate test
                    // compares masked numbers too.
                    const QString card = MaskCardNumber(childText(rn, "CRD"));
                    QString auth = childText(rn, "AUT_COD");
                    // The replacement is stored on the line, so the same row read again gives the
                    // same value and is recognised as a duplicate.
                    if (auth.isEmpty())
                        auth = QStringLiteral("N/A");
                    const double amount = number(childText(rn, "SUMM"));
                    TpdFinMoneyDoc2CrCheck *doc = run.document(kind == QLatin1String("CK") ? procCK : procCC, day, currency,
                                                               [&](TpdFinMoneyDoc2CrCheck *d) {
                                                                   d->SetOrgId(GetConstID(kind == QLatin1String("CK")
                                                                                              ? S("ORG_ACCOUNT_INET")
                                                                                              : S("ORG_ACCOUNT")));
                                                                   CardImport::accounts(d, kind == QLatin1String("CK") ? S("FIN_MONEY_DOC_BPS_") : S("FIN_MONEY_DOC_BPS_CC_"), val);
                                                                   d->SetBankCom(percent);
                                                               });
                    // The same terminal, moment, card, authorisation and amount: booked before.
                    if (CardImport::lineLike(doc, [&](TpdFinMoneyLine2Org *l) {
                            return l->BaseNsiInfoId() == terminal.GetID() && l->Dat() == when && l->Info() == card &&
                                   l->AddInfo() == auth && std::abs(l->PsumIn() - amount) < 0.005;
                        })) {
                        run.report(S("Запись ") + card + S(" ") + auth + S(" уже загружена"));
                        continue;
                    }
                    CardImport::refuseClosed(doc, card, run);
                    TpdFinMoneyLine2Org *line = doc->NewLine();
                    line->SetDat(when);
                    line->SetCurrencyId(currency);
                    line->SetInfo(card);
                    line->SetPsumIn(amount);
                    line->SetAddInfo(auth);
                    line->SetBaseNsiInfoId(terminal.GetID());
                    CardImport::book(doc, line, amount, percent);
                }
            }
        }
        // The copy kept of the file shows no card number whole.
        QDomDocument kept = xml;
        const QDomNodeList cards = kept.elementsByTagName(QStringLiteral("CRD"));
        for (int i = 0; i < cards.size(); ++i) {
            QDomElement c = cards.at(i).toElement();
            const QString masked = MaskCardNumber(c.text());
            // The old text must go before the masked one is added, or the element would hold both.
            // The list of CRD elements does not change, as only their children are replaced.
            while (c.hasChildNodes())
                c.removeChild(c.firstChild());
            c.appendChild(kept.createTextNode(masked));
        }
        run.recordFile(day, File, kept.toString());
    });
}

// Reads lines with fields parted by "^". The first line gives the posting date and the currency
// for the whole file, the others one transaction each. Documents are grouped by the transaction's
// own day, while their lines carry the posting date: a payment of the 4th posted on the 5th goes
// to the document of the 4th with a line dated the 5th.
bool ImportMoneyDocFromErip(TFlowTimerArgs &Args)
{
    CardImport run(Args, kErip);
    run.checkFolder();
    const TObjectID process = CardImport::required("FIN_MONEY_DOC_FLOW_PROC_ERIP_ID", "Бизнес-процесс выписки Ерип");
    TDMSession *s = run.session();
    return run.run([&](const QString &File) {
        QStringList lines = readText(File).split(QLatin1Char('\n'));
        for (QString &l : lines)
            l.remove(QLatin1Char('\r'));
        // Empty lines at the end are removed, or each would fail the test for 16 fields below. An
        // empty line in the middle still stops the file. With nothing left the file counts as
        // unreadable and stays where it is.
        while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
            lines.removeLast();
        if (lines.isEmpty())
            throw Unreadable();
        const QStringList head = lines.first().split(QLatin1Char('^'));
        // Fields 10 and 11, counted from 0, are read next, so at least 12 are needed; the
        // transaction lines need 16 because field 15 is read.
        if (head.size() < 12)
            throw EVeltraError(S("Неверная первая строка файла ") + QFileInfo(File).fileName());
        const TDateTime posted = dateOf(head.at(10), QStringLiteral("yyyyMMdd"), S("проведения"));
        const QString digital = head.at(11).trimmed();
        std::unique_ptr<TPDList> found(CreateListByBoundScript(&TpdCurrencyList::staticMetaObject, s,
                                                               &TpdCurrency::staticMetaObject, S("CreateByDigitalKod"),
                                                               {S("DIGKOD")}, {QVariant(qint64(digital.toLongLong()))}));
        if (digital.isEmpty() || found->Count() == 0)
            throw EVeltraError(S("Валюта с цифровым кодом ") + digital + S(" не найдена!"));
        auto *currency = static_cast<TpdCurrency *>(found->Items(0));
        run.report(S("Валюта: ") + currency->Kod() + S(" Дата проведения: ") + dayText(posted));
        const double percent = number(GetConstValue(QStringLiteral("FIN_MONEY_DOC_ERIP_PERCENT")));
        const int count = int(lines.size()) - 1;
        for (int i = 1; i < lines.size(); ++i) {
            run.progress(i - 1, count);
            const QStringList f = lines.at(i).split(QLatin1Char('^'));
            if (f.size() < 16)
                throw EVeltraError(QStringLiteral("Строка %1: меньше 16 полей").arg(i + 1));
            const QString number_ = f.at(2).trimmed();
            const TDateTime day = dateOf(f.at(9), QStringLiteral("yyyyMMdd"), S("транзакции"));
            const double in = number(f.at(6)), rest = number(f.at(8));
            TpdFinMoneyDoc2CrCheck *doc = run.document(process, day, currency->GetID(), [&](TpdFinMoneyDoc2CrCheck *d) {
                d->SetOrgId(GetConstID(S("ORG_ACCOUNT_INET2")));
                // Replaces the wire date that document has set from the transaction's day with the
                // posting date.
                d->SetDatWire(posted);
                if (currency->Kod() == QLatin1String("BYR"))
                    CardImport::accounts(d, S("FIN_MONEY_DOC_ERIP_"), S("BYR"));
                d->SetBankCom(percent);
            });
            // A transaction number is booked once.
            if (CardImport::lineLike(doc, [&](TpdFinMoneyLine2Org *l) { return l->Info() == number_; })) {
                run.report(S("Транзакция №: ") + number_ + S(" уже загружена"));
                continue;
            }
            TpdFinMoneyLine2Org *line = doc->NewLine();
            line->SetDat(posted);
            line->SetCurrencyId(currency->GetID());
            line->SetInfo(number_);
            line->SetAddInfo(f.at(15).trimmed());
            line->SetPsumIn(in);
            line->SetPSumOst(rest);
            // The commission is what the payment lost on its way: 100 received with 98.5 left
            // gives 1.5. It must be set before book, which sums this field over the lines.
            line->SetPsumBankPercent(in - rest);
            // The commission the file states stays.
            CardImport::book(doc, line, in, -1);
            run.report(S("Транзакция №: ") + number_ + S(" Дата ") + dayText(day) + S(" Сумма ") + f.at(6).trimmed() +
                       S(" ") + f.at(15).trimmed());
        }
    });
}

// Takes the payments of a Web Pay report. Documents are grouped by the date of the order, not of
// the payment, so payments of one day may go to several documents. The lines carry the payment
// date.
bool ImportMoneyDocFromWebPay(TFlowTimerArgs &Args)
{
    CardImport run(Args, kWebPay);
    run.checkFolder();
    const TObjectID process = CardImport::required("FIN_MONEY_DOC_FLOW_PROC_WEBPAY_ID", "Бизнес-процесс выписки БПС по web pay");
    TDMSession *s = run.session();
    const QString shortDate = QLocale().dateFormat(QLocale::ShortFormat);
    return run.run([&](const QString &File) {
        QString text;
        const QDomDocument xml = loadXml(File, text);
        const QDomElement list = xml.documentElement().firstChildElement(QStringLiteral("transactions"));
        if (xml.documentElement().tagName() != QLatin1String("report") || list.isNull())
            throw EVeltraError(S("Ошибка нет тэга /report/transactions"));
        QList<QDomElement> rows;
        for (QDomElement t = list.firstChildElement(QStringLiteral("transaction")); !t.isNull();
             t = t.nextSiblingElement(QStringLiteral("transaction")))
            rows << t;
        // The day under which the file is recorded: the payment date of the last row in file
        // order, booked or skipped, and today when the file has no rows.
        TDateTime last = std::floor(dt::now());
        const double percent = number(GetUserConstValueOrCommon(QStringLiteral("FIN_MONEY_DOC_WEBPAY_PERCENT")));
        for (int i = 0; i < rows.size(); ++i) {
            run.progress(i, int(rows.size()));
            const QDomElement &t = rows.at(i);
            // The program's short dates, or the ISO form the service also writes.
            auto when = [&](const QString &Text, const QString &What) {
                // Ten characters are enough for the long date forms and cut off a time:
                // "2024-03-05 12:30:00" is read as "2024-03-05". The formats are tried in turn and
                // the first that fits wins, so the locale's short form has priority.
                const QString head = Text.trimmed().left(10);
                QDate d = QDate::fromString(head, shortDate);
                if (!d.isValid())
                    d = QDate::fromString(head, QStringLiteral("dd.MM.yyyy"));
                if (!d.isValid())
                    d = QDate::fromString(head, QStringLiteral("yyyy-MM-dd"));
                if (!d.isValid())
                    throw EVeltraError(S("Неверная дата ") + What + S(": \"") + Text + S("\""));
                return dt::fromDate(d);
            };
            const TDateTime paid = when(childText(t, "PaymentDate"), S("оплаты"));
            const QString curKod = childText(t, "Currency");
            const double amount = number(childText(t, "Ammount"));
            const QString pan = childText(t, "MaskedPan").right(4);
            const QString method = childText(t, "PaymentMethod") + S("/") + childText(t, "CardType");
            const QDomElement invoice = t.firstChildElement(QStringLiteral("Invoice"));
            const QString invoiceName = childText(invoice, "InvoiceName");
            const TDateTime ordered = when(childText(invoice, "OrderDate"), S("заказа"));
            // The card's last four digits, then method and type, as in "1234 Card/VISA". The text
            // is stored on the line and compared when looking for a duplicate, so changing its
            // form would make payments booked earlier look new.
            const QString addInfo = pan + S(" ") + method;
            run.report(S("Валюта: ") + curKod + S(" Сумма ") + childText(t, "Ammount") + S(" Инфо: ") + addInfo);
            const TObjectID currency = currencyByKod(s, curKod);
            bool created = false;
            TpdFinMoneyDoc2CrCheck *doc = run.document(process, ordered, currency, [&](TpdFinMoneyDoc2CrCheck *d) {
                d->SetOrgId(GetConstID(S("ORG_ACCOUNT_INET3")));
                CardImport::accounts(d, S("FIN_MONEY_DOC_WEBPAY_"), curKod);
            }, &created);
            // The same payment again: its date, currency, invoice, amount and card.
            TpdFinMoneyLine2Org *line = CardImport::lineLike(doc, [&](TpdFinMoneyLine2Org *l) {
                return l->Dat() == paid && l->CurrencyId() == currency && l->Info() == invoiceName &&
                       std::abs(l->PsumIn() - amount) < 0.005 && l->AddInfo() == addInfo;
            });
            if (line) {
                run.report(S("Запись ") + invoiceName + S(" уже загружена"));
                last = paid;
                continue;
            }
            CardImport::refuseClosed(doc, invoiceName, run);
            doc->SetDistrib(S("F"));
            doc->SetDat(ordered);
            // For a document that already existed these fields are written again, so its wire date
            // follows the last new payment added to it.
            doc->SetDatWire(paid);
            CardImport::stamp(doc, currency);
            const bool byr = curKod == QLatin1String("BYR");
            if (byr)
                doc->SetBankCom(percent);
            line = doc->NewLine();
            line->SetDat(paid);
            line->SetCurrencyId(currency);
            line->SetInfo(invoiceName);
            line->SetAddInfo(addInfo);
            line->SetPsumIn(amount);
            doc->SetDistrib(S("T"));
            // For BYR the rate comes from the constant. For other currencies the document's
            // present rate is handed back to book, so a rate set on the document is kept.
            CardImport::book(doc, line, amount, byr ? percent : doc->BankCom());
            last = paid;
        }
        run.recordFile(last, File, text);
    });
}

// Makes the three procedures known to the factory by name. The title is for display, and the
// revision text is the same for all three.
void registerCardImports()
{
    TFlowUpdateFactory *f = TFlowUpdateFactory::Instance();
    const QString revision = QStringLiteral("$Revision:1.9$");
    f->RegisterProc(QStringLiteral("ImportMoneyDocFromBPS"), ImportMoneyDocFromBPS, S("Импорт выписки БПС"),
                    &TPDObject::staticMetaObject, revision);
    f->RegisterProc(QStringLiteral("ImportMoneyDocFromErip"), ImportMoneyDocFromErip, S("Импорт выписки Ерип"),
                    &TPDObject::staticMetaObject, revision);
    f->RegisterProc(QStringLiteral("ImportMoneyDocFromWebPay"), ImportMoneyDocFromWebPay, S("Импорт выписки Web Pay"),
                    &TPDObject::staticMetaObject, revision);
}
