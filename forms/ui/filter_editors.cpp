/*
 * Shows one set of filter parameters in three forms: a two-column tree, separate controls placed
 * on a container, and a vertical grid with categories. Each Build walks the parameters in order,
 * picks an editor by the parameter's kind, and keeps a pointer to the set and a copy of the
 * handlers, so Build comes before reading or writing values and the set must outlive the form.
 * After that the parameter's index is the common key: Text and SetText turn it into a column, a
 * control or a row. The editors hold the shown text, while record ids and chosen lists stay in the
 * shared parameter set, so code that clears a reference has to clear both.
 */
#include "filter_editors.h"
#include "conventions.h"
#include "form_report_info.h"
#include "form_services_ui.h"
#include "fw_dm_object.h"
#include "fw_main_session.h"
#include "fw_pd_list.h"
#include "grid_format.h"
#include "grid_source.h"
#include "grid_item_delegate.h"
#include "qdl_controls.h"
#include "tree_list.h"
#include "ui_service.h"
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QToolButton>

namespace {

const QColor kInfoBk(255, 255, 225); // the tool-tip background of caption cells

// Text that does not parse gives an invalid QDate. The two grids store that as an empty value; the
// free layout turns it into the minimum date of its editor, which stands for no date.
QDate dateFromText(const QString &Text)
{
    TDateTime v = 0;
    return TryStrToDate(Text.trimmed(), v) ? dt::toDate(v) : QDate();
}

QTime timeFromText(const QString &Text)
{
    TDateTime v = 0;
    return TryStrToTime(Text.trimmed(), v) ? dt::toDateTime(v).time() : QTime();
}

QString dateText(const QVariant &V)
{
    const QDate d = V.toDate();
    return d.isValid() ? dt::dateToStr(dt::fromDate(d)) : QString();
}

// The null test comes first so that an unset time reads as empty text and never reaches the
// formatter.
QString timeText(const QVariant &V)
{
    return V.isNull() || !V.isValid() ? QString() : formatValue(V, FieldType::Time, QStringLiteral("hh:nn"));
}

// Splitting an empty string would give a list with one empty item, so an empty setting is answered
// with an empty list. "a,b" gives the two items "a" and "b".
QStringList settingItems(const QString &Setting)
{
    return Setting.isEmpty() ? QStringList() : Setting.split(QLatin1Char(','));
}

} // namespace

// Ends editing as if the user had left the cell, so that the typed value is in the model when the
// call returns. The two slots are protected in QAbstractItemView, so they are invoked by name, and
// directly rather than queued.
void CommitOpenEditor(QAbstractItemView *View, QWidget *Editor)
{
    if (!View || !Editor)
        return;
    // The commit has to come first: closing the editor gives it up, and its text would be lost.
    QMetaObject::invokeMethod(View, "commitData", Qt::DirectConnection, Q_ARG(QWidget *, Editor));
    QMetaObject::invokeMethod(View, "closeEditor", Qt::DirectConnection, Q_ARG(QWidget *, Editor),
                              Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
}

// ---------------------------------------------------------------- column pairs

void TColumnPairsProxy::setSourceModel(QAbstractItemModel *Source)
{
    beginResetModel();
    QAbstractProxyModel::setSourceModel(Source);
    // A run of source columns does not stay a rectangle here: source columns 1 to 2 are the cells
    // (0,1) and (1,0). So the change is passed on cell by cell. Source rows other than the first
    // map to an invalid index.
    connect(Source, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &a, const QModelIndex &b) {
        for (int c = a.column(); c <= b.column(); ++c) {
            const QModelIndex p = mapFromSource(a.siblingAtColumn(c));
            emit dataChanged(p, p);
        }
    });
    // The source has already changed when these signals arrive, and one new column need not make a
    // whole new row, so the views are simply told to start afresh. Inserting or removing the
    // record matters too: without it the proxy has no rows.
    for (auto signal : {&QAbstractItemModel::columnsInserted, &QAbstractItemModel::rowsInserted,
                        &QAbstractItemModel::columnsRemoved, &QAbstractItemModel::rowsRemoved})
        connect(Source, signal, this, [this] {
            beginResetModel();
            endResetModel();
        });
    connect(Source, &QAbstractItemModel::modelReset, this, [this] {
        beginResetModel();
        endResetModel();
    });
    endResetModel();
}

// The source's single record is folded into pairs: even columns are captions, odd ones values. Row
// 3, column 1 is source column 3 * 2 + 1 = 7.
QModelIndex TColumnPairsProxy::mapToSource(const QModelIndex &Proxy) const
{
    if (!Proxy.isValid() || !sourceModel())
        return {};
    return sourceModel()->index(0, Proxy.row() * 2 + Proxy.column());
}

// The reverse of mapToSource: source column 7 is row 7 / 2 = 3, column 7 % 2 = 1. Only the first
// top-level record is mapped; cells of other records or of child nodes give an invalid index.
QModelIndex TColumnPairsProxy::mapFromSource(const QModelIndex &Source) const
{
    if (!Source.isValid() || Source.row() != 0 || Source.parent().isValid())
        return {};
    return index(Source.column() / 2, Source.column() % 2);
}

QModelIndex TColumnPairsProxy::index(int Row, int Column, const QModelIndex &Parent) const
{
    if (Parent.isValid() || Row < 0 || Row >= rowCount() || Column < 0 || Column > 1)
        return {};
    // No internal pointer is needed, since row and column alone lead back to the source cell.
    return createIndex(Row, Column);
}

