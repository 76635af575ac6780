/*
 * Edits a flow chart in a dialog and keeps a history of whole-scheme snapshots for undo. The chart
 * does its own selecting and dragging; an event filter in front of it takes over zooming, drawing,
 * the rubber band and the pop-up menu. Commands that change the scheme run through storeOnce,
 * which turns their many change signals into one undo step. Panel settings follow the selection
 * and are applied back to it when the user picks another value. EditChart works on a copy and
 * writes it back on OK.
 */
#include "flow_chart_edit.h"
#include "flow_chart.h"
#include "flow_chart_edit_object.h"
#include "program_folder.h"
#include "ui_service.h"
#include <QApplication>
#include <QColorDialog>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QToolTip>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// Zoom values are percentages with 100 as actual size; 0 lies outside this range and stands for
// "fit".
constexpr int kZoomMax = 490;
constexpr int kZoomMin = 20;
constexpr int kZoomStep = 10;
// With 30 snapshots kept, 29 steps can be undone, since the newest one is the present state.
constexpr int kUndoCapacity = 30;
// Shifts pasted items so that they do not cover their originals exactly.
constexpr int kPasteOffset = 5;

const QString kFlcFilter = QStringLiteral("Flow Chart|*.flc");

void showColor(QPushButton *box, const QColor &c)
{
    box->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid gray").arg(c.name()));
}
} // namespace

// --- undo history -----------------------------------------------------------

bool TUndoManager::Store()
{
    // Appends the chart's present state to the history. The snapshots lie end to end in one byte
    // array and Sizes holds their lengths, so the sum of Sizes must equal the array's length and
    // Count the number of entries.
    if (!ChartControl)
        return CanUndo;
    const QByteArray s = ChartControl->SaveToStream();
    // A state equal to the newest snapshot is not stored again; this lets callers store freely,
    // even when nothing has changed.
    if (Count > 0 && Sizes.last() == s.size() && Snapshots.endsWith(s))
        return CanUndo;
    // At capacity the oldest snapshot is cut from the front to make room.
    if (Count >= Capacity) {
        Snapshots.remove(0, Sizes.first());
        Sizes.removeFirst();
        --Count;
    }
    Snapshots.append(s);
    Sizes.append(int(s.size()));
    ++Count;
    // One snapshot is merely the present state; going back takes a second one.
    CanUndo = Count > 1;
    return CanUndo;
}

void TUndoManager::Undo()
{
    if (!CanUndo || !ChartControl)
        return;
    // The newest snapshot is the present state, so the one before it is loaded. With sizes 100,
    // 120 and 90 the array has 310 bytes: the previous one starts at 310 - 90 - 120 = 100, and
    // afterwards 220 bytes remain.
    const qsizetype last = Sizes.last();
    const qsizetype prev = Sizes.at(Count - 2);
    const qsizetype prevStart = Snapshots.size() - last - prev;
    ChartControl->LoadFromStream(Snapshots.mid(prevStart, prev));
    // The undone state is dropped for good; there is no redo.
    Snapshots.truncate(Snapshots.size() - last);
    Sizes.removeLast();
    --Count;
    CanUndo = Count > 1;
}

QByteArray TUndoManager::Last() const
{
    return Count > 0 ? Snapshots.right(Sizes.last()) : QByteArray();
}

// --- the drawing in progress, over the scheme --------------------------------

class TChartOverlay : public QWidget
{
public:
    TChartOverlay(TFChartEditor2 *editor, QWidget *parent) : QWidget(parent), m_editor(editor)
    {
        // The overlay covers the whole viewport, so without this the mouse events would end here
        // instead of reaching the viewport and its event filter.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const TFChartEditor2 *e = m_editor;
        if (!e->m_drawing && !e->m_rubberBand)
            return;
        QPainter p(this);
        // Dots mark the selection frame, dashes a new object or connection.
        p.setPen(QPen(Qt::black, 1, e->m_rubberBand ? Qt::DotLine : Qt::DashLine));
        // Both points are in viewport pixels, the overlay's own coordinates; conversion to chart
        // coordinates waits until the drawing ends.
        const QRect r = QRect(e->m_start, e->m_last).normalized();
        if (e->m_rubberBand)
            p.drawRect(r);
        else if (e->m_objectButton->isChecked())
            p.drawPath(TFlowChartObject::ShapePathOf(QRectF(r), e->m_shapeStyle));
        else
            p.drawLine(e->m_start, e->m_last);
    }

private:
    TFChartEditor2 *m_editor;
};

// --- the window -------------------------------------------------------------

TFChartEditor2::TFChartEditor2(QWidget *parent)
    : QDialog(parent), m_chart(new TFlowChart(this)), m_bufferChart(new TFlowChart(this))
{
    setWindowTitle(QStringLiteral("dxFlowChart Editor"));
    resize(900, 640);
    // The buffer chart is never shown: it owns the copied items, so they outlive changes to the
    // visible chart.
    m_bufferChart->hide();
    m_chart->SetOptions(fcoDelete | fcoDragging | fcoSelect | fcoMultiSelect);
    m_objectFont = m_connectionFont = m_chart->font();
    m_undo.SetChart(m_chart);
    m_undo.SetCapacity(kUndoCapacity);
    connect(m_chart, &TFlowChart::Changed, this, &TFChartEditor2::chartChanged);
    connect(m_chart, &TFlowChart::SelectionChanged, this, &TFChartEditor2::selectionChanged);
    // The viewport's filter sees the mouse and resize events, the chart's own filter the keys.
    m_chart->viewport()->installEventFilter(this);
    m_chart->installEventFilter(this);
    m_overlay = new TChartOverlay(this, m_chart->viewport());

    // The menus come first because the panels and updateCommands work with the actions made there,
    // and updateCommands needs them all.
    buildMenus();
    buildPanels();
    updateCommands();
}

TFChartEditor2::~TFChartEditor2()
{
    // The child chart is destroyed after this class's members, so a late signal from it must no
    // longer reach the slots here.
    disconnect(m_chart, nullptr, this, nullptr);
    clearBuffer();
    QToolTip::hideText();
}

QAction *TFChartEditor2::Action(const QString &text) const
{
    // Texts are compared in full, mnemonic included: "&Undo" is found, "Undo" is not. Without a
    // match the result is null.
    for (QAction *a : m_actions)
        if (a->text() == text)
            return a;
    return nullptr;
}

