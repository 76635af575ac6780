// The binding record of scheme objects and the object dialog that writes it.
#include "chart_test_helpers.h"
#include "error_of.h"
#include "flow_chart_binding.h"
#include "flow_chart_edit_object.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <map>

using chartfx::WhenModal;

namespace {
// Business objects as the later step will give them, by identifier.
class FlowObjects
{
public:
    // Objects 101 and 103 share a class but differ in type, while 102 has a class of its own. The
    // source checks below use this to show that the class decides and the type does not.
    FlowObjects()
    {
        add({101, QStringLiteral("Приход товара"), 0, QStringLiteral("TpdIncome")});
        add({102, QStringLiteral("Экспорт счёта"), 2, QStringLiteral("TpdInvoice")});
        add({103, QStringLiteral("Экспорт прихода"), 2, QStringLiteral("TpdIncome")});
        // The finder holds a pointer to this object, so the object must stay in place while the
        // finder is set. An identifier missing from the map gives nullopt, which is how 999 plays
        // a deleted business object.
        SetFlowObjectFinder([this](TObjectID id) -> std::optional<TFlowBoundObject> {
            const auto it = m_objects.find(id);
            return it == m_objects.end() ? std::nullopt : std::optional(it->second);
        });
    }
    // The finder outlives the test unless it is reset here, and its captured pointer would then
    // dangle.
    ~FlowObjects() { SetFlowObjectFinder(nullptr); }
    void add(const TFlowBoundObject &obj) { m_objects[obj.ID] = obj; }

private:
    std::map<TObjectID, TFlowBoundObject> m_objects;
};

// Puts the identifier into field 1 of a fresh record: boundTo(102) gives ";102;;;;;;;;;;".
QString boundTo(TObjectID id)
{
    return SetBindingField(NewBindingRecord(), 1, QString::number(id));
}
} // namespace

TEST(FlowChartBinding, FieldsAreReadAndWrittenBetweenSeparators)
{
    // Eleven separators make twelve fields, numbered 0 to 11. Field 11 is whatever follows the
    // last separator.
    EXPECT_EQ(NewBindingRecord(), QStringLiteral(";;;;;;;;;;;"));
    struct Read {
        QString record;
        int n;
        QString field;
    };
    // A field beyond the end of a short record reads as empty and is no error: ";15" has just
    // fields 0 and 1, so field 2 gives an empty string.
    for (const Read &r : QList<Read>{{QStringLiteral(";15;3;;;;;;;;;"), 1, QStringLiteral("15")},
                                     {QStringLiteral(";15;3;;;;;;;;;"), 2, QStringLiteral("3")},
                                     {QStringLiteral("x;15;3;;;;;;;;;"), 0, QStringLiteral("x")},
                                     {QStringLiteral(";;;;;;;;;;;last"), 11, QStringLiteral("last")},
                                     {QStringLiteral(";15"), 2, QString()},
                                     {QString(), 1, QString()}})
        EXPECT_EQ(GetBindingField(r.record, r.n), r.field) << r.record.toStdString() << " field " << r.n;

    struct Write {
        QString record;
        int n;
        QString value, result;
    };
    // An empty record is filled out to all eleven separators before the write. A short one that is
    // not empty grows only as far as the field needs: ";5" with field 2 set to 9 becomes ";5;9".
    // Neighbouring fields stay as they are when the new value has another length.
    for (const Write &w : QList<Write>{{QString(), 1, QStringLiteral("42"), QStringLiteral(";42;;;;;;;;;;")},
                                       {QStringLiteral(";15;3;a;;;;;;;;"), 1, QStringLiteral("7"), QStringLiteral(";7;3;a;;;;;;;;")},
                                       {QStringLiteral(";15;3;;;;;;;;;"), 2, QStringLiteral("12"), QStringLiteral(";15;12;;;;;;;;;")},
                                       {QStringLiteral(";;;;;;;;;;;"), 11, QStringLiteral("z"), QStringLiteral(";;;;;;;;;;;z")},
                                       {QStringLiteral(";5"), 2, QStringLiteral("9"), QStringLiteral(";5;9")}})
        EXPECT_EQ(SetBindingField(w.record, w.n, w.value), w.result) << w.record.toStdString();

    // This identifier is 2^53 + 1, which a double cannot hold, so a conversion through floating
    // point would show up as a changed last digit.
    EXPECT_EQ(BindingFlowObjectID(QStringLiteral(";9007199254740993;;;;;;;;;;")), 9007199254740993LL);
    EXPECT_EQ(BindingTreeNum(QStringLiteral(";1;12;;;;;;;;;")), 12);
    // A node number that is not a whole number reads as 0, whether it is a fraction or a word.
    EXPECT_EQ(BindingTreeNum(QStringLiteral(";1;1.5;;;;;;;;;")), 0);
    EXPECT_EQ(BindingTreeNum(QStringLiteral(";1;узел;;;;;;;;;")), 0);
}

