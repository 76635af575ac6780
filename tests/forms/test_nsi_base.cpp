// The reference-book list windows of both grid families over a real book
// (countries) on Firebird: hidden deleted and linked records, codes made from
// identifiers, the refusals by record state and the merge program.
#include "form_base_cxgrid.h"
#include "form_base_nsi.h"
#include "form_registry.h"
#include "sys_tree.h"
#include "forms_fixture.h"
#include "codepage.h"
#include "fw_bin.h"
#include "fw_main_session.h"
#include "fw_pd_list_dataset.h"
#include "fw_sd_session.h"
#include "grid_data_controller.h"
#include "grid_view.h"
#include "program_folder.h"
#include "sprstd_pd_country.h"
#include "sprstd_pd_currency.h"
#include "sys_condition.h"
#include "sys_export.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

template <class Base> class TCountryBook : public Base
{
public:
    TCountryBook(QWidget *AOwner, const QString &Section) : Base(AOwner, Section)
    {
        for (const char *field : {"Kod", "Name", "LinkID"}) {
            GridColumn c;
            c.name = c.fieldName = QString::fromLatin1(field);
            c.caption = c.name;
            this->Grid->columns()->addColumn(c);
        }
    }
};

class TFormTCountryCx : public TCountryBook<TFormBaseCxGridNSI>
{
    Q_OBJECT
    VELTRA_FORM(TFormTCountryCx)
public:
    TFormTCountryCx(QWidget *AOwner, const QString &Section) : TCountryBook(AOwner, Section) {}
    static const QMetaObject *GetPDClass() { return &TpdCountry::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdCountryList::staticMetaObject; }
};

class TFormTCountryDB : public TCountryBook<TFormBaseNSI>
{
    Q_OBJECT
    VELTRA_FORM(TFormTCountryDB)
public:
    TFormTCountryDB(QWidget *AOwner, const QString &Section) : TCountryBook(AOwner, Section) {}
    static const QMetaObject *GetPDClass() { return &TpdCountry::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdCountryList::staticMetaObject; }
};

// The record states book as a user answers it.
class TFormTStateChooser : public TFormBaseCxGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormTStateChooser)
public:
    TFormTStateChooser(QWidget *AOwner, const QString &Section) : TFormBaseCxGrid(AOwner, Section) {}
    static bool ShowChooser(TChooseRequest &Request)
    {
        Modes << Request.ListMode;
        Request.Value = Answer;
        return true;
    }
    static inline QList<int> Modes;
    static inline QVariant Answer;
};

class NsiBaseTest : public FormsTest
{
protected:
    static void SetUpTestSuite()
    {
        FormsTest::SetUpTestSuite();
        // The tables a country refers to come first.
        formsfx::makeTables({&TpdFormBaseNsi::staticMetaObject, &TpdCurrency::staticMetaObject});
        formsfx::makeTables({&TpdCountry::staticMetaObject, &TpdSysExportFrom::staticMetaObject});
    }
    void TearDown() override
    {
        VeltraStore().Clear();
        SetUseVeltraStore(m_usedStore);
        FormsTest::TearDown();
    }
    void SetUp() override
    {
        FormsTest::SetUp();
        std::unique_ptr<TSDSession> s(formsfx::connect());
        QSqlQuery q(s->DataConnection());
        q.exec(QStringLiteral("update country set link_id = null"));
        q.exec(QStringLiteral("delete from country"));
        q.exec(QStringLiteral("delete from flow_condition where name starting with 'nsi '"));
        s->Commit();
        // Deleting a reference-book record first asks whether it came by import.
        QFile script(QStringLiteral(VELTRA_RESOURCES_DIR "/stores/veltra/SQL/SYS_EXPORT_FROM/CheckIsImported.sql"));
        ASSERT_TRUE(script.open(QIODevice::ReadOnly));
        m_usedStore = UseVeltraStore();
        VeltraStore().AddEntry(QStringLiteral("SQL\\SYS_EXPORT_FROM\\CheckIsImported.sql"), script.readAll());
        SetUseVeltraStore(true);
    }
    bool m_usedStore = false;

