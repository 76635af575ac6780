/*
 * Imports packages of records from other offices: it takes a package from the web service, unpacks
 * it into the job's folder and loads the XML files found there through SQL scripts chosen by
 * table. Run repeats pass while the service may hold more. A pass hands each file to importFile,
 * which reads and checks it whole before writing records, reference books ahead of documents.
 * Provenance rows link a sender's IDs to local ones, which lets repeats be skipped and references
 * be resolved. A commit follows each file, and the service gets its confirmation last.
 */
#include "flow_xml_import.h"
#include "flow_exchange_procs.h"
#include "flow_pd_export.h"
#include "flow_report_query.h"
#include "fs_script.h"
#include "fw_bin.h"
#include "fw_pd_object.h"
#include "fw_sql_object.h"
#include "fw_sql_script.h"
#include "fw_sql_split.h"
#include "path_resolver.h"
#include "refbooks_constants.h"
#include "sys_export.h"
#include "sys_helpers.h"
#include "sys_rights.h"
#include "sys_user_group.h"
#include "ui_service.h"
#include "veltra_error.h"
#include "zip_archive.h"
#include <QDateTime>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScopeGuard>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <optional>

namespace {

const QString kTitle = QStringLiteral("Импорт данных");
const QString kScriptFolder = QStringLiteral("sys_export_to");

// Names that become script variables, script file names and provenance keys:
// plain identifiers only.
bool isPlainName(const QString &Name)
{
    // One to 63 characters: Latin letters, digits and "_", not starting with a digit. Dots and
    // separators are shut out because the name becomes part of a script file name.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,62}$"));
    return re.match(Name).hasMatch();
}

// An office code: letters, digits and "_" (it names a folder of scripts).
bool isOfficeCode(const QString &Code)
{
    // The Unicode option lets Cyrillic letters count as \w. Without dots or separators the code
    // stays a single folder name when scriptName puts it before a backslash.
    static const QRegularExpression re(QStringLiteral("^\\w{1,50}$"), QRegularExpression::UseUnicodePropertiesOption);
    return re.match(Code).hasMatch();
}

// The number must also fit a signed 64-bit integer, so later toLongLong() calls on the same text
// cannot fail. Empty text is no number.
bool isWholeNumber(const QString &Text)
{
    bool ok = false;
    Text.toLongLong(&ok);
    return ok;
}

QString diskPath(const QString &Path) { return resolveFile(Path); }

// Name in Folder that no file has yet: Base + Ext, else Base + "_<n>" + Ext.
QString freeName(const QString &Folder, const QString &Base, const QString &Ext)
{
    // For base "a" it tries "a.xml", "a_1.xml", "a_2.xml" and so on. The name is found free but
    // not reserved.
    const QDir dir(Folder);
    QString name = Base + Ext;
    for (int n = 1; QFileInfo::exists(dir.filePath(name)); ++n)
        name = Base + QLatin1Char('_') + QString::number(n) + Ext;
    return dir.filePath(name);
}

// ---- the file read whole before anything is written

struct Field
{
    // When HasTable is set, Text is the sender's ID of a row in Table and not a plain value.
    // Checking fields are searched one by one for a matching local record, CheckingArray fields
    // together in one search.
    QString Name, Text, Table;
    bool HasTable = false, Checking = false, CheckingArray = false;
};

struct Record
{
    // QDom elements are shared handles: what status() appends here appears in ImportFile::Doc.
    QDomElement Element;
    QString Table, Info;
    bool HasId = false;
    QString Id;
    QList<Field> Fields;
};

// The outer lists hold one entry for each NSI or DOC block. The package number is kept twice:
// scripts get NumText as sent, the provenance object gets Num.
struct ImportFile
{
    QDomDocument Doc;
    QString Sender, NumText, Org, Pdr, Address, Mol;
    TDateTime Dat = 0;
    qint64 Num = 0;
    QList<QList<Record>> Nsi, Docs;
};

QString headerText(const QDomDocument &Doc, const QString &Name)
{
    // Takes the first element of that name anywhere in the document, not just in a header. A
    // missing one gives empty text, and the caller decides whether that matters.
    return Doc.elementsByTagName(Name).item(0).toElement().text();
}

// The tables the program maps, in upper case: the only ones a package may name.
QSet<QString> mappedTables(TDMSession *Session)
{
    QSet<QString> tables;
    // Classes whose mapper is not an SQL one are passed over. The upper case must match the
    // lookups in readRecord.
    for (const QMetaObject *cls : GetPDClassList())
        if (auto *m = qobject_cast<TSQLObjectBase *>(Session->GetDMObject(cls, true)))
            tables.insert(m->TableName().toUpper());
    return tables;
}

Record readRecord(const QDomElement &E, const QSet<QString> &Tables, const QString &File)
{
    Record r;
    r.Element = E;
    r.Table = E.tagName();
    // The table name picks the script files that run later, so it must be both a plain name and a
    // table the program maps.
    if (!isPlainName(r.Table) || !Tables.contains(r.Table.toUpper()))
        throw EVeltraError(QStringLiteral("Неизвестная таблица %1 в файле %2").arg(r.Table, File));
    for (QDomElement f = E.firstChildElement(); !f.isNull(); f = f.nextSiblingElement()) {
        Field field;
        field.Name = f.tagName();
        if (!isPlainName(field.Name))
            throw EVeltraError(QStringLiteral("Недопустимое имя поля %1 в записи таблицы %2").arg(field.Name, r.Table));
        if (field.Name == QLatin1String("IMP_STATUS"))
            continue; // a file annotated before: the status is written anew
        field.Text = f.text();
        if (field.Text.size() > kXmlImportFieldLimit)
            throw EVeltraError(QStringLiteral("Слишком длинное значение поля %1 в записи таблицы %2: %3 знаков, допустимо не больше %4")
                                   .arg(field.Name, r.Table)
                                   .arg(field.Text.size())
                                   .arg(kXmlImportFieldLimit));
        field.HasTable = f.hasAttribute(QStringLiteral("TABLE"));
        field.Table = f.attribute(QStringLiteral("TABLE"));
        if (field.HasTable) {
            if (!isPlainName(field.Table) || !Tables.contains(field.Table.toUpper()))
                throw EVeltraError(QStringLiteral("Неизвестная таблица %1 в ссылке %2 записи таблицы %3")
                                       .arg(field.Table, field.Name, r.Table));
            // An empty reference is allowed and becomes NULL on insert; other text must be a
            // number, since it is converted without a further test.
            if (!field.Text.isEmpty() && !isWholeNumber(field.Text))
                throw EVeltraError(QStringLiteral("Неверная ссылка %1 в записи таблицы %2: %3").arg(field.Name, r.Table, field.Text));
        }
        // Only the exact text "true" sets a mark; "TRUE" or "1" leaves it off.
        field.Checking = f.attribute(QStringLiteral("CHECKING")) == QLatin1String("true");
        field.CheckingArray = f.attribute(QStringLiteral("CHECKINGARRAY")) == QLatin1String("true");
        // An ID element that is present must hold a number, but a record with no ID element passes
        // with HasId false.
        if (field.Name == QLatin1String("ID")) {
            if (field.Text.isEmpty())
                throw EVeltraError(QStringLiteral("Ошибка загрузки поле ID неопеределено"));
            if (!isWholeNumber(field.Text))
                throw EVeltraError(QStringLiteral("Неверный идентификатор записи таблицы %1: %2").arg(r.Table, field.Text));
            r.HasId = true;
            r.Id = field.Text;
        }
        if (field.Name == QLatin1String("TABLENAMEINFO"))
            r.Info = field.Text;
        // ID and TABLENAMEINFO stay in the list like ordinary fields, so the insert script gets
        // variables of those names too.
        r.Fields << field;
    }
    return r;
}

QList<QList<Record>> readBlocks(const QDomElement &Body, const QString &Kind, const QSet<QString> &Tables,
                                const QString &File)
{
    QList<QList<Record>> blocks;
    // A file without a body passes a null element here, which has no children, so the result is an
    // empty list. Blocks and records keep their order in the file.
    for (QDomElement b = Body.firstChildElement(Kind); !b.isNull(); b = b.nextSiblingElement(Kind)) {
        QList<Record> records;
        for (QDomElement r = b.firstChildElement(); !r.isNull(); r = r.nextSiblingElement())
            records << readRecord(r, Tables, File);
        blocks << records;
    }
    return blocks;
}

// The sender must be an office this database exchanges with.
void checkSender(TDMSession *Session, const QString &Sender, const QString &File)
{
    if (Sender.isEmpty())
        throw EVeltraError(QStringLiteral("В файле %1 не указан отправитель").arg(File));
    if (!isOfficeCode(Sender))
        throw EVeltraError(QStringLiteral("Недопустимый код отправителя в файле %1: %2").arg(File, Sender.left(60)));
    // The settings are asked last, with a code whose form has already been checked.
    TpdSysExportTo office(Session);
    if (!office.LoadByFilterValues(QStringLiteral("OrgKod"), Sender))
        throw EVeltraError(QStringLiteral("Отправитель %1 файла %2 неизвестен: нет настройки обмена с этим офисом").arg(Sender, File));
}

// Fills File from the file at Path: the header first, so that a failure
// further on can still name the sender.
void readImportFile(TDMSession *Session, const QString &Path, const QSet<QString> &Tables, ImportFile &file)
{
    const QString name = QFileInfo(Path).fileName();
    QFile f(Path);
    if (!f.open(QIODevice::ReadOnly))
        throw EVeltraError(QStringLiteral("Не удалось открыть файл %1: %2").arg(Path, f.errorString()));
    // The size is tested before the read, so an oversized file is not loaded into memory.
    if (f.size() > kXmlImportFileLimit)
        throw EVeltraError(QStringLiteral("Файл %1 больше %2 МБ").arg(name).arg(kXmlImportFileLimit / (1024 * 1024)));
    QString error;
    int line = 0, column = 0;
    // The raw bytes are passed, not decoded text, so the parser can follow the encoding that the
    // XML declaration names.
    if (!file.Doc.setContent(f.readAll(), &error, &line, &column))
        throw EVeltraError(QStringLiteral("Ошибка чтения XML-файла %1: %2 (строка %3, позиция %4)")
                               .arg(name, error)
                               .arg(line)
                               .arg(column));
    const QDomElement root = file.Doc.documentElement();
    if (root.tagName() != QLatin1String("file"))
        throw EVeltraError(QStringLiteral("Файл %1 не является файлом обмена документами").arg(name));
    // These go straight into the caller's structure before the checks that can throw; importFile's
    // guard then finds the sender even for a refused file.
    file.Org = headerText(file.Doc, QStringLiteral("senderorg"));
    file.Pdr = headerText(file.Doc, QStringLiteral("senderpdr"));
    file.Address = headerText(file.Doc, QStringLiteral("senderadress"));
    file.Mol = headerText(file.Doc, QStringLiteral("sendermolname"));
    file.Sender = headerText(file.Doc, QStringLiteral("sender"));
    checkSender(Session, file.Sender, name);
    file.NumText = headerText(file.Doc, QStringLiteral("num"));
    bool ok = false;
    file.Num = file.NumText.toLongLong(&ok);
    if (!ok)
        throw EVeltraError(QStringLiteral("Неверный номер пакета в файле %1: %2").arg(name, file.NumText.left(60)));
    const QString dat = headerText(file.Doc, QStringLiteral("dat"));
    if (!dt::tryStrToDate(dat, file.Dat))
        throw EVeltraError(QStringLiteral("Неверная дата пакета в файле %1: %2").arg(name, dat.left(60)));
    const QDomElement body = root.firstChildElement(QStringLiteral("body"));
    // Records are checked while they are read, so an unknown table in the last one refuses the
    // file before a single row is written.
    file.Nsi = readBlocks(body, QStringLiteral("NSI"), Tables, name);
    file.Docs = readBlocks(body, QStringLiteral("DOC"), Tables, name);
}

// ---- the package

// Unpacks the "*.xml" entries of Archive into Folder under time-stamped
// names. Every entry is checked and read into memory first: a hostile
// archive (a name with a folder, an entry that unpacks too large, a broken
// archive) leaves nothing in the folder.
void unpackPackage(const QString &Archive, const QString &Folder, const QString &Password)
{
    const QList<ZipEntry> entries = ZipEntries(Archive);
    ZipReader zip(Archive, Password);
    QList<std::pair<QString, QByteArray>> files;
    qint64 total = 0;
    // Entries with other extensions are passed over without being read or having their names
    // checked.
    for (const ZipEntry &e : entries) {
        if (!e.Name.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive))
            continue;
        if (!IsSafeZipEntry(e.Name) || e.Name.contains(QLatin1Char('/')) || e.Name.contains(QLatin1Char('\\')))
            throw EVeltraError(QStringLiteral("Архив %1 содержит недопустимое имя файла: %2").arg(Archive, e.Name));
        const QByteArray data = zip.Read(e.Name, kXmlImportFileLimit);
        // Two limits apply: Read gets the limit for one file, and this sum holds the whole package
        // to its own.
        total += data.size();
        if (total > kXmlImportPackageLimit)
            throw EVeltraError(QStringLiteral("Архив %1 после распаковки больше %2 МБ")
                                   .arg(Archive)
                                   .arg(kXmlImportPackageLimit / (1024 * 1024)));
        files.append({e.Name, data});
    }
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy_MM_dd_hh_mm_ss"));
    for (int i = 0; i < files.size(); ++i) {
        QString base = files.at(i).first;
        // Cuts the first ".xml" in any letter case. The filter above ensures that there is one, so
        // the position is not -1.
        base.remove(base.indexOf(QLatin1String(".xml"), 0, Qt::CaseInsensitive), 4);
        // One stamp serves the package and the index tells its files apart: the first two entries
        // "a.xml" and "b.xml" become "a_<stamp>_0.xml" and "b_<stamp>_1.xml".
        QString target = QDir(Folder).filePath(base + QLatin1Char('_') + stamp + QLatin1Char('_') + QString::number(i) + QStringLiteral(".xml"));
        if (QFileInfo::exists(target))
            target = freeName(Folder, base + QLatin1Char('_') + stamp + QLatin1Char('_') + QString::number(i), QStringLiteral(".xml"));
        // QSaveFile puts the file under its name only on commit(), so the folder does not show a
        // half-written XML file.
        QSaveFile out(target);
        if (!out.open(QIODevice::WriteOnly) || out.write(files.at(i).second) != files.at(i).second.size() || !out.commit())
            throw EVeltraError(QStringLiteral("Не удалось записать файл %1").arg(target));
    }
}