void TFChartEditor2::buildMenus()
{
    m_menuBar = new QMenuBar(this);
    // Makes a menu command, connects it and enters it in the list that Action searches.
    auto add = [this](QMenu *menu, const QString &text, const QKeySequence &key, auto slot) {
        auto *a = new QAction(text, this);
        if (!key.isEmpty())
            a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        connect(a, &QAction::triggered, this, slot);
        menu->addAction(a);
        addAction(a); // shortcuts work while the menus are closed
        m_actions.append(a);
        return a;
    };
    QMenu *file = m_menuBar->addMenu(QStringLiteral("&File"));
    add(file, QStringLiteral("&Open"), {}, [this] { openFile(); });
    add(file, QStringLiteral("Save &As ..."), {}, [this] { saveFile(); });
    QMenu *edit = m_menuBar->addMenu(QStringLiteral("&Edit"));
    m_undoAction = add(edit, QStringLiteral("&Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z), [this] { undo(); });
    edit->addSeparator();
    m_cutAction = add(edit, QStringLiteral("Cu&t"), QKeySequence(Qt::CTRL | Qt::Key_X), [this] { cut(); });
    m_copyAction = add(edit, QStringLiteral("&Copy"), QKeySequence(Qt::CTRL | Qt::Key_C), [this] { copy(); });
    m_pasteAction = add(edit, QStringLiteral("&Paste"), QKeySequence(Qt::CTRL | Qt::Key_V), [this] { paste(); });
    // Deleting several items is recorded as a single undo step.
    m_deleteAction = add(edit, QStringLiteral("&Delete"), QKeySequence(Qt::Key_Delete),
                         [this] { storeOnce([this] { m_chart->DeleteSelection(); }); });
    edit->addSeparator();
    add(edit, QStringLiteral("Se&lect All"), QKeySequence(Qt::CTRL | Qt::Key_A), [this] { m_chart->SelectAll(); });
    m_clearSelAction = add(edit, QStringLiteral("Cl&ear Selection"), {}, [this] { m_chart->ClearSelection(); });
    edit->addSeparator();
    m_frontAction = add(edit, QStringLiteral("Bring To &Front"), {}, [this] {
        storeOnce([this] {
            for (TFlowChartObject *o : m_chart->SelectedObjects())
                o->BringToFront();
        });
    });
    m_backAction = add(edit, QStringLiteral("Send To &Back"), {}, [this] {
        storeOnce([this] {
            for (TFlowChartObject *o : m_chart->SelectedObjects())
                o->SendToBack();
        });
    });
    QMenu *view = m_menuBar->addMenu(QStringLiteral("&View"));
    m_zoomInAction = add(view, QStringLiteral("Zoom &In"), QKeySequence(Qt::CTRL | Qt::Key_I), [this] { zoomBy(kZoomStep); });
    m_zoomOutAction = add(view, QStringLiteral("Zoom &Out"), QKeySequence(Qt::CTRL | Qt::Key_U), [this] { zoomBy(-kZoomStep); });
    // A checkable action toggles before it is triggered, so isChecked already gives the new state
    // here.
    m_fitAction = add(view, QStringLiteral("&Fit"), QKeySequence(Qt::CTRL | Qt::Key_F), [this] { setFit(m_fitAction->isChecked()); });
    m_fitAction->setCheckable(true);
    m_actualAction = add(view, QStringLiteral("&Actual Size"), QKeySequence(Qt::CTRL | Qt::Key_Q), [this] {
        m_chart->SetZoom(100);
        updateCommands();
    });
    QMenu *unions = m_menuBar->addMenu(QStringLiteral("&Unions"));
    m_newUnionAction = add(unions, QStringLiteral("New Union"), {}, [this] { newUnion(); });
    m_addUnionAction = add(unions, QStringLiteral("Add To Union"), {}, [this] { addToUnion(); });
    m_removeUnionAction = add(unions, QStringLiteral("Remove From Union"), {}, [this] { removeFromUnion(); });
    m_clearUnionAction = add(unions, QStringLiteral("Clear Union"), {}, [this] { clearUnion(); });
    m_clearAllUnionsAction = add(unions, QStringLiteral("Clear All Unions"), {}, [this] { clearAllUnions(); });
    QMenu *helpMenu = m_menuBar->addMenu(QStringLiteral("&Help"));
    add(helpMenu, QStringLiteral("&Contents"), QKeySequence(Qt::Key_F1), [this] { help(); });

    // The pop-up menu repeats the edit and union commands.
    m_popup = new QMenu(this);
    m_popup->addActions({m_undoAction, m_cutAction, m_copyAction, m_pasteAction, m_deleteAction});
    m_popup->addSeparator();
    m_popup->addActions({m_frontAction, m_backAction});
    m_popup->addSeparator();
    m_popup->addActions({m_newUnionAction, m_addUnionAction, m_removeUnionAction, m_clearUnionAction,
                         m_clearAllUnionsAction});
    m_popup->addSeparator();
    m_propertiesAction = new QAction(QStringLiteral("&Properties"), this);
    // The pop-up position is remembered when the menu opens, because by the time of the click the
    // mouse is elsewhere.
    connect(m_propertiesAction, &QAction::triggered, this, [this] { properties(m_popupPoint); });
    m_removePointAction = new QAction(QStringLiteral("&Remove Point"), this);
    connect(m_removePointAction, &QAction::triggered, this, [this] { removePoint(); });
    m_popup->addActions({m_propertiesAction, m_removePointAction});
    m_actions.append({m_propertiesAction, m_removePointAction});
}

void TFChartEditor2::buildPanels()
{
    auto *tools = new QWidget(this);
    auto *tl = new QVBoxLayout(tools);
    tl->setContentsMargins(4, 4, 4, 4);
    auto button = [tools, tl](const QString &text, bool checkable) {
        auto *b = new QToolButton(tools);
        b->setText(text);
        b->setCheckable(checkable);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        tl->addWidget(b);
        return b;
    };
    auto caption = [tools, tl](const QString &text) {
        auto *l = new QLabel(text, tools);
        l->setStyleSheet(QStringLiteral("font-weight: bold"));
        tl->addWidget(l);
    };
    // A style button: a pop-up list of choices, each with its tag.
    auto styleButton = [this, &button](const QString &text, const QStringList &items, int firstTag,
                                       void (TFChartEditor2::*choose)(int)) {
        QToolButton *b = button(text, false);
        b->setPopupMode(QToolButton::InstantPopup);
        auto *menu = new QMenu(b);
        for (int i = 0; i < items.size(); ++i) {
            QAction *a = menu->addAction(items[i]);
            const int tag = firstTag + i;
            connect(a, &QAction::triggered, this, [this, choose, tag] { (this->*choose)(tag); });
        }
        b->setMenu(menu);
        return b;
    };
    caption(QStringLiteral("Create"));
    m_objectButton = button(QStringLiteral("Object"), true);
    m_connectButton = button(QStringLiteral("Connection"), true);
    m_returnButton = button(QStringLiteral("Connection (return)"), true);
    // Connected to clicked, not toggled, so unchecking a button from code does not start or end a
    // creation.
    for (QToolButton *b : {m_objectButton, m_connectButton, m_returnButton})
        connect(b, &QToolButton::clicked, this, [this, b] { startCreation(b); });
    caption(QStringLiteral("Object"));
    // The order is a grid read row by row: index = vertical * 3 + horizontal. "Right" is 5, that
    // is vertical 1 and horizontal 2; the choose methods take it apart with / 3 and % 3.
    const QStringList layouts{QStringLiteral("Top-Left"), QStringLiteral("Top"), QStringLiteral("Top-Right"),
                              QStringLiteral("Left"), QStringLiteral("Center"), QStringLiteral("Right"),
                              QStringLiteral("Bottom-Left"), QStringLiteral("Bottom"), QStringLiteral("Bottom-Right")};
    m_shapeButton = styleButton(QStringLiteral("Shape Style"),
                                {QStringLiteral("None"), QStringLiteral("Rectangle"), QStringLiteral("Ellipse"),
                                 QStringLiteral("Round Rect"), QStringLiteral("Diamond"), QStringLiteral("North Triangle"),
                                 QStringLiteral("South Triangle"), QStringLiteral("East Triangle"),
                                 QStringLiteral("West Triangle"), QStringLiteral("Hexagon")},
                                0, &TFChartEditor2::ChooseShapeStyle);
    QStringList widths;
    for (int i = 1; i <= 10; ++i)
        widths << QStringLiteral("%1 pt").arg(i);
    m_widthButton = styleButton(QStringLiteral("Shape Line Width"), widths, 1, &TFChartEditor2::ChooseLineWidth);
    m_layoutButton = styleButton(QStringLiteral("Text Layout"), layouts, 0, &TFChartEditor2::ChooseTextLayout);
    QToolButton *objectFont = button(QStringLiteral("Text Font"), false);
    connect(objectFont, &QToolButton::clicked, this, [this] {
        bool ok = false;
        // The dialog opens with the font of the first selected object, or with the remembered one
        // when none is selected. Cancelling changes nothing.
        const QFont start = m_chart->SelectedObjectCount() ? m_chart->SelectedObjects().first()->Font() : m_objectFont;
        const QFont f = QFontDialog::getFont(&ok, start, this);
        if (!ok)
            return;
        m_objectFont = f;
        storeOnce([this] {
            for (TFlowChartObject *o : m_chart->SelectedObjects())
                o->SetFont(m_objectFont);
        });
    });
    m_imageButton = styleButton(QStringLiteral("Image Layout"), layouts, 0, &TFChartEditor2::ChooseImageLayout);
    caption(QStringLiteral("Connect"));
    m_lineStyleButton = styleButton(QStringLiteral("Line Style"),
                                    {QStringLiteral("Straight"), QStringLiteral("Curved"),
                                     QStringLiteral("Rectangular Horizontal"), QStringLiteral("Rectangular Vertical")},
                                    1, &TFChartEditor2::ChooseLineStyle);
    QToolButton *conFont = button(QStringLiteral("Text Font"), false);
    connect(conFont, &QToolButton::clicked, this, [this] {
        bool ok = false;
        const QFont start =
            m_chart->SelectedConnectionCount() ? m_chart->SelectedConnections().first()->Font() : m_connectionFont;
        const QFont f = QFontDialog::getFont(&ok, start, this);
        if (!ok)
            return;
        m_connectionFont = f;
        storeOnce([this] {
            for (TFlowChartConnection *c : m_chart->SelectedConnections())
                c->SetFont(m_connectionFont);
        });
    });
    tl->addSpacing(8);
    m_zoomButton = button(QStringLiteral("Zoom"), true);
    // Connected to toggled, so that unchecking from code, as setFit and startCreation do, also
    // unlocks the selection and restores the cursor.
    connect(m_zoomButton, &QToolButton::toggled, this, [this](bool on) {
        if (on)
            m_chart->ClearSelection();
        m_chart->SetSelectionLocked(on);
        m_chart->viewport()->setCursor(on ? Qt::CrossCursor : Qt::ArrowCursor);
    });
    m_fitButton = button(QStringLiteral("Fit"), true);
    // Here clicked is used, because setFit sets the button's state itself and would otherwise be
    // called again.
    connect(m_fitButton, &QToolButton::clicked, this, [this](bool on) { setFit(on); });
    tl->addStretch();

    // The colours: foreground and background boxes, the palette, OK and Cancel.
    auto *bottom = new QWidget(this);
    auto *bl = new QHBoxLayout(bottom);
    bl->setContentsMargins(4, 4, 4, 4);
    m_fgBox = new QPushButton(bottom);
    m_bgBox = new QPushButton(bottom);
    for (QPushButton *box : {m_fgBox, m_bgBox}) {
        box->setFixedSize(28, 22);
        box->installEventFilter(this);
        bl->addWidget(box);
    }
    showColor(m_fgBox, m_fgColor);
    showColor(m_bgBox, m_bgColor);
    bl->addSpacing(8);
    static const QColor palette[16] = {Qt::black, Qt::white, Qt::gray, QColor(192, 192, 192),
                                       QColor(128, 0, 0), Qt::red, QColor(128, 128, 0), Qt::yellow,
                                       QColor(0, 128, 0), Qt::green, QColor(0, 128, 128), Qt::cyan,
                                       QColor(0, 0, 128), Qt::blue, QColor(128, 0, 128), Qt::magenta};
    for (const QColor &c : palette) {
        auto *box = new QPushButton(bottom);
        box->setFixedSize(18, 18);
        showColor(box, c);
        // PaletteClick reads the colour back from this property; the style sheet is for display
        // only.
        box->setProperty("paletteColor", c);
        box->installEventFilter(this);
        bl->addWidget(box);
        // The position in this list is the index that eventFilter passes to PaletteClick.
        m_palette.append(box);
    }
    bl->addStretch();
    m_ok = new QPushButton(QStringLiteral("OK"), bottom);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), bottom);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    bl->addWidget(m_ok);
    bl->addWidget(m_cancel);

    auto *middle = new QHBoxLayout;
    middle->addWidget(tools);
    middle->addWidget(m_chart, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setMenuBar(m_menuBar);
    layout->addLayout(middle, 1);
    layout->addWidget(bottom);
}

void TFChartEditor2::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Waits for the first show because EditChart fills the chart after the constructor has run;
    // showing the window again does not repeat it.
    if (!m_shown) {
        m_shown = true;
        // The opening state is the first snapshot.
        m_undo.Store();
        updateCommands();
    }
}

