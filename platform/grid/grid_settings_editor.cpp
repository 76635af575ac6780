/*
 * Lets the user change a grid's options at run time and keeps them in INI files. Two adapter
 * objects expose a GridView as Qt properties, one for a level and one for the view, and their
 * setters pass the value on to the view while it exists. The editor widget works on the
 * meta-object alone: it lists the properties of the chosen object, writes an edited cell through
 * the property and reads it back. Saving picks the file by the object's class. View files are
 * written and read by walking the same property list, so the property names are also the INI keys.
 */
#include "grid_settings_editor.h"
#include "grid_layout.h"
#include "grid_view.h"
#include "ui_service.h"
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QMetaProperty>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Title shared by the success and the failure balloon of save().
const QString kSaveTitle = QStringLiteral("Сохранение настроек");

// Top leaves the switch and shares the last return, so a value outside the enum also yields
// "dtpTop" and the stored name is never empty.
QString tabsName(GridView::DetailTabs t)
{
    switch (t) {
    case GridView::DetailTabs::None: return QStringLiteral("dtpNone");
    case GridView::DetailTabs::Left: return QStringLiteral("dtpLeft");
    case GridView::DetailTabs::Top: break;
    }
    return QStringLiteral("dtpTop");
}

// Reverse of tabsName(), ignoring case: "DTPLEFT" gives Left. Every other text, an empty one
// included, gives Top, so a damaged file still ends in a valid position.
GridView::DetailTabs tabsOf(const QString &name)
{
    if (name.compare(QStringLiteral("dtpNone"), Qt::CaseInsensitive) == 0)
        return GridView::DetailTabs::None;
    if (name.compare(QStringLiteral("dtpLeft"), Qt::CaseInsensitive) == 0)
        return GridView::DetailTabs::Left;
    return GridView::DetailTabs::Top;
}

} // namespace

// ---------------------------------------------------------------- level

GridLevelSettings::GridLevelSettings(GridView *view, int level, const QString &name, QObject *parent)
    : QObject(parent), m_view(view), m_level(level)
{
    // The object name is also the section name in Levels.ini: save() hands it to
    // writeLevelsIniSection().
    setObjectName(name);
}

// The view answers only for detail levels it has. Level -1, an index past the last level and a
// destroyed view all fall back to the text kept here.
QString GridLevelSettings::caption() const
{
    if (!m_view || m_level < 0 || m_level >= m_view->detailLevelCount())
        return m_caption;
    return m_view->detailLevelCaption(m_level);
}

// Makes the same test as caption(), so a caption is read from the place it was written to. Text
// kept here is not handed on if the level is added to the view later.
void GridLevelSettings::setCaption(const QString &caption)
{
    if (m_view && m_level >= 0 && m_level < m_view->detailLevelCount())
        m_view->setDetailLevelCaption(m_level, caption);
    else
        m_caption = caption;
}

// The position belongs to the whole grid, so level objects of the same view all report the same
// value.
QString GridLevelSettings::detailTabsPosition() const
{
    return m_view ? tabsName(m_view->detailTabs()) : tabsName(GridView::DetailTabs::Top);
}

// setDetailTabs() takes both options at once, so the other one is read from the view and passed
// back unchanged. The counterpart below does the same the other way round.
void GridLevelSettings::setDetailTabsPosition(const QString &position)
{
    if (m_view)
        m_view->setDetailTabs(tabsOf(position), m_view->tabsForEmptyDetails());
}

// True without a view, the same default that applyLevelsIni() uses for a missing key.
bool GridLevelSettings::tabsForEmptyDetails() const { return !m_view || m_view->tabsForEmptyDetails(); }

void GridLevelSettings::setTabsForEmptyDetails(bool on)
{
    if (m_view)
        m_view->setDetailTabs(m_view->detailTabs(), on);
}

// QSettings merges into a file that exists, so the sections of other levels stay as they are. This
// is why levels can share one file.
bool writeLevelsIniSection(const QString &fileName, const QString &section, const GridLevelSettings &level)
{
    QSettings s(fileName, QSettings::IniFormat);
    s.beginGroup(section);
    s.setValue(QStringLiteral("Caption"), level.caption());
    s.setValue(QStringLiteral("DetailTabsPosition"), level.detailTabsPosition());
    s.setValue(QStringLiteral("TabsForEmptyDetails"), level.tabsForEmptyDetails());
    s.endGroup();
    // Forces the write now. Without it the data would be written later and status() could not yet
    // tell that the file is not writable.
    s.sync();
    return s.status() == QSettings::NoError;
}

