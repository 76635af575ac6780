/*
 * Lets a user edit a report template in place: the canvas draws the bands and views of the first
 * page, and the designer around it holds the object tree, the script editor and the property grid.
 * Both work straight on the TfrxReport, and m_selected is the object they share. Picking in the
 * tree or on the canvas goes through select(), which fills the grid; grid edits come back through
 * setProperty(). Changes of structure end in rebuildTree(), which rereads everything from the
 * report. The m_filling flag marks the designer's own updates, so that widget signals raised by
 * them are not taken for user edits.
 */
#include "frx_designer.h"
#include "frx_preview.h"
#include "ui_service.h"
#include "veltra_error.h"
#include "vertical_grid.h"
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScrollArea>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// ---- the page view ---------------------------------------------------------------------------------

class TfrxDesignCanvas : public QWidget
{
public:
    explicit TfrxDesignCanvas(TfrxDesigner *designer) : QWidget(designer), m_designer(designer)
    {
        // Without tracking, move events arrive only while a button is held, which is all that
        // dragging needs.
        setMouseTracking(false);
        setBackgroundRole(QPalette::Base);
        setAutoFillBackground(true);
    }

    // Stacks the bands top down, each with a caption strip above its rectangle. With heights 60
    // and 24 the first rectangle starts at 4 + 16 = 20, the next band's strip at 4 + 16 + 60 + 6 =
    // 86 and its rectangle at 102. The layout keeps plain band pointers and copied heights, so
    // call this after a band is added, deleted or resized; for a view that only moved, update() is
    // enough.
    void refresh()
    {
        m_layout.clear();
        double y = 4;
        if (TfrxReportPage *page = currentPage()) {
            for (TfrxBand *b : page->bands()) {
                m_layout << Placed{b, QRectF(kLeft, y + kCaption, page->contentWidth(), b->m_height)};
                y += kCaption + b->m_height + 6;
            }
            // The scroll area does not resize its widget, so raising the minimum is what makes the
            // canvas grow and the scroll bars appear.
            setMinimumSize(int(kLeft + page->contentWidth() + 20), int(y + 10));
        }
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing, false);
        // Band rectangles come from the layout made by refresh(), but the views and their
        // positions are read afresh at each paint. That is why a view follows the mouse during a
        // drag without a new layout.
        for (const Placed &pl : std::as_const(m_layout)) {
            TfrxBand *b = pl.band;
            p.fillRect(QRectF(pl.rect.left(), pl.rect.top() - kCaption, pl.rect.width(), kCaption), QColor(225, 230, 240));
            p.setPen(Qt::black);
            p.setFont(QFont(QStringLiteral("DejaVu Sans"), 8));
            p.drawText(QRectF(pl.rect.left() + 4, pl.rect.top() - kCaption, pl.rect.width(), kCaption),
                       Qt::AlignVCenter, QStringLiteral("%1: %2%3").arg(b->bandTypeName(), b->name(),
                                                                      b->m_dataSet.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(b->m_dataSet)));
            p.setPen(QPen(b == m_designer->selected() ? QColor(255, 140, 0) : QColor(160, 170, 190), 1, Qt::DashLine));
            p.drawRect(pl.rect);
            for (TfrxView *v : b->views()) {
                const QRectF r = viewRect(pl, v);
                p.setPen(QPen(QColor(120, 120, 120), 1, Qt::DotLine));
                p.drawRect(r);
                p.setPen(Qt::black);
                QString caption;
                if (auto *m = qobject_cast<TfrxMemoView *>(v)) {
                    // The text is drawn at three quarters of its size, cut to a whole number and
                    // at least 4: a font size of 10 gives 7.
                    p.setFont(QFont(m->m_fontName, qMax(4, int(m->m_fontSize * 0.75))));
                    caption = m->m_text;
                } else {
                    p.setFont(QFont(QStringLiteral("DejaVu Sans"), 7));
                    // Skips the four letters of the Tfrx prefix, so TfrxLineView is captioned
                    // LineView.
                    caption = QStringLiteral("%1 %2").arg(QString::fromLatin1(v->metaObject()->className()).mid(4), v->name());
                }
                // A line is drawn along one edge of its rectangle, not as a diagonal: down the
                // left edge when it is higher than wide, otherwise along the top. A new line of
                // 100 by 0 is therefore horizontal.
                if (qobject_cast<TfrxLineView *>(v))
                    p.drawLine(r.topLeft(), v->m_height > v->m_width ? r.bottomLeft() : r.topRight());
                else
                    p.drawText(r.adjusted(2, 1, -2, -1), Qt::TextWordWrap, caption);
                // Drawn after the view's own frame and one unit outside it, so the highlight stays
                // visible around it.
                if (v == m_designer->selected()) {
                    p.setPen(QPen(QColor(255, 140, 0), 2));
                    p.drawRect(r.adjusted(-1, -1, 1, 1));
                }
            }
        }
    }

    void mousePressEvent(QMouseEvent *e) override
    {
        const QPointF pos = e->position();
        for (const Placed &pl : std::as_const(m_layout)) {
            const QList<TfrxView *> views = pl.band->views();
            // Goes backwards because later views are painted over earlier ones, so the topmost
            // view of the band under the mouse is picked. The views are tried before the band
            // itself, which would otherwise take every click inside its rectangle.
            for (qsizetype i = views.size() - 1; i >= 0; --i)
                if (viewRect(pl, views.at(i)).contains(pos)) {
                    m_designer->select(views.at(i));
                    m_drag = views.at(i);
                    m_dragStart = pos;
                    // The position at the press is kept so that each move is reckoned from it and
                    // rounding does not add up.
                    m_origin = QPointF(views.at(i)->m_left, views.at(i)->m_top);
                    return;
                }
            // The rectangle is extended upwards by the 16 units of the caption, so a click on the
            // caption selects the band too.
            if (pl.rect.adjusted(0, -kCaption, 0, 0).contains(pos)) {
                m_designer->select(pl.band);
                return;
            }
        }
    }

    void mouseMoveEvent(QMouseEvent *e) override
    {
        if (!m_drag)
            return;
        const QPointF d = e->position() - m_dragStart;
        // Positions snap to whole units and stop at 0: from a left of 10, a shift of 7.4 gives 17
        // and a shift of -13 gives 0. There is no limit to the right or below, so a view can be
        // dragged past the edge of its band.
        m_drag->m_left = qMax(0.0, qRound(m_origin.x() + d.x()) * 1.0);
        m_drag->m_top = qMax(0.0, qRound(m_origin.y() + d.y()) * 1.0);
        // Tells the release handler that this was a drag; after a plain click the grid already
        // shows the right values.
        m_moved = true;
        update();
    }

    void mouseReleaseEvent(QMouseEvent *) override
    {
        if (m_drag && m_moved)
            m_designer->select(m_drag); // refreshes the properties and marks the change
        m_drag = nullptr;
        m_moved = false;
    }

