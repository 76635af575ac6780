/*
 * Moves business process definitions between stored TpdProcessIn objects, a key=value text format
 * and XML, with the plain TProcessDef struct as the common middle form. Going out, ProcessDefOf
 * fills the struct and one of the two writers renders it; coming in, a parser fills it and
 * ApplyProcessDef checks it and stores it with its entries. The text form leaves check entries out
 * and XML carries them, so the caller tells ApplyProcessDef whether to touch them. Whole-file
 * import parses every block before the first is stored and then works under one savepoint. The
 * last part counts the rows that refer to a process and deletes the processes nothing refers to.
 */
#include "flow_process_defs.h"
#include "codepage.h"
#include "flow_pd_address.h"
#include "flow_pd_processes.h"
#include "flow_proc_factory.h"
#include "fw_dm_object.h"
#include "fw_sd_session.h"
#include "fw_sql_object3.h"
#include "fb_database.h"
#include "refbooks_constants.h"
#include "sprstd_pd_sequences.h"
#include "sys_tree.h"
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStringDecoder>
#include <algorithm>
#include <optional>
#include <memory>

namespace {

inline QString S(const char *Text) { return QString::fromLatin1(Text); }
const QString kCrLf = S("\r\n");

QString badLine(const QString &Line) { return QStringLiteral("Некорректный файл для импорта. \r\n") + Line; }

// The line with its number in the file, when the number is known (FirstLine
// is the number of the block's first line).
QString badLine(const QStringList &Lines, int Index, int FirstLine, const QString &Why = QString())
{
    const QString line = Index < Lines.size() ? Lines.at(Index) : QString();
    // Without a known position, only the line itself and the reason are shown.
    if (FirstLine <= 0)
        return badLine(Why.isEmpty() ? line : line + QStringLiteral(" (") + Why + QLatin1Char(')'));
    QString text = QStringLiteral("Некорректный файл для импорта. \r\nСтрока %1: ").arg(FirstLine + Index);
    text += Index < Lines.size() ? QStringLiteral("«") + line + QStringLiteral("»") : QStringLiteral("нет строки");
    return Why.isEmpty() ? text : text + QStringLiteral(" — ") + Why;
}

// QString::toInt gives 0 on failure, so an empty or non-numeric value reads as 0 and is not
// refused.
int toInt(const QString &Text) { return Text.trimmed().toInt(); }

// Why the database refused to delete a process, in words; a reference from
// another table is named by that table.
QString refusalText(const QString &Message)
{
    // The match is on the English text of the server message. When it fits, the table name is
    // picked out of the same message; other messages go to fb::explainError, and the raw text is
    // the fallback when that gives nothing.
    if (Message.contains(QLatin1String("Foreign key references are present for the record"))) {
        static const QRegularExpression referring(QStringLiteral("on table \"([^\"]+)\""));
        const QRegularExpressionMatch m = referring.match(Message);
        QString text = QStringLiteral("Удаление невозможно! На запись имеются ссылки из других таблиц");
        return m.hasMatch() ? text + QStringLiteral(" (таблица %1).").arg(m.captured(1)) : text;
    }
    const QString explained = fb::explainError(Message);
    return explained.isEmpty() ? Message : explained;
}

// The order in which a definition holds its entries.
int kindOrder(int Kind)
{
    // The result serves both as a sort rank and as a filter: callers treat a negative value as
    // "leave this entry alone". They turn a negative stored kind into ekExport before calling, so
    // such an entry ranks 3.
    switch (Kind) {
    case ekOpen: return 0;
    case ekClose: return 1;
    case ekCheck: return 2;
    case ekExport: return 3;
    case ekPrint: return 4;
    default: return -1; // update entries and the rest are not carried
    }
}

// ---- text

struct TTextKind
{
    int kind;
    const char *key;
    QStringList subKeys; // in the order they are written
};

// The table drives both the text writer and the text parser. Check entries have no row, which is
// why text import runs with WithChecks false. A row's position is also its index in byKind in
// ParseProcessDefText, so a fifth row needs a larger array there.
const QList<TTextKind> &textKinds()
{
    static const QList<TTextKind> kinds = {
        {ekOpen, "ProcOpen", {S("Info")}},
        {ekClose, "ProcClose", {S("Info")}},
        {ekExport,
         "ProcExport",
         {S("Info"), S("Address"), S("FileName"), S("ProcessTo"), S("Internal"), S("NotAntiExport")}},
        {ekPrint, "Print", {S("Info"), S("Path")}},
    };
    return kinds;
}

// The text key Info carries the entry's Name; the separate Info field has no key in the text form
// and does not survive a trip through it.
QString subValue(const TProcessDefEntry &E, const QString &Key)
{
    if (Key == S("Info"))
        return E.Name;
    if (Key == S("Address"))
        return E.Address;
    if (Key == S("FileName"))
        return E.FileName;
    if (Key == S("ProcessTo"))
        return E.ProcessTo;
    if (Key == S("Internal"))
        return QString::number(E.InExt);
    if (Key == S("NotAntiExport"))
        return QString::number(E.NotAntiExport);
    if (Key == S("Path"))
        return E.FilePath;
    return QString();
}

// Mirrors subValue and must change with it. Disable is handled only here because the writer emits
// it by itself, outside the subKeys lists. An unknown key would be ignored, but the parser refuses
// those before calling.
void setSubValue(TProcessDefEntry &E, const QString &Key, const QString &Value)
{
    if (Key == S("Info"))
        E.Name = Value;
    else if (Key == S("Address"))
        E.Address = Value;
    else if (Key == S("FileName"))
        E.FileName = Value;
    else if (Key == S("ProcessTo"))
        E.ProcessTo = Value;
    else if (Key == S("Internal"))
        E.InExt = toInt(Value);
    else if (Key == S("NotAntiExport"))
        E.NotAntiExport = toInt(Value);
    else if (Key == S("Path"))
        E.FilePath = Value;
    else if (Key == S("Disable"))
        E.Disable = toInt(Value);
}

// ---- XML

void addChild(QDomElement &Parent, const QString &Name, const QString &Value)
{
    // QDom nodes must be created by the document they will live in, hence ownerDocument. The value
    // goes in as a text node, so characters such as < and & are escaped on saving.
    QDomElement e = Parent.ownerDocument().createElement(Name);
    e.appendChild(Parent.ownerDocument().createTextNode(Value));
    Parent.appendChild(e);
}

void addChild(QDomElement &Parent, const QString &Name, int Value) { addChild(Parent, Name, QString::number(Value)); }

// A missing child gives a null element whose text is empty, so absent XML tags read as an empty
// string, or as 0 through childInt. The XML parser is therefore lenient where the text parser
// insists on each header line.
QString childText(const QDomElement &E, const char *Name) { return E.firstChildElement(S(Name)).text(); }
int childInt(const QDomElement &E, const char *Name) { return toInt(childText(E, Name)); }

// ---- applying

// A script named by a definition from another database must be one of the
// reports folder: a relative path without "..", or a full path inside it.
void checkScriptPath(const QString &Path)
{
    if (Path.isEmpty())
        return;
    // Backslashes are replaced explicitly because fromNativeSeparators converts them only on
    // Windows. The path is then compared part by part: "a\..\b" splits into "a", "..", "b" and is
    // refused, while a name such as "a..b" passes.
    const QString p = QDir::fromNativeSeparators(QString(Path).replace(QLatin1Char('\\'), QLatin1Char('/')));
    const QStringList parts = p.split(QLatin1Char('/'));
    bool ok = !parts.contains(S(".."));
    static const QRegularExpression drive(S("^[A-Za-z]:"));
    // A leading slash or a drive letter marks a full path, which must begin with the reports
    // folder.
    if (ok && (p.startsWith(QLatin1Char('/')) || drive.match(p).hasMatch())) {
        QString folder = QString(GetReportsFolder()).replace(QLatin1Char('\\'), QLatin1Char('/'));
        // The closing slash makes the prefix test stop at a folder boundary: without it, a folder
        // "C:/rep" would also admit "C:/reports2/x". An empty reports folder refuses every full
        // path.
        if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
        ok = !folder.isEmpty() && p.startsWith(folder, Qt::CaseInsensitive);
    }
    if (!ok)
        throw EVeltraError(QStringLiteral("Недопустимый путь к файлу: ") + Path +
                           QStringLiteral(". Файлы процедур должны находиться в папке отчетов."));
}

TpdTree *findNode(TFWObject *Session, const QString &Num, const QString &Name)
{
    // The number narrows the search and the exact, case-sensitive name decides. The list dies on
    // return, so the node is loaded again by its ID as an object of its own, which the caller must
    // own. A number that does not parse is looked up as 0.
    std::unique_ptr<TpdTreeList> nodes(TpdTreeList::CreateByNum(Session, Num.trimmed().toLongLong()));
    for (int i = 0; i < nodes->Count(); ++i)
        if (nodes->Items(i)->Name() == Name) {
            return TPDObject::CreateById<TpdTree>(Session, nodes->Items(i)->GetID());
        }
    throw EVeltraError(QStringLiteral("Узел дерева № ") + Num + S(" ") + Name + QStringLiteral(" не найден."));
}

TSDSession *sqlSession(TFWObject *Session)
{
    // The cast also yields null for a null Session, so both cases end in the same exception.
    auto *s = dynamic_cast<TSDSession *>(Session);
    if (!s)
        throw EVeltraError(S("The session is not an SQL session"));
    return s;
}

QVariantList selectColumn(TSDSession *Session, const QString &SQL, const QVariant &Param = QVariant())
{
    TSQLParams params;
    // A valid Param is bound under the name id, so the SQL must then contain :id; with no Param
    // the statement runs without parameters.
    if (Param.isValid()) {
        TSQLParam *p = params.Add(S("id"));
        p->DataType = ftFloat;
        p->Precision = 18;
        p->Value = Param;
    }
    Session->CheckTransaction();
    std::unique_ptr<QSqlQuery> q(Session->CreateQuery());
    Session->ExecSQL(q.get(), SQL, Param.isValid() ? &params : nullptr, nullptr);
    QVariantList values;
    // The value is read before NextRow is called, so the loop counts on ExecSQL leaving the query
    // on its first row. No rows gives an empty list.
    while (q->isValid()) {
        values << q->value(0);
        if (!Session->NextRow(q.get()))
            break;
    }
    q->finish();
    // The query goes back to the session instead of being destroyed. Until this point the
    // unique_ptr owns it, so an exception above frees it.
    Session->ReleaseQuery(q.release());
    return values;
}

} // namespace