// The division drops a column that has no partner yet: with 5 source columns there are 2 rows.
// That is the state in Build between adding a caption and adding its value.
int TColumnPairsProxy::rowCount(const QModelIndex &Parent) const
{
    if (Parent.isValid() || !sourceModel() || sourceModel()->rowCount() == 0)
        return 0;
    return sourceModel()->columnCount() / 2;
}

int TColumnPairsProxy::columnCount(const QModelIndex &) const { return 2; }

// ---------------------------------------------------------------- tree-list grid

TFilterParamTree::TFilterParamTree(QWidget *Parent) : QTreeView(Parent)
{
    m_model = new TreeListModel(this);
    m_proxy = new TColumnPairsProxy(this);
    m_proxy->setSourceModel(m_model);
    setModel(m_proxy);
    // The view hands the delegate proxy indexes, while the editor options belong to the source
    // columns, hence the mapping.
    m_delegate = new GridItemDelegate(
        [this](const QModelIndex &i) { return m_model->editorOptions(m_proxy->mapToSource(i)); }, this);
    m_delegate->setGridLines(true);
    setItemDelegate(m_delegate);
    setRootIsDecorated(false);
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::AllEditTriggers);
    header()->setStretchLastSection(true);
    // A proxy row is a parameter index, so the clicked row picks the handler directly. Only the
    // multi-select handler is told which button was pressed, as only that kind has two.
    connect(m_delegate, &GridItemDelegate::buttonClicked, this, [this](const QModelIndex &Index, int Button) {
        const int i = Index.row();
        if (!m_params || i < 0 || i >= m_params->Count())
            return;
        switch (m_params->Kind(i)) {
        case pkRef:
            if (m_handlers.OnRefButton)
                m_handlers.OnRefButton(i);
            break;
        case pkRefMulti:
            if (m_handlers.OnMultiButton)
                m_handlers.OnMultiButton(i, Button);
            break;
        case pkUrl:
            if (m_handlers.OnFileButton)
                m_handlers.OnFileButton(i);
            break;
        default:
            break;
        }
    });
    // Filling the model in Build must not look like a change made by the user, so it is kept from
    // OnChange while m_loading is set.
    connect(m_model, &TreeListModel::valueChanged, this, [this] {
        if (!m_loading && m_handlers.OnChange)
            m_handlers.OnChange();
    });
}

// Adds two columns for each parameter, caption then value, and at the end one record that fills
// them all. ValueIndex and Text count on parameter i having its value in column i * 2 + 1, which
// holds when the model has no columns beforehand.
void TFilterParamTree::Build(TFilterParams &Params, const TFilterHandlers &Handlers)
{
    m_params = &Params;
    m_handlers = Handlers;
    m_loading = true;
    QVariantList record;
    for (int i = 0; i < Params.Count(); ++i) {
        TpdReportInfoBase *p = Params.Param(i);
        TreeListColumn caption;
        caption.name = QStringLiteral("C%1").arg(i);
        caption.color = kInfoBk;
        caption.readOnly = true;
        caption.width = 300;
        m_model->addColumn(caption);
        TreeListColumn value;
        value.name = p->NameEng();
        value.width = 300;
        QVariant initial;
        switch (Params.Kind(i)) {
        case pkNumber:
            value.editorKind = GridEditorKind::Number;
            break;
        case pkRef:
        case pkUrl:
            value.editorKind = GridEditorKind::Button;
            break;
        case pkRefMulti:
            value.editorKind = GridEditorKind::Button;
            value.buttonCount = 2;
            // The cell shows a text for several chosen records, which are kept in the filter
            // object, so it is changed through the buttons and not by typing.
            value.readOnly = true;
            break;
        case pkDate:
            value.editorKind = GridEditorKind::Date;
            value.type = FieldType::Date;
            break;
        case pkTime:
            value.editorKind = GridEditorKind::Time;
            value.type = FieldType::Time;
            value.displayFormat = QStringLiteral("hh:nn");
            break;
        case pkCheck:
            value.editorKind = GridEditorKind::Check;
            // The two states are stored as texts, so Text can return them without a case of its
            // own.
            value.checkedValue = QStringLiteral("True");
            value.uncheckedValue = QStringLiteral("False");
            break;
        case pkEnum:
            value.editorKind = GridEditorKind::Pick;
            value.pickItems = settingItems(p->Setting());
            // value(0) gives an empty string when the setting has no items, where operator[] would
            // read out of range.
            initial = value.pickItems.value(0);
            break;
        case pkRefDrop:
            value.editorKind = GridEditorKind::Pick;
            if (!p->Setting().isEmpty()) {
                // The first two comma-separated parts name what to read, and a missing part is
                // passed as an empty string. The shown items go to the column and their ids to the
                // parameter set.
                const QStringList parts = p->Setting().split(QLatin1Char(','));
                QStringList ids;
                FillListFromRefBook(MainSession(), parts.value(0), parts.value(1), p->Filter(), ids, value.pickItems);
                Params.PickIDs(i)->IDs << ids;
            }
            break;
        default:
            break;
        }
        m_model->addColumn(value);
        // The order must match the columns just added: caption, then value. For kinds other than
        // pkEnum the initial value stays invalid, that is, empty.
        record << p->Name() << initial;
    }
    // Without parameters no record is added, and the proxy then reports no rows.
    if (Params.Count() > 0)
        m_model->addNode(QModelIndex(), record);
    setColumnWidth(0, 300);
    m_loading = false;
}

