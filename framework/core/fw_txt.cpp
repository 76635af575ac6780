/*
 * Keeps domain objects in a text file, one tab-separated line per record with the identifier
 * first, and copies lists of objects between sessions. Reading a file fills both the list's Lines
 * and its child objects. Saving or deleting an object changes its line in Lines and has the
 * holding list rewrite the whole file, so comments and blank lines survive. The transfer functions
 * at the end do not depend on the text classes: they copy item by item into a target session and
 * commit once after the last item.
 */
#include "fw_txt.h"
#include "codepage.h"
#include "fw_bin.h"
#include "fw_dm_object.h"
#include "path_resolver.h"
#include <QFile>
#include <QSaveFile>
#include <cmath>

namespace {

const QChar kTab = QLatin1Char('\t');

// Lines of a text as a Windows string list reads them: CR LF or LF ends a
// line, and a final line break gives no extra empty line.
QStringList splitLines(QString text)
{
    // Splitting an empty string would give one empty line instead of none.
    if (text.isEmpty())
        return {};
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (text.endsWith(QLatin1Char('\n')))
        lines.removeLast();
    return lines;
}

TObjectID recordID(const QString &line)
{
    const qsizetype tab = line.indexOf(kTab);
    return StrToID(tab < 0 ? line : line.left(tab));
}

// Rounds to the nearest whole percent, so 2 of 3 gives 67; an empty list gives 0 instead of a
// division by zero.
int percentOf(int done, int count) { return count > 0 ? int(std::lrint(100.0 * done / count)) : 0; }

void report(const TProgressEvent &event, TDMSession *sender, const QString &text, int count, int percent)
{
    if (!event)
        return;
    bool cancel = false;
    event(sender, text, count, percent, cancel);
}

// Takes a session's progress event aside for the time of a transfer and gives it back.
class ProgressAside
{
public:
    // While the event is aside, what the session itself reports during the nested loads and saves
    // reaches no handler; only step() does. With a null session the stored event stays empty and
    // step() does nothing.
    explicit ProgressAside(TDMSession *s) : m_session(s)
    {
        if (m_session) {
            m_event = m_session->OnProgress;
            m_session->OnProgress = nullptr;
        }
    }
    ~ProgressAside()
    {
        if (!m_session)
            return;
        m_session->OnProgress = m_event;
        report(m_event, m_session, QString(), 0, 0);
    }
    void step(const QString &text, int count, int percent) { report(m_event, m_session, text, count, percent); }

private:
    TDMSession *m_session;
    TProgressEvent m_event;
};

// Rolls back after a failed transfer. A failing rollback must not hide the
// error that made it necessary, so its own error is dropped.
void rollbackQuietly(TDMSession *s)
{
    try {
        s->Rollback();
    } catch (...) {
    }
}

} // namespace

// ---- TpdObjectTxt

TpdObjectTxt::TpdObjectTxt(TFWObject *AOwner) : TPDObject(AOwner)
{
    // The override of SetParent below cannot be reached while the base constructor runs, so the
    // first parent is picked up here.
    m_holder = qobject_cast<TpdListTxt *>(Parent());
}

void TpdObjectTxt::SetParent(TFWObject *P)
{
    TPDObject::SetParent(P);
    if (auto *l = qobject_cast<TpdListTxt *>(P))
        m_holder = l;
}

// The present parent wins; the remembered list serves an object that was since moved under a
// parent of another kind, so it can still save to its file.
TpdListTxt *TpdObjectTxt::Holder() const
{
    if (auto *l = qobject_cast<TpdListTxt *>(Parent()))
        return l;
    return m_holder.data();
}

void TpdObjectTxt::Save()
{
    TpdListTxt *h = Holder();
    if (!h)
        return;
    // A new object needs two saves: the first might give it identifier 8 and returns, the second
    // appends the line that starts with 8.
    if (!HasID()) {
        // The identifier is given now; the line is written by the next save.
        SetID(h->NextID());
        IDChanged();
        return;
    }
    QString fields;
    WriteFields(fields);
    const QString line = IDToStr(GetID()) + kTab + fields;
    // A line break would split the record and spoil the lines after it.
    if (line.contains(QLatin1Char('\n')) || line.contains(QLatin1Char('\r')))
        throw EVeltraError(QStringLiteral("Запись %1 файла %2 содержит перевод строки").arg(GetID()).arg(h->FileName));
    // WriteLines writes whatever Lines holds, so the change has to be made before the file is
    // known to be written. The copy puts Lines back if that fails, keeping memory and file in
    // step.
    const QStringList before = h->Lines;
    const int idx = h->IndexOfRecord(GetID());
    if (idx >= 0)
        h->Lines[idx] = line;
    else
        h->Lines.append(line);
    try {
        h->WriteLines();
    } catch (...) {
        h->Lines = before;
        throw;
    }
}