    // A state of reference books; the fields are set by Set.
    static TObjectID addState(const QString &Name, const std::function<void(TpdCondition *)> &Set)
    {
        TpdCondition c(MainSession());
        c.SetName(QStringLiteral("nsi ") + Name);
        c.TypeObject()->SetValueIndex(TpdCondition::toRefBook);
        Set(&c);
        c.Save();
        MainSession()->Commit();
        return c.GetID();
    }
    static TObjectID addCountry(const QString &Name, TObjectID State = 0, TObjectID Link = 0)
    {
        TpdCountry c(MainSession());
        c.SetName(Name);
        c.SetKod(Name);
        c.SetConditionID(State);
        c.SetLinkID(Link);
        c.Save();
        MainSession()->Commit();
        return c.GetID();
    }
    template <class W> static std::unique_ptr<W> open(TParamsDBGrid &Params)
    {
        auto w = std::make_unique<W>(nullptr, QStringLiteral("DEF"));
        w->SetParams(&Params);
        w->resize(600, 300);
        w->show();
        QApplication::processEvents();
        return w;
    }
    static QStringList names(TFormBaseCxGrid *W)
    {
        GridDataController *c = W->Grid->controller();
        const int col = W->Grid->columns()->indexOf(QStringLiteral("Name"));
        QStringList r;
        for (int p = 0; p < c->dataRowCount(); ++p)
            r << c->sourceDisplayText(c->sourceRowAt(p), col);
        r.sort();
        return r;
    }
    static bool locate(TFormBaseCxGrid *W, const QString &Name)
    {
        GridDataController *c = W->Grid->controller();
        const int row = c->findSourceRow(QStringLiteral("Name"), Name, false, false);
        if (row < 0)
            return false;
        c->locateSourceRow(row);
        return true;
    }
    static QStringList balloons(const ScriptedUi &Ui)
    {
        QStringList r;
        for (const auto &rec : Ui.records)
            if (rec.what == QStringLiteral("balloon"))
                r << rec.caption + QStringLiteral(": ") + rec.text;
        return r;
    }
    static QString stored(const QString &Sql)
    {
        std::unique_ptr<TSDSession> s(formsfx::connect());
        QSqlQuery q(s->DataConnection());
        q.exec(Sql);
        return q.next() ? q.value(0).toString() : QStringLiteral("<none>");
    }
};

TEST_F(NsiBaseTest, DeletedAndLinkedRecordsAreHiddenUnlessAsked)
{
    const TObjectID deleted = addState(QStringLiteral("deleted"), [](TpdCondition *c) {
        c->TypeCondition()->SetValueIndex(TpdCondition::tcDeleted);
    });
    const TObjectID plain = addCountry(QStringLiteral("Plain"));
    addCountry(QStringLiteral("Gone"), deleted);
    addCountry(QStringLiteral("Merged"), 0, plain);

    const QString states = QStringLiteral("(condition_id is null  or condition_id in (select flow_condition_id ID from "
                                          "flow_condition where type_object = 2 and type_condition<>1))");
    const struct
    {
        const char *user;
        bool newer, showAll;
        QString filter;
        QStringList listed;
    } cases[] = {
        {"Ann", true, false, states + QStringLiteral(" and link_id is null"), {QStringLiteral("Plain")}},
        {"Ann", true, true, QStringLiteral("link_id is null"), {QStringLiteral("Gone"), QStringLiteral("Plain")}},
        {"Boss", true, false, states, {QStringLiteral("Merged"), QStringLiteral("Plain")}},
        // The older family shows linked records to everyone.
        {"Ann", false, false, states, {QStringLiteral("Merged"), QStringLiteral("Plain")}},
    };
    for (const auto &c : cases) {
        formsfx::login(QString::fromLatin1(c.user));
        TParamsDBGrid params;
        std::unique_ptr<TFormBaseCxGrid> w;
        TNsiListRules *rules;
        if (c.newer) {
            auto cx = open<TFormTCountryCx>(params);
            rules = cx->Rules;
            w = std::move(cx);
        } else {
            auto db = open<TFormTCountryDB>(params);
            rules = db->Rules;
            w = std::move(db);
        }
        if (c.showAll)
            rules->pmShowAllRecords->trigger();
        EXPECT_EQ(w->GetFilterSQL(), c.filter) << c.user << c.newer;
        EXPECT_EQ(names(w.get()), c.listed) << c.user << c.newer << c.showAll;
    }
}

