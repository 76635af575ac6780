#pragma once
// The flow-chart control: objects with shapes and text, connections between
// them with arrows and points, unions of objects, selection, zoom, and a
// stream of its own. It knows nothing of what the objects stand for; callers
// keep their data in an object's custom data string.
#include <QColor>
#include <QFlags>
#include <QFont>
#include <QGraphicsItem>
#include <QGraphicsView>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <functional>

class TFlowChart;
class TFlowChartConnection;

// Shapes by number, as stored.
enum TFcShapeType : int {
    fcsNone, fcsRectangle, fcsEllipse, fcsRoundRect, fcsDiamond,
    fcsNorthTriangle, fcsSouthTriangle, fcsEastTriangle, fcsWestTriangle, fcsHexagon
};
enum TFcConnectionStyle : int { fclStraight, fclCurved, fclRectH, fclRectV };
enum TFcArrowType : int { fcaNone, fcaArrow, fcaEllipse, fcaRect };

// What lies at a position; a connection hit also tells whether it is on the
// label or an arrow.
enum TFcHitTestFlag {
    htNowhere = 0,
    htByObject = 0x01,
    htOnObject = 0x02,
    htOnConnection = 0x04,
    htOnConLabel = 0x08,
    htOnArrowSrc = 0x10,
    htOnArrowDst = 0x20,
    htOnSelPoint = 0x40,
};
Q_DECLARE_FLAGS(TFcHitTest, TFcHitTestFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TFcHitTest)

// Options of the control.
enum TFcOption {
    fcoDelete = 0x01, fcoDragging = 0x02, fcoSelect = 0x04, fcoMultiSelect = 0x08,
};
Q_DECLARE_FLAGS(TFcOptions, TFcOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TFcOptions)

// Every object has 16 linked points around its rectangle, clockwise from the
// bottom-left corner: 2 is the middle of the left side, 6 of the top, 10 of
// the right and 14 of the bottom.
constexpr int kFcLinkedPoints = 16;
// Connections are drawn above every object.
constexpr qreal kFcConnectionZ = 1e7;

// The checksum the stream keeps of its payload (CRC-32).
quint32 FlowChartChecksum(const QByteArray &data);

class TFlowChartItem : public QGraphicsItem
{
public:
    explicit TFlowChartItem(TFlowChart *chart);
    TFlowChart *Chart() const { return m_chart; }
    bool Selected() const { return m_selected; }
    void SetSelected(bool value);

    QString Text() const { return m_text; }
    void SetText(const QString &value);
    QFont Font() const { return m_font; }
    void SetFont(const QFont &value);
    int Tag() const { return m_tag; }
    void SetTag(int value) { m_tag = value; }

protected:
    void changed();
    TFlowChart *m_chart;
    QString m_text;
    QFont m_font;
    int m_tag = 0;
    bool m_selected = false;
    friend class TFlowChart;
};

class TFlowChartObject : public TFlowChartItem
{
public:
    explicit TFlowChartObject(TFlowChart *chart);
    ~TFlowChartObject() override;

    QRect Rect() const { return m_rect; }
    void SetRect(const QRect &value);
    int Left() const { return m_rect.left(); }
    int Top() const { return m_rect.top(); }
    int Width() const { return m_rect.width(); }
    int Height() const { return m_rect.height(); }
    void MoveBy(int dx, int dy) { SetRect(m_rect.translated(dx, dy)); }

    int ShapeType() const { return m_shapeType; }
    void SetShapeType(int value);
    int ShapeWidth() const { return m_shapeWidth; }
    void SetShapeWidth(int value);
    QColor ShapeColor() const { return m_shapeColor; }
    void SetShapeColor(const QColor &value);
    QColor BkColor() const { return m_bkColor; }
    void SetBkColor(const QColor &value);
    bool Transparent() const { return m_transparent; }
    void SetTransparent(bool value);
    int HorzTextPos() const { return m_horzTextPos; }
    void SetHorzTextPos(int value);
    int VertTextPos() const { return m_vertTextPos; }
    void SetVertTextPos(int value);
    int HorzImagePos() const { return m_horzImagePos; }
    void SetHorzImagePos(int value);
    int VertImagePos() const { return m_vertImagePos; }
    void SetVertImagePos(int value);
    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int value);
    QString CustomData() const { return m_customData; }
    void SetCustomData(const QString &value);

    // Point number n (0..15) of the rectangle's border, in chart coordinates.
    QPointF LinkedPoint(int n) const;
    // The connections that end at this object, in the order they were joined.
    const QList<TFlowChartConnection *> &Connections() const { return m_connections; }
    int ConnectionCount() const { return m_connections.size(); }

    bool IsUnion() const { return !m_unionChildren.isEmpty(); }
    bool HasInUnion(TFlowChartObject *obj) const { return m_unionChildren.contains(obj); }
    const QList<TFlowChartObject *> &UnionChildren() const { return m_unionChildren; }
    void AddToUnion(TFlowChartObject *obj);
    void RemoveFromUnion(TFlowChartObject *obj);
    void ClearUnion();
    // The unions this object belongs to, in object order.
    QList<TFlowChartObject *> ParentUnions() const;

    void BringToFront();
    void SendToBack();
    bool InRect(const QRect &r) const { return r.contains(m_rect); }
    int Index() const;
    // Takes the appearance, text, data, position and size of another object.
    void Assign(const TFlowChartObject &other);

    QRectF boundingRect() const override;
    void paint(QPainter *p, const QStyleOptionGraphicsItem *, QWidget *) override;
    QPainterPath ShapePath() const { return ShapePathOf(QRectF(m_rect), m_shapeType); }
    // The outline of a shape over a rectangle, as objects draw it.
    static QPainterPath ShapePathOf(const QRectF &r, int shapeType);