// Names and detail levels are paired by index, and the shorter of the two lists ends the loop:
// with three names and two levels the third name is not read.
void applyLevelsIni(GridView *view, const QString &fileName, const QString &firstLevelName,
                    const QStringList &detailLevelNames)
{
    if (!view || !QFileInfo(fileName).isFile())
        return;
    QSettings s(fileName, QSettings::IniFormat);
    if (s.status() != QSettings::NoError)
        return;
    GridView::DetailTabs tabs = GridView::DetailTabs::Top;
    for (int i = 0; i < detailLevelNames.size() && i < view->detailLevelCount(); ++i) {
        const QString g = detailLevelNames.at(i) + QLatin1Char('/');
        view->setDetailLevelCaption(i, s.value(g + QStringLiteral("Caption")).toString());
        // The grid has one tab position, so each pass replaces the one before: sections with
        // "dtpLeft" and then "dtpNone" leave None.
        tabs = tabsOf(s.value(g + QStringLiteral("DetailTabsPosition"), QStringLiteral("dtpTop")).toString());
    }
    const QVariant empty = s.value(firstLevelName + QStringLiteral("/TabsForEmptyDetails"), true);
    // An INI file gives text back, so the option is judged by its text: " FALSE " and "0" switch
    // it off, anything else leaves it on.
    const QString e = empty.toString().trimmed().toLower();
    view->setDetailTabs(tabs, !(e == QLatin1String("false") || e == QLatin1String("0")));
}

// ---------------------------------------------------------------- view

GridViewSettings::GridViewSettings(GridView *view, const QString &name, QObject *parent)
    : QObject(parent), m_view(view)
{
    // The object name serves as the section in the INI file and, in GridSettingsEditor::save(), as
    // the file's base name.
    setObjectName(name);
}

// These accessors keep no copy: each call asks the view. Once the view is destroyed the QPointer
// is null, the getters give false or an empty text and the setters do nothing.
bool GridViewSettings::multiSelect() const { return m_view && m_view->multiSelect(); }
void GridViewSettings::setMultiSelect(bool on) { if (m_view) m_view->setMultiSelect(on); }
bool GridViewSettings::editing() const { return m_view && m_view->isEditable(); }
void GridViewSettings::setEditing(bool on) { if (m_view) m_view->setEditable(on); }
bool GridViewSettings::indicator() const { return m_view && m_view->showIndicator(); }
void GridViewSettings::setIndicator(bool on) { if (m_view) m_view->setShowIndicator(on); }
bool GridViewSettings::filterRow() const { return m_view && m_view->showFilterRow(); }
void GridViewSettings::setFilterRow(bool on) { if (m_view) m_view->setShowFilterRow(on); }
bool GridViewSettings::header() const { return m_view && m_view->showHeader(); }
void GridViewSettings::setHeader(bool on) { if (m_view) m_view->setShowHeader(on); }
// The group panel, footer and band options belong to the column set, not to the view itself.
bool GridViewSettings::groupByBox() const { return m_view && m_view->columns()->showGroupPanel(); }
void GridViewSettings::setGroupByBox(bool on) { if (m_view) m_view->columns()->setShowGroupPanel(on); }
bool GridViewSettings::footer() const { return m_view && m_view->columns()->showFooter(); }
void GridViewSettings::setFooter(bool on) { if (m_view) m_view->columns()->setShowFooter(on); }
bool GridViewSettings::bandHeaders() const { return m_view && m_view->columns()->showBands(); }
void GridViewSettings::setBandHeaders(bool on) { if (m_view) m_view->columns()->setShowBands(on); }
QString GridViewSettings::groupByBoxText() const { return m_view ? m_view->groupPanelText() : QString(); }
void GridViewSettings::setGroupByBoxText(const QString &text) { if (m_view) m_view->setGroupPanelText(text); }

