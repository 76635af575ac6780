/*
 * Gives a report window its sheets of saved layouts, its grid commands and its paged chart.
 * TReportSheets keeps the tab bar and m_sheet in step and calls SaveLayout and LoadLayout when the
 * sheet changes. TReportGridCommands turns actions into grid settings, preview and printing, with
 * PageLayout shared between them. TReportChartPage keeps Page within PageCount and calls
 * OnPageChanged so that its owner can draw the page. The owner supplies storage, titles and
 * drawing through callbacks, and most of these are tested before use because they may be unset.
 */
#include "report_grid_page.h"
#include "form_base.h"
#include "grid_export.h"
#include "grid_print.h"
#include "grid_view.h"
#include "sys_rights.h"
#include "sys_user_group.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QAction>
#include <QBoxLayout>
#include <QChart>
#include <QChartView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QToolButton>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QSignalBlocker>
#include <QTabBar>

namespace {
// The sheet a new bar starts with, and the one LoadList falls back to when no tabs are stored.
const QString kFirstSheet = QStringLiteral("Все");

// A command's failure is told, and the window goes on.
std::function<void()> guarded(std::function<void()> Body)
{
    // EAbort ends the command without a word and EVeltraError is shown to the user; an exception
    // of another type passes through to the caller.
    return [Body = std::move(Body)] {
        try {
            Body();
        } catch (const EAbort &) {
        } catch (const EVeltraError &e) {
            Ui().message(e.message(), UiMessageKind::Error, QStringLiteral("Ошибка"));
        }
    };
}

QString userName() { return LoginContext().User ? LoginContext().User->Name() : QString(); }
} // namespace

QString PageLayoutText(const QPageLayout &L)
{
    const QMarginsF m = L.margins(QPageLayout::Millimeter);
    return QStringLiteral("%1;%2;%3;%4;%5;%6")
        .arg(int(L.orientation()))
        .arg(int(L.pageSize().id()))
        .arg(m.left())
        .arg(m.top())
        .arg(m.right())
        .arg(m.bottom());
}

bool PageLayoutFromText(const QString &Text, QPageLayout &L)
{
    // L is left as it was unless the text has exactly six parts, so a caller can pass in its
    // default. An empty text splits into one part and gives false.
    const QStringList p = Text.split(QLatin1Char(';'));
    if (p.size() != 6)
        return false;
    L = QPageLayout(QPageSize(QPageSize::PageSizeId(p.at(1).toInt())), QPageLayout::Orientation(p.at(0).toInt()),
                    QMarginsF(p.at(2).toDouble(), p.at(3).toDouble(), p.at(4).toDouble(), p.at(5).toDouble()),
                    QPageLayout::Millimeter);
    return true;
}

// ---------------------------------------------------------------- sheets

TReportSheets::TReportSheets(QTabBar *Bar, QWidget *Window) : QObject(Window), m_bar(Bar)
{
    // The first tab is added before currentChanged is connected, so changed() does not run for it
    // and no layout is saved or loaded during construction.
    m_bar->addTab(kFirstSheet);
    m_sheet = kFirstSheet;
    // A tab dragged to another place stays the same sheet: nothing is saved or loaded.
    m_bar->setMovable(true);
    connect(m_bar, &QTabBar::currentChanged, this, [this](int i) { changed(i); });
    auto *menu = new QMenu(Window);
    menu->setObjectName(QStringLiteral("pmList"));
    menu->addAction(QStringLiteral("Новый лист"), this, [this] { NewSheet(); })->setObjectName(QStringLiteral("pmListNew"));
    menu->addAction(QStringLiteral("Переименовать"), this, [this] { RenameSheet(); })
        ->setObjectName(QStringLiteral("pmListRename"));
    menu->addAction(QStringLiteral("Удалить"), this, [this] { DeleteSheet(); })
        ->setObjectName(QStringLiteral("pmListDelete"));
    // The menu's commands work on the current tab, which need not be the one under the cursor.
    m_bar->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_bar, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint &At) { menu->popup(m_bar->mapToGlobal(At)); });
}

