#pragma once
// A prepared report: pages of positioned, evaluated objects, ready to be
// shown, printed, exported or saved as a prepared-report file (.fp3).
#include <QByteArray>
#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

class QFont;
class QIODevice;

struct TfrxPreparedObject
{
    enum Kind { Text, Line, Shape, Picture };
    Kind kind = Text;
    QString name;        // the template object it came from
    QRectF rect;         // units, from the paper's corner
    // Frame and fill (Text, Shape, Picture); Line uses frameWidth and frameColor.
    int frame = 0;
    double frameWidth = 1;
    QColor frameColor = Qt::black;
    QColor fillColor;
    // Text: the lines as they were broken when the report was prepared.
    QString text;
    QStringList lines;
    QString fontName;
    double fontSize = 10;
    int fontStyle = 0;
    QColor fontColor = Qt::black;
    int hAlign = 0;
    int vAlign = 0;
    double gapX = 2, gapY = 1;
    // Line: from the rect's top-left to its bottom-right (a zero width or
    // height makes it straight). Shape: its kind.
    int shape = 0;
    // Picture: an encoded image (PNG for generated codes).
    QByteArray image;
    bool keepAspect = true;
    bool center = true;
    bool smooth = true; // false for codes: their modules stay sharp
};

struct TfrxPreparedBand
{
    QString name;
    QString type;
    double top = 0;     // units, from the paper's top
    double height = 0;
};

struct TfrxPreparedPage
{
    double widthMm = 210, heightMm = 297;
    QList<TfrxPreparedBand> bands;
    QList<TfrxPreparedObject> objects;

    // The texts of the page in order, one a line (for searching and checks).
    QStringList texts() const;
};

class TfrxPreparedReport
{
public:
    QList<TfrxPreparedPage> pages;
    QString title;

    int pageCount() const { return pages.size(); }
    void clear() { pages.clear(); }

    // The prepared-report file: our own XML (images as Base64). Reading a
    // file that is no prepared report raises EVeltraError.
    void save(QIODevice &out) const;
    void saveToFile(const QString &fileName) const;
    void load(QIODevice &in);
    void loadFromFile(const QString &fileName);
};

// The font an object is measured and drawn with, for a device of the given
// resolution (dots per inch): sizes are given so that text measured at 96 dpi
// keeps its line breaks at any resolution.
QFont frxFont(const QString &name, double sizePt, int style, double deviceDpi = 96);