void TFChartEditor2::chartChanged()
{
    // Recording is off while a compound command or an undo runs; otherwise their intermediate
    // states would become steps of their own.
    if (m_recordUndo)
        m_undo.Store();
    updateCommands();
}

// Runs the changes with recording switched off and stores one snapshot at the end. Calls must not
// be nested: the inner one would switch recording on again for the rest of the outer one.
void TFChartEditor2::storeOnce(const std::function<void()> &changes)
{
    m_recordUndo = false;
    try {
        changes();
    } catch (...) {
        // After an exception recording goes on, but no snapshot is taken here; the error passes to
        // the caller.
        m_recordUndo = true;
        throw;
    }
    m_recordUndo = true;
    m_undo.Store();
    updateCommands();
}

void TFChartEditor2::selectionChanged()
{
    // Off during undo, so that reloading the scheme does not overwrite the panel's settings.
    if (m_handleSelection) {
        // With nothing selected the background box shows the chart's own colour. While an object
        // is being created it is left alone, because startCreation clears the selection and the
        // colour chosen for the new object would be lost.
        if (m_chart->SelectedObjectCount() == 0 && m_chart->SelectedConnectionCount() == 0 &&
            !m_objectButton->isChecked()) {
            m_bgColor = m_chart->Color();
            showColor(m_bgBox, m_bgColor);
        }
        if (m_chart->SelectedObjectCount() > 0) {
            TFlowChartObject *o = m_chart->SelectedObjects().first();
            m_shapeStyle = o->ShapeType();
            // Kept within the ten widths that the menu offers.
            m_lineWidth = std::clamp(o->ShapeWidth(), 1, 10);
            // Rebuilds the layout tag from its two parts: vertical 2 and horizontal 1 give 7,
            // "Bottom".
            m_textLayout = o->VertTextPos() * 3 + o->HorzTextPos();
            m_imageLayout = o->VertImagePos() * 3 + o->HorzImagePos();
            m_fgColor = o->ShapeColor();
            m_bgColor = o->BkColor();
            m_objectFont = o->Font();
        }
        // Follows the objects' part, so with both kinds selected the boxes show the connection's
        // colours.
        if (m_chart->SelectedConnectionCount() > 0) {
            TFlowChartConnection *c = m_chart->SelectedConnections().first();
            m_lineStyle = c->Style() + 1;
            m_fgColor = c->Color();
            m_bgColor = c->ArrowSource().Color;
            m_connectionFont = c->Font();
        }
        showColor(m_fgBox, m_fgColor);
        showColor(m_bgBox, m_bgColor);
    }
    updateCommands();
}

