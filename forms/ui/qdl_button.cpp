/*
 * Paints a flat button from its own hover and press flags and can follow a QAction. The mouse
 * handlers set the flags and request a repaint; paintEvent then picks background, image list and
 * text look from them and takes the positions from Layout, which is pure arithmetic. SetAction
 * copies the action's state through syncAction at once and again when the action reports a change.
 */
#include "qdl_button.h"
#include <QAction>
#include <QEnterEvent>
#include <QPainter>

TqdlButton::TqdlButton(QWidget *Parent) : QAbstractButton(Parent)
{
    // The order is that of ColorIndex. The first colour is read from the palette once, so a later
    // palette change does not reach it.
    m_colors = {palette().color(QPalette::Button), QColor(0xB0, 0xAC, 0xD8), QColor(0x9F, 0x87, 0xC7),
                QColor(0, 0, 0x80), QColor(Qt::black)};
    resize(60, 60);
    setAttribute(Qt::WA_Hover);
}

void TqdlButton::SetColorAt(int Index, const QColor &Value)
{
    if (m_colors[size_t(Index)] == Value)
        return;
    m_colors[size_t(Index)] = Value;
    update();
}

void TqdlButton::SetUseShadow(bool v)
{
    if (m_useShadow != v) {
        m_useShadow = v;
        update();
    }
}

void TqdlButton::SetTransparent(bool v)
{
    if (m_transparent != v) {
        m_transparent = v;
        update();
    }
}

void TqdlButton::SetImageIndex(int v)
{
    if (m_imageIndex != v) {
        m_imageIndex = v;
        update();
    }
}

void TqdlButton::SetDistance(int v)
{
    if (m_distance != v) {
        m_distance = v;
        update();
    }
}

void TqdlButton::SetNormal(TImageList *List)
{
    m_normal = List;
    update();
}

void TqdlButton::SetDisabled(TImageList *List)
{
    m_disabled = List;
    update();
}

void TqdlButton::SetHot(TImageList *List)
{
    m_hot = List;
    update();
}

void TqdlButton::SetAction(QAction *Action)
{
    if (m_action)
        disconnect(m_action, nullptr, this, nullptr);
    m_action = Action;
    if (!Action)
        return;
    connect(Action, &QAction::changed, this, &TqdlButton::syncAction);
    connect(this, &QAbstractButton::clicked, Action, &QAction::trigger);
    syncAction();
}

void TqdlButton::syncAction()
{
    setText(m_action->text());
    setToolTip(m_action->toolTip());
    setEnabled(m_action->isEnabled());
    setVisible(m_action->isVisible());
    // The action's image is taken only while the button has none, so an index that was set before,
    // or came from an earlier sync, stays.
    if (m_imageIndex < 0 && m_action->property("ImageIndex").isValid())
        SetImageIndex(m_action->property("ImageIndex").toInt());
}

// With Client 60x60, Image 32x32, Caption 40x13 and Distance 5: S = 77, x0 = 10, the image lands
// at x 14 and y -17/2 + 32/2 = -8 + 16 = 8, the caption at x 10 and y 45. The division truncates
// toward zero, so shortening the sum to (H - ih - th) / 2 would give y 7.
TqdlButtonLayout TqdlButton::Layout(QSize Client, QSize Image, QSize Caption, int Distance)
{
    const int W = Client.width(), H = Client.height();
    const int iw = Image.width(), ih = Image.height(), tw = Caption.width(), th = Caption.height();
    const int w = qMax(tw, iw);
    // The sum of the two widths, as the platform's button computes it.
    const int S = tw + iw + Distance;
    const int x0 = (W - w) / 2;
    TqdlButtonLayout l;
    l.Image = QRect(x0 + (w - iw) / 2, (H - S) / 2 + (S - ih - th) / 2, iw, ih);
    l.Caption = QRect(x0 + (w - tw) / 2, l.Image.bottom() + 1 + Distance, tw, th);
    return l;
}

void TqdlButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect r = rect();
    TImageList *list = m_normal;
    // The pressed colour shows only while the mouse is also over the button; a transparent button
    // at rest fills nothing, so its parent shows through.
    if (!m_hovered || !isEnabled()) {
        if (!m_transparent)
            p.fillRect(r, Color());
    } else {
        if (m_pressed) {
            p.fillRect(r, PressedColor());
            if (m_hot)
                list = m_hot;
        } else {
            p.fillRect(r, FocusedColor());
        }
        p.setPen(BorderColor());
        p.setBrush(Qt::NoBrush);
        // A one pixel pen draws one pixel beyond the rectangle's width and height: at 60x60 the
        // frame runs from pixel 1 to 58, one in from the edge.
        p.drawRect(r.adjusted(1, 1, -2, -2));
    }
    // There is no fallback to the normal list: without a disabled list a disabled button shows its
    // caption alone.
    if (!isEnabled())
        list = m_disabled;

    const bool hasImage = list && m_imageIndex >= 0;
    const QSize imageSize = hasImage ? list->ImageSize() : QSize(0, 0);
    const int flags = Qt::AlignCenter | Qt::TextExpandTabs;
    const QString caption = text();
    QSize textSize(0, 0);
    QString shown = caption;
    if (!caption.isEmpty()) {
        shown = fontMetrics().elidedText(QString(caption).remove(QLatin1Char('&')), Qt::ElideRight, r.width());
        textSize = fontMetrics().boundingRect(r, flags, shown).size();
    }
    const TqdlButtonLayout l = Layout(r.size(), imageSize, textSize, m_distance);

    if (!caption.isEmpty()) {
        if (isEnabled()) {
            p.setPen(palette().color(QPalette::ButtonText));
            p.drawText(m_pressed ? l.Caption.translated(1, 1) : l.Caption, flags, shown);
        } else {
            p.setPen(palette().color(QPalette::Light));
            p.drawText(l.Caption.translated(1, 1), flags, shown);
            p.setPen(palette().color(QPalette::Dark));
            p.drawText(l.Caption, flags, shown);
        }
    }
    if (hasImage) {
        const QPixmap image = list->Image(m_imageIndex);
        // At rest the image sits one pixel down and right; hovering moves it back to its place, so
        // it seems to lift off the shadow, and pressing pushes it down again.
        if (m_pressed || !m_hovered) {
            p.drawPixmap(l.Image.topLeft() + QPoint(1, 1), image);
        } else {
            if (m_useShadow) {
                QImage shadow = image.toImage().convertToFormat(QImage::Format_ARGB32);
                QPainter sp(&shadow);
                // SourceIn keeps the alpha of the image and replaces its colour, which gives a
                // silhouette; this needs a format with an alpha channel.
                sp.setCompositionMode(QPainter::CompositionMode_SourceIn);
                sp.fillRect(shadow.rect(), ShadowColor());
                sp.end();
                p.drawImage(l.Image.topLeft() + QPoint(1, 1), shadow);
            }
            p.drawPixmap(l.Image.topLeft(), image);
        }
    }
}

void TqdlButton::enterEvent(QEnterEvent *Event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(Event);
}

void TqdlButton::leaveEvent(QEvent *Event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(Event);
}

void TqdlButton::mousePressEvent(QMouseEvent *Event)
{
    m_pressed = true;
    update();
    QAbstractButton::mousePressEvent(Event);
}

void TqdlButton::mouseReleaseEvent(QMouseEvent *Event)
{
    // Cleared before the base class runs, because that emits clicked from here and a slot should
    // already find the button released.
    m_pressed = false;
    update();
    QAbstractButton::mouseReleaseEvent(Event);
}

void TqdlButton::changeEvent(QEvent *Event)
{
    if (Event->type() == QEvent::EnabledChange)
        update();
    QAbstractButton::changeEvent(Event);
}
