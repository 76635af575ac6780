// The constants windows on the test database: the generic windows built from
// "Const.list" (a tree list and a vertical grid), which constants a node
// shows, what OK writes (common or the user's own row, scrambled where the
// description asks, an empty value deleting the row) and what closing asks;
// the base of the hand-made constants windows; the windows standing in for
// the task-tree nodes of the user and common settings.
#include "codepage.h"
#include "form_base_constants.h"
#include "form_params.h"
#include "form_registry.h"
#include "forms_fixture.h"
#include "fw_bin.h"
#include "fw_main_session.h"
#include "fw_sd_session.h"
#include "refbooks_constants.h"
#include "sys_constants.h"
#include "sys_functions.h"
#include "sys_login.h"
#include "sys_tree.h"
#include "sys_user_group.h"
#include "tree_list.h"
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// A hand-made constants window: one line bound to the common constant WIN_NOTE.
class TFormConstNoteT : public TFormBaseConstants
{
    Q_OBJECT
    VELTRA_FORM(TFormConstNoteT)
public:
    TFormConstNoteT(QWidget *AOwner, const QString &Section) : TFormBaseConstants(AOwner, Section)
    {
        edNote = new QLineEdit(ClientArea);
        connect(edNote, &QLineEdit::textEdited, this, [this] { SetModified(true); });
    }
    void LoadConstants(TDMSession *) override { edNote->setText(GetConstValue(QStringLiteral("WIN_NOTE"))); }
    void SaveConstants(TDMSession *) override { SetConstValue(QStringLiteral("WIN_NOTE"), edNote->text()); }
    QLineEdit *edNote;
};

// One line of "Const.list": kind, code, caption, setting, common, task, scrambled, weight.
QString line(int Id, int Kind, const char *Code, const char *Caption, const QString &Setting, bool Common,
             const char *Task, bool Encoded, double Weight)
{
    return QStringLiteral("%1\t%2\t%3\t%4\tПодсказка %3\t%5\t0\t\t%6\t%7\t%8\t%9")
        .arg(Id)
        .arg(Kind)
        .arg(QString::fromUtf8(Code), QString::fromUtf8(Caption), Setting)
        .arg(Common ? 1 : 0)
        .arg(QString::fromUtf8(Task))
        .arg(Encoded ? 1 : 0)
        .arg(Weight);
}

class ConstantsWindowsTest : public ListFormsTest
{
protected:
    void SetUp() override
    {
        ListFormsTest::SetUp();
        // Common constants are changed by administrators: Boss is one.
        loginAs(QStringLiteral("Boss"));
        item = formsfx::addItem(QStringLiteral("Главный склад"), 901);
        const QStringList lines{
            line(1, 0, "T_NOTE", "Примечание", QString(), true, "Финансы", false, 3),
            line(2, 0, "T_OWN", "Своя строка", QString(), false, "Финансы", false, 1),
            line(3, 0, "T_SECRET", "Пароль почты", QString(), true, "Почта", true, 2),
            line(4, 2, "T_STORE", "Склад", QStringLiteral("6997,TpdFormTItem,Name"), true, "Склад", false, 4),
            line(5, 5, "T_FLAG", "Признак", QString(), false, "Склад", false, 5),
            line(6, 12, "T_CAT", "Раздел", QString(), true, "Склад", false, 0),
        };
        VeltraStore().AddEntry(QStringLiteral("Const.list"), toWin1251(lines.join(QLatin1Char('\n'))));
    }
    void TearDown() override
    {
        std::unique_ptr<TSDSession> s(formsfx::connect());
        QSqlQuery q(s->DataConnection());
        q.exec(QStringLiteral("delete from constants where kod starting with 'T_' or kod = 'WIN_NOTE'"));
        s->Commit();
        ListFormsTest::TearDown();
    }