// The package as the service sends it: Base64, line breaks allowed.
QByteArray decodePackage(const QString &Text, const QString &TransactNum)
{
    QByteArray compact;
    compact.reserve(Text.size());
    // A character outside ASCII becomes "?", which is not in the Base64 alphabet, so the strict
    // decoding below refuses the package instead of skipping the character.
    for (QChar c : Text)
        if (!c.isSpace())
            compact += c.unicode() < 128 ? char(c.unicode()) : '?';
    const auto decoded = QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw EVeltraError(QStringLiteral("Пакет %1 Web-сервиса не в кодировке Base64").arg(TransactNum));
    return *decoded;
}

// ---- one run

struct Var
{
    // Date makes the script variable a TDateTime; without it the value goes in as a Variant.
    QString Name;
    QVariant Value;
    bool Date = false;
};

// Holds what lasts for a run: the settings, the mapped tables, the counters of the current pass
// and the sender of the last file read. m_proc selects the "Proc" set of scripts, in which new IDs
// and the provenance of inserted rows are not made here.
class XmlImportRun
{
public:
    XmlImportRun(TFlowTimerArgs &Args, bool Proc) : m_args(Args), m_proc(Proc) {}
    bool Run();

private:
    // Imported lets the run go on if the service may hold more, Empty ends it with the result so
    // far, and Failed ends it with false.
    enum class PassEnd { Imported, Empty, Failed };
    PassEnd pass(bool &More);
    QDomDocument importFile(const QString &Path);
    void importNsi(const ImportFile &F, Record &R);
    void importDoc(const ImportFile &F, Record &R);
    bool repeated(const ImportFile &F, const Record &R);
    void insertRecord(const ImportFile &F, const Record &R, int RecType);
    void saveProvenance(const ImportFile &F, const Record &R, TObjectID IdTo, int RecType);
    TObjectID newId(const QString &Table);
    std::optional<QSqlRecord> script(const QString &Folder, const QString &Name, const QList<Var> &Vars);
    QString scriptName(const ImportFile &F, const QString &Name) const;
    void status(Record &R, const QString &Text);
    QList<Var> common(const ImportFile &F, const Record &R) const;
    QString tail() const;

