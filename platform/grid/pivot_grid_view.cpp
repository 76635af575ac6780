#include "pivot_grid_view.h"
#include "grid_print.h"
#include <QAbstractTableModel>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QColor kHeader(0xEB, 0xEB, 0xEB);
const QColor kTotal(0xF4, 0xF1, 0xE4);
const QColor kGrand(0xE8, 0xE2, 0xCC);

QIcon expandIcon(bool expanded)
{
    QPixmap pm(11, 11);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.setBrush(Qt::white);
    p.drawRect(0, 0, 10, 10);
    p.setPen(Qt::black);
    p.drawLine(2, 5, 8, 5);
    if (!expanded)
        p.drawLine(5, 2, 5, 8);
    return QIcon(pm);
}

// The pivot as one table: header rows over the column lines, header columns
// before the row lines, the cells in between.
class PivotTableModel : public QAbstractTableModel
{
public:
    explicit PivotTableModel(PivotGridModel *pivot, QObject *parent) : QAbstractTableModel(parent), m_pivot(pivot)
    {
        connect(pivot, &PivotGridModel::changed, this, [this] {
            beginResetModel();
            endResetModel();
        });
    }

    int dataCount() const { return std::max<int>(1, int(m_pivot->dataFields().size())); }
    int columnLevels() const { return std::max(1, m_pivot->columnFieldCount()); }
    int headerRows() const { return columnLevels() + (m_pivot->dataFields().size() > 1 ? 1 : 0); }
    int headerColumns() const { return std::max(1, m_pivot->rowFieldCount()); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : headerRows() + int(m_pivot->rowLines().size());
    }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : headerColumns() + int(m_pivot->columnLines().size()) * dataCount();
    }

    // What a header cell shows: the line, the level (from 1) of its text.
    struct HeaderCell
    {
        Qt::Orientation orientation = Qt::Vertical;
        int line = -1;
        int level = 0;
    };
    HeaderCell headerCell(int row, int col) const
    {
        HeaderCell h;
        const int hr = headerRows(), hc = headerColumns();
        if (row >= hr && col < hc) {
            h.orientation = Qt::Vertical;
            h.line = row - hr;
            h.level = col + 1;
        } else if (row < columnLevels() && col >= hc) {
            h.orientation = Qt::Horizontal;
            h.line = (col - hc) / dataCount();
            h.level = row + 1;
        }
        return h;
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        const int row = index.row(), col = index.column();
        const int hr = headerRows(), hc = headerColumns();
        const bool isHeader = row < hr || col < hc;
        using Line = PivotGridModel::Line;
        const Line *rowLine = row >= hr ? &m_pivot->rowLines()[row - hr] : nullptr;
        const Line *colLine = col >= hc ? &m_pivot->columnLines()[(col - hc) / dataCount()] : nullptr;
        const auto kindOf = [&]() {
            const Line *l = rowLine && colLine ? (rowLine->kind >= colLine->kind ? rowLine : colLine)
                                               : (rowLine ? rowLine : colLine);
            return l ? l->kind : Line::Value;
        };
        switch (role) {
        case Qt::DisplayRole: {
            if (row < hr && col < hc) { // the corner: captions of the row fields
                const QList<int> rf = m_pivot->areaFields(PivotArea::Row);
                return row == hr - 1 && col < rf.size() ? m_pivot->field(rf[col]).caption : QString();
            }
            if (rowLine && colLine)
                return m_pivot->cellText(row - hr, (col - hc) / dataCount(), (col - hc) % dataCount());
            const HeaderCell h = headerCell(row, col);
            if (h.line >= 0) {
                const Line &l = h.orientation == Qt::Vertical ? *rowLine : *colLine;
                return l.texts.value(h.level - 1);
            }
            // The data fields' captions under the column lines.
            const QList<int> df = m_pivot->dataFields();
            return df.isEmpty() ? QString() : m_pivot->field(df[(col - hc) % dataCount()]).caption;
        }
        case Qt::DecorationRole: {
            const HeaderCell h = headerCell(row, col);
            if (h.line < 0)
                return QVariant();
            const Line &l = h.orientation == Qt::Vertical ? *rowLine : *colLine;
            if (l.kind != Line::Value || h.level > l.level || !m_pivot->isLineExpandable(h.orientation, h.line, h.level))
                return QVariant();
            return expandIcon(h.level < l.level);
        }
        case Qt::TextAlignmentRole:
            return isHeader ? QVariant(Qt::AlignLeft | Qt::AlignVCenter) : QVariant(Qt::AlignRight | Qt::AlignVCenter);
        case Qt::BackgroundRole:
            if (row < hr && col < hc)
                return kHeader;
            switch (kindOf()) {
            case Line::GrandTotal: return kGrand;
            case Line::Total: return kTotal;
            case Line::Value: return isHeader ? QVariant(kHeader) : QVariant();
            }
            return QVariant();
        case Qt::FontRole:
            if (kindOf() != Line::Value) {
                QFont f;
                f.setBold(true);
                return f;
            }
            return QVariant();
        default:
            return QVariant();
        }
    }

    Qt::ItemFlags flags(const QModelIndex &) const override { return Qt::ItemIsEnabled | Qt::ItemIsSelectable; }