TEST(FlowChartBinding, IncomingSourcesMustBeBoundAndGiveOutOneClass)
{
    FlowObjects objects;
    // An empty error means the check must succeed, and only then are inputClass and inputType
    // compared.
    struct Case {
        const char *name;
        QStringList sources;
        QString error, inputClass;
        int inputType;
    };
    // With sources 101 and 103 the types are 0 and 2, and the expected type is 0, that of the
    // first source. A missing identifier, a zero one and an unknown one all end in the same
    // message.
    const QList<Case> cases{
        {"nothing flows in", {}, QString(), QString(), 0},
        {"one export procedure", {boundTo(102)}, QString(), QStringLiteral("TpdInvoice"), 2},
        {"two of one class", {boundTo(101), boundTo(103)}, QString(), QStringLiteral("TpdIncome"), 0},
        {"an unbound source", {boundTo(101), NewBindingRecord()}, QStringLiteral("Связные объекты не определены."), {}, 0},
        {"a source confirmed without object", {boundTo(0)}, QStringLiteral("Связные объекты не определены."), {}, 0},
        {"a deleted business object", {boundTo(999)}, QStringLiteral("Связные объекты не определены."), {}, 0},
        {"different classes", {boundTo(101), boundTo(102)},
         QStringLiteral("Входящие объекты имеют разные ПД для связки."), {}, 0},
    };
    for (const Case &c : cases) {
        // Declared inside the loop, so that no case sees the result of the one before it.
        TFlowIncoming incoming;
        EXPECT_EQ(errorOf([&] { incoming = CheckIncomingBindings(c.sources); }), c.error) << c.name;
        if (c.error.isEmpty()) {
            EXPECT_EQ(incoming.InputClass, c.inputClass) << c.name;
            EXPECT_EQ(incoming.InputType, c.inputType) << c.name;
        }
    }
}

TEST(FlowChartBinding, ConfirmingAnUnboundObjectWritesZeroAndTheEmptyTypeName)
{
    FlowObjects objects;
    TFlowChart chart;
    chartfx::fillScheme(chart);
    TFlowChartObject *c = chart.Object(2);
    chart.Select(c);
    // The handler has to be in place before EditChartObject is called, because that call returns
    // only after the dialog has been closed.
    WhenModal<TFEditObject2> ok([](TFEditObject2 *dlg) {
        EXPECT_EQ(dlg->windowTitle(), QString());
        QTest::mouseClick(dlg->OkButton(), Qt::LeftButton);
    });
    EXPECT_TRUE(EditChartObject(&chart, c));
    EXPECT_TRUE(ok.ran());
    // Confirming without a business object still writes a full record, with 0 in field 1. The
    // scheme can thus tell a confirmed object from one never edited, whose data is empty.
    EXPECT_EQ(c->CustomData(), QStringLiteral(";0;;;;;;;;;;"));
    EXPECT_EQ(c->CustomData().count(QLatin1Char(';')), 11);
    // The text is a type caption, a blank line and the name of the business object. With nothing
    // bound the name is empty, so the text ends in the line breaks.
    EXPECT_EQ(c->Text(), QStringLiteral("Бизнес операция\r\n\r\n"));
}

TEST(FlowChartBinding, ABoundObjectShowsItsBusinessObjectAndTheNodeNumberIsWritten)
{
    FlowObjects objects;
    TFlowChart chart;
    chartfx::fillScheme(chart);
    TFlowChartObject *a = chart.Object(0);
    // The binding must be stored before the dialog opens, since the title and the object name
    // shown there are looked up from it.
    a->SetCustomData(boundTo(102));
    chart.Select(a);
    WhenModal<TFEditObject2> ok([](TFEditObject2 *dlg) {
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Процедура экспорта"));
        EXPECT_EQ(dlg->FlowObjectEdit()->text(), QStringLiteral("Экспорт счёта"));
        QTest::keyClicks(dlg->TreeNumEdit(), QStringLiteral("12"));
        QTest::mouseClick(dlg->OkButton(), Qt::LeftButton);
    });
    ASSERT_TRUE(EditChartObject(&chart, a));
    // The typed number goes into field 2, and the identifier in field 1 survives the rewrite.
    EXPECT_EQ(a->CustomData(), QStringLiteral(";102;12;;;;;;;;;"));
    EXPECT_EQ(BindingTreeNum(a->CustomData()), 12);
    EXPECT_EQ(a->Text(), QStringLiteral("Процедура экспорта\r\n\r\nЭкспорт счёта"));

    // The number shows again next time, and an untouched edit keeps it.
    WhenModal<TFEditObject2> again([](TFEditObject2 *dlg) {
        EXPECT_EQ(dlg->TreeNumEdit()->text(), QStringLiteral("12"));
        QTest::mouseClick(dlg->OkButton(), Qt::LeftButton);
    });
    ASSERT_TRUE(EditChartObject(&chart, a));
    EXPECT_EQ(a->CustomData(), QStringLiteral(";102;12;;;;;;;;;"));
}

