#pragma once
// The objects of a band report template: pages, bands and the views placed on
// bands. Every setting is a published property, so that one routine reads and
// writes templates, the designer's property grid edits them and the
// template's script reaches them by name (Memo1.Text := ...).
//
// Positions and sizes are in report units, pixels at 96 per inch (a band's
// Top orders the bands on its page; a view's Left and Top count from its
// band's corner); paper sizes and margins are in millimetres; fonts in points.
#include <QColor>
#include <QList>
#include <QObject>
#include <QString>

constexpr double kFrxUnitsPerMm = 96.0 / 25.4;

class TfrxComponent : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString Name READ name WRITE setName)
    Q_PROPERTY(double Left MEMBER m_left)
    Q_PROPERTY(double Top MEMBER m_top)
    Q_PROPERTY(double Width MEMBER m_width)
    Q_PROPERTY(double Height MEMBER m_height)
    Q_PROPERTY(bool Visible MEMBER m_visible)
    Q_PROPERTY(QString OnBeforePrint MEMBER m_onBeforePrint)
    Q_PROPERTY(QString OnAfterPrint MEMBER m_onAfterPrint)
public:
    explicit TfrxComponent(QObject *parent = nullptr) : QObject(parent) {}

    QString name() const { return objectName(); }
    void setName(const QString &n) { setObjectName(n); }

    double m_left = 0, m_top = 0, m_width = 0, m_height = 0;
    bool m_visible = true;
    QString m_onBeforePrint, m_onAfterPrint;

    // Children that are report components, in order.
    QList<TfrxComponent *> components() const;
};

// Frame sides of a view.
enum TfrxFrameSide { frLeft = 1, frTop = 2, frRight = 4, frBottom = 8, frAll = 15 };

class TfrxView : public TfrxComponent
{
    Q_OBJECT
    Q_PROPERTY(QString DataSet MEMBER m_dataSet)
    Q_PROPERTY(QString DataField MEMBER m_dataField)
    Q_PROPERTY(int Frame MEMBER m_frame)
    Q_PROPERTY(double FrameWidth MEMBER m_frameWidth)
    Q_PROPERTY(QColor FrameColor MEMBER m_frameColor)
    Q_PROPERTY(QColor FillColor MEMBER m_fillColor)
    Q_PROPERTY(int ShiftMode MEMBER m_shiftMode)
public:
    using TfrxComponent::TfrxComponent;
    QString m_dataSet, m_dataField;
    int m_frame = 0;
    double m_frameWidth = 1;
    QColor m_frameColor = Qt::black;
    QColor m_fillColor; // invalid: transparent
    int m_shiftMode = 1; // 0 stays, 1 moves down when a stretched view above grows
};

// Text with [expression] parts.
class TfrxMemoView : public TfrxView
{
    Q_OBJECT
    Q_CLASSINFO("Description", "Текст")
    Q_PROPERTY(QString Text MEMBER m_text)
    Q_PROPERTY(QString FontName MEMBER m_fontName)
    Q_PROPERTY(double FontSize MEMBER m_fontSize)
    Q_PROPERTY(int FontStyle MEMBER m_fontStyle)
    Q_PROPERTY(QColor FontColor MEMBER m_fontColor)
    Q_PROPERTY(int HAlign MEMBER m_hAlign)
    Q_PROPERTY(int VAlign MEMBER m_vAlign)
    Q_PROPERTY(bool WordWrap MEMBER m_wordWrap)
    Q_PROPERTY(int StretchMode MEMBER m_stretchMode)
    Q_PROPERTY(int DisplayFormatKind MEMBER m_formatKind)
    Q_PROPERTY(QString DisplayFormat MEMBER m_format)
    Q_PROPERTY(bool HideZeros MEMBER m_hideZeros)
    Q_PROPERTY(bool AllowExpressions MEMBER m_allowExpressions)
    Q_PROPERTY(double GapX MEMBER m_gapX)
    Q_PROPERTY(double GapY MEMBER m_gapY)
public:
    Q_INVOKABLE explicit TfrxMemoView(QObject *parent = nullptr) : TfrxView(parent) {}

    enum Align { haLeft = 0, haRight = 1, haCenter = 2, haBlock = 3 };
    enum VAlign { vaTop = 0, vaBottom = 1, vaCenter = 2 };
    enum Stretch { smDontStretch = 0, smActualHeight = 1, smMaxHeight = 2 };
    enum FormatKind { fkText = 0, fkNumeric = 1, fkDateTime = 2, fkBoolean = 3 };
    enum FontStyle { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