TEST_F(NsiBaseTest, BothFamiliesRefuseWhatTheRecordStateForbids)
{
    const TObjectID noEdit = addState(QStringLiteral("closed"), [](TpdCondition *c) { c->SetIsCanOpen(1); });
    const TObjectID noDelete = addState(QStringLiteral("kept"), [](TpdCondition *c) { c->SetIsCanDel(1); });
    const TObjectID blocked = addState(QStringLiteral("blocked"), [](TpdCondition *c) { c->SetIsBlocked(1); });
    const TObjectID free = addState(QStringLiteral("free"), [](TpdCondition *c) { c->SetIsCanDel(0); });
    addCountry(QStringLiteral("Closed"), noEdit);
    addCountry(QStringLiteral("Kept"), noDelete);
    addCountry(QStringLiteral("Blocked"), blocked);
    addCountry(QStringLiteral("Free"), free);

    const struct
    {
        const char *row, *command;
        QString balloon;
    } cases[] = {
        {"Closed", "edit", QStringLiteral("Редактирование: Редактирование запрещено")},
        {"Blocked", "edit", QStringLiteral("Редактирование: Редактирование запрещено")},
        {"Blocked", "copy", QStringLiteral("Копирование: Копирование запрещено")},
        {"Kept", "delete", QStringLiteral("Удаление: Удаление запрещено")},
    };
    formsfx::login(QStringLiteral("Boss"));
    for (bool newer : {true, false}) {
        TParamsDBGrid params;
        std::unique_ptr<TFormBaseCxGrid> w;
        if (newer)
            w = open<TFormTCountryCx>(params);
        else
            w = open<TFormTCountryDB>(params);
        for (const auto &c : cases) {
            ScriptedUi ui;
            ui.answers = {UiButton::Yes};
            ASSERT_TRUE(locate(w.get(), QString::fromLatin1(c.row)));
            QAction *a = QByteArray(c.command) == "edit" ? w->aEdit : QByteArray(c.command) == "copy" ? w->aCopy : w->aDelete;
            a->trigger();
            EXPECT_EQ(balloons(ui), QStringList{c.balloon}) << newer << c.row << c.command;
            EXPECT_FALSE(w->FDataset->Editing()) << newer << c.row << c.command;
            EXPECT_EQ(stored(QStringLiteral("select count(*) from country")), QStringLiteral("4"));
        }
        // A state that allows deleting lets the record go.
        ScriptedUi ui;
        ui.answers = {UiButton::Yes};
        ASSERT_TRUE(locate(w.get(), QStringLiteral("Free")));
        w->aDelete->trigger();
        MainSession()->Commit();
        EXPECT_EQ(balloons(ui), QStringList());
        EXPECT_EQ(stored(QStringLiteral("select count(*) from country where name = 'Free'")), QStringLiteral("0")) << newer;
        addCountry(QStringLiteral("Free"), free);
    }
}

TEST_F(NsiBaseTest, ARecordPostedWithoutACodeTakesItsIdentifier)
{
    for (bool newer : {true, false}) {
        TParamsDBGrid params;
        std::unique_ptr<TFormBaseCxGrid> w;
        if (newer)
            w = open<TFormTCountryCx>(params);
        else
            w = open<TFormTCountryDB>(params);
        w->aInsert->trigger();
        ASSERT_TRUE(w->FDataset->Editing());
        w->FDataset->CurrentObject()->setProperty("Name", newer ? QStringLiteral("NewCx") : QStringLiteral("NewDB"));
        w->aSave->trigger();
        MainSession()->Commit();
        const QString name = newer ? QStringLiteral("NewCx") : QStringLiteral("NewDB");
        ASSERT_TRUE(locate(w.get(), name));
        const TObjectID id = w->CurrentObject()->GetID();
        ASSERT_NE(id, 0);
        EXPECT_EQ(stored(QStringLiteral("select kod from country where name = '%1'").arg(name)), QString::number(id))
            << newer;
    }
}