private:
    PivotGridModel *m_pivot;
};

const char *areaName(PivotArea a)
{
    switch (a) {
    case PivotArea::Row: return "Строки";
    case PivotArea::Column: return "Колонки";
    case PivotArea::Filter: return "Фильтр";
    case PivotArea::Data: return "Данные";
    case PivotArea::None: break;
    }
    return "";
}

} // namespace

PivotGridView::PivotGridView(QWidget *parent)
    : QWidget(parent), m_pivot(new PivotGridModel(this)), m_model(new PivotTableModel(m_pivot, this)),
      m_table(new QTableView(this))
{
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(1);
    auto *fields = new QToolButton(this);
    fields->setText(QStringLiteral("Поля"));
    fields->setObjectName(QStringLiteral("pivotFieldList"));
    fields->setPopupMode(QToolButton::InstantPopup);
    auto *fieldMenu = new QMenu(fields);
    fields->setMenu(fieldMenu);
    connect(fieldMenu, &QMenu::aboutToShow, this, [this, fieldMenu] {
        fieldMenu->clear();
        for (int i = 0; i < m_pivot->fieldCount(); ++i) {
            QAction *a = fieldMenu->addAction(m_pivot->field(i).caption);
            a->setCheckable(true);
            a->setChecked(m_pivot->field(i).visible && m_pivot->field(i).area != PivotArea::None);
            connect(a, &QAction::toggled, this, [this, i](bool on) {
                if (on && m_pivot->field(i).area == PivotArea::None)
                    m_pivot->setFieldArea(i, PivotArea::Filter);
                m_pivot->setFieldVisible(i, on);
            });
        }
    });
    auto *top = new QHBoxLayout;
    top->addWidget(fields);
    top->addWidget(makeArea(PivotArea::Filter, QStringLiteral("Перетащите сюда поля фильтра"), m_filterBar), 1);
    box->addLayout(top);
    auto *mid = new QHBoxLayout;
    mid->addWidget(makeArea(PivotArea::Data, QStringLiteral("Поля данных"), m_dataBar), 1);
    mid->addWidget(makeArea(PivotArea::Column, QStringLiteral("Поля колонок"), m_columnBar), 2);
    box->addLayout(mid);
    box->addWidget(makeArea(PivotArea::Row, QStringLiteral("Поля строк"), m_rowBar));
    m_table->setModel(m_model);
    m_table->horizontalHeader()->hide();
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 6);
    m_table->setSelectionMode(QAbstractItemView::ContiguousSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    box->addWidget(m_table, 1);
    connect(m_table, &QTableView::clicked, this, &PivotGridView::onClicked);
    connect(m_model, &QAbstractItemModel::modelReset, this, &PivotGridView::updateSpans);
    connect(m_pivot, &PivotGridModel::layoutChanged, this, &PivotGridView::rebuildAreas);
    rebuildAreas();
}

PivotGridView::~PivotGridView() = default;