    // Logs in another user, who keeps his layouts where the fixture's user did.
    void loginAs(const QString &Name)
    {
        SetUserConstValue(QStringLiteral("FORM_FOLDER"), QString());
        MainSession()->Commit();
        formsfx::login(Name);
        SetUserConstValue(QStringLiteral("FORM_FOLDER"), m_forms.path());
    }

    // The stored rows of a code: "indication:user:value:encoded".
    static QStringList rows(const QString &Code)
    {
        std::unique_ptr<TSDSession> s(formsfx::connect());
        QSqlQuery q(s->DataConnection());
        q.prepare(QStringLiteral("select indication, coalesce(user_id, 0), fvalue, coalesce(is_encoded, 0) from constants "
                                 "where kod = ? order by indication"));
        q.addBindValue(Code);
        q.exec();
        QStringList out;
        while (q.next())
            out << QStringLiteral("%1:%2:%3:%4")
                       .arg(q.value(0).toInt())
                       .arg(q.value(1).toLongLong() == 0 ? QStringLiteral("-") : QStringLiteral("user"))
                       .arg(q.value(2).toString())
                       .arg(q.value(3).toInt());
        s->Rollback();
        return out;
    }

    // The window of a node with the filter name, shown.
    template <class W> std::unique_ptr<W> open(const QString &FilterName = QString())
    {
        static int nodes = 0; // the tree keeps the nodes of earlier tests
        node = formsfx::addNode(QStringLiteral("Константы %1").arg(++nodes), 6122,
                                QString::fromLatin1(W::staticMetaObject.className()), QString(), 0, FilterName);
        std::unique_ptr<QObject> made(TFormClassOf<W>()->CreateMDI(nullptr, node, QString()));
        std::unique_ptr<W> w(static_cast<W *>(made.release()));
        w->resize(640, 420);
        w->show();
        QApplication::processEvents();
        return w;
    }

    static QStringList codes(TFormBaseConstantsList *W)
    {
        QStringList out;
        for (int i = 0; i < W->Params().Count(); ++i)
            out << W->Params().Param(i)->NameEng();
        return out;
    }

    // Types Text into a row of the vertical grid as a user does: F2, the text, Enter.
    static void typeInto(TFormBaseConstants3 *W, const QString &Code, const QString &Text)
    {
        VerticalGrid *g = W->cxVerticalGrid1;
        g->setFocus();
        g->setCurrentIndex(g->gridModel()->findRow(Code).siblingAtColumn(1));
        QTest::keyClick(g, Qt::Key_F2);
        QWidget *editor = QApplication::focusWidget();
        ASSERT_TRUE(editor && editor != g) << Code.toStdString();
        auto *line = qobject_cast<QLineEdit *>(editor);
        if (!line)
            line = editor->findChild<QLineEdit *>();
        ASSERT_TRUE(line);
        line->selectAll();
        QTest::keyClick(line, Qt::Key_Delete);
        // One key event per character, in any alphabet.
        for (const QChar c : Text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(line, &press);
        }
        QTest::keyClick(line, Qt::Key_Return);
        QApplication::processEvents();
    }

    TObjectID item = 0;
    TpdTree *node = nullptr;
};

} // namespace

