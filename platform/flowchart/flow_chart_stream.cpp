// The scheme's own stream. Layout (big-endian):
//   "VFLC", quint16 version, quint32 payload length, quint32 CRC-32 of the
//   payload, payload.
// The payload holds the chart colour, the objects, the connections (their
// ends as object numbers) and the unions. Readers refuse what they cannot
// vouch for: another signature, a newer version, a wrong length or checksum,
// values out of range, or bytes left over.
#include "flow_chart.h"
#include "veltra_error.h"
#include <QDataStream>
#include <QFile>
#include <QHash>
#include <array>
#include <memory>

namespace {
// Written big-endian, the highest byte goes first, so the stream opens with 0x56, the letter V,
// and the four letters read in order in the file.
constexpr quint32 kMagic = 0x56464C43; // "VFLC"
constexpr quint16 kVersion = 1;
// Signature 4, version 2, length 4 and checksum 4 make 14 bytes. It must match what SaveToStream
// puts into its head, because the loader cuts the payload off at this offset.
constexpr int kHeaderSize = 4 + 2 + 4 + 4;

QString damagedText()
{
    return QStringLiteral("Схема повреждена или записана в другом формате.");
}

quint32 crc32(const QByteArray &data)
{
    return FlowChartChecksum(data);
}
} // namespace