    QString m_text;
    QString m_fontName = QStringLiteral("DejaVu Sans");
    double m_fontSize = 10;
    int m_fontStyle = 0;
    QColor m_fontColor = Qt::black;
    int m_hAlign = haLeft;
    int m_vAlign = vaTop;
    bool m_wordWrap = true;
    int m_stretchMode = smDontStretch;
    int m_formatKind = fkText;
    QString m_format;
    bool m_hideZeros = false;
    bool m_allowExpressions = true;
    double m_gapX = 2, m_gapY = 1;
};

class TfrxPictureView : public TfrxView
{
    Q_OBJECT
    Q_CLASSINFO("Description", "Рисунок")
    Q_PROPERTY(QByteArray Picture MEMBER m_picture)
    Q_PROPERTY(bool Stretched MEMBER m_stretched)
    Q_PROPERTY(bool KeepAspectRatio MEMBER m_keepAspect)
    Q_PROPERTY(bool Center MEMBER m_center)
public:
    Q_INVOKABLE explicit TfrxPictureView(QObject *parent = nullptr) : TfrxView(parent) {}
    QByteArray m_picture; // the file's bytes (PNG, JPEG, BMP ...)
    bool m_stretched = true;
    bool m_keepAspect = true;
    bool m_center = true;
};

// A line from the top-left corner across its width or down its height; with
// Diagonal to the opposite corner. Drawn with the frame's width and colour.
class TfrxLineView : public TfrxView
{
    Q_OBJECT
    Q_CLASSINFO("Description", "Линия")
    Q_PROPERTY(bool Diagonal MEMBER m_diagonal)
public:
    Q_INVOKABLE explicit TfrxLineView(QObject *parent = nullptr) : TfrxView(parent) { m_frame = frAll; }
    bool m_diagonal = false;
};

class TfrxShapeView : public TfrxView
{
    Q_OBJECT
    Q_CLASSINFO("Description", "Фигура")
    Q_PROPERTY(int Shape MEMBER m_shape)
public:
    Q_INVOKABLE explicit TfrxShapeView(QObject *parent = nullptr) : TfrxView(parent) { m_frame = frAll; }
    enum Kind { skRectangle = 0, skRoundRectangle = 1, skEllipse = 2 };
    int m_shape = skRectangle;
};

// A bar code (zint); Text may hold [expression] parts.
class TfrxBarCodeView : public TfrxView
{
    Q_OBJECT
    Q_CLASSINFO("Description", "Штрих-код")
    Q_PROPERTY(QString Text MEMBER m_text)
    Q_PROPERTY(QString BarType MEMBER m_barType)
    Q_PROPERTY(bool ShowText MEMBER m_showText)
public:
    Q_INVOKABLE explicit TfrxBarCodeView(QObject *parent = nullptr) : TfrxView(parent) {}
    QString m_text;
    QString m_barType = QStringLiteral("Code128"); // Code128, Code39, EAN13, EAN8, UPCA, ITF14, DataMatrix, PDF417
    bool m_showText = true;
};

class TQRcodeParams : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int Margin MEMBER m_margin)
    Q_PROPERTY(int PixelSize MEMBER m_pixelSize)
public:
    using QObject::QObject;
    int m_margin = 4;
    int m_pixelSize = 3;
};

// A QR code of Text or of a data field. It is always printed at its natural
// size: (modules + 2 × Margin) × PixelSize units each way.
class TfrxQRcode : public TfrxView
{
    Q_OBJECT
    Q_CLASSINFO("Description", "QR code")
    Q_PROPERTY(QString Text MEMBER m_text)
    Q_PROPERTY(TQRcodeParams *CodeParams READ codeParams)
public:
    Q_INVOKABLE explicit TfrxQRcode(QObject *parent = nullptr);
    TQRcodeParams *codeParams() const { return m_params; }
    QString m_text;

private:
    TQRcodeParams *m_params;
};

enum class TfrxBandType {
    ReportTitle,
    ReportSummary,
    PageHeader,
    PageFooter,
    ColumnHeader,
    ColumnFooter,
    Header,       // printed before the rows of its data band
    Footer,       // printed after them
    MasterData,
    DetailData,
    SubdetailData,
    GroupHeader,
    GroupFooter,
    Child         // printed right after the band that names it in Child
};
QString frxBandTypeName(TfrxBandType t);
bool frxBandTypeFromName(const QString &name, TfrxBandType &t);

class TfrxBand : public TfrxComponent
{
    Q_OBJECT
    Q_PROPERTY(QString BandType READ bandTypeName WRITE setBandTypeName)
    Q_PROPERTY(QString DataSet MEMBER m_dataSet)
    Q_PROPERTY(int RowCount MEMBER m_rowCount)
    Q_PROPERTY(QString Condition MEMBER m_condition)
    Q_PROPERTY(bool Stretched MEMBER m_stretched)
    Q_PROPERTY(bool AllowSplit MEMBER m_allowSplit)
    Q_PROPERTY(bool StartNewPage MEMBER m_startNewPage)
    Q_PROPERTY(bool StartNewColumn MEMBER m_startNewColumn)
    Q_PROPERTY(bool PrintOnFirstPage MEMBER m_printOnFirstPage)
    Q_PROPERTY(bool PrintOnLastPage MEMBER m_printOnLastPage)
    Q_PROPERTY(bool PrintIfDetailEmpty MEMBER m_printIfDetailEmpty)
    Q_PROPERTY(bool ReprintOnNewPage MEMBER m_reprintOnNewPage)
    Q_PROPERTY(QString Child MEMBER m_child)
public:
    Q_INVOKABLE explicit TfrxBand(QObject *parent = nullptr) : TfrxComponent(parent) { m_height = 20; }

