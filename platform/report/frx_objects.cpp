/*
 * Implements the template's object tree and the text access to its properties. Pages, bands and
 * views are QObjects held together by parent and child links, so the lists of bands and views are
 * gathered from the children on each call and not stored. Views are created by class name from a
 * table of meta-objects. Properties are listed and set through Qt's meta-object system, with
 * valueToText and textToValue as the two directions of the conversion.
 */
#include "frx_objects.h"
#include <algorithm>

// Looks at direct children only. The cast drops helper objects such as the TQRcodeParams of a QR
// code, which is a child but not a component.
QList<TfrxComponent *> TfrxComponent::components() const
{
    QList<TfrxComponent *> r;
    for (QObject *o : children())
        if (auto *c = qobject_cast<TfrxComponent *>(o))
            r << c;
    return r;
}

// The parameters object is a child of the view and is deleted with it.
TfrxQRcode::TfrxQRcode(QObject *parent) : TfrxView(parent), m_params(new TQRcodeParams(this))
{
    m_width = m_height = 100;
}

namespace {
struct BandTypeName
{
    TfrxBandType type;
    const char *name;
};
// Serves both directions of the name lookup, so a new band type needs a row here; without one its
// name is empty and cannot be read back.
constexpr BandTypeName kBandTypes[] = {
    {TfrxBandType::ReportTitle, "ReportTitle"},   {TfrxBandType::ReportSummary, "ReportSummary"},
    {TfrxBandType::PageHeader, "PageHeader"},     {TfrxBandType::PageFooter, "PageFooter"},
    {TfrxBandType::ColumnHeader, "ColumnHeader"}, {TfrxBandType::ColumnFooter, "ColumnFooter"},
    {TfrxBandType::Header, "Header"},             {TfrxBandType::Footer, "Footer"},
    {TfrxBandType::MasterData, "MasterData"},     {TfrxBandType::DetailData, "DetailData"},
    {TfrxBandType::SubdetailData, "SubdetailData"}, {TfrxBandType::GroupHeader, "GroupHeader"},
    {TfrxBandType::GroupFooter, "GroupFooter"},   {TfrxBandType::Child, "Child"},
};
} // namespace

QString frxBandTypeName(TfrxBandType t)
{
    for (const auto &b : kBandTypes)
        if (b.type == t)
            return QString::fromLatin1(b.name);
    return QString();
}

// On an unknown name t keeps its value. setBandTypeName relies on this: it passes the member
// itself, and the band keeps its type.
bool frxBandTypeFromName(const QString &name, TfrxBandType &t)
{
    for (const auto &b : kBandTypes)
        if (name.compare(QLatin1String(b.name), Qt::CaseInsensitive) == 0) {
            t = b.type;
            return true;
        }
    return false;
}

void TfrxBand::setBandTypeName(const QString &n)
{
    frxBandTypeFromName(n, m_type);
}

bool TfrxBand::isData() const
{
    return dataLevel() > 0;
}

int TfrxBand::dataLevel() const
{
    switch (m_type) {
    case TfrxBandType::MasterData: return 1;
    case TfrxBandType::DetailData: return 2;
    case TfrxBandType::SubdetailData: return 3;
    default: return 0;
    }
}

QList<TfrxView *> TfrxBand::views() const
{
    QList<TfrxView *> r;
    for (QObject *o : children())
        if (auto *v = qobject_cast<TfrxView *>(o))
            r << v;
    return r;
}

QList<TfrxBand *> TfrxReportPage::bands() const
{
    QList<TfrxBand *> r;
    for (QObject *o : children())
        if (auto *b = qobject_cast<TfrxBand *>(o))
            r << b;
    // The stable sort keeps bands with the same Top in child order, so their sequence does not
    // vary between calls.
    std::stable_sort(r.begin(), r.end(), [](const TfrxBand *a, const TfrxBand *b) { return a->m_top < b->m_top; });
    return r;
}

TfrxBand *TfrxReportPage::addBand(TfrxBandType type, const QString &name, double height)
{
    // Finds the place below the lowest band, with a gap of 4 units: after a band at 0 with height
    // 20 the next starts at 24, and the first band of a page starts at 0. This has to run before
    // the new band is created, or the band would count itself.
    double top = 0;
    for (const TfrxBand *b : bands())
        top = qMax(top, b->m_top + b->m_height + 4);
    auto *band = new TfrxBand(this);
    band->setType(type);
    band->setName(name);
    band->m_top = top;
    band->m_height = height;
    band->m_width = contentWidth();
    return band;
}

namespace {
// The order is the one frxViewClassNames returns. A class listed here must derive from TfrxView
// and have an invokable constructor taking a QObject parent, or frxCreateView returns null for it.
const QMetaObject *const kViewClasses[] = {
    &TfrxMemoView::staticMetaObject,  &TfrxPictureView::staticMetaObject, &TfrxLineView::staticMetaObject,
    &TfrxShapeView::staticMetaObject, &TfrxBarCodeView::staticMetaObject, &TfrxQRcode::staticMetaObject,
};
} // namespace

TfrxView *frxCreateView(const QString &className, QObject *parent)
{
    for (const QMetaObject *mo : kViewClasses)
        if (className.compare(QLatin1String(mo->className()), Qt::CaseInsensitive) == 0) {
            QObject *o = mo->newInstance(Q_ARG(QObject *, parent));
            return qobject_cast<TfrxView *>(o);
        }
    return nullptr;
}