TEST_F(NsiBaseTest, TheMergeProgramGetsTheCredentialsOnlyThroughItsEnvironment)
{
    QTemporaryDir dir;
    const QString program = QDir(dir.path()).filePath(QStringLiteral("ic"));
    QFile f(program);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\necho \"$@\" > \"$(dirname \"$0\")/args.txt\"\n"
            "echo \"merged as $ISC_USER with $ISC_PASSWORD\"\necho \"problem\" >&2\nexit 3\n");
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    formsfx::setConstant(QStringLiteral("LinkerPath"), dir.path());
    addCountry(QStringLiteral("Plain"));

    // Users other than administrators may not start it.
    {
        TParamsDBGrid params;
        auto w = open<TFormTCountryCx>(params);
        EXPECT_EQ(errorOf([&] { w->Rules->pmExecuteLink->trigger(); }),
                  QStringLiteral("Объединение записей доступно только администраторам."));
        EXPECT_FALSE(QFile::exists(QDir(dir.path()).filePath(QStringLiteral("args.txt"))));
    }

    formsfx::login(QStringLiteral("Boss"));
    TSDSession *s = static_cast<TSDSession *>(MainSession());
    s->Params.removeIf([](const QString &p) { return p.startsWith(QStringLiteral("PASSWORD=")); });
    s->Params << QStringLiteral("PASSWORD=s3cret-pw");
    TParamsDBGrid params;
    auto w = open<TFormTCountryDB>(params);
    w->Rules->pmExecuteLink->trigger();
    QFile args(QDir(dir.path()).filePath(QStringLiteral("args.txt")));
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    const QString line = QString::fromUtf8(args.readAll()).trimmed();
    EXPECT_EQ(line, QStringLiteral("-") + s->DatabaseName().toLower() + QStringLiteral(" -TABLES=COUNTRY"));
    EXPECT_FALSE(line.contains(QStringLiteral("s3cret")));
    EXPECT_TRUE(w->Rules->mLinkRes->isVisible());
    EXPECT_TRUE(w->Rules->mLinkRes->toPlainText().contains(QStringLiteral("with s3cret-pw")))
        << w->Rules->mLinkRes->toPlainText().toStdString();
    EXPECT_TRUE(w->Rules->mLinkRes->toPlainText().contains(QStringLiteral("problem"))) << "errors are shown too";

    QFile::remove(program);
    EXPECT_EQ(errorOf([&] { w->Rules->pmExecuteLink->trigger(); }),
              QStringLiteral("Файл %1 не найден!").arg(program));
    formsfx::setConstant(QStringLiteral("LinkerPath"), QString());
}

TEST_F(NsiBaseTest, TheGenericBookFromItsNodeListsAddsEditsAndDeletesEntriesOfItsKind)
{
    registerNsiForms();
    {
        std::unique_ptr<TSDSession> s(formsfx::connect());
        QSqlQuery q(s->DataConnection());
        q.exec(QStringLiteral("delete from base_nsi where table_name in ('TEST_PARTS', 'TEST_OTHER')"));
        s->Commit();
    }
    const auto add = [](const QString &Kind, const QString &Name) {
        TpdFormBaseNsi e(MainSession());
        e.SetTableName(Kind);
        e.SetName(Name);
        e.SetKod(Name);
        e.Save();
        MainSession()->Commit();
    };
    formsfx::login(QStringLiteral("Boss"));
    add(QStringLiteral("TEST_PARTS"), QStringLiteral("Европа"));
    add(QStringLiteral("TEST_OTHER"), QStringLiteral("Чужая"));
    TpdTree *node = formsfx::addNode(QStringLiteral("Части света"), 1000, QStringLiteral("TFormBaseNSI2"),
                                     QStringLiteral("form_base"), 0, QStringLiteral("TEST_PARTS"));
    ASSERT_TRUE(node);
    std::unique_ptr<QObject> made(GetFormClass(QStringLiteral("TFormBaseNSI2"))->CreateMDI(nullptr, node, QString()));
    auto *w = static_cast<TFormBaseNSI2 *>(made.get());
    w->resize(600, 300);
    w->show();
    QApplication::processEvents();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Части света")) << "without a line of its kind, the node's name";
    EXPECT_EQ(names(w), QStringList{QStringLiteral("Европа")}) << "only the entries of the node's kind";

    // Added without a code: it belongs to the kind and takes its identifier as code.
    w->aInsert->trigger();
    ASSERT_TRUE(w->FDataset->Editing());
    w->FDataset->CurrentObject()->setProperty("Name", QStringLiteral("Азия"));
    w->aSave->trigger();
    MainSession()->Commit();
    EXPECT_EQ(stored(QStringLiteral("select table_name from base_nsi where name = 'Азия'")), QStringLiteral("TEST_PARTS"));
    ASSERT_TRUE(locate(w, QStringLiteral("Азия")));
    EXPECT_EQ(stored(QStringLiteral("select kod from base_nsi where name = 'Азия'")),
              QString::number(w->CurrentObject()->GetID()));

    // Edited in the grid and deleted.
    ASSERT_TRUE(locate(w, QStringLiteral("Европа")));
    w->aEdit->trigger();
    ASSERT_TRUE(w->FDataset->Editing());
    w->FDataset->CurrentObject()->setProperty("Info", QStringLiteral("континент"));
    w->aSave->trigger();
    MainSession()->Commit();
    EXPECT_EQ(stored(QStringLiteral("select info from base_nsi where name = 'Европа'")), QStringLiteral("континент"));
    formsfx::look(w, QStringLiteral("nsi_generic_book"));
    ScriptedUi ui;
    ui.answers = {UiButton::Yes};
    ASSERT_TRUE(locate(w, QStringLiteral("Европа")));
    w->aDelete->trigger();
    MainSession()->Commit();
    EXPECT_EQ(stored(QStringLiteral("select count(*) from base_nsi where table_name = 'TEST_PARTS'")), QStringLiteral("1"));
    EXPECT_EQ(stored(QStringLiteral("select count(*) from base_nsi where table_name = 'TEST_OTHER'")), QStringLiteral("1"));
}

