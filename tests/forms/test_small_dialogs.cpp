// The owner-drawn tool button, the copy-conflict question and the one-value input.
#include "form_ask_type.h"
#include "form_base_parameter.h"
#include "forms_fixture.h"
#include "conventions.h"
#include "fw_main_session.h"
#include "fw_txt.h"
#include "qdl_button.h"
#include <QApplication>
#include <QCheckBox>
#include <QEnterEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <memory>

TEST(QdlButton, LayoutCentresImageAboveCaption)
{
    // Across, each part is centred by whole-number halving: (60-16)/2 = 22 and (60-30)/2 = 15. The
    // caption's top is the image's top plus its height plus the distance: 16+16+5 = 37. The
    // distance counts even without an image, 24+0+5 = 29.
    const struct { QSize client, image, caption; int distance; QPoint imageAt, captionAt; } cases[] = {
        // S = tw + iw + Distance: the widths, as the platform adds them.
        {{60, 60}, {16, 16}, {30, 10}, 5, {22, 16}, {15, 37}},
        // Without an image the caption stands alone in the middle.
        {{60, 60}, {0, 0}, {30, 10}, 5, {30, 24}, {15, 29}},
        {{61, 40}, {20, 20}, {0, 0}, 5, {20, 9}, {30, 34}},
    };
    for (const auto &c : cases) {
        const TqdlButtonLayout l = TqdlButton::Layout(c.client, c.image, c.caption, c.distance);
        EXPECT_EQ(l.Image.topLeft(), c.imageAt) << c.caption.width();
        EXPECT_EQ(l.Caption.topLeft(), c.captionAt) << c.caption.width();
    }
}

TEST(QdlButton, HoverPaintsTheBackgroundAndFrameAndDisabledShowsNoImage)
{
    TImageList images(QSize(16, 16));
    // Plain red makes the image easy to tell from the background and frame by a single pixel.
    QPixmap red(16, 16);
    red.fill(Qt::red);
    images.Add(red);
    TqdlButton b;
    b.resize(60, 60);
    b.SetNormal(&images);
    b.SetImageIndex(0);
    // Each call renders the button anew, so the colour is that of its current state and no visible
    // window is needed.
    auto pixel = [&](QPoint p) { return b.grab().toImage().pixelColor(p); };
    // Taken before the pointer enters, as the reference that the button must return to after it
    // leaves.
    const QColor untouched = pixel(QPoint(2, 30));
    // Sent straight to the button, so hovering does not depend on a real mouse pointer.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&b, &enter);
    EXPECT_TRUE(b.Hovered());
    // Three pixels in from the edge lies the hover background; one pixel in lies the frame.
    EXPECT_EQ(pixel(QPoint(3, 30)), b.FocusedColor());
    EXPECT_EQ(pixel(QPoint(1, 30)), b.BorderColor());
    // The button has no caption here, so the same layout call with an empty caption size tells
    // where its image is drawn.
    const TqdlButtonLayout l = TqdlButton::Layout(b.size(), QSize(16, 16), QSize(0, 0), b.Distance());
    EXPECT_EQ(pixel(l.Image.center()), QColor(Qt::red));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&b, &leave);
    EXPECT_EQ(pixel(QPoint(2, 30)), untouched);
    // Disabled without a list of disabled images: no image at all.
    b.setEnabled(false);
    EXPECT_NE(pixel(l.Image.center() + QPoint(1, 1)), QColor(Qt::red));
    b.setEnabled(true);
    b.SetNormal(nullptr);
    images.deleteLater();
}

namespace {
// Fixture with two records equal in name and code and different in group alone, the starting point
// from which the tests make further differences.
class AskCopyTest : public FormsTest
{
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        // The records are built on the main session, so the base set-up runs first, and TearDown
        // frees them before the base class ends.
        local = std::make_unique<TpdFormTItem>(MainSession());
        imported = std::make_unique<TpdFormTItem>(MainSession());
        for (TpdFormTItem *o : {local.get(), imported.get()}) {
            o->SetName(QStringLiteral("Склад"));
            o->SetKod(5);
        }
        local->SetGroupID(1);
        imported->SetGroupID(2);
    }
    void TearDown() override
    {
        local.reset();
        imported.reset();
        FormsTest::TearDown();
    }
    std::unique_ptr<TpdFormTItem> local, imported;
};
} // namespace

TEST_F(AskCopyTest, OnlyIdentifiersDifferingAsksNothingAndKeepsTheLocalRecord)
{
    bool forAll = false;
    // No click is prepared, because no window may appear: a group that differs is not a difference
    // worth asking about. The answer 1 is the same as for the button Нет.
    EXPECT_EQ(AskCopyObject(local.get(), imported.get(), forAll), 1);
    EXPECT_FALSE(forAll);
}