// ---- object to definition

TProcessDef ProcessDefOf(TpdProcessIn *P)
{
    TProcessDef d;
    d.Kod = P->Kod();
    // A process outside the tree is written as node 0 with an empty name; the empty name later
    // makes ApplyProcessDef skip the node search.
    d.TreeNum = QString::number(P->TreeID() ? P->Tree()->Num() : 0);
    d.TreeName = P->TreeID() ? P->Tree()->Name() : QString();
    d.Name = P->Name();
    d.Log = P->IsLoged();
    d.NotClose = P->NotClose();
    if (P->SequenceID()) {
        d.Sequence = P->Sequence()->Name();
        d.SequenceType = P->Sequence()->TypeObject()->Name();
    }
    d.PD = P->PDSClass();
    d.Form = P->Form();
    d.ProcCreate = P->ProcCreate();
    d.ProcImport = P->ProcImport();
    d.Extra = P->GetExtraExportText().split(kCrLf);
    // Splitting "A=1\r\nB=2\r\n" gives "A=1", "B=2" and an empty tail, which is dropped here. An
    // empty text splits into one empty string, so last() has an element to look at and Extra ends
    // up empty.
    if (d.Extra.last().isEmpty()) // the text ends with a line end
        d.Extra.removeLast();

    std::unique_ptr<TpdProcessOutList> all(TpdProcessOutList::CreateEveryEntry(P->Session(), P->GetID()));
    // These pointers are borrowed from the list above, which has to stay alive until the copying
    // loop is done.
    QList<TpdProcessOut *> items;
    for (int i = 0; i < all->Count(); ++i) {
        const int kind = all->Items(i)->Kind() < 0 ? int(ekExport) : all->Items(i)->Kind();
        if (kindOrder(kind) >= 0)
            items << all->Items(i);
    }
    auto order = [](TpdProcessOut *E) { return kindOrder(E->Kind() < 0 ? int(ekExport) : E->Kind()); };
    // Entries go by kind first and by ID within a kind, which keeps the output steady from one
    // export to the next. It also puts checks before the routes that name them, an order
    // ApplyProcessDef depends on.
    std::stable_sort(items.begin(), items.end(), [&](TpdProcessOut *A, TpdProcessOut *B) {
        return order(A) != order(B) ? order(A) < order(B) : A->GetID() < B->GetID();
    });
    for (TpdProcessOut *o : items) {
        TProcessDefEntry e;
        e.Kind = o->Kind() < 0 ? int(ekExport) : o->Kind();
        e.ProcExport = o->ProcExport();
        e.Name = o->Name();
        e.Info = o->Info();
        e.Address = o->Address();
        e.FileName = o->FileName();
        e.ProcessTo = o->KodNextProcess();
        e.OrgKod = o->OrgKod();
        e.FilePath = o->FilePath();
        e.InExt = o->InExt();
        e.NotAntiExport = o->NotStartAntiExport();
        e.Disable = o->Disable();
        e.CloseDoc = o->CloseDoc();
        if (e.Kind == ekCheck)
            e.TypeCheckName = o->TypeCheck()->Name();
        if (o->CheckProcID())
            e.CheckProc = o->CheckProc()->Name();
        d.Entries << e;
    }
    return d;
}