// The node's filter name lists the tasks shown: the grid window takes commas
// and line breaks, the tree window splits at commas only; the grid shows the
// filter name as its first row, the tree prefixes each name with its scope
// and orders the rows by weight.
TEST_F(ConstantsWindowsTest, NodeFilterNameChoosesTheTasksShown)
{
    {
        auto w = open<TFormBaseConstants3>(QStringLiteral("Финансы,\r\nСклад"));
        EXPECT_EQ(codes(w.get()), (QStringList{"T_FLAG", "T_CAT", "T_STORE", "T_OWN", "T_NOTE"})) << "by task, scope and weight";
        VerticalGridModel *m = w->cxVerticalGrid1->gridModel();
        const QModelIndex first = m->allRows().first();
        EXPECT_EQ(m->row(first).caption, QStringLiteral("Финансы, Склад"));
        EXPECT_TRUE(m->row(first).bold && m->row(first).centred);
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Константы"));
        w->close();
    }
    {
        auto w = open<TFormBaseConstants2>(QStringLiteral("Финансы,\r\nСклад"));
        EXPECT_EQ(codes(w.get()), (QStringList{"T_OWN", "T_NOTE"})) << "\"\\r\\nСклад\" is no task name here";
        EXPECT_EQ(w->Params().Param(0)->Name(), QStringLiteral("Личные: Своя строка"));
        EXPECT_EQ(w->Params().Param(1)->Name(), QStringLiteral("Общие:   Примечание"));
        EXPECT_EQ(w->ListOpt->FocusedParam(), 0) << "the first row is selected";
        EXPECT_EQ(w->edTooltip->text(), QStringLiteral("Подсказка T_OWN"));
        w->close();
    }
    auto all = open<TFormBaseConstants2>();
    EXPECT_EQ(codes(all.get()).size(), 6);
    EXPECT_EQ(codes(all.get()).first(), QStringLiteral("T_CAT")) << "weight 0 first";
    all->close();
}

// OK (Ctrl+Enter) writes each row into its constant: the common row or the
// logged-in user's own; a reference row its record's identifier; an empty
// row deletes the constant; the accessors see the new values at once.
TEST_F(ConstantsWindowsTest, OkWritesCommonAndOwnRowsAndAnEmptyValueDeletes)
{
    formsfx::setConstant(QStringLiteral("T_NOTE"), QStringLiteral("старое"));
    SetUserConstValue(QStringLiteral("T_OWN"), QStringLiteral("было"));
    SetConstValue(QStringLiteral("T_STORE"), QString::number(item));
    MainSession()->Commit();
    EXPECT_EQ(GetConstValue(QStringLiteral("T_NOTE")), QStringLiteral("старое"));

    auto w = open<TFormBaseConstants3>();
    VerticalGridModel *m = w->cxVerticalGrid1->gridModel();
    EXPECT_EQ(m->displayText(m->findRow(QStringLiteral("T_NOTE")).siblingAtColumn(1)), QStringLiteral("старое"));
    EXPECT_EQ(m->displayText(m->findRow(QStringLiteral("T_STORE")).siblingAtColumn(1)), QStringLiteral("Главный склад"))
        << "a reference shows its record's name";
    typeInto(w.get(), QStringLiteral("T_NOTE"), QStringLiteral("новое"));
    typeInto(w.get(), QStringLiteral("T_OWN"), QString());
    EXPECT_TRUE(w->Modified());
    QTest::keyClick(w->cxVerticalGrid1, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->ModalResult(), int(mrOk));

    EXPECT_EQ(rows(QStringLiteral("T_NOTE")), QStringList{QStringLiteral("0:-:новое:0")});
    EXPECT_EQ(rows(QStringLiteral("T_OWN")), QStringList()) << "emptied: the user's row is gone";
    EXPECT_EQ(rows(QStringLiteral("T_STORE")), QStringList{QStringLiteral("0:-:%1:0").arg(item)});
    EXPECT_EQ(GetConstValue(QStringLiteral("T_NOTE")), QStringLiteral("новое"));
    EXPECT_EQ(GetUserConstValue(QStringLiteral("T_OWN")), QString());

    // A user's own constant goes to that user's row.
    auto again = open<TFormBaseConstants3>();
    typeInto(again.get(), QStringLiteral("T_OWN"), QStringLiteral("моё"));
    again->btnOk->click();
    EXPECT_EQ(rows(QStringLiteral("T_OWN")), QStringList{QStringLiteral("1:user:моё:0")});
}