private:
    QRect m_rect;
    int m_shapeType = fcsRectangle;
    int m_shapeWidth = 1;
    QColor m_shapeColor = Qt::black;
    QColor m_bkColor = Qt::white;
    bool m_transparent = false;
    int m_horzTextPos = 1;
    int m_vertTextPos = 1;
    int m_horzImagePos = 1;
    int m_vertImagePos = 1;
    int m_imageIndex = -1;
    QString m_customData;
    QList<TFlowChartConnection *> m_connections;
    QList<TFlowChartObject *> m_unionChildren;
    friend class TFlowChart;
    friend class TFlowChartConnection;
};

struct TFcArrow {
    int ArrowType = fcaNone;
    int Width = 10;
    int Height = 10;
    QColor Color = Qt::black;
    bool operator==(const TFcArrow &) const = default;
};

class TFlowChartConnection : public TFlowChartItem
{
public:
    explicit TFlowChartConnection(TFlowChart *chart);
    ~TFlowChartConnection() override;

    TFlowChartObject *Source() const { return m_source; }
    TFlowChartObject *Destination() const { return m_destination; }
    int SourcePoint() const { return m_sourcePoint; }
    int DestinationPoint() const { return m_destinationPoint; }
    void SetSource(TFlowChartObject *obj, int linkedPoint);
    void SetDestination(TFlowChartObject *obj, int linkedPoint);

    QColor Color() const { return m_color; }
    void SetColor(const QColor &value);
    int Style() const { return m_style; }
    void SetStyle(int value);
    TFcArrow ArrowSource() const { return m_arrowSource; }
    TFcArrow ArrowDest() const { return m_arrowDest; }
    void SetArrowSource(const TFcArrow &value);
    void SetArrowDest(const TFcArrow &value);

    // The connection's own points: a free end (when that end has no object)
    // and the points it passes through, from source to destination.
    const QList<QPoint> &Points() const { return m_points; }
    int PointCount() const { return m_points.size(); }
    QPoint Point(int i) const { return m_points.at(i); }
    void AddPoint(const QPoint &p);
    void InsertPoint(int index, const QPoint &p);
    void SetPoint(int index, const QPoint &p);
    void RemovePoint(int index);
    // Whether point i is a free end (an end without an object).
    bool IsFreeEnd(int index) const;
    // The index of the own point near the chart position, or -1.
    int PointAt(const QPointF &chartPos, qreal tolerance) const;

    // The whole line in chart coordinates, linked ends included.
    QList<QPointF> RealPoints() const;
    QPainterPath LinePath() const;
    bool InRect(const QRect &r) const;
    // Takes the appearance, text and points of another connection, not its ends.
    void Assign(const TFlowChartConnection &other);
    TFcHitTest HitTest(const QPointF &chartPos, qreal tolerance) const;
    int Index() const;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *p, const QStyleOptionGraphicsItem *, QWidget *) override;
    void UpdateGeometry();

private:
    QRectF labelRect() const;
    QRectF arrowRect(bool atSource) const;
    void detach(TFlowChartObject *obj);

    TFlowChartObject *m_source = nullptr;
    TFlowChartObject *m_destination = nullptr;
    int m_sourcePoint = 0;
    int m_destinationPoint = 0;
    QColor m_color = Qt::black;
    int m_style = fclStraight;
    TFcArrow m_arrowSource;
    TFcArrow m_arrowDest;
    QList<QPoint> m_points;
    QPainterPath m_path;
    QRectF m_bounds;
    friend class TFlowChart;
    friend class TFlowChartObject;
};

class TFlowChart : public QGraphicsView
{
    Q_OBJECT
    Q_PROPERTY(int Zoom READ Zoom WRITE SetZoom)
    Q_PROPERTY(QColor Color READ Color WRITE SetColor)
public:
    explicit TFlowChart(QWidget *parent = nullptr);
    ~TFlowChart() override;