QWidget *PivotGridView::makeArea(PivotArea area, const QString &hint, QHBoxLayout *&layout)
{
    auto *w = new QFrame(this);
    w->setObjectName(QStringLiteral("pivotArea%1").arg(int(area)));
    w->setFrameShape(QFrame::StyledPanel);
    w->setMinimumHeight(fontMetrics().height() + 10);
    layout = new QHBoxLayout(w);
    layout->setContentsMargins(3, 2, 3, 2);
    layout->setSpacing(3);
    auto *label = new QLabel(hint, w);
    label->setEnabled(false);
    layout->addWidget(label);
    layout->addStretch(1);
    return w;
}

int PivotGridView::headerRowCount() const { return static_cast<PivotTableModel *>(m_model)->headerRows(); }

int PivotGridView::headerColumnCount() const { return static_cast<PivotTableModel *>(m_model)->headerColumns(); }

QModelIndex PivotGridView::cellIndex(int rowLine, int columnLine, int dataField) const
{
    const auto *m = static_cast<PivotTableModel *>(m_model);
    return m_model->index(m->headerRows() + rowLine, m->headerColumns() + columnLine * m->dataCount() + dataField);
}

QToolButton *PivotGridView::fieldButton(int field) const { return m_buttons.value(field); }

void PivotGridView::rebuildAreas()
{
    // Later: a button's own menu may be what moved its field.
    for (QToolButton *b : std::as_const(m_buttons))
        if (b) {
            b->hide();
            b->setParent(nullptr);
            b->deleteLater();
        }
    m_buttons = QList<QToolButton *>(m_pivot->fieldCount(), nullptr);
    const QList<QPair<PivotArea, QHBoxLayout *>> bars = {{PivotArea::Filter, m_filterBar},
                                                         {PivotArea::Data, m_dataBar},
                                                         {PivotArea::Column, m_columnBar},
                                                         {PivotArea::Row, m_rowBar}};
    for (const auto &[area, bar] : bars) {
        const QList<int> fields = m_pivot->areaFields(area);
        bar->itemAt(0)->widget()->setVisible(fields.isEmpty());
        int pos = 1;
        for (int f : fields) {
            const PivotField &pf = m_pivot->field(f);
            auto *b = new QToolButton(bar->parentWidget());
            b->setObjectName(QStringLiteral("pivotField_") + pf.fieldName);
            QString text = pf.caption;
            if (!pf.excluded.isEmpty())
                text += QStringLiteral(" \u25BC");
            b->setText(text);
            b->setPopupMode(QToolButton::InstantPopup);
            auto *menu = new QMenu(b);
            for (PivotArea to : {PivotArea::Row, PivotArea::Column, PivotArea::Filter, PivotArea::Data}) {
                QAction *a = menu->addAction(QString::fromUtf8(areaName(to)));
                a->setEnabled(to != area);
                connect(a, &QAction::triggered, this, [this, f, to] { m_pivot->setFieldArea(f, to); });
            }
            menu->addSeparator();
            connect(menu->addAction(QStringLiteral("По возрастанию")), &QAction::triggered, this,
                    [this, f] { m_pivot->setFieldSortOrder(f, GridSortOrder::Ascending); });
            connect(menu->addAction(QStringLiteral("По убыванию")), &QAction::triggered, this,
                    [this, f] { m_pivot->setFieldSortOrder(f, GridSortOrder::Descending); });
            if (area == PivotArea::Row || area == PivotArea::Column) {
                connect(menu->addAction(QStringLiteral("Развернуть")), &QAction::triggered, this,
                        [this, f] { m_pivot->setFieldExpanded(f, true); });
                connect(menu->addAction(QStringLiteral("Свернуть")), &QAction::triggered, this,
                        [this, f] { m_pivot->setFieldExpanded(f, false); });
            }
            if (area != PivotArea::Data)
                connect(menu->addAction(QStringLiteral("Фильтр...")), &QAction::triggered, this, [this, f] {
                    QDialog *d = createFilterDialog(f);
                    d->exec();
                    delete d;
                });
            menu->addSeparator();
            connect(menu->addAction(QStringLiteral("Скрыть поле")), &QAction::triggered, this,
                    [this, f] { m_pivot->setFieldVisible(f, false); });
            b->setMenu(menu);
            bar->insertWidget(pos++, b);
            m_buttons[f] = b;
        }
    }
}