// ---- text

QString ProcessDefText(const TProcessDef &D, bool WithBlankLine)
{
    // The header lines must keep the order in which ParseProcessDefText reads them, since the
    // parser accepts no other. The Extra lines go between header and entries, exactly where the
    // parser hands over to its Reader.
    QString t;
    auto line = [&t](const QString &Key, const QString &Value) { t += Key + QLatin1Char('=') + Value + kCrLf; };
    line(S("Code"), D.Kod);
    line(S("Tree"), D.TreeNum.isEmpty() ? S("0") : D.TreeNum);
    line(S("TreeName"), D.TreeName);
    line(S("Name"), D.Name);
    line(S("Log"), QString::number(D.Log));
    line(S("NotClose"), QString::number(D.NotClose));
    line(S("Sequence"), D.Sequence);
    line(S("SequenceType"), D.SequenceType);
    line(S("PD"), D.PD);
    line(S("Form"), D.Form);
    line(S("ProcCreate"), D.ProcCreate);
    line(S("ProcImport"), D.ProcImport);
    for (const QString &extra : D.Extra)
        t += extra + kCrLf;
    for (const TTextKind &k : textKinds())
        for (const TProcessDefEntry &e : D.Entries) {
            if (e.Kind != k.kind)
                continue;
            line(S(k.key), e.ProcExport);
            for (const QString &sub : k.subKeys)
                line(QLatin1Char('\t') + sub, subValue(e, sub));
            // The Disable line appears only when it is non-zero; the parser accepts it under each
            // kind and leaves the field at its default when it is missing.
            if (e.Disable)
                line(S("\tDisable"), QString::number(e.Disable));
        }
    // An empty line ends a block, so it is needed when several definitions go into one file.
    if (WithBlankLine)
        t += kCrLf;
    return t;
}

