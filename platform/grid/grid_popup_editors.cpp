/*
 * Runs two edit boxes with a drop-down window: one picks a key from a list model, the other is a
 * calculator. In the look-up, typing, a click or Enter in the list all end in setValue, which
 * finds the key's row and writes its text into the box, so key, row and text change together. The
 * calculator keeps a running number, a pending operator and the text on its screen, and press
 * moves them on; the box gets the result only on "=". Each drop-down is built at its first
 * opening, then reused, and event filters catch its keys.
 */
#include "grid_popup_editors.h"
#include "conventions.h"
#include "grid_data_controller.h"
#include "grid_source.h"
#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QSizeGrip>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The text box and its button at the right.
void layOut(QWidget *self, QLineEdit *edit, QToolButton *button)
{
    auto *box = new QHBoxLayout(self);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    edit->setFrame(false);
    // The button takes no focus, so a click on it leaves the cursor in the text box. The focus
    // proxy below passes focus given to the whole editor on to that box.
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedWidth(18);
    box->addWidget(edit, 1);
    box->addWidget(button);
    self->setFocusProxy(edit);
}

// Whether row r of a lazily fetched list exists, fetching batches as needed.
bool haveRow(QAbstractItemModel *m, int r)
{
    // Each pass asks for one more batch: row 250 of a list that comes by hundreds needs three
    // passes, to 100, 200 and 300 rows. A fetch that adds no rows at once counts as the end of the
    // list; without that check the loop would never finish.
    while (r >= m->rowCount()) {
        const int before = m->rowCount();
        if (!m->canFetchMore(QModelIndex()))
            return false;
        m->fetchMore(QModelIndex());
        if (m->rowCount() == before)
            return false;
    }
    return true;
}

QFrame *makePopup(QWidget *owner)
{
    // Qt closes a Qt::Popup window by itself on a click outside it. The owner is the parent and so
    // deletes it. WA_WindowPropagation lets the owner's font and palette reach this separate
    // window.
    auto *f = new QFrame(owner, Qt::Popup);
    f->setFrameShape(QFrame::Box);
    f->setAttribute(Qt::WA_WindowPropagation);
    return f;
}

// The popup must have its final size before this call: its height decides between below and above
// the owner, its width how far it moves left.
void placePopup(QWidget *owner, QFrame *popup)
{
    QPoint at = owner->mapToGlobal(QPoint(0, owner->height()));
    if (const QScreen *s = owner->screen()) {
        const QRect avail = s->availableGeometry();
        if (at.y() + popup->height() > avail.bottom())
            at.setY(owner->mapToGlobal(QPoint(0, 0)).y() - popup->height());
        // On a screen from 0 to 1919 a popup 300 wide that would start at 1800 is moved to 1619.
        // The inner max keeps the upper bound from falling below the lower one, which std::clamp
        // does not allow, when the popup is wider than the screen.
        at.setX(std::clamp(at.x(), avail.left(), std::max(avail.left(), avail.right() - popup->width())));
    }
    popup->move(at);
    popup->show();
}

// Shows the list fields of the lookup's model, in their order, with captions.
class LookupColumns : public QSortFilterProxyModel
{
public:
    // The columns are numbers of the source model and have to be set before setSourceModel, as the
    // column filter reads them. Captions are paired with them by position.
    LookupColumns(const QList<int> &columns, const QStringList &captions, QObject *parent)
        : QSortFilterProxyModel(parent), m_columns(columns), m_captions(captions)
    {
    }
    bool filterAcceptsColumn(int column, const QModelIndex &) const override { return m_columns.contains(column); }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o == Qt::Horizontal && role == Qt::DisplayRole) {
            // The proxy leaves its columns in source order, so the section is mapped back first.
            // With columns 3 and 1, section 0 is source column 1, found at k = 1, and takes the
            // second caption.
            const int source = mapToSource(index(0, section)).column();
            const int k = m_columns.indexOf(source);
            if (k >= 0 && k < m_captions.size() && !m_captions.at(k).isEmpty())
                return m_captions.at(k);
        }
        return QSortFilterProxyModel::headerData(section, o, role);
    }

private:
    QList<int> m_columns;
    QStringList m_captions;
};

} // namespace

