/*
 * Turns queued exports of closed documents into exchange databases or XML files and logs how the
 * rows fared. RunQueuedExports sorts the queue, fills one exchange database after another and
 * leaves the file rows for a second pass. ExportDocToXmlProc, which the export factory can run by
 * name, numbers a file and hands it to WriteDocsToXml, which runs the route's script, gathers the
 * rows in memory and saves them in one go. A row leaves the queue once its archive or file is
 * written, so the order of commits, savepoints and rollbacks on the main session matters.
 */
#include "flow_xml_export.h"
#include "flow_pd_doc.h"
#include "flow_pd_export.h"
#include "fw_bin.h"
#include "fw_main_session.h"
#include "fw_sql_object.h"
#include "fw_sql_script.h"
#include "path_resolver.h"
#include "refbooks_constants.h"
#include "sprstd_pd_employes.h"
#include "sprstd_pd_pdr.h"
#include "sprstd_pd_veltra_message.h"
#include "sys_export.h"
#include "sys_helpers.h"
#include "sys_rights.h"
#include "ui_service.h"
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QSqlField>
#include <QSqlRecord>
#include <QStringDecoder>
#include <QXmlStreamWriter>
#include <memory>

namespace {

const QString kMessageInfo = QStringLiteral("Экспорт документов в xml");

// Takes the logged-in user's name, else the main session's UserName, else an empty text; the
// result fills the senderName element.
QString userName()
{
    if (TpdUserGroup *user = LoginContext().User)
        return user->Name();
    return MainSession() ? MainSession()->UserName : QString();
}

// Unlike userName, this has no fallback on the session: without a logged-in user the id is -1.
TObjectID userID()
{
    TpdUserGroup *user = LoginContext().User;
    return user ? user->GetID() : -1;
}

// The message of whatever a row's export raised.
QString errorText(const std::exception &E)
{
    // EVeltraError keeps its message as a QString, so it is taken from there; the what() bytes of
    // other exceptions are read as UTF-8.
    if (const auto *v = dynamic_cast<const EVeltraError *>(&E))
        return v->message();
    return QString::fromUtf8(E.what());
}

// Appends Name to Folder with the program's "\" unless Folder ends in a separator.
QString inFolder(const QString &Folder, const QString &Name)
{
    // Either separator counts as an ending: "C:\out" and "a.xml" give "C:\out\a.xml", "C:/out/"
    // gives "C:/out/a.xml".
    if (Folder.endsWith(QLatin1Char('\\')) || Folder.endsWith(QLatin1Char('/')))
        return Folder + Name;
    return Folder + QLatin1Char('\\') + Name;
}

// A name the file may give an element: a letter or "_" first, then letters,
// digits, "_", "-" and "." (no ":", which would name a namespace).
bool isElementName(const QString &Name)
{
    if (Name.isEmpty() || !(Name.at(0).isLetter() || Name.at(0) == QLatin1Char('_')))
        return false;
    for (QChar c : Name)
        if (!c.isLetterOrNumber() && c != QLatin1Char('_') && c != QLatin1Char('-') && c != QLatin1Char('.'))
            return false;
    return true;
}

// The first character of Text that XML 1.0 cannot carry (control characters
// other than TAB, LF and CR, a lone surrogate, U+FFFE, U+FFFF); -1 when none.
int badXmlChar(const QString &Text)
{
    for (int i = 0; i < Text.size(); ++i) {
        const char16_t c = Text.at(i).unicode();
        // A proper surrogate pair is one character above U+FFFF, which XML allows, so both halves
        // are skipped; a half without its partner falls through to the test below.
        if (QChar::isHighSurrogate(c) && i + 1 < Text.size() && QChar::isLowSurrogate(Text.at(i + 1).unicode())) {
            ++i;
            continue;
        }
        // The result is the character's code, not its position. Code 0 is possible, so a caller
        // has to test for >= 0 as checkXmlText does.
        if ((c < 0x20 && c != 0x09 && c != 0x0A && c != 0x0D) || QChar::isSurrogate(c) || c == 0xFFFE || c == 0xFFFF)
            return int(c);
    }
    return -1;
}

// Refuses a text the file could not carry; Where names the value for the user.
void checkXmlText(const QString &Text, const QString &Where)
{
    const int bad = badXmlChar(Text);
    if (bad >= 0)
        throw EVeltraError(Where + QStringLiteral(": знак с кодом %1 нельзя записать в XML-файл.").arg(bad));
}

// Text as character data; a CR goes as a reference, which a reader keeps
// (a CR written as it is comes back as a line feed).
void writeText(QXmlStreamWriter &W, const QString &Text)
{
    // Splitting gives one part more than there are CRs: "a", CR, "b" is written as a, the
    // reference, b. A CR at either end leaves an empty part, for which the reference alone is
    // written.
    const QStringList parts = Text.split(QLatin1Char('\r'));
    for (int i = 0; i < parts.size(); ++i) {
        if (i > 0)
            W.writeEntityReference(QStringLiteral("#13"));
        if (!parts.at(i).isEmpty())
            W.writeCharacters(parts.at(i));
    }
}

// Checks the text before writing, so a refused value leaves no element half open. An empty text
// still gives an element, so the file's layout does not depend on the data.
void writeElement(QXmlStreamWriter &W, const QString &Name, const QString &Text)
{
    checkXmlText(Text, QStringLiteral("Текст элемента ") + Name);
    if (Text.isEmpty()) {
        W.writeEmptyElement(Name);
        return;
    }
    W.writeStartElement(Name);
    writeText(W, Text);
    W.writeEndElement();
}

// Removes the first occurrence of Part, letter case aside.
QString withoutFirst(const QString &Name, const QString &Part)
{
    // "KODVALUE_Num" without "KODVALUE_" gives "Num"; a name that lacks the part comes back
    // unchanged.
    const int at = Name.indexOf(Part, 0, Qt::CaseInsensitive);
    return at < 0 ? Name : Name.left(at) + Name.mid(at + Part.size());
}

// Writes one row of Q as an element of Out; fails on the row rules.
void writeRow(QXmlStreamWriter &Out, const QSqlQuery &Q, bool Nsi, const QString &TableName, const QString &ScriptFile)
{
    const QSqlRecord rec = Q.record();
    const QString failure = QStringLiteral("Ошибка настройки в файле ") + ScriptFile + QStringLiteral(". ");
    const QString nameRule = QStringLiteral(": имя элемента XML начинается с буквы или «_» и состоит из букв, цифр, «_», «-» и «.»");
    // The table name comes from the script's result and QXmlStreamWriter does not validate names,
    // so a bad one has to be stopped here.
    if (!isElementName(TableName))
        throw EVeltraError(failure + QStringLiteral("Недопустимое имя таблицы «") + TableName + QStringLiteral("»") + nameRule);
    Out.writeStartElement(TableName);
    bool hasId = false, hasCode = false;
    for (int i = 0; i < rec.count(); ++i) {
        const QString name = rec.fieldName(i);
        // These two columns steer the row: the caller has already taken the element name and the
        // section from them, so they are not written as data.
        if (name == QLatin1String("TABLENAME") || name == QLatin1String("NSI"))
            continue;
        // A NUMERIC column is read as its exact decimal text.
        const QVariant value = Q.value(i);
        // Both conditions are needed: a string alone may be ordinary text, whose trailing zeros
        // must stay.
        const QString text = XmlExchangeValue(value, rec.field(i).precision() > 0 && value.typeId() == QMetaType::QString);
        checkXmlText(text, failure + QStringLiteral("Значение поля ") + name + QStringLiteral(" таблицы ") + TableName);
        // NULL, empty text and 0 all count as a missing ID. The verdict falls after the loop
        // because the column may stand anywhere in the SELECT.
        if (name.toUpper() == QLatin1String("ID"))
            hasId = !text.isEmpty() && text != QLatin1String("0");
        const auto element = [&](const QString &Element) {
            if (!isElementName(Element))
                throw EVeltraError(failure + QStringLiteral("Недопустимое имя столбца «") + name + QStringLiteral("» таблицы ") +
                                   TableName + nameRule);
            return Element;
        };
        // DESCR_CDATA becomes the element DESCR with its text in a CDATA section. This test comes
        // first, so such a column is not examined as a key or a link.
        if (name.contains(QLatin1String("_CDATA"))) {
            Out.writeStartElement(element(withoutFirst(name, QStringLiteral("_CDATA"))));
            Out.writeCDATA(text);
            Out.writeEndElement();
            continue;
        }
        // The part before the first "_" marks a key column: KODVALUE_OrgKod gives the element
        // OrgKod with the attribute CHECKING, KODVALUEARRAY_OrgKod the same element with
        // CHECKINGARRAY.
        const QString prefix = name.section(QLatin1Char('_'), 0, 0).toUpper();
        if (prefix == QLatin1String("KODVALUE") || prefix == QLatin1String("KODVALUEARRAY")) {
            const bool array = name.toUpper().contains(QLatin1String("KODVALUEARRAY_"));
            const QString code = withoutFirst(name, array ? QStringLiteral("KODVALUEARRAY_") : QStringLiteral("KODVALUE_"));
            // One filled key column is enough for the row; an empty one after it does not undo
            // that.
            hasCode = hasCode || !text.isEmpty();
            Out.writeStartElement(element(code));
            Out.writeAttribute(array ? QStringLiteral("CHECKINGARRAY") : QStringLiteral("CHECKING"), QStringLiteral("true"));
            if (!text.isEmpty())
                writeText(Out, text);
            Out.writeEndElement();
            continue;
        }
        // A double underscore marks a link to another table: Org__ID becomes the element Org_ID
        // with the attribute TABLE="Org".
        const int link = name.indexOf(QLatin1String("__"));
        if (link >= 0) {
            Out.writeStartElement(element(name.left(link) + QLatin1Char('_') + name.mid(link + 2)));
            Out.writeAttribute(QStringLiteral("TABLE"), name.left(link));
            if (!text.isEmpty())
                writeText(Out, text);
            Out.writeEndElement();
            continue;
        }
        writeElement(Out, element(name), text);
    }
    Out.writeEndElement();
    // The row is already in the buffer here, but the exception makes WriteDocsToXml leave before
    // it saves anything.
    if (!hasId)
        throw EVeltraError(failure + QStringLiteral("Пустое поле ID для таблицы ") + TableName);
    if (Nsi && !hasCode)
        throw EVeltraError(failure + QStringLiteral("Пустое поле KODVALUE для таблицы ") + TableName);
}

// Reads the file as windows-1251 text. The message quotes the name as given, not the resolved
// path.
QString diskText(const QString &FileName)
{
    QFile f(resolveFile(FileName));
    if (!f.open(QIODevice::ReadOnly))
        throw EVeltraError(QStringLiteral("Файл %1 не найден!").arg(FileName));
    QStringDecoder decode("windows-1251");
    return decode(f.readAll());
}

// Packs the exchange database into Folder as Name.zip. Unattended, an
// existing archive is kept and the new one is named after the user and the moment.
void packExchange(const QString &Folder, const QString &Name, bool Unattended)
{
    const QString folder = resolveFile(Folder);
    const QString target = QDir(folder).filePath(Name + QStringLiteral(".zip"));
    SaveExchangeDatabase(folder, true, Unattended && QFileInfo::exists(target) ? QString() : Name);
}

} // namespace