TProcessDef ParseProcessDefText(const QStringList &Lines, int &Index, TpdProcessIn *Reader, int FirstLine)
{
    // Reading starts at Index and stops at an empty line or the end of Lines, leaving Index there
    // so that the caller can go on. FirstLine serves error messages only.
    TProcessDef d;
    // The header is read line by line in its fixed order: a line that does
    // not begin with its key (misspelt, swapped, missing) is refused, as its
    // value would go to another field.
    auto header = [&](const char *Key) {
        // The equals sign is part of the comparison: with "Tree" alone, a line "TreeName=x" would
        // pass for the tree number.
        const QString key = S(Key) + QLatin1Char('=');
        if (Index >= Lines.size() || !Lines.at(Index).startsWith(key))
            throw EVeltraError(badLine(Lines, Index, FirstLine, QStringLiteral("ожидается «") + key + QStringLiteral("»")));
        return Lines.at(Index++).mid(key.size());
    };
    d.Kod = header("Code");
    // The header lambda has already stepped past the Code line, so the message has to point one
    // line back.
    if (d.Kod.trimmed().isEmpty())
        throw EVeltraError(badLine(Lines, Index - 1, FirstLine, QStringLiteral("не указан код бизнес-процесса")));
    d.TreeNum = header("Tree");
    d.TreeName = header("TreeName");
    d.Name = header("Name");
    d.Log = toInt(header("Log"));
    d.NotClose = toInt(header("NotClose"));
    d.Sequence = header("Sequence");
    d.SequenceType = header("SequenceType");
    d.PD = header("PD");
    d.Form = header("Form");
    d.ProcCreate = header("ProcCreate");
    d.ProcImport = header("ProcImport");
    // The Reader moves Index past the lines it recognises, and that slice is kept in Extra so that
    // ApplyProcessDef can replay it on the process being stored. Without a Reader, such lines
    // reach the entry loop and are refused as unknown.
    if (Reader) {
        const int from = Index;
        Reader->ReadExtraImportText(Lines, Index);
        d.Extra = Lines.mid(from, Index - from);
    }

    QList<TProcessDefEntry> byKind[4];
    while (Index < Lines.size() && !Lines.at(Index).isEmpty()) {
        const QString first = Lines.at(Index);
        // A linear search for the row whose key starts the line; k reaching the size of the table
        // means no key fits and the import fails.
        int k = 0;
        while (k < textKinds().size() && !first.startsWith(S(textKinds().at(k).key) + QLatin1Char('=')))
            ++k;
        if (k == textKinds().size())
            throw EVeltraError(badLine(Lines, Index, FirstLine));
        const TTextKind &kind = textKinds().at(k);
        TProcessDefEntry e;
        e.Kind = kind.kind;
        e.ProcExport = first.mid(int(qstrlen(kind.key)) + 1);
        ++Index;
        // Lines starting with a tab belong to the entry above them. They may come in any order or
        // be absent, and a repeated key overwrites the earlier value. Only the first equals sign
        // separates: "\tInfo=a=b" gives the key Info and the value "a=b".
        while (Index < Lines.size() && Lines.at(Index).startsWith(QLatin1Char('\t'))) {
            const QString sub = Lines.at(Index).mid(1);
            const int eq = sub.indexOf(QLatin1Char('='));
            const QString key = eq < 0 ? sub : sub.left(eq);
            if (eq < 0 || (!kind.subKeys.contains(key) && key != S("Disable")))
                throw EVeltraError(badLine(Lines, Index, FirstLine));
            setSubValue(e, key, sub.mid(eq + 1));
            ++Index;
        }
        byKind[k] << e;
    }
    // Open, close, routes, print: the order of the definition's entries.
    for (const auto &l : byKind)
        d.Entries += l;
    return d;
}

// ---- XML