// ---------------------------------------------------------------- lookup

GridLookupEdit::GridLookupEdit(const GridLookupSettings &settings, QWidget *parent)
    : QWidget(parent), m_s(settings), m_edit(new QLineEdit(this)), m_button(new QToolButton(this))
{
    // From here on the widget's own settings name at least one key field. The free functions get
    // settings from any caller and fill in the same default through keyFieldsOf.
    if (m_s.keyFields.isEmpty())
        m_s.keyFields << QStringLiteral("ID");
    m_button->setArrowType(Qt::DownArrow);
    layOut(this, m_edit, m_button);
    connect(m_button, &QToolButton::clicked, this, [this] { isPopupVisible() ? hidePopup() : showPopup(); });
    connect(m_edit, &QLineEdit::textEdited, this, &GridLookupEdit::onTextEdited);
    m_edit->installEventFilter(this);
}

GridLookupEdit::~GridLookupEdit() = default;

int GridLookupEdit::columnOf(const QString &field) const { return gridSourceColumn(m_s.model, field); }

namespace {

QStringList keyFieldsOf(const GridLookupSettings &s)
{
    return s.keyFields.isEmpty() ? QStringList{QStringLiteral("ID")} : s.keyFields;
}

// One key field gives its bare value, several give a list in field order. A field the model lacks
// leaves an invalid value in its place, so the other parts keep their positions.
QVariant keyOfRow(const GridLookupSettings &s, const QStringList &fields, int row)
{
    if (!s.model || row < 0 || row >= s.model->rowCount())
        return QVariant();
    QVariantList keys;
    for (const QString &f : fields) {
        const int c = gridSourceColumn(s.model, f);
        keys << (c < 0 ? QVariant() : s.model->data(s.model->index(row, c), Qt::EditRole));
    }
    return keys.size() == 1 ? keys.first() : QVariant(keys);
}

} // namespace

int lookupRowOfKey(const GridLookupSettings &settings, const QVariant &key)
{
    if (!settings.model || !key.isValid() || key.isNull())
        return -1;
    const QStringList fields = keyFieldsOf(settings);
    // With several fields the key has to be a list of as many parts; one of another length matches
    // no row because of the size check below.
    const QVariantList wanted = fields.size() == 1 ? QVariantList{key} : key.toList();
    QStringList texts;
    for (const QVariant &v : wanted)
        texts << GridDataController::keyText(v);
    // A lazily fetched list is read on until the key is found.
    for (int r = 0; haveRow(settings.model, r); ++r) {
        // Parts are compared as the texts keyText makes of them, not as variants, and the first
        // matching row wins. A key that is nowhere in the list makes this loop fetch and read all
        // of it.
        const QVariant k = keyOfRow(settings, fields, r);
        const QVariantList have = fields.size() == 1 ? QVariantList{k} : k.toList();
        bool same = have.size() == texts.size();
        for (int i = 0; same && i < have.size(); ++i)
            same = GridDataController::keyText(have.at(i)) == texts.at(i);
        if (same)
            return r;
    }
    return -1;
}

QString lookupDisplayText(const GridLookupSettings &settings, const QVariant &key)
{
    if (!key.isValid() || key.isNull())
        return QString();
    const int row = lookupRowOfKey(settings, key);
    const int c = settings.listFields.isEmpty() ? -1 : gridSourceColumn(settings.model, settings.listFields.first());
    if (row < 0 && !settings.showUnknownKeys)
        return QString();
    // Reached for an unknown key that may be shown, or for a known row without a usable list
    // field. Of a key with several parts only the first appears: {7, 3} shows as 7.
    if (row < 0 || c < 0)
        return key.typeId() == QMetaType::QVariantList ? key.toList().value(0).toString() : key.toString();
    return settings.model->data(settings.model->index(row, c), Qt::DisplayRole).toString();
}

QVariant GridLookupEdit::keyOfRow(int row) const { return ::keyOfRow(m_s, m_s.keyFields, row); }