QString TReportSheets::Key(const QString &Sheet, const QString &Name)
{
    // Sheet "A" and name "Grid" give "Config\A\Grid". DeleteSheet erases the section with this
    // same prefix, so the two must change together.
    return QStringLiteral("Config\\") + Sheet + QLatin1Char('\\') + Name;
}

QString TReportSheets::listKey(const QString &Name) const
{
    // With the set "S" the key for "Tabs" is "S\ListSet.Tabs", with no set just "ListSet.Tabs".
    // Thus each set has its own list of tabs.
    return (m_setName.isEmpty() ? QString() : m_setName + QLatin1Char('\\')) + QStringLiteral("ListSet.") + Name;
}

void TReportSheets::LoadList()
{
    // Without a storage the bar keeps the tabs it has.
    TFormStorage *s = Storage ? Storage() : nullptr;
    if (!s)
        return;
    const QStringList tabs = s->Value(listKey(QStringLiteral("Tabs"))).toStringList();
    // Emptying and refilling the bar would otherwise emit currentChanged and make changed() save
    // and load layouts halfway through. For the same reason m_sheet is set by hand at the end;
    // LoadLayout is not called here.
    const QSignalBlocker block(m_bar);
    while (m_bar->count() > 0)
        m_bar->removeTab(0);
    for (const QString &t : tabs.isEmpty() ? QStringList{kFirstSheet} : tabs)
        m_bar->addTab(t);
    // The stored index may no longer fit the list: 5 with three tabs becomes 2. The fallback sheet
    // ensures at least one tab, so the upper bound is never below 0.
    m_bar->setCurrentIndex(qBound(0, s->Value(listKey(QStringLiteral("TabIndex")), 0).toInt(), m_bar->count() - 1));
    m_sheet = m_bar->tabText(m_bar->currentIndex());
}

void TReportSheets::SaveList()
{
    TFormStorage *s = Storage ? Storage() : nullptr;
    if (!s)
        return;
    QStringList tabs;
    for (int i = 0; i < m_bar->count(); ++i)
        tabs << m_bar->tabText(i);
    s->SetValue(listKey(QStringLiteral("Tabs")), tabs);
    s->SetValue(listKey(QStringLiteral("TabIndex")), m_bar->currentIndex());
}

void TReportSheets::SelectSet(const QString &Name)
{
    if (Name == m_setName)
        return;
    // Must come before m_setName changes, because listKey builds the keys from it; otherwise the
    // old tabs would be written under the new set.
    SaveList();
    m_setName = Name;
    LoadList();
}

void TReportSheets::changed(int Index)
{
    if (Index < 0)
        return;
    const QString name = m_bar->tabText(Index);
    // Dragging a tab can change the index while the sheet stays the same, so the names are
    // compared, not the positions.
    if (name == m_sheet)
        return;
    // m_sheet still names the sheet being left, whose layout is saved before the new one replaces
    // it. An empty m_sheet means there is nothing to save, which DeleteSheet relies on.
    if (!m_sheet.isEmpty() && SaveLayout)
        SaveLayout(m_sheet);
    m_sheet = name;
    if (LoadLayout)
        LoadLayout(name);
}

bool TReportSheets::validName(const QString &Name, int Except) const
{
    // A blank name is refused without a message, a duplicate with one. Except is the index of a
    // tab left out of the comparison, or -1 to compare with all of them.
    if (Name.trimmed().isEmpty())
        return false;
    for (int i = 0; i < m_bar->count(); ++i)
        if (i != Except && m_bar->tabText(i) == Name) {
            Ui().message(QStringLiteral("Лист с таким названием уже существует"), UiMessageKind::Error,
                         QStringLiteral("Ошибка"));
            return false;
        }
    return true;
}