// The index belongs to the tree-list model, not to the proxy the view shows; it must be mapped
// before it is given to the view.
QModelIndex TFilterParamTree::ValueIndex(int Index) const { return m_model->index(0, Index * 2 + 1); }

int TFilterParamTree::FocusedParam() const
{
    const QModelIndex c = currentIndex();
    return c.isValid() ? c.row() : -1;
}

void TFilterParamTree::FocusParam(int Index) { setCurrentIndex(m_proxy->index(Index, 1)); }

// Gives the text still being typed, which Text does not see until the editor is committed. With no
// open editor the result is empty.
QString TFilterParamTree::TypedText() const
{
    QWidget *e = state() == QAbstractItemView::EditingState ? m_delegate->currentEditor() : nullptr;
    return e ? gridEditorText(e) : QString();
}

void TFilterParamTree::CommitEditor()
{
    if (state() == QAbstractItemView::EditingState)
        CommitOpenEditor(this, m_delegate->currentEditor());
}

QString TFilterParamTree::FocusedText() const
{
    const int i = FocusedParam();
    return i < 0 ? QString() : Text(i);
}

// Dates and times are held as typed values and need their own formatting; the other kinds are
// shown as stored. An unset value gives an empty text.
QString TFilterParamTree::Text(int Index) const
{
    const QVariant v = m_model->value(m_model->index(0, 0), Index * 2 + 1);
    switch (m_params->Kind(Index)) {
    case pkDate:
        return dateText(v);
    case pkTime:
        return timeText(v);
    default:
        return v.toString();
    }
}

// The reverse of Text. Dates and times are parsed before they are stored, and text that does not
// parse empties the cell.
void TFilterParamTree::SetText(int Index, const QString &Text)
{
    const QModelIndex node = m_model->index(0, 0);
    switch (m_params->Kind(Index)) {
    case pkDate:
        m_model->setValue(node, Index * 2 + 1, dateFromText(Text));
        break;
    case pkTime:
        m_model->setValue(node, Index * 2 + 1, timeFromText(Text));
        break;
    default:
        m_model->setValue(node, Index * 2 + 1, Text);
    }
}

QStringList TFilterParamTree::PickItems(int Index) const { return m_model->column(Index * 2 + 1).pickItems; }

// Handles keys only while no cell is being edited; inside an open editor they belong to the
// editor. F4 opens the value for editing, and Alt+Down works as a click on the first button.
void TFilterParamTree::keyPressEvent(QKeyEvent *Event)
{
    const int i = FocusedParam();
    if (i >= 0 && m_params && state() != QAbstractItemView::EditingState) {
        const int kind = m_params->Kind(i);
        const bool alt = Event->modifiers() & Qt::AltModifier;
        if (Event->key() == Qt::Key_F4) {
            edit(m_proxy->index(i, 1));
            return;
        }
        if (alt && Event->key() == Qt::Key_Down && (kind == pkRef || kind == pkRefMulti || kind == pkUrl)) {
            emit m_delegate->buttonClicked(m_proxy->index(i, 1), 0);
            return;
        }
        // Deleting must drop the stored reference along with the text. Otherwise the cell would
        // look empty while the set still held the old record's id. "0" is the id of no record.
        if ((Event->key() == Qt::Key_Delete || Event->key() == Qt::Key_Backspace) && (kind == pkRef || kind == pkRefMulti)) {
            if (kind == pkRefMulti)
                m_params->FilterObject(i)->ClearChosen();
            else
                m_params->RefIDs[i] = QStringLiteral("0");
            SetText(i, QString());
            return;
        }
        // Up and Down step from value to value, staying in the value column. On the first and last
        // row the key is used up without moving.
        if (!alt && (Event->key() == Qt::Key_Down || Event->key() == Qt::Key_Up)) {
            const int next = i + (Event->key() == Qt::Key_Down ? 1 : -1);
            if (next >= 0 && next < m_params->Count())
                FocusParam(next);
            return;
        }
    }
    QTreeView::keyPressEvent(Event);
}

void TFilterParamTree::mouseDoubleClickEvent(QMouseEvent *Event)
{
    // The base class opens the editor on the double click, so it must run before the code below
    // looks for that editor.
    QTreeView::mouseDoubleClickEvent(Event);
    // A date opens its calendar at once.
    const int i = FocusedParam();
    if (i >= 0 && m_params && m_params->Kind(i) == pkDate)
        if (auto *d = qobject_cast<GridDateEdit *>(m_delegate->currentEditor()))
            d->showCalendar();
}

// The signal also comes when only the column changes, so a listener may be told of the same
// parameter twice in a row.
void TFilterParamTree::currentChanged(const QModelIndex &Current, const QModelIndex &Previous)
{
    QTreeView::currentChanged(Current, Previous);
    emit focusedParamChanged();
}

// ---------------------------------------------------------------- free layout

namespace {

// Delivers the keys of a button editor's text box to the builder.
class TButtonKeys : public QObject
{
public:
    // The button editor is given as the parent, so the filter object is deleted with it and needs
    // no other owner.
    TButtonKeys(QObject *Parent, std::function<bool(int, Qt::KeyboardModifiers)> Key) : QObject(Parent), m_key(std::move(Key)) {}

protected:
    // The result of the callback decides the key's fate: true uses it up, false lets the text box
    // handle it as usual.
    bool eventFilter(QObject *, QEvent *Event) override
    {
        if (Event->type() != QEvent::KeyPress)
            return false;
        auto *k = static_cast<QKeyEvent *>(Event);
        return m_key(k->key(), k->modifiers());
    }

private:
    std::function<bool(int, Qt::KeyboardModifiers)> m_key;
};

} // namespace