    TFlowTimerArgs &m_args;
    bool m_proc;
    TSQLSession *m_session = nullptr;
    QSet<QString> m_tables;
    QString m_archiveFolder, m_password, m_owner;
    int m_nsi = 0, m_docs = 0, m_sinceCommit = 0;
    QString m_org, m_pdr, m_address, m_mol;
};

QString XmlImportRun::tail() const { return ExchangeReportTail(m_org, m_pdr, m_address, m_mol); }

void XmlImportRun::status(Record &R, const QString &Text)
{
    // The new nodes are made by the record's own document and join its element, so the archived
    // copy of the file shows what became of each record.
    QDomElement s = R.Element.ownerDocument().createElement(QStringLiteral("IMP_STATUS"));
    s.appendChild(R.Element.ownerDocument().createTextNode(Text));
    R.Element.appendChild(s);
}

QString XmlImportRun::scriptName(const ImportFile &F, const QString &Name) const
{
    // With the constant set, each sender has its own folder of scripts: sender "A1" and
    // "T.InsertByKodValue" give "A1\T.InsertByKodValue". The sender has passed isOfficeCode by
    // then.
    return GetConstBool(QStringLiteral("SYS_EXPORT_FROM_ORG_FROM")) ? F.Sender + QLatin1Char('\\') + Name : Name;
}