// Brings the commands' enabled state in line with selection, buffer, unions and zoom. Code that
// changes one of these without a chart signal has to call it itself, as copy and zoomBy do.
void TFChartEditor2::updateCommands()
{
    const int objs = m_chart->SelectedObjectCount();
    const bool any = objs > 0 || m_chart->SelectedConnectionCount() > 0;
    const bool fit = m_fitAction->isChecked();
    const int zoom = m_chart->Zoom();
    bool inUnion = false, isUnion = false;
    for (TFlowChartObject *o : m_chart->SelectedObjects()) {
        inUnion = inUnion || !o->ParentUnions().isEmpty();
        isUnion = isUnion || o->IsUnion();
    }
    const bool hasUnions = m_chart->HasUnions();
    m_undoAction->setEnabled(m_undo.GetCanUndo());
    for (QAction *a : {m_cutAction, m_copyAction, m_deleteAction, m_clearSelAction, m_propertiesAction})
        a->setEnabled(any);
    m_pasteAction->setEnabled(!m_buffer.isEmpty());
    m_frontAction->setEnabled(objs > 0);
    m_backAction->setEnabled(objs > 0);
    // A union needs a main object and at least one more.
    m_newUnionAction->setEnabled(objs > 1);
    m_addUnionAction->setEnabled(hasUnions && objs > 0);
    m_removeUnionAction->setEnabled(inUnion);
    m_clearUnionAction->setEnabled(isUnion);
    m_clearAllUnionsAction->setEnabled(hasUnions);
    // In fit mode the chart sets the scale itself, so the stepwise zoom commands are off.
    m_zoomInAction->setEnabled(!fit && zoom < kZoomMax);
    m_zoomOutAction->setEnabled(!fit && zoom > kZoomMin);
    m_actualAction->setEnabled(!fit && zoom != 100);
}

// --- commands ---------------------------------------------------------------

void TFChartEditor2::undo()
{
    // Loading the old snapshot raises change signals; recorded, they would put the restored state
    // back on the history as a new step.
    m_recordUndo = false;
    m_handleSelection = false;
    m_undo.Undo();
    m_handleSelection = true;
    m_recordUndo = true;
    updateCommands();
}

void TFChartEditor2::clearBuffer()
{
    // The list points at items owned by the buffer chart, so both are always emptied together.
    m_buffer.clear();
    m_bufferChart->Clear();
}

void TFChartEditor2::copy()
{
    clearBuffer();
    // Maps originals to their copies, so that connections can be attached to the copied objects;
    // for this the objects have to be copied first.
    QHash<TFlowChartObject *, TFlowChartObject *> copies;
    for (TFlowChartObject *o : m_chart->SelectedObjects()) {
        TFlowChartObject *c = m_bufferChart->CreateObject(o->Rect(), o->ShapeType());
        c->Assign(*o);
        copies.insert(o, c);
        m_buffer.append({c, 0});
    }
    for (TFlowChartConnection *con : m_chart->SelectedConnections()) {
        // An end gives null both when it had no object and when its object is not part of the
        // selection; the tests below tell the two cases apart.
        TFlowChartObject *src = copies.value(con->Source());
        TFlowChartObject *dst = copies.value(con->Destination());
        TFlowChartConnection *c = m_bufferChart->CreateConnection(src, dst, con->SourcePoint(), con->DestinationPoint());
        c->Assign(*con);
        // An end whose object stays behind becomes a free end where it was.
        if (con->Source() && !src)
            c->InsertPoint(0, con->Source()->LinkedPoint(con->SourcePoint()).toPoint());
        // The source point goes to the front and the destination point to the back, which keeps
        // the line running from source to destination.
        if (con->Destination() && !dst)
            c->AddPoint(con->Destination()->LinkedPoint(con->DestinationPoint()).toPoint());
        m_buffer.append({c, 1});
    }
    updateCommands();
}