    // Objects in their order (back to front), connections in theirs.
    const QList<TFlowChartObject *> &Objects() const { return m_objects; }
    const QList<TFlowChartConnection *> &Connections() const { return m_connections; }
    int ObjectCount() const { return m_objects.size(); }
    int ConnectionCount() const { return m_connections.size(); }
    TFlowChartObject *Object(int i) const { return m_objects.at(i); }
    TFlowChartConnection *Connection(int i) const { return m_connections.at(i); }

    // The selection, in the order the items were selected.
    const QList<TFlowChartObject *> &SelectedObjects() const { return m_selObjects; }
    const QList<TFlowChartConnection *> &SelectedConnections() const { return m_selConnections; }
    int SelectedObjectCount() const { return m_selObjects.size(); }
    int SelectedConnectionCount() const { return m_selConnections.size(); }
    void ClearSelection();
    void SelectAll();
    void DeleteSelection();
    void Select(TFlowChartItem *item, bool selected = true);
    // While set, the user's clicks do not change the selection.
    void SetSelectionLocked(bool value) { m_selectionLocked = value; }
    bool SelectionLocked() const { return m_selectionLocked; }

    TFlowChartObject *CreateObject(const QRect &rect, int shapeType);
    TFlowChartConnection *CreateConnection(TFlowChartObject *source, TFlowChartObject *destination,
                                           int sourcePoint, int destinationPoint);
    void DeleteObject(TFlowChartObject *obj);
    void DeleteConnection(TFlowChartConnection *con);
    void Clear();

    // Positions in the viewport's pixels.
    TFlowChartObject *GetObjectAt(const QPoint &pos) const;
    TFlowChartConnection *GetConnectionAt(const QPoint &pos) const;
    TFcHitTest GetHitTestAt(const QPoint &pos) const;
    QPointF ChartPoint(const QPoint &viewportPos) const { return mapToScene(viewportPos); }
    QPoint ViewportPoint(const QPointF &chartPos) const { return mapFromScene(chartPos); }

    // The whole scheme as bytes of our own stream, and back. Loading a
    // damaged or foreign stream raises EVeltraError and leaves the scheme.
    QByteArray SaveToStream() const;
    void LoadFromStream(const QByteArray &data);
    void SaveToFile(const QString &fileName) const;
    void LoadFromFile(const QString &fileName);

    // Zoom in percent; 0 fits the scheme into the window.
    int Zoom() const { return m_zoom; }
    void SetZoom(int value);
    QColor Color() const { return m_color; }
    void SetColor(const QColor &value);
    TFcOptions Options() const { return m_options; }
    void SetOptions(TFcOptions value) { m_options = value; }
    const QList<QPixmap> &Images() const { return m_images; }
    void SetImages(const QList<QPixmap> &images);

    bool HasUnions() const;
    // Unions in object order; a union's number is its place here plus one.
    QList<TFlowChartObject *> Unions() const;
    int UnionNumber(TFlowChartObject *obj) const { return Unions().indexOf(obj) + 1; }

    // The control's own dialogs. Tests and embedders may replace the union
    // picker; it gets the object to start from, or none.
    bool EditConnection(TFlowChartConnection *con);
    TFlowChartObject *ChooseUnion(TFlowChartObject *start);
    using UnionPicker = std::function<TFlowChartObject *(TFlowChart *, TFlowChartObject *)>;
    static void SetUnionPicker(UnionPicker picker);

    // The tolerance of hits in chart units (3 pixels at the current zoom).
    qreal Tolerance() const;

    void NotifyChange();
    void NotifyItemsMoved();

signals:
    void Changed();
    void SelectionChanged();

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void drawBackground(QPainter *p, const QRectF &rect) override;

private:
    void applyZoom();
    void updateSceneRect();
    void reindexObjects();
    void clearUnionsOf(TFlowChartObject *obj);
    friend class TFlowChartObject;
    friend class TFlowChartConnection;

    QGraphicsScene *m_scene;
    QList<TFlowChartObject *> m_objects;
    QList<TFlowChartConnection *> m_connections;
    QList<TFlowChartObject *> m_selObjects;
    QList<TFlowChartConnection *> m_selConnections;
    QList<QPixmap> m_images;
    QColor m_color = Qt::white;
    TFcOptions m_options = TFcOptions(fcoDelete | fcoDragging | fcoSelect | fcoMultiSelect);
    int m_zoom = 100;
    bool m_selectionLocked = false;
    bool m_loading = false;
    // A drag of the user in progress: moving the selected objects, or one point of a connection.
    enum class DragKind { None, Objects, Point } m_drag = DragKind::None;
    QPointF m_dragStart;
    QPoint m_dragOffset;
    TFlowChartConnection *m_dragCon = nullptr;
    int m_dragPoint = -1;
    bool m_dragMoved = false;
};
