#pragma once
// Stored grid layouts: column order, widths, visibility, sorting, grouping,
// footer summaries and filter, per named sheet, in the stores the windows
// use: a value of the settings store or a ".grid" file per sheet. Two file
// forms exist: our own layout blob, and the fixed 344-byte records of the
// older list windows.
#include "grid_column.h"
#include <QByteArray>

class GridDataController;
class QSettings;

struct GridLayoutColumn
{
    QString name;
    QString fieldName;
    bool visible = true;
    int bandIndex = 0;
    int rowIndex = 0;
    int colIndex = 0;
    int groupIndex = -1;
    GridSortOrder sortOrder = GridSortOrder::None;
    int sortIndex = -1;
    int width = 0;
    SummaryKind footerKind = SummaryKind::None;
};

struct GridLayoutBand
{
    QString caption;
    bool visible = true;
    int width = 0;
};

struct GridLayout
{
    bool filterActive = true;
    bool showBands = false;
    bool showGroupPanel = false;
    bool showFooter = false;
    QList<GridLayoutColumn> columns;
    QList<GridLayoutBand> bands;
    QList<FilterCondition> filter;
    // The full summaries; the fixed records keep only a kind per column.
    bool hasSummaries = false;
    QList<SummaryItem> footerItems;
    QList<SummaryGroup> summaryGroups;
};

// The layout of a column set as it is now.
GridLayout captureGridLayout(const GridColumnSet &set);
// Applies a layout: a stored column is matched by name, else by field name;
// stored columns the set lacks and bands beyond the set's are ignored, and
// columns the layout does not mention keep their settings. The filter is
// replaced. A condition with an empty value is kept only for text columns;
// field types come from the controller when one is given. The lines of a
// band are numbered again from 0 in their stored order, and widths are cut to
// what a grid can lay out, whatever numbers a damaged store holds.
void applyGridLayout(GridColumnSet &set, const GridLayout &layout,
                     const GridDataController *controller = nullptr);

// Our layout blob (a versioned JSON document).
QByteArray gridLayoutToBlob(const GridLayout &layout);
bool gridLayoutFromBlob(const QByteArray &blob, GridLayout &out);

// The older list windows' ".grid" file: a header record, one record per
// column, one per band, each of 344 bytes, texts in WIN1251.
constexpr int kGridLayoutRecordSize = 344;
QByteArray gridLayoutToRecords(const GridLayout &layout);
bool gridLayoutFromRecords(const QByteArray &data, GridLayout &out);

class GridLayoutStore
{
public:
    enum class LoadResult { Missing, Loaded, Corrupt };
    virtual ~GridLayoutStore() = default;
    virtual bool save(const QString &sheet, const GridLayout &layout) = 0;
    virtual LoadResult load(const QString &sheet, GridLayout &out) const = 0;
    virtual bool contains(const QString &sheet) const = 0;
    virtual void remove(const QString &sheet) = 0;
};

// A value of the settings store. The key pattern holds "%1" for the sheet
// (e.g. "Config/%1/DBGrid"); without "%1" every sheet shares the key.
class SettingsGridLayoutStore : public GridLayoutStore
{
public:
    SettingsGridLayoutStore(QSettings *settings, const QString &keyPattern);
    QString key(const QString &sheet) const;
    bool save(const QString &sheet, const GridLayout &layout) override;
    LoadResult load(const QString &sheet, GridLayout &out) const override;
    bool contains(const QString &sheet) const override;
    void remove(const QString &sheet) override;

private:
    QSettings *m_settings;
    QString m_pattern;
};

// One file per sheet in a folder: the sheet's name followed by ".grid".
class FileGridLayoutStore : public GridLayoutStore
{
public:
    enum class Format { Blob, Records };
    explicit FileGridLayoutStore(const QString &folder, Format format = Format::Blob);
    // Slashes in a sheet name cannot lead out of the folder.
    QString fileName(const QString &sheet) const;
    bool save(const QString &sheet, const GridLayout &layout) override;
    LoadResult load(const QString &sheet, GridLayout &out) const override;
    bool contains(const QString &sheet) const override;
    void remove(const QString &sheet) override;

private:
    QString m_folder;
    Format m_format;
};