// Creates a label and an editor for each parameter and appends exactly one editor per turn, so the
// position in m_editors is the parameter's index. The initial values are set before the change
// signals are connected, so building does not call OnChange.
void TFilterParamControls::Build(TFilterParams &Params, QWidget *Container, const TFilterHandlers &Handlers)
{
    m_params = &Params;
    m_handlers = Handlers;
    // The connections below live as long as the controls and hold a pointer to this object, so it
    // must not be destroyed while the controls can still send signals.
    const auto changed = [this] {
        if (m_handlers.OnChange)
            m_handlers.OnChange();
    };
    for (int i = 0; i < Params.Count(); ++i) {
        // Only a TpdReportInfoLine carries a position. Other parameters get zeros, and so land in
        // the corner with the editor's own size.
        auto *p = qobject_cast<TpdReportInfoLine *>(Params.Param(i));
        const int left = p ? p->Left() : 0, top = p ? p->Top() : 0, width = p ? p->Width() : 0;
        auto *label = new QLabel(Params.Param(i)->Name(), Container);
        label->move(p ? p->LeftLabel() : 0, top + 7);
        // A child added to a container that is already visible stays hidden until it is shown
        // explicitly.
        label->show();
        QWidget *editor = nullptr;
        const int kind = Params.Kind(i);
        switch (kind) {
        case pkRef:
        case pkRefMulti:
        case pkUrl: {
            // a second button of a multi-select value opens the chosen records
            editor = new TqdlcxButtonEdit(Container, kind == pkRefMulti ? 2 : 1);
            break;
        }
        case pkDate: {
            auto *d = new TqdlcxDateEdit(Container);
            d->setCalendarPopup(true);
            d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
            // A date editor always holds some date, so its minimum stands for "no date", and Text
            // returns an empty string for it. The special text shown at the minimum is a space
            // because an empty one would switch the feature off.
            d->setMinimumDate(QDate(1899, 12, 30));
            d->setSpecialValueText(QStringLiteral(" "));
            d->setDate(d->minimumDate());
            QObject::connect(d, &QDateEdit::dateChanged, d, changed);
            editor = d;
            break;
        }
        case pkTime: {
            auto *t = new TqdlcxTimeEdit(Container);
            t->setDisplayFormat(QStringLiteral("HH:mm"));
            t->setSpecialValueText(QStringLiteral(" "));
            // As with dates, the minimum time stands for an unset value, which the special text
            // shows as blank.
            t->setTime(t->minimumTime());
            QObject::connect(t, &QTimeEdit::timeChanged, t, changed);
            editor = t;
            break;
        }
        case pkCheck: {
            auto *c = new TqdlcxCheckEdit(Container);
            QObject::connect(c, &QCheckBox::toggled, c, changed);
            editor = c;
            break;
        }
        case pkEnum:
        case pkRefDrop: {
            auto *c = new QComboBox(Container);
            if (kind == pkEnum) {
                c->addItems(settingItems(Params.Param(i)->Setting()));
                // The first item is chosen at the start, or nothing when the setting lists no
                // items.
                c->setCurrentIndex(c->count() > 0 ? 0 : -1);
            } else if (!Params.Param(i)->Setting().isEmpty()) {
                const QStringList parts = Params.Param(i)->Setting().split(QLatin1Char(','));
                // The ids are emptied before the fill, so that building again does not leave old
                // ids in front of the new ones.
                Params.PickIDs(i)->IDs.clear();
                FillComboFromRefBook(MainSession(), c, parts.value(0), parts.value(1), Params.Param(i)->Filter(),
                                     Params.PickIDs(i)->IDs);
            }
            QObject::connect(c, &QComboBox::currentTextChanged, c, changed);
            editor = c;
            break;
        }
        case pkMask: {
            auto *m = new TqdlcxMaskEdit(Container);
            m->setInputMask(editMaskToInputMask(Params.Param(i)->Setting()));
            QObject::connect(m, &QLineEdit::textEdited, m, changed);
            editor = m;
            break;
        }
        default: {
            auto *e = new TqdlcxEdit(Container);
            // textEdited comes only from the user's typing, so SetText on a text box does not call
            // OnChange. The date, time, combo and check signals used above also report changes
            // made by code.
            QObject::connect(e, &QLineEdit::textEdited, e, changed);
            editor = e;
        }
        }
        if (auto *b = qobject_cast<TqdlcxButtonEdit *>(editor)) {
            QObject::connect(b->lineEdit(), &QLineEdit::textEdited, b, changed);
            // Index and kind are captured by value, as the loop variables are gone by the time a
            // button is clicked.
            QObject::connect(b, &GridButtonEdit::buttonClicked, b, [this, i, kind](int Button) {
                if (kind == pkRef && m_handlers.OnRefButton)
                    m_handlers.OnRefButton(i);
                else if (kind == pkRefMulti && m_handlers.OnMultiButton)
                    m_handlers.OnMultiButton(i, Button);
                else if (kind == pkUrl && m_handlers.OnFileButton)
                    m_handlers.OnFileButton(i);
            });
            b->lineEdit()->installEventFilter(
                new TButtonKeys(b, [this, i](int Key, Qt::KeyboardModifiers M) { return EditorKey(i, Key, M); }));
        }
        editor->move(left, top);
        // A width of 0 leaves the editor at its own size. Otherwise only the width is taken from
        // the parameter, and the height follows the size hint.
        if (width > 0)
            editor->resize(width, editor->sizeHint().height());
        if (p && !p->Hint().isEmpty())
            editor->setToolTip(p->Hint());
        editor->setProperty("Tag", i);
        editor->show();
        m_editors << editor;
    }
}