private:
    static constexpr double kLeft = 10, kCaption = 16;
    // A band and the place of its content area on the canvas, without the caption strip. View
    // offsets count from the top left corner of this rectangle.
    struct Placed
    {
        TfrxBand *band;
        QRectF rect;
    };
    TfrxReportPage *currentPage() const
    {
        const QList<TfrxReportPage *> pages = m_designer->report()->pages();
        return pages.isEmpty() ? nullptr : pages.first();
    }
    // At least 2 units each way, so that a line of zero height can still be seen and clicked.
    // Painting and hit testing both use this rectangle and so agree on where a view is.
    static QRectF viewRect(const Placed &pl, const TfrxView *v)
    {
        return QRectF(pl.rect.left() + v->m_left, pl.rect.top() + v->m_top, qMax(2.0, v->m_width), qMax(2.0, v->m_height));
    }

    TfrxDesigner *m_designer;
    QList<Placed> m_layout;
    // Set from the press on a view until the button is released, null otherwise; the report owns
    // the view.
    TfrxView *m_drag = nullptr;
    QPointF m_dragStart, m_origin;
    bool m_moved = false;
};

// ---- the designer --------------------------------------------------------------------------------------

TfrxDesigner::TfrxDesigner(TfrxReport *report, QWidget *parent) : QWidget(parent), m_report(report)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QToolBar(this);
    layout->addWidget(bar);
    bar->addAction(QStringLiteral("Открыть"), this, [this] {
        const QString f = Ui().chooseOpenFile(QStringLiteral("Открыть шаблон"), QFileInfo(m_fileName).path(),
                                              QStringLiteral("Шаблоны отчетов (*.fr3 *.frf)"));
        if (!f.isEmpty())
            open(f);
    });
    bar->addAction(QStringLiteral("Сохранить"), this, [this] { save(); });
    bar->addAction(QStringLiteral("Сохранить как"), this, [this] { saveAs(); });
    bar->addSeparator();
    auto *bandMenu = new QMenu(this);
    // Relies on the band types having consecutive values from ReportTitle to Child; a type outside
    // that range gets no menu entry.
    for (int t = int(TfrxBandType::ReportTitle); t <= int(TfrxBandType::Child); ++t) {
        const auto type = TfrxBandType(t);
        bandMenu->addAction(frxBandTypeName(type), this, [this, type] { addBand(type); });
    }
    auto *bandButton = new QToolButton(this);
    bandButton->setText(QStringLiteral("Добавить бэнд"));
    bandButton->setMenu(bandMenu);
    bandButton->setPopupMode(QToolButton::InstantPopup);
    bar->addWidget(bandButton);
    auto *viewMenu = new QMenu(this);
    // The menu shows the name without its four-letter prefix, but addView() is given the full
    // class name that frxCreateView() expects.
    for (const QString &cls : frxViewClassNames())
        viewMenu->addAction(cls.mid(4), this, [this, cls] { addView(cls); });
    auto *viewButton = new QToolButton(this);
    viewButton->setText(QStringLiteral("Добавить объект"));
    viewButton->setMenu(viewMenu);
    viewButton->setPopupMode(QToolButton::InstantPopup);
    bar->addWidget(viewButton);
    bar->addAction(QStringLiteral("Удалить"), this, &TfrxDesigner::deleteSelected);
    bar->addSeparator();
    bar->addAction(QStringLiteral("Просмотр"), this, &TfrxDesigner::preview);

    auto *split = new QSplitter(this);
    layout->addWidget(split, 1);
    m_tree = new QTreeWidget(split);
    m_tree->setHeaderLabels({QStringLiteral("Бэнды и объекты")});
    auto *tabs = new QTabWidget(split);
    auto *scroll = new QScrollArea(tabs);
    m_canvas = new TfrxDesignCanvas(this);
    scroll->setWidget(m_canvas);
    scroll->setWidgetResizable(false);
    tabs->addTab(scroll, QStringLiteral("Страница"));
    m_script = new QPlainTextEdit(tabs);
    m_script->setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 10));
    tabs->addTab(m_script, QStringLiteral("Скрипт"));
    m_props = new VerticalGrid(split);
    m_props->setCaptionWidth(130);
    split->setSizes({200, 600, 280});
    split->setStretchFactor(1, 1);

    // Ignores changes made by rebuildTree() and select() themselves. The nodes for variables and
    // their categories carry no object, so clicking one keeps the present selection.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        if (m_filling || !item)
            return;
        if (QObject *o = item->data(0, Qt::UserRole).value<QObject *>())
            select(o);
    });
    // The script goes into the report at each change, so saving and preview need not collect it
    // from the editor first.
    connect(m_script, &QPlainTextEdit::textChanged, this, [this] {
        if (m_filling)
            return;
        m_report->setScript(m_script->toPlainText());
        markModified();
    });
    connect(m_props, &VerticalGrid::valueChanged, this, [this](const QString &name) {
        if (m_filling)
            return;
        // Values travel to setProperty() as text. Booleans are spelled True and False, the
        // spelling fillProperties() compares with when it reads them back.
        const QVariant v = m_props->gridModel()->value(name);
        const QString text = v.typeId() == QMetaType::Bool ? (v.toBool() ? QStringLiteral("True") : QStringLiteral("False"))
                                                           : v.toString();
        if (!setProperty(name, text))
            Ui().message(QStringLiteral("Недопустимое значение свойства %1: %2").arg(name, text), UiMessageKind::Error);
    });
    // Buttons are given only to byte array properties. The chosen file is stored whole as base64
    // text, the form fillProperties() decodes to show the size.
    connect(m_props, &VerticalGrid::editButtonClicked, this, [this](const QString &name, int) {
        const QString f = Ui().chooseOpenFile(QStringLiteral("Рисунок"), QString(),
                                              QStringLiteral("Рисунки (*.png *.jpg *.jpeg *.bmp)"));
        if (f.isEmpty())
            return;
        QFile file(f);
        if (!file.open(QIODevice::ReadOnly))
            raiseError(QStringLiteral("Не удалось открыть файл %1: %2").arg(f, file.errorString()));
        setProperty(name, QString::fromLatin1(file.readAll().toBase64()));
    });
    // An empty report gets a page to work on; this does not count as a modification. The tree is
    // filled last, since rebuildTree() uses the canvas, the script editor and the grid made above.
    if (m_report->pages().isEmpty())
        m_report->addPage(QStringLiteral("Page1"));
    rebuildTree();
}

