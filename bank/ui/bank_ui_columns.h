#pragma once
// The read-only columns of the bank list windows, declared to the dataset.
#include <initializer_list>

class TFormBaseCxGrid;

struct TBankColumn
{
    const char *field;
    const char *caption;
    int width;
    const char *format = nullptr;
};

void AddBankColumns(TFormBaseCxGrid *Form, std::initializer_list<TBankColumn> Columns);