// The cached accessors read what the window saved: the cache is emptied.
TEST_F(ConstantsWindowsTest, SavingEmptiesTheConstantsCache)
{
    VeltraStore().AddEntry(QStringLiteral("Const.list"),
                           toWin1251(line(1, 3, "DATE_WORK", "Рабочая дата", QString(), false, "Общее", false, 1)));
    SetDateWork(dt::fromDate(QDate(2024, 1, 15)));
    MainSession()->Commit();
    EXPECT_EQ(GetDateWork(), dt::fromDate(QDate(2024, 1, 15))) << "now cached";
    auto w = open<TFormBaseConstants3>();
    typeInto(w.get(), QStringLiteral("DATE_WORK"), QStringLiteral("20022024"));
    w->btnOk->click();
    EXPECT_EQ(GetDateWork(), dt::fromDate(QDate(2024, 2, 20)));
}

// A constant described as scrambled is stored scrambled by both windows,
// shown masked, and left out of the grid window's exports.
TEST_F(ConstantsWindowsTest, ScrambledConstantsStayScrambledMaskedAndUnexported)
{
    formsfx::setConstant(QStringLiteral("T_NOTE"), QStringLiteral("видно"));
    for (const bool grid : {true, false}) {
        SCOPED_TRACE(grid ? "TFormBaseConstants3" : "TFormBaseConstants2");
        std::unique_ptr<TFormBaseConstantsList> w;
        if (grid)
            w = open<TFormBaseConstants3>();
        else
            w = open<TFormBaseConstants2>();
        const int i = int(codes(w.get()).indexOf(QStringLiteral("T_SECRET")));
        ASSERT_GE(i, 0);
        const QString secret = grid ? QStringLiteral("s3cr3t-grid") : QStringLiteral("s3cr3t-tree");
        w->Values().SetText(i, secret);
        w->SetModified(true);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(rows(QStringLiteral("T_SECRET")), QStringList{QStringLiteral("0:-:%1:1").arg(ScrambleText(secret))});
        EXPECT_EQ(SessionConstants()->GetValue(QStringLiteral("T_SECRET"), 0), secret) << "read back clear";

        // Shown again: the value is there but masked.
        std::unique_ptr<TFormBaseConstantsList> shown;
        if (grid)
            shown = open<TFormBaseConstants3>();
        else
            shown = open<TFormBaseConstants2>();
        EXPECT_EQ(shown->Values().Text(i), secret);
        QString cell;
        if (grid) {
            auto *g = static_cast<TFormBaseConstants3 *>(shown.get())->cxVerticalGrid1;
            cell = g->gridModel()->findRow(QStringLiteral("T_SECRET")).siblingAtColumn(1).data().toString();
        } else {
            cell = static_cast<TFormBaseConstants2 *>(shown.get())->ListOpt->ValueIndex(i).data().toString();
        }
        EXPECT_FALSE(cell.isEmpty());
        EXPECT_FALSE(cell.contains(secret));
        if (grid) {
            QTemporaryDir dir;
            ScriptedUi ui;
            for (const char *ext : {"xml", "html", "xls"}) {
                ui.files.push_back(dir.filePath(QStringLiteral("const.") + QLatin1String(ext)));
                const QString file = static_cast<TFormBaseConstants3 *>(shown.get())->ExportRows(QLatin1String(ext));
                ASSERT_FALSE(file.isEmpty());
                QFile f(file);
                ASSERT_TRUE(f.open(QIODevice::ReadOnly));
                const QByteArray bytes = f.readAll();
                EXPECT_FALSE(bytes.contains(secret.toUtf8())) << ext;
                EXPECT_FALSE(bytes.contains(ScrambleText(secret).toUtf8())) << ext;
                if (QLatin1String(ext) != QLatin1String("xls")) {
                    EXPECT_FALSE(bytes.contains(QStringLiteral("Пароль почты").toUtf8())) << ext;
                    EXPECT_TRUE(bytes.contains(QStringLiteral("видно").toUtf8())) << ext;
                }
            }
            // A cancelled dialog writes nothing.
            EXPECT_EQ(static_cast<TFormBaseConstants3 *>(shown.get())->ExportRows(QStringLiteral("xml")), QString());
        }
        shown->close();
    }
}