void TReportSheets::NewSheet()
{
    QString name;
    // Asks again until the name is valid or the user cancels.
    do {
        name.clear();
        if (!Ui().inputBox(QStringLiteral("Новый лист"), QStringLiteral("Название нового листа"), name))
            return;
    } while (!validName(name, -1));
    // Making the new tab current runs changed(), which saves the sheet being left and then calls
    // LoadLayout with the new name.
    m_bar->setCurrentIndex(m_bar->addTab(name));
}

void TReportSheets::RenameSheet()
{
    const int i = m_bar->currentIndex();
    if (i < 0)
        return;
    // The box opens with the present name. Confirming it unchanged is accepted, because validName
    // skips tab i.
    QString name = m_bar->tabText(i);
    do {
        if (!Ui().inputBox(QStringLiteral("Изменение названия листа"), QStringLiteral("Новое название листа"), name))
            return;
    } while (!validName(name, i));
    // The layouts stay under the old name until the sheet is saved under the new one.
    m_bar->setTabText(i, name);
    // Must follow the tab's text, or the next changed() would save the layout under the old name.
    m_sheet = name;
}

void TReportSheets::DeleteSheet()
{
    const int i = m_bar->currentIndex();
    // The only sheet stays: a list always has one.
    if (i < 0 || m_bar->count() < 2)
        return;
    UiQuestion q;
    q.text = QStringLiteral("Удалить лист?");
    q.caption = QStringLiteral("Вопрос");
    q.defaultButton = UiButton::Yes;
    if (Ui().ask(q) != UiButton::Yes)
        return;
    // Erased while the tab still exists, since the section is named after its text.
    if (TFormStorage *s = Storage ? Storage() : nullptr)
        s->EraseSection(QStringLiteral("Config\\") + m_bar->tabText(i));
    // Cleared before removeTab, which makes another tab current and so runs changed(); with the
    // old name still set, changed() would save the layout just erased.
    m_sheet.clear();
    m_bar->removeTab(i);
    // If the removal did not lead to changed(), m_sheet is still empty, and the new current sheet
    // is taken up here.
    if (m_bar->currentIndex() >= 0 && m_sheet.isEmpty()) {
        m_sheet = m_bar->tabText(m_bar->currentIndex());
        if (LoadLayout)
            LoadLayout(m_sheet);
    }
}

// ---------------------------------------------------------------- commands