// Called by the key filter of a button editor's text box; true means the key is used up. Enter and
// Alt+Down click the first button. Delete and Backspace drop the whole value, not one character,
// because a partly erased text would no longer match the stored reference.
bool TFilterParamControls::EditorKey(int Index, int Key, Qt::KeyboardModifiers Modifiers)
{
    auto *b = qobject_cast<GridButtonEdit *>(Editor(Index));
    if (!b)
        return false;
    if ((Key == Qt::Key_Down && (Modifiers & Qt::AltModifier)) || Key == Qt::Key_Return || Key == Qt::Key_Enter) {
        b->click(0);
        return true;
    }
    if (Key == Qt::Key_Delete || Key == Qt::Key_Backspace) {
        if (m_params->Kind(Index) == pkRefMulti)
            m_params->FilterObject(Index)->ClearChosen();
        else
            m_params->RefIDs[Index] = QStringLiteral("0");
        b->lineEdit()->clear();
        // Clearing the box from code does not send textEdited, so the change is reported by hand.
        if (m_handlers.OnChange)
            m_handlers.OnChange();
        return true;
    }
    return false;
}

// Finds the control's type by trying casts in turn. A date or time standing at its minimum gives
// an empty text, the counterpart of the empty state set in Build.
QString TFilterParamControls::Text(int Index) const
{
    QWidget *e = Editor(Index);
    if (auto *b = qobject_cast<GridButtonEdit *>(e))
        return b->lineEdit()->text();
    if (auto *d = qobject_cast<QDateEdit *>(e); d && !qobject_cast<QTimeEdit *>(e) && qobject_cast<TqdlcxDateEdit *>(e))
        return d->date() == d->minimumDate() ? QString() : dt::dateToStr(dt::fromDate(d->date()));
    if (auto *t = qobject_cast<TqdlcxTimeEdit *>(e))
        return t->time() == t->minimumTime() ? QString() : t->time().toString(QStringLiteral("HH:mm"));
    if (auto *c = qobject_cast<QComboBox *>(e))
        return c->currentText();
    if (auto *l = qobject_cast<QLineEdit *>(e))
        return l->text();
    return QString(); // a check box has no text
}

void TFilterParamControls::SetText(int Index, const QString &Text)
{
    QWidget *e = Editor(Index);
    if (auto *b = qobject_cast<GridButtonEdit *>(e)) {
        b->lineEdit()->setText(Text);
    } else if (auto *d = qobject_cast<TqdlcxDateEdit *>(e)) {
        const QDate v = dateFromText(Text);
        // Empty or unreadable text puts the editor back to its minimum, which is its "no date"
        // state.
        d->setDate(v.isValid() ? v : d->minimumDate());
    } else if (auto *t = qobject_cast<TqdlcxTimeEdit *>(e)) {
        const QTime v = timeFromText(Text);
        t->setTime(v.isValid() ? v : t->minimumTime());
    } else if (auto *c = qobject_cast<QComboBox *>(e)) {
        // findText gives -1 for a text that is not in the list, and that index leaves the combo
        // box with nothing selected.
        c->setCurrentIndex(c->findText(Text, Qt::MatchFixedString)); // letter case ignored
    } else if (auto *l = qobject_cast<QLineEdit *>(e)) {
        l->setText(Text);
    } else if (auto *k = qobject_cast<QCheckBox *>(e)) {
        k->setChecked(Text.isEmpty() ? false : ParamTextToBool(Text));
    }
}

bool TFilterParamControls::Checked(int Index) const
{
    auto *k = qobject_cast<QCheckBox *>(Editor(Index));
    return k && k->isChecked();
}

void TFilterParamControls::SetChecked(int Index, bool On)
{
    if (auto *k = qobject_cast<QCheckBox *>(Editor(Index)))
        k->setChecked(On);
}

// An editor that is not a combo box gives an empty list.
QStringList TFilterParamControls::PickItems(int Index) const
{
    QStringList items;
    if (auto *c = qobject_cast<QComboBox *>(Editor(Index)))
        for (int k = 0; k < c->count(); ++k)
            items << c->itemText(k);
    return items;
}

// Empties the widget only, using the same empty states as Build: the minimum for dates and times,
// no selection for lists. The id or chosen records behind a reference are in the parameter set and
// are not touched here.
void ClearFilterControl(QWidget *Control)
{
    if (auto *b = qobject_cast<GridButtonEdit *>(Control))
        b->lineEdit()->clear();
    else if (auto *t = qobject_cast<QTimeEdit *>(Control))
        t->setTime(t->minimumTime());
    else if (auto *d = qobject_cast<QDateEdit *>(Control))
        d->setDate(d->minimumDate());
    else if (auto *c = qobject_cast<QComboBox *>(Control))
        c->setCurrentIndex(-1);
    else if (auto *l = qobject_cast<QLineEdit *>(Control))
        l->clear();
    else if (auto *k = qobject_cast<QCheckBox *>(Control))
        k->setChecked(false);
}

// ---------------------------------------------------------------- vertical grid

