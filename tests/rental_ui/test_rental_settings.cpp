// The rental constants window: the extra service of the rent contracts
// chosen from the services book or typed by its code, written at once into
// the common constant JKK_RABOTY; an empty text stores 0, an unknown one
// stores nothing and keeps the focus.
#include "jkk_constants.h"
#include "jkk_pd_money_doc.h"
#include "test_rental_ref_windows_fixture.h"
#include <QPushButton>
#include <QToolButton>

using namespace rentuifx;

namespace {

class RentalSettingsWindow : public RentalWindows
{
protected:
    static QString stored() { return valueOf(S("select max(fvalue) from constants where kod = 'JKK_RABOTY'")).toString(); }
};

TEST_F(RentalSettingsWindow, AServiceChosenOrTypedIsWrittenAtOnceAndAnEmptyTextStoresNothingButZero)
{
    const TObjectID m3 = unit(S("м3"));
    const TObjectID water = service(S("Вода"), m3), heat = service(S("Тепло"), m3);
    session->Commit();
    ScriptedUi ui;
    auto w = testfx::openNode<TFormJkkConstants>(8010);
    ASSERT_TRUE(w);
    QApplication::setActiveWindow(w.get());
    EXPECT_EQ(w->windowTitle(), S("Константы"));
    EXPECT_TRUE(w->edpRaboty->text().isEmpty());
    EXPECT_FALSE(w->BtnSave->isEnabled());

    ui.choices = {QVariant(qint64(water))};
    QTest::mouseClick(w->btRaboty, Qt::LeftButton);
    ASSERT_EQ(ui.chooserCalls.size(), 1);
    EXPECT_EQ(ui.chooserCalls.at(0).book, 12063);
    EXPECT_EQ(ui.chooserCalls.at(0).keyField, S("ID"));
    EXPECT_EQ(w->edpRaboty->text(), S("Вода"));
    EXPECT_EQ(GetJkkRaboty(session), water);
    EXPECT_EQ(stored(), QString::number(water)) << "written before any save";
    EXPECT_TRUE(w->BtnSave->isEnabled()) << "the window is marked changed";

    ui.choices = {QVariant(qint64(heat))};
    QTest::mouseClick(w->btRaboty, Qt::LeftButton);
    EXPECT_EQ(ui.chooserCalls.at(1).modeValue, QVariant()) << "a plain chooser";
    EXPECT_EQ(w->edpRaboty->text(), S("Тепло"));

    struct Case
    {
        const char *typed;
        QString expected, shown;
    };
    const Case cases[] = {
        {"Вода", QString::number(water), S("Вода")}, // the code of a service
        {"", S("0"), QString()},
        {"Нет такой", S("0"), S("Нет такой")},
    };
    for (const Case &c : cases) {
        type(w->edpRaboty, S(c.typed));
        EXPECT_EQ(stored(), c.expected) << c.typed;
        EXPECT_EQ(w->edpRaboty->text(), c.shown) << c.typed;
    }
    EXPECT_TRUE(w->edpRaboty->hasFocus()) << "an unknown text keeps the focus in the edit";
    EXPECT_EQ(ui.messages(), QStringList()) << "and says nothing";
}

} // namespace