TReportGridCommands::TReportGridCommands(QWidget *Window, GridView *Grid)
    : QObject(Window), PageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(12.7, 12.7, 12.7, 12.7),
                                  QPageLayout::Millimeter),
      m_window(Window), m_grid(Grid)
{
    const auto action = [Window](const char *Name, const QString &Caption, const QKeySequence &Key = QKeySequence()) {
        auto *a = new QAction(Caption, Window);
        a->setObjectName(QLatin1String(Name));
        // An action with a key is also added to the window, as its shortcut needs a widget to work
        // in. The context limits it to the time when the focus is in that window or its children.
        if (!Key.isEmpty()) {
            a->setShortcut(Key);
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            Window->addAction(a);
        }
        return a;
    };
    ActPreview = action("ActPreview", QStringLiteral("Просмотр"), QKeySequence(Qt::Key_F9));
    ActFilter = action("ActFilter", QStringLiteral("Фильтр"), QKeySequence(Qt::Key_F11));
    ActFilter->setCheckable(true);
    ActPageSetup = action("ActPageSetup", QStringLiteral("Настойка страниц"));
    ActPrintSetup = action("ActPrintSetup", QStringLiteral("Настройка принтера"));
    ActionBestFit = action("ActionBestFit", QStringLiteral("Автоподбор всех колонок"));
    ActFullCollaps = action("ActFullCollaps", QStringLiteral("Свернуть таблицу"));
    ActFullExpand = action("ActFullExpand", QStringLiteral("Развернуть таблицу"));
    ToolButtonGrouping = action("ToolButtonGrouping", QStringLiteral("Группировка"));
    ToolButtonGrouping->setToolTip(QStringLiteral("Поле для группировки"));
    ToolButtonFooter = action("ToolButtonFooter", QStringLiteral("Итоги"));
    ToolButtonFooter->setToolTip(QStringLiteral("Показывать итоговую сумму"));
    for (QAction *a : {ToolButtonGrouping, ToolButtonFooter})
        a->setCheckable(true);
    // Takes the check marks from the grid's present state. The handlers below listen to triggered,
    // which setChecked does not emit, so FollowGrid never writes back to the grid.
    FollowGrid();
    connect(ActPreview, &QAction::triggered, this, guarded([this] { Preview(); }));
    connect(ActFilter, &QAction::triggered, this, [this](bool On) { m_grid->setShowFilterRow(On); });
    connect(ActPageSetup, &QAction::triggered, this, [this] { PageSetup(); });
    connect(ActPrintSetup, &QAction::triggered, this, guarded([this] { PrintSetup(); }));
    connect(ToolButtonGrouping, &QAction::triggered, this, [this](bool On) { m_grid->columns()->setShowGroupPanel(On); });
    connect(ToolButtonFooter, &QAction::triggered, this, [this](bool On) { m_grid->columns()->setShowFooter(On); });
    connect(ActionBestFit, &QAction::triggered, this, [this] { m_grid->bestFitAll(); });
    connect(ActFullCollaps, &QAction::triggered, this, [this] { m_grid->controller()->collapseAll(); });
    connect(ActFullExpand, &QAction::triggered, this, [this] { m_grid->controller()->expandAll(); });
}

QList<QAction *> TReportGridCommands::Actions() const
{
    return {ActPreview, ActFilter, ActPageSetup, ActPrintSetup, ActionBestFit, ActFullCollaps, ActFullExpand,
            ToolButtonGrouping, ToolButtonFooter};
}

void TReportGridCommands::FollowGrid()
{
    // Call this after the grid's settings have been changed from elsewhere, such as by loading a
    // layout, or the check marks will show the old state.
    ActFilter->setChecked(m_grid->showFilterRow());
    ToolButtonGrouping->setChecked(m_grid->columns()->showGroupPanel());
    ToolButtonFooter->setChecked(m_grid->columns()->showFooter());
}

void TReportGridCommands::Preview()
{
    // A handler that returns true has done the preview itself; with false, or no handler, the grid
    // is previewed.
    if (OnPreview && OnPreview())
        return;
    GridPrintOptions o;
    o.title = Title ? Title() : QString();
    o.pageFooter = userName();
    o.pageLayout = PageLayout;
    showGridPrintPreview(m_window, makeGridExportTable(*m_grid), o);
}

void TReportGridCommands::PageSetup()
{
    // The printer only carries the layout into the dialog and back; PageLayout changes only when
    // the user accepts.
    QPrinter printer;
    printer.setPageLayout(PageLayout);
    QPageSetupDialog dialog(&printer, m_window);
    dialog.setWindowTitle(QStringLiteral("Настройка страниц"));
    if (dialog.exec() == QDialog::Accepted)
        PageLayout = printer.pageLayout();
}

