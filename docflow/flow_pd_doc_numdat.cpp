#include "flow_pd_doc_numdat.h"
#include "conventions.h"
#include "fw_dm_object.h"
#include "sprstd_pd_currency.h"

namespace {
[[noreturn]] void abstractCall(const QObject *Obj, const char *Operation)
{
    throw EVeltraError(QStringLiteral("%1.%2: abstract operation called")
                           .arg(QLatin1String(Obj->metaObject()->className()), QLatin1String(Operation)));
}
} // namespace

// ---- TpdFlowLineDatNum

const QMetaObject *TpdFlowLineDatNum::GetDocClass() const { abstractCall(this, "GetDocClass"); }

TpdFlowDocDatNum *TpdFlowLineDatNum::owningDoc() const
{
    TFWObject *list = Parent();
    if (!list || !qobject_cast<TPDList *>(list))
        return nullptr;
    auto *doc = qobject_cast<TpdFlowDocDatNum *>(list->Parent());
    return doc && InheritsClass(doc->metaObject(), GetDocClass()) ? doc : nullptr;
}

qint64 TpdFlowLineDatNum::DocId()
{
    if (TpdFlowDocDatNum *doc = owningDoc())
        SetDocId(doc->GetID());
    else if (m_doc.Get())
        SetDocId(m_doc.Get()->GetID());
    return m_docID;
}

TpdFlowDocDatNum *TpdFlowLineDatNum::Doc()
{
    if (TpdFlowDocDatNum *doc = owningDoc())
        return doc;
    TPDObject *cache = m_doc.Get();
    GetLinkedObjectImpl(GetDocClass(), cache, m_docID);
    m_doc.Ptr() = static_cast<TpdFlowDocDatNum *>(cache);
    return m_doc.Get();
}

bool TpdFlowLineDatNum::SetSumRounded(double &Field, TpdCurrency *Currency, double Value)
{
    if (!SetFloatField(Field, Value))
        return false;
    if (IsIdle() && Currency)
        Field = Currency->Round(Field);
    return true;
}

void TpdFlowLineDatNum::CopyChildren(TPDObject *Source, const QMetaObject *TypeInfo, bool SkipLists, bool AsNew)
{
    // The document holding the line is being copied itself: its lines must
    // not copy it again.
    TpdFlowDocDatNum *doc = owningDoc();
    const bool skipped = doc && doc->SkipCopy;
    if (doc)
        doc->SkipCopy = true;
    try {
        TPDObject::CopyChildren(Source, TypeInfo, SkipLists, AsNew);
    } catch (...) {
        if (doc)
            doc->SkipCopy = skipped;
        throw;
    }
    if (doc)
        doc->SkipCopy = skipped;
}

TpdFlowLineDatNumList *TpdFlowLineDatNumList::CreateByDocID(TFWObject *AOwner, const QMetaObject *LineClass,
                                                            TObjectID DocID)
{
    return TPDListCreate<TpdFlowLineDatNumList>::Opened<IDMFlowLine>(
        AOwner, "IDMFlowLine", [&](IDMFlowLine *q) { q->OpenByDocID(DocID); }, LineClass);
}

// ---- TpdFlowDocDatNum

const QMetaObject *TpdFlowDocDatNum::GetLineClass() const { abstractCall(this, "GetLineClass"); }

TpdFlowLineDatNumList *TpdFlowDocDatNum::Lines()
{
    if (!m_lines) {
        const QMetaObject *lineClass = GetLineClass();
        // A new document has no lines to read.
        m_lines = HasID() ? TpdFlowLineDatNumList::CreateByDocID(this, lineClass, GetID())
                          : static_cast<TpdFlowLineDatNumList *>(
                                TPDList::CreateFor(&TpdFlowLineDatNumList::staticMetaObject, this, lineClass, nullptr));
        AfterLoadLines();
    }
    return m_lines;
}

void TpdFlowDocDatNum::FreeLines()
{
    delete m_lines;
    m_lines = nullptr;
}

void TpdFlowDocDatNum::SetNum(double Value)
{
    if (SetFloatField(m_num, Value) && IsIdle())
        SetNumStr(FloatToStr(m_num));
}

QString TpdFlowDocDatNum::GetDocCaption()
{
    if (!HasID() || !IsIdle())
        return QString();
    return QStringLiteral("№ ") + FloatToStr(m_num) + QStringLiteral(" от ") + dt::dateToStr(m_dat);
}

void TpdFlowDocDatNum::Load(TObjectID ID)
{
    TpdFlowDoc::Load(ID);
    FreeLines();
}

namespace {
// Whether saving Doc's children may write rows: empty lists and reference
// objects left as they were read write none, so they need no row of Doc first.
bool childrenWrite(const TPDObject *Doc)
{
    for (TFWObject *c : Doc->ChildList()) {
        if (auto *l = qobject_cast<TPDList *>(c)) {
            if (l->Count() > 0 || l->DeletedCount() > 0)
                return true;
        } else if (auto *o = qobject_cast<TPDObject *>(c);
                   o && (o->GetModified() || (!o->HasID() && !o->Linked()))) {
            return true;
        }
    }
    return false;
}
} // namespace

void TpdFlowDocDatNum::Save()
{
    // A new document is written first only when its lines (or other
    // children) are to refer to its row; else the one save writes it.
    if (!GetModified() || HasID() || !childrenWrite(this)) {
        TpdFlowDoc::Save();
        return;
    }
    QList<TPDObject *> newLines;
    if (m_lines)
        for (int i = 0; i < m_lines->Count(); ++i)
            if (!m_lines->Items(i)->HasID())
                newLines << m_lines->Items(i);
    DMObject()->Save(this, false);
    try {
        // The row just written holds every column: the children follow, and
        // the document is written again only when saving them changed it.
        // The new lines take its identifier first, which marks it changed.
        for (TPDObject *line : std::as_const(newLines))
            static_cast<TpdFlowLineDatNum *>(line)->DocId();
        SetModified(false);
        SaveChildren();
        TpdFlowDoc::Save();
    } catch (...) {
        // The rows go with the caller's rollback: the document and its new
        // lines are new again, so that their next save writes them.
        for (TPDObject *line : std::as_const(newLines)) {
            line->DMObjectInstance()->SetID(line, 0);
            line->SetModified(true);
        }
        DMObjectInstance()->SetID(this, 0);
        TFWObject::SetModified(true);
        throw;
    }
}

void TpdFlowDocDatNum::Delete()
{
    if (DeleteLinesWithDoc() && HasID()) {
        TpdFlowLineDatNumList *lines = Lines();
        lines->Clear();
        lines->Save();
    }
    TpdFlowDoc::Delete();
}

TpdFlowDocDatNumList *TpdFlowDocDatNumList::CreateInPeriod(TFWObject *AOwner, const QString &Condition,
                                                           const QMetaObject *DocClass)
{
    return TPDListCreate<TpdFlowDocDatNumList>::Opened<IDMFlowDocDatNum>(
        AOwner, "IDMFlowDocDatNum", [&](IDMFlowDocDatNum *q) { q->OpenInPeriod(Condition); }, DocClass);
}