void TpdObjectTxt::Delete()
{
    // Removes the record's line only; the object itself stays alive and keeps its identifier. An
    // object without an identifier has no line yet, so there is nothing to do.
    TpdListTxt *h = Holder();
    if (!h || !HasID())
        return;
    const QStringList before = h->Lines;
    const int idx = h->IndexOfRecord(GetID());
    if (idx >= 0)
        h->Lines.removeAt(idx);
    try {
        h->WriteLines();
    } catch (...) {
        h->Lines = before;
        throw;
    }
}

void TpdObjectTxt::AssignTyped(const TPDObject *Source, const QMetaObject *TypeInfo)
{
    // Without a mapper: plain values, string lists and enumeration objects.
    for (int i = 0; i < TypeInfo->propertyCount(); ++i) {
        const QMetaProperty p = TypeInfo->property(i);
        const int type = p.metaType().id();
        if (qstrcmp(p.name(), "objectName") == 0)
            continue;
        // Stands before the isWritable test because an enumeration object may be published
        // read-only and is still copied, through its index. Other object pointers are left alone;
        // a V_LINK reference is carried over by its identifier property, which is a writable
        // 64-bit integer.
        if (p.metaType().flags() & QMetaType::PointerToQObject) {
            auto *own = qobject_cast<TPickObject *>(VariantObject(p.read(this)));
            auto *src = qobject_cast<TPickObject *>(VariantObject(p.read(Source)));
            if (own && src)
                own->SetValueIndex(src->ValueIndex());
            continue;
        }
        // Also keeps the target's own identity, as the ID property has no setter.
        if (!p.isWritable())
            continue;
        switch (type) {
        case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
        case QMetaType::Bool: case QMetaType::Double: case QMetaType::Float: case QMetaType::QString:
        case QMetaType::QStringList:
            p.write(this, p.read(Source));
            break;
        default:
            if (p.isEnumType())
                p.write(this, p.read(Source));
            break;
        }
    }
    // The setters above stamp the object as changed by the current user; the
    // copy keeps the source's stamps.
    if (InheritsClass(TypeInfo, &TPDObject::staticMetaObject)) {
        SetOwner(Source->GetOwner());
        SetChangeTime(Source->GetChangeTime());
    }
}

// ---- TpdListTxt

TpdListTxt::TpdListTxt(TFWObject *AOwner) : TPDList(AOwner) {}

TpdListTxt *TpdListTxt::CreateFromFile(const QMetaObject *ListClass, TFWObject *Owner, const QMetaObject *PDClass,
                                       const QString &FileName)
{
    // Holds the new list until the file is read, so a wrong class or a failed read frees it; only
    // then is it released to the caller.
    std::unique_ptr<TFWObject> o(CreateFWObject(ListClass ? ListClass : &TpdListTxt::staticMetaObject, Owner));
    auto *l = qobject_cast<TpdListTxt *>(o.get());
    if (!l)
        throw EVeltraError(QStringLiteral("%1 is not a TpdListTxt").arg(QLatin1String(ListClass->className())));
    l->ReadFromFile(PDClass ? PDClass : l->DefaultPDClass(), FileName);
    o.release();
    return l;
}

bool TpdListTxt::IsComment(const QString &Line) { return Line.isEmpty() || Line.startsWith(QLatin1Char(';')); }

void TpdListTxt::ReadFromFile(const QMetaObject *PDClass, const QString &FileName)
{
    if (!PDClass)
        throw EVeltraError(className() + QStringLiteral(".PDClass is nil"));
    SetPDClass(PDClass);
    QString text;
    const bool found = ReadStoreFileText(FileName, text);
    const QString oldFile = this->FileName;
    const QStringList oldLines = Lines;
    const TObjectID oldLast = LastID;
    const int oldCount = Count();
    this->FileName = FileName;
    // A file that is not found is no error: the list keeps the new name, and a later WriteLines
    // goes there.
    if (!found)
        return;
    Lines = splitLines(text);
    int lineNo = 0;
    try {
        for (const QString &line : std::as_const(Lines)) {
            // Counts comments and blank lines too, so the number in an error message matches the
            // line in the file.
            ++lineNo;
            if (IsComment(line))
                continue;
            auto *o = qobject_cast<TpdObjectTxt *>(TPDObject::Create(PDClass, this));
            if (!o)
                throw EVeltraError(QStringLiteral("%1 is not a TpdObjectTxt").arg(QLatin1String(PDClass->className())));
            SplitString(line, kTab, FieldBuffer);
            // Keeps IsIdle() false while the fields are filled; the guard ends with each turn of
            // the loop.
            TPDLoadingGuard loading(o);
            o->SetID(StrToID(FieldBuffer.at(0)));
            // Ends as the identifier of the last record in the file, which need not be the
            // highest; NextID allows for that.
            LastID = o->GetID();
            o->ReadFields(FieldBuffer);
        }
    } catch (...) {
        // Nothing of the file stays: the list is as it was before.
        while (Count() > oldCount)
            delete Children(Count() - 1);
        this->FileName = oldFile;
        Lines = oldLines;
        LastID = oldLast;
        // The error is thrown again only to sort it by type: an EVeltraError gains the file name
        // and line number, anything else passes on unchanged. The list has been restored by then.
        try {
            throw;
        } catch (const EVeltraError &e) {
            throw EVeltraError(QStringLiteral("Ошибка в файле %1, строка %2: %3").arg(FileName).arg(lineNo).arg(e.message()));
        }
    }
    SetModified(false);
    ChildIterator().First();
}