void WriteProcessDefXml(QDomElement &Parent, const TProcessDef &D)
{
    // Parent must already belong to a document, because the new elements are made by it. D.Extra
    // is not written, so class-specific lines travel only in the text form.
    QDomElement p = Parent.ownerDocument().createElement(S("process"));
    Parent.appendChild(p);
    addChild(p, S("Code"), D.Kod);
    addChild(p, S("Tree"), D.TreeNum.isEmpty() ? S("0") : D.TreeNum);
    addChild(p, S("TreeName"), D.TreeName);
    addChild(p, S("Name"), D.Name);
    addChild(p, S("Log"), D.Log);
    addChild(p, S("NotClose"), D.NotClose);
    addChild(p, S("Sequence"), D.Sequence);
    addChild(p, S("SequenceType"), D.SequenceType);
    addChild(p, S("PD"), D.PD);
    addChild(p, S("Form"), D.Form);
    addChild(p, S("ProcCreate"), D.ProcCreate);
    addChild(p, S("ProcImport"), D.ProcImport);
    // Tags and kinds must match the table in ParseProcessDefXml. The order of the rows is the
    // order of the output, whatever order D.Entries has.
    const struct
    {
        int kind;
        const char *tag;
    } kinds[] = {{ekOpen, "ProcOpen"}, {ekClose, "ProcClose"}, {ekCheck, "ProcCheck"}, {ekExport, "ProcExport"},
                 {ekPrint, "ProcessPrint"}};
    for (const auto &k : kinds)
        for (const TProcessDefEntry &e : D.Entries) {
            if (e.Kind != k.kind)
                continue;
            QDomElement x = p.ownerDocument().createElement(S(k.tag));
            p.appendChild(x);
            switch (k.kind) {
            case ekOpen:
            case ekClose:
                addChild(x, S("ProcExport"), e.ProcExport);
                addChild(x, S("Info"), e.Name);
                addChild(x, S("Disable"), e.Disable);
                break;
            case ekCheck:
                addChild(x, S("ProcExport"), e.ProcExport);
                addChild(x, S("Info"), e.Name);
                addChild(x, S("NotAntiExport"), e.NotAntiExport);
                addChild(x, S("FilePath"), e.FilePath);
                addChild(x, S("Disable"), e.Disable);
                addChild(x, S("Internal"), e.InExt);
                addChild(x, S("CloseDoc"), e.CloseDoc);
                addChild(x, S("TypeCheckName"), e.TypeCheckName);
                break;
            case ekExport:
                addChild(x, S("ProcExport"), e.ProcExport);
                addChild(x, S("Info"), e.Name);
                addChild(x, S("Address"), e.Address);
                addChild(x, S("FileName"), e.FileName);
                addChild(x, S("ProcessTo"), e.ProcessTo);
                addChild(x, S("Internal"), e.InExt);
                addChild(x, S("NotAntiExport"), e.NotAntiExport);
                addChild(x, S("OrgKod"), e.OrgKod);
                addChild(x, S("FilePath"), e.FilePath);
                addChild(x, S("Disable"), e.Disable);
                addChild(x, S("CloseDoc"), e.CloseDoc);
                addChild(x, S("CheckProc"), e.CheckProc);
                break;
            // Print entries are named differently: ProcExport goes under Print, FilePath under
            // Path, and Info holds the real Info field, while for the other kinds the Info tag
            // holds Name.
            case ekPrint:
                addChild(x, S("Print"), e.ProcExport);
                addChild(x, S("Info"), e.Info);
                addChild(x, S("Name"), e.Name);
                addChild(x, S("Path"), e.FilePath);
                addChild(x, S("Disable"), e.Disable);
                break;
            }
        }
}

TProcessDef ParseProcessDefXml(const QDomElement &P)
{
    TProcessDef d;
    d.Kod = childText(P, "Code");
    d.TreeNum = childText(P, "Tree");
    d.TreeName = childText(P, "TreeName");
    d.Name = childText(P, "Name");
    d.Log = childInt(P, "Log");
    d.NotClose = childInt(P, "NotClose");
    d.Sequence = childText(P, "Sequence");
    d.SequenceType = childText(P, "SequenceType");
    d.PD = childText(P, "PD");
    d.Form = childText(P, "Form");
    d.ProcCreate = childText(P, "ProcCreate");
    d.ProcImport = childText(P, "ProcImport");
    const struct
    {
        int kind;
        const char *tag;
    } kinds[] = {{ekOpen, "ProcOpen"}, {ekClose, "ProcClose"}, {ekCheck, "ProcCheck"}, {ekExport, "ProcExport"},
                 {ekPrint, "ProcessPrint"}};
    // One pass over the children per kind, so Entries come out grouped in table order even if the
    // document mixes them. Checks thus precede the routes that refer to them.
    for (const auto &k : kinds)
        for (QDomElement x = P.firstChildElement(S(k.tag)); !x.isNull(); x = x.nextSiblingElement(S(k.tag))) {
            TProcessDefEntry e;
            e.Kind = k.kind;
            e.ProcExport = childText(x, k.kind == ekPrint ? "Print" : "ProcExport");
            e.Name = childText(x, k.kind == ekPrint ? "Name" : "Info");
            if (k.kind == ekPrint)
                e.Info = childText(x, "Info");
            e.Disable = childInt(x, "Disable");
            e.NotAntiExport = childInt(x, "NotAntiExport");
            e.InExt = childInt(x, "Internal");
            e.CloseDoc = childInt(x, "CloseDoc");
            e.FilePath = childText(x, k.kind == ekPrint ? "Path" : "FilePath");
            if (k.kind == ekCheck)
                e.TypeCheckName = childText(x, "TypeCheckName");
            if (k.kind == ekExport) {
                e.Address = childText(x, "Address");
                e.FileName = childText(x, "FileName");
                e.ProcessTo = childText(x, "ProcessTo");
                e.OrgKod = childText(x, "OrgKod");
                e.CheckProc = childText(x, "CheckProc");
            }
            d.Entries << e;
        }
    return d;
}

// ---- applying