// Runs a script of Folder; the SQL it leaves runs with the variables bound
// wherever it names them as ":Name". The first row of a query, if any.
std::optional<QSqlRecord> XmlImportRun::script(const QString &Folder, const QString &Name, const QList<Var> &Vars)
{
    const QString file = FindSQLScriptFileOfTable(m_session, Folder, Name);
    // A new engine for each call, so variables of one record cannot reach the next.
    TfsScript s(fsGlobalUnit());
    const QString sql = RunReportScript(s, VeltraStore().GetText(file), file, [&](TfsScript &S) {
        for (const Var &v : Vars)
            S.addVariable(v.Name, v.Date ? QStringLiteral("TDateTime") : QStringLiteral("Variant"), v.Value);
    });
    std::optional<QSqlRecord> first;
    m_session->CheckTransaction();
    // Each statement binds just the variables it names. A script may insert first and select
    // afterwards, and the caller still gets the selected row.
    for (const QString &statement : SplitSqlScript(sql)) {
        TSQLParams params;
        BindScriptVariables(s, statement, params);
        if (SQLMonitorInstalled())
            NotifySQLMonitor(m_session, statement, file, &params);
        QSqlQuery *q = m_session->CreateQuery();
        // Gives the query back on every way out, also when ExecSQL throws.
        auto release = qScopeGuard([&] { m_session->ReleaseQuery(q); });
        try {
            m_session->ExecSQL(q, statement, &params, nullptr);
        } catch (const EAbort &) {
            throw;
        } catch (const EVeltraError &e) {
            throw EVeltraError(QStringLiteral("Ошибка выполнения скрипта %1: %2").arg(file, e.message()));
        }
        // isValid() holds only while the query stands on a row, so an empty select leaves the
        // place to a later one. The record is a copy and outlives the query released at the end of
        // this step.
        if (!first && q->isActive() && q->isSelect() && q->isValid())
            first = q->record();
    }
    return first;
}