TEST_F(AskCopyTest, DifferencesAreListedAndTheButtonsAnswer)
{
    // One real difference is enough to make the question appear.
    imported->SetSumma(3);
    TFormAskType form;
    form.LocalObject = local.get();
    form.ImportedObject = imported.get();
    EXPECT_TRUE(form.ListDifferences());
    QStringList rows;
    // Joins the three columns as field=local/imported, so a wrong field, value or order shows in
    // one comparison.
    for (int i = 0; i < form.lwObjects->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *r = form.lwObjects->topLevelItem(i);
        rows.append(r->text(0) + QLatin1Char('=') + r->text(1) + QLatin1Char('/') + r->text(2));
    }
    // Empty on both sides is left out; equal values are listed.
    EXPECT_EQ(rows, QStringList({QStringLiteral("Summa=0/3"), QStringLiteral("Kod=5/5"), QStringLiteral("Name=Склад/Склад")}));
    EXPECT_FALSE(form.btNew->isEnabled()) << "the same code: no new record";
    // A new record becomes possible only when the codes differ, and the button follows when the
    // differences are listed again.
    imported->SetKod(6);
    form.ListDifferences();
    EXPECT_TRUE(form.btNew->isEnabled());
    const struct { const char *button; int answer; } cases[] = {{"Да", 2}, {"Новый", 3}, {"Нет", 1}};
    for (const auto &c : cases) {
        // The click is scheduled before the call because AskCopyObject does not return until its
        // window closes; the timer fires inside the window's own event loop.
        QTimer::singleShot(0, [&c] {
            auto *d = qobject_cast<TFormAskType *>(QApplication::activeModalWidget());
            ASSERT_TRUE(d);
            d->chAll->setChecked(false);
            // The button is picked by its caption, so the texts and the answers 2, 3 and 1 are
            // checked together.
            for (QPushButton *b : {d->btYes, d->btNew, d->btNo})
                if (b->text() == QString::fromUtf8(c.button))
                    b->click();
        });
        // Starts as true, so the check below proves that the call writes the state of the unticked
        // box back.
        bool forAll = true;
        EXPECT_EQ(AskCopyObject(local.get(), imported.get(), forAll), c.answer) << c.button;
        EXPECT_FALSE(forAll);
    }
    // Cancelling is not a fourth answer: it raises, so the caller's work stops.
    QTimer::singleShot(0, [] { qobject_cast<TFormAskType *>(QApplication::activeModalWidget())->btCancel->click(); });
    bool forAll = false;
    EXPECT_EQ(errorOf([&] { AskCopyObject(local.get(), imported.get(), forAll); }),
              QStringLiteral("Операция прервана пользователем"));
}

TEST_F(FormsTest, InputParameterGivesTheTextWithTheDecimalSeparator)
{
    // The separator is a setting shared by the whole program; the saver puts it back when the test
    // ends.
    TFormatSettingsSaver saved;
    FormatSettings().DecimalSeparator = QLatin1Char(',');
    // Both ways of typing the number must come back with the set separator: "1.5" becomes "1,5".
    for (const char *typed : {"1,5", "1.5"}) {
        QTimer::singleShot(0, [typed] {
            auto *d = qobject_cast<TFormBaseParameter *>(QApplication::activeModalWidget());
            ASSERT_TRUE(d);
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Сумма"));
            d->edParam->setText(QString::fromLatin1(typed));
            d->btnOk->click();
        });
        QString value = QStringLiteral("0");
        EXPECT_EQ(TFormBaseParameter::InputParameter(QStringLiteral("Сумма"), value, false, true), 1);
        EXPECT_EQ(value, QStringLiteral("1,5"));
    }
    // A cancelled input still hands back the edited text; a password is not shown.
    QTimer::singleShot(0, [] {
        auto *d = qobject_cast<TFormBaseParameter *>(QApplication::activeModalWidget());
        EXPECT_EQ(d->edParam->echoMode(), QLineEdit::Password);
        d->edParam->setText(QStringLiteral("secret"));
        d->btnCancel->click();
    });
    QString value;
    // Cancel gives 2 where OK gave 1, so a caller must look at the result and not at whether the
    // value has changed.
    EXPECT_EQ(TFormBaseParameter::InputParameter(QStringLiteral("Пароль"), value, true, false), 2);
    EXPECT_EQ(value, QStringLiteral("secret"));
}
