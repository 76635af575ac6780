#pragma once
// The scheme editor of process patterns: a modal window over the flow-chart
// control with an undo history of whole-scheme snapshots, a copy-and-paste
// buffer, drawing with the mouse, style tools and a palette, unions and zoom.
#include <QByteArray>
#include <QColor>
#include <QFont>
#include <algorithm>
#include <functional>
#include <QDialog>
#include <QList>
#include <QPoint>

class QAction;
class QMenu;
class QMenuBar;
class QToolButton;
class QPushButton;
class TFlowChart;
class TFlowChartItem;
class TFlowChartObject;

// Snapshots of a chart's scheme, kept one after another in one buffer.
class TUndoManager
{
public:
    static constexpr int kMaxCapacity = 200;
    TUndoManager() = default;
    void SetChart(TFlowChart *Chart) { ChartControl = Chart; }
    void SetCapacity(int N) { Capacity = std::clamp(N, 1, kMaxCapacity); }
    // Stores the scheme unless it equals the last snapshot; returns CanUndo.
    bool Store();
    // Restores the snapshot before the last and drops the last.
    void Undo();
    bool GetCanUndo() const { return CanUndo; }
    int GetCount() const { return Count; }
    int GetCapacity() const { return Capacity; }
    QByteArray Last() const;

private:
    QByteArray Snapshots;
    TFlowChart *ChartControl = nullptr;
    int Capacity = 10;
    bool CanUndo = false;
    int Count = 0;
    QList<int> Sizes;
};

struct TBuferItem {
    TFlowChartItem *Item = nullptr;
    int Kind = 0; // 0 object, 1 connection
};

class TFChartEditor2 : public QDialog
{
    Q_OBJECT
public:
    explicit TFChartEditor2(QWidget *parent = nullptr);
    ~TFChartEditor2() override;

    TFlowChart *Chart() const { return m_chart; }
    TUndoManager &UndoManager() { return m_undo; }
    int BufferCount() const { return m_buffer.size(); }
    QMenu *PopupMenu() const { return m_popup; }
    QAction *Action(const QString &text) const;

    // The tool panel, for the user's clicks.
    QToolButton *ObjectButton() const { return m_objectButton; }
    QToolButton *ConnectionButton() const { return m_connectButton; }
    QToolButton *ReturnConnectionButton() const { return m_returnButton; }
    QToolButton *ZoomButton() const { return m_zoomButton; }
    QToolButton *FitButton() const { return m_fitButton; }
    QPushButton *OkButton() const { return m_ok; }
    QPushButton *CancelButton() const { return m_cancel; }
    QPushButton *PaletteBox(int i) const { return m_palette.at(i); }
    // The hint shown for an object: its unions.
    QString UnionHint(TFlowChartObject *obj) const;

    // Toolbar tags: shape style 0-9, line width 1-10, text and image layout 0-8, line style 1-4.
    int ShapeStyle() const { return m_shapeStyle; }
    int LineStyle() const { return m_lineStyle; }
    QColor Foreground() const { return m_fgColor; }
    QColor Background() const { return m_bgColor; }
    void ChooseShapeStyle(int tag);
    void ChooseLineWidth(int tag);
    void ChooseTextLayout(int tag);
    void ChooseImageLayout(int tag);
    void ChooseLineStyle(int tag);
    void PaletteClick(int index, bool right);

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    void buildMenus();
    void buildPanels();
    void chartChanged();
    void selectionChanged();
    void updateCommands();
    void storeOnce(const std::function<void()> &changes);

    void undo();
    void copy();
    void paste();
    void cut();
    void clearBuffer();
    void zoomBy(int delta);
    void setFit(bool on);
    void newUnion();
    void addToUnion();
    void removeFromUnion();
    void clearUnion();
    void clearAllUnions();
    void properties(const QPoint &at);
    void removePoint();
    void openFile();
    void saveFile();
    void help();
    void startCreation(QToolButton *button);

    bool mousePress(QMouseEvent *e);
    void mouseMove(QMouseEvent *e);
    void mouseRelease(QMouseEvent *e);
    void endDrawing(const QPoint &end, bool cancel);
    void endRubberBand(const QPoint &end, bool cancel);
    void applyObjectSettings(TFlowChartObject *obj);
    void applyConnectionSettings(class TFlowChartConnection *con);

    TFlowChart *m_chart;
    TFlowChart *m_bufferChart;
    TUndoManager m_undo;
    QList<TBuferItem> m_buffer;
    QMenuBar *m_menuBar = nullptr;
    QMenu *m_popup = nullptr;
    QList<QAction *> m_actions;
    QAction *m_undoAction = nullptr, *m_cutAction = nullptr, *m_copyAction = nullptr, *m_pasteAction = nullptr,
            *m_deleteAction = nullptr, *m_clearSelAction = nullptr, *m_frontAction = nullptr, *m_backAction = nullptr,
            *m_zoomInAction = nullptr, *m_zoomOutAction = nullptr, *m_fitAction = nullptr, *m_actualAction = nullptr,
            *m_newUnionAction = nullptr, *m_addUnionAction = nullptr, *m_removeUnionAction = nullptr,
            *m_clearUnionAction = nullptr, *m_clearAllUnionsAction = nullptr, *m_propertiesAction = nullptr,
            *m_removePointAction = nullptr;
    QToolButton *m_objectButton = nullptr, *m_connectButton = nullptr, *m_returnButton = nullptr,
                *m_zoomButton = nullptr, *m_fitButton = nullptr;
    QToolButton *m_shapeButton = nullptr, *m_widthButton = nullptr, *m_layoutButton = nullptr,
                *m_imageButton = nullptr, *m_lineStyleButton = nullptr;
    QPushButton *m_fgBox = nullptr, *m_bgBox = nullptr, *m_ok = nullptr, *m_cancel = nullptr;
    QList<QPushButton *> m_palette;
    QWidget *m_overlay = nullptr;

    int m_shapeStyle = 1, m_lineWidth = 1, m_textLayout = 4, m_imageLayout = 4, m_lineStyle = 1;
    QColor m_fgColor = Qt::black, m_bgColor = Qt::white;
    QFont m_objectFont, m_connectionFont;

    QPoint m_start, m_last, m_popupPoint;
    bool m_recordUndo = true;
    bool m_handleSelection = true;
    bool m_drawing = false;
    bool m_rubberBand = false;
    bool m_shown = false;
    TFlowChartObject *m_hintObject = nullptr;
    friend class TChartOverlay;
};

// Edits Chart in the editor; True when the user ended it with OK.
bool EditChart(TFlowChart *Chart, const QString &Caption);