QList<Var> XmlImportRun::common(const ImportFile &F, const Record &R) const
{
    // A record without an ID passes NULL as IDFrom. The two dates carry the Date flag so that
    // scripts see them as dates.
    return {{QStringLiteral("OrgFrom"), F.Sender},
            {QStringLiteral("IDFrom"), R.HasId ? QVariant(R.Id.toLongLong()) : QVariant()},
            {QStringLiteral("DatExp"), F.Dat, true},
            {QStringLiteral("NumExp"), F.NumText},
            {QStringLiteral("Owner"), m_owner},
            {QStringLiteral("ChangeTime"), dt::now(), true}};
}

bool XmlImportRun::repeated(const ImportFile &F, const Record &R)
{
    // The key is the sender, the table and the sender's ID, as the same ID may come from two
    // offices. One row is enough to call the record a repeat.
    const auto row = script(QStringLiteral("sys_export_from"), QStringLiteral("Sync"),
                            {{QStringLiteral("OrgFrom"), F.Sender},
                             {QStringLiteral("TableName"), R.Table},
                             {QStringLiteral("IdFrom"), R.HasId ? QVariant(R.Id.toLongLong()) : QVariant()}});
    return row.has_value();
}

void XmlImportRun::saveProvenance(const ImportFile &F, const Record &R, TObjectID IdTo, int RecType)
{
    // In this mode a script writes the row, from the common values and the three added here;
    // otherwise the program's own object does.
    if (m_proc) {
        QList<Var> vars = common(F, R);
        vars << Var{QStringLiteral("IDTo"), IdTo} << Var{QStringLiteral("TABLENAME"), R.Table}
             << Var{QStringLiteral("RECTYPE"), QString::number(RecType)};
        script(kScriptFolder, scriptName(F, QStringLiteral("SysExportToProc.InsertNew")), vars);
        return;
    }
    TpdSysExportFrom row(m_session);
    row.SetTableName(R.Table);
    // The object stores 0 for a record without an ID, where the scripts get NULL.
    row.SetIdFrom(R.HasId ? R.Id.toLongLong() : 0);
    row.SetIdTo(IdTo);
    row.SetOrgKod(F.Sender);
    row.SetDat(F.Dat);
    row.SetNum(F.Num);
    row.SetRecType(RecType);
    row.SetOwner(m_owner);
    row.SetChangeTime(dt::now());
    row.Save();
}

TObjectID XmlImportRun::newId(const QString &Table)
{
    // Mode 0 draws from one sequence for the whole database, mode 1 from one per table, such as
    // "OBJECTID_T" for table T. Other modes ask the GetNextID script for "S_T", with the table
    // name in upper case.
    switch (IDAllocation().Mode) {
    case 0:
        return m_session->IncSequence(QStringLiteral("OBJECTID"), 1);
    case 1:
        return m_session->IncSequence(QStringLiteral("OBJECTID_") + Table, 1);
    default: {
        const QString name = QStringLiteral("S_") + Table.toUpper();
        std::optional<QSqlRecord> row;
        try {
            row = script(QStringLiteral("sequences"), QStringLiteral("GetNextID"), {{QStringLiteral("Name"), name}});
        } catch (const EVeltraError &) {
            // A generator that does not exist fails its statement.
            row.reset();
        }
        // A failed statement, no row and a NULL value all end in the same message, which names the
        // sequence.
        if (!row || row->isNull(0))
            throw EVeltraError(QStringLiteral("Последовательность %1 не найдена.").arg(name));
        return row->value(0).toLongLong();
    }
    }
}

