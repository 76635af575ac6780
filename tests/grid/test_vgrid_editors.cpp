// Editors of the parameter grid: the lookup combo over a lazily fetched
// list, the calculator, the grayed check box, hyperlinks, the button at the
// left and the text typed in the open editor.
#include "grid_fixture.h"
#include "vertical_grid.h"
#include <QApplication>
#include <QDesktopServices>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
    Q_INVOKABLE void open(const QUrl &url) { urls << url; }
};

VerticalGridRow lookupRow(TextTableModel *list, const QStringList &keys = {})
{
    VerticalGridRow r;
    r.name = r.caption = QStringLiteral("Org");
    r.editorKind = GridEditorKind::Lookup;
    r.type = FieldType::LargeInt;
    r.lookup.model = list;
    r.lookup.listFields = QStringList{QStringLiteral("NAME"), QStringLiteral("N")};
    r.lookup.captions = QStringList{QStringLiteral("Название"), QStringLiteral("Номер")};
    r.lookup.widths = {120, 60};
    r.lookup.keyFields = keys;
    r.firstButtonLeft = true;
    return r;
}

QModelIndex openRowEditor(VerticalGrid &g, const char *name)
{
    const QModelIndex value = g.gridModel()->findRow(QString::fromLatin1(name)).siblingAtColumn(1);
    g.setCurrentIndex(value);
    g.edit(value);
    return value;
}

// Types as the keyboard does, one key event per character (any alphabet).
void typeIntoEditor(QWidget *w, const QString &text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

void pressEnter()
{
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCoreApplication::processEvents();
}

} // namespace

TEST(VerticalGridEditors, LookupOverALazyList)
{
    TextTableModel list(600, 256);
    VerticalGrid g;
    VerticalGridModel *m = g.gridModel();
    const QModelIndex top = m->addCategory({}, QStringLiteral("top"), QStringLiteral("Выберите значения фильтров"));
    VerticalGridRow org = lookupRow(&list);
    org.value = 300; // beyond the first batch of the list
    m->addRow(top, org);
    g.resize(420, 300);
    g.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
    QSignalSpy changed(&g, &VerticalGrid::valueChanged);

    // Opened and left without typing: nothing written.
    openRowEditor(g, "Org");
    auto *lookup = qobject_cast<GridLookupEdit *>(g.activeEditor());
    ASSERT_NE(lookup, nullptr);
    EXPECT_EQ(g.editorText(), QStringLiteral("Имя 300"));
    // The button stands at the left of the text.
    EXPECT_EQ(lookup->layout()->itemAt(0)->widget(), lookup->button());
    g.grab().save(QDir::temp().filePath(QStringLiteral("vgrid_lookup.png")));
    pressEnter();
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(m->value(QStringLiteral("Org")), QVariant(300));

    // Typing finds the first row that begins so; Enter writes its key.
    openRowEditor(g, "Org");
    typeIntoEditor(QApplication::focusWidget(), QStringLiteral("Имя 45"));
    EXPECT_EQ(g.editorText(), QStringLiteral("Имя 45"));
    pressEnter();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(m->value(QStringLiteral("Org")).toString(), QStringLiteral("45"));

    // The drop-down: the list fields with their captions and widths.
    openRowEditor(g, "Org");
    lookup = qobject_cast<GridLookupEdit *>(g.activeEditor());
    ASSERT_NE(lookup, nullptr);
    lookup->showPopup();
    QTableView *view = lookup->popupView();
    ASSERT_TRUE(lookup->isPopupVisible());
    ASSERT_EQ(view->model()->columnCount(), 2);
    const int first = view->horizontalHeader()->logicalIndex(0);
    EXPECT_EQ(view->model()->headerData(first, Qt::Horizontal).toString(), QStringLiteral("Название"));
    EXPECT_EQ(view->columnWidth(first), 120);
    EXPECT_EQ(view->currentIndex().row(), 44);
    view->window()->grab().save(QDir::temp().filePath(QStringLiteral("vgrid_lookup_popup.png")));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(2, first)).center());
    EXPECT_FALSE(lookup->isPopupVisible());
    EXPECT_EQ(lookup->value().toString(), QStringLiteral("3"));
}