// Cuts the items out of a working copy one by one. "[Org]=12;[Kind]=A" gives Org with "12", then
// from the remaining "[Kind]=A" Kind with "A". The lists grow together, so equal indexes belong
// together.
void ParseBracketParams(const QString &Text, QStringList &Names, QVariantList &Values)
{
    Names.clear();
    Values.clear();
    QString rest = Text;
    for (int open = rest.indexOf(QLatin1Char('[')); open >= 0; open = rest.indexOf(QLatin1Char('['))) {
        const int close = rest.indexOf(QLatin1Char(']'), open);
        // A bracket that is never closed ends the scan; the items found before it stand.
        if (close < 0)
            break;
        const QString name = rest.mid(open + 1, close - open - 1);
        const int eq = rest.indexOf(QLatin1Char('='), close);
        const int end = rest.indexOf(QLatin1Char(';'), eq < 0 ? close : eq);
        const QString value = eq < 0 ? QString() : rest.mid(eq + 1, end < 0 ? -1 : end - eq - 1);
        // The item goes together with its ";". This happens before the test for an empty name,
        // because "[]=5" left in place would be found again without end.
        rest.remove(open, end < 0 ? rest.size() - open : end - open + 1);
        if (name.isEmpty())
            continue;
        Names << name;
        Values << value;
    }
}

