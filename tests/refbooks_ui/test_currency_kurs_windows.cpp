// The rate windows on a real database: the rates in force on the work date,
// opened from the task tree, and one currency's history of one rate type,
// whose new rows take the next date of that rate type.
#include "books_fixture.h"
#include "form_registry.h"
#include "form_services_ui.h"
#include "forms_register.h"
#include "fw_pd_list_dataset.h"
#include "grid_data_controller.h"
#include "grid_view.h"
#include "refbooks_constants.h"
#include "refbooks_ui_register.h"
#include "sprstd_currency_kurs.h"
#include "sprstd_pd_currency.h"
#include "sys_helpers.h"
#include "sys_tree.h"
#include "ui_service.h"
#include <QApplication>
#include <QPushButton>
#include <QDir>
#include <QTest>

namespace {

// The tests here open the exchange rate windows on a freshly filled database and check what they
// show, what they hand to a chooser and what they save. SetUp stores two currencies, one rate
// type, four rates in March 2024 and the two task-tree nodes, then sets the work date to 12 March.
// The list window is opened through its tree node by fromTree(), while the history window is built
// directly with the parameters that the list passes on. ScriptedUi stands in for the user,
// supplying answers and recording chooser calls and messages.
TDateTime march(int d) { return dt::encodeDate(2024, 3, d); }

class RateWindows : public testfx::BooksTest
{
protected:
    static void SetUpTestSuite()
    {
        makeDatabase({&TpdCurrency::staticMetaObject, &TpdKursType::staticMetaObject,
                      &TpdCurrencyKurs::staticMetaObject, &TpdTree::staticMetaObject});
        registerFormsModule();
        registerFormsUiModule();
        registerRefbooksUiModule();
    }

    void SetUp() override
    {
        BooksTest::SetUp();
        wipe({"currency_kurs", "kurs_types", "currency"});
        // Only the two nodes used here are removed, so that SetUp can add them again without
        // duplicates; the rest of the tree is left alone.
        exec(QStringLiteral("delete from tree where num in (6010, 6024)"));
        usd = currency("USD", 1);
        eur = currency("EUR", 10);
        {
            // A code far from any identifier: code and identifier cannot be mistaken.
            TpdKursType t(session);
            t.SetName(QStringLiteral("Нацбанк"));
            t.SetKod(77);
            t.Save();
            type = t.GetID();
        }
        ASSERT_NE(type, 77);
        // Two dollar rates lie before the work date and one after it, so the rate in force (2.6)
        // differs from both the oldest and the newest. The rate type must already be saved, since
        // rate() refers to it by its code.
        rate(usd, march(1), 2.5);
        rate(usd, march(10), 2.6);
        rate(eur, march(5), 30);
        rate(usd, march(20), 2.9);
        for (const auto &[num, form] : {std::pair{6024, "TFormCurrencyKurs"}, std::pair{6010, "TFormCurrencyDetails"}}) {
            TpdTree t(session);
            t.SetParentID(-1);
            t.SetNum(num);
            t.SetName(QStringLiteral("Курсы валют"));
            t.SetForm(QString::fromLatin1(form));
            t.Save();
        }
        ASSERT_TRUE(SetDateWork(march(12)));
        ASSERT_TRUE(SetWorkPeriod(march(1), march(31)));
        session->Commit();
        login();
    }

    TObjectID currency(const QString &kod, int koef)
    {
        TpdCurrency c(session);
        c.SetKod(kod);
        c.SetName(kod);
        c.SetKoef(koef);
        c.Save();
        return c.GetID();
    }
    // Koef is stored as 1 even for the euro, whose currency has 10. The history test relies on
    // this difference to tell where a new row takes its value from.
    void rate(TObjectID cur, TDateTime dat, double kurs)
    {
        TpdCurrencyKurs r(session);
        r.SetCurrencyID(cur);
        r.SetKursTypeKod(77);
        r.SetDat(dat);
        r.SetKurs(kurs);
        r.SetKoef(1);
        r.Save();
    }
    template <class W> std::unique_ptr<W> fromTree(int num)
    {
        // The tree is loaded here, after SetUp has added the nodes; otherwise FindTreeNode could
        // miss them.
        LoadTaskTree();
        TpdTree *node = FindTreeNode(num);
        EXPECT_TRUE(node);
        if (!node)
            return nullptr;
        // The window has no parent, so the pointer owns it. Ownership moves to the typed pointer
        // only if the cast succeeds; a window of another class is destroyed with "made" and the
        // caller gets null.
        std::unique_ptr<QObject> made(GetTreeNodeFormClass(node)->CreateMDI(nullptr, node, QString()));
        std::unique_ptr<W> w(qobject_cast<W *>(made.get()));
        if (w)
            made.release();
        EXPECT_TRUE(w) << "the node opens its window";
        if (w) {
            w->resize(700, 300);
            w->show();
            QApplication::processEvents();
        }
        return w;
    }
    // The save command delivered by the event loop: a refusal reaches the program's handler, as a user's would.
    static void saveThroughEventLoop(TFormBaseCxGrid &w)
    {
        // The queued call only posts the command; processEvents() then runs it, so the save has
        // been attempted by the time the caller checks the result.
        QMetaObject::invokeMethod(w.aSave, &QAction::trigger, Qt::QueuedConnection);
        QApplication::processEvents();
    }
    static QVariant shown(TFormBaseCxGrid *w, int row, const char *field)
    {
        return w->FDataset->FieldValue(row, w->FDataset->FieldByName(QString::fromLatin1(field)));
    }

