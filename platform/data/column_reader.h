#pragma once
// A model that keeps its values by field hands a whole column over in one
// pass: no index, no virtual data() call and no copy of a value per cell.
// Grids read their sort, filter and summary columns through it.
#include <QVariant>
#include <functional>

class ColumnReader
{
public:
    virtual ~ColumnReader() = default;
    // Hands visit(i, value) the Qt::EditRole value of row rows[i] in the
    // column, for each i below count, in that order, and returns true. False,
    // and nothing handed over, when the model's data() may give something
    // else (a subclass that changes its values): then read cell by cell.
    virtual bool readColumn(int column, const int *rows, int count,
                            const std::function<void(int, const QVariant &)> &visit) const = 0;
};
