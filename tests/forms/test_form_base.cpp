// The base window: its state kept per user and thrown away when the class
// changes its revision, the windows that keep nothing, keys, help, style.
#include "form_base.h"
#include "form_settings.h"
#include "forms_fixture.h"
#include "fw_main_session.h"
#include "fw_ui_settings.h"
#include "grid_view.h"
#include "refbooks_constants.h"
#include "sys_login.h"
#include "sys_rights.h"
#include "sys_tree.h"
#include <QApplication>
#include <QLineEdit>
#include <QSettings>
#include <QTest>
#include <QVBoxLayout>

namespace {

QString g_revision = QStringLiteral("$Revision:1.5$");

// A window whose revision the test changes, keeping the property Probe.
class TFormStateProbe : public TFormBaseMDI
{
    Q_OBJECT
    VELTRA_FORM(TFormStateProbe)
    Q_PROPERTY(QString Probe MEMBER Probe)
public:
    TFormStateProbe(QWidget *AOwner, const QString &Section) : TFormBaseMDI(AOwner, Section)
    {
        SavedProperties = {QStringLiteral("Probe"), QStringLiteral("edSecond.text")};
        auto *lay = new QVBoxLayout(this);
        edFirst = new QLineEdit(this);
        edSecond = new QLineEdit(this);
        edSecond->setObjectName(QStringLiteral("edSecond"));
        lay->addWidget(edFirst);
        lay->addWidget(edSecond);
    }
    static QString GetRevision() { return TFormBaseMDI::GetRevision() + g_revision; }
    QString Probe;
    QLineEdit *edFirst, *edSecond;
};

// Opens the window with Section, lets Change act on it and closes it; returns
// what the window read back when it was shown.
QString openAndClose(const QString &Section, const std::function<void(TFormStateProbe &)> &Change = {})
{
    TFormStateProbe w(nullptr, Section);
    w.show();
    const QString seen = w.Probe + QLatin1Char('|') + w.edSecond->text();
    if (Change)
        Change(w);
    w.close();
    return seen;
}

const QString kKey = QStringLiteral("Software/Tarviso/Велтра 3/Ann/TFormStateProbeDEF/Config/");

} // namespace

TEST_F(FormsTest, StoredStateSurvivesUntilTheRevisionChanges)
{
    g_revision = QStringLiteral("$Revision:1.5$");
    EXPECT_EQ(openAndClose(QStringLiteral("DEF"),
                           [](TFormStateProbe &w) {
                               w.Probe = QStringLiteral("kept");
                               w.edSecond->setText(QStringLiteral("text"));
                           }),
              QStringLiteral("|"));
    {
        auto s = OpenUserSettings();
        EXPECT_EQ(s->value(kKey + QStringLiteral("Version")).toString(), QStringLiteral("1.3 1.5"));
        EXPECT_EQ(s->value(kKey + QStringLiteral("Probe")).toString(), QStringLiteral("kept"));
    }
    EXPECT_EQ(openAndClose(QStringLiteral("DEF")), QStringLiteral("kept|text"));
    // The default-layout switch throws the state away as a new revision would.
    SetLoadDefaultLayouts(true);
    EXPECT_EQ(openAndClose(QStringLiteral("DEF"), [](TFormStateProbe &w) { w.Probe = QStringLiteral("again"); }),
              QStringLiteral("|"));
    SetLoadDefaultLayouts(false);
    EXPECT_EQ(openAndClose(QStringLiteral("DEF")), QStringLiteral("again|"));
    g_revision = QStringLiteral("$Revision:1.6$");
    EXPECT_EQ(openAndClose(QStringLiteral("DEF")), QStringLiteral("|"));
    auto s = OpenUserSettings();
    EXPECT_EQ(s->value(kKey + QStringLiteral("Version")).toString(), QStringLiteral("1.3 1.6"));
    // Each section is a key of its own: the window of the tree keeps apart from the dialog.
    EXPECT_FALSE(s->contains(QStringLiteral("Software/Tarviso/Велтра 3/Ann/TFormStateProbeMDI/Config/Version")));
}

TEST_F(FormsTest, TempForCaptionWindowsKeepNothing)
{
    const QString before = formsfx::registryText();
    openAndClose(TFormBase::TempForCaption, [](TFormStateProbe &w) { w.Probe = QStringLiteral("x"); });
    EXPECT_EQ(formsfx::registryText(), before);
}

TEST_F(FormsTest, EnterMovesToTheNextControlAndShiftEnterBack)
{
    TFormStateProbe w(nullptr, TFormBase::TempForCaption);
    w.show();
    QApplication::setActiveWindow(&w);
    w.edFirst->setFocus();
    QTest::keyClick(w.edFirst, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), w.edSecond);
    QTest::keyClick(w.edSecond, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), w.edFirst);
    // A grid of the window keeps Enter for itself (it opens or edits its row).
    auto *grid = new GridView(&w);
    w.layout()->addWidget(grid);
    grid->show();
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), grid);
}

TEST_F(FormsTest, HelpWithoutItsNodeSaysSoAndHelpAddressFollowsTheTree)
{
    ScriptedUi ui;
    // The help node an earlier test of the same run may have made would open
    // the help window, which waits for its user.
    if (TpdTree *help = FindRefBookNode(220012)) {
        help->Delete();
        MainSession()->Commit();
        LoadTaskTree();
    }
    TFormStateProbe w(nullptr, TFormBase::TempForCaption);
    w.show();
    QApplication::setActiveWindow(&w);
    w.edFirst->setFocus();
    QTest::keyClick(w.edFirst, Qt::Key_F1);
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Не могу найти WebBrowser")});

    // Relative parts below the root are collected; full addresses and empty parts are not.
    TpdTree *books = formsfx::addNode(QStringLiteral("Справочники"), 0, QString());
    TpdTree *web = formsfx::addNode(QStringLiteral("Сайт"), 0, QString(), QString(), 0, QString(), books->GetID());
    formsfx::addNode(QStringLiteral("Банки"), 0, QString(), QString(), 0, QString(), web->GetID());
    LoginContext().Root->SetHelpURL(QStringLiteral("http://help/"));
    formsfx::findNode(QStringLiteral("Справочники"))->SetHelpURL(QStringLiteral("books/"));
    formsfx::findNode(QStringLiteral("Сайт"))->SetHelpURL(QStringLiteral("http://elsewhere/"));
    w.Tree = formsfx::findNode(QStringLiteral("Банки"));
    EXPECT_EQ(w.GetHelpURL(), QStringLiteral("http://help/books/FormStateProbe.html"));
}

TEST_F(FormsTest, StyleControllerSetsTheStyleColour)
{
    const QColor face = QApplication::palette().color(QPalette::Button);
    const struct { const char *value; QColor colour; TStyleController style; } cases[] = {
        {"", face, TStyleController::Standart},
        {"abc", face, TStyleController::Standart},
        {"1", face, TStyleController::Flat},
        {"3", QColor(Qt::white), TStyleController::Real},
        {"4", QColor(217, 232, 240), TStyleController::Web},
    };
    for (const auto &c : cases) {
        formsfx::setConstant(QStringLiteral("STYLE_CONTROLLER"), QString::fromLatin1(c.value));
        TFormStateProbe w(nullptr, TFormBase::TempForCaption);
        w.show();
        EXPECT_EQ(TFormBase::StyleColor(), c.colour) << c.value;
        EXPECT_EQ(w.StyleController(), c.style) << c.value;
    }
    formsfx::setConstant(QStringLiteral("STYLE_CONTROLLER"), QString());
}

#include "test_form_base.moc"
