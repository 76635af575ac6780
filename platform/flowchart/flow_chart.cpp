/*
 * Shows and edits a scheme of objects joined by connection lines, as items of a QGraphicsScene.
 * The chart owns both kinds in two lists, the object list giving the stacking order, and keeps the
 * selected items in two more. An object knows its attached connections, so moving it makes them
 * rebuild their cached path and bounds. Edits reach NotifyChange, which refits the scene rectangle
 * and emits Changed, but stays quiet while m_loading is set or a drag runs, so that compound
 * operations report once. Connections must be destroyed before the objects they join, because
 * their destructors write to those objects.
 */
#include "flow_chart.h"
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPathStroker>
#include <QScrollBar>
#include <QStyleOptionGraphicsItem>
#include <QVBoxLayout>
#include <cmath>

namespace {

qreal distance(const QPointF &a, const QPointF &b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

// One picker shared by all charts of the process. It is returned by reference so that
// SetUnionPicker can assign to it; while it is empty, ChooseUnion shows its own dialog.
TFlowChart::UnionPicker &unionPicker()
{
    static TFlowChart::UnionPicker picker;
    return picker;
}

// The 8 sizing handles of a selected object, in chart coordinates.
QList<QPointF> objectHandles(const QRectF &r)
{
    // The order is clockwise from the top left corner, corners and side middles in turn.
    const QPointF c = r.center();
    return {r.topLeft(), QPointF(c.x(), r.top()), r.topRight(), QPointF(r.right(), c.y()),
            r.bottomRight(), QPointF(c.x(), r.bottom()), r.bottomLeft(), QPointF(r.left(), c.y())};
}

void drawHandle(QPainter *p, const QPointF &at, qreal size)
{
    p->fillRect(QRectF(at.x() - size / 2, at.y() - size / 2, size, size), Qt::black);
}

// Text smaller than this many pixels on the screen is not drawn: nobody can
// read it, and drawing a thousand of them costs more than a frame.
constexpr qreal kLegibleTextPixels = 5;

// Converts the font to pixels at 96 dpi when it was set in points (pixelSize() is then -1) and
// scales that by the painter's zoom. A 9 pt font is 9 * 96 / 72 = 12 pixels: at 40% it comes to
// 4.8 and is skipped, at 50% it comes to 6 and is drawn.
bool textLegible(const QFont &font, const QPainter *p, const QStyleOptionGraphicsItem *option)
{
    const qreal pixels = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96 / 72;
    return pixels * option->levelOfDetailFromTransform(p->worldTransform()) >= kLegibleTextPixels;
}

// Screen pixels per chart unit. Callers divide pixel sizes by it, so a scale that is not positive
// is replaced by 1 to keep the division valid.
qreal viewScale(const TFlowChart *chart)
{
    const qreal s = chart->transform().m11();
    return s > 0 ? s : 1;
}
} // namespace

// ---------------------------------------------------------------------------

TFlowChartItem::TFlowChartItem(TFlowChart *chart) : m_chart(chart), m_font(chart->font()) {}

// Goes through the chart, because the flag and the chart's selection lists have to change
// together.
void TFlowChartItem::SetSelected(bool value)
{
    m_chart->Select(this, value);
}

void TFlowChartItem::SetText(const QString &value)
{
    if (m_text == value)
        return;
    // QGraphicsItem needs this call before the bounds change, or the scene's index keeps the old
    // rectangle. The same order, prepare, assign, report, holds in the other setters that can
    // alter the bounds.
    prepareGeometryChange();
    m_text = value;
    changed();
}

void TFlowChartItem::SetFont(const QFont &value)
{
    if (m_font == value)
        return;
    prepareGeometryChange();
    m_font = value;
    changed();
}

// The common end of the setters: repaints the item, then lets the chart decide whether the change
// is reported now, or held back by a load or a drag.
void TFlowChartItem::changed()
{
    update();
    m_chart->NotifyChange();
}

// ---------------------------------------------------------------------------

TFlowChartObject::TFlowChartObject(TFlowChart *chart) : TFlowChartItem(chart) {}

TFlowChartObject::~TFlowChartObject() = default;

void TFlowChartObject::SetRect(const QRect &value)
{
    if (m_rect == value)
        return;
    prepareGeometryChange();
    m_rect = value;
    // Must follow the assignment of m_rect: the connections ask LinkedPoint for their ends, and
    // that reads the new rectangle.
    for (TFlowChartConnection *con : std::as_const(m_connections))
        con->UpdateGeometry();
    changed();
}

// Makes a setter that ignores an equal value, so that setting the same thing twice emits no
// Changed. The geometry is announced in each of them although it matters just for some, such as
// the shape width, which boundingRect uses as its margin.
#define FC_SETTER(Name, member, Type)                                                                                   \
    void TFlowChartObject::Set##Name(Type value)                                                                       \
    {                                                                                                                  \
        if (member == value)                                                                                           \
            return;                                                                                                    \
        prepareGeometryChange();                                                                                       \
        member = value;                                                                                                \
        changed();                                                                                                     \
    }
FC_SETTER(ShapeType, m_shapeType, int)
FC_SETTER(ShapeWidth, m_shapeWidth, int)
FC_SETTER(ShapeColor, m_shapeColor, const QColor &)
FC_SETTER(BkColor, m_bkColor, const QColor &)
FC_SETTER(Transparent, m_transparent, bool)
FC_SETTER(HorzTextPos, m_horzTextPos, int)
FC_SETTER(VertTextPos, m_vertTextPos, int)
FC_SETTER(HorzImagePos, m_horzImagePos, int)
FC_SETTER(VertImagePos, m_vertImagePos, int)
FC_SETTER(ImageIndex, m_imageIndex, int)
FC_SETTER(CustomData, m_customData, const QString &)
#undef FC_SETTER

QPointF TFlowChartObject::LinkedPoint(int n) const
{
    // Linked points run clockwise from the bottom left corner, four to a side: 0 is the bottom
    // left corner, 2 the middle of the left side, 4 the top left corner, 8 the top right, 12 the
    // bottom right. With l = 10 and w = 100, point 5 has n / 4 = 1 and f = 0.25, so it lies on the
    // top side at x = 35.
    const qreal l = m_rect.x(), t = m_rect.y(), w = m_rect.width(), h = m_rect.height();
    // Wraps a number outside the range to a valid point. The remainder is taken twice because %
    // keeps the sign in C++: -1 gives -1 first, and adding kFcLinkedPoints turns it into the last
    // point.
    n = ((n % kFcLinkedPoints) + kFcLinkedPoints) % kFcLinkedPoints;
    const qreal f = (n % 4) / 4.0;
    switch (n / 4) {
    case 0: return {l, t + h - f * h};
    case 1: return {l + f * w, t};
    case 2: return {l + w, t + f * h};
    default: return {l + w - f * w, t + h};
    }
}

// Ignores null, the object itself and a child already present, so a child is listed at most once
// and a single removeOne is enough to take it out again. The list holds plain pointers and owns
// nothing; DeleteObject clears them through clearUnionsOf.
void TFlowChartObject::AddToUnion(TFlowChartObject *obj)
{
    if (!obj || obj == this || m_unionChildren.contains(obj))
        return;
    m_unionChildren.append(obj);
    m_chart->NotifyChange();
}

void TFlowChartObject::RemoveFromUnion(TFlowChartObject *obj)
{
    if (m_unionChildren.removeOne(obj))
        m_chart->NotifyChange();
}

void TFlowChartObject::ClearUnion()
{
    if (m_unionChildren.isEmpty())
        return;
    m_unionChildren.clear();
    m_chart->NotifyChange();
}

// Children hold no link back to their unions, so the parents are found by scanning all objects of
// the chart. The cast is needed to look up a const this in a list of non-const pointers; nothing
// is modified through it.
QList<TFlowChartObject *> TFlowChartObject::ParentUnions() const
{
    QList<TFlowChartObject *> result;
    for (TFlowChartObject *obj : m_chart->Objects())
        if (obj->m_unionChildren.contains(const_cast<TFlowChartObject *>(this)))
            result.append(obj);
    return result;
}

// Moves the object to the end of the chart's list and renumbers the z-values from the list. This
// also changes what Index() returns, for this object and for those that stood above it.
void TFlowChartObject::BringToFront()
{
    auto &list = m_chart->m_objects;
    if (list.last() == this)
        return;
    list.removeOne(this);
    list.append(this);
    m_chart->reindexObjects();
    m_chart->NotifyChange();
}

void TFlowChartObject::SendToBack()
{
    auto &list = m_chart->m_objects;
    if (list.first() == this)
        return;
    list.removeOne(this);
    list.prepend(this);
    m_chart->reindexObjects();
    m_chart->NotifyChange();
}

// Copies looks, texts, tag and rectangle, but not the connections, union children or selection,
// which belong to this object's place in its own chart. Fields are assigned directly instead of
// through the setters, so that the copy does not report a change for each field.
void TFlowChartObject::Assign(const TFlowChartObject &other)
{
    prepareGeometryChange();
    m_text = other.m_text;
    m_font = other.m_font;
    m_tag = other.m_tag;
    m_shapeType = other.m_shapeType;
    m_shapeWidth = other.m_shapeWidth;
    m_shapeColor = other.m_shapeColor;
    m_bkColor = other.m_bkColor;
    m_transparent = other.m_transparent;
    m_horzTextPos = other.m_horzTextPos;
    m_vertTextPos = other.m_vertTextPos;
    m_horzImagePos = other.m_horzImagePos;
    m_vertImagePos = other.m_vertImagePos;
    m_imageIndex = other.m_imageIndex;
    m_customData = other.m_customData;
    m_rect = QRect(); // SetRect below moves the connections
    SetRect(other.m_rect);
}

int TFlowChartObject::Index() const
{
    return m_chart->m_objects.indexOf(const_cast<TFlowChartObject *>(this));
}

// Builds the outline of a shape inside r; an unlisted type gets a plain rectangle. The polygons
// touch the sides of r, so connection ends computed from the rectangle meet the outline at some
// points and not at others: on a diamond the side middles lie on it, the corners do not.
QPainterPath TFlowChartObject::ShapePathOf(const QRectF &r, int shapeType)
{
    const qreal l = r.left(), t = r.top(), rr = r.right(), b = r.bottom();
    const QPointF c = r.center();
    QPainterPath path;
    auto polygon = [&path](std::initializer_list<QPointF> pts) {
        path.addPolygon(QPolygonF(QList<QPointF>(pts)));
        path.closeSubpath();
    };
    switch (shapeType) {
    case fcsEllipse: path.addEllipse(r); break;
    case fcsRoundRect: {
        // A quarter of the shorter side: 100 by 40 gives corners of radius 10.
        const qreal radius = std::min(r.width(), r.height()) / 4;
        path.addRoundedRect(r, radius, radius);
        break;
    }
    case fcsDiamond: polygon({{c.x(), t}, {rr, c.y()}, {c.x(), b}, {l, c.y()}}); break;
    case fcsNorthTriangle: polygon({{c.x(), t}, {rr, b}, {l, b}}); break;
    case fcsSouthTriangle: polygon({{l, t}, {rr, t}, {c.x(), b}}); break;
    case fcsEastTriangle: polygon({{l, t}, {rr, c.y()}, {l, b}}); break;
    case fcsWestTriangle: polygon({{rr, t}, {rr, b}, {l, c.y()}}); break;
    case fcsHexagon: {
        const qreal q = r.width() / 4;
        polygon({{l + q, t}, {rr - q, t}, {rr, c.y()}, {rr - q, b}, {l + q, b}, {l, c.y()}});
        break;
    }
    default: path.addRect(r); break;
    }
    return path;
}

QRectF TFlowChartObject::boundingRect() const
{
    // Room for the border and for the selection handles. A handle is 5 screen pixels wide and
    // reaches 2.5 beyond the rectangle, so 6 pixels, turned into chart units, cover it at any
    // zoom. As the result depends on the view's scale, applyZoom has to announce a geometry
    // change.
    const qreal margin = std::max<qreal>(m_shapeWidth, 6 / viewScale(m_chart));
    return QRectF(m_rect).adjusted(-margin, -margin, margin, margin);
}

void TFlowChartObject::paint(QPainter *p, const QStyleOptionGraphicsItem *option, QWidget *)
{
    const QRectF r(m_rect);
    if (m_shapeType != fcsNone) {
        QPen pen(m_shapeColor, m_shapeWidth);
        pen.setJoinStyle(Qt::MiterJoin);
        // A width of 0 means no border here. A QPen of width 0 would be a cosmetic pen and still
        // draw a one pixel line.
        p->setPen(m_shapeWidth > 0 ? pen : QPen(Qt::NoPen));
        p->setBrush(m_transparent ? QBrush(Qt::NoBrush) : QBrush(m_bkColor));
        // Rectangles go the painter's quick way; a thousand of them fill a view.
        if (m_shapeType == fcsRectangle)
            p->drawRect(r);
        else
            p->drawPath(ShapePath());
    }
    // An index outside the image list, such as -1, means that no image is drawn.
    if (m_imageIndex >= 0 && m_imageIndex < m_chart->Images().size()) {
        const QPixmap &img = m_chart->Images().at(m_imageIndex);
        // The position numbers 0, 1 and 2 put the image at the near side, in the middle and at the
        // far side. In a rectangle 100 wide an image of 20 starts at (100 - 20) * 1 / 2 = 40 for
        // position 1, and at 80 for position 2.
        const qreal x = r.left() + (r.width() - img.width()) * m_horzImagePos / 2.0;
        const qreal y = r.top() + (r.height() - img.height()) * m_vertImagePos / 2.0;
        p->drawPixmap(QPointF(x, y), img);
    }
    if (!m_text.isEmpty() && textLegible(m_font, p, option)) {
        static const Qt::Alignment horz[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
        static const Qt::Alignment vert[] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
        p->setFont(m_font);
        p->setPen(Qt::black);
        // Keeps the text off the border: 2 units at least, one more than the border's width when
        // that is larger.
        const int inset = std::max(2, m_shapeWidth + 1);
        p->drawText(r.adjusted(inset, inset, -inset, -inset),
                    horz[std::clamp(m_horzTextPos, 0, 2)] | vert[std::clamp(m_vertTextPos, 0, 2)] | Qt::TextWordWrap,
                    m_text);
    }
    if (m_selected) {
        // Divided by the scale so that handles stay 5 pixels on the screen at each zoom.
        const qreal size = 5 / viewScale(m_chart);
        for (const QPointF &h : objectHandles(r))
            drawHandle(p, h, size);
    }
}

// ---------------------------------------------------------------------------

TFlowChartConnection::TFlowChartConnection(TFlowChart *chart) : TFlowChartItem(chart)
{
    m_arrowDest.ArrowType = fcaArrow;
}

// Takes itself out of the lists of both ends, so the objects must still be alive at this point.
// For a connection from an object to itself the second call finds nothing and does no harm.
TFlowChartConnection::~TFlowChartConnection()
{
    detach(m_source);
    detach(m_destination);
}

void TFlowChartConnection::detach(TFlowChartObject *obj)
{
    if (obj)
        obj->m_connections.removeOne(this);
}

// Keeps the rule that an object lists a connection once, even when both ends are on it. The old
// object is therefore left alone if it is still the destination, and the new one gets no second
// entry if it is the destination already. A null obj makes the end free; then the first of
// m_points serves as the start.
void TFlowChartConnection::SetSource(TFlowChartObject *obj, int linkedPoint)
{
    if (m_source != obj) {
        if (m_source != m_destination)
            detach(m_source);
        if (obj && obj != m_destination)
            obj->m_connections.append(this);
        m_source = obj;
    }
    m_sourcePoint = linkedPoint;
    UpdateGeometry();
    changed();
}

void TFlowChartConnection::SetDestination(TFlowChartObject *obj, int linkedPoint)
{
    if (m_destination != obj) {
        if (m_destination != m_source)
            detach(m_destination);
        // The mirror of SetSource: an object that is already the source has this connection in its
        // list.
        if (obj && obj != m_source)
            obj->m_connections.append(this);
        m_destination = obj;
    }
    m_destinationPoint = linkedPoint;
    UpdateGeometry();
    changed();
}

void TFlowChartConnection::SetColor(const QColor &value)
{
    if (m_color == value)
        return;
    m_color = value;
    changed();
}

void TFlowChartConnection::SetStyle(int value)
{
    if (m_style == value)
        return;
    m_style = value;
    UpdateGeometry();
    changed();
}

void TFlowChartConnection::SetArrowSource(const TFcArrow &value)
{
    if (m_arrowSource == value)
        return;
    m_arrowSource = value;
    UpdateGeometry();
    changed();
}

void TFlowChartConnection::SetArrowDest(const TFcArrow &value)
{
    if (m_arrowDest == value)
        return;
    m_arrowDest = value;
    UpdateGeometry();
    changed();
}

void TFlowChartConnection::AddPoint(const QPoint &p)
{
    InsertPoint(m_points.size(), p);
}

void TFlowChartConnection::InsertPoint(int index, const QPoint &p)
{
    // An index out of range is moved to the nearest end: below 0 inserts first, beyond the size
    // appends.
    m_points.insert(std::clamp<qsizetype>(index, 0, m_points.size()), p);
    UpdateGeometry();
    changed();
}

// The index must be valid, as at() asserts on it in debug builds. An unchanged position returns
// early, which spares the rebuild of the path for mouse moves that round to the same point.
void TFlowChartConnection::SetPoint(int index, const QPoint &p)
{
    if (m_points.at(index) == p)
        return;
    m_points[index] = p;
    UpdateGeometry();
    changed();
}

void TFlowChartConnection::RemovePoint(int index)
{
    m_points.removeAt(index);
    UpdateGeometry();
    changed();
}

// Tells whether a point is an end of the line with no object attached. The first point is an end
// just when there is no source, the last just when there is no destination; a sole point can be
// either.
bool TFlowChartConnection::IsFreeEnd(int index) const
{
    return (index == 0 && !m_source) || (index == m_points.size() - 1 && !m_destination);
}

// Searches the connection's own points and returns the first within tolerance, or -1. Ends fixed
// to objects are not among them, so they cannot be picked up here; the index fits SetPoint.
int TFlowChartConnection::PointAt(const QPointF &chartPos, qreal tolerance) const
{
    for (int i = 0; i < m_points.size(); ++i)
        if (distance(m_points[i], chartPos) <= tolerance)
            return i;
    return -1;
}

// The full line in drawing order: the source's linked point, the own points, the destination's
// linked point. An end without an object adds nothing, so the list may be empty or hold a single
// point.
QList<QPointF> TFlowChartConnection::RealPoints() const
{
    QList<QPointF> pts;
    pts.reserve(m_points.size() + 2);
    if (m_source)
        pts.append(m_source->LinkedPoint(m_sourcePoint));
    for (const QPoint &p : m_points)
        pts.append(p);
    if (m_destination)
        pts.append(m_destination->LinkedPoint(m_destinationPoint));
    return pts;
}

QPainterPath TFlowChartConnection::LinePath() const
{
    return m_path;
}

// Rebuilds the cached path and bounds from the ends, points, style and arrows. Painting, hit tests
// and the scene rectangle use the cache, so it has to run after a change to what the path is built
// from.
void TFlowChartConnection::UpdateGeometry()
{
    const QList<QPointF> pts = RealPoints();
    QPainterPath path;
    if (!pts.isEmpty()) {
        path.moveTo(pts[0]);
        for (int i = 1; i < pts.size(); ++i) {
            const QPointF a = pts[i - 1], b = pts[i];
            switch (m_style) {
            case fclCurved:
                // An inner point is a control point, not a point on the line: the curve bends
                // towards it and ends halfway to the next one, where the next piece begins. With
                // points (0,0), (10,0), (10,10) it runs to (10,5) and a straight piece finishes at
                // (10,10).
                if (i < pts.size() - 1)
                    path.quadTo(b, (b + pts[i + 1]) / 2);
                else
                    path.lineTo(b);
                break;
            case fclRectH: {
                // Horizontal, vertical, horizontal, with the turn halfway across: from (0,0) to
                // (100,40) the line goes by (50,0) and (50,40).
                const qreal mx = (a.x() + b.x()) / 2;
                path.lineTo(mx, a.y());
                path.lineTo(mx, b.y());
                path.lineTo(b);
                break;
            }
            case fclRectV: {
                // The same with the axes exchanged: from (0,0) to (100,40) it goes by (0,20) and
                // (100,20).
                const qreal my = (a.y() + b.y()) / 2;
                path.lineTo(a.x(), my);
                path.lineTo(b.x(), my);
                path.lineTo(b);
                break;
            }
            default: path.lineTo(b); break;
            }
        }
    }
    prepareGeometryChange();
    // Must be set before the bounds are computed, because arrowRect and labelRect take their
    // places from m_path.
    m_path = path;
    QRectF bounds = m_path.boundingRect();
    if (pts.size() > 0) {
        bounds = bounds.united(arrowRect(true)).united(arrowRect(false));
        if (!m_text.isEmpty())
            bounds = bounds.united(labelRect());
    }
    m_bounds = bounds;
}

QRectF TFlowChartConnection::labelRect() const
{
    if (m_text.isEmpty() || m_path.isEmpty())
        return {};
    const QFontMetricsF fm(m_font);
    // The 400 by 400 rectangle is just a place to measure in. Without the word wrap flag the text
    // is not broken to fit it, and the result is then centred on the middle of the line's length.
    QRectF r = fm.boundingRect(QRectF(0, 0, 400, 400), Qt::AlignCenter, m_text);
    r.moveCenter(m_path.pointAtPercent(0.5));
    return r;
}

// A square around the line's end, reaching the larger arrow side in each direction, so that it
// need not know which way the arrow points. An arrow of 6 by 10 gives a square of 20. An absent
// arrow or an empty path gives a null rectangle, which united() ignores and contains() rejects.
QRectF TFlowChartConnection::arrowRect(bool atSource) const
{
    const TFcArrow &a = atSource ? m_arrowSource : m_arrowDest;
    if (a.ArrowType == fcaNone || m_path.isEmpty())
        return {};
    const QPointF end = atSource ? m_path.pointAtPercent(0) : m_path.pointAtPercent(1);
    const qreal size = std::max(a.Width, a.Height);
    return QRectF(end.x() - size, end.y() - size, 2 * size, 2 * size);
}

// Tests the points of the line, not the curve between them; points on the edge count as inside. A
// connection with no points at all gives true.
bool TFlowChartConnection::InRect(const QRect &r) const
{
    for (const QPointF &p : RealPoints())
        if (!QRectF(r).contains(p))
            return false;
    return true;
}

TFcHitTest TFlowChartConnection::HitTest(const QPointF &chartPos, qreal tolerance) const
{
    TFcHitTest result;
    if (m_path.isEmpty())
        return result;
    if (arrowRect(true).contains(chartPos))
        result |= htOnArrowSrc;
    if (arrowRect(false).contains(chartPos))
        result |= htOnArrowDst;
    if (labelRect().contains(chartPos))
        result |= htOnConLabel;
    QPainterPathStroker stroker;
    // The stroke spreads half its width to either side of the line, hence twice the tolerance.
    stroker.setWidth(2 * tolerance);
    if (stroker.createStroke(m_path).contains(chartPos))
        result |= htOnConnection;
    // A hit on an arrow or on the label counts as a hit on the connection too, even beside the
    // line itself.
    if (result)
        result |= htOnConnection;
    return result;
}

// Copies looks and own points but neither the objects at the ends nor their linked points. The
// path is thus rebuilt between the ends this connection already has, and may differ from the path
// of the other.
void TFlowChartConnection::Assign(const TFlowChartConnection &other)
{
    m_text = other.m_text;
    m_font = other.m_font;
    m_tag = other.m_tag;
    m_color = other.m_color;
    m_style = other.m_style;
    m_arrowSource = other.m_arrowSource;
    m_arrowDest = other.m_arrowDest;
    m_points = other.m_points;
    UpdateGeometry();
    changed();
}

int TFlowChartConnection::Index() const
{
    return m_chart->m_connections.indexOf(const_cast<TFlowChartConnection *>(this));
}

QRectF TFlowChartConnection::boundingRect() const
{
    const qreal margin = 6 / viewScale(m_chart);
    return m_bounds.adjusted(-margin, -margin, margin, margin);
}

// Tells the scene that the whole bounding rectangle belongs to the item, which is cheap. The exact
// test is HitTest, which GetConnectionAt applies to the candidates the scene returns.
QPainterPath TFlowChartConnection::shape() const
{
    QPainterPath p;
    p.addRect(boundingRect());
    return p;
}

void TFlowChartConnection::paint(QPainter *p, const QStyleOptionGraphicsItem *option, QWidget *)
{
    if (m_path.isEmpty())
        return;
    // Smooth lines where they can be seen; a fitted large scheme draws plain ones.
    p->setRenderHint(QPainter::Antialiasing, option->levelOfDetailFromTransform(p->worldTransform()) >= 0.75);
    p->setPen(QPen(m_color, 1));
    p->setBrush(Qt::NoBrush);
    p->drawPath(m_path);
    auto drawArrow = [&](const TFcArrow &a, bool atSource) {
        if (a.ArrowType == fcaNone)
            return;
        const qreal at = atSource ? 0.0 : 1.0;
        const QPointF end = m_path.pointAtPercent(at);
        // The direction the line comes from, in degrees of the path.
        const qreal angle = m_path.angleAtPercent(at) + (atSource ? 180 : 0);
        p->save();
        p->translate(end);
        p->rotate(-angle);
        p->setPen(QPen(m_color, 1));
        p->setBrush(a.Color);
        const qreal w = a.Width, h = a.Height;
        switch (a.ArrowType) {
        // The tip is at the line's end and the body lies back along the line: Height is the
        // length, Width the spread across. With a width of 6 and a height of 10 the rear corners
        // are at (-10, -3) and (-10, 3).
        case fcaArrow: p->drawPolygon(QPolygonF({QPointF(0, 0), QPointF(-h, -w / 2), QPointF(-h, w / 2)})); break;
        case fcaEllipse: p->drawEllipse(QPointF(-h / 2, 0), h / 2, w / 2); break;
        default: p->drawRect(QRectF(-h, -w / 2, h, w)); break;
        }
        p->restore();
    };
    drawArrow(m_arrowSource, true);
    drawArrow(m_arrowDest, false);
    if (!m_text.isEmpty() && textLegible(m_font, p, option)) {
        p->setFont(m_font);
        p->setPen(m_color);
        p->drawText(labelRect(), Qt::AlignCenter, m_text);
    }
    if (m_selected) {
        const qreal size = 5 / viewScale(m_chart);
        for (const QPointF &pt : RealPoints())
            drawHandle(p, pt, size);
    }
}

// ---------------------------------------------------------------------------

TFlowChart::TFlowChart(QWidget *parent) : QGraphicsView(parent), m_scene(new QGraphicsScene(this))
{
    setScene(m_scene);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTransformationAnchor(QGraphicsView::NoAnchor);
    setViewportUpdateMode(QGraphicsView::MinimalViewportUpdate);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    updateSceneRect();
}

// Clears while the chart is still whole, which gives the order connections first, objects second.
// Left to the scene's own destruction, an object could go before a connection that still points to
// it. With m_loading set no signals leave a chart that is being destroyed.
TFlowChart::~TFlowChart()
{
    m_loading = true;
    Clear();
}

// During a drag the scene rectangle stays as it is too, so the view does not shift under the
// mouse; mouseReleaseEvent makes up for the skipped calls with one.
void TFlowChart::NotifyChange()
{
    if (m_loading || m_drag != DragKind::None)
        return;
    updateSceneRect();
    emit Changed();
}

// Makes the z-values equal to the list positions, so the last object is on top. Needed after the
// list is reordered or loses an entry.
void TFlowChart::reindexObjects()
{
    for (int i = 0; i < m_objects.size(); ++i)
        m_objects[i]->setZValue(i);
}

void TFlowChart::updateSceneRect()
{
    // The scheme starts at the chart's origin and reaches as far as its items.
    QRectF r(0, 0, 1, 1);
    for (TFlowChartObject *obj : std::as_const(m_objects))
        r = r.united(QRectF(obj->Rect()));
    for (TFlowChartConnection *con : std::as_const(m_connections))
        r = r.united(con->m_bounds);
    r.adjust(0, 0, 20, 20);
    // The left and top are fixed at 0, so an item with negative coordinates does not enlarge the
    // rectangle in that direction. It is at least 21 by 21, even for an empty chart, which keeps
    // the division in applyZoom away from zero.
    m_scene->setSceneRect(QRectF(QPointF(0, 0), r.bottomRight()));
    if (m_zoom == 0)
        applyZoom();
}

// Sets the flag and the matching list together and emits a signal just when the state really
// changes. Entries are appended, so the lists keep the order of selection.
void TFlowChart::Select(TFlowChartItem *item, bool selected)
{
    if (!item || item->m_selected == selected)
        return;
    item->m_selected = selected;
    if (auto *obj = dynamic_cast<TFlowChartObject *>(item)) {
        if (selected)
            m_selObjects.append(obj);
        else
            m_selObjects.removeOne(obj);
    } else if (auto *con = dynamic_cast<TFlowChartConnection *>(item)) {
        if (selected)
            m_selConnections.append(con);
        else
            m_selConnections.removeOne(con);
    }
    item->update();
    emit SelectionChanged();
}

void TFlowChart::ClearSelection()
{
    if (m_selObjects.isEmpty() && m_selConnections.isEmpty())
        return;
    for (TFlowChartObject *obj : std::as_const(m_selObjects)) {
        obj->m_selected = false;
        obj->update();
    }
    for (TFlowChartConnection *con : std::as_const(m_selConnections)) {
        con->m_selected = false;
        con->update();
    }
    m_selObjects.clear();
    m_selConnections.clear();
    emit SelectionChanged();
}

// Works on flags and lists directly instead of through Select, which would emit SelectionChanged
// for each item.
void TFlowChart::SelectAll()
{
    for (TFlowChartObject *obj : std::as_const(m_objects))
        if (!obj->m_selected) {
            obj->m_selected = true;
            m_selObjects.append(obj);
            obj->update();
        }
    for (TFlowChartConnection *con : std::as_const(m_connections))
        if (!con->m_selected) {
            con->m_selected = true;
            m_selConnections.append(con);
            con->update();
        }
    emit SelectionChanged();
}

void TFlowChart::DeleteSelection()
{
    if (m_selObjects.isEmpty() && m_selConnections.isEmpty())
        return;
    const bool wasLoading = m_loading;
    m_loading = true;
    // Copies are walked because DeleteConnection and DeleteObject remove entries from the
    // selection lists. Connections go first: DeleteObject also deletes the connections attached to
    // the object, and a selected one among them would otherwise be deleted twice.
    const auto cons = m_selConnections;
    for (TFlowChartConnection *con : cons)
        DeleteConnection(con);
    const auto objs = m_selObjects;
    for (TFlowChartObject *obj : objs)
        DeleteObject(obj);
    m_loading = wasLoading;
    emit SelectionChanged();
    NotifyChange();
}

TFlowChartObject *TFlowChart::CreateObject(const QRect &rect, int shapeType)
{
    auto *obj = new TFlowChartObject(this);
    // Turns a rectangle drawn leftwards or upwards into one with positive width and height. The
    // fields are set before the item joins the scene, so no setter and no geometry announcement is
    // needed.
    obj->m_rect = rect.normalized();
    obj->m_shapeType = shapeType;
    m_objects.append(obj);
    obj->setZValue(m_objects.size() - 1);
    m_scene->addItem(obj);
    NotifyChange();
    return obj;
}

TFlowChartConnection *TFlowChart::CreateConnection(TFlowChartObject *source, TFlowChartObject *destination,
                                                   int sourcePoint, int destinationPoint)
{
    auto *con = new TFlowChartConnection(this);
    m_connections.append(con);
    con->setZValue(kFcConnectionZ + m_connections.size());
    // The two calls below each report a change; holding them back leaves one Changed, sent when
    // the connection is complete and in the scene. The old value is restored, not cleared, because
    // the caller may be loading itself.
    const bool wasLoading = m_loading;
    m_loading = true;
    con->SetSource(source, sourcePoint);
    con->SetDestination(destination, destinationPoint);
    m_loading = wasLoading;
    m_scene->addItem(con);
    NotifyChange();
    return con;
}

// Removes the object from the child lists of the others, which would keep a dangling pointer after
// it is deleted.
void TFlowChart::clearUnionsOf(TFlowChartObject *obj)
{
    for (TFlowChartObject *other : std::as_const(m_objects))
        other->m_unionChildren.removeOne(obj);
}

// Takes the object out of whatever refers to it, in this order: its connections, the selection,
// the unions, the object list, the scene; then deletes it and closes the gap in the z-values. The
// pointer is invalid afterwards, as are those to its connections.
void TFlowChart::DeleteObject(TFlowChartObject *obj)
{
    const bool wasLoading = m_loading;
    m_loading = true;
    // Connections do not outlive the objects they join.
    const auto cons = obj->m_connections;
    for (TFlowChartConnection *con : cons)
        DeleteConnection(con);
    if (obj->m_selected) {
        m_selObjects.removeOne(obj);
        obj->m_selected = false;
    }
    clearUnionsOf(obj);
    m_objects.removeOne(obj);
    m_scene->removeItem(obj);
    delete obj;
    reindexObjects();
    m_loading = wasLoading;
    NotifyChange();
}

void TFlowChart::DeleteConnection(TFlowChartConnection *con)
{
    if (con->m_selected)
        m_selConnections.removeOne(con);
    // The user may be dragging a point of this connection. The drag ends here, or the next mouse
    // move would write through the deleted pointer.
    if (m_dragCon == con) {
        m_dragCon = nullptr;
        m_drag = DragKind::None;
    }
    m_connections.removeOne(con);
    m_scene->removeItem(con);
    delete con;
    NotifyChange();
}

void TFlowChart::Clear()
{
    const bool wasLoading = m_loading;
    m_loading = true;
    const bool hadSelection = !m_selObjects.isEmpty() || !m_selConnections.isEmpty();
    m_selObjects.clear();
    m_selConnections.clear();
    m_drag = DragKind::None;
    m_dragCon = nullptr;
    // Connections before objects, since their destructors reach into the objects. The items leave
    // the scene by themselves: the destructor of QGraphicsItem does that.
    qDeleteAll(m_connections);
    m_connections.clear();
    qDeleteAll(m_objects);
    m_objects.clear();
    m_loading = wasLoading;
    if (hadSelection && !wasLoading)
        emit SelectionChanged();
    NotifyChange();
}

// Three screen pixels in chart units: 1.5 at 200%, 6 at 50%, so aiming feels the same at each
// zoom.
qreal TFlowChart::Tolerance() const
{
    return 3 / viewScale(this);
}

TFlowChartObject *TFlowChart::GetObjectAt(const QPoint &pos) const
{
    const QPointF p = mapToScene(pos);
    TFlowChartObject *found = nullptr;
    // The scene's bounding rectangles include the margin for border and handles, so the candidates
    // are checked against the bare rectangle. Descending order makes the first match the topmost
    // one. The drawn shape plays no part: a corner outside an ellipse still belongs to its object.
    for (QGraphicsItem *item : m_scene->items(p, Qt::IntersectsItemBoundingRect, Qt::DescendingOrder)) {
        auto *obj = dynamic_cast<TFlowChartObject *>(item);
        if (obj && QRectF(obj->Rect()).contains(p)) {
            found = obj;
            break;
        }
    }
    return found;
}

TFlowChartConnection *TFlowChart::GetConnectionAt(const QPoint &pos) const
{
    const QPointF p = mapToScene(pos);
    const qreal tol = Tolerance();
    const QRectF around(p.x() - tol, p.y() - tol, 2 * tol, 2 * tol);
    for (QGraphicsItem *item : m_scene->items(around, Qt::IntersectsItemBoundingRect, Qt::DescendingOrder)) {
        auto *con = dynamic_cast<TFlowChartConnection *>(item);
        if (con && con->HitTest(p, tol))
            return con;
    }
    return nullptr;
}

// Gathers the flags independently of one another, so a result may combine a selection handle, a
// connection and an object. The exception is htByObject, near an object, which is set just when
// the position is on none.
TFcHitTest TFlowChart::GetHitTestAt(const QPoint &pos) const
{
    const QPointF p = mapToScene(pos);
    const qreal tol = Tolerance();
    TFcHitTest result;
    for (TFlowChartObject *obj : m_selObjects)
        for (const QPointF &h : objectHandles(QRectF(obj->Rect())))
            if (distance(h, p) <= tol + 1)
                result |= htOnSelPoint;
    for (TFlowChartConnection *con : m_selConnections)
        for (const QPointF &pt : con->RealPoints())
            if (distance(pt, p) <= tol + 1)
                result |= htOnSelPoint;
    if (TFlowChartConnection *con = GetConnectionAt(pos))
        result |= con->HitTest(p, tol);
    if (GetObjectAt(pos)) {
        result |= htOnObject;
    } else {
        const QRectF around(p.x() - 2 * tol, p.y() - 2 * tol, 4 * tol, 4 * tol);
        for (QGraphicsItem *item : m_scene->items(around, Qt::IntersectsItemBoundingRect)) {
            auto *obj = dynamic_cast<TFlowChartObject *>(item);
            if (obj && QRectF(obj->Rect()).intersects(around)) {
                result |= htByObject;
                break;
            }
        }
    }
    return result;
}

void TFlowChart::SetZoom(int value)
{
    // Zero stands for fitting the whole scheme into the view; other values are percents kept
    // within 1 to 1000, so -5 becomes 1.
    value = value == 0 ? 0 : std::clamp(value, 1, 1000);
    if (m_zoom == value)
        return;
    m_zoom = value;
    applyZoom();
}

void TFlowChart::applyZoom()
{
    if (m_zoom == 0) {
        const QRectF r = m_scene->sceneRect();
        // The smaller ratio, so that both directions fit: a scene of 1600 by 600 in a view of 800
        // by 600 gives min(0.5, 1) = 0.5.
        const qreal s = std::min(viewport()->width() / r.width(), viewport()->height() / r.height());
        setTransform(QTransform::fromScale(s, s));
    } else {
        setTransform(QTransform::fromScale(m_zoom / 100.0, m_zoom / 100.0));
    }
    // Handles and hit margins depend on the scale.
    for (TFlowChartObject *obj : std::as_const(m_objects))
        obj->prepareGeometryChange();
    for (TFlowChartConnection *con : std::as_const(m_connections))
        con->prepareGeometryChange();
}

void TFlowChart::resizeEvent(QResizeEvent *e)
{
    QGraphicsView::resizeEvent(e);
    // A fitted scale depends on the viewport's size, a percentage does not.
    if (m_zoom == 0)
        applyZoom();
}

void TFlowChart::SetColor(const QColor &value)
{
    if (m_color == value)
        return;
    m_color = value;
    viewport()->update();
    NotifyChange();
}

void TFlowChart::SetImages(const QList<QPixmap> &images)
{
    m_images = images;
    viewport()->update();
}

void TFlowChart::drawBackground(QPainter *p, const QRectF &rect)
{
    p->fillRect(rect, m_color);
}

bool TFlowChart::HasUnions() const
{
    for (TFlowChartObject *obj : m_objects)
        if (obj->IsUnion())
            return true;
    return false;
}

QList<TFlowChartObject *> TFlowChart::Unions() const
{
    QList<TFlowChartObject *> result;
    for (TFlowChartObject *obj : m_objects)
        if (obj->IsUnion())
            result.append(obj);
    return result;
}

void TFlowChart::SetUnionPicker(UnionPicker picker)
{
    unionPicker() = std::move(picker);
}

// Returns the union the user picks, or null when there are none or the dialog is cancelled. An
// installed picker replaces the dialog entirely, and also gets called when the chart has no
// unions.
TFlowChartObject *TFlowChart::ChooseUnion(TFlowChartObject *start)
{
    if (unionPicker())
        return unionPicker()(this, start);
    const QList<TFlowChartObject *> unions = Unions();
    if (unions.isEmpty())
        return nullptr;
    QDialog dlg(this);
    dlg.setWindowTitle(QStringLiteral("Select Union"));
    auto *list = new QListWidget(&dlg);
    for (int i = 0; i < unions.size(); ++i)
        list->addItem(QStringLiteral("Union %1").arg(i + 1));
    int current = 0;
    // Preselects the start object if it is a union itself, otherwise the first union that contains
    // it, otherwise row 0.
    if (start) {
        if (start->IsUnion())
            current = unions.indexOf(start);
        else if (const auto parents = start->ParentUnions(); !parents.isEmpty())
            current = unions.indexOf(parents.first());
    }
    list->setCurrentRow(std::max(current, 0));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    connect(list, &QListWidget::itemDoubleClicked, &dlg, &QDialog::accept);
    auto *layout = new QVBoxLayout(&dlg);
    layout->addWidget(list);
    layout->addWidget(buttons);
    if (dlg.exec() != QDialog::Accepted || list->currentRow() < 0)
        return nullptr;
    return unions.at(list->currentRow());
}

bool TFlowChart::EditConnection(TFlowChartConnection *con)
{
    QDialog dlg(this);
    dlg.setWindowTitle(QStringLiteral("Connection Properties"));
    auto *text = new QLineEdit(con->Text(), &dlg);
    auto *style = new QComboBox(&dlg);
    // The row number is used directly as the connection's style, so the order of these names must
    // match the values of the fcl constants. The arrow names below stand in the same relation to
    // the fca constants.
    style->addItems({QStringLiteral("Straight"), QStringLiteral("Curved"), QStringLiteral("Rectangular Horizontal"),
                     QStringLiteral("Rectangular Vertical")});
    style->setCurrentIndex(con->Style());
    const QStringList arrowNames{QStringLiteral("None"), QStringLiteral("Arrow"), QStringLiteral("Ellipse"),
                                 QStringLiteral("Rectangle")};
    auto *src = new QComboBox(&dlg);
    src->addItems(arrowNames);
    src->setCurrentIndex(con->ArrowSource().ArrowType);
    auto *dst = new QComboBox(&dlg);
    dst->addItems(arrowNames);
    dst->setCurrentIndex(con->ArrowDest().ArrowType);
    auto *form = new QFormLayout(&dlg);
    form->addRow(QStringLiteral("Text"), text);
    form->addRow(QStringLiteral("Line Style"), style);
    form->addRow(QStringLiteral("Source Arrow"), src);
    form->addRow(QStringLiteral("Destination Arrow"), dst);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    form->addRow(buttons);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    con->SetText(text->text());
    con->SetStyle(style->currentIndex());
    // The arrow is copied and just its type replaced, so that its size and colour survive the
    // edit.
    TFcArrow a = con->ArrowSource();
    a.ArrowType = src->currentIndex();
    con->SetArrowSource(a);
    a = con->ArrowDest();
    a.ArrowType = dst->currentIndex();
    con->SetArrowDest(a);
    return true;
}

// --- the user's mouse and keys ---------------------------------------------

void TFlowChart::mousePressEvent(QMouseEvent *e)
{
    setFocus();
    if (e->button() != Qt::LeftButton || !(m_options & fcoSelect)) {
        QGraphicsView::mousePressEvent(e);
        return;
    }
    const QPoint pos = e->position().toPoint();
    const QPointF sp = mapToScene(pos);
    m_dragMoved = false;
    // A point of a selected connection is dragged on its own.
    if (m_options & fcoDragging)
        for (TFlowChartConnection *con : std::as_const(m_selConnections)) {
            const int i = con->PointAt(sp, Tolerance() + 1);
            if (i >= 0) {
                m_drag = DragKind::Point;
                m_dragCon = con;
                m_dragPoint = i;
                return;
            }
        }
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    // Connections win over objects, so a line that crosses an object can still be selected.
    TFlowChartItem *item = GetConnectionAt(pos);
    if (!item)
        item = GetObjectAt(pos);
    if (!item) {
        if (!shift && !m_selectionLocked)
            ClearSelection();
        return;
    }
    // With Shift and multiple selection the click toggles the item. Otherwise an unselected item
    // replaces the selection, while an item already selected leaves it as it is, so a group can be
    // dragged by one of its members. A locked selection does not change, but what is in it can
    // still be dragged.
    if (!m_selectionLocked) {
        if (shift && (m_options & fcoMultiSelect))
            Select(item, !item->m_selected);
        else if (!item->m_selected) {
            ClearSelection();
            Select(item, true);
        }
    }
    if ((m_options & fcoDragging) && item->m_selected && dynamic_cast<TFlowChartObject *>(item)) {
        m_drag = DragKind::Objects;
        m_dragStart = sp;
        m_dragOffset = QPoint();
    }
}

void TFlowChart::mouseMoveEvent(QMouseEvent *e)
{
    const QPointF sp = mapToScene(e->position().toPoint());
    if (m_drag == DragKind::Objects) {
        // Measured from the start of the drag and rounded as a whole, so rounding errors do not
        // add up. At 200% moves of one pixel give totals of 0.5, 1 and 1.5, rounded to 1, 1 and 2,
        // hence steps of 1, 0 and 1; rounding each half unit alone would move the objects by 3.
        const QPoint offset = (sp - m_dragStart).toPoint();
        const QPoint step = offset - m_dragOffset;
        if (!step.isNull()) {
            for (TFlowChartObject *obj : std::as_const(m_selObjects))
                obj->MoveBy(step.x(), step.y());
            m_dragOffset = offset;
            m_dragMoved = true;
        }
        return;
    }
    if (m_drag == DragKind::Point && m_dragCon) {
        m_dragCon->SetPoint(m_dragPoint, sp.toPoint());
        m_dragMoved = true;
        return;
    }
    QGraphicsView::mouseMoveEvent(e);
}

void TFlowChart::mouseReleaseEvent(QMouseEvent *e)
{
    if (m_drag != DragKind::None) {
        // Must come before NotifyChange, which does nothing while a drag is on. A click that moved
        // nothing reports no change.
        m_drag = DragKind::None;
        m_dragCon = nullptr;
        if (m_dragMoved)
            NotifyChange();
        m_dragMoved = false;
        return;
    }
    QGraphicsView::mouseReleaseEvent(e);
}

void TFlowChart::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Delete && e->modifiers() == Qt::NoModifier && (m_options & fcoDelete)) {
        DeleteSelection();
        return;
    }
    QGraphicsView::keyPressEvent(e);
}