TEST_F(NsiBaseTest, BookKindsComeFromTheNsiListAndNameTheGenericBook)
{
    registerNsiForms();
    VeltraStore().AddEntry(QStringLiteral("Nsi.list"),
                           toWin1251(QStringLiteral("1\tTEST_KINDS\tВиды работ\tРаботы по договорам\t1000\t\r\n"
                                                    "2\tTEST_UNITS\tЕдиницы\t\t1000\t6001,TpdOrg,Name\r\n")));
    TParamsDBGrid params;
    auto info = open<TFormBaseNsiInfo>(params);
    EXPECT_EQ(names(info.get()), (QStringList{QStringLiteral("Виды работ"), QStringLiteral("Единицы")}));

    formsfx::login(QStringLiteral("Boss"));
    TpdTree *node = formsfx::addNode(QStringLiteral("Узел видов"), 1000, QStringLiteral("TFormBaseNSI2"),
                                     QStringLiteral("form_base"), 0, QStringLiteral("TEST_KINDS"));
    ASSERT_TRUE(node);
    std::unique_ptr<QObject> made(GetFormClass(QStringLiteral("TFormBaseNSI2"))->CreateMDI(nullptr, node, QString()));
    auto *w = static_cast<TFormBaseNSI2 *>(made.get());
    w->show();
    QApplication::processEvents();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Виды работ"));
}

TEST_F(NsiBaseTest, BothFamiliesKeepTheStateOfABlockedRecord)
{
    if (!FindFormClass(QStringLiteral("TFormTStateChooser")))
        RegisterFormClass(TFormClassOf<TFormTStateChooser>(), QStringLiteral("Состояния"));
    const TObjectID blocked = addState(QStringLiteral("blocked"), [](TpdCondition *c) { c->SetIsBlocked(1); });
    const TObjectID checked = addState(QStringLiteral("checked"), [](TpdCondition *c) { c->SetIsCanDel(0); });
    formsfx::login(QStringLiteral("Boss"));
    ASSERT_TRUE(formsfx::addNode(QStringLiteral("Состояния записей"), 1030, QStringLiteral("TFormTStateChooser")));
    addCountry(QStringLiteral("Blocked"), blocked);
    addCountry(QStringLiteral("Plain"));
    TFormTStateChooser::Answer = QVariant::fromValue<qint64>(checked);

    for (bool newer : {true, false}) {
        TParamsDBGrid params;
        params.MultiSelect = true;
        std::unique_ptr<TFormBaseCxGrid> w;
        TNsiListRules *rules;
        if (newer) {
            auto cx = open<TFormTCountryCx>(params);
            rules = cx->Rules;
            w = std::move(cx);
        } else {
            auto db = open<TFormTCountryDB>(params);
            rules = db->Rules;
            w = std::move(db);
        }
        ScriptedUi ui;
        w->aSelectAll->trigger();
        rules->qdlCondition->trigger();
        EXPECT_EQ(balloons(ui), QStringList{QStringLiteral("Изменение состояния: Изменение состояния запрещено")})
            << newer;
        EXPECT_EQ(stored(QStringLiteral("select condition_id from country where name = 'Blocked'")),
                  QString::number(blocked)) << newer;
        EXPECT_EQ(stored(QStringLiteral("select condition_id from country where name = 'Plain'")),
                  QString::number(checked)) << newer;
        std::unique_ptr<TSDSession> s(formsfx::connect());
        QSqlQuery q(s->DataConnection());
        q.exec(QStringLiteral("update country set condition_id = null where name = 'Plain'"));
        s->Commit();
    }
    EXPECT_EQ(TFormTStateChooser::Modes, (QList<int>{3, 0}));
}

} // namespace

#include "test_nsi_base.moc"