QString XmlExchangeValue(const QVariant &Value, bool Decimal)
{
    // Tested before the type, since a NULL number would otherwise come out as 0.
    if (Value.isNull())
        return QString();
    if (Decimal) {
        // "12.50" reads "12.5", "5.00" "5": the general form, every digit kept.
        QString text = Value.toString();
        // Zeros are cut only behind a decimal point, so "100" stays "100".
        if (text.contains(QLatin1Char('.'))) {
            while (text.endsWith(QLatin1Char('0')))
                text.chop(1);
            if (text.endsWith(QLatin1Char('.')))
                text.chop(1);
        }
        // "-0.00" has shrunk to "-0" by now and is written without its sign.
        return text == QLatin1String("-0") ? QStringLiteral("0") : text;
    }
    switch (Value.typeId()) {
    case QMetaType::QDate:
        return Value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QTime:
        return Value.toTime().toString(QStringLiteral("hh:mm:ss"));
    case QMetaType::QDateTime: {
        const QDateTime v = Value.toDateTime();
        const QString date = v.date().toString(QStringLiteral("dd.MM.yyyy"));
        return v.time() == QTime(0, 0) ? date : date + QLatin1Char(' ') + v.time().toString(QStringLiteral("hh:mm:ss"));
    }
    case QMetaType::Double:
    case QMetaType::Float:
        // Fifteen significant digits drop the binary rounding tail: the double sum of 0.1 and 0.2
        // is written as 0.3.
        return QString::number(Value.toDouble(), 'g', 15);
    default:
        return Value.toString();
    }
}