QStringList frxViewClassNames()
{
    QStringList r;
    for (const QMetaObject *mo : kViewClasses)
        r << QString::fromLatin1(mo->className());
    return r;
}

TfrxComponent *frxFindComponent(QObject *root, const QString &name)
{
    if (!root || name.isEmpty())
        return nullptr;
    // The search goes through all levels below root but does not test root itself. If names
    // repeat, the first match wins.
    const auto all = root->findChildren<TfrxComponent *>();
    for (TfrxComponent *c : all)
        if (c->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return nullptr;
}

namespace {

// Numbers are written with a decimal point and up to 12 significant digits, which hides binary
// noise: 0.1 + 0.2 gives "0.3". An opaque colour becomes #rrggbb, others #aarrggbb, and an invalid
// one an empty text that textToValue turns back into an invalid colour.
QString valueToText(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double: return QString::number(v.toDouble(), 'g', 12);
    case QMetaType::QColor: {
        const QColor c = v.value<QColor>();
        if (!c.isValid())
            return QString();
        return c.name(c.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb);
    }
    case QMetaType::QByteArray: return QString::fromLatin1(v.toByteArray().toBase64());
    default: return v.toString();
    }
}

bool textToValue(const QString &text, int type, QVariant &out)
{
    bool ok = true;
    switch (type) {
    case QMetaType::Bool: {
        // An empty text counts as false; words other than true, false, 1 and 0 are refused.
        const QString t = text.trimmed().toLower();
        if (t == QLatin1String("true") || t == QLatin1String("1"))
            out = true;
        else if (t == QLatin1String("false") || t == QLatin1String("0") || t.isEmpty())
            out = false;
        else
            ok = false;
        break;
    }
    case QMetaType::Int: out = text.trimmed().toInt(&ok); break;
    // Accepts a decimal comma as well, so "2,5" and "2.5" both give 2.5.
    case QMetaType::Double: out = QString(text.trimmed()).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok); break;
    case QMetaType::QColor: {
        QColor c;
        // An empty text is a valid entry that yields an invalid colour, which is how a transparent
        // fill is stored.
        if (!text.trimmed().isEmpty()) {
            c = QColor::fromString(text.trimmed());
            ok = c.isValid();
        }
        out = c;
        break;
    }
    case QMetaType::QByteArray: out = QByteArray::fromBase64(text.toLatin1()); break;
    default: out = text; break;
    }
    return ok;
}

void collect(const QObject *object, const QString &prefix, QList<TfrxPropertyText> &out)
{
    const QMetaObject *mo = object->metaObject();
    for (int i = 1; i < mo->propertyCount(); ++i) { // 0 is objectName
        const QMetaProperty p = mo->property(i);
        const QVariant v = p.read(object);
        // A nested object is not listed itself; its properties follow under a dotted prefix, and a
        // null pointer adds nothing.
        if (p.metaType().flags() & QMetaType::PointerToQObject) {
            if (const QObject *sub = v.value<QObject *>())
                collect(sub, prefix + QLatin1String(p.name()) + QLatin1Char('.'), out);
            continue;
        }
        out << TfrxPropertyText{prefix + QLatin1String(p.name()), valueToText(v), p.metaType().id()};
    }
}

} // namespace

QList<TfrxPropertyText> frxProperties(const QObject *object)
{
    QList<TfrxPropertyText> r;
    if (object)
        collect(object, QString(), r);
    return r;
}

namespace {

// The object and the property a name reaches ("CodeParams.Margin" goes
// through the nested object); false when there is none.
bool findProperty(const QObject *object, const QString &name, QObject *&owner, QMetaProperty &property)
{
    if (!object)
        return false;
    const int dot = name.indexOf(QLatin1Char('.'));
    const QMetaObject *mo = object->metaObject();
    const int idx = mo->indexOfProperty((dot < 0 ? name : name.left(dot)).toLatin1().constData());
    // Covers both -1 for an unknown name and 0 for objectName, which stays out of reach here just
    // as collect leaves it out.
    if (idx <= 0)
        return false;
    const QMetaProperty p = mo->property(idx);
    if (dot < 0) {
        owner = const_cast<QObject *>(object);
        property = p;
        return true;
    }
    if (!(p.metaType().flags() & QMetaType::PointerToQObject))
        return false;
    // For "CodeParams.Margin" the first call resolves CodeParams, and this one looks up Margin in
    // the object it points to. A null pointer is caught by the check at the top.
    return findProperty(p.read(object).value<QObject *>(), name.mid(dot + 1), owner, property);
}

} // namespace

bool frxSetProperty(QObject *object, const QString &name, const QString &text)
{
    QObject *owner = nullptr;
    QMetaProperty p;
    // The text is converted to the property's own type before anything is written, so a text that
    // does not fit leaves the old value. CodeParams itself has no setter and is refused here,
    // while its Margin can be set.
    if (!findProperty(object, name, owner, p) || !p.isWritable())
        return false;
    QVariant v;
    if (!textToValue(text, p.metaType().id(), v))
        return false;
    return p.write(owner, v);
}

bool frxHasProperty(const QObject *object, const QString &name)
{
    QObject *owner = nullptr;
    QMetaProperty p;
    return findProperty(object, name, owner, p);
}