// Builds one script variable for each field of the record and runs the table's insert script.
// References are turned into local IDs on the way, so the rows they point to must have been
// imported or matched before.
void XmlImportRun::insertRecord(const ImportFile &F, const Record &R, int RecType)
{
    QList<Var> vars;
    TObjectID id = 0;
    if (m_proc) {
        vars = common(F, R);
    } else {
        // Drawn before the insert because the script and the provenance row both need it.
        id = newId(R.Table);
        vars << Var{QStringLiteral("NewID"), id} << Var{QStringLiteral("Owner"), m_owner}
             << Var{QStringLiteral("ChangeTime"), dt::now(), true};
    }
    for (const Field &f : R.Fields) {
        if (!f.HasTable) {
            QString text = f.Text;
            // Semicolons are dropped from plain values: "a;b" is stored as "ab". The searches in
            // importNsi use the text as sent.
            vars << Var{f.Name, text.remove(QLatin1Char(';'))};
            continue;
        }
        // Empty text and "0" both mean no reference; they give NULL without a lookup.
        if (f.Text.isEmpty() || f.Text == QLatin1String("0")) {
            vars << Var{f.Name, QVariant()};
            continue;
        }
        // Looks up the local row that the sender's ID was tied to. If the sender's 15 was tied to
        // local 240, the variable gets 240.
        const auto row = script(QStringLiteral("sys_export_from"), QStringLiteral("Sync"),
                                {{QStringLiteral("OrgFrom"), F.Sender},
                                 {QStringLiteral("TableName"), f.Table},
                                 {QStringLiteral("IdFrom"), f.Text.toLongLong()}});
        if (!row) {
            // The one case where an unresolved reference is let through, as NULL: this table in
            // the "Proc" mode. Elsewhere it stops the import of the file.
            if (m_proc && R.Table.compare(QLatin1String("FISCAL_OPERATIONS"), Qt::CaseInsensitive) == 0) {
                vars << Var{f.Name, QVariant()};
                continue;
            }
            throw EVeltraError(QStringLiteral("Ошибка! Неопределен идентификатор для справочника. \nТаблица ") + f.Table +
                               QStringLiteral(" код офиса ") + F.Sender + QStringLiteral(" ID_FROM=") + f.Text);
        }
        vars << Var{f.Name, row->value(QStringLiteral("id_to")).toLongLong()};
    }
    script(kScriptFolder, scriptName(F, R.Table + (m_proc ? QStringLiteral("Proc") : QString()) + QStringLiteral(".InsertByKodValue")),
           vars);
    // In the "Proc" mode the new ID is not known here; the insert script has the sender, the
    // sender's ID, the date and the package number among its variables instead.
    if (!m_proc)
        saveProvenance(F, R, id, RecType);
}

// Goes from the cheapest outcome to the last resort: a repeat is skipped, a local record with
// matching values is tied to the sender's ID, and only when no match is found is a new row
// inserted.
void XmlImportRun::importNsi(const ImportFile &F, Record &R)
{
    if (repeated(F, R)) {
        status(R, QStringLiteral("Повторный экспорт"));
        return;
    }
    const QString prefix = R.Table + (m_proc ? QStringLiteral("Proc") : QString());
    bool found = false;
    int k = 0;
    for (const Field &f : R.Fields) {
        if (!f.Checking)
            continue;
        // The number counts the marked fields, including those skipped, so a script stays tied to
        // its field. If the first marked field is empty, the second still uses
        // ".CreateByKodValue1".
        const int index = k++;
        if (found || f.Text.isEmpty())
            continue;
        const auto row = script(kScriptFolder, scriptName(F, prefix + QStringLiteral(".CreateByKodValue") + QString::number(index)),
                                {{QStringLiteral("value"), f.Text}, {QStringLiteral("kodorg"), F.Sender}});
        if (!row)
            continue;
        // The local record keeps its own values; only the link is stored, so later references to
        // the sender's ID resolve to it.
        saveProvenance(F, R, row->value(QStringLiteral("ID")).toLongLong(), TpdSysExportFrom::rtRefBook);
        status(R, QStringLiteral("Найдено соответствие. Поле: ") + f.Name + QStringLiteral(" Значение: ") + f.Text);
        found = true;
    }
    QList<Var> combined;
    const Field *firstCombined = nullptr;
    for (const Field &f : R.Fields)
        if (f.CheckingArray) {
            // Fields marked this way go to a single script under their own names, empty ones
            // included. The status names just the first of them.
            combined << Var{f.Name, f.Text};
            if (!firstCombined)
                firstCombined = &f;
        }
    if (firstCombined) {
        const auto row = script(kScriptFolder, scriptName(F, prefix + QStringLiteral(".CreateByKodValueArray")), combined);
        if (row) {
            saveProvenance(F, R, row->value(QStringLiteral("ID")).toLongLong(), TpdSysExportFrom::rtRefBook);
            status(R, QStringLiteral("Найдено соответствие. Поле: ") + firstCombined->Name + QStringLiteral(" Значение: ") +
                          firstCombined->Text);
            found = true;
        }
    }
    if (found)
        return;
    insertRecord(F, R, TpdSysExportFrom::rtRefBook);
    status(R, QStringLiteral("Добавлена новая запись"));
}

// Documents are not compared by value with local ones: only the provenance tells a repeat.
void XmlImportRun::importDoc(const ImportFile &F, Record &R)
{
    if (repeated(F, R)) {
        status(R, QStringLiteral("Повторный экспорт"));
        return;
    }
    insertRecord(F, R, TpdSysExportFrom::rtDocument);
    status(R, QStringLiteral("Добавлена новая запись"));
}

