#pragma once
// The finance report windows' suites: the modules and the shipped store, an
// administrator, the own organisation's parameters the templates read, the
// windows' task-tree nodes, and the user's moves on a report window (a page
// tab clicked, a date typed) with the printed form read back as text.
#include "books_ui_fixture.h"
#include "fin_alloc_fixture.h"
#include "fin_test_chooser.h"
#include "finance_ui_register.h"
#include "form_services_ui.h"
#include "forms_register.h"
#include "frx_report.h"
#include "grid_editors.h"
#include "mapper_tables.h"
#include "refbooks_ui_register.h"
#include "reports_register.h"
#include "reports_ui_register.h"
#include "shipped_store.h"
#include "sprstd_pd_org.h"
#include <QApplication>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <initializer_list>
#include <utility>

namespace finrepfx {

class ReportWindowsTest : public finfx::AllocTest
{
protected:
    // Each of Nodes opens its window; each of ChooserBooks is answered by
    // the test chooser (the scripted answers stand for the user's choice).
    static void SetUpReportWindows(std::initializer_list<std::pair<int, const char *>> Nodes,
                                   std::initializer_list<int> ChooserBooks = {})
    {
        FinanceTest::SetUpTestSuite();
        registerFormsModule();
        registerFormsUiModule();
        registerRefbooksUiModule();
        registerReportsModule();
        registerReportsUiModule();
        registerFinanceUiModule();
        if (!FindFormClass(QStringLiteral("TFormFinTestChooser")))
            RegisterFormClass(TFormClassOf<TFormFinTestChooser>(), QString());
        std::unique_ptr<TSDSession> s(open());
        testfx::addAdministrator(s.get());
        testfx::createMapperTables(s.get(), {&TpdOrgParams::staticMetaObject, &TpdOrgParamsValues::staticMetaObject}, false);
        s->Commit();
        s->Disconnect();
        for (const auto &[num, form] : Nodes)
            claimBookNode(num, QString::fromUtf8(form));
        for (int book : ChooserBooks)
            claimBookNode(book, QStringLiteral("TFormFinTestChooser"));
        VeltraStore().Clear();
        testfx::loadShippedStore(QStringLiteral(VELTRA_RESOURCES_DIR));
    }
    void SetUp() override
    {
        AllocTest::SetUp();
        login(QStringLiteral("Chief"));
        LoadTaskTree();
        ASSERT_TRUE(m_forms.isValid());
        ASSERT_TRUE(SetFormFolder(m_forms.path()));
    }
    static void clickTab(QTabWidget *Pages, int Index)
    {
        QTabBar *bar = Pages->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(Index).center());
        QApplication::processEvents();
    }
    static void type(GridDateEdit *E, const char *Text)
    {
        E->lineEdit()->clear();
        QTest::keyClicks(E->lineEdit(), QString::fromUtf8(Text));
    }
    static QString printedText(const TfrxPreparedReport &Prepared)
    {
        QStringList t;
        for (const TfrxPreparedPage &p : Prepared.pages)
            t << p.texts();
        return t.join(QLatin1Char('\n'));
    }
    QTemporaryDir m_forms;
};

} // namespace finrepfx
