// A reference parameter of a filter panel chosen through the list window of
// its real book, the users and groups (6060), whose key the parameter asks
// as "ID;Name": in each editor form the user presses the editor's button or key, clicks
// a user's row in the window and OK, and the parameter holds that user.
#include "codepage.h"
#include "filter_frame.h"
#include "form_base_dbgrid.h"
#include "fw_bin.h"
#include "form_user_groups.h"
#include "forms_fixture.h"
#include "fw_main_session.h"
#include "fw_sd_session.h"
#include "grid_data_controller.h"
#include "grid_editors.h"
#include "grid_view.h"
#include "refbooks_constants.h"
#include "form_services.h"
#include "sys_register.h"
#include "sys_rights.h"
#include "sys_user_group.h"
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QToolButton>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

namespace {

class FilterChooseUserTest : public FormsTest
{
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        SetUseVeltraStore(false);
        if (!FindRefBookNode(6060))
            ASSERT_TRUE(formsfx::addNode(QStringLiteral("Пользователи"), 6060, QStringLiteral("TFormUserGroups")));
        // Ann reads every user's row of the book, as an administrator grants it.
        m_rights = formsfx::grantReading(QStringLiteral("Ann"), FindRefBookNode(6060));
        formsfx::login(QStringLiteral("Ann"));
        // The chooser keeps its layout in the user's folder.
        SetUserConstValue(QStringLiteral("FORM_FOLDER"), dir.path());
    }
    void TearDown() override
    {
        SetUserConstValue(QStringLiteral("FORM_FOLDER"), QString());
        formsfx::revokeRights(m_rights);
        FormsTest::TearDown();
    }
    // A panel of the kind with one reference parameter to the users.
    std::unique_ptr<TFrameFilter> frame(FrameKind Kind)
    {
        QFile def(dir.filePath(QStringLiteral("U.filter")));
        EXPECT_TRUE(def.open(QIODevice::WriteOnly | QIODevice::Truncate));
        def.write(toWin1251(QStringLiteral("1\t2\tU\tПользователь\t\t6060,TpdUserGroup,Name\t0\t\t\t120\t10\t10\t150\t")));
        def.close();
        std::unique_ptr<TFrameFilter> f;
        switch (Kind) {
        case OldGrid: f = std::make_unique<TFrameFilterGrid>(); break;
        case OldControl: f = std::make_unique<TFrameFilterControl>(); break;
        case NewGrid: f = std::make_unique<TcxFrameFilterGrid>(); break;
        case NewControl: f = std::make_unique<TcxFrameFilterControl>(); break;
        }
        f->ParamsFile = def.fileName();
        f->ScriptFile = dir.filePath(QStringLiteral("U.filter.sql"));
        f->ValuesFile = dir.filePath(QStringLiteral("Settings.list"));
        f->Init();
        f->resize(400, 200);
        f->show();
        QApplication::processEvents();
        return f;
    }
    // The user presses the button or the key of the parameter's editor that opens its book.
    static void pressChoose(TFrameFilter &F, FrameKind Kind)
    {
        if (auto *g = qobject_cast<TFrameFilterGrid *>(&F)) {
            // The tree opens the value's editor as it is entered: its button.
            g->ListOpt->FocusParam(0);
            auto *editor = g->ListOpt->findChild<GridButtonEdit *>();
            ASSERT_TRUE(editor && editor->button(0));
            QTest::mouseClick(editor->button(0), Qt::LeftButton);
        } else if (auto *g = qobject_cast<TcxFrameFilterGrid *>(&F)) {
            ASSERT_TRUE(g->VGridSettings->focusRow(QStringLiteral("U")));
            QTest::keyClick(g->VGridSettings, Qt::Key_Return);
        } else {
            auto &c = Kind == OldControl ? dynamic_cast<TFilterControlPanel<TFrameFilter, 50> &>(F).Editors
                                         : dynamic_cast<TFilterControlPanel<TcxFrameFilter, 75> &>(F).Editors;
            auto *b = qobject_cast<GridButtonEdit *>(c.Editor(0));
            ASSERT_TRUE(b);
            QTest::keyClick(b->lineEdit(), Qt::Key_Down, Qt::AltModifier);
        }
    }
    // What the parameter's editor shows.
    static QString shown(TFrameFilter &F)
    {
        if (auto *g = qobject_cast<TFrameFilterGrid *>(&F))
            return g->ListOpt->Text(0);
        if (auto *g = qobject_cast<TcxFrameFilterGrid *>(&F))
            return g->VGridSettings->Text(0);
        if (auto *c = dynamic_cast<TFilterControlPanel<TFrameFilter, 50> *>(&F))
            return c->Editors.Text(0);
        return dynamic_cast<TFilterControlPanel<TcxFrameFilter, 75> &>(F).Editors.Text(0);
    }
    static TObjectID userID(const QString &Name)
    {
        QSqlQuery q(static_cast<TSDSession *>(MainSession())->DataConnection());
        q.prepare(QStringLiteral("select group_id from user_groups where name = ?"));
        q.addBindValue(Name);
        return q.exec() && q.next() ? q.value(0).toLongLong() : 0;
    }
    QTemporaryDir dir;
    TObjectID m_rights = 0;
};

} // namespace

TEST_F(FilterChooseUserTest, ReferenceParameterTakesTheUserChosenInTheUsersWindow)
{
    const TObjectID bob = userID(QStringLiteral("Bob"));
    ASSERT_NE(bob, 0);
    for (FrameKind kind : {OldGrid, OldControl, NewGrid, NewControl}) {
        SCOPED_TRACE(kFrameNames[kind]);
        auto f = frame(kind);
        ScriptedUi ui;
        QString shownBy;
        formsfx::clickRowAndOk(QStringLiteral("Name"), QStringLiteral("Bob"),
                               [&](QWidget *W) { shownBy = QString::fromLatin1(W->metaObject()->className()); });
        pressChoose(*f, kind);
        EXPECT_EQ(shownBy, QStringLiteral("TFormUserGroups"));
        EXPECT_EQ(f->Params().RefIDs[0], QString::number(bob));
        EXPECT_EQ(shown(*f), QStringLiteral("Bob"));
        EXPECT_EQ(ui.messages(), QStringList());
    }
}