void ApplyProcessDef(TpdProcessIn *P, const TProcessDef &D, TObjectID TreeID, bool WithChecks)
{
    // The work runs in stages: column widths, then building all entries in memory, then the
    // process itself, then deleting old entries and saving the new ones. A refusal in the first
    // two stages leaves the database untouched; a later failure is undone only if the caller holds
    // a savepoint, as ReadProcessDefFile does.
    TFWObject *session = P->Session();

    // Texts longer than their columns are refused before any of them is looked for.
    {
        // The probe objects here are filled only to measure the texts and are never saved.
        TpdProcessIn probe(session);
        TPDLoadingGuard loading(&probe);
        probe.SetKod(D.Kod);
        probe.SetName(D.Name);
        probe.SetPDSClass(D.PD);
        probe.SetForm(D.Form);
        probe.SetProcCreate(D.ProcCreate);
        probe.SetProcImport(D.ProcImport);
        CheckTextsFitColumns(&probe);
        TpdSequences numerator(session);
        numerator.SetName(D.Sequence);
        CheckTextsFitColumns(&numerator);
        for (const TProcessDefEntry &e : D.Entries) {
            TpdFlowAddress address(session);
            address.SetAdres(e.Address);
            CheckTextsFitColumns(&address);
        }
    }

    // Everything the definition names is checked before anything is written.
    QStringList checkNames;
    // Names are gathered before the main loop so that each route's CheckProc can be verified. With
    // WithChecks false the list stays empty, so a definition naming a CheckProc is refused.
    for (const TProcessDefEntry &e : D.Entries)
        if (e.Kind == ekCheck && WithChecks)
            checkNames << e.Name;
    std::vector<std::unique_ptr<TpdProcessOut>> entries;
    for (const TProcessDefEntry &e : D.Entries) {
        if (e.Kind == ekCheck && !WithChecks)
            continue;
        checkScriptPath(e.FilePath);
        checkScriptPath(e.FileName);
        if (!e.CheckProc.isEmpty() && !checkNames.contains(e.CheckProc))
            throw EVeltraError(QStringLiteral("Процедура проверки \"") + e.CheckProc +
                               QStringLiteral("\" не найдена среди проверок бизнес-процесса ") + D.Kod + S("."));
        auto o = std::make_unique<TpdProcessOut>(session);
        o->TypeObject()->SetValueIndex(e.Kind);
        if (e.Kind == ekCheck)
            o->TypeCheck()->SetName(e.TypeCheckName);
        o->SetProcExport(e.ProcExport);
        o->SetName(e.Name);
        o->SetInfo(e.Info);
        // An address is matched by its code and has to exist already; it is never created by an
        // import.
        if (!e.Address.isEmpty()) {
            TpdFlowAddress address(session);
            if (!address.LoadByKodValue(e.Address))
                throw EVeltraError(QStringLiteral("Адрес ") + e.Address + QStringLiteral(" не найден."));
            o->SetPDAddressID(address.GetID());
        }
        o->SetFileName(e.FileName);
        o->SetKodNextProcess(e.ProcessTo);
        o->SetInExt(e.InExt);
        o->SetNotStartAntiExport(e.NotAntiExport);
        o->SetOrgKod(e.OrgKod);
        o->SetFilePath(e.FilePath);
        o->SetDisable(e.Disable);
        o->SetCloseDoc(e.CloseDoc);
        CheckTextsFitColumns(o.get());
        o->CheckNames();
        entries.push_back(std::move(o));
    }
    std::unique_ptr<TpdSequences> numerator;
    // An existing numerator is used as found, and SequenceType matters only for a new one, which
    // starts at 0. A new one is only prepared here; it is saved further down, once all checks have
    // passed.
    if (!D.Sequence.isEmpty()) {
        numerator = std::make_unique<TpdSequences>(session);
        if (!numerator->LoadByKodValue(D.Sequence)) {
            numerator->SetName(D.Sequence);
            numerator->SetVal(0);
            numerator->TypeObject()->SetName(D.SequenceType);
        }
    }
    std::unique_ptr<TpdTree> node;
    // A TreeID from the caller wins over the node named in the definition. With neither, the
    // process keeps the place it has.
    if (!TreeID && !D.TreeNum.isEmpty() && !D.TreeName.isEmpty())
        node.reset(findNode(session, D.TreeNum, D.TreeName));

    // Only a process without an ID and without a given TreeID is matched by code, so an import
    // overwrites the process of the same code. In the other cases P itself is the target.
    if (!D.Kod.isEmpty() && !TreeID && !P->HasID())
        P->LoadByKodValue(D.Kod);
    P->SetKod(D.Kod);
    if (TreeID || node) {
        TPDLoadingGuard loading(P);
        P->SetTreeID(TreeID ? TreeID : node->GetID());
        if (node)
            P->SetTreeNum(int(node->Num()));
    }
    P->SetName(D.Name);
    P->SetIsLoged(D.Log);
    P->SetNotClose(D.NotClose);
    if (numerator) {
        // Having an ID tells a loaded numerator from a new one, so an existing counter is not
        // saved over.
        if (!numerator->HasID())
            numerator->Save();
        P->SetSequenceID(numerator->GetID());
    } else {
        P->SetSequenceID(0);
    }
    P->SetPDSClass(D.PD);
    P->SetForm(D.Form);
    P->SetProcCreate(D.ProcCreate);
    P->SetProcImport(D.ProcImport);
    P->SetModified(true);
    // The process is saved before its entries because they refer to its ID.
    P->Save();
    // The kept lines are replayed from index 0 on the process that now has its ID. What they set
    // is stored by the second Save at the end of the method.
    if (!D.Extra.isEmpty()) {
        int index = 0;
        P->ReadExtraImportText(D.Extra, index);
    }

    // Every replaced entry of the process goes, whoever may see it; a route
    // before the check entry it depends on.
    std::unique_ptr<TpdProcessOutList> old(TpdProcessOutList::CreateEveryEntry(session, P->GetID()));
    // Two passes: entries that point to a check go first, then the rest. Kinds that a definition
    // does not carry are kept, and so are checks when WithChecks is false: a text import over a
    // process with an opening, a check and a route deletes the opening and the route only.
    for (bool dependent : {true, false})
        for (int i = 0; i < old->Count(); ++i) {
            TpdProcessOut *o = old->Items(i);
            const int kind = o->Kind() < 0 ? int(ekExport) : o->Kind();
            if (kindOrder(kind) < 0 || (kind == ekCheck && !WithChecks) || (o->CheckProcID() != 0) != dependent)
                continue;
            old->DMObject()->Delete(o);
        }

    QHash<QString, TObjectID> checks;
    // This index counts only the entries that were built, so the skip in the loop below must stay
    // the same as in the loop that filled the vector.
    int i = 0;
    for (const TProcessDefEntry &e : D.Entries) {
        if (e.Kind == ekCheck && !WithChecks)
            continue;
        TpdProcessOut *o = entries.at(size_t(i++)).get();
        o->SetProcessInID(P->GetID());
        // The check must have been saved earlier in this loop, as value() gives 0 for an unknown
        // name. Both ProcessDefOf and ParseProcessDefXml list checks before routes.
        if (!e.CheckProc.isEmpty())
            o->SetCheckProcID(checks.value(e.CheckProc));
        o->Save();
        // When two checks share a name, routes are tied to the first of them.
        if (e.Kind == ekCheck && !checks.contains(e.Name))
            checks.insert(e.Name, o->GetID());
    }
    if (!D.Extra.isEmpty()) {
        P->SetModified(true);
        P->Save();
    }
}

