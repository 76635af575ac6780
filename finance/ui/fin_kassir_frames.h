#pragma once
// The read-only grids of money documents and penalty lines that the
// cashier report and penalty windows embed, and the column table they are
// built from.
#include "fw_types.h"
#include "frame_base_grid.h"
#include "data_field.h"
#include <QStringList>
#include <initializer_list>

class GridColumnSet;
class GridView;
class TPDListDataset;

namespace finui {

struct FrameCol
{
    const char *field, *caption;
    FieldType type = FieldType::String;
    const char *format = nullptr;
    bool visible = true;
    int band = 0;
    int width = 90;
};

// A new band of Cols; its index.
int addGridBand(GridColumnSet *Cols, const QString &Caption, bool Visible = true);

// Read-only columns in bands (Bands[0] is the first band; HiddenBands are
// not shown), each field declared in Data with its type.
void addBandedColumns(GridView *Grid, TPDListDataset *Data, const QStringList &Bands,
                      std::initializer_list<FrameCol> Cols, std::initializer_list<int> HiddenBands = {});

} // namespace finui

// The money documents a cashier report counted.
class TFrameFinMoneyDoc2Mol : public TFrameBaseGrid
{
    Q_OBJECT
public:
    explicit TFrameFinMoneyDoc2Mol(QWidget *AOwner = nullptr);
};

// Penalty lines with their contract, counterparty and debt.
class TFrameFineMoneyFineLine : public TFrameBaseGrid
{
    Q_OBJECT
public:
    explicit TFrameFineMoneyFineLine(QWidget *AOwner = nullptr);
};

// Money documents with their process, status and owner.
class TFrameMoneyDoc2 : public TFrameBaseGrid
{
    Q_OBJECT
public:
    explicit TFrameMoneyDoc2(QWidget *AOwner = nullptr);
};
