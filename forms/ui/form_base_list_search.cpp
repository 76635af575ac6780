/*
 * Searches the rows of a grid for a text in one chosen column. The constructor gives TListSearch
 * four callbacks over the grid's controller, so the search itself deals only in row positions and
 * texts. A step copies the pattern and options from the controls into the search and moves in the
 * wanted direction. NewSearch decides whether it starts anew or continues; a change of pattern,
 * option or column sets it.
 */
#include "form_base_list_search.h"
#include "grid_data_controller.h"
#include "grid_view.h"
#include "ui_service.h"
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFormBaseListSearch::TFormBaseListSearch(GridView *Grid, QWidget *Parent) : QDialog(Parent), m_grid(Grid)
{
    setWindowTitle(QStringLiteral("Поиск"));
    setObjectName(QStringLiteral("TFormBaseListSearch"));
    Edit = new QLineEdit(this);
    Edit->setObjectName(QStringLiteral("Edit"));
    Edit->setMaxLength(254);
    cbColumns = new QComboBox(this);
    cbColumns->setObjectName(QStringLiteral("cbColumns"));
    GridColumnSet *cols = Grid->columns();
    // Columns without a field are left out. The item data keeps the column's index in the set,
    // because the place in the box can differ from it: if column 0 comes first but has no field,
    // item 0 carries another index.
    for (int c : cols->displayOrder(true))
        if (!cols->at(c).fieldName.isEmpty())
            cbColumns->addItem(cols->at(c).caption.isEmpty() ? cols->at(c).fieldName : cols->at(c).caption, c);
    cbCase = new QCheckBox(QStringLiteral("С учетом регистра"), this);
    cbCase->setObjectName(QStringLiteral("cbCase"));
    cbUseMacro = new QCheckBox(QStringLiteral("Использовать макросы"), this);
    cbUseMacro->setObjectName(QStringLiteral("cbUseMacro"));
    cbUseMacro->setChecked(true);
    btnFindNext = new QPushButton(QStringLiteral("&Вперед"), this);
    btnFindNext->setObjectName(QStringLiteral("btnFindNext"));
    btnFindNext->setDefault(true);
    btnFindPrior = new QPushButton(QStringLiteral("&Назад"), this);
    btnFindPrior->setObjectName(QStringLiteral("btnFindPrior"));
    btnClose = new QPushButton(QStringLiteral("&Закрыть"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Шаблон"), Edit);
    form->addRow(QStringLiteral("Колонка"), cbColumns);
    auto *options = new QGroupBox(QStringLiteral("Параметры"), this);
    auto *optionsLayout = new QVBoxLayout(options);
    optionsLayout->addWidget(cbCase);
    optionsLayout->addWidget(cbUseMacro);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnFindNext);
    buttons->addWidget(btnFindPrior);
    buttons->addWidget(btnClose);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addWidget(options);
    lay->addLayout(buttons);

    GridDataController *ctl = Grid->controller();
    TListSearch::Rows rows;
    rows.Count = [ctl] { return ctl->dataRowCount(); };
    // Positions and source rows are numbered separately, so the focused row is converted here and
    // converted back in SetCurrent; -1 means that no row is focused.
    rows.Current = [ctl] {
        const int source = ctl->focusedSourceRow();
        return source < 0 ? -1 : ctl->positionOfSource(source);
    };
    rows.SetCurrent = [ctl](int Position) { ctl->locateSourceRow(ctl->sourceRowAt(Position)); };
    // The column is read at each call, so a new choice takes effect without rebuilding the search.
    rows.Text = [this, ctl](int Position) {
        const int column = SearchColumn();
        return column < 0 ? QString() : ctl->sourceDisplayText(ctl->sourceRowAt(Position), column);
    };
    m_search = std::make_unique<TListSearch>(rows);

    // Connected after the box is filled, because adding its first item already changes the current
    // index.
    connect(Edit, &QLineEdit::textChanged, this, [this] { changed(); });
    connect(cbCase, &QCheckBox::toggled, this, [this] { changed(); });
    connect(cbUseMacro, &QCheckBox::toggled, this, [this] { changed(); });
    connect(cbColumns, &QComboBox::currentIndexChanged, this, [this] { changed(); });
    connect(btnFindNext, &QPushButton::clicked, this, [this] { FindNext(); });
    connect(btnFindPrior, &QPushButton::clicked, this, [this] { FindPrior(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { done(1); });
}

TFormBaseListSearch::~TFormBaseListSearch() = default;

int TFormBaseListSearch::SearchColumn() const
{
    return cbColumns->currentIndex() < 0 ? -1 : cbColumns->currentData().toInt();
}

void TFormBaseListSearch::changed()
{
    // Both buttons come back on, since a failed step may have turned one off.
    NewSearch = true;
    btnFindNext->setEnabled(true);
    btnFindPrior->setEnabled(true);
}

bool TFormBaseListSearch::step(bool Forward)
{
    // Rows are fetched first, so that the count and the search are not limited to those loaded so
    // far.
    m_grid->controller()->fetchAll();
    m_search->Pattern = Edit->text();
    m_search->CaseSensitive = cbCase->isChecked();
    m_search->UseMacros = cbUseMacro->isChecked();
    const bool wasNew = NewSearch;
    const bool found = wasNew ? m_search->Find(Forward) : m_search->ContinueFind(Forward);
    // Cleared after a failure too, so the next step continues. Only the button of the failed
    // direction goes off: when forward runs out, backward stays usable.
    NewSearch = false;
    (Forward ? btnFindNext : btnFindPrior)->setEnabled(found);
    if (!found)
        Ui().message(wasNew ? QStringLiteral("Строка не найдена") : QStringLiteral("Поиск завершен"),
                     UiMessageKind::Information);
    return found;
}