TFilterParamGrid::TFilterParamGrid(QWidget *Parent) : VerticalGrid(Parent)
{
    connect(this, &VerticalGrid::valueChanged, this, &TFilterParamGrid::rowValueChanged);
    connect(this, &VerticalGrid::editButtonClicked, this, [this](const QString &Name, int Button) {
        // Rows are known by name in the grid and by index in the parameter set. A name the set
        // does not hold gives a negative index, and the click is ignored.
        const int i = m_params ? m_params->IndexOf(Name) : -1;
        if (i < 0)
            return;
        switch (m_params->Kind(i)) {
        case pkRef:
            if (m_handlers.OnRefButton)
                m_handlers.OnRefButton(i);
            break;
        case pkRefMulti:
            if (m_handlers.OnMultiButton)
                m_handlers.OnMultiButton(i, Button);
            break;
        case pkUrl:
        case pkFile:
            if (m_handlers.OnFileButton)
                m_handlers.OnFileButton(i);
            break;
        default:
            break;
        }
    });
}

TFilterParamGrid::~TFilterParamGrid() = default;

// Lists of constants are sorted and split under two fixed headings by IsGlobal. Other lists keep
// their order, and each category parameter becomes the parent of those after it. m_quiet is set
// throughout, so filling rows starts neither code lookups nor OnChange.
void TFilterParamGrid::Build(TFilterParams &Params, const TFilterHandlers &Handlers, const TParamRowStyle &RowStyle,
                             const TParamRowStyle &CategoryStyle)
{
    m_params = &Params;
    m_handlers = Handlers;
    m_rowStyle = RowStyle;
    m_quiet = true;
    VerticalGridModel *m = gridModel();
    const bool constants = qobject_cast<TpdReportInfoConstList *>(Params.List()) != nullptr;
    if (constants) {
        // The sort must be done before any index is used: the lookup models and the other side
        // lists go by the position in the list.
        Params.List()->Sort(QStringLiteral("Task;IsGlobal;Weight"));
        Params.SetList(Params.List(), true); // the side lists follow the new order
    }
    // Paints a heading row and hands its index back, so that adding and styling fit in one
    // expression.
    const auto styled = [&](const QModelIndex &Row) {
        m->updateRow(Row, [&](VerticalGridRow &r) {
            r.background = CategoryStyle.Background;
            r.textColor = CategoryStyle.Text;
            r.bold = true;
        });
        return Row;
    };
    QModelIndex personal, common, top, latest;
    if (constants) {
        personal = styled(m->addCategory({}, QStringLiteral("1. Личные"), QStringLiteral("1. Личные")));
        common = styled(m->addCategory({}, QStringLiteral("2. Общие"), QStringLiteral("2. Общие")));
    } else {
        top = styled(m->addCategory({}, QStringLiteral("Выберите значения фильтров"),
                                    QStringLiteral("Выберите значения фильтров")));
    }
    m_lookups.clear();
    // One slot for each parameter, so that addEditorRow can store a lookup model under the
    // parameter's own index. Slots of other kinds stay null.
    m_lookups.resize(size_t(Params.Count()));
    int number = 0;
    for (int i = 0; i < Params.Count(); ++i) {
        TpdReportInfoBase *p = Params.Param(i);
        auto *c = qobject_cast<TpdReportInfoConst *>(p);
        const QModelIndex own = c ? (c->IsGlobal() == 1 ? common : personal) : QModelIndex();
        if (Params.Kind(i) == pkCategory) {
            const QModelIndex cat = styled(m->addCategory(c ? own : QModelIndex(), p->NameEng(), p->Name(), p->Info()));
            if (!c)
                latest = cat;
            continue;
        }
        // Only editor rows are numbered. For A, category X, B in an ordinary list, A is number 1
        // under the general heading, because no category has come yet, and B is number 2 under X.
        addEditorRow(i, c ? own : (latest.isValid() ? latest : top), ++number);
    }
    refreshRows();
    expandAll();
    m_quiet = false;
}