// The page that addBand() adds to and the canvas shows is the first one, whichever page is
// selected in the tree.
TfrxReportPage *TfrxDesigner::currentPage() const
{
    const QList<TfrxReportPage *> pages = m_report->pages();
    return pages.isEmpty() ? nullptr : pages.first();
}

// Signals only the step from unmodified to modified, so typing in the script does not emit at each
// letter.
void TfrxDesigner::markModified()
{
    if (!m_modified) {
        m_modified = true;
        emit modifiedChanged(true);
    }
}

// Rereads tree, script, canvas and grid from the report and marks the tree item of m_selected
// again. Callers set m_selected first; it must be null or point to a living object, since
// fillProperties() reads it at the end.
void TfrxDesigner::rebuildTree()
{
    // Clearing the tree, setting its current item and setting the script text all raise signals;
    // without the flag the last would mark an untouched template as modified.
    m_filling = true;
    m_tree->clear();
    auto addItem = [](QTreeWidgetItem *parent, const QString &text, QObject *o) {
        auto *it = new QTreeWidgetItem(parent, {text});
        it->setData(0, Qt::UserRole, QVariant::fromValue<QObject *>(o));
        return it;
    };
    auto *reportItem = new QTreeWidgetItem(m_tree, {QStringLiteral("Отчет")});
    reportItem->setData(0, Qt::UserRole, QVariant::fromValue<QObject *>(m_report));
    QTreeWidgetItem *current = nullptr;
    for (TfrxReportPage *page : m_report->pages()) {
        QTreeWidgetItem *pi = addItem(reportItem, page->name(), page);
        if (page == m_selected)
            current = pi;
        for (TfrxBand *b : page->bands()) {
            QTreeWidgetItem *bi = addItem(pi, QStringLiteral("%1 (%2)").arg(b->name(), b->bandTypeName()), b);
            if (b == m_selected)
                current = bi;
            for (TfrxView *v : b->views()) {
                QTreeWidgetItem *vi = addItem(bi, v->name(), v);
                if (v == m_selected)
                    current = vi;
            }
        }
    }
    auto *vars = new QTreeWidgetItem(reportItem, {QStringLiteral("Переменные")});
    QString category;
    QTreeWidgetItem *cat = nullptr;
    for (const TfrxVariable &v : m_report->variables()) {
        // A new node starts whenever the category differs from that of the variable before.
        // Variables are kept in the order they were added, so the categories A, B, A give three
        // nodes.
        if (!cat || v.category != category) {
            category = v.category;
            cat = new QTreeWidgetItem(vars, {category.trimmed().isEmpty() ? QStringLiteral("(без категории)") : category.trimmed()});
        }
        new QTreeWidgetItem(cat, {QStringLiteral("%1 = %2").arg(v.name, v.expression)});
    }
    m_tree->expandAll();
    if (current)
        m_tree->setCurrentItem(current);
    m_script->setPlainText(m_report->script());
    // The flag is a plain bool, not a counter, and fillProperties() clears it on its way out.
    // Anything that needs the guard must therefore be done before that call.
    m_filling = false;
    m_canvas->refresh();
    fillProperties();
}

