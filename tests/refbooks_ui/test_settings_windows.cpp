// The common and the user settings windows on a real database, opened from
// their task-tree nodes and driven by keys and clicks: who may change the
// common settings, which optimizer modes exist, the closing-date rule that
// both windows share, and the checks of the work period.
#include "books_ui_fixture.h"
#include "form_registry.h"
#include "fw_main_session.h"
#include "refbooks_ui_register.h"
#include "sprstd_constants_bso.h"
#include "sprstd_constants_global.h"
#include "sprstd_pd_currency.h"
#include "sprstd_pd_employes.h"
#include "sprstd_pd_kurs_type.h"
#include "sprstd_pd_org.h"
#include "sys_login.h"
#include "sys_rights.h"
#include "sys_tree.h"
#include "ui_service.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

class SettingsWindows : public testfx::BooksTest
{
protected:
    static void SetUpTestSuite()
    {
        makeDatabase({&TpdCurrency::staticMetaObject, &TpdFormBaseNsi::staticMetaObject, &TpdCountry::staticMetaObject,
                      &TpdCity::staticMetaObject, &TpdOrg::staticMetaObject, &TpdPdr::staticMetaObject,
                      &TpdPost::staticMetaObject, &TpdPeople::staticMetaObject, &TpdEmployes::staticMetaObject,
                      &TpdKursType::staticMetaObject});
        registerRefbooksUiModule();
        // An administrator through the group, beside the plain users Ann and Bob.
        std::unique_ptr<TSDSession> s(BooksTest::open());
        testfx::addAdministrator(s.get());
        testfx::addNode(s.get(), 6050, QStringLiteral("TFormConstantsBso"));
        testfx::addNode(s.get(), 6051, QStringLiteral("TFormConstantsGlobal"));
        s->Commit();
        s->Disconnect();
    }

    void SetUp() override
    {
        BooksTest::SetUp();
        exec(QStringLiteral("delete from constants where kod in ('DATE_CLOSE', 'DATE_WORK', 'DATE_WPERIOD_BEGIN', "
                            "'DATE_WPERIOD_END', 'MAX_MDIWINDOWS', 'INC_OBJECT_ID', 'OPTIMIZER_MODE', 'BASE_CURRENCY', "
                            "'REPORTS_FOLDER', 'USE_SEPARETE_ID', 'ORG_TREE', 'FORM_FOLDER', 'DEFAULT_FONT')"));
        wipe({"org", "currency"});
        ClearConstantsCache();
    }

    void loginAs(const QString &Name)
    {
        login(Name);
        LoadTaskTree();
    }

    // The window of the node with Num, as the task tree opens it, shown.
    template <class W> static std::unique_ptr<W> openNode(int Num) { return testfx::openNode<W>(Num); }

    // The stored common or own row of a constant, as another session reads it.
    static QString stored(const QString &Code)
    {
        return valueOf(QStringLiteral("select max(fvalue) from constants where kod = '") + Code + QLatin1Char('\'')).toString();
    }

