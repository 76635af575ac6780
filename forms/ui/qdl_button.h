#pragma once
// The flat tool button of the list windows' tool panels: an image from an
// image list above a caption, centred, with a hover highlight, a pressed look
// and a drop shadow under the image while hovered.
#include <QAbstractButton>
#include <QPixmap>
#include <QPointer>
#include <array>

class QAction;

// A list of images of one size.
class TImageList : public QObject
{
    Q_OBJECT
public:
    explicit TImageList(QSize Size, QObject *Parent = nullptr) : QObject(Parent), m_size(Size) {}
    QSize ImageSize() const { return m_size; }
    int Count() const { return m_images.size(); }
    QPixmap Image(int Index) const { return m_images.value(Index); }
    void Add(const QPixmap &Image) { m_images.append(Image.scaled(m_size)); }

private:
    QSize m_size;
    QList<QPixmap> m_images;
};

// Where the image and the caption go in a button of size Client.
struct TqdlButtonLayout
{
    QRect Image;
    QRect Caption;
};

class TqdlButton : public QAbstractButton
{
    Q_OBJECT
    Q_PROPERTY(QColor Color READ Color WRITE SetColor)
    Q_PROPERTY(QColor FocusedColor READ FocusedColor WRITE SetFocusedColor)
    Q_PROPERTY(QColor PressedColor READ PressedColor WRITE SetPressedColor)
    Q_PROPERTY(QColor BorderColor READ BorderColor WRITE SetBorderColor)
    Q_PROPERTY(QColor ShadowColor READ ShadowColor WRITE SetShadowColor)
    Q_PROPERTY(bool UseShadow READ UseShadow WRITE SetUseShadow)
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
    Q_PROPERTY(int ImageIndex READ ImageIndex WRITE SetImageIndex)
    Q_PROPERTY(int Distance READ Distance WRITE SetDistance)
public:
    enum ColorIndex { ciColor = 0, ciFocused, ciPressed, ciBorder, ciShadow };

    explicit TqdlButton(QWidget *Parent = nullptr);

    QColor GetColor(int Index) const { return m_colors[size_t(Index)]; }
    void SetColorAt(int Index, const QColor &Value);
    QColor Color() const { return GetColor(ciColor); }
    void SetColor(const QColor &v) { SetColorAt(ciColor, v); }
    QColor FocusedColor() const { return GetColor(ciFocused); }
    void SetFocusedColor(const QColor &v) { SetColorAt(ciFocused, v); }
    QColor PressedColor() const { return GetColor(ciPressed); }
    void SetPressedColor(const QColor &v) { SetColorAt(ciPressed, v); }
    QColor BorderColor() const { return GetColor(ciBorder); }
    void SetBorderColor(const QColor &v) { SetColorAt(ciBorder, v); }
    QColor ShadowColor() const { return GetColor(ciShadow); }
    void SetShadowColor(const QColor &v) { SetColorAt(ciShadow, v); }

    bool UseShadow() const { return m_useShadow; }
    void SetUseShadow(bool v);
    bool Transparent() const { return m_transparent; }
    void SetTransparent(bool v);
    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int v);
    int Distance() const { return m_distance; }
    void SetDistance(int v);

    // Image lists of the normal, disabled and pressed looks; a list that goes
    // away is forgotten.
    void SetNormal(TImageList *List);
    void SetDisabled(TImageList *List);
    void SetHot(TImageList *List);
    TImageList *Normal() const { return m_normal; }

    // Takes the caption, hint, enabled state and image of the action and
    // triggers it when clicked.
    void SetAction(QAction *Action);
    QAction *Action() const { return m_action; }

    bool Hovered() const { return m_hovered; }
    bool Pressed() const { return m_pressed; }

    // The layout of the painting: integer division as the platform does it.
    static TqdlButtonLayout Layout(QSize Client, QSize Image, QSize Caption, int Distance);
    QSize sizeHint() const override { return QSize(60, 60); }

protected:
    void paintEvent(QPaintEvent *Event) override;
    void enterEvent(QEnterEvent *Event) override;
    void leaveEvent(QEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;
    void changeEvent(QEvent *Event) override;

private:
    void syncAction();
    std::array<QColor, 5> m_colors;
    bool m_useShadow = true;
    bool m_transparent = true;
    int m_imageIndex = -1;
    int m_distance = 5;
    bool m_hovered = false;
    bool m_pressed = false;
    QPointer<TImageList> m_normal, m_disabled, m_hot;
    QPointer<QAction> m_action;
};
