// Every list mode of every list window the program registers, opened as a
// picker opens it, on the database of a first start with the program's own
// packed store: a mode whose script the installation lacks, or whose script
// fails on the database, fails here. Windows join by naming their modes.
#include "form_base_cxgrid.h"
#include "form_registry.h"
#include "fw_dm_object.h"
#include "fw_main_session.h"
#include "main_form.h"
#include "shell_fixture.h"
#include "sys_functions.h"
#include "ui_service.h"
#include <QApplication>
#include <QFile>
#include <gtest/gtest.h>
#include <memory>

using namespace shellfx;

TEST(InstalledListModes, EveryModeOfEveryListWindowLoadsItsList)
{
    sharedInstallation();
    autologin(kAdmin, kAdminPassword);
    auto main = std::make_unique<TMainForm>();
    ASSERT_TRUE(main->FormCreate());
    ScriptedUi ui;
    int opened = 0;
    for (const TFormClass *c : FormClassList()) {
        const QList<int> modes = c->GetListModes ? c->GetListModes() : QList<int>();
        for (int mode : modes) {
            const std::string what = c->ClassName().toStdString() + " mode " + std::to_string(mode);
            TParamsCxGrid params;
            params.Session = MainSession();
            params.Tree = c->GetTreeNum() ? FindRefBookNode(c->GetTreeNum()) : nullptr;
            params.ListMode = mode;
            std::unique_ptr<QObject> made(c->Create(nullptr, QStringLiteral("DEF")));
            auto *w = qobject_cast<TFormBaseCxGrid *>(made.get());
            ASSERT_TRUE(w) << what;
            w->SetParams(&params);
            try {
                w->show();
                QApplication::processEvents();
            } catch (const std::exception &e) {
                ADD_FAILURE() << what << ": " << e.what();
            }
            EXPECT_EQ(ui.messages(), QStringList()) << what;
            EXPECT_TRUE(w->List) << what << ": no list";
            ui.clear();
            made.reset();
            MainSession()->Rollback();
            ++opened;
        }
    }
    // The reference books and the engine's windows name theirs.
    EXPECT_GT(opened, 60);
    main.reset();
    logout();
    QFile::remove(sharedInstallation().exeIni());
}
