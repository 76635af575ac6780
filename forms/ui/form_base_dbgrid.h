#pragma once
// TFormBaseDBGrid, the list window of the older family, and TFormBaseList,
// the base of most list windows, which adds only its layout.
//
// Both families show their rows in the same grid and do the same things the
// same way, so the older window is the list window of form_base_cxgrid.h
// with what the older family does differently:
//  - the parameters TParamsDBGrid (single choice unless asked);
//  - a one-shot condition LikeFilter and the window's own condition
//    OnGetFilter in its WHERE (composed by the list core);
//  - its layouts in the fixed-record ".grid" files that older
//    installations wrote, applied over the designed layout of each sheet;
//  - the sort command (F6) and the grid's header and footer menus on a right click;
//  - "Множественный выбор" (Ctrl+M), whose check mark the window keeps;
//  - its export rules (ExportDBGrid);
//  - the "Grid" section of its ".ini" settings file (both families apply "Init").
#include "form_base_cxgrid.h"
#include "grid_layout.h"
#include <memory>

class TParamsDBGrid : public TParamsCxGrid
{
public:
    TParamsDBGrid() { MultiSelect = false; }
};

// The parameters a window made for itself when opened from the task tree; the window owns them.
class TParamsDBGridMDI : public TParamsDBGrid
{
};

class TFormBaseDBGrid : public TFormBaseCxGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormBaseDBGrid)
public:
    TFormBaseDBGrid(QWidget *AOwner, const QString &Section);
    ~TFormBaseDBGrid() override;

    void InitMDI(TpdTree *ATree, const QString &Caption) override;
    TParamsDBGrid *GetDBParams() const { return dynamic_cast<TParamsDBGrid *>(Params); }

    // ---- the WHERE condition and the scripts' variables (the list core)
    // A condition for the next load only.
    void SetLikeFilter(const QString &Condition) { Core.LikeFilter = Condition; }
    QString LikeFilter() const { return Core.LikeFilter; }
    // The window's own condition, joined after the caller's filter.
    std::function<QString()> &OnGetFilter() { return Core.OnGetFilter; }
    // The WHERE condition; it consumes LikeFilter.
    QString GetFilterSQL() override;
    QStringList GetScriptVariables();
    QString GetTreeFilter();

    // ---- layouts: the fixed records of the ".grid" files
    void SaveLayout(const QString &Sheet) override;
    void LoadLayout(const QString &Sheet) override;
    // The layout as designed, taken at the first show (before a stored one is applied).
    const GridLayout &DefaultLayout() const { return m_defaultLayout; }

    void SetMultiSelect(bool Value) override;

    // ---- commands
    // The focused column sorted descending, or ascending when it was descending (F6).
    void SortExecute();
    // Switches choosing several rows; its check mark is kept with the window.
    QAction *pmMultiSelect = nullptr;

    // The older family's filter panels (TFrameFilterGrid, TFrameFilterControl).
    bool NewerFamily() const override { return false; }

protected:
    void FormCreate() override;
    void FormShow() override;

private:
    std::unique_ptr<TParamsDBGridMDI> m_ownParams;
    GridLayout m_defaultLayout;
    bool m_defaultTaken = false;
};

class TFormBaseList : public TFormBaseDBGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormBaseList)
public:
    TFormBaseList(QWidget *AOwner, const QString &Section) : TFormBaseDBGrid(AOwner, Section) {}
};

// The layout of the older list windows: the fixed records of the user's
// file of sheet Name of window class FormClassName. A file that cannot be
// written leaves the layout unstored; a missing or unreadable one changes nothing.
void SaveDBGridLayout(const QString &FormClassName, GridView *Grid, const QString &Name);
bool LoadDBGridLayout(const QString &FormClassName, GridView *Grid, const QString &Name);

// Export of what the grid shows as the older list windows write it: the
// question whether only the selected rows go (the current one when none is
// selected) is always asked; a web page gets ".htm" unless it ends in ".htm"
// or ".html"; a text file holds tab-separated lines. The file written; empty
// when cancelled.
QString ExportDBGrid(GridView *Grid);

// The grid's cells and headers in the user's font size (DEFAULT_FONT, 8 when not set).
void SetDefaultGridFont(QWidget *Grid);

// "(6, 42)": the values of an identifier property of every object of List as
// whole numbers; empty for an empty list or a property that is no number.
QString MakeIDList(TPDList *List, const QString &PropertyName);