void WriteDocsToXml(const QString &FileName, const QString &ScriptFile, const QString &Recipient,
                    const QString &DocID, TDateTime Dat, const QString &Num, const QString &Info)
{
    auto *session = qobject_cast<TSQLSession *>(MainSession());
    if (!session)
        throw EVeltraError(QStringLiteral("Нет соединения с базой данных"));
    QStringList names{QStringLiteral("DocID"), QStringLiteral("Dat")};
    // A zero date goes in as the number 0.0, so the script's variable Dat has a value in either
    // case.
    QVariantList values{DocID, Dat ? QVariant(dt::toDateTime(Dat)) : QVariant(0.0)};
    QStringList infoNames;
    QVariantList infoValues;
    ParseBracketParams(Info, infoNames, infoValues);
    names << infoNames;
    values << infoValues;

    QString script;
    if (!ReadStoreFileText(ScriptFile, script))
        throw EVeltraError(QStringLiteral("Файл %1 не найден!").arg(ScriptFile));
    // The script's result is itself SQL text, which the loop below executes. The same names and
    // values serve again for the companion script.
    const QString result = RunSQLScriptText(session, script, names, values);

    // Separate buffers put the reference rows ahead of the document rows in the file, whatever
    // order the SELECTs deliver them in.
    QByteArray nsi, doc;
    QXmlStreamWriter nsiOut(&nsi), docOut(&doc);
    // The cut is made at every ";", even one inside a literal, so the SELECTs must do without it.
    // Blank pieces, such as the one after a final ";", are skipped.
    for (const QString &piece : result.split(QLatin1Char(';'))) {
        if (piece.trimmed().isEmpty())
            continue;
        QSqlQuery *q = session->CreateQuery();
        // Gives the query back also when a row rule or the SQL raises an exception.
        auto release = qScopeGuard([&] { session->ReleaseQuery(q); });
        // Makes the driver deliver NUMERIC values as text instead of doubles; writeRow recognises
        // them by that. It has to be set before the query is executed.
        q->setNumericalPrecisionPolicy(QSql::HighPrecision);
        session->ExecSQL(q, piece, nullptr, nullptr);
        // Starts from the row on which ExecSQL left the query; a SELECT without rows is skipped.
        for (bool row = q->isValid(); row; row = session->NextRow(q)) {
            const QSqlRecord rec = q->record();
            // Without a TABLENAME column the name is empty and writeRow refuses it; without an NSI
            // column the row counts as a document row.
            const QString table = q->value(rec.indexOf(QStringLiteral("TABLENAME"))).toString();
            const bool isNsi = q->value(rec.indexOf(QStringLiteral("NSI"))).toInt() == 1;
            writeRow(isNsi ? nsiOut : docOut, *q, isNsi, table, ScriptFile);
        }
    }

    QByteArray file("<?xml version = '1.0' encoding='utf-8'?>\r\n");
    file += QStringLiteral("<!-- Подготовлено с помощью программы Велтра-->\r\n").toUtf8();
    QByteArray header;
    // This writer opens "file" and never closes it: the sections are raw fragments appended behind
    // its output, and the literal at the end supplies the closing tags.
    QXmlStreamWriter out(&header);
    out.writeStartElement(QStringLiteral("file"));
    writeElement(out, QStringLiteral("caption"), Info);
    writeElement(out, QStringLiteral("num"), Num);
    writeElement(out, QStringLiteral("senderName"), userName());
    writeElement(out, QStringLiteral("sender"), GetConstValue(QStringLiteral("SN")));
    writeElement(out, QStringLiteral("recipient"), Recipient);
    writeElement(out, QStringLiteral("dat"), QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
    writeElement(out, QStringLiteral("senderorg"), GetCurrentOrg(session)->property("Name").toString());
    // Without a current employee the three elements below are written empty rather than left out.
    auto *mol = qobject_cast<TpdEmployes *>(GetCurrentMol(session));
    writeElement(out, QStringLiteral("senderpdr"), mol ? mol->Pdr()->Name() : QString());
    writeElement(out, QStringLiteral("senderadress"), mol ? mol->Pdr()->Address() : QString());
    writeElement(out, QStringLiteral("sendermolname"), mol ? mol->Name() : QString());
    out.writeCharacters(QString()); // closes the start tag of "file"
    file += header;
    file += "<body>";
    file += nsi.isEmpty() ? QByteArray("<NSI/>") : "<NSI>" + nsi + "</NSI>";
    file += doc.isEmpty() ? QByteArray("<DOC/>") : "<DOC>" + doc + "</DOC>";
    file += "</body></file>";

    // QSaveFile writes to a temporary file and puts it in place on commit, so a reader never meets
    // a half-written exchange file and a failed write keeps the old one.
    QSaveFile target(resolveFile(FileName));
    if (!target.open(QIODevice::WriteOnly) || target.write(file) != file.size() || !target.commit())
        throw EVeltraError(QStringLiteral("Ошибка записи файла ") + FileName);

    // For "x.sql" the companion is "x.sqlupd". It is reached only after the file is in place, so
    // its statement does not run for an export that was not saved.
    const QString upd = ScriptFile + QStringLiteral("upd");
    if (!StoreFileExists(upd, false))
        return;
    const QString sql = RunSQLScriptText(session, diskText(upd), names, values);
    session->CheckTransaction();
    if (SQLMonitorInstalled())
        NotifySQLMonitor(session, sql, upd);
    try {
        session->ExecDDL(sql);
    } catch (const EVeltraError &e) {
        if (SQLMonitorInstalled())
            NotifySQLMonitor(session, e.message(), upd);
        // The text of the error has gone to the SQL monitor, if one is installed; the caller
        // receives EAbort.
        throw EAbort();
    }
}

// Works in the second session, so that number, date and message can be committed apart from the
// main session's pending changes. Without a second session the main one is used.
TObjectID ExportDocToXmlProc(TFlowExportArgs &A)
{
    TDMSession *second = SecondSession() ? SecondSession() : MainSession();
    // Owns the route when it has to be loaded here; a route handed in by the caller stays the
    // caller's.
    std::unique_ptr<TpdProcessOut> loaded;
    TpdProcessOut *route = A.Route;
    if (!route) {
        loaded.reset(TPDObject::CreateById<TpdProcessOut>(MainSession(), A.TargetID));
        route = loaded.get();
    }
    const TObjectID docID = A.DocID ? A.DocID : (A.Doc ? A.Doc->GetID() : 0);
    const QString orgKod = route->OrgKod();
    try {
        TpdSysExportTo numbering(second);
        if (!numbering.LoadByFilterValues(QStringLiteral("OrgKod"), orgKod))
            throw EVeltraError(QStringLiteral("Нет настройки экспорта для организации ") + orgKod);
        const QString folder = route->Address();
        if (folder.isEmpty())
            throw EVeltraError(QStringLiteral("Не указана директория для адреса экспорта."));
        if (!QFileInfo(resolveFile(folder)).isDir())
            throw EVeltraError(QStringLiteral("Директория для адреса экспорта ") + folder + QStringLiteral(" не существует"));
        const QString num = QString::number(numbering.Num());
        // Folder "C:\out", number 17 and organisation 005 give "C:\out\ExportDocToXml_17_005.xml".
        const QString fileName = inFolder(folder, QStringLiteral("ExportDocToXml_") + num + QLatin1Char('_') + orgKod + QStringLiteral(".xml"));
        // The script receives the date of the previous successful export, since the numbering row
        // is moved on only afterwards.
        WriteDocsToXml(fileName, route->FilePath(), orgKod, QString::number(docID), numbering.Dat(), num, route->Info());
        SendGroupMessage(second, kMessageInfo,
                         QStringLiteral("Документы успешно экспортированы. Получатель ") + orgKod +
                             QStringLiteral(" Номер экспорта ") + num + QStringLiteral("\r\n") + route->Info(),
                         0, userID(), GetDateWork(), 0);
        // Reached after the file is written, so a failed export uses up no number and the next
        // attempt takes the same one.
        numbering.SetNum(numbering.Num() + 1);
        numbering.SetDat(dt::now());
        numbering.Save();
        second->Commit();
    } catch (const EVeltraError &e) {
        // The rollback goes first, so that the commit below writes nothing but the failure
        // message.
        second->Rollback();
        SendGroupMessage(second, kMessageInfo, QStringLiteral("Ошибка экспорт документов. ") + e.message(), 0, userID(),
                         GetDateWork(), 0);
        second->Commit();
        // The export run keeps the queued row and the document's status.
        throw;
    }
    return 0;
}

void RunQueuedExports(TpdExportList *List, bool Unattended)
{
    TDMSession *main = MainSession();
    TDMSession *exchange = ExchangeDatabaseSession();
    const bool unattended = Unattended || !Ui().interactive();
    std::unique_ptr<TPDList> own;
    if (!List) {
        own.reset(TPDList::CreateAll(&TpdExportList::staticMetaObject, main, &TpdExport::staticMetaObject));
        List = static_cast<TpdExportList *>(own.get());
    }
    ShowWaitWindow();
    // The handler is taken off the session for the run, which reports its own row counter; it is
    // put back while an archive is packed or an empty database restored, and by the guard below on
    // any exit.
    const TProgressEvent progress = main->OnProgress;
    main->OnProgress = nullptr;
    auto finish = qScopeGuard([&] {
        main->OnProgress = progress;
        if (progress) {
            bool cancel = false;
            progress(main, QString(), 0, 0, cancel);
        }
        HideWaitWindow();
    });

    // Address comes first in the sort so that the rows of one address stand together; a change of
    // address below closes the database being filled.
    List->Sort(QStringLiteral("Address;ProcessOut.Name;ProcessOut.FilePath;ProcessOut.OrgKod"));
    // The loops go over a copy, because exported rows are deleted from List on the way.
    QList<TpdExport *> rows;
    for (int i = 0; i < List->Count(); ++i)
        rows << List->Items(i);
    const int total = int(rows.size());

    // A failure or success of a row goes to a log row of its own.
    auto writeLog = [&](TpdExport *Row, const QString &Text) {
        // Returns the full description with the row's own text in front, which the callers also
        // use as the text of the exception ending the run.
        TpdExportLog log(main);
        log.SetProcessOutID(Row->ProcessOutID());
        log.SetProcessExportID(Row->GetID());
        log.SetDocID(Row->DocID());
        log.SetDescription(Row->Description() + QStringLiteral(". ") + Text);
        log.Save();
        return log.Description();
    };
    auto interrupted = [](const QString &Error) { return QStringLiteral("Экспорт был прерван. ") + Error; };
    auto runProc = [&](TpdExport *Row) {
        TpdProcessOut *route = Row->ProcessOut();
        TFlowExportArgs args;
        args.Session = exchange;
        args.Route = route;
        args.Info = route->Info();
        args.TargetID = route->GetID();
        args.DocID = Row->DocID();
        // A route without a procedure of its own is exported into the exchange database.
        const QString proc = route->ProcExport().isEmpty() ? QStringLiteral("ExportToExpImpSession") : route->ProcExport();
        TFlowExportFactory::Instance()->RunProc(proc, args);
    };
    auto isXml = [](TpdExport *Row) { return Row->ProcessOut()->ProcExport().contains(QLatin1String("ToXml")); };

    // The rows of the exchange database being filled, each with its error
    // (empty: exported). What they changed in the main session is kept
    // uncommitted until the database's archive is written: only then do they
    // leave the queue, so that a failure, or the end of the program, before
    // it loses nothing.
    struct TPendingRow
    {
        TpdExport *Row;
        QString Error;
    };
    QList<TPendingRow> pending;
    // Settles the pending rows once their archive is written (PackError
    // empty) or could not be.
    auto settle = [&](const QString &PackError) {
        // Has to come before the log rows are written, or it would undo them too. Example: of
        // three rows the second failed. With the archive written, rows 1 and 3 leave the queue;
        // with a pack error all three stay, 1 and 3 logged with that error and 2 with its own.
        if (!PackError.isEmpty())
            main->Rollback();
        for (const TPendingRow &r : std::as_const(pending)) {
            if (PackError.isEmpty() && r.Error.isEmpty()) {
                writeLog(r.Row, QStringLiteral("Экспорт прошёл успешно"));
                List->Delete(r.Row);
            } else {
                writeLog(r.Row, interrupted(r.Error.isEmpty() ? PackError : r.Error));
            }
        }
        pending.clear();
        List->Save();
        main->Commit();
    };
    auto closeDatabase = [&](const QString &Address, const QString &FileName) {
        QString packError;
        // An empty address means there is no archive to write, as at the first row of the run; the
        // pending rows are then settled straight away.
        if (!Address.isEmpty()) {
            main->OnProgress = progress;
            auto unset = qScopeGuard([&] { main->OnProgress = nullptr; });
            try {
                packExchange(Address, FileName, unattended);
            } catch (const EAbort &) {
                // An abort is not a pack error: it ends the run, and the guard below drops the
                // pending changes.
                throw;
            } catch (const std::exception &e) {
                packError = errorText(e);
            }
        }
        settle(packError);
    };

    QString address, fileName;
    int counter = 0;
    QList<TpdExport *> left;
    // Whatever ends the run early leaves none of the pending rows' changes
    // in the main session for a later commit to write.
    auto dropPending = qScopeGuard([&] {
        if (exchange)
            exchange->Rollback();
        main->Rollback();
    });
    for (TpdExport *row : std::as_const(rows)) {
        ++counter;
        TpdProcessOut *route = row->ProcessOut();
        // A missing script file ends the whole run, not just this row.
        if (!StoreFileExists(route->FilePath()))
            throw EVeltraError(QStringLiteral("Файл ") + route->FilePath() + QStringLiteral(" не существует"));
        if (isXml(row)) {
            left << row;
            continue;
        }
        // Address or file name changed: the filled database is packed and its rows settled before
        // an empty one is restored over it.
        if (row->Address() != address || route->FileName() != fileName) {
            closeDatabase(address, fileName);
            address = row->Address();
            fileName = route->FileName();
            if (!address.isEmpty()) {
                main->OnProgress = progress;
                auto unset = qScopeGuard([&] { main->OnProgress = nullptr; });
                RestoreEmptyExchangeDatabase();
            }
        }
        if (progress) {
            bool cancel = false;
            // The percentage counts the file rows as well: row 3 of 8 gives 37.5, shown as 38.
            progress(main, QStringLiteral("Экспорт"), counter, qRound(counter * 100.0 / total), cancel);
        }
        // Static, so savepoint names do not repeat in later runs of the same process.
        static quint64 serial = 0;
        const QString point = QStringLiteral("EXPORT_ROW_") + QString::number(++serial);
        main->Savepoint(point);
        try {
            if (!exchange)
                throw EVeltraError(QStringLiteral("Не задана база обмена"));
            runProc(row);
            // This row follows a successful procedure, and the commit below also takes in what the
            // procedure left uncommitted in the exchange session.
            TpdImport import(exchange);
            import.SetKodProcessIn(route->KodNextProcess());
            import.SetName(route->OwnerProcess()->Name() + QLatin1Char(' ') + row->Description());
            import.SetDocID(row->DocID());
            import.Save();
            exchange->Commit();
            main->ReleaseSavepoint(point);
            pending << TPendingRow{row, QString()};
        } catch (const EIgnoreExportError &e) {
            // The run ends; the rows whose archive is not written stay queued.
            if (exchange)
                exchange->Rollback();
            main->Rollback();
            const QString text = writeLog(row, interrupted(e.message()));
            main->Commit();
            throw EVeltraError(text);
        } catch (const std::exception &e) {
            // The row stays queued for the next run; the others go on.
            if (exchange)
                exchange->Rollback();
            // Undoes this row alone; the changes of earlier pending rows stay until their archive
            // is written.
            main->RollbackToSavepoint(point);
            main->ReleaseSavepoint(point);
            pending << TPendingRow{row, errorText(e)};
        }
    }
    // The last database has no following row to trigger its closing.
    closeDatabase(address, fileName);
    dropPending.dismiss();
    List->Save();

    // Exchange files, after the exchange databases. A failed file keeps its
    // row and the document's status, with the failure in the log.
    for (TpdExport *row : std::as_const(left)) {
        try {
            runProc(row);
            // The document's class is known from the process that owns the route. An unknown class
            // gives no document, and the row then fails like any other.
            const QMetaObject *cls = FindPDClass(row->ProcessOut()->OwnerProcess()->PDSClass());
            std::unique_ptr<TPDObject> doc(cls ? TPDObject::CreateById(cls, main, row->DocID()) : nullptr);
            auto *flowDoc = qobject_cast<TpdFlowDoc *>(doc.get());
            if (!flowDoc)
                throw EVeltraError(QStringLiteral("Документ %1 не найден").arg(row->DocID()));
            flowDoc->SetProcessStatusID(TpdFlowDoc::psExported);
            flowDoc->Save();
            List->Delete(row);
            List->Save();
            // One transaction per file: the new status and the removal from the queue are saved
            // together or, after an exception, not at all.
            main->Commit();
        } catch (const EIgnoreExportError &e) {
            main->Rollback();
            const QString text = writeLog(row, interrupted(e.message()));
            main->Commit();
            throw EVeltraError(text);
        } catch (const std::exception &e) {
            main->Rollback();
            writeLog(row, interrupted(errorText(e)));
            main->Commit();
        }
    }
    main->Commit();
}

void RegisterXmlExportProcs()
{
    TFlowExportFactory::Instance()->RegisterProc(QStringLiteral("ExportDocToXml"), ExportDocToXmlProc,
                                                 QStringLiteral("Экспорт документа в XML"),
                                                 &TPDObject::staticMetaObject, QStringLiteral("$Revision:1.4$"));
}
