// Business processes on a new database: the editor of a process with its
// node chosen from "Номера справочников", and the process patterns, the
// monitor and the business objects reachable from the shipped tree.
#include "first_day_fixture.h"
#include "flow_form_process_in.h"
#include "flow_monitor_forms.h"
#include "form_class_browser.h"
#include "grid_view.h"
#include "qdl_controls.h"
#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace firstday;

namespace {
class Processes : public FirstDay
{
};
} // namespace

// A process needs its code and name: OK on an empty one says so and keeps
// the editor open. Its node is chosen by number in "Номера справочников".
TEST_F(Processes, ProcessEditorRefusesAnEmptyProcessAndTakesItsNodeByNumber)
{
    auto *w = open<TFormProcessIn>(1021);
    ASSERT_TRUE(w);
    bool seen = false;
    onModal<TFormFlowProcessInDlg>([&](TFormFlowProcessInDlg *d) {
        seen = true;
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(ui->messages(), QStringList{QStringLiteral("Не указан код бизнес-процесса.")});

        onModal<TFormDictionaryNum>([](TFormDictionaryNum *c) {
            if (!c->LocateValue(QStringLiteral("Num"), 6001)) {
                ADD_FAILURE() << "no node 6001 among " << (c->List ? c->List->Count() : -1) << " rows, mode "
                              << c->ListMode;
                c->reject();
                return;
            }
            c->Grid->setFocus();
            key(c->Grid, Qt::Key_Return);
            if (c->isVisible()) {
                ADD_FAILURE() << "Enter chose no node";
                c->reject();
            }
        });
        d->edpTree->click(0);
        EXPECT_EQ(d->edpTree->lineEdit()->text(), QStringLiteral("6001"));
        // An empty process takes the node's number as its code, and its class: typed over here.
        for (auto [edit, text] : {std::pair{d->edKod, QStringLiteral("ORG1")},
                                  std::pair{d->edName, QStringLiteral("Договор с клиентом")}}) {
            edit->setFocus();
            edit->selectAll();
            typeText(edit, text);
        }
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
        if (d->isVisible())
            d->reject();
    });
    w->aInsert->trigger();
    ASSERT_TRUE(seen);
    EXPECT_EQ(ui->messages().size(), 1) << ui->messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(rows(QStringLiteral("select p.kod, t.num from flow_process_in p join tree t on t.tree_id = p.tree_id")),
              QStringList{QStringLiteral("ORG1|6001")});
}

// The process patterns (with the scheme editor behind their dialog), the
// monitor and the business objects open from the shipped tree.
TEST_F(Processes, PatternsMonitorAndObjectsHaveTheirNodes)
{
    EXPECT_TRUE(open<TFormFlowPattern>(1018));
    EXPECT_TRUE(open<TFormFlowMonitor2>(1016));
    EXPECT_TRUE(open<TFormFlowObject>(1017));
    EXPECT_TRUE(open<TFormFlowMonitor>(1015));
    EXPECT_TRUE(open<TFormDictionaryNum>(1002));
    EXPECT_EQ(ui->messages(), QStringList());
}