TEST(VerticalGridEditors, LookupKeyOfSeveralFields)
{
    TextTableModel list(20, 1000);
    GridLookupEdit e(lookupRow(&list, {QStringLiteral("ID"), QStringLiteral("N")}).lookup);
    e.chooseRow(4);
    EXPECT_EQ(e.value().toList().size(), 2);
    EXPECT_EQ(e.value().toList().value(1).toString(), QStringLiteral("5"));
    const QVariant key = e.value();
    e.setValue(QVariant());
    EXPECT_EQ(e.currentRow(), -1);
    e.setValue(key);
    EXPECT_EQ(e.currentRow(), 4);
    EXPECT_EQ(e.lineEdit()->text(), QStringLiteral("Имя 5"));
    // A key the list lacks is kept and shown as it is.
    e.setValue(QVariantList{999, 999});
    EXPECT_EQ(e.currentRow(), -1);
    EXPECT_EQ(e.value().toList().value(0).toInt(), 999);
}

TEST(VerticalGridEditors, CalculatorCheckBoxAndHyperlink)
{
    VerticalGrid g;
    VerticalGridModel *m = g.gridModel();
    const QModelIndex top = m->addCategory({}, QStringLiteral("top"), QStringLiteral("Выберите значения фильтров"));
    VerticalGridRow calc;
    calc.name = calc.caption = QStringLiteral("Sum");
    calc.editorKind = GridEditorKind::Calc;
    calc.type = FieldType::Float;
    calc.value = 12.5;
    m->addRow(top, calc);
    VerticalGridRow check;
    check.name = check.caption = QStringLiteral("Closed");
    check.editorKind = GridEditorKind::Check;
    check.type = FieldType::Boolean;
    check.allowGrayed = true;
    check.grayedValue = false;
    check.grayedText = QStringLiteral("False");
    m->addRow(top, check);
    VerticalGridRow link;
    link.name = link.caption = QStringLiteral("Url");
    link.editorKind = GridEditorKind::Hyperlink;
    link.value = QStringLiteral("veltra.example/doc?id=7");
    m->addRow(top, link);
    g.resize(420, 300);
    g.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
    QSignalSpy changed(&g, &VerticalGrid::valueChanged);

    // The calculator: opened and left alone it writes nothing; its keys count.
    openRowEditor(g, "Sum");
    auto *calcEdit = qobject_cast<GridCalcEdit *>(g.activeEditor());
    ASSERT_NE(calcEdit, nullptr);
    EXPECT_EQ(g.editorText(), QStringLiteral("12,5"));
    pressEnter();
    EXPECT_EQ(changed.count(), 0);
    openRowEditor(g, "Sum");
    calcEdit = qobject_cast<GridCalcEdit *>(g.activeEditor());
    calcEdit->showPopup();
    calcEdit->popup()->grab().save(QDir::temp().filePath(QStringLiteral("vgrid_calculator.png")));
    for (QChar k : QStringLiteral("*2+1/0="))
        calcEdit->press(k);
    EXPECT_EQ(calcEdit->lineEdit()->text(), QStringLiteral("26")); // a division by zero leaves the number
    calcEdit->hidePopup();
    calcEdit->lineEdit()->setFocus();
    pressEnter();
    EXPECT_DOUBLE_EQ(m->value(QStringLiteral("Sum")).toDouble(), 26);

    // A check box without a value is grayed and reads as its grayed value.
    const QModelIndex closed = m->findRow(QStringLiteral("Closed")).siblingAtColumn(1);
    EXPECT_EQ(closed.data(Qt::CheckStateRole).toInt(), Qt::PartiallyChecked);
    EXPECT_EQ(m->value(closed), QVariant(false));
    EXPECT_EQ(m->displayText(closed), QStringLiteral("False"));
    EXPECT_TRUE(m->setData(closed, Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(closed.data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(m->value(closed), QVariant(true));

    // Ctrl+click follows a web link; other schemes never leave the program.
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    const QModelIndex url = m->findRow(QStringLiteral("Url")).siblingAtColumn(1);
    QTest::mouseClick(g.viewport(), Qt::LeftButton, Qt::ControlModifier, g.visualRect(url).center());
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls[0].toString(), QStringLiteral("http://veltra.example/doc?id=7"));
    EXPECT_FALSE(openGridHyperlink(QStringLiteral("file:///usr/bin/xterm")));
    EXPECT_FALSE(openGridHyperlink(QStringLiteral("javascript:alert(1)")));
    EXPECT_EQ(catcher.urls.size(), 1);
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    EXPECT_EQ(changed.count(), 2); // the sum and the check box
}

#include "test_vgrid_editors.moc"
