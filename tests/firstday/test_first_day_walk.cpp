// Every node of the shipped tree opened by Enter and closed, as a user looks
// around on his first day: nothing is written that nobody typed, and no
// window speaks English or shows field names to him.
#include "first_day_fixture.h"
#include "form_user_groups.h"
#include "grid_data_controller.h"
#include "grid_view.h"
#include "sprstd_browser_kurs.h"
#include "sprstd_std_books.h"
#include "sql_monitor_form.h"
#include "sys_tree.h"
#include "widgets_ui.h"
#include <QAction>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QScreen>
#include <QTextBrowser>
#include <QAbstractButton>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

using namespace firstday;

namespace {

// Rows of every table of the database, by table.
QMap<QString, int> tableRows()
{
    QMap<QString, int> out;
    for (const QString &t : rows(QStringLiteral("select trim(rdb$relation_name) from rdb$relations "
                                                "where coalesce(rdb$system_flag, 0) = 0 and rdb$view_blr is null")))
        out.insert(t, scalar(QStringLiteral("select count(*) from \"%1\"").arg(t)).toInt());
    return out;
}

class Walk : public FirstDay
{
};

} // namespace

TEST_F(Walk, OpeningEveryNodeWritesNothing)
{
    const QMap<QString, int> before = tableRows();
    QList<qint64> ids;
    for (QTreeWidgetItemIterator it(w->TreeView); *it; ++it)
        if (TpdTree *n = w->NodeOf(*it); n && !n->Form().isEmpty())
            ids << n->GetID();
    ASSERT_GT(ids.size(), 40);
    for (qint64 id : ids) {
        QTreeWidgetItem *item = nullptr;
        for (QTreeWidgetItemIterator it(w->TreeView); *it && !item; ++it)
            if (TpdTree *n = w->NodeOf(*it); n && n->GetID() == id)
                item = *it;
        ASSERT_TRUE(item);
        QApplication::setActiveWindow(w.get());
        w->TreeView->setCurrentItem(item);
        w->TreeView->setFocus();
        key(w->TreeView, Qt::Key_Return);
        closeWindows();
    }
    const QMap<QString, int> after = tableRows();
    QStringList written;
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        if (before.value(it.key()) != it.value())
            written << QStringLiteral("%1: %2 -> %3").arg(it.key()).arg(before.value(it.key())).arg(it.value());
    EXPECT_EQ(written, QStringList());
    // What the windows say by design when opened bare from the tree: a node
    // whose window comes later names it, the class browser wants a class, and
    // the import queue has no exchange database before one arrives.
    QStringList said = ui->messages();
    said.removeIf([](const QString &m) {
        return m.endsWith(QStringLiteral("в этой версии программы ещё не сделано.")) ||
               m == QStringLiteral("Пд класс не выбран.") ||
               m.startsWith(QStringLiteral("Ошибка при подключении к базе данных в каталоге "));
    });
    EXPECT_EQ(said, QStringList());
}

// What a user reads on his first day is Russian and says something: one
// "Курсы валют" in the tree, one "Прочее" in a book's menu, "Да" and "Нет"
// in the lists, the rate browser's missing address said in words, the SQL
// monitor's caret in Russian, print previews titled and readable.
TEST_F(Walk, WindowsSpeakToTheUserInRussian)
{
    int rates = 0;
    for (QTreeWidgetItemIterator it(w->TreeView); *it; ++it)
        rates += (*it)->text(0) == QStringLiteral("Курсы валют");
    EXPECT_EQ(rates, 1);

    auto *banks = open<TFormBanks>(6021);
    ASSERT_TRUE(banks);
    int other = 0;
    for (QAction *a : banks->pmMainMenu->actions())
        other += a->menu() && a->text() == QStringLiteral("Прочее");
    EXPECT_EQ(other, 1);
    // The list's print preview: titled after the list, its page readable.
    bool previewed = false;
    onModal<QPrintPreviewDialog>([&](QPrintPreviewDialog *d) {
        previewed = true;
        EXPECT_TRUE(d->windowTitle().contains(QStringLiteral("Банки"))) << d->windowTitle().toStdString();
        // Most of the screen, the page as wide as the view.
        EXPECT_GE(d->width(), d->screen()->availableGeometry().width() * 3 / 4);
        auto *view = d->findChild<QPrintPreviewWidget *>();
        ASSERT_TRUE(view);
        EXPECT_EQ(view->zoomMode(), QPrintPreviewWidget::FitToWidth);
        d->reject();
    });
    banks->Grid->setFocus();
    key(banks->Grid, Qt::Key_F9);
    EXPECT_TRUE(previewed);
    closeWindows();

    auto *users = open<TFormUserGroups>(6060);
    ASSERT_TRUE(users);
    ASSERT_TRUE(users->LocateValue(QStringLiteral("Name"), QStringLiteral("EVERYONE")));
    GridDataController *c = users->Grid->controller();
    EXPECT_EQ(c->sourceDisplayText(c->focusedSourceRow(), users->Grid->columns()->indexOf(QStringLiteral("IsGroup"))),
              QStringLiteral("Да"));
    closeWindows();

    auto *browser = open<TFormBrowserKurs>(6066);
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->edUrl->text(), QString());
    EXPECT_TRUE(browser->edBrowser->toPlainText().startsWith(QStringLiteral("Адрес страницы курсов валют не задан")));
    closeWindows();

    auto *monitor = open<TFormMonitor>(6107);
    ASSERT_TRUE(monitor);
    EXPECT_TRUE(monitor->lbCaret->text().startsWith(QStringLiteral("Строка"))) << monitor->lbCaret->text().toStdString();
}

// A message or a question of a small window shows its whole title.
TEST_F(Walk, SmallDialogsShowTheirWholeTitle)
{
    ui.reset();
    int asked = 0, told = 0;
    const QString title = QStringLiteral("Пароль пользователя ОЧЕНЬ_ДЛИННОЕ_ИМЯ_ПОЛЬЗОВАТЕЛЯ");
    {
        WidgetsUi real;
        onModal<QInputDialog>([&](QInputDialog *d) {
            asked = d->width();
            d->reject();
        });
        QString value;
        Ui().inputBox(title, QStringLiteral("Новый пароль "), value, true);
        onModal<QMessageBox>([&](QMessageBox *d) {
            told = d->width();
            d->reject();
        });
        Ui().message(QStringLiteral("Да"), UiMessageKind::Information, title);
    }
    const int needed = QFontMetrics(QApplication::font()).horizontalAdvance(title);
    EXPECT_GT(asked, needed);
    EXPECT_GT(told, needed);
    ui = std::make_unique<ScriptedUi>();
}
