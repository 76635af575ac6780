// The filter frame "Справочник": records chosen from a reference book through
// its chooser, the condition that leaves chosen records out of the next
// choice, and removal by key, on records of the embedded database.
#include "form_base_cxgrid.h"
#include "form_registry.h"
#include "form_services.h"
#include "forms_fixture.h"
#include "frame_base_filter.h"
#include "fw_pd_list.h"
#include <QAction>
#include <QApplication>
#include <QTest>
#include <QTreeWidget>
#include <deque>

namespace {

// The least a concrete filter needs: the classes of list and record, the number of the book to
// choose from, and the key expression, which turns up again in the condition sent to the chooser.
class TFrameItemsFilter : public TFrameBaseFilter
{
public:
    using TFrameBaseFilter::TFrameBaseFilter;
    const QMetaObject *GetListClass() const override { return &TpdFormTItemList::staticMetaObject; }
    const QMetaObject *GetPDClass() const override { return &TpdFormTItem::staticMetaObject; }
    // The same number is given to the tree node made in SetUp; through it the frame finds its
    // chooser.
    int GetRefBookNum() const override { return 6917; }
    QString GetKeyField() const override { return QStringLiteral("a.ID"); }
};

// The book's window as a chooser: each request kept, each answer taken from the queue.
class TFormItemsChooser : public TFormBaseCxGrid
{
    Q_OBJECT
};
// Both are globals because the chooser's callback has no access to the fixture. An empty queue
// makes the next choice a cancelled one.
std::deque<QVariant> answers;
QList<TChooseRequest> requests;

class FrameBaseFilterTest : public FormsTest
{
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        // The registry is given the address of this object, so it is static and outlives the
        // single test; the check of Meta keeps it from being registered twice.
        static TFormClass chooser;
        if (!chooser.Meta) {
            chooser.Meta = &TFormItemsChooser::staticMetaObject;
            // The callback answers in place of a window, so no chooser is opened. It reports a
            // choice only when a value that is not null was waiting.
            chooser.Choose = [](TChooseRequest &R) {
                requests << R;
                if (answers.empty())
                    return false;
                R.Value = answers.front();
                answers.pop_front();
                return !R.Value.isNull();
            };
            RegisterFormClass(&chooser, QStringLiteral("Записи"));
        }
        formsfx::addNode(QStringLiteral("Записи"), 6917, QStringLiteral("TFormItemsChooser"));
        answers.clear();
        requests.clear();
    }
    QStringList names() const
    {
        QStringList out;
        for (int i = 0; i < frame.dxSpr->topLevelItemCount(); ++i)
            out << frame.dxSpr->topLevelItem(i)->text(0);
        return out;
    }
    // The fixture's members are built before SetUp runs, so the frame exists before its book has a
    // node in the tree.
    TFrameItemsFilter frame;
};

TEST_F(FrameBaseFilterTest, ChosenRecordsAreCollectedAndNotOfferedAgain)
{
    const TObjectID a = formsfx::addItem(QStringLiteral("Альфа"), 1), b = formsfx::addItem(QStringLiteral("Бета"), 2),
                    c = formsfx::addItem(QStringLiteral("Гамма"), 3);
    frame.ExtraFilter = QStringLiteral("a.Kod > 0");
    frame.show();
    // The keys below are meant for the tree, so its window is made active and the tree given the
    // focus first.
    QApplication::setActiveWindow(&frame);
    frame.dxSpr->setFocus();
    // With nothing chosen the text is empty and not "()", which would be no valid list in SQL.
    EXPECT_EQ(frame.GetIDList(), QString());

    // A cancelled choice changes nothing.
    QTest::keyClick(frame.dxSpr, Qt::Key_Insert);
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].Filter, QStringLiteral("a.Kod > 0"));
    EXPECT_TRUE(requests[0].MultiSelect);
    EXPECT_TRUE(requests[0].ReadOnly);
    EXPECT_FALSE(frame.Changed);

    // Several records come as a list of values and a single one, further down, as a bare value;
    // the frame takes both.
    answers.push_back(QVariantList{a, b});
    QTest::keyClick(frame.dxSpr, Qt::Key_Insert);
    EXPECT_EQ(names(), (QStringList{QStringLiteral("Альфа"), QStringLiteral("Бета")}));
    EXPECT_TRUE(frame.Changed);
    EXPECT_EQ(frame.GetIDList(), QStringLiteral("(%1,%2)").arg(a).arg(b));

    answers.push_back(QVariant(c));
    frame.pmInsert->trigger();
    // With a = 1 and b = 2 this reads "a.ID not in (1,2) and a.Kod > 0": the exclusion goes before
    // the frame's own filter and is joined to it.
    EXPECT_EQ(requests.last().Filter, QStringLiteral("a.ID not in (%1,%2) and a.Kod > 0").arg(a).arg(b));
    EXPECT_EQ(names().size(), 3);

    // Delete removes the selected records from the tree and the list.
    frame.Changed = false;
    // Item 1 is the middle one of three, so the records on both sides must stay and keep their
    // order.
    frame.dxSpr->setCurrentItem(frame.dxSpr->topLevelItem(1));
    QTest::keyClick(frame.dxSpr, Qt::Key_Delete);
    EXPECT_EQ(names(), (QStringList{QStringLiteral("Альфа"), QStringLiteral("Гамма")}));
    EXPECT_EQ(frame.GetIDList(), QStringLiteral("(%1,%2)").arg(a).arg(c));
    EXPECT_TRUE(frame.Changed);
}

} // namespace

#include "test_frame_base_filter.moc"