QDomDocument XmlImportRun::importFile(const QString &Path)
{
    TExchangeProgress progress(m_session);
    ImportFile file;
    {
        // The reports name the sender of the last file read, also when it fails.
        auto header = qScopeGuard([&] {
            m_org = file.Org;
            m_pdr = file.Pdr;
            m_address = file.Address;
            m_mol = file.Mol;
        });
        readImportFile(m_session, Path, m_tables, file);
    }
    // Reference books come first because documents refer to them by the sender's IDs, which
    // resolve only once these rows have their provenance.
    for (QList<Record> &block : file.Nsi)
        for (int i = 0; i < block.size(); ++i) {
            progress.Progress(QStringLiteral("Импорт НСИ (") + block[i].Info + QStringLiteral("). Всего НСИ ") +
                                  QString::number(block.size()),
                              i, block.size());
            importNsi(file, block[i]);
            ++m_nsi;
            // With 250 records this commits after the 100th and the 200th. The count runs on
            // across the files of a pass, and a later failure rolls back only what followed the
            // last commit.
            if (m_proc && ++m_sinceCommit % 100 == 0)
                m_session->Commit();
        }
    for (QList<Record> &block : file.Docs)
        for (int i = 0; i < block.size(); ++i) {
            progress.Progress(QStringLiteral("Импорт док-тов (") + block[i].Info + QStringLiteral("). Всего записей ") +
                                  QString::number(block.size()),
                              i, block.size());
            importDoc(file, block[i]);
            ++m_docs;
        }
    // The same document that was read, now with an IMP_STATUS in each imported record.
    return file.Doc;
}

// One pass; More tells whether the service may hold another package.
XmlImportRun::PassEnd XmlImportRun::pass(bool &More)
{
    // Stays false unless confirm() gets a non-empty answer, so a pass that did not confirm a
    // package ends the loop in Run.
    More = false;
    const QString folder = diskPath(m_args.Path);
    // Tells the handler below which file to set aside; empty means that the error belongs to no
    // single file.
    QString current;      // the file being imported
    QString packageFile;  // the package as received
    QStringList copies;
    try {
        TpdUserGroup *user = ExchangeUser();
        std::unique_ptr<ServiceXmlData> service = ExchangeService(m_args.URL);
        QString package, transactNum;
        service->GetData(user->ServerLogin(), user->ServerPass(), QStringLiteral("GetRprts"), package, transactNum);
        CheckServiceAnswer(package);
        // No package is normal: files already lying in the folder are imported all the same.
        if (!package.isEmpty()) {
            // The number becomes part of a file name, so only letters, digits, "_" and "-" are
            // allowed, 64 at most.
            static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
            if (!plain.match(transactNum).hasMatch())
                throw EVeltraError(QStringLiteral("Неверный номер пакета Web-сервиса: %1").arg(transactNum.left(60)));
            const QByteArray bytes = decodePackage(package, transactNum);
            packageFile = QDir(m_archiveFolder).filePath(QStringLiteral("xml_") + transactNum + QStringLiteral(".zip"));
            // Set before the file is written, so that a package that does not unpack is set aside
            // as a whole.
            current = packageFile;
            QSaveFile out(packageFile);
            if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
                throw EVeltraError(QStringLiteral("Не удалось записать файл %1").arg(packageFile));
            unpackPackage(packageFile, folder, m_password);
            current.clear();
        }
        m_nsi = m_docs = m_sinceCommit = 0;
        // Takes whatever XML files the folder holds, not just those of this package, in order of
        // name.
        const QStringList names = QDir(folder).entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name);
        const auto confirm = [&] {
            // Files found in the folder without a package have nothing to confirm, and More stays
            // false.
            if (packageFile.isEmpty())
                return;
            const QString answer =
                service->ConfirmGetData(user->ServerLogin(), user->ServerPass(), transactNum, QStringLiteral("ConfGetRprts"));
            CheckServiceAnswer(answer);
            More = !answer.isEmpty();
        };
        if (names.isEmpty()) {
            // A package without documents has nothing to wait for.
            confirm();
            return PassEnd::Empty;
        }
        for (const QString &name : names) {
            current = QDir(folder).filePath(name);
            const QDomDocument annotated = importFile(current);
            // The copy keeps the file's whole name, so no two passes overwrite each other.
            const QString copy = freeName(m_archiveFolder, QFileInfo(name).completeBaseName(), QStringLiteral(".xml"));
            const QByteArray bytes = annotated.toByteArray(1);
            QSaveFile out(copy);
            if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
                throw EVeltraError(QStringLiteral("Не удалось записать файл %1").arg(copy));
            copies << copy;
            // The copy is on disk before this commit and the source is deleted after it. If the
            // third file fails, the first two remain imported and are not read again.
            m_session->Commit();
            // Committed: the file is done whatever comes after it.
            QFile::remove(current);
            current.clear();
        }
        // The annotated copies go into the package's own archive and the loose ones are deleted.
        // Without a package they stay in the archive folder as plain files.
        if (!packageFile.isEmpty()) {
            ZipFileList(packageFile, copies, m_password);
            for (const QString &c : copies)
                QFile::remove(c);
        }
        TpdImportLog log(m_session);
        log.SetDescription(QStringLiteral("Получение XML-документов от Web-сервиса."));
        log.SetFilePath(packageFile);
        log.Save();
        const QString counts = QStringLiteral("Всего импортировано НСИ: ") + QString::number(m_nsi) +
                               QStringLiteral(" Документов: ") + QString::number(m_docs);
        ExchangeMailReport(m_args, true,
                           QStringLiteral("Импорт документов\nПроцедура завершена успешно.\n") + counts +
                               QStringLiteral("\nПодробная информация содержиться в логе импорта\n") + tail());
        // A copy, so that clearing the recipient for a pass that imported nothing holds for this
        // notice alone and later passes still have the job's own value.
        TFlowTimerArgs tell = m_args;
        if (!m_proc && m_nsi + m_docs == 0)
            tell.NotifyID = 0;
        ExchangeTell(tell, kTitle,
                     QStringLiteral("Процедура завершена успешно.\n") + counts +
                         QStringLiteral("\nПодробная информация содержиться в логе импорта"),
                     true, GetDateWork());
        // Stores the log entry and the notice; the records themselves were committed file by file.
        m_session->Commit();
        // Only now, with its files imported and archived, may the service forget the package.
        confirm();
        return PassEnd::Imported;
    } catch (const EAbort &) {
        throw;
    } catch (const EVeltraError &e) {
        More = false;
        if (!current.isEmpty() && QFileInfo::exists(current)) {
            const QFileInfo info(current);
            // The extension ".bad" keeps the file out of the next "*.xml" listing: "a.xml" becomes
            // "a.bad" and "xml_7.zip" becomes "xml_7.bad". An older one is removed first because
            // rename() does not overwrite.
            const QString bad = info.dir().filePath(info.completeBaseName() + QStringLiteral(".bad"));
            QFile::remove(bad);
            QFile::rename(current, bad);
        }
        // Undoes the records of the failed file first, so that the commit below keeps only the
        // notice of the error.
        m_session->Rollback();
        ExchangeTell(m_args, kTitle, QStringLiteral("Ошибка импорта их XML.\n") + e.message(), false, GetDateWork());
        ExchangeMailReport(m_args, false,
                           QStringLiteral("Импорт документов\nПроизошла ошибка:\n") + e.message() + QLatin1Char('\n') + tail());
        m_session->Commit();
        return PassEnd::Failed;
    }
}