TEST(FlowChartBinding, OnlyTouchedPropertiesReachEverySelectedObject)
{
    FlowObjects objects;
    TFlowChart chart;
    chartfx::fillScheme(chart);
    TFlowChartObject *a = chart.Object(0), *c = chart.Object(2);
    // The two objects start with different widths and transparency. If the dialog wrote back a
    // property nobody touched, one of them would take over the other's value.
    a->SetShapeWidth(3);
    c->SetShapeWidth(5);
    c->SetTransparent(true);
    chart.Select(a);
    chart.Select(c);
    WhenModal<TFEditObject2> ok([](TFEditObject2 *dlg) {
        // The box gets the focus first, as it would from a user about to press a key in it.
        dlg->ShapeTypeBox()->setFocus();
        QTest::keyClick(dlg->ShapeTypeBox(), Qt::Key_Down); // Rectangle -> Ellipse, marked as chosen
        QTest::mouseClick(dlg->OkButton(), Qt::LeftButton);
    });
    ASSERT_TRUE(EditChartObject(&chart, a));
    EXPECT_EQ(a->ShapeType(), int(fcsEllipse));
    EXPECT_EQ(c->ShapeType(), int(fcsEllipse));
    EXPECT_EQ(a->ShapeWidth(), 3);
    EXPECT_EQ(c->ShapeWidth(), 5);
    EXPECT_FALSE(a->Transparent());
    EXPECT_TRUE(c->Transparent());
    // The binding goes into the first selected object only.
    EXPECT_EQ(a->CustomData(), QStringLiteral(";0;;;;;;;;;;"));
    EXPECT_EQ(c->CustomData(), QString());
}

TEST(FlowChartBinding, LineWidthAcceptsOnlyWholeNumbersInRange)
{
    // No chart is needed here, since the input rule belongs to the edit itself.
    TFEditObject2 dlg;
    QLineEdit *edit = dlg.LineWidthEdit();
    edit->clear();
    // A zero is refused as the first digit, so the edit stays empty.
    QTest::keyClicks(edit, QStringLiteral("0"));
    EXPECT_EQ(edit->text(), QString());
    // The letter and the point are dropped one by one while the digits around them are kept, which
    // leaves 125.
    QTest::keyClicks(edit, QStringLiteral("12a.5"));
    EXPECT_EQ(edit->text(), QStringLiteral("125"));
    // The nines are appended to 125. Four of them fit and give 1259999; the fifth is refused.
    QTest::keyClicks(edit, QStringLiteral("99999"));
    EXPECT_EQ(edit->text(), QStringLiteral("1259999")); // 12599999 would pass 9999999
}

TEST(FlowChartBinding, BadIncomingBindingsRefuseBeforeTheDialogAndLeaveTheScheme)
{
    FlowObjects objects;
    TFlowChart chart;
    chartfx::fillScheme(chart);
    TFlowChartObject *a = chart.Object(0), *b = chart.Object(1), *c = chart.Object(2);
    // B now has a second incoming source besides A. With A bound to 101 and C to 102, the two
    // sources give out different classes.
    chart.CreateConnection(c, b, 10, 2);
    a->SetCustomData(boundTo(101));
    c->SetCustomData(boundTo(102));
    chart.Select(b);
    const QByteArray before = chart.SaveToStream();
    // Should a dialog open after all, this handler closes it, so the test fails at the ran() check
    // and does not hang.
    WhenModal<TFEditObject2> never([](TFEditObject2 *dlg) { dlg->reject(); });
    EXPECT_EQ(errorOf([&] { EditChartObject(&chart, b); }), QStringLiteral("Входящие объекты имеют разные ПД для связки."));
    c->SetCustomData(NewBindingRecord());
    const QByteArray unbound = chart.SaveToStream();
    EXPECT_EQ(errorOf([&] { EditChartObject(&chart, b); }), QStringLiteral("Связные объекты не определены."));
    // Queued events get their turn before ran() is read.
    QApplication::processEvents();
    EXPECT_FALSE(never.ran());
    // The refused call must leave the scheme byte for byte as it was.
    EXPECT_EQ(chart.SaveToStream(), unbound);
    // Shows that the bytes do change with a binding, without which the comparison above would
    // prove little about bindings.
    EXPECT_NE(before, unbound);
}