void TReportGridCommands::PrintSetup()
{
    // As in Preview, a handler that returns true replaces the built-in printing.
    if (OnPrintSetup && OnPrintSetup())
        return;
    QPrinter printer;
    printer.setPageLayout(PageLayout);
    QPrintDialog dialog(&printer, m_window);
    dialog.setWindowTitle(QStringLiteral("Принтер"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    GridPrintOptions o;
    o.title = Title ? Title() : QString();
    o.pageFooter = userName();
    // The layout chosen in the dialog is used for this printing only; PageLayout stays as it was.
    o.pageLayout = printer.pageLayout();
    GridPrinter(makeGridExportTable(*m_grid), o).print(&printer);
}

// ---------------------------------------------------------------- chart

TReportChartPage::TReportChartPage(QWidget *Parent) : QWidget(Parent)
{
    setObjectName(QStringLiteral("TabSheetChart"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QHBoxLayout;
    const auto button = [this, bar](const char *Name, const QString &Text) {
        auto *b = new QToolButton(this);
        b->setObjectName(QLatin1String(Name));
        b->setText(Text);
        bar->addWidget(b);
        return b;
    };
    tbChartPrint = button("tbChartPrint", QStringLiteral("Печать"));
    tbChartFirst = button("tbChartFirst", QStringLiteral("<<"));
    tbChartPrev = button("tbChartPrev", QStringLiteral("<"));
    lbChartNumPages = new QLabel(this);
    lbChartNumPages->setObjectName(QStringLiteral("lbChartNumPages"));
    bar->addWidget(lbChartNumPages);
    tbChartNext = button("tbChartNext", QStringLiteral(">"));
    tbChartLast = button("tbChartLast", QStringLiteral(">>"));
    bar->addStretch(1);
    lay->addLayout(bar);
    Chart = new QChartView(this);
    Chart->setObjectName(QStringLiteral("Chart"));
    Chart->setRenderHint(QPainter::Antialiasing);
    lay->addWidget(Chart, 1);
    connect(tbChartFirst, &QToolButton::clicked, this, [this] { ShowPage(1); });
    connect(tbChartPrev, &QToolButton::clicked, this, [this] { ShowPage(Page - 1); });
    connect(tbChartNext, &QToolButton::clicked, this, [this] { ShowPage(Page + 1); });
    connect(tbChartLast, &QToolButton::clicked, this, [this] { ShowPage(PageCount); });
    // Puts the label and the buttons into their first state; the owner's hook is not called.
    Refresh();
}

void TReportChartPage::ShowPage(int Value)
{
    // With three pages a Value of 4 gives 3 and 0 gives 1, so the buttons may pass Page - 1 or
    // Page + 1 unchecked. A PageCount of 0 counts as one page.
    Page = qBound(1, Value, qMax(1, PageCount));
    if (OnPageChanged)
        OnPageChanged();
    // Runs after the hook, so that the label and buttons also show a PageCount the hook has
    // changed.
    Refresh();
}

void TReportChartPage::Refresh()
{
    if (Chart->chart())
        Chart->chart()->zoomReset();
    // Both are bounded again because they can be set from outside: if PageCount drops from 5 to 2
    // while Page is 4, Page becomes 2. OnPageChanged is not called for such a move.
    PageCount = qMax(1, PageCount);
    Page = qBound(1, Page, PageCount);
    lbChartNumPages->setText(QStringLiteral("  Страница %1 из %2 ").arg(Page).arg(PageCount));
    tbChartFirst->setEnabled(Page > 1);
    tbChartPrev->setEnabled(Page > 1);
    tbChartNext->setEnabled(Page < PageCount);
    tbChartLast->setEnabled(Page < PageCount);
}

void TReportChartPage::Print(const QPageLayout &Layout)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(Layout);
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Принтер"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    QPainter painter;
    // A printer that cannot be started ends in EVeltraError, which the caller has to handle.
    if (!painter.begin(&printer))
        throw EVeltraError(QStringLiteral("Не удалось начать печать на принтере %1").arg(printer.printerName()));
    // The loop moves Page through ShowPage, so the page on view is kept here and shown again at
    // the end. The hook therefore runs once for each printed page and once more for the return.
    const int shown = Page;
    for (int p = 1; p <= PageCount; ++p) {
        // begin() has already opened the first sheet of paper, so a new one is needed only from
        // the second page on.
        if (p > 1)
            printer.newPage();
        // The owner has to draw the page during this call, because the view is rendered right
        // after it.
        ShowPage(p);
        Chart->render(&painter, printer.pageLayout().paintRectPixels(printer.resolution()));
    }
    painter.end();
    ShowPage(shown);
}