void TFilterParamGrid::addEditorRow(int Index, const QModelIndex &Parent, int Number)
{
    TpdReportInfoBase *p = m_params->Param(Index);
    VerticalGridRow r;
    // The row is found again by this name in RowOf, and events lead back to the parameter through
    // it, so names must differ within one list.
    r.name = p->NameEng();
    // A required parameter gets a star: the third row, named "Date", becomes "3. Date*".
    r.caption = QString::number(Number) + QStringLiteral(". ") + p->Name() + (p->NotNull() ? QStringLiteral("*") : QString());
    r.hint = p->Info();
    r.background = m_rowStyle.Background;
    r.textColor = m_rowStyle.Text;
    r.bold = m_rowStyle.Bold;
    if (auto *line = qobject_cast<TpdReportInfoLine *>(p))
        r.imageIndex = line->IconIndex();
    r.firstButtonLeft = true;
    switch (m_params->Kind(Index)) {
    case pkNumber:
        r.editMask = QStringLiteral("!9999999999;1;_");
        r.firstButtonLeft = false;
        break;
    case pkRef:
    case pkUrl:
    case pkFile:
        r.editorKind = GridEditorKind::Button;
        break;
    case pkRefMulti:
        r.editorKind = GridEditorKind::Button;
        r.buttonCount = 2;
        break;
    case pkDate:
        r.editorKind = GridEditorKind::Date;
        r.type = FieldType::Date;
        break;
    case pkTime:
        r.editorKind = GridEditorKind::Time;
        r.type = FieldType::Time;
        r.displayFormat = QStringLiteral("hh:nn");
        r.firstButtonLeft = false;
        break;
    case pkCheck:
        r.editorKind = GridEditorKind::Check;
        // The third, grayed state means that nothing was chosen. Text gives an empty string for
        // it, so a required check box can be told apart from one set to False.
        r.allowGrayed = true;
        r.grayedText = QStringLiteral("False");
        r.grayedValue = false;
        r.firstButtonLeft = false;
        break;
    case pkEnum:
        r.editorKind = GridEditorKind::Pick;
        r.pickItems = settingItems(p->Setting());
        break;
    case pkRefDrop:
        r.editorKind = GridEditorKind::Pick;
        break;
    case pkHyperlink:
        r.editorKind = GridEditorKind::Hyperlink;
        r.firstButtonLeft = false;
        break;
    case pkCalc:
        r.editorKind = GridEditorKind::Calc;
        break;
    case pkLookup: {
        // The setting holds up to six parts separated by "^"; missing ones are passed as empty
        // strings.
        const QStringList parts = p->Setting().split(QLatin1Char('^'));
        auto model = std::make_unique<QStandardItemModel>();
        SetupRowLookup(MainSession(), r, parts.value(0), parts.value(1), parts.value(2), parts.value(3),
                       parts.value(4), parts.value(5), p->Filter(), model.get());
        r.type = FieldType::Unknown; // the key: a value, or a list of them
        // SetupRowLookup got only a plain pointer to the model, so its ownership moves to
        // m_lookups, which keeps it alive after this call.
        m_lookups[size_t(Index)] = std::move(model);
        break;
    }
    default:
        r.firstButtonLeft = false;
        break;
    }
    gridModel()->addRow(Parent, r);
    // The list is filled only after addRow, since the fill is given the grid's model and the row's
    // name, and the row must already be there.
    if (m_params->Kind(Index) == pkRefDrop && !p->Setting().isEmpty()) {
        const QStringList parts = p->Setting().split(QLatin1Char(','));
        FillRowFromRefBook(MainSession(), gridModel(), r.name, parts.value(0), parts.value(1), p->Filter(),
                               m_params->PickIDs(Index)->IDs);
    }
}

QModelIndex TFilterParamGrid::RowOf(int Index) const { return gridModel()->findRow(m_params->Param(Index)->NameEng()); }

int TFilterParamGrid::FocusedParam() const
{
    const QModelIndex r = focusedRow();
    return r.isValid() && m_params ? m_params->IndexOf(gridModel()->row(r).name) : -1;
}

void TFilterParamGrid::CommitEditor() { CommitOpenEditor(this, activeEditor()); }

// Checks that the key is found before asking for its text, so CheckRequired treats a row with an
// unknown key as empty.
QString TFilterParamGrid::lookupText(int Index) const
{
    // A key the list does not hold names nothing.
    const QModelIndex row = RowOf(Index);
    const GridLookupSettings &s = gridModel()->row(row).lookup;
    const QVariant key = gridModel()->value(row);
    return lookupRowOfKey(s, key) >= 0 ? lookupDisplayText(s, key) : QString();
}

QString TFilterParamGrid::Text(int Index) const
{
    const QModelIndex row = RowOf(Index);
    switch (m_params->Kind(Index)) {
    case pkCheck:
        return gridModel()->isGrayed(row) ? QString()
                                          : (gridModel()->value(row).toBool() ? QStringLiteral("True") : QStringLiteral("False"));
    case pkDate:
        return dateText(gridModel()->value(row));
    case pkTime:
        return timeText(gridModel()->value(row));
    case pkLookup:
        return lookupText(Index);
    default: {
        const QVariant v = gridModel()->value(row);
        // The value may be a list; its first element is then used as the text, and an empty list
        // gives an empty text.
        return v.typeId() == QMetaType::QVariantList ? v.toList().value(0).toString() : v.toString();
    }
    }
}

// Writes without calling OnChange or looking up a code; a caller that wants the change known
// reports it itself. The previous state of m_quiet is put back rather than false, because the call
// may come from a stretch that is already quiet.
void TFilterParamGrid::SetText(int Index, const QString &Text)
{
    const QModelIndex row = RowOf(Index);
    const bool quiet = m_quiet;
    m_quiet = true;
    switch (m_params->Kind(Index)) {
    case pkCheck:
        gridModel()->setValue(row, Text.isEmpty() ? QVariant() : QVariant(ParamTextToBool(Text)));
        break;
    case pkDate:
        gridModel()->setValue(row, dateFromText(Text));
        break;
    case pkTime:
        gridModel()->setValue(row, timeFromText(Text));
        break;
    case pkLookup:
        // The row's value is a key, not a text, so whatever text is given, the row is emptied.
        gridModel()->setValue(row, QVariant());
        break;
    default:
        gridModel()->setValue(row, Text);
    }
    m_quiet = quiet;
}

bool TFilterParamGrid::Checked(int Index) const { return gridModel()->value(RowOf(Index)).toBool(); }

QStringList TFilterParamGrid::PickItems(int Index) const { return gridModel()->row(RowOf(Index)).pickItems; }

QVariant TFilterParamGrid::LookupKey(int Index) const { return gridModel()->value(RowOf(Index)); }

// Runs for changes made in the grid while m_quiet is off. A typed reference code is resolved
// first, so that OnChange finds the id and the text already in step.
void TFilterParamGrid::rowValueChanged(const QString &Name)
{
    if (m_quiet || !m_params)
        return;
    const int i = m_params->IndexOf(Name);
    if (i >= 0 && (m_params->Kind(i) == pkRef || m_params->Kind(i) == pkRefMulti))
        LookupByCode(i);
    if (m_handlers.OnChange)
        m_handlers.OnChange();
}