void TFChartEditor2::paste()
{
    if (m_buffer.isEmpty())
        return;
    storeOnce([this] {
        m_chart->ClearSelection();
        // Maps buffer items to the new objects; the first pass fills it and the second attaches
        // the connections by it.
        QHash<TFlowChartItem *, TFlowChartObject *> pasted;
        for (const TBuferItem &b : std::as_const(m_buffer)) {
            if (b.Kind != 0)
                continue;
            // Kind decides the cast: copy stores 0 with objects and 1 with connections.
            auto *src = static_cast<TFlowChartObject *>(b.Item);
            TFlowChartObject *o = m_chart->CreateObject(src->Rect(), src->ShapeType());
            o->Assign(*src);
            // The buffer item itself is not moved, so a second paste lands on the same spot as the
            // first.
            o->MoveBy(kPasteOffset, kPasteOffset);
            o->BringToFront();
            m_chart->Select(o);
            pasted.insert(src, o);
        }
        for (const TBuferItem &b : std::as_const(m_buffer)) {
            if (b.Kind != 1)
                continue;
            auto *src = static_cast<TFlowChartConnection *>(b.Item);
            // A source or destination missing from the map yields null, and that end stays free.
            TFlowChartConnection *c = m_chart->CreateConnection(pasted.value(src->Source()), pasted.value(src->Destination()),
                                                                src->SourcePoint(), src->DestinationPoint());
            c->Assign(*src);
            // The line's points move by the same distance as the objects, so its course relative
            // to them is unchanged.
            for (int i = 0; i < c->PointCount(); ++i)
                c->SetPoint(i, c->Point(i) + QPoint(kPasteOffset, kPasteOffset));
            m_chart->Select(c);
        }
    });
}

void TFChartEditor2::cut()
{
    storeOnce([this] {
        // Copying has to come first, since it reads the selection that the next call deletes.
        copy();
        m_chart->DeleteSelection();
    });
}

void TFChartEditor2::zoomBy(int delta)
{
    const int zoom = m_chart->Zoom();
    // Zoom 0 is fit mode, where adding a step would make no sense.
    if (zoom == 0)
        return;
    if (delta > 0 && zoom < kZoomMax)
        m_chart->SetZoom(std::min(zoom + delta, kZoomMax));
    else if (delta < 0 && zoom > kZoomMin)
        m_chart->SetZoom(std::max(zoom + delta, kZoomMin));
    updateCommands();
}

void TFChartEditor2::setFit(bool on)
{
    // Keeps the menu command and the panel button in step, whichever of the two was used.
    m_fitAction->setChecked(on);
    m_fitButton->setChecked(on);
    if (on) {
        m_zoomButton->setChecked(false);
        m_chart->SetZoom(0);
    } else {
        // Leaving fit mode returns to actual size, not to the zoom that was set before.
        m_chart->SetZoom(100);
    }
    m_zoomButton->setEnabled(!on);
    updateCommands();
}

void TFChartEditor2::newUnion()
{
    const auto sel = m_chart->SelectedObjects();
    if (sel.size() < 2)
        return;
    // The first selected object becomes the main item and the others join it.
    TFlowChartObject *main = sel.first();
    storeOnce([&] {
        // An object that is itself a union already containing the main item is passed over; adding
        // it would make two unions contain each other.
        for (TFlowChartObject *o : sel.mid(1))
            if (!(o->IsUnion() && o->HasInUnion(main)))
                main->AddToUnion(o);
    });
}

void TFChartEditor2::addToUnion()
{
    TFlowChartObject *u = m_chart->ChooseUnion(nullptr);
    // No union chosen leaves the scheme and the history as they are.
    if (!u)
        return;
    storeOnce([&] {
        for (TFlowChartObject *o : m_chart->SelectedObjects())
            if (!(o->IsUnion() && o->HasInUnion(u)))
                u->AddToUnion(o);
    });
}

void TFChartEditor2::removeFromUnion()
{
    const auto sel = m_chart->SelectedObjects();
    // One selected object inside a union is enough to go on.
    const bool inUnion = std::any_of(sel.cbegin(), sel.cend(), [](TFlowChartObject *o) { return !o->ParentUnions().isEmpty(); });
    if (!inUnion)
        return;
    TFlowChartObject *u = m_chart->ChooseUnion(sel.first());
    if (!u)
        return;
    storeOnce([&] {
        for (TFlowChartObject *o : sel)
            u->RemoveFromUnion(o);
    });
}

void TFChartEditor2::clearUnion()
{
    storeOnce([this] {
        for (TFlowChartObject *o : m_chart->SelectedObjects())
            if (o->IsUnion())
                o->ClearUnion();
    });
}

void TFChartEditor2::clearAllUnions()
{
    storeOnce([this] {
        for (TFlowChartObject *o : m_chart->Unions())
            o->ClearUnion();
    });
}

QString TFChartEditor2::UnionHint(TFlowChartObject *obj) const
{
    if (!obj)
        return QString();
    const QList<TFlowChartObject *> unions = m_chart->Unions();
    QString hint;
    // Unions are numbered from 1 by their place in the chart's list. An object heading union 2 and
    // belonging to 1 and 3 reads "Main Item of the Union 2 and Child Item of the Unions 1, 3".
    if (obj->IsUnion())
        hint = QStringLiteral("Main Item of the Union ") + QString::number(unions.indexOf(obj) + 1);
    const QList<TFlowChartObject *> parents = obj->ParentUnions();
    if (!parents.isEmpty()) {
        QStringList numbers;
        for (TFlowChartObject *p : parents)
            numbers << QString::number(unions.indexOf(p) + 1);
        hint += hint.isEmpty() ? QStringLiteral("Child Item of the ") : QStringLiteral(" and Child Item of the ");
        hint += (parents.size() == 1 ? QStringLiteral("Union ") : QStringLiteral("Unions ")) + numbers.join(QStringLiteral(", "));
    }
    return hint;
}

void TFChartEditor2::properties(const QPoint &at)
{
    // The point decides whether an object or a connection is edited; the item itself is the first
    // selected one of that kind. An object takes precedence.
    const TFcHitTest ht = m_chart->GetHitTestAt(at);
    const TFcHitTest onConnection = htOnConnection | htOnConLabel | htOnArrowSrc | htOnArrowDst;
    bool accepted = false;
    // Changes made while the dialog is open are not recorded one by one; an accepted dialog gives
    // one step, a cancelled one none.
    m_recordUndo = false;
    try {
        if ((ht & (htOnObject | htByObject)) && m_chart->SelectedObjectCount() > 0)
            accepted = EditChartObject(m_chart, m_chart->SelectedObjects().first());
        else if ((ht & onConnection) && m_chart->SelectedConnectionCount() > 0)
            accepted = m_chart->EditConnection(m_chart->SelectedConnections().first());
    } catch (...) {
        m_recordUndo = true;
        throw;
    }
    m_recordUndo = true;
    if (accepted)
        m_undo.Store();
    updateCommands();
}

void TFChartEditor2::removePoint()
{
    // Uses the point where the menu was opened, converted to chart coordinates.
    const QPointF at = m_chart->ChartPoint(m_popupPoint);
    storeOnce([&] {
        for (TFlowChartConnection *c : m_chart->SelectedConnections()) {
            const int i = c->PointAt(at, m_chart->Tolerance() + 1);
            // Free ends stay, since they hold the line's end where no object does. mousePress
            // applies the same test when it enables the command.
            if (i >= 0 && !c->IsFreeEnd(i))
                c->RemovePoint(i);
        }
    });
}