int GridLookupEdit::findByText(const QString &text)
{
    const int c = m_s.listFields.isEmpty() ? -1 : columnOf(m_s.listFields.first());
    // An empty text has to stop here, since every string starts with it and the first row would be
    // taken.
    if (!m_s.model || c < 0 || text.isEmpty())
        return -1;
    for (int r = 0; haveRow(m_s.model, r); ++r)
        if (m_s.model->data(m_s.model->index(r, c), Qt::DisplayRole).toString().startsWith(text, Qt::CaseInsensitive))
            return r;
    return -1;
}

void GridLookupEdit::setValue(const QVariant &key)
{
    // Invalid and null keys are both stored as an invalid QVariant, so "nothing chosen" has one
    // form; the row then becomes -1 and the box is emptied.
    m_key = key.isValid() && !key.isNull() ? key : QVariant();
    m_row = lookupRowOfKey(m_s, m_key);
    // A key the list does not hold is kept and shown as it is.
    m_edit->setText(lookupDisplayText(m_s, m_key));
    // The model's row number fits the view unchanged because the proxy filters columns only and
    // does not sort.
    if (m_view && m_row >= 0)
        m_view->selectRow(m_row);
}

void GridLookupEdit::chooseRow(int row)
{
    if (!m_s.model || row < 0 || row >= m_s.model->rowCount())
        return;
    // The row goes through its key, and setValue searches for that key again. If several rows
    // share it, currentRow ends up at the first of them.
    setValue(keyOfRow(row));
    m_edit->selectAll();
    emit valueChosen();
}

void GridLookupEdit::onTextEdited(const QString &text)
{
    // Typing finds the first row whose text begins so, and completes it.
    const int r = findByText(text);
    if (r < 0)
        return;
    // For "ap" typed and a row "Apple" the box now holds "Apple" with the last three letters
    // selected, so the next keystroke replaces them. setText does not emit textEdited, so this
    // slot is not entered again.
    setValue(keyOfRow(r));
    m_edit->setSelection(text.size(), m_edit->text().size() - text.size());
    emit valueChosen();
}

void GridLookupEdit::showPopup()
{
    if (!m_s.model)
        return;
    // Built once: columns, widths and height come from the settings and the rows loaded at the
    // first opening. Later openings only select the row and place the window.
    if (!m_popup) {
        m_popup = makePopup(this);
        auto *box = new QVBoxLayout(m_popup);
        box->setContentsMargins(1, 1, 1, 1);
        box->setSpacing(0);
        QList<int> cols;
        for (const QString &f : std::as_const(m_s.listFields))
            if (const int c = columnOf(f); c >= 0)
                cols << c;
        auto *proxy = new LookupColumns(cols, m_s.captions, m_popup);
        proxy->setSourceModel(m_s.model);
        m_view = new QTableView(m_popup);
        m_view->setModel(proxy);
        m_view->verticalHeader()->hide();
        // List rows as compact as the grid's own.
        m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 6);
        m_view->horizontalHeader()->setStretchLastSection(true);
        m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_view->setSelectionMode(QAbstractItemView::SingleSelection);
        m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_view->horizontalHeader()->setMinimumSectionSize(50);
        // List columns in the order of the list fields.
        for (int k = 0; k < cols.size(); ++k) {
            // Places 0 to k-1 are already final, so each move only takes a section from further
            // right. For columns 3 and 1 the sections start as 1, 3; the first pass moves 3 to the
            // front and the second finds 1 in place.
            const int visual = m_view->horizontalHeader()->visualIndex(proxy->mapFromSource(m_s.model->index(0, cols[k])).column());
            if (visual >= 0)
                m_view->horizontalHeader()->moveSection(visual, k);
        }
        const bool ownWidths = m_s.widths.size() == m_s.listFields.size();
        int width = 0;
        for (int k = 0; k < cols.size(); ++k) {
            const int section = proxy->mapFromSource(m_s.model->index(0, cols[k])).column();
            if (section < 0)
                continue;
            // Given widths count only when there is one for each list field, and are raised to at
            // least 50: both 0 and 30 become 50. Otherwise the columns fit their contents.
            if (ownWidths)
                m_view->setColumnWidth(section, std::max(50, m_s.widths.at(k) > 0 ? m_s.widths.at(k) : 50));
            else
                m_view->resizeColumnToContents(section);
            width += m_view->columnWidth(section);
        }
        box->addWidget(m_view, 1);
        auto *grip = new QSizeGrip(m_popup);
        box->addWidget(grip, 0, Qt::AlignRight | Qt::AlignBottom);
        // As high as its rows, up to a dozen of them.
        const int shown = std::clamp(m_s.model->rowCount(), 1, 12);
        const int height = m_view->horizontalHeader()->sizeHint().height()
            + shown * m_view->verticalHeader()->defaultSectionSize() + grip->sizeHint().height() + 4;
        m_popup->resize(std::max({m_s.dropDownWidth, this->width(), ownWidths ? m_s.dropDownWidth : width + 24}),
                        height);
        connect(m_view, &QTableView::clicked, this, [this, proxy](const QModelIndex &i) {
            chooseRow(proxy->mapToSource(i).row());
            hidePopup();
        });
        m_view->installEventFilter(this);
    }
    // Puts the highlight back on the chosen row if it was moved with the arrow keys and the list
    // then closed without a choice.
    if (m_row >= 0)
        m_view->selectRow(m_row);
    placePopup(this, m_popup);
    // Enter and Escape are caught by the filter on the view, so the view needs the focus once the
    // popup is shown.
    m_view->setFocus();
}