// Builds one grid row per property of the selection, the editor chosen by the property's type;
// with nothing selected the grid is left empty. Called also after a refused edit, to put the
// stored value back in place of the typed one.
void TfrxDesigner::fillProperties()
{
    m_filling = true;
    VerticalGridModel *model = m_props->gridModel();
    model->clear();
    if (m_selected) {
        for (const TfrxPropertyText &p : frxProperties(m_selected)) {
            VerticalGridRow row;
            row.name = row.caption = p.name;
            switch (p.type) {
            case QMetaType::Bool:
                row.editorKind = GridEditorKind::Check;
                row.type = FieldType::Boolean;
                row.value = p.value == QLatin1String("True");
                break;
            case QMetaType::Int:
                row.editorKind = GridEditorKind::Number;
                row.type = FieldType::Integer;
                row.value = p.value.toInt();
                break;
            case QMetaType::Double:
                row.editorKind = GridEditorKind::Number;
                row.type = FieldType::Float;
                row.value = p.value.toDouble();
                break;
            case QMetaType::QByteArray:
                row.editorKind = GridEditorKind::Button;
                row.readOnly = false;
                // Shows the size of the decoded data instead of the base64 text: four characters
                // without padding count as 3 bytes.
                row.value = p.value.isEmpty() ? QString() : QStringLiteral("(%1 байт)").arg(QByteArray::fromBase64(p.value.toLatin1()).size());
                break;
            default:
                // Only the property named Text gets the editor for several lines; other strings
                // are edited in one.
                row.editorKind = p.name == QLatin1String("Text") ? GridEditorKind::Memo : GridEditorKind::Text;
                row.type = p.name == QLatin1String("Text") ? FieldType::Memo : FieldType::String;
                row.value = p.value;
                break;
            }
            model->addRow(QModelIndex(), row);
        }
    }
    m_props->refreshRows();
    m_filling = false;
}