// Closing: an unmodified window closes without a question; a modified one
// asks "Сохранить изменения?": Cancel stays, No closes without saving, Yes saves.
TEST_F(ConstantsWindowsTest, ClosingAsksOnlyWhenModified)
{
    formsfx::setConstant(QStringLiteral("T_NOTE"), QStringLiteral("старое"));
    {
        ScriptedUi ui;
        auto w = open<TFormBaseConstants3>();
        w->btnCancel->click();
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(ui.questions(), QStringList());
    }
    const struct
    {
        UiButton answer;
        bool open;
        const char *stored;
    } cases[] = {
        {UiButton::Cancel, true, "старое"},
        {UiButton::No, false, "старое"},
        {UiButton::Yes, false, "ответ"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.answer));
        ScriptedUi ui;
        ui.answers.push_back(c.answer);
        auto w = open<TFormBaseConstants3>();
        typeInto(w.get(), QStringLiteral("T_NOTE"), QStringLiteral("ответ"));
        w->close();
        EXPECT_EQ(ui.questions(), QStringList{QStringLiteral("Сохранить изменения?")});
        EXPECT_EQ(ui.records.value(0).caption, QStringLiteral("Вопрос"));
        EXPECT_EQ(w->isVisible(), c.open);
        EXPECT_EQ(rows(QStringLiteral("T_NOTE")), QStringList{QStringLiteral("0:-:%1:0").arg(QString::fromUtf8(c.stored))});
        if (c.open) {
            ui.answers.push_back(UiButton::No);
            w->close();
        }
    }
}

// A reference constant whose identifier is 0 shows nothing, and saving the
// empty row deletes it.
TEST_F(ConstantsWindowsTest, AReferenceOfZeroShowsNothingAndIsDeleted)
{
    SetConstValue(QStringLiteral("T_STORE"), QStringLiteral("0"));
    MainSession()->Commit();
    auto w = open<TFormBaseConstants3>();
    const int i = int(codes(w.get()).indexOf(QStringLiteral("T_STORE")));
    EXPECT_EQ(w->Values().Text(i), QString());
    EXPECT_EQ(w->Params().RefIDs.value(i), QStringLiteral("0"));
    w->SetModified(true);
    w->btnOk->click();
    EXPECT_EQ(rows(QStringLiteral("T_STORE")), QStringList());
}

// A user who administers neither the program nor the node: the common rows
// take no input, and OK writes his own rows only, whatever a common one holds.
TEST_F(ConstantsWindowsTest, APlainUserChangesOnlyHisOwnRows)
{
    formsfx::setConstant(QStringLiteral("T_NOTE"), QStringLiteral("старое"));
    loginAs(QStringLiteral("Ann"));
    auto w = open<TFormBaseConstants3>();
    VerticalGrid *g = w->cxVerticalGrid1;
    g->setFocus();
    g->setCurrentIndex(g->gridModel()->findRow(QStringLiteral("T_NOTE")).siblingAtColumn(1));
    QTest::keyClick(g, Qt::Key_F2);
    EXPECT_EQ(QApplication::focusWidget(), g) << "no editor on a common row";
    w->Values().SetText(int(codes(w.get()).indexOf(QStringLiteral("T_NOTE"))), QStringLiteral("чужое"));
    typeInto(w.get(), QStringLiteral("T_OWN"), QStringLiteral("моё"));
    w->btnOk->click();
    EXPECT_EQ(rows(QStringLiteral("T_NOTE")), QStringList{QStringLiteral("0:-:старое:0")});
    EXPECT_EQ(rows(QStringLiteral("T_OWN")), QStringList{QStringLiteral("1:user:моё:0")});
}