void TFChartEditor2::openFile()
{
    const QString name = Ui().chooseOpenFile(QString(), QString(), kFlcFilter);
    if (name.isEmpty())
        return;
    // Opening a file is one undo step, so the scheme edited before can be brought back.
    storeOnce([&] { m_chart->LoadFromFile(name); });
}

void TFChartEditor2::saveFile()
{
    QString name = Ui().chooseSaveFile(QString(), QString(), kFlcFilter);
    if (name.isEmpty())
        return;
    // "plan" becomes "plan.flc"; a name that already has a suffix, whatever it is, stays as typed.
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".flc");
    m_chart->SaveToFile(name);
}

void TFChartEditor2::help()
{
    const QString file = QStringLiteral("FCEditor.hlp");
    // The current folder is searched before the program's folder; when neither has the file,
    // nothing happens.
    for (const QString &dir : {QDir::currentPath(), ProgramFolder()}) {
        const QString path = QDir(dir).filePath(file);
        if (QFileInfo::exists(path)) {
            QDesktopServices::openUrl(QUrl::fromLocalFile(path));
            return;
        }
    }
}

void TFChartEditor2::ChooseShapeStyle(int tag)
{
    m_shapeStyle = tag;
    // Works because the shape tags start at 0 and so equal the positions in the menu; a tag
    // outside the menu would give a null action.
    m_shapeButton->setToolTip(m_shapeButton->menu()->actions().value(tag)->text());
    storeOnce([this] {
        for (TFlowChartObject *o : m_chart->SelectedObjects())
            o->SetShapeType(m_shapeStyle);
    });
}

void TFChartEditor2::ChooseLineWidth(int tag)
{
    m_lineWidth = tag;
    storeOnce([this] {
        for (TFlowChartObject *o : m_chart->SelectedObjects())
            o->SetShapeWidth(m_lineWidth);
    });
}

void TFChartEditor2::ChooseTextLayout(int tag)
{
    m_textLayout = tag;
    storeOnce([this] {
        for (TFlowChartObject *o : m_chart->SelectedObjects()) {
            // Tag 7, "Bottom", gives horizontal 1 and vertical 2.
            o->SetHorzTextPos(m_textLayout % 3);
            o->SetVertTextPos(m_textLayout / 3);
        }
    });
}

void TFChartEditor2::ChooseImageLayout(int tag)
{
    m_imageLayout = tag;
    storeOnce([this] {
        for (TFlowChartObject *o : m_chart->SelectedObjects()) {
            o->SetHorzImagePos(m_imageLayout % 3);
            o->SetVertImagePos(m_imageLayout / 3);
        }
    });
}

void TFChartEditor2::ChooseLineStyle(int tag)
{
    m_lineStyle = tag;
    storeOnce([this] {
        // Tags 1 to 4 stand for the chart's styles 0 to 3.
        for (TFlowChartConnection *c : m_chart->SelectedConnections())
            c->SetStyle(m_lineStyle - 1);
    });
}

// A left click sets the foreground colour, a right click the background. The choice is remembered
// and applied to the selection in one undo step.
void TFChartEditor2::PaletteClick(int index, bool right)
{
    const QColor c = m_palette.at(index)->property("paletteColor").value<QColor>();
    storeOnce([&] {
        if (right) {
            m_bgColor = c;
            for (TFlowChartObject *o : m_chart->SelectedObjects())
                o->SetBkColor(c);
            // A connection has no background of its own; the colour goes to its two arrowheads.
            // The arrow is read, changed and set again, so its type and size are kept.
            for (TFlowChartConnection *con : m_chart->SelectedConnections()) {
                TFcArrow a = con->ArrowSource();
                a.Color = c;
                con->SetArrowSource(a);
                a = con->ArrowDest();
                a.Color = c;
                con->SetArrowDest(a);
            }
            // With nothing selected the background colour is meant for the chart itself.
            if (m_chart->SelectedObjectCount() == 0 && m_chart->SelectedConnectionCount() == 0)
                m_chart->SetColor(c);
        } else {
            m_fgColor = c;
            for (TFlowChartObject *o : m_chart->SelectedObjects())
                o->SetShapeColor(c);
            for (TFlowChartConnection *con : m_chart->SelectedConnections())
                con->SetColor(c);
        }
    });
    showColor(m_fgBox, m_fgColor);
    showColor(m_bgBox, m_bgColor);
}

// Gives an object the editor's current settings; the layout tags are split in the same way as in
// the choose methods.
void TFChartEditor2::applyObjectSettings(TFlowChartObject *obj)
{
    obj->SetShapeType(m_shapeStyle);
    obj->SetShapeWidth(m_lineWidth);
    obj->SetHorzTextPos(m_textLayout % 3);
    obj->SetVertTextPos(m_textLayout / 3);
    obj->SetHorzImagePos(m_imageLayout % 3);
    obj->SetVertImagePos(m_imageLayout / 3);
    obj->SetShapeColor(m_fgColor);
    obj->SetBkColor(m_bgColor);
    obj->SetFont(m_objectFont);
}

void TFChartEditor2::applyConnectionSettings(TFlowChartConnection *con)
{
    con->SetStyle(m_lineStyle - 1);
    con->SetColor(m_fgColor);
    // Only the arrowheads' colour is replaced, so types and sizes set earlier, as in endDrawing,
    // survive.
    TFcArrow a = con->ArrowSource();
    a.Color = m_bgColor;
    con->SetArrowSource(a);
    a = con->ArrowDest();
    a.Color = m_bgColor;
    con->SetArrowDest(a);
    con->SetFont(m_connectionFont);
}

// --- the mouse and keys on the scheme --------------------------------------

void TFChartEditor2::startCreation(QToolButton *button)
{
    // At most one creation button stays down, but all three may be up, so clicking the active one
    // again ends the creation mode.
    for (QToolButton *b : {m_objectButton, m_connectButton, m_returnButton})
        if (b != button)
            b->setChecked(false);
    const bool creating = button->isChecked();
    // Tested before the selection is cleared below, because it depends on the two selected
    // objects.
    if (creating && button != m_objectButton && m_chart->SelectedObjectCount() == 2 &&
        m_chart->SelectedConnectionCount() == 0) {
        // Two objects selected: join them at once.
        TFlowChartObject *a = m_chart->SelectedObjects().at(0), *b = m_chart->SelectedObjects().at(1);
        storeOnce([&] {
            TFlowChartConnection *c = m_chart->CreateConnection(a, b, 0, 0);
            m_chart->ClearSelection();
            m_chart->Select(c);
            applyConnectionSettings(c);
        });
        // The connection is finished, so no drawing mode is started and the selection stays
        // unlocked.
        m_connectButton->setChecked(false);
        m_returnButton->setChecked(false);
        return;
    }
    if (creating) {
        m_zoomButton->setChecked(false);
        m_chart->ClearSelection();
    }
    // Stands last because unchecking the zoom button above unlocks the selection. While locked,
    // the chart does not react to the press that starts a drawing.
    m_chart->SetSelectionLocked(creating);
}