    TfrxBandType type() const { return m_type; }
    void setType(TfrxBandType t) { m_type = t; }
    QString bandTypeName() const { return frxBandTypeName(m_type); }
    void setBandTypeName(const QString &n);
    bool isData() const;
    int dataLevel() const; // 1 master, 2 detail, 3 subdetail, 0 other bands
    QList<TfrxView *> views() const;

    TfrxBandType m_type = TfrxBandType::MasterData;
    QString m_dataSet;
    int m_rowCount = 0; // a data band without a data set prints this many rows
    QString m_condition; // group header: the expression whose change starts a group
    bool m_stretched = true;
    // A band that does not fit the rest of the page goes to the next one
    // whole; with AllowSplit it fills the page and goes on on the next. A band
    // taller than a whole page is split either way, so no text is lost.
    bool m_allowSplit = false;
    bool m_startNewPage = false;
    bool m_startNewColumn = false;
    bool m_printOnFirstPage = true;
    bool m_printOnLastPage = true;
    bool m_printIfDetailEmpty = true;
    bool m_reprintOnNewPage = false; // headers: printed again at the top of each new page
    QString m_child;
};

class TfrxReportPage : public TfrxComponent
{
    Q_OBJECT
    Q_PROPERTY(double PaperWidth MEMBER m_paperWidth)
    Q_PROPERTY(double PaperHeight MEMBER m_paperHeight)
    Q_PROPERTY(int Orientation MEMBER m_orientation)
    Q_PROPERTY(double LeftMargin MEMBER m_leftMargin)
    Q_PROPERTY(double TopMargin MEMBER m_topMargin)
    Q_PROPERTY(double RightMargin MEMBER m_rightMargin)
    Q_PROPERTY(double BottomMargin MEMBER m_bottomMargin)
    Q_PROPERTY(int Columns MEMBER m_columns)
    Q_PROPERTY(double ColumnWidth MEMBER m_columnWidth)
    Q_PROPERTY(bool TitleBeforeHeader MEMBER m_titleBeforeHeader)
public:
    Q_INVOKABLE explicit TfrxReportPage(QObject *parent = nullptr) : TfrxComponent(parent) {}

    // Paper size in millimetres as printed (landscape swaps width and height).
    double paperWidthMm() const { return m_orientation == 1 ? qMax(m_paperWidth, m_paperHeight) : qMin(m_paperWidth, m_paperHeight); }
    double paperHeightMm() const { return m_orientation == 1 ? qMin(m_paperWidth, m_paperHeight) : qMax(m_paperWidth, m_paperHeight); }
    // The printable width in units.
    double contentWidth() const { return (paperWidthMm() - m_leftMargin - m_rightMargin) * kFrxUnitsPerMm; }
    QList<TfrxBand *> bands() const; // in the order of their Top
    TfrxBand *addBand(TfrxBandType type, const QString &name, double height);

    double m_paperWidth = 210, m_paperHeight = 297;
    int m_orientation = 0; // 0 portrait, 1 landscape
    double m_leftMargin = 10, m_topMargin = 10, m_rightMargin = 10, m_bottomMargin = 10;
    int m_columns = 1;
    double m_columnWidth = 0; // millimetres; 0: the width divided by the columns
    bool m_titleBeforeHeader = true;
};

// Creates a view by its class name (TfrxMemoView ...); null for an unknown name.
TfrxView *frxCreateView(const QString &className, QObject *parent);
// The class names the designer offers, in order.
QStringList frxViewClassNames();
// Finds a component by name among the descendants of root (case-insensitive).
TfrxComponent *frxFindComponent(QObject *root, const QString &name);

// Published properties of a component as texts: the template file and the
// designer's property grid both go through these. Nested objects
// (CodeParams) appear as "CodeParams.Margin". TfrxBand's children and the
// QObject name are not listed; Name is.
struct TfrxPropertyText
{
    QString name;
    QString value;
    int type = 0; // QMetaType id of the property
};
QList<TfrxPropertyText> frxProperties(const QObject *object);
// Sets a property from its text; false when there is no such property or the
// text does not fit it.
bool frxSetProperty(QObject *object, const QString &name, const QString &text);
// Whether the object has that property ("CodeParams.Margin" for nested ones).
bool frxHasProperty(const QObject *object, const QString &name);