void TpdListTxt::WriteLines()
{
    QByteArray out;
    for (const QString &l : std::as_const(Lines)) {
        out.append(toWin1251(l));
        out.append("\r\n");
    }
    // QSaveFile replaces the target only in commit(), so a failed write leaves the earlier file as
    // it was.
    QSaveFile f(resolveFile(FileName));
    if (!f.open(QIODevice::WriteOnly) || f.write(out) != out.size() || !f.commit())
        throw EVeltraError(QStringLiteral("Не удалось записать файл %1: %2").arg(FileName, f.errorString()));
}

// Gives the first matching line, or -1. Comments are skipped so that their text is never read as
// an identifier.
int TpdListTxt::IndexOfRecord(TObjectID ID) const
{
    for (int i = 0; i < Lines.size(); ++i)
        if (!IsComment(Lines.at(i)) && recordID(Lines.at(i)) == ID)
            return i;
    return -1;
}

TObjectID TpdListTxt::NextID()
{
    // After the last record's identifier; one that an earlier line or another
    // item holds already is skipped, so a new record never takes over a line.
    auto inUse = [this](TObjectID id) {
        // Lines alone is not enough: an object saved once has an identifier but no line yet, so
        // the child objects are asked as well.
        if (IndexOfRecord(id) >= 0)
            return true;
        for (TFWObject *c : ChildList())
            if (auto *o = qobject_cast<TPDObject *>(c); o && o->GetID() == id)
                return true;
        return false;
    };
    // With records 3, 5, 4 in file order LastID is 4; 5 is taken, so the result is 6.
    TObjectID id = LastID + 1;
    while (inUse(id))
        ++id;
    LastID = id;
    return id;
}

// ---- list transfer

void SplitString(const QString &Text, QChar Delimiter, QStringList &List)
{
    // Empty parts are kept because fields go by position: "7", tab, tab, "x" gives three parts
    // with the middle one empty.
    List = Text.split(Delimiter, Qt::KeepEmptyParts);
}

void ExportPDList(TPDList *SourceList, TDMSession *ProgressSession, TDMSession *TargetSession,
                  const TExportPrepareProc &PrepareProc, const TExportFinishProc &FinishProc,
                  const QMetaObject *PDClass, const QString &FileName, bool AsNew)
{
    if (PrepareProc)
        PrepareProc();
    {
        ProgressAside progress(ProgressSession);
        try {
            TargetSession->CheckTransaction();
            const int count = SourceList->Count();
            for (int i = 0; i < count; ++i) {
                progress.step(QStringLiteral("Экспорт"), i + 1, percentOf(i + 1, count));
                // Each copy lives for one turn only, so a long list does not pile up in memory.
                std::unique_ptr<TPDObject> o(TPDObject::Create(PDClass, TargetSession));
                o->CopyFrom(SourceList->Items(i), true, AsNew);
                o->Save();
            }
            // Inside the try block, so a failing commit is rolled back as well.
            TargetSession->Commit();
        } catch (...) {
            // The target transaction is not left open behind a failed export.
            rollbackQuietly(TargetSession);
            throw;
        }
    }
    // Reached only after a successful commit, with the session's progress event already back in
    // place.
    if (FinishProc)
        FinishProc(FileName);
}

void ImportPDListFromDatabase(TDMSession *MainSession, TDMSession *ExchangeSession, const QString &FileName,
                              const QString &UserName, const TImportPrepareFn &PrepareFn,
                              const QMetaObject *PDClass, const QMetaObject *ListClass, bool AsNew)
{
    if (FileName.isEmpty())
        return;
    ExchangeSession->Disconnect();
    ExchangeSession->UserName = UserName;
    // A refusal by PrepareFn ends the import without an error, before anything is connected or
    // copied.
    if (PrepareFn && !PrepareFn(FileName))
        return;
    try {
        ExchangeSession->Connect();
    } catch (...) {
        throw EVeltraError(QStringLiteral("Ошибка при подключении к базе данных в файле %1").arg(FileName));
    }
    try {
        std::unique_ptr<TPDList> source(TPDList::CreateAll(ListClass, ExchangeSession, PDClass));
        // The event comes back also when the import fails.
        ProgressAside progress(MainSession);
        const int count = source->Count();
        for (int i = 0; i < count; ++i) {
            std::unique_ptr<TPDObject> o(TPDObject::Create(PDClass, MainSession));
            o->CopyFrom(source->Items(i), true, AsNew);
            o->Save();
            progress.step(QStringLiteral("Импорт"), i + 1, percentOf(i + 1, count));
        }
    } catch (const EIgnoreExportError &e) {
        rollbackQuietly(MainSession);
        throw EVeltraError(e.message());
    } catch (...) {
        rollbackQuietly(MainSession);
        throw EVeltraError(QStringLiteral("Ошибка импорта."));
    }
    MainSession->Commit();
}
