#pragma once
// The read-only columns of the bank list windows, declared to the dataset.
#include "data_field.h"
#include <initializer_list>

class GridView;
class TFormBaseCxGrid;
class TPDListDataset;

struct TBankColumn
{
    const char *field;
    const char *caption;
    int width;
    const char *format = nullptr;
};

void AddBankColumns(TFormBaseCxGrid *Form, std::initializer_list<TBankColumn> Columns);

// The columns of a frame's grid, each declared to the frame's dataset.
struct TBankFrameColumn
{
    const char *field;
    const char *caption;
    FieldType type;
    const char *format;
    bool readOnly;
};

void AddBankFrameColumns(GridView *Grid, TPDListDataset *Dataset, std::initializer_list<TBankFrameColumn> Columns);