    static void retype(QLineEdit *Edit, const QString &Text)
    {
        Edit->setFocus();
        QTest::keyClick(Edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(Edit, Qt::Key_Backspace);
        QTest::keyClicks(Edit, Text);
    }

    static void setDateWork(const QString &Date) { SetDateWork(dateOf(Date)); MainSession()->Commit(); }
    static TDateTime dateOf(const QString &Text)
    {
        TDateTime d = 0;
        dt::tryStrToDate(Text, d);
        return d;
    }
};

// An administrator's values reach the constants: numbers that are no numbers
// become 10, Delete empties a reference, the optimizer mode comes from the
// list of the modes the server knows, and the identifier type is chosen,
// never typed (an empty one saves as the standard type).
TEST_F(SettingsWindows, AdministratorSavesTheCommonSettings)
{
    loginAs(QStringLiteral("Chief"));
    auto *usd = new TpdCurrency(session);
    usd->SetKod(QStringLiteral("USD"));
    usd->SetName(QStringLiteral("Доллар США"));
    usd->Save();
    SetBaseCurrencyID(usd->GetID());
    setDateWork(QStringLiteral("10.03.2024"));

    auto w = openNode<TFormConstantsGlobal>(6051);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Общие настройки"));
    EXPECT_EQ(w->edpBaseCurrency->Edit->text(), QStringLiteral("USD - Доллар США"));
    EXPECT_EQ(w->edMaxWindow->text(), QStringLiteral("10")) << "empty limit shows 10";
    EXPECT_FALSE(w->BtnSave->isEnabled());
    EXPECT_FALSE(w->cbTypeID->isEditable());
    EXPECT_FALSE(w->cbOptimizerMode->isEditable());
    QStringList modes;
    for (int i = 0; i < w->cbOptimizerMode->count(); ++i)
        modes << w->cbOptimizerMode->itemText(i);
    EXPECT_EQ(modes, (QStringList{"", "RULE", "ALL_ROWS", "FIRST_ROWS", "CHOOSE"}));

    retype(w->edMaxWindow, QStringLiteral("abc"));
    retype(w->edIncObjectID, QStringLiteral("x5"));
    EXPECT_TRUE(w->BtnSave->isEnabled());
    w->edpBaseCurrency->Edit->setFocus();
    QTest::keyClick(w->edpBaseCurrency->Edit, Qt::Key_Delete);
    EXPECT_EQ(w->edpBaseCurrency->Edit->text(), QString());
    w->cbOptimizerMode->setFocus();
    QTest::keyClick(w->cbOptimizerMode, Qt::Key_Down);
    QTest::mouseClick(w->BtnSave, Qt::LeftButton);

    EXPECT_FALSE(w->BtnSave->isEnabled());
    EXPECT_EQ(stored(QStringLiteral("MAX_MDIWINDOWS")), QStringLiteral("10"));
    EXPECT_EQ(stored(QStringLiteral("INC_OBJECT_ID")), QStringLiteral("10"));
    EXPECT_EQ(GetBaseCurrencyID(), 0);
    EXPECT_EQ(stored(QStringLiteral("OPTIMIZER_MODE")), QStringLiteral("RULE"));
    EXPECT_EQ(stored(QStringLiteral("USE_SEPARETE_ID")), QStringLiteral("0"));
    w->close();
}

// Another identifier type takes identifiers from other counters: saving it
// first moves those counters above every identifier the database holds, so
// the next record saved gets a new identifier in either direction.
TEST_F(SettingsWindows, ChangingTheIdentifierTypeMovesItsCountersAboveExistingIdentifiers)
{
    loginAs(QStringLiteral("Chief"));
    setDateWork(QStringLiteral("10.03.2024"));
    exec(QStringLiteral("insert into org (org_id, name) values (9000000, 'Высокий')"));
    session->Commit();
    auto saveType = [this](Qt::Key Key) {
        auto w = openNode<TFormConstantsGlobal>(6051);
        w->cbTypeID->setFocus();
        QTest::keyClick(w->cbTypeID, Key);
        QTest::mouseClick(w->BtnSave, Qt::LeftButton);
        w->close();
    };
    saveType(Qt::Key_Down);
    EXPECT_EQ(stored(QStringLiteral("USE_SEPARETE_ID")), QStringLiteral("1"));
    TpdOrg separate(session);
    separate.SetName(QStringLiteral("Раздельная"));
    separate.Save();
    session->Commit();
    EXPECT_GT(separate.GetID(), 9000000);

    // Back to the shared counter, which the identifiers of one table overtook.
    exec(QStringLiteral("insert into org (org_id, name) values (19000000, 'Выше')"));
    session->Commit();
    saveType(Qt::Key_Up);
    EXPECT_EQ(stored(QStringLiteral("USE_SEPARETE_ID")), QStringLiteral("0"));
    EXPECT_GE(valueOf(QStringLiteral("select fvalue from sequences where name = 'OBJECTID'")).toLongLong(), 19000000);
}

// "Автоматические" takes identifiers from each table's generator: saving that
// type raises a generator lying below the identifiers that exist.
TEST_F(SettingsWindows, AutomaticIdentifiersStartAboveExistingIdentifiers)
{
    loginAs(QStringLiteral("Chief"));
    setDateWork(QStringLiteral("10.03.2024"));
    exec(QStringLiteral("recreate sequence S_ORG"));
    session->Commit();
    exec(QStringLiteral("insert into org (org_id, name) values (9000000, 'Высокий')"));
    session->Commit();
    auto w = openNode<TFormConstantsGlobal>(6051);
    w->cbTypeID->setFocus();
    QTest::keyClick(w->cbTypeID, Qt::Key_Down);
    QTest::keyClick(w->cbTypeID, Qt::Key_Down);
    EXPECT_EQ(w->cbTypeID->currentText(), QStringLiteral("Автоматические"));
    QTest::mouseClick(w->BtnSave, Qt::LeftButton);
    w->close();
    EXPECT_EQ(stored(QStringLiteral("USE_SEPARETE_ID")), QStringLiteral("2"));
    TpdOrg automatic(session);
    automatic.SetName(QStringLiteral("Автоматическая"));
    automatic.Save();
    session->Commit();
    EXPECT_GT(automatic.GetID(), 9000000);
}

// One rule for both windows: a closing date after the work date is refused
// and nothing is written; the work date itself or no closing date is saved.
TEST_F(SettingsWindows, ClosingDateAfterTheWorkDateIsRefused)
{
    loginAs(QStringLiteral("Chief"));
    setDateWork(QStringLiteral("10.03.2024"));
    const QString refusal = QStringLiteral("Дата закрытия операций в базе не может быть больше рабочей даты!");
    const struct
    {
        const char *typed, *stored, *message;
    } cases[] = {
        {"11.03.2024", "", "refused"},
        {"10.03.2024", "10.03.2024", ""},
        {"", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        SetDateClose(0);
        SetReportsFolder(QString());
        MainSession()->Commit();
        ScriptedUi ui;
        auto w = openNode<TFormConstantsGlobal>(6051);
        retype(w->edpDateClose, QString::fromUtf8(c.typed));
        retype(w->edpReportsFolder, QStringLiteral("/srv/reports/"));
        QTest::mouseClick(w->BtnSave, Qt::LeftButton);
        const bool refused = *c.message != 0;
        EXPECT_EQ(ui.messages(), refused ? QStringList{refusal} : QStringList());
        EXPECT_EQ(stored(QStringLiteral("DATE_CLOSE")), QString::fromUtf8(c.stored));
        EXPECT_EQ(stored(QStringLiteral("REPORTS_FOLDER")), refused ? QString() : QStringLiteral("/srv/reports/"));
        EXPECT_EQ(w->BtnSave->isEnabled(), refused) << "a refused save keeps the changes to be saved";
        ui.answers.push_back(UiButton::No);
        w->close();
    }

    // The user settings refuse by the same rule.
    SetDateClose(dateOf(QStringLiteral("15.03.2024")));
    MainSession()->Commit();
    ScriptedUi ui;
    auto u = openNode<TFormConstantsBso>(6050);
    retype(u->edpDateWork, QStringLiteral("12.03.2024"));
    QTest::mouseClick(u->BtnSave, Qt::LeftButton);
    EXPECT_EQ(ui.messages(), QStringList{refusal});
    EXPECT_EQ(stored(QStringLiteral("DATE_WORK")), QStringLiteral("10.03.2024"));
    retype(u->edpDateWork, QStringLiteral("15.03.2024"));
    QTest::mouseClick(u->BtnSave, Qt::LeftButton);
    EXPECT_EQ(stored(QStringLiteral("DATE_WORK")), QStringLiteral("15.03.2024"));
    u->close();
}

// The common settings steer every user (where report scripts come from, how
// identifiers are made, the optimizer): a user outside ADMINISTRATORS sees
// them read-only and cannot save them, even by calling the save.
TEST_F(SettingsWindows, CommonSettingsAreReadOnlyForOtherUsers)
{
    loginAs(QStringLiteral("Ann"));
    SetReportsFolder(QStringLiteral("/srv/reports/"));
    MainSession()->Commit();
    auto w = openNode<TFormConstantsGlobal>(6051);
    for (QLineEdit *e : {w->edpDateClose, w->edMaxWindow, w->edpReportsFolder, w->edpReportsList,
                         w->edpReportsFolderSave, w->edIncObjectID})
        EXPECT_TRUE(e->isReadOnly()) << e->objectName().toStdString();
    for (QWidget *c : std::initializer_list<QWidget *>{w->cbOpenForms, w->cbTypeID, w->cbOptimizerMode, w->edpOrg->Button})
        EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();
    QTest::keyClicks(w->edpReportsFolder, QStringLiteral("evil/"));
    w->edpOrg->Edit->setFocus();
    QTest::keyClick(w->edpOrg->Edit, Qt::Key_Delete);
    EXPECT_EQ(w->edpReportsFolder->text(), QStringLiteral("/srv/reports/"));
    EXPECT_FALSE(w->BtnSave->isEnabled());

    w->edpReportsFolder->setText(QStringLiteral("/tmp/evil/"));
    EXPECT_EQ(errorOf([&] { w->BtnSaveClick(); }),
              QStringLiteral("Общие настройки может изменять только администратор."));
    EXPECT_EQ(stored(QStringLiteral("REPORTS_FOLDER")), QStringLiteral("/srv/reports/"));
    w->close();
}

// The user's work period: the start may not lie after the end, the work
// date must lie inside the period (one-sided when only one end is set), and
// a period without dates takes any work date.
TEST_F(SettingsWindows, UserSettingsCheckTheWorkPeriod)
{
    loginAs(QStringLiteral("Bob"));
    setDateWork(QStringLiteral("10.03.2024"));
    const QString order = QStringLiteral("Начальная дата периода не может быть больше конечной");
    const QString inside = QStringLiteral("Рабочая дата должна попадать в рабочий период");
    const struct
    {
        const char *begin, *end, *work;
        QString message;
    } cases[] = {
        {"20.03.2024", "01.03.2024", "10.03.2024", order},
        {"01.03.2024", "31.03.2024", "01.04.2024", inside},
        {"", "31.03.2024", "01.04.2024", inside},
        {"05.03.2024", "", "01.03.2024", inside},
        {"05.03.2024", "", "01.05.2024", QString()},
        {"", "", "01.01.2030", QString()},
        {"01.03.2024", "31.03.2024", "31.03.2024", QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.begin) + "-" + c.end + " " + c.work);
        ScriptedUi ui;
        auto w = openNode<TFormConstantsBso>(6050);
        const QString before = stored(QStringLiteral("DATE_WORK"));
        retype(w->edpWPeriodBegin, QString::fromUtf8(c.begin));
        retype(w->edpWPeriodEnd, QString::fromUtf8(c.end));
        retype(w->edpDateWork, QString::fromUtf8(c.work));
        QTest::mouseClick(w->BtnSave, Qt::LeftButton);
        EXPECT_EQ(ui.messages(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
        EXPECT_EQ(stored(QStringLiteral("DATE_WORK")), c.message.isEmpty() ? QString::fromUtf8(c.work) : before);
        if (c.message.isEmpty()) {
            EXPECT_EQ(stored(QStringLiteral("DATE_WPERIOD_BEGIN")), QString::fromUtf8(c.begin));
        }
        ui.answers.push_back(UiButton::No);
        w->close();
    }
}

// What a user sees in the two windows.
TEST_F(SettingsWindows, LooksAsAUserSeesIt)
{
    loginAs(QStringLiteral("Chief"));
    setDateWork(QStringLiteral("10.03.2024"));
    SetReportsFolder(QStringLiteral("/srv/veltra/reports/"));
    MainSession()->Commit();
    QDir().mkpath(QStringLiteral("looks"));
    auto w = openNode<TFormConstantsGlobal>(6051);
    EXPECT_TRUE(w->grab().toImage().save(QStringLiteral("looks/general_settings.png")));
    w->close();
    auto u = openNode<TFormConstantsBso>(6050);
    EXPECT_TRUE(u->grab().toImage().save(QStringLiteral("looks/user_settings.png")));
    u->close();
}

} // namespace
