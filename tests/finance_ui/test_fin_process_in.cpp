// The business operations from their task-tree node: the finance columns,
// a new operation through its own dialog (code and name typed, the
// calculation type, the finance article and the column settings file
// chosen) stored and read back, an edit of it, and "Проводки" opening the
// calculation types of the current operation.
#include "fin_pd_type_calc.h"
#include "flow_pd_process_update.h"
#include "flow_pd_update.h"
#include "fin_process_in.h"
#include "fin_process_in_dlg.h"
#include "modal_driver.h"
#include "qdl_controls.h"
#include "test_fin_ref_windows_fixture.h"
#include "utf8_text.h"
#include <QAction>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace {

// Drives the business operations window and its dialog through one operation's life: inserted,
// edited, then used to open its calculation types. ScriptedUi holds the answers for the choosers
// and file dialogs, and driveModal is given a function that works the modal dialog once an action
// opens it, so both are set up before the action is triggered. The results are then read by SQL,
// not from the window.
class FinProcessInWindows : public finuifx::FinWindowsTest
{
protected:
    static void SetUpTestSuite()
    {
        FinWindowsTest::SetUpTestSuite();
        // The dialog shows the scheduler jobs and updates of the process.
        std::unique_ptr<TSDSession> s(open());
        testfx::createMapperTables(s.get(), {&TpdVeltraUpdate::staticMetaObject, &TpdFlowProcessUpdate::staticMetaObject},
                                   false);
        s->Commit();
        // 6032 opens the window under test; 12019 is the book the dialog and the "Проводки" action
        // ask for calculation types.
        claimBookNode(6032, S("TFormProcessInFin"));
        claimBookNode(12019, S("TFormTypeCalc"));
    }
    // Saves without committing, so the caller commits once its records are ready.
    TObjectID typeCalc(double Kod, const QString &Name)
    {
        TpdFinTypeCalc t(session);
        t.SetKod(Kod);
        t.SetName(Name);
        t.Save();
        return t.GetID();
    }
    // Types through key events as a user would, after emptying the field. PostPending then hands
    // over the typed text, so the next step need not rely on the focus leaving the editor.
    static void type(TqdlDBEdit *E, const QString &Text)
    {
        E->setFocus();
        E->clear();
        QTest::keyClicks(E, Text);
        E->PostPending();
    }
    // Reads the stored operation by its code as name, calculation type, finance article and
    // settings file. The coalesce makes a null file an empty text, so a cleared setting compares
    // equal to QString().
    QVariantList row(const QString &Kod)
    {
        const QString where = S(" from flow_process_in where kod = '%1'").arg(Kod);
        return {value(S("select name") + where).toString(), value(S("select type_calc_id") + where).toLongLong(),
                value(S("select fin_article_id") + where).toLongLong(),
                value(S("select coalesce(FormSettings, '')") + where).toString()};
    }
};

TEST_F(FinProcessInWindows, ANewOperationTakesItsTypeArticleAndColumnFileThroughItsOwnDialog)
{
    const TObjectID sale = typeCalc(5, S("Продажа"));
    const TObjectID other = typeCalc(6, S("Возврат"));
    const TObjectID art = article(S("91"));
    session->Commit();
    ScriptedUi ui;
    std::unique_ptr<TFormProcessInFin> w = testfx::openNode<TFormProcessInFin>(6032);
    ASSERT_TRUE(w);
    QApplication::setActiveWindow(w.get());
    EXPECT_EQ(w->windowTitle(), S("Бизнес операции"));
    const GridColumnSet *cols = w->Grid->columns();
    const GridColumn &kind = cols->at(cols->indexOf(S("FlowTypeShortName")));
    EXPECT_EQ(kind.caption, S("Тип"));
    EXPECT_TRUE(kind.visible);
    EXPECT_EQ(cols->at(cols->indexOf(S("TreeNum"))).caption, S("№ узела"));

    QStringList tabs;
    QString dialogClass;
    // The answers are used in the order of the clicks in the dialog: the calculation type first,
    // then the article. Swapping the clicks would put the wrong ID in both fields.
    ui.choices = {QVariant::fromValue<qint64>(sale), QVariant::fromValue<qint64>(art)};
    ui.files = {S("/reports/ops.column")};
    testfx::driveModal<TFormFlowProcessInDlgFin>([&](TFormFlowProcessInDlgFin &D) {
        dialogClass = S(D.metaObject()->className());
        // The captions are copied out while the dialog is open and compared after it has closed.
        for (int i = 0; i < D.pcProc->count(); ++i)
            tabs << D.pcProc->tabText(i);
        type(D.edKod, S("OP-1"));
        type(D.edName, S("Services sale"));
        D.edTypeCalc->click(0);
        D.edArticle->click(0);
        D.edFormSettings->click(0);
        D.btnOk->click();
    });
    w->aInsert->trigger();
    EXPECT_EQ(dialogClass, S("TFormFlowProcessInDlgFin"));
    // Just the first four tabs are compared, so more may follow them.
    EXPECT_EQ(tabs.mid(0, 4), (QStringList{S("Процедуры открытия"), S("Процедуры закрытия"), S("Процедуры экспорта"),
                                           S("Процедуры проверки")}));
    // Stops the test if a chooser was not asked, because at(0) and at(1) below need both calls.
    ASSERT_GE(ui.chooserCalls.size(), 2);
    EXPECT_EQ(ui.chooserCalls.at(0).book, 12019);
    EXPECT_EQ(ui.chooserCalls.at(1).book, 12015);
    EXPECT_EQ(row(S("OP-1")), (QVariantList{S("Services sale"), sale, art, S("/reports/ops.column")}))
        << ui.messages().join(S("; ")).toStdString();
    // Also makes the new operation the current row, which the edit below works on.
    EXPECT_TRUE(w->LocateValue(S("Kod"), S("OP-1")));

    // Edited: another type; the cancelled file dialog empties the settings.
    ui.chooserCalls.clear();
    ui.choices = {QVariant::fromValue<qint64>(other)};
    ui.files = {QString()};
    testfx::driveModal<TFormFlowProcessInDlgFin>([&](TFormFlowProcessInDlgFin &D) {
        D.edTypeCalc->click(0);
        D.edFormSettings->click(0);
        D.btnOk->click();
    });
    w->Grid->setFocus();
    w->aEdit->trigger();
    // The name and the article were not touched in the second dialog and must survive the edit.
    EXPECT_EQ(row(S("OP-1")), (QVariantList{S("Services sale"), other, art, QString()}));

    // "Проводки": the calculation types of this operation, committing themselves.
    ui.chooserCalls.clear();
    // An empty variant as the answer means that nothing is chosen; what matters here is how the
    // chooser was called.
    ui.choices = {QVariant()};
    const TObjectID id = value(S("select id from flow_process_in where kod = 'OP-1'")).toLongLong();
    w->aTypeCalc->trigger();
    ASSERT_EQ(ui.chooserCalls.size(), 1);
    EXPECT_EQ(ui.chooserCalls.at(0).book, 12019);
    EXPECT_EQ(ui.chooserCalls.at(0).listMode, 1);
    // The operation's own ID goes along as the mode value, which ties the chooser to the current
    // row.
    EXPECT_EQ(ui.chooserCalls.at(0).modeValue.toLongLong(), id);
    EXPECT_EQ(w->aTypeCalc->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F3));
}

} // namespace