// Table-driven CRC-32, one byte per step. The register starts with all bits set and is inverted at
// the end, so empty data gives 0. Changing any constant here makes the streams already saved fail
// their check.
quint32 FlowChartChecksum(const QByteArray &data)
{
    // Built once, on the first call. Each entry is the index pushed through eight shifts: 128 is
    // shifted down to 1 in seven steps, and the eighth turns it into 0xEDB88320.
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    quint32 c = 0xFFFFFFFFu;
    for (char ch : data)
        c = table[(c ^ static_cast<quint8>(ch)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

namespace {

// Field order is the whole format, as nothing in the payload is tagged. Only plain integers pass
// through QDataStream, so its own version setting has no influence on the bytes.
class Writer
{
public:
    explicit Writer(QByteArray *buf) : s(buf, QIODevice::WriteOnly) { s.setByteOrder(QDataStream::BigEndian); }
    void i32(qint32 v) { s << v; }
    void u32(quint32 v) { s << v; }
    void i8(qint8 v) { s << v; }
    // Stores 8 bits each of alpha, red, green and blue; a colour given with finer precision comes
    // back rounded.
    void color(const QColor &c) { s << quint32(c.rgba()); }
    // The length counts UTF-16 units, not bytes or characters, and each unit takes two bytes: "Ab"
    // is written as 4 + 4 = 8 bytes.
    void str(const QString &v)
    {
        s << quint32(v.size());
        for (QChar ch : v)
            s << quint16(ch.unicode());
    }
    void font(const QFont &f) { str(f.toString()); }

private:
    QDataStream s;
};

// Every read checks what is left, so a cut or forged count never reads past
// the end or allocates beyond the stream's size.
class Reader
{
public:
    // Keeps a reference, not a copy, so the byte array must outlive the reader.
    explicit Reader(const QByteArray &buf) : data(buf) {}
    void need(qint64 n) const
    {
        // The sum is done in 64 bits, so a count near the top of quint32 cannot wrap round and
        // pass. Ending exactly at the last byte is allowed.
        if (n < 0 || pos + n > data.size())
            throw EVeltraError(damagedText());
    }
    quint32 u32()
    {
        need(4);
        const auto *p = reinterpret_cast<const uchar *>(data.constData() + pos);
        pos += 4;
        return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
    }
    qint32 i32() { return qint32(u32()); }
    qint8 i8()
    {
        need(1);
        return qint8(data[pos++]);
    }
    quint16 u16()
    {
        need(2);
        const auto *p = reinterpret_cast<const uchar *>(data.constData() + pos);
        pos += 2;
        return quint16(p[0] << 8 | p[1]);
    }
    QColor color() { return QColor::fromRgba(u32()); }
    QString str()
    {
        const quint32 n = u32();
        // Checked before the string is allocated: a length of 1000 with 100 bytes left asks for
        // 2000 and throws here.
        need(qint64(n) * 2);
        QString v(qsizetype(n), Qt::Uninitialized);
        for (quint32 i = 0; i < n; ++i)
            v[qsizetype(i)] = QChar(u16());
        return v;
    }
    QFont font()
    {
        QFont f;
        if (!f.fromString(str()))
            throw EVeltraError(damagedText());
        return f;
    }
    // A count of records of at least minSize bytes each.
    quint32 count(int minSize)
    {
        // The test is only a lower bound that keeps the list built from n in proportion to the
        // data. Strings and points inside a record are checked again as they are read.
        const quint32 n = u32();
        need(qint64(n) * minSize);
        return n;
    }
    bool atEnd() const { return pos == data.size(); }

private:
    const QByteArray &data;
    qint64 pos = 0;
};

// Both bounds are allowed. The value is returned so that a check can sit inside an assignment; a
// byte of 0xFF read by i8 arrives as -1 and fails any range that starts at 0.
int ranged(int v, int lo, int hi)
{
    if (v < lo || v > hi)
        throw EVeltraError(damagedText());
    return v;
}

// Plain copy of one stored object. No graphics item is created until the whole payload has passed
// its checks.
struct ObjectRec {
    QRect rect;
    int shapeType, shapeWidth, horzText, vertText, horzImage, vertImage, imageIndex, tag;
    QColor shapeColor, bkColor;
    bool transparent;
    QString text, customData;
    QFont font;
};

// The ends are positions in the object list, with -1 for an end that has no object.
struct ConnectionRec {
    int source, sourcePoint, destination, destinationPoint, style, tag;
    QColor color;
    TFcArrow arrowSource, arrowDest;
    QString text;
    QFont font;
    QList<QPoint> points;
};

void writeArrow(Writer &w, const TFcArrow &a)
{
    w.i8(qint8(a.ArrowType));
    w.i32(a.Width);
    w.i32(a.Height);
    w.color(a.Color);
}

// Mirrors writeArrow field by field, 13 bytes in all; a change to one needs the same change in the
// other and in kMinConnection.
TFcArrow readArrow(Reader &r)
{
    TFcArrow a;
    a.ArrowType = ranged(r.i8(), fcaNone, fcaRect);
    a.Width = ranged(r.i32(), 0, 10000);
    a.Height = ranged(r.i32(), 0, 10000);
    a.Color = r.color();
    return a;
}

// Sizes of the smallest records, for the sanity of counts.
constexpr int kMinObject = 4 * 4 + 4 * 2 + 4 + 4 + 1 + 4 + 4 + 4 + 4 * 3;
// Ends 16, colour 4, style 1, two arrows 26, then 4 each for tag, text length, font length and
// point count: 63 bytes with empty strings and no points.
constexpr int kMinConnection = 4 * 4 + 4 + 1 + 2 * (1 + 12) + 4 * 2 + 4 + 4;
} // namespace

// Writes fields in exactly the order LoadFromStream reads them. A field added here must be added
// there at the same place, with a new version number, since older streams will not contain it.
QByteArray TFlowChart::SaveToStream() const
{
    QByteArray payload;
    {
        Writer w(&payload);
        w.color(m_color);
        w.u32(quint32(m_objects.size()));
        // Turns object pointers into list positions for the connections and unions below. A lookup
        // that misses gives 0, the first object, so every end and union child has to be in
        // m_objects.
        QHash<const TFlowChartObject *, int> index;
        for (int i = 0; i < m_objects.size(); ++i) {
            const TFlowChartObject *o = m_objects[i];
            index.insert(o, i);
            w.i32(o->m_rect.x());
            w.i32(o->m_rect.y());
            w.i32(o->m_rect.width());
            w.i32(o->m_rect.height());
            w.i8(qint8(o->m_shapeType));
            w.i32(o->m_shapeWidth);
            w.color(o->m_shapeColor);
            w.color(o->m_bkColor);
            w.i8(o->m_transparent ? 1 : 0);
            w.i8(qint8(o->m_horzTextPos));
            w.i8(qint8(o->m_vertTextPos));
            w.i8(qint8(o->m_horzImagePos));
            w.i8(qint8(o->m_vertImagePos));
            w.i32(o->m_imageIndex);
            w.i32(o->m_tag);
            w.str(o->m_text);
            w.font(o->m_font);
            w.str(o->m_customData);
        }
        w.u32(quint32(m_connections.size()));
        for (const TFlowChartConnection *c : m_connections) {
            // The point number is written even for a free end, so the record keeps a fixed shape.
            w.i32(c->m_source ? index.value(c->m_source) : -1);
            w.i32(c->m_sourcePoint);
            w.i32(c->m_destination ? index.value(c->m_destination) : -1);
            w.i32(c->m_destinationPoint);
            w.color(c->m_color);
            w.i8(qint8(c->m_style));
            writeArrow(w, c->m_arrowSource);
            writeArrow(w, c->m_arrowDest);
            w.i32(c->m_tag);
            w.str(c->m_text);
            w.font(c->m_font);
            w.u32(quint32(c->m_points.size()));
            for (const QPoint &p : c->m_points) {
                w.i32(p.x());
                w.i32(p.y());
            }
        }
        const QList<TFlowChartObject *> unions = Unions();
        w.u32(quint32(unions.size()));
        for (const TFlowChartObject *u : unions) {
            w.i32(index.value(u));
            w.u32(quint32(u->m_unionChildren.size()));
            for (const TFlowChartObject *child : u->m_unionChildren)
                w.i32(index.value(child));
        }
    }
    QByteArray out;
    {
        QDataStream head(&out, QIODevice::WriteOnly);
        head.setByteOrder(QDataStream::BigEndian);
        // The head comes last because it needs the finished payload's length and checksum.
        head << kMagic << kVersion << quint32(payload.size()) << crc32(payload);
    }
    out.append(payload);
    return out;
}

void TFlowChart::LoadFromStream(const QByteArray &data)
{
    if (data.size() < kHeaderSize)
        throw EVeltraError(damagedText());
    Reader head(data);
    if (head.u32() != kMagic)
        throw EVeltraError(damagedText());
    const quint16 version = head.u16();
    // A newer version gets its own message and is tested before the length and checksum, so the
    // user learns the real reason. Version 0 falls through to the damaged text.
    if (version > kVersion)
        throw EVeltraError(QStringLiteral("Схема записана более новой версией программы и не может быть прочитана."));
    if (version != kVersion)
        throw EVeltraError(damagedText());
    const quint32 size = head.u32();
    const quint32 crc = head.u32();
    // The length must match exactly: 114 bytes of data must announce 100. Both a cut stream and
    // one with extra bytes are refused.
    if (qint64(size) != data.size() - kHeaderSize)
        throw EVeltraError(damagedText());
    const QByteArray payload = data.mid(kHeaderSize);
    if (crc32(payload) != crc)
        throw EVeltraError(damagedText());

    // Read everything before touching the scheme, so a refusal leaves it whole.
    Reader r(payload);
    const QColor color = r.color();
    QList<ObjectRec> objects(r.count(kMinObject));
    for (ObjectRec &o : objects) {
        const int x = r.i32(), y = r.i32(), w = ranged(r.i32(), 0, 1 << 24), h = ranged(r.i32(), 0, 1 << 24);
        o.rect = QRect(x, y, w, h);
        o.shapeType = ranged(r.i8(), fcsNone, fcsHexagon);
        o.shapeWidth = ranged(r.i32(), 0, 1000);
        o.shapeColor = r.color();
        o.bkColor = r.color();
        o.transparent = ranged(r.i8(), 0, 1) == 1;
        o.horzText = ranged(r.i8(), 0, 2);
        o.vertText = ranged(r.i8(), 0, 2);
        o.horzImage = ranged(r.i8(), 0, 2);
        o.vertImage = ranged(r.i8(), 0, 2);
        o.imageIndex = ranged(r.i32(), -1, 1 << 20);
        o.tag = r.i32();
        o.text = r.str();
        o.font = r.font();
        o.customData = r.str();
    }
    const int objectCount = int(objects.size());
    QList<ConnectionRec> connections(r.count(kMinConnection));
    for (ConnectionRec &c : connections) {
        // With no objects the range is -1 to -1, so only free ends pass.
        c.source = ranged(r.i32(), -1, objectCount - 1);
        c.sourcePoint = ranged(r.i32(), 0, kFcLinkedPoints - 1);
        c.destination = ranged(r.i32(), -1, objectCount - 1);
        c.destinationPoint = ranged(r.i32(), 0, kFcLinkedPoints - 1);
        c.color = r.color();
        c.style = ranged(r.i8(), fclStraight, fclRectV);
        c.arrowSource = readArrow(r);
        c.arrowDest = readArrow(r);
        c.tag = r.i32();
        c.text = r.str();
        c.font = r.font();
        c.points.resize(r.count(8));
        for (QPoint &p : c.points) {
            // Read into a variable first, because C++ does not fix the order in which two
            // arguments of one call are evaluated, and x and y could be swapped.
            const int x = r.i32();
            p = QPoint(x, r.i32());
        }
    }
    QList<QPair<int, QList<int>>> unions(r.count(8));
    QList<bool> isUnion(objectCount, false);
    for (auto &u : unions) {
        // With no objects the range is 0 to -1, so any union is refused before isUnion is indexed.
        u.first = ranged(r.i32(), 0, objectCount - 1);
        if (isUnion[u.first])
            throw EVeltraError(damagedText());
        isUnion[u.first] = true;
        const quint32 n = r.count(4);
        // An object counts as a union only while it has children, so an empty one cannot be
        // represented.
        if (n == 0)
            throw EVeltraError(damagedText());
        for (quint32 i = 0; i < n; ++i) {
            const int child = ranged(r.i32(), 0, objectCount - 1);
            if (child == u.first || u.second.contains(child))
                throw EVeltraError(damagedText());
            u.second.append(child);
        }
    }
    if (!r.atEnd())
        throw EVeltraError(damagedText());

    // The last check of the data is behind us. From here fields are set directly instead of
    // through setters, and the flag covers the whole rebuild.
    m_loading = true;
    Clear();
    m_color = color;
    m_objects.reserve(objectCount);
    for (const ObjectRec &rec : std::as_const(objects)) {
        auto *o = new TFlowChartObject(this);
        o->m_rect = rec.rect;
        o->m_shapeType = rec.shapeType;
        o->m_shapeWidth = rec.shapeWidth;
        o->m_shapeColor = rec.shapeColor;
        o->m_bkColor = rec.bkColor;
        o->m_transparent = rec.transparent;
        o->m_horzTextPos = rec.horzText;
        o->m_vertTextPos = rec.vertText;
        o->m_horzImagePos = rec.horzImage;
        o->m_vertImagePos = rec.vertImage;
        o->m_imageIndex = rec.imageIndex;
        o->m_tag = rec.tag;
        o->m_text = rec.text;
        o->m_font = rec.font;
        o->m_customData = rec.customData;
        // Taken before the append, so the depth equals the object's position and drawing order
        // follows list order.
        o->setZValue(m_objects.size());
        m_objects.append(o);
        m_scene->addItem(o);
    }
    m_connections.reserve(connections.size());
    for (const ConnectionRec &rec : std::as_const(connections)) {
        auto *c = new TFlowChartConnection(this);
        c->m_color = rec.color;
        c->m_style = rec.style;
        c->m_arrowSource = rec.arrowSource;
        c->m_arrowDest = rec.arrowDest;
        c->m_tag = rec.tag;
        c->m_text = rec.text;
        c->m_font = rec.font;
        c->m_points = rec.points;
        // Needs the complete object list, with positions counted from zero as in the stream.
        c->m_source = rec.source >= 0 ? m_objects[rec.source] : nullptr;
        c->m_sourcePoint = rec.sourcePoint;
        c->m_destination = rec.destination >= 0 ? m_objects[rec.destination] : nullptr;
        c->m_destinationPoint = rec.destinationPoint;
        if (c->m_source)
            c->m_source->m_connections.append(c);
        // A connection from an object to itself is listed there once, not twice. The objects'
        // connection lists are not stored; they are rebuilt in the order of the connections.
        if (c->m_destination && c->m_destination != c->m_source)
            c->m_destination->m_connections.append(c);
        // Called once ends, points, style and arrows are in place, as the path and bounds are not
        // part of the stream.
        c->UpdateGeometry();
        m_connections.append(c);
        c->setZValue(kFcConnectionZ + m_connections.size());
        m_scene->addItem(c);
    }
    // Runs after all objects exist, since a union may name a child that comes later in the list.
    // Children keep their stored order.
    for (const auto &u : std::as_const(unions))
        for (int child : u.second)
            if (!m_objects[u.first]->m_unionChildren.contains(m_objects[child]))
                m_objects[u.first]->m_unionChildren.append(m_objects[child]);
    m_loading = false;
    viewport()->update();
    NotifyChange();
}

void TFlowChart::SaveToFile(const QString &fileName) const
{
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly) || f.write(SaveToStream()) < 0)
        throw EVeltraError(QStringLiteral("Не удалось записать файл «%1».").arg(fileName));
}

// Failure to open throws before the scheme is touched, and the stream's own checks raise the same
// exception type, so callers need to catch only one.
void TFlowChart::LoadFromFile(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EVeltraError(QStringLiteral("Не удалось открыть файл «%1».").arg(fileName));
    LoadFromStream(f.readAll());
}