// The base of the hand-made windows: it opens with "Сохранить" disabled, the
// first change enables it, saving commits and disables it again; a window
// without its own loading and saving says so.
TEST_F(ConstantsWindowsTest, HandMadeWindowBase)
{
    formsfx::setConstant(QStringLiteral("WIN_NOTE"), QStringLiteral("заметка"));
    TFormConstNoteT w(nullptr, QStringLiteral("DEF"));
    w.show();
    QApplication::processEvents();
    EXPECT_EQ(w.edNote->text(), QStringLiteral("заметка"));
    EXPECT_FALSE(w.BtnSave->isEnabled());
    w.edNote->setFocus();
    QTest::keyClicks(w.edNote, QStringLiteral("!"));
    EXPECT_TRUE(w.BtnSave->isEnabled());
    QTest::mouseClick(w.BtnSave, Qt::LeftButton);
    EXPECT_FALSE(w.BtnSave->isEnabled());
    EXPECT_EQ(rows(QStringLiteral("WIN_NOTE")), QStringList{QStringLiteral("0:-:заметка!:0")});
    // Closing a modified window: Yes saves.
    ScriptedUi ui;
    ui.answers.push_back(UiButton::Yes);
    QTest::keyClicks(w.edNote, QStringLiteral("?"));
    QTest::mouseClick(w.BtnExit, Qt::LeftButton);
    EXPECT_EQ(ui.questions(), QStringList{QStringLiteral("Сохранить изменения?")});
    EXPECT_EQ(ui.records.value(0).caption, QStringLiteral("Сообщение"));
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(rows(QStringLiteral("WIN_NOTE")), QStringList{QStringLiteral("0:-:заметка!?:0")});

    TFormBaseConstants base(nullptr, QStringLiteral("DEF"));
    EXPECT_EQ(errorOf([&] { base.LoadConstants(MainSession()); }), QStringLiteral("Procedure LoadConstants is not defined!"));
    EXPECT_EQ(errorOf([&] { base.SaveConstants(MainSession()); }), QStringLiteral("Procedure SaveConstants is not defined!"));
}

// The nodes of the user and common settings open the generic window with the
// user's own constants and with the common ones until their own windows exist.
TEST_F(ConstantsWindowsTest, SettingsNodesOpenTheGenericWindow)
{
    const struct
    {
        const char *form;
        const char *window;
        QStringList shown;
    } cases[] = {
        {"TFormConstantsBso", "TFormBaseConstantsOwn", {"T_OWN", "T_FLAG"}},
        {"TFormConstantsGlobal", "TFormBaseConstantsCommon", {"T_SECRET", "T_CAT", "T_NOTE", "T_STORE"}},
    };
    int n = 6050;
    for (const auto &c : cases) {
        TpdTree *settings = formsfx::addNode(QString::fromLatin1(c.form), n++, QString::fromLatin1(c.form),
                                             QStringLiteral("sprstd"));
        const TFormClass *cls = GetTreeNodeFormClass(settings);
        ASSERT_TRUE(cls);
        EXPECT_EQ(cls->ClassName(), QString::fromLatin1(c.window));
        std::unique_ptr<QObject> made(cls->CreateMDI(nullptr, settings, QString()));
        auto *w = static_cast<TFormBaseConstantsList *>(made.get());
        w->show();
        QApplication::processEvents();
        QStringList shown = codes(w);
        std::sort(shown.begin(), shown.end());
        QStringList expected = c.shown;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(shown, expected);
        w->close();
    }
}

// What a user sees: the grid window with a category, a reference, a check
// box and a masked row.
TEST_F(ConstantsWindowsTest, LooksAsAUserSeesIt)
{
    formsfx::setConstant(QStringLiteral("T_NOTE"), QStringLiteral("Отчёты по пятницам"));
    SetConstValue(QStringLiteral("T_STORE"), QString::number(item));
    SetConstValue(QStringLiteral("T_SECRET"), QStringLiteral("пароль"));
    MainSession()->Commit();
    auto w = open<TFormBaseConstants3>();
    const QImage grid = formsfx::look(w.get(), QStringLiteral("constants_grid"));
    EXPECT_FALSE(grid.isNull());
    w->close();
    auto t = open<TFormBaseConstants2>();
    formsfx::look(t.get(), QStringLiteral("constants_tree"));
    t->close();
}

#include "test_constants_windows.moc"