// Makes the object current in the tree, the grid and the highlight on the canvas. The flag keeps
// setCurrentItem() from calling back into select(). Bands keep their places, so the canvas is
// repainted without a new layout.
void TfrxDesigner::select(QObject *component)
{
    m_selected = component;
    m_filling = true;
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).value<QObject *>() == component) {
            m_tree->setCurrentItem(*it);
            break;
        }
    m_filling = false;
    fillProperties();
    m_canvas->update();
}

// Takes the first free number from 1, so beside Memo1 and Memo3 the next is Memo2. The whole
// report is searched, not just one page, because the script sees bands and views by name.
QString TfrxDesigner::uniqueName(const QString &base) const
{
    for (int i = 1;; ++i) {
        const QString n = base + QString::number(i);
        if (!frxFindComponent(m_report, n))
            return n;
    }
}

TfrxBand *TfrxDesigner::addBand(TfrxBandType type)
{
    TfrxReportPage *page = currentPage();
    if (!page)
        page = m_report->addPage(QStringLiteral("Page1"));
    TfrxBand *b = page->addBand(type, uniqueName(frxBandTypeName(type)), type == TfrxBandType::ReportTitle ? 60 : 24);
    markModified();
    // Selected before the rebuild, which then makes the new band current in the tree and shows its
    // properties.
    m_selected = b;
    rebuildTree();
    return b;
}

// Puts the view on the selected band or, when a view is selected, on the band that holds it. With
// a page, the report or nothing selected there is no band, so the user is asked to pick one and
// null is returned.
TfrxView *TfrxDesigner::addView(const QString &className)
{
    TfrxBand *band = qobject_cast<TfrxBand *>(m_selected);
    if (!band && m_selected)
        band = qobject_cast<TfrxBand *>(m_selected->parent());
    if (!band) {
        Ui().message(QStringLiteral("Выберите бэнд, на который нужно поместить объект"));
        return nullptr;
    }
    TfrxView *v = frxCreateView(className, band);
    if (!v)
        return nullptr;
    v->setName(uniqueName(className.mid(4)));
    // A line starts flat and a QR code keeps the size its class gives it. Other views are 100 wide
    // and at most 18 high, less on a low band: on a band of 24 the height is 18, on one of 12 it
    // is 12.
    if (qobject_cast<TfrxLineView *>(v)) {
        v->m_width = 100;
        v->m_height = 0;
    } else if (!qobject_cast<TfrxQRcode *>(v)) {
        v->m_width = 100;
        v->m_height = qMin(18.0, band->m_height);
    }
    markModified();
    m_selected = v;
    rebuildTree();
    return v;
}

// The report and its pages cannot be deleted here, only bands and views.
void TfrxDesigner::deleteSelected()
{
    if (!m_selected || m_selected == m_report || qobject_cast<TfrxReportPage *>(m_selected))
        return;
    QObject *gone = m_selected;
    // The parent must be read before the delete. The selection moves up to it, from a view to its
    // band or from a band to its page, so that the rebuild does not meet a dead pointer. The
    // rebuild also renews the canvas layout, which still holds a deleted band until then.
    m_selected = gone->parent();
    delete gone;
    markModified();
    rebuildTree();
}