bool GridViewSettings::storeToIniFile(const QString &fileName) const
{
    if (!m_view)
        return false;
    // QSettings would otherwise merge into the old file and leave its former keys and sections in
    // place.
    QFile::remove(fileName); // the file holds this view alone
    QSettings s(fileName, QSettings::IniFormat);
    s.beginGroup(objectName().isEmpty() ? QStringLiteral("View") : objectName());
    const QMetaObject *mo = metaObject();
    // Starts behind QObject's own properties, so objectName is not written as an option. A new
    // Q_PROPERTY of this class is stored without a change here.
    for (int i = QObject::staticMetaObject.propertyCount(); i < mo->propertyCount(); ++i)
        s.setValue(QString::fromLatin1(mo->property(i).name()), mo->property(i).read(this));
    // Base64 turns the binary layout into plain text that an INI value can hold.
    s.setValue(QStringLiteral("Layout"), QString::fromLatin1(gridLayoutToBlob(captureGridLayout(*m_view->columns())).toBase64()));
    s.endGroup();
    s.sync();
    return s.status() == QSettings::NoError;
}

// False means that nothing was read: no view, no such file, or a file QSettings cannot read. Once
// the file is open the result is true, even when some keys are missing.
bool GridViewSettings::restoreFromIniFile(const QString &fileName)
{
    if (!m_view || !QFileInfo(fileName).isFile())
        return false;
    QSettings s(fileName, QSettings::IniFormat);
    if (s.status() != QSettings::NoError)
        return false;
    // Must build the section name as storeToIniFile() does, "View" for a nameless object, or no
    // key is found.
    s.beginGroup(objectName().isEmpty() ? QStringLiteral("View") : objectName());
    const QMetaObject *mo = metaObject();
    for (int i = QObject::staticMetaObject.propertyCount(); i < mo->propertyCount(); ++i) {
        const QMetaProperty p = mo->property(i);
        const QVariant v = s.value(QString::fromLatin1(p.name()));
        // An option the file lacks keeps its present value.
        if (!v.isValid())
            continue;
        // Values come back as text. "False", "0" and an empty value mean off, any other text means
        // on; blanks around the text do not matter.
        if (p.metaType().id() == QMetaType::Bool) {
            const QString t = v.toString().trimmed().toLower();
            p.write(this, !(t == QLatin1String("false") || t == QLatin1String("0") || t.isEmpty()));
        } else {
            p.write(this, v);
        }
    }
    GridLayout layout;
    // Without a readable layout the columns stay as they are, while the options set above remain.
    if (gridLayoutFromBlob(QByteArray::fromBase64(s.value(QStringLiteral("Layout")).toString().toLatin1()), layout))
        applyGridLayout(*m_view->columns(), layout, m_view->controller());
    return true;
}

// ------------------------------------------------------------------ editor

GridSettingsEditor::GridSettingsEditor(QWidget *parent)
    : QWidget(parent), m_objects(new QComboBox(this)), m_props(new QTableWidget(0, 2, this))
{
    setWindowTitle(QStringLiteral("Настройка"));
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(2, 2, 2, 2);
    box->addWidget(m_objects);
    m_props->setHorizontalHeaderLabels({QStringLiteral("Свойство"), QStringLiteral("Значение")});
    m_props->horizontalHeader()->setStretchLastSection(true);
    m_props->verticalHeader()->hide();
    box->addWidget(m_props, 1);
    auto *save = new QPushButton(QStringLiteral("Сохранить"), this);
    save->setObjectName(QStringLiteral("bSaveSettings"));
    box->addWidget(save);
    connect(m_objects, &QComboBox::currentIndexChanged, this, &GridSettingsEditor::showProperties);
    // cellChanged also fires for cells filled by this class itself, so the handler needs m_filling
    // to tell them from the user's edits.
    connect(m_props, &QTableWidget::cellChanged, this, &GridSettingsEditor::onItemChanged);
    connect(save, &QPushButton::clicked, this, [this] { this->save(); });
}

void GridSettingsEditor::addObject(const QString &name, QObject *object)
{
    // The list must grow first: the first item added to an empty combo box becomes current at
    // once, and showProperties() then already looks up entry 0.
    m_list << object;
    m_objects->addItem(name);
}

int GridSettingsEditor::objectCount() const { return m_list.size(); }