QString WriteProcessText(TpdProcessIn *Process, bool WithBlankLine)
{
    return ProcessDefText(ProcessDefOf(Process), WithBlankLine);
}

void ReadProcessText(TpdProcessIn *Process, const QStringList &Lines, int &Index, TObjectID TreeID)
{
    // The process serves as Reader while parsing and then as the target. False leaves its stored
    // checks alone, since the text form cannot carry them.
    ApplyProcessDef(Process, ParseProcessDefText(Lines, Index, Process), TreeID, false);
}

void WriteProcessXml(TpdProcessIn *Process, QDomElement &Parent)
{
    WriteProcessDefXml(Parent, ProcessDefOf(Process));
}

void ReadProcessXml(TpdProcessIn *Process, const QDomElement &Element, TObjectID TreeID)
{
    // True means that checks are replaced as well: an element without ProcCheck children removes
    // the ones the process had.
    ApplyProcessDef(Process, ParseProcessDefXml(Element), TreeID, true);
}

// ---- files

void WriteProcessDefFile(TpdProcessInList *List, const QString &FileName)
{
    // The pointers are copied so that sorting by code, ignoring case, leaves the caller's list in
    // its own order.
    QList<TpdProcessIn *> items;
    for (int i = 0; i < List->Count(); ++i)
        items << List->Items(i);
    std::stable_sort(items.begin(), items.end(),
                     [](TpdProcessIn *A, TpdProcessIn *B) { return A->Kod().compare(B->Kod(), Qt::CaseInsensitive) < 0; });
    QString text;
    for (TpdProcessIn *p : items)
        text += WriteProcessText(p, true);
    QFile f(FileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(toWin1251(text)) < 0)
        throw EVeltraError(QStringLiteral("Не удалось записать файл %1: %2").arg(FileName, f.errorString()));
}

QString DecodeProcessDefFile(const QByteArray &Bytes)
{
    // A byte-order mark names its encoding; text that reads as UTF-8 is
    // UTF-8 (the system's code page seldom does); the rest is that code page.
    const std::optional<QStringConverter::Encoding> marked = QStringConverter::encodingForData(Bytes);
    // The decoder drops the mark itself, which matters because the first line must begin with
    // "Code=".
    if (marked) {
        QStringDecoder decode(*marked);
        return decode(Bytes);
    }
    QStringDecoder utf8(QStringConverter::Utf8);
    const QString text = utf8(Bytes);
    // Plain ASCII says nothing about the encoding and takes the code page branch. As an example of
    // the test, "По" in Windows-1251 is CF EE; CF opens a two-byte UTF-8 sequence that EE cannot
    // continue, so the decoder reports an error and the code page is used.
    const bool ascii = std::all_of(Bytes.begin(), Bytes.end(), [](char c) { return quint8(c) < 0x80; });
    return !ascii && !utf8.hasError() ? text : fromWin1251(Bytes);
}