bool XmlImportRun::Run()
{
    // The import needs the SQL functions of the session, such as CreateQuery and IncSequence; a
    // session of another kind is refused.
    m_session = qobject_cast<TSQLSession *>(m_args.Session);
    if (!m_session)
        throw EVeltraError(QStringLiteral("Нет соединения с базой данных"));
    if (m_args.Path.isEmpty())
        throw EVeltraError(QStringLiteral("Не указана директория."));
    if (!QFileInfo(diskPath(m_args.Path)).isDir())
        throw EVeltraError(QStringLiteral("Директория ") + m_args.Path + QStringLiteral(" не существует"));
    const QString archive = GetConstValue(QStringLiteral("XML_ARHIV"));
    if (archive.isEmpty())
        throw EVeltraError(QStringLiteral("Не установлена константа \"Архив XML\""));
    m_archiveFolder = diskPath(archive);
    if (!QFileInfo(m_archiveFolder).isDir())
        throw EVeltraError(QStringLiteral("Директория ") + archive + QStringLiteral(" не существует"));
    m_password = GetUserConstValueOrCommon(QStringLiteral("SN2"));
    if (m_password.isEmpty())
        throw EVeltraError(QStringLiteral("Не установлена константа \"Ключ2\""));
    // A job without an address ends quietly, but only after the folder, archive and password have
    // been checked.
    if (m_args.URL.isEmpty())
        return false;
    if (!IsUrlReachable(m_args.URL, 5)) {
        ShowTrayBalloon(kTitle, ExchangeUnreachableText(m_args.URL), BalloonKind::Error);
        return false;
    }
    m_owner = ExchangeUser()->Name();
    // Collected once for the run, since it goes through every registered class.
    m_tables = mappedTables(m_session);
    bool result = false;
    // pass() sets more anew each time. A first pass that imports and reports more, followed by an
    // empty one, gives true.
    for (bool more = true; more;) {
        switch (pass(more)) {
        case PassEnd::Imported:
            result = true;
            break;
        case PassEnd::Empty:
            return result;
        case PassEnd::Failed:
            // The run failed, whatever passed before.
            return false;
        }
    }
    return result;
}

} // namespace

// Uses the plain table scripts: IDs are drawn here and provenance is written by the program's own
// object.
bool LoadObjectFromXml(TFlowTimerArgs &Args) { return XmlImportRun(Args, false).Run(); }

// Uses the scripts with "Proc" in their names and commits reference records in the middle of a
// file.
bool LoadObjectFromXmlProc(TFlowTimerArgs &Args) { return XmlImportRun(Args, true).Run(); }