QDialog *PivotGridView::createFilterDialog(int field)
{
    auto *d = new QDialog(this);
    d->setWindowTitle(QStringLiteral("Фильтр: ") + m_pivot->field(field).caption);
    auto *box = new QVBoxLayout(d);
    auto *list = new QListWidget(d);
    const QSet<QString> excluded = m_pivot->field(field).excluded;
    for (const auto &[key, text] : m_pivot->fieldValues(field)) {
        auto *item = new QListWidgetItem(text.isEmpty() ? QStringLiteral("(пусто)") : text, list);
        item->setData(Qt::UserRole, key);
        item->setCheckState(excluded.contains(key) ? Qt::Unchecked : Qt::Checked);
    }
    box->addWidget(list);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, d);
    box->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, d, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::accepted, d, [this, d, list, field] {
        QSet<QString> out;
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->checkState() != Qt::Checked)
                out.insert(list->item(i)->data(Qt::UserRole).toString());
        m_pivot->setFieldExcluded(field, out);
        rebuildAreas();
        d->accept();
    });
    return d;
}

void PivotGridView::updateSpans()
{
    m_table->clearSpans();
    auto *m = static_cast<PivotTableModel *>(m_model);
    const int hr = m->headerRows(), hc = m->headerColumns(), nd = m->dataCount();
    // Each value spans the lines under it; a line that ends above the last
    // level spans down to it. Calls span(line, level, lines, levels).
    auto spans = [](const QList<PivotGridModel::Line> &lines, int depth, auto &&span) {
        for (int level = 1; level <= std::max(1, depth); ++level) {
            for (int i = 0; i < lines.size();) {
                const auto &l = lines[i];
                if (l.texts.size() < level) {
                    ++i;
                    continue;
                }
                if (l.texts.size() == level) {
                    span(i, level, 1, std::max(1, depth - level + 1));
                    ++i;
                    continue;
                }
                int j = i + 1;
                while (j < lines.size() && lines[j].texts.size() > level
                       && lines[j].values.mid(0, level) == l.values.mid(0, level))
                    ++j;
                span(i, level, j - i, 1);
                i = j;
            }
        }
    };
    spans(m_pivot->rowLines(), m_pivot->rowFieldCount(), [&](int line, int level, int count, int across) {
        if (count * across > 1)
            m_table->setSpan(hr + line, level - 1, count, across);
    });
    spans(m_pivot->columnLines(), m_pivot->columnFieldCount(), [&](int line, int level, int count, int across) {
        if (count * across * nd > 1)
            m_table->setSpan(level - 1, hc + line * nd, across, count * nd);
    });
    if (hr > 1 && hc > 0)
        m_table->setSpan(0, 0, hr - 1, hc);
}

void PivotGridView::onClicked(const QModelIndex &index)
{
    const auto h = static_cast<PivotTableModel *>(m_model)->headerCell(index.row(), index.column());
    if (h.line < 0 || !m_pivot->isLineExpandable(h.orientation, h.line, h.level))
        return;
    const auto &l = (h.orientation == Qt::Vertical ? m_pivot->rowLines() : m_pivot->columnLines())[h.line];
    if (l.kind != PivotGridModel::Line::Value)
        return;
    // A value above the line's own is open and closes; the line's own value opens.
    m_pivot->setLineExpanded(h.orientation, h.line, h.level == l.level, h.level);
}

void PivotGridView::bestFitAll()
{
    m_table->resizeColumnsToContents();
    const QList<int> rf = m_pivot->areaFields(PivotArea::Row);
    for (int k = 0; k < rf.size(); ++k)
        m_pivot->setFieldWidth(rf[k], m_table->columnWidth(k));
}

void PivotGridView::printPreview(const QString &title)
{
    GridPrintOptions o;
    o.title = title;
    showGridPrintPreview(this, m_pivot->exportTable(title), o);
}