int ReadProcessDefFile(TFWObject *Session, const QString &FileName, const QMetaObject *ProcessClass)
{
    if (!ProcessClass)
        ProcessClass = &TpdProcessIn::staticMetaObject;
    // The cast is unchecked, so ProcessClass must be TpdProcessIn or a class derived from it. Each
    // call gives a fresh object, so no state passes from one definition to the next.
    auto makeProcess = [&] {
        return std::unique_ptr<TpdProcessIn>(
            static_cast<TpdProcessIn *>(TPDObject::Create(ProcessClass, Session)));
    };
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EVeltraError(QStringLiteral("Не удалось открыть файл %1: %2").arg(FileName, f.errorString()));
    QString text = DecodeProcessDefFile(f.readAll());
    text.replace(kCrLf, S("\n"));
    const QStringList lines = text.split(QLatin1Char('\n'));

    // Every block is parsed before the first is stored; the end of the file
    // ends the last block as an empty line does.
    QList<TProcessDef> defs;
    QStringList block;
    int blockStart = 0;
    // Several empty lines in a row cause no empty definitions, as an empty block is ignored. The
    // parser's index starts at 0 for each block, and blockStart brings its errors back to file
    // lines.
    auto flush = [&] {
        if (block.isEmpty())
            return;
        int index = 0;
        // A process of the class reads its own lines while nothing is written yet.
        defs << ParseProcessDefText(block, index, makeProcess().get(), blockStart);
        block.clear();
    };
    for (int n = 0; n < lines.size(); ++n) {
        const QString &l = lines.at(n);
        // CRLF is already reduced to LF, so this removes a carriage return left over from a
        // doubled one: "a\r\r\n" still reads as "a". A line holding only that character counts as
        // empty and ends the block.
        const QString line = l.endsWith(QLatin1Char('\r')) ? l.chopped(1) : l;
        if (line.isEmpty()) {
            flush();
            continue;
        }
        if (block.isEmpty())
            blockStart = n + 1;
        block << line;
    }
    flush();

    TSDSession *sql = sqlSession(Session);
    sql->CheckTransaction();
    const QString point = S("process_defs");
    // The import is all or nothing: if the third of five definitions fails, the first two are
    // rolled back with it and the exception goes on to the caller. Work done earlier in the same
    // transaction stays.
    sql->Savepoint(point);
    try {
        for (const TProcessDef &d : defs)
            ApplyProcessDef(makeProcess().get(), d, 0, false);
    } catch (...) {
        sql->RollbackToSavepoint(point);
        throw;
    }
    sql->ReleaseSavepoint(point);
    return int(defs.size());
}

// ---- deleting

int ProcessUseCount(TFWObject *Session, TObjectID ProcessID)
{
    TSDSession *sql = sqlSession(Session);
    QString catalogue;
    // Each server is asked through its own catalogue which tables have the FLOW_PROCESS_IN_ID
    // column, so a new referring table is counted without a change here.
    switch (sql->Kind()) {
    case TSqlDbKind::InterBase:
        catalogue = S("select trim(f.rdb$relation_name) from rdb$relation_fields f join rdb$relations r "
                      "on r.rdb$relation_name = f.rdb$relation_name where f.rdb$field_name = 'FLOW_PROCESS_IN_ID' "
                      "and r.rdb$view_blr is null and coalesce(r.rdb$system_flag, 0) = 0");
        break;
    case TSqlDbKind::Oracle:
        catalogue = S("select table_name from user_tab_columns where column_name = 'FLOW_PROCESS_IN_ID'");
        break;
    case TSqlDbKind::MSSql:
        catalogue = S("select c.table_name from information_schema.columns c join information_schema.tables t "
                      "on t.table_name = c.table_name where upper(c.column_name) = 'FLOW_PROCESS_IN_ID' "
                      "and t.table_type = 'BASE TABLE'");
        break;
    }
    int used = 0;
    for (const QVariant &table : selectColumn(sql, catalogue)) {
        const QString name = table.toString().trimmed();
        // The process's own job links go with it.
        if (name.compare(S("FLOW_PROCESS_UPDATE"), Qt::CaseInsensitive) == 0)
            continue;
        // The name is quoted because it comes from the catalogue in its stored case, and a quote
        // inside it is doubled, as SQL requires. The ID itself is bound as a parameter.
        const QString quoted = QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), S("\"\"")) + QLatin1Char('"');
        used += selectColumn(sql, S("select count(*) from ") + quoted + S(" where flow_process_in_id = :id"),
                             QVariant(qint64(ProcessID)))
                    .value(0)
                    .toInt();
    }
    // The result is a total of rows, not of tables: two rows in one table and three in another
    // give 5.
    return used;
}

QStringList DeleteUnusedProcesses(TpdProcessInList *List)
{
    QStringList skipped;
    TSDSession *sql = sqlSession(List->Session());
    // Going from the end keeps the indexes still to be visited valid if deleting takes an item out
    // of the list. The refusals are therefore listed in reverse order.
    for (int i = List->Count() - 1; i >= 0; --i) {
        TpdProcessIn *p = List->Items(i);
        // The caption is built before the deletion, so the error branch does not need to read the
        // process afterwards.
        const QString who = p->Kod() + S(" ") + p->Name();
        const int used = ProcessUseCount(sql, p->GetID());
        if (used > 0) {
            skipped << who + QStringLiteral(": используется в документах (%1)").arg(used);
            continue;
        }
        const QString point = S("process_delete");
        sql->CheckTransaction();
        // Each process has its own savepoint, so a refused deletion is undone alone and the loop
        // goes on with the next process.
        sql->Savepoint(point);
        try {
            p->Delete();
            sql->ReleaseSavepoint(point);
        } catch (const EAbort &) {
            // An abort ends the whole run instead of becoming a refusal line. Only the current
            // process is rolled back here; the ones deleted before it are left to the surrounding
            // transaction.
            sql->RollbackToSavepoint(point);
            throw;
        } catch (const EVeltraError &e) {
            sql->RollbackToSavepoint(point);
            skipped << who + S(": ") + refusalText(e.message());
        }
    }
    return skipped;
}
