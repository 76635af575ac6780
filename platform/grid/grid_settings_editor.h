#pragma once
// The settings editor of the list windows: a list of the grid's levels
// and views, the published properties of the one chosen, and "Сохранить",
// which writes a level to "Levels.ini" and a view to "<view name>.ini" in
// the window's settings folder. Levels.ini is read back by applyLevelsIni().
#include <QObject>
#include <QPointer>
#include <QWidget>

class GridView;
class QComboBox;
class QTableWidget;

// The published properties of a grid level: level -1 is the grid's first
// level (the master rows), 0.. its detail levels.
class GridLevelSettings : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ caption WRITE setCaption)
    Q_PROPERTY(QString DetailTabsPosition READ detailTabsPosition WRITE setDetailTabsPosition)
    Q_PROPERTY(bool TabsForEmptyDetails READ tabsForEmptyDetails WRITE setTabsForEmptyDetails)
public:
    GridLevelSettings(GridView *view, int level, const QString &name, QObject *parent = nullptr);
    QString caption() const;
    void setCaption(const QString &caption);
    QString detailTabsPosition() const; // "dtpNone", "dtpLeft" or "dtpTop"
    void setDetailTabsPosition(const QString &position);
    bool tabsForEmptyDetails() const;
    void setTabsForEmptyDetails(bool on);
    int level() const { return m_level; }

private:
    QPointer<GridView> m_view;
    int m_level;
    QString m_caption; // of the first level, which has no tab of its own
};

// The published options of a grid view; stored with its column layout.
class GridViewSettings : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool MultiSelect READ multiSelect WRITE setMultiSelect)
    Q_PROPERTY(bool Editing READ editing WRITE setEditing)
    Q_PROPERTY(bool Indicator READ indicator WRITE setIndicator)
    Q_PROPERTY(bool FilterRow READ filterRow WRITE setFilterRow)
    Q_PROPERTY(bool Header READ header WRITE setHeader)
    Q_PROPERTY(bool GroupByBox READ groupByBox WRITE setGroupByBox)
    Q_PROPERTY(bool Footer READ footer WRITE setFooter)
    Q_PROPERTY(bool BandHeaders READ bandHeaders WRITE setBandHeaders)
    Q_PROPERTY(QString GroupByBoxText READ groupByBoxText WRITE setGroupByBoxText)
public:
    GridViewSettings(GridView *view, const QString &name, QObject *parent = nullptr);
    GridView *view() const { return m_view; }
    bool multiSelect() const;
    void setMultiSelect(bool on);
    bool editing() const;
    void setEditing(bool on);
    bool indicator() const;
    void setIndicator(bool on);
    bool filterRow() const;
    void setFilterRow(bool on);
    bool header() const;
    void setHeader(bool on);
    bool groupByBox() const;
    void setGroupByBox(bool on);
    bool footer() const;
    void setFooter(bool on);
    bool bandHeaders() const;
    void setBandHeaders(bool on);
    QString groupByBoxText() const;
    void setGroupByBoxText(const QString &text);

    // The options and the column layout in an INI file; false when it
    // cannot be written or read.
    bool storeToIniFile(const QString &fileName) const;
    bool restoreFromIniFile(const QString &fileName);

private:
    QPointer<GridView> m_view;
};

// Writes a level's section of a Levels.ini file.
bool writeLevelsIniSection(const QString &fileName, const QString &section, const GridLevelSettings &level);
// Reads a Levels.ini file onto a grid: each detail level's caption from the
// section of its name, the tab position from the section of a detail level
// (the last that has one; "dtpTop" when missing) and the empty-details
// option from the first level's section (true when missing). A missing or
// unreadable file changes nothing.
void applyLevelsIni(GridView *view, const QString &fileName, const QString &firstLevelName,
                    const QStringList &detailLevelNames);

class GridSettingsEditor : public QWidget
{
    Q_OBJECT
public:
    explicit GridSettingsEditor(QWidget *parent = nullptr);
    // The window's settings folder on disk, where the files are written.
    void setSettingsFolder(const QString &folder) { m_folder = folder; }
    QString settingsFolder() const { return m_folder; }
    // Objects to choose from, by name; not owned.
    void addObject(const QString &name, QObject *object);
    int objectCount() const;
    void setCurrentObject(int index);
    QObject *currentObject() const;
    QComboBox *objectBox() const { return m_objects; }
    QTableWidget *propertyTable() const { return m_props; }
    // Saves the chosen object; the file written, empty when nothing was.
    QString save();

private:
    void showProperties();
    void onItemChanged(int row, int column);

    QString m_folder;
    QComboBox *m_objects;
    QTableWidget *m_props;
    QList<QPointer<QObject>> m_list;
    bool m_filling = false;
};