// Sets a property of the selection from its text and returns false when nothing is selected or the
// value is refused; a refused value leaves the template unmodified. Showing a message is left to
// the caller.
bool TfrxDesigner::setProperty(const QString &name, const QString &text)
{
    if (!m_selected)
        return false;
    if (name == QLatin1String("Name")) {
        const QString n = text.trimmed();
        static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
        TfrxComponent *other = frxFindComponent(m_report, n);
        // A name must be an identifier of Latin letters, digits and underscores that does not
        // start with a digit, since the script refers to objects by name. Finding the selected
        // object itself is no clash, so entering its present name again is accepted.
        if (!ident.match(n).hasMatch() || (other && other != m_selected)) {
            fillProperties();
            return false;
        }
    }
    if (!frxSetProperty(m_selected, name, text)) {
        fillProperties();
        return false;
    }
    markModified();
    // The grid shows the stored value once its editor has let go.
    QTimer::singleShot(0, this, [this] { fillProperties(); });
    // Names and band types are written in the tree, so changing them needs a rebuild, which renews
    // the canvas as well. For other properties a new canvas layout is enough; it also takes in a
    // changed band height.
    if (name == QLatin1String("Name") || name == QLatin1String("BandType") || name == QLatin1String("Top") ||
        name == QLatin1String("DataSet"))
        rebuildTree();
    else
        m_canvas->refresh();
    return true;
}

void TfrxDesigner::setVariable(const QString &category, const QString &name, const QString &expression)
{
    m_report->setVariable(category, name, expression);
    markModified();
    // The nodes for variables are made only by rebuildTree(), so a new expression shows up after a
    // full rebuild.
    rebuildTree();
}

void TfrxDesigner::open(const QString &fileName)
{
    m_report->loadFromFile(fileName);
    m_fileName = fileName;
    // The selection belonged to the template just replaced, so it is dropped before the rebuild
    // reads it.
    m_selected = nullptr;
    m_modified = false;
    if (m_report->pages().isEmpty())
        m_report->addPage(QStringLiteral("Page1"));
    rebuildTree();
    emit modifiedChanged(false);
}

bool TfrxDesigner::save()
{
    if (m_fileName.isEmpty())
        return saveAs();
    m_report->saveToFile(m_fileName);
    // Cleared only after the file is written: if saveToFile() raises an error, the template still
    // counts as modified.
    m_modified = false;
    emit modifiedChanged(false);
    return true;
}

bool TfrxDesigner::saveAs()
{
    const QString f = Ui().chooseSaveFile(QStringLiteral("Сохранить шаблон"), m_fileName,
                                          QStringLiteral("Шаблоны отчетов (*.fr3 *.frf)"));
    if (f.isEmpty())
        return false;
    // The name is not empty here, so save() writes the file and does not come back to saveAs().
    m_fileName = f;
    return save();
}

// Prepares the report with its unsaved edits and opens the result in a window of its own. When the
// preparation does not succeed, no window opens.
void TfrxDesigner::preview()
{
    auto prepared = std::make_shared<TfrxPreparedReport>();
    if (!frxPrepareWithProgress(*m_report, this))
        return;
    *prepared = m_report->prepared();
    auto *form = new TfrxPreviewForm;
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->setWindowTitle(QStringLiteral("Просмотр"));
    // The window gets a plain pointer to a copy, not to the report's own pages, so a later
    // preparation does not change what an open preview shows. The shared pointer held by the
    // connection below keeps that copy alive after this function returns.
    form->setReport(prepared.get());
    // The copy lives as long as the window.
    connect(form, &QObject::destroyed, [prepared] {});
    form->resize(900, 700);
    form->show();
}

// Runs the designer in a modal dialog on a report the caller has already loaded; the file name
// serves only for the title and for saving. Edits go straight into the caller's report, so
// declining to save leaves the file as it was but not the report in memory.
void frxDesignReport(TfrxReport &report, const QString &fileName, QWidget *parent)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Редактирование шаблона: %1").arg(fileName));
    auto *layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *designer = new TfrxDesigner(&report, &dialog);
    designer->setFileName(fileName);
    layout->addWidget(designer);
    dialog.resize(1200, 800);
    dialog.exec();
    if (designer->isModified() &&
        AskYesNo(QStringLiteral("Шаблон изменен. Сохранить изменения?"), true))
        designer->save();
}