// Turns a code typed into a reference row into a record. It works only when the setting has
// exactly five comma-separated parts and the text is not empty; otherwise the row and the stored
// id stay as they are.
void TFilterParamGrid::LookupByCode(int Index)
{
    TpdReportInfoBase *p = m_params->Param(Index);
    const QString typed = Text(Index);
    if (p->Setting().split(QLatin1Char(',')).size() != 5 || typed.isEmpty())
        return;
    TFilterObject *f = m_params->FilterObject(Index);
    const QString filter = ExpandFilterTemplate(p->Filter(), typed, *m_params, *this);
    const TObjectID id =
        GetRefBookID(f->RefBookNum, f->ListMode, typed, StrToID(m_params->RefIDs.value(Index)), QVariant(), QString(),
                     false);
    // Stored even when nothing was found: the id is then 0, so the earlier record does not stay
    // behind a text that no longer names it.
    m_params->RefIDs[Index] = IDToStr(id);
    if (id != 0) {
        std::unique_ptr<TPDObject> record(TPDObject::CreateById(f->PDClass, MainSession(), id));
        // The typed code is replaced with the record's own field value, so the row shows the same
        // text as after choosing from the list.
        SetText(Index, PropPathValue(record.get(), f->Field).toString());
        return;
    }
    const bool choose =
        AskYesNo(p->Name() + QLatin1Char(' ') + typed + QStringLiteral(" не найдена. Выбрать из справочника?"), true);
    // The unknown code is removed whatever the answer, so a refusal leaves an empty row with id 0.
    SetText(Index, QString());
    if (choose) {
        const bool quiet = m_quiet;
        // What the chooser writes into the row must not start another lookup or an extra OnChange;
        // rowValueChanged reports the change once, after this returns.
        m_quiet = true;
        ChooseParamRef(*m_params, *this, Index, filter, 5, QStringLiteral("ПУСТО"));
        m_quiet = quiet;
    }
}

// Paints empty required rows in the Required style and gives the others their normal style back,
// so it can be called again after each correction. Returns true when nothing is missing; otherwise
// it moves the focus to the first missing row, even when no message is asked for.
bool TFilterParamGrid::CheckRequired(const TParamRowStyle &Required, bool ShowMessage)
{
    bool ok = true;
    int first = -1;
    // Going backwards leaves the lowest index in first: with 1 and 4 empty, it is set to 4 and
    // then to 1.
    for (int i = m_params->Count() - 1; i >= 0; --i) {
        if (m_params->Kind(i) == pkCategory)
            continue;
        const bool empty = m_params->Param(i)->NotNull() && Text(i).isEmpty();
        const TParamRowStyle &s = empty ? Required : m_rowStyle;
        gridModel()->updateRow(RowOf(i), [&](VerticalGridRow &r) {
            r.background = s.Background;
            r.textColor = s.Text;
            r.bold = s.Bold;
        });
        if (empty) {
            ok = false;
            first = i;
        }
    }
    if (first >= 0) {
        focusRow(m_params->Param(first)->NameEng());
        if (ShowMessage)
            ShowTrayBalloon(QStringLiteral("Заполните обязательные поля"),
                            QStringLiteral("Не заполнено поле \"") + gridModel()->row(RowOf(first)).caption
                                + QLatin1Char('"'),
                            BalloonKind::Error);
    }
    return ok;
}

// The check after clearing only repaints the rows and sets the focus; the message is held back, as
// the user has not tried to use the values yet.
void TFilterParamGrid::Clear(const TParamRowStyle &Required)
{
    ClearParamValues(*m_params, *this);
    CheckRequired(Required, false);
}

QString TFilterParamGrid::Caption() const { return ParamValuesCaption(*m_params, *this, true); }

// Lets a caller ask by name instead of index. An unknown name, or a call before Build, gives an
// invalid QVariant.
QVariant TFilterParamGrid::Value(const QString &NameEng) const
{
    const int i = m_params ? m_params->IndexOf(NameEng) : -1;
    return i < 0 ? QVariant() : ParamScriptValue(*m_params, *this, TParamForm::Grid, i);
}

// Sends the same signal as a click on the row's first button, so the handler connected in the
// constructor does the work. False tells the caller that the row has no button and the key is
// still free.
bool TFilterParamGrid::EnterKey()
{
    const int i = FocusedParam();
    if (i < 0 || gridModel()->row(RowOf(i)).editorKind != GridEditorKind::Button)
        return false;
    emit editButtonClicked(m_params->Param(i)->NameEng(), 0);
    return true;
}

void TFilterParamGrid::keyPressEvent(QKeyEvent *Event)
{
    const int i = FocusedParam();
    // FocusedParam is negative when there is no parameter set, so m_params can be used inside this
    // block without a test of its own.
    if (i >= 0 && state() != QAbstractItemView::EditingState) {
        const int kind = m_params->Kind(i);
        if ((Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) && EnterKey())
            return;
        if ((Event->key() == Qt::Key_Delete || Event->key() == Qt::Key_Backspace) && (kind == pkRef || kind == pkRefMulti)) {
            if (kind == pkRefMulti)
                m_params->FilterObject(i)->ClearChosen();
            else
                m_params->RefIDs[i] = QStringLiteral("0");
            // SetText is quiet in this class, so OnChange has to be called separately, after both
            // the reference and its text are gone.
            SetText(i, QString());
            if (m_handlers.OnChange)
                m_handlers.OnChange();
            return;
        }
    }
    VerticalGrid::keyPressEvent(Event);
}
