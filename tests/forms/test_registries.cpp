// The form-class registry, the registry of reference-book dialogs and the
// modules named by task-tree nodes.
#include "form_base_db.h"
#include "form_modules.h"
#include "form_registry.h"
#include "forms_fixture.h"
#include "fw_sql_object.h"
#include "sys_tree.h"
#include <QLibrary>

namespace {

class TFormRegOrg : public TFormBaseMDI
{
    Q_OBJECT
    VELTRA_FORM(TFormRegOrg)
public:
    TFormRegOrg(QWidget *AOwner, const QString &Section) : TFormBaseMDI(AOwner, Section) {}
    static int GetTreeNum() { return 6001; }
    static QString GetRevision() { return TFormBaseMDI::GetRevision() + QStringLiteral("$Revision:1.5$"); }
};

class TFormRegDlg : public TFormBaseDB
{
    Q_OBJECT
    VELTRA_FORM(TFormRegDlg)
public:
    TFormRegDlg(QWidget *AOwner, const QString &Section) : TFormBaseDB(AOwner, Section) {}
};

} // namespace

TEST(FormRegistries, FormClassesAreFoundByNameInAnyCaseAndRefusedTwice)
{
    formsfx::init();
    const TFormClass *c = TFormClassOf<TFormRegOrg>();
    RegisterFormClass(c, QStringLiteral("Организации"));
    EXPECT_EQ(FindFormClass(QStringLiteral("tformregorg")), c);
    EXPECT_EQ(GetFormClass(QStringLiteral("TFORMREGORG")), c);
    EXPECT_EQ(c->GetTreeNum(), 6001);
    EXPECT_EQ(TFormBase::TrimRevision(c->GetRevision()), QStringLiteral("1.3 1.5"));
    EXPECT_TRUE(c->InheritsFrom("TFormBase"));
    EXPECT_TRUE(FormClassCaptions().contains(QStringLiteral("TFormRegOrg=Организации")));
    EXPECT_EQ(errorOf([&] { RegisterFormClass(c, QStringLiteral("Ещё")); }),
              QStringLiteral("Класс TFormRegOrg уже зарегистрирован"));
    EXPECT_EQ(FindFormClass(QStringLiteral("TFormMissing")), nullptr);
    EXPECT_EQ(errorOf([] { GetFormClass(QStringLiteral("TFormMissing")); }), QStringLiteral("Класс TFormMissing не найден"));
    // Unregistering keeps the caption line.
    UnregisterFormClass(c);
    EXPECT_EQ(FindFormClass(QStringLiteral("TFormRegOrg")), nullptr);
    EXPECT_EQ(GetFormClassCaption(QStringLiteral("TFormRegOrg")), QStringLiteral("Организации"));
    RegisterFormClass(c, QStringLiteral("Организации"));
}

TEST(FormRegistries, DialogFormsAnswerSilentlyOrWithTheirTexts)
{
    const TFormClass *c = TFormClassOf<TFormRegDlg>();
    RegisterBaseDialogForm(c, QStringLiteral("Диалог"));
    EXPECT_EQ(FindBaseDialogForm(QStringLiteral("tformregdlg"), false), c);
    EXPECT_EQ(errorOf([&] { RegisterBaseDialogForm(c, QString()); }), QStringLiteral("Класс TFormRegDlg уже зарегистрирован"));
    EXPECT_EQ(FindBaseDialogForm(QString(), true), nullptr);
    EXPECT_EQ(errorOf([] { FindBaseDialogForm(QString(), false); }), QStringLiteral("Не подвязана диалоговая форма."));
    EXPECT_EQ(FindBaseDialogForm(QStringLiteral("TFormNone"), true), nullptr);
    EXPECT_EQ(errorOf([] { FindBaseDialogForm(QStringLiteral("TFormNone"), false); }),
              QStringLiteral("Форма TFormNone не найдена \r\nили не загружена соответствующая библиотека."));
    EXPECT_TRUE(BaseDialogFormCaptions().contains(QStringLiteral("TFormRegDlg=Диалог")));
    UnregisterBaseDialogForm(c);
    EXPECT_FALSE(BaseDialogFormCaptions().contains(QStringLiteral("TFormRegDlg=Диалог")));
    EXPECT_EQ(FindBaseDialogForm(QStringLiteral("TFormRegDlg"), true), nullptr);
}

// A node names its module: the module is loaded from the plugins folder, its
// entry registers the class, and the same module text is not loaded twice.
TEST_F(FormsTest, NodeModulesLoadOnceFromThePluginsFolderByBareName)
{
    const QString saved = ProgramFolder();
    SetProgramFolder(QStringLiteral(VELTRA_TEST_PLUGIN_DIR "/.."));
    TpdTree *node = formsfx::addNode(QStringLiteral("Окно модуля"), 7701, QStringLiteral("TFormPluginWindow"),
                                     QStringLiteral("veltra_test_plugin.bpl, no_such_library"));
    ASSERT_TRUE(node);
    EXPECT_EQ(FindFormClass(QStringLiteral("TFormPluginWindow")), nullptr);
    const TFormClass *c = GetTreeNodeFormClass(node);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->GetTreeNum(), 7701);
    EXPECT_TRUE(FindFormModule(QStringLiteral("VELTRA_TEST_PLUGIN.BPL, NO_SUCH_LIBRARY")));
    EXPECT_TRUE(IsModuleLoaded(QStringLiteral("veltra_test_plugin")));
    EXPECT_EQ(errorOf([] { LoadFormModule(QStringLiteral("Veltra_Test_Plugin.bpl, No_Such_Library")); }),
              QStringLiteral("Библиотека Veltra_Test_Plugin.bpl, No_Such_Library уже зарегистрирована"));
    // Asked for again under another text, the module is not initialised a second time.
    EXPECT_TRUE(LoadFormModule(QStringLiteral("libveltra_test_plugin.so")));
    // Names from the database never reach the loader as paths.
    EXPECT_EQ(errorOf([] { LoadFormModule(QStringLiteral("../../tmp/evil.bpl")); }),
              QStringLiteral("Недопустимое имя модуля: ../../tmp/evil.bpl"));
    EXPECT_EQ(LoadFormModule(QStringLiteral("/tmp/evil")), nullptr);
    EXPECT_EQ(ModuleLibraryPath(QStringLiteral("/p"), QStringLiteral("fin_.bpl")), QStringLiteral("/p/plugins/libfin_.so"));
    SetProgramFolder(saved);
}

#include "test_registries.moc"
