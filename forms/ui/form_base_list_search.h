#pragma once
// The search dialog of the list windows ("Поиск", F7): a pattern, the column
// to look in and two options; "Вперед" and "Назад" move the grid's current
// row to the next row that matches (list_search.h).
#include "list_search.h"
#include <QDialog>
#include <memory>

class GridView;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

class TFormBaseListSearch : public QDialog
{
    Q_OBJECT
public:
    // Offers every visible column of Grid that shows a field, the first one chosen.
    explicit TFormBaseListSearch(GridView *Grid, QWidget *Parent = nullptr);
    ~TFormBaseListSearch() override;

    // The grid column searched.
    int SearchColumn() const;
    // Runs the search of the button: a new search after a change, else the
    // search goes on from the next row. False (with its message) when nothing was found.
    bool FindNext() { return step(true); }
    bool FindPrior() { return step(false); }

    QLineEdit *Edit;
    QComboBox *cbColumns;
    QCheckBox *cbCase;
    QCheckBox *cbUseMacro;
    QPushButton *btnFindNext;
    QPushButton *btnFindPrior;
    QPushButton *btnClose;
    // The pattern, the column or an option changed since the last search.
    bool NewSearch = true;

private:
    bool step(bool Forward);
    void changed();
    GridView *m_grid;
    std::unique_ptr<TListSearch> m_search;
};
