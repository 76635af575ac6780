// Every node of the shipped tree opened by Enter and closed, as a user looks
// around on his first day: nothing is written that nobody typed, and no
// window speaks English or shows field names to him.
#include "first_day_fixture.h"
#include "sys_tree.h"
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
    EXPECT_EQ(ui->messages(), QStringList());
}