void GridSettingsEditor::setCurrentObject(int index) { m_objects->setCurrentIndex(index); }

// Null when nothing is chosen (index -1) and also when the object has been destroyed, since the
// list holds guarded pointers.
QObject *GridSettingsEditor::currentObject() const { return m_list.value(m_objects->currentIndex()); }

// Rebuilds the table from the chosen object's meta-object. Without an object the table is just
// emptied.
void GridSettingsEditor::showProperties()
{
    // Keeps onItemChanged() from writing half-filled cells back to the object.
    m_filling = true;
    m_props->setRowCount(0);
    if (QObject *o = currentObject()) {
        const QMetaObject *mo = o->metaObject();
        for (int i = QObject::staticMetaObject.propertyCount(); i < mo->propertyCount(); ++i) {
            const QMetaProperty p = mo->property(i);
            const int row = m_props->rowCount();
            m_props->insertRow(row);
            auto *name = new QTableWidgetItem(QString::fromLatin1(p.name()));
            // Without the editable flag the name column can be read but not changed.
            name->setFlags(Qt::ItemIsEnabled);
            m_props->setItem(row, 0, name);
            auto *value = new QTableWidgetItem;
            const QVariant v = p.read(o);
            if (p.metaType().id() == QMetaType::Bool) {
                value->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
                value->setCheckState(v.toBool() ? Qt::Checked : Qt::Unchecked);
                value->setText(v.toBool() ? QStringLiteral("True") : QStringLiteral("False"));
            } else {
                value->setText(v.toString());
                value->setFlags(p.isWritable() ? Qt::ItemIsEnabled | Qt::ItemIsEditable : Qt::ItemIsEnabled);
            }
            // The property index travels with the cell, because it differs from the row: row 0
            // holds property 1, after QObject's objectName.
            value->setData(Qt::UserRole, i);
            m_props->setItem(row, 1, value);
        }
    }
    m_filling = false;
}

// Writes an edit of the value column to the object. Edits made while the table is being filled are
// ignored.
void GridSettingsEditor::onItemChanged(int row, int column)
{
    QObject *o = currentObject();
    if (m_filling || column != 1 || !o)
        return;
    QTableWidgetItem *item = m_props->item(row, 1);
    const QMetaProperty p = o->metaObject()->property(item->data(Qt::UserRole).toInt());
    // For a bool the check mark counts; the "True" or "False" beside it is only shown and is set
    // again below.
    if (p.metaType().id() == QMetaType::Bool)
        p.write(o, item->checkState() == Qt::Checked);
    else
        p.write(o, item->text());
    // Show what the object took: an unknown tab position reads back as "dtpTop".
    m_filling = true;
    const QVariant v = p.read(o);
    if (p.metaType().id() == QMetaType::Bool) {
        item->setCheckState(v.toBool() ? Qt::Checked : Qt::Unchecked);
        item->setText(v.toBool() ? QStringLiteral("True") : QStringLiteral("False"));
    } else {
        item->setText(v.toString());
    }
    m_filling = false;
}

// The class of the object decides the target: a level goes to its section of the shared
// Levels.ini, a view to a file of its own. With no object, or one of another class, nothing is
// written and no balloon appears.
QString GridSettingsEditor::save()
{
    QObject *o = currentObject();
    QString file;
    bool ok = false;
    if (auto *level = qobject_cast<GridLevelSettings *>(o)) {
        file = QDir(m_folder).filePath(QStringLiteral("Levels.ini"));
        ok = writeLevelsIniSection(file, level->objectName(), *level);
    } else if (auto *view = qobject_cast<GridViewSettings *>(o)) {
        file = QDir(m_folder).filePath(view->objectName() + QStringLiteral(".ini"));
        ok = view->storeToIniFile(file);
    } else {
        return QString();
    }
    // The user learns of a failure from the balloon, the caller from the empty string.
    if (!ok) {
        ShowTrayBalloon(kSaveTitle, QStringLiteral("Ошибка сохранения в ") + QDir::toNativeSeparators(file),
                        BalloonKind::Error);
        return QString();
    }
    ShowTrayBalloon(kSaveTitle, QStringLiteral("Сохранено в ") + QDir::toNativeSeparators(file), BalloonKind::Info);
    return file;
}