    // Identifiers of the rows that SetUp creates anew for each test; "type" is the rate type's
    // identifier, not its code 77.
    TObjectID usd = 0, eur = 0, type = 0;
};

TEST_F(RateWindows, RateListShowsTheRatesInForceOnTheWorkDateAndOpensAHistoryByCode)
{
    ScriptedUi ui;
    auto w = fromTree<TFormCurrencyKurs>(6024);
    ASSERT_TRUE(w);
    GridDataController *c = w->Grid->controller();
    // Four rates are stored but two rows are shown: one for each currency.
    ASSERT_EQ(c->dataRowCount(), 2);
    // The row is looked up by currency code, so the test does not depend on the sort order.
    const int row = c->findSourceRow(QStringLiteral("CurrencyKod"), QStringLiteral("USD"), false, false);
    ASSERT_GE(row, 0);
    EXPECT_DOUBLE_EQ(shown(w.get(), row, "Kurs").toDouble(), 2.6) << "the rate of 10.03, not of 20.03";
    EXPECT_EQ(shown(w.get(), row, "KursType.Name").toString(), QStringLiteral("Нацбанк"));
    for (QAction *a : {w->aEdit, w->aCopy, w->aDelete})
        EXPECT_FALSE(a->isVisible());
    // Saving a picture does not create its folder, so the folder is made first.
    QDir().mkpath(QStringLiteral("looks"));
    EXPECT_TRUE(w->grab().save(QStringLiteral("looks/currency_kurs_list.png")));

    // The history opens for the current row, so the dollar row is made current before the action.
    // The empty choice answers the chooser without picking anything.
    c->locateSourceRow(row);
    ui.choices = {QVariant()};
    w->aForm->trigger();
    ASSERT_EQ(ui.chooserCalls.size(), 1);
    EXPECT_EQ(ui.chooserCalls[0].form, QStringLiteral("TFormCurrencyDetails"));
    EXPECT_EQ(ui.chooserCalls[0].listMode, 1);
    // The mode value holds the currency's identifier followed by the rate type's code, in that
    // order. SetUp makes sure that the type's identifier is not 77, so passing the identifier by
    // mistake would fail here.
    EXPECT_EQ(ui.chooserCalls[0].modeValue.toList(), (QVariantList{QVariant::fromValue<qint64>(usd), 77}));
}

// Without a work date every currency shows its newest rate.
TEST_F(RateWindows, RateListWithoutAWorkDateShowsTheNewestRates)
{
    ScriptedUi ui;
    // Zero clears the work date set in SetUp; this has to happen before the window is opened and
    // reads its rates.
    ASSERT_TRUE(SetDateWork(0));
    session->Commit();
    auto w = fromTree<TFormCurrencyKurs>(6024);
    ASSERT_TRUE(w);
    GridDataController *c = w->Grid->controller();
    ASSERT_EQ(c->dataRowCount(), 2);
    const int row = c->findSourceRow(QStringLiteral("CurrencyKod"), QStringLiteral("USD"), false, false);
    ASSERT_GE(row, 0);
    EXPECT_DOUBLE_EQ(shown(w.get(), row, "Kurs").toDouble(), 2.9) << "the rate of 20.03";
    EXPECT_EQ(shown(w.get(), row, "Dat").toDate(), QDate(2024, 3, 20));
}

TEST_F(RateWindows, HistoryAddsTheNextDateOfTheRateTypeAndRefusesASecondRateOnADate)
{
    ScriptedUi ui;
    TParamsCxGrid params;
    params.Session = session;
    params.ListMode = 1;
    // The same pair as the rate list passes: currency identifier, then rate type code.
    params.ModeValue = QVariantList{QVariant::fromValue<qint64>(eur), 77};
    TFormCurrencyDetails w(nullptr, QStringLiteral("DEF"));
    w.SetParams(&params);
    w.resize(600, 300);
    w.show();
    QApplication::processEvents();
    ASSERT_EQ(w.Grid->controller()->dataRowCount(), 1);
    // As a chooser it only closes with OK: the rate list then always reads the changes.
    EXPECT_TRUE(w.btnOk->isVisible());
    EXPECT_FALSE(w.btnCancel->isVisible());

    w.aInsert->trigger();
    ASSERT_TRUE(w.FDataset->Editing());
    auto *r = qobject_cast<TpdCurrencyKurs *>(w.FDataset->CurrentObject());
    ASSERT_TRUE(r);
    // The euro's only rate is of 5 March, so the next date is 6 March. The dollar's rate of 20
    // March does not count, or the result would be 21 March.
    EXPECT_EQ(r->Dat(), march(6)) << "the day after the rate type's last rate";
    // The window was given the code 77, but the new row carries the identifier that belongs to it.
    EXPECT_EQ(r->KursTypeID(), type);
    // 10 comes from the currency; the euro's earlier rate was stored with 1.
    EXPECT_EQ(r->Koef(), 10);
    r->SetKurs(31);
    w.aSave->trigger();
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from currency_kurs where currency_id = %1").arg(eur)).toInt(), 2);

    // A second rate on the same date stays in edit with the refusal.
    w.aInsert->trigger();
    // The pointer is fetched again because the current object is now the newly inserted row, not
    // the one just saved.
    r = qobject_cast<TpdCurrencyKurs *>(w.FDataset->CurrentObject());
    ASSERT_TRUE(r);
    // 5 March already has the euro rate from SetUp, so this replaces the proposed date with one
    // that is taken.
    r->SetDat(march(5));
    r->SetKurs(32);
    // Earlier messages are dropped so that the check sees only those of this save.
    ui.clear();
    saveThroughEventLoop(w);
    EXPECT_TRUE(ui.messages().contains(QStringLiteral("На эту дату найден курс"))) << ui.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(w.FDataset->Editing());
    // Still 2: the rate from SetUp and the one of 6 March, without the refused row.
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from currency_kurs where currency_id = %1").arg(eur)).toInt(), 2);
}

} // namespace