// Takes events before their widgets do: true means the event is used up, false lets the widget
// handle it as usual. It serves the viewport, the chart and the colour boxes.
bool TFChartEditor2::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == m_chart->viewport()) {
        switch (e->type()) {
        // Keeps the overlay as large as the viewport, as no layout manages it.
        case QEvent::Resize: m_overlay->resize(m_chart->viewport()->size()); break;
        case QEvent::MouseButtonPress: {
            auto *me = static_cast<QMouseEvent *>(e);
            const bool creating = m_objectButton->isChecked() || m_connectButton->isChecked() || m_returnButton->isChecked();
            // Zoom mode comes before the other modes: a click enlarges by one step, with Alt it
            // reduces.
            if (m_zoomButton->isChecked()) {
                zoomBy(me->modifiers() & Qt::AltModifier ? -kZoomStep : kZoomStep);
                return true;
            }
            if (creating) {
                if (me->button() == Qt::LeftButton) {
                    m_drawing = true;
                    m_start = m_last = me->position().toPoint();
                    m_chart->setFocus();
                }
                // Other mouse buttons are swallowed as well while creating, so no pop-up menu
                // opens in the middle of it.
                return true;
            }
            return mousePress(me);
        }
        case QEvent::MouseMove: {
            auto *me = static_cast<QMouseEvent *>(e);
            if (m_drawing || m_rubberBand) {
                // The move is used up here, so the chart does not start dragging at the same time.
                m_last = me->position().toPoint();
                m_overlay->update();
                return true;
            }
            mouseMove(me);
            break;
        }
        case QEvent::MouseButtonRelease: {
            auto *me = static_cast<QMouseEvent *>(e);
            if (m_drawing && me->button() == Qt::LeftButton) {
                endDrawing(me->position().toPoint(), false);
                return true;
            }
            if (m_rubberBand && me->button() == Qt::LeftButton) {
                endRubberBand(me->position().toPoint(), false);
                return true;
            }
            break;
        }
        case QEvent::MouseButtonDblClick: {
            auto *me = static_cast<QMouseEvent *>(e);
            if (!m_zoomButton->isChecked() && me->button() == Qt::LeftButton) {
                m_popupPoint = me->position().toPoint();
                properties(m_popupPoint);
                return true;
            }
            break;
        }
        default: break;
        }
        return false;
    }
    if (watched == m_chart) {
        if (e->type() == QEvent::KeyPress) {
            auto *ke = static_cast<QKeyEvent *>(e);
            // A key event has no position of its own here, so the current mouse position serves as
            // the end point.
            const QPoint mouse = m_chart->viewport()->mapFromGlobal(QCursor::pos());
            // A key ends the frame, Escape without selecting. Shift is excepted because it is held
            // to extend a selection.
            if (m_rubberBand && ke->key() != Qt::Key_Shift) {
                endRubberBand(mouse, ke->key() == Qt::Key_Escape);
                return true;
            }
            if (m_drawing) {
                endDrawing(mouse, ke->key() == Qt::Key_Escape);
                return true;
            }
            // Ctrl+Insert, Shift+Insert and Shift+Delete are the older keys for copy, paste and
            // cut; they obey the same enabled states as the menu commands.
            if (ke->key() == Qt::Key_Insert && ke->modifiers() == Qt::ControlModifier && m_copyAction->isEnabled()) {
                copy();
                return true;
            }
            if (ke->key() == Qt::Key_Insert && ke->modifiers() == Qt::ShiftModifier && m_pasteAction->isEnabled()) {
                paste();
                return true;
            }
            if (ke->key() == Qt::Key_Delete && ke->modifiers() == Qt::ShiftModifier && m_cutAction->isEnabled()) {
                cut();
                return true;
            }
            if (ke->key() == Qt::Key_Menu) {
                m_popupPoint = mouse;
                m_popup->popup(m_chart->viewport()->mapToGlobal(mouse));
                return true;
            }
        } else if (e->type() == QEvent::KeyRelease) {
            auto *ke = static_cast<QKeyEvent *>(e);
            // Stores the state once the key is let go, not at every repeat; if the deletion is
            // already recorded, Store finds an equal snapshot and adds nothing.
            if (ke->key() == Qt::Key_Delete && !ke->isAutoRepeat()) {
                m_undo.Store();
                updateCommands();
            }
        }
        return false;
    }
    // The colour boxes and the palette.
    if (auto *box = qobject_cast<QPushButton *>(watched)) {
        // -1 for the foreground and background boxes, which tells them from the palette.
        const int index = m_palette.indexOf(box);
        if (e->type() == QEvent::MouseButtonPress) {
            auto *me = static_cast<QMouseEvent *>(e);
            if (index >= 0) {
                PaletteClick(index, me->button() == Qt::RightButton);
                return true;
            }
        } else if (e->type() == QEvent::MouseButtonDblClick && (box == m_fgBox || box == m_bgBox)) {
            const QColor c = QColorDialog::getColor(box == m_fgBox ? m_fgColor : m_bgColor, this);
            // An invalid colour means that the dialog was cancelled; the old one stays.
            if (c.isValid())
                (box == m_fgBox ? m_fgColor : m_bgColor) = c;
            showColor(box, box == m_fgBox ? m_fgColor : m_bgColor);
            return true;
        } else if (e->type() == QEvent::MouseButtonRelease && (box == m_fgBox || box == m_bgBox)) {
            // A click re-applies the box's colour to the selection.
            const bool fg = box == m_fgBox;
            storeOnce([&] {
                for (TFlowChartObject *o : m_chart->SelectedObjects())
                    fg ? o->SetShapeColor(m_fgColor) : o->SetBkColor(m_bgColor);
                for (TFlowChartConnection *c : m_chart->SelectedConnections()) {
                    if (fg) {
                        c->SetColor(m_fgColor);
                    } else {
                        TFcArrow a = c->ArrowSource();
                        a.Color = m_bgColor;
                        c->SetArrowSource(a);
                        a = c->ArrowDest();
                        a.Color = m_bgColor;
                        c->SetArrowDest(a);
                    }
                }
            });
        }
    }
    return QDialog::eventFilter(watched, e);
}