void GridLookupEdit::hidePopup()
{
    if (m_popup)
        m_popup->hide();
}

bool GridLookupEdit::isPopupVisible() const { return m_popup && m_popup->isVisible(); }

bool GridLookupEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        // Only Alt+Down opens the list; Down alone goes on to the text box.
        if (watched == m_edit && k->key() == Qt::Key_Down && (k->modifiers() & Qt::AltModifier)) {
            showPopup();
            return true;
        }
        if (watched == m_view && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
            // With no current row Enter just closes the list and the value stays as it was.
            const QModelIndex i = m_view->currentIndex();
            if (i.isValid())
                chooseRow(static_cast<QSortFilterProxyModel *>(m_view->model())->mapToSource(i).row());
            hidePopup();
            return true;
        }
        if (watched == m_view && k->key() == Qt::Key_Escape) {
            hidePopup();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- calculator

GridCalcEdit::GridCalcEdit(QWidget *parent)
    : QWidget(parent), m_edit(new QLineEdit(this)), m_button(new QToolButton(this))
{
    // Accepts a sign, digits with plain or non-breaking spaces between them and one comma or
    // point, such as "1 234,50". Letters and exponents are refused while typing.
    m_edit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[-+]?[0-9\\s\u00A0]*[.,]?[0-9]*")), m_edit));
    m_edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_button->setText(QStringLiteral("="));
    layOut(this, m_edit, m_button);
    connect(m_button, &QToolButton::clicked, this, [this] { isPopupVisible() ? hidePopup() : showPopup(); });
}

double GridCalcEdit::displayed() const
{
    // A text that cannot be read as a number counts as 0.
    double v = 0;
    return TryStrToFloat(m_display, v) ? v : 0;
}

void GridCalcEdit::apply()
{
    // The screen is the right-hand operand and m_acc the left one. Without a pending operator the
    // number on the screen simply becomes the running number.
    const double x = displayed();
    if (m_op == QLatin1Char('+'))
        m_acc += x;
    else if (m_op == QLatin1Char('-'))
        m_acc -= x;
    else if (m_op == QLatin1Char('*'))
        m_acc *= x;
    else if (m_op == QLatin1Char('/'))
        m_acc = x != 0 ? m_acc / x : m_acc; // no division by zero: the number stays
    else
        m_acc = x;
}

void GridCalcEdit::press(QChar key)
{
    const QChar dec = FormatSettings().DecimalSeparator;
    if (key.isDigit()) {
        // A fresh entry or a lone "0" is replaced, not extended, so 0 then 5 gives "5" and not
        // "05".
        m_display = m_fresh || m_display == QLatin1String("0") ? QString(key) : m_display + key;
        m_fresh = false;
    } else if (key == QLatin1Char(',') || key == QLatin1Char('.')) {
        if (m_fresh) {
            m_display = QStringLiteral("0");
            m_fresh = false;
        }
        if (!m_display.contains(dec))
            m_display += dec;
    } else if (key == QLatin1Char('C')) {
        m_display = QStringLiteral("0");
        m_acc = 0;
        m_op = QChar();
        m_fresh = true;
    } else if (QStringLiteral("+-*/").contains(key)) {
        // Operators work strictly from left to right: 2 + 3 * 4 = gives 5 at the "*" and 20 at the
        // end. Right after another operator nothing is calculated and the new one replaces it, so
        // 5 + - 2 = gives 3.
        if (!m_fresh || m_op.isNull())
            apply();
        m_op = key;
        m_display = FloatToStr(m_acc);
        m_fresh = true;
    } else if (key == QLatin1Char('=')) {
        // "=" applies even if no second number was entered; the screen still shows the first one,
        // so 5 + = gives 10.
        apply();
        m_op = QChar();
        m_display = FloatToStr(m_acc);
        m_fresh = true;
        m_edit->setText(m_display);
    }
    // press is public and may be called before the first opening, when there is no screen yet.
    if (m_screen)
        m_screen->setText(m_display);
}

void GridCalcEdit::showPopup()
{
    // The calculator starts from the number in the box.
    m_display = m_edit->text().trimmed().isEmpty() ? QStringLiteral("0") : m_edit->text().trimmed();
    // Each opening drops the pending operator and the old running number. With m_fresh set, a
    // digit replaces the number from the box, while an operator goes on from it.
    m_acc = displayed();
    m_op = QChar();
    m_fresh = true;
    if (!m_popup) {
        m_popup = makePopup(this);
        auto *grid = new QGridLayout(m_popup);
        grid->setContentsMargins(3, 3, 3, 3);
        grid->setSpacing(2);
        m_screen = new QLineEdit(m_popup);
        m_screen->setReadOnly(true);
        m_screen->setAlignment(Qt::AlignRight);
        grid->addWidget(m_screen, 0, 0, 1, 4);
        const QString keys = QStringLiteral("789/456*123-0,=+");
        for (int i = 0; i < keys.size(); ++i) {
            auto *b = new QToolButton(m_popup);
            b->setObjectName(QStringLiteral("calcKey") + keys.at(i));
            b->setText(keys.at(i) == QLatin1Char(',') ? QString(FormatSettings().DecimalSeparator) : QString(keys.at(i)));
            b->setFixedSize(28, 24);
            // Row 0 holds the screen, so the keys fill rows 1 to 4: "=" at i = 14 lands in row 4,
            // column 2. Row 5 is left for "C".
            grid->addWidget(b, 1 + i / 4, i % 4);
            // The key is captured by value as the string is local. The separator key sends ","
            // whatever its caption shows, and press turns it into the current separator.
            connect(b, &QToolButton::clicked, this, [this, key = keys.at(i)] {
                press(key);
                if (key == QLatin1Char('='))
                    hidePopup();
            });
        }
        auto *clear = new QToolButton(m_popup);
        clear->setObjectName(QStringLiteral("calcKeyC"));
        clear->setText(QStringLiteral("C"));
        clear->setFixedHeight(24);
        clear->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        grid->addWidget(clear, 5, 0, 1, 4);
        connect(clear, &QToolButton::clicked, this, [this] { press(QLatin1Char('C')); });
        m_popup->adjustSize();
        m_popup->installEventFilter(this);
    }
    m_screen->setText(m_display);
    placePopup(this, m_popup);
}

void GridCalcEdit::hidePopup()
{
    if (m_popup)
        m_popup->hide();
}

bool GridCalcEdit::isPopupVisible() const { return m_popup && m_popup->isVisible(); }

bool GridCalcEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_popup && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            press(QLatin1Char('='));
            hidePopup();
            return true;
        }
        // Escape closes without touching the box, and the next opening starts again from its
        // number.
        if (k->key() == Qt::Key_Escape) {
            hidePopup();
            return true;
        }
        const QString t = k->text();
        if (t.size() == 1 && (t.at(0).isDigit() || QStringLiteral(",.+-*/=cC").contains(t.at(0)))) {
            // Upper case makes "c" work as "C"; the other accepted characters are unchanged by it.
            press(t.at(0).toUpper());
            if (t.at(0) == QLatin1Char('='))
                hidePopup();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