// Handles presses outside the zoom and creation modes. True keeps the press from the chart; false
// leaves selecting and dragging to it.
bool TFChartEditor2::mousePress(QMouseEvent *e)
{
    const QPoint pos = e->position().toPoint();
    if (e->button() == Qt::RightButton) {
        // A right click with nothing selected first selects what lies under it, a connection
        // before an object, so the menu has something to act on. An existing selection is kept.
        if (m_chart->SelectedObjectCount() == 0 && m_chart->SelectedConnectionCount() == 0) {
            if (TFlowChartConnection *c = m_chart->GetConnectionAt(pos))
                m_chart->Select(c);
            else if (TFlowChartObject *o = m_chart->GetObjectAt(pos))
                m_chart->Select(o);
        }
        m_popupPoint = pos;
        bool innerPoint = false;
        // "Remove Point" is offered only on a bend of a selected connection, not on a free end.
        if (m_chart->GetHitTestAt(pos) & htOnSelPoint)
            for (TFlowChartConnection *c : m_chart->SelectedConnections()) {
                const int i = c->PointAt(m_chart->ChartPoint(pos), m_chart->Tolerance() + 1);
                innerPoint = innerPoint || (i >= 0 && !c->IsFreeEnd(i));
            }
        m_removePointAction->setEnabled(innerPoint);
        m_popup->popup(m_chart->viewport()->mapToGlobal(pos));
        return true;
    }
    if (e->button() != Qt::LeftButton)
        return false;
    const TFcHitTest ht = m_chart->GetHitTestAt(pos);
    // Equality is meant: any further hit flag means that the chart has something to do at this
    // point, and the press is passed on.
    if (ht == htNowhere || ht == TFcHitTest(htByObject)) {
        // Without Shift a new frame starts from an empty selection; with Shift it adds to or takes
        // from the present one.
        if (!(e->modifiers() & Qt::ShiftModifier))
            m_chart->ClearSelection();
        m_rubberBand = true;
        m_start = m_last = pos;
        m_chart->setFocus();
        return true;
    }
    return false;
}

void TFChartEditor2::mouseMove(QMouseEvent *e)
{
    if (m_zoomButton->isChecked() || m_objectButton->isChecked() || m_connectButton->isChecked() ||
        m_returnButton->isChecked())
        return;
    TFlowChartObject *obj = m_chart->GetObjectAt(e->position().toPoint());
    // The hint changes only when the pointer reaches another object or leaves one, so the tool tip
    // is not shown anew at every move.
    if (obj == m_hintObject)
        return;
    m_hintObject = obj;
    const QString hint = UnionHint(obj);
    if (hint.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(e->globalPosition().toPoint(), hint, m_chart->viewport(), QRect(), 5000);
}

// Ends the drawing and creates the object or connection. The button is released in every case, so
// a click on it serves for one drawing.
void TFChartEditor2::endDrawing(const QPoint &end, bool cancel)
{
    m_drawing = false;
    m_overlay->update();
    const int dx = std::abs(end.x() - m_start.x()), dy = std::abs(end.y() - m_start.y());
    if (m_objectButton->isChecked()) {
        m_objectButton->setChecked(false);
        m_chart->SetSelectionLocked(false);
        // An object needs more than 5 pixels in both directions, a connection below in just one,
        // because a line may be level: a drag of 40 by 3 gives a connection but no object.
        if (cancel || dx <= 5 || dy <= 5)
            return;
        // Converted to chart coordinates and normalized, so that dragging up or to the left gives
        // a valid rectangle too.
        const QRect rect = QRect(m_chart->ChartPoint(m_start).toPoint(), m_chart->ChartPoint(end).toPoint()).normalized();
        storeOnce([&] {
            TFlowChartObject *o = m_chart->CreateObject(rect, m_shapeStyle);
            m_chart->ClearSelection();
            m_chart->Select(o);
            applyObjectSettings(o);
            if (o->Text().isEmpty())
                o->SetText(QStringLiteral("Object ") + QString::number(m_chart->ObjectCount()));
        });
        return;
    }
    // Read before the buttons are released, as it decides the link points and the arrow at the
    // source.
    const bool direct = m_connectButton->isChecked();
    m_connectButton->setChecked(false);
    m_returnButton->setChecked(false);
    m_chart->SetSelectionLocked(false);
    if (cancel || (dx <= 5 && dy <= 5))
        return;
    TFlowChartObject *src = m_chart->GetObjectAt(m_start);
    TFlowChartObject *dst = m_chart->GetObjectAt(end);
    storeOnce([&] {
        TFlowChartConnection *c = direct ? m_chart->CreateConnection(src, dst, 14, 6)
                                         : m_chart->CreateConnection(src, dst, 6, 10);
        // Ends drawn over no object become free points; the start is added before the end to keep
        // the line's direction.
        if (!src)
            c->AddPoint(m_chart->ChartPoint(m_start).toPoint());
        if (!dst)
            c->AddPoint(m_chart->ChartPoint(end).toPoint());
        c->SetArrowSource({direct ? fcaEllipse : fcaRect, 10, 10, m_bgColor});
        c->SetArrowDest({fcaArrow, 10, 10, m_bgColor});
        m_chart->ClearSelection();
        m_chart->Select(c);
        applyConnectionSettings(c);
    });
}

void TFChartEditor2::endRubberBand(const QPoint &end, bool cancel)
{
    m_rubberBand = false;
    m_overlay->update();
    if (cancel)
        return;
    // The frame was drawn in viewport pixels, while the items are tested in chart coordinates.
    const QRect r = QRect(m_chart->ChartPoint(m_start).toPoint(), m_chart->ChartPoint(end).toPoint()).normalized();
    // Items inside the frame change their state, so with Shift a second frame over selected items
    // deselects them.
    for (TFlowChartObject *o : m_chart->Objects())
        if (o->InRect(r))
            m_chart->Select(o, !o->Selected());
    for (TFlowChartConnection *c : m_chart->Connections())
        if (c->InRect(r))
            m_chart->Select(c, !c->Selected());
}

// Lets the user edit a copy of the chart and reports whether it was taken over. Until OK the
// original is only read, so cancelling needs no restoring.
bool EditChart(TFlowChart *Chart, const QString &Caption)
{
    const QByteArray scheme = Chart->SaveToStream();
    TFChartEditor2 editor(Chart->window());
    // Images, colour and font are handed over besides the stream, before the scheme is loaded.
    editor.Chart()->SetImages(Chart->Images());
    editor.Chart()->SetColor(Chart->Color());
    editor.Chart()->setFont(Chart->font());
    editor.Chart()->SetZoom(100);
    editor.Chart()->LoadFromStream(scheme);
    editor.setWindowTitle(Caption.isEmpty() ? QStringLiteral("ExpressFlowChart Editor") : Caption);
    if (editor.exec() != QDialog::Accepted)
        return false;
    // The scheme and the colour go back to the original; images and font are not written back.
    Chart->LoadFromStream(editor.Chart()->SaveToStream());
    Chart->SetColor(editor.Chart()->Color());
    return true;
}
