// The administrator's settings windows over the text list files: which file
// each opens, the language variant first, the column window opened from a
// list window's command with its band chooser, the report list filtered by a
// class's line of descent with its print settings, and the constants' names.
#include "codepage.h"
#include "form_base_report_settings.h"
#include "form_registry.h"
#include "form_settings.h"
#include "forms_fixture.h"
#include "fw_bin.h"
#include "fw_main_session.h"
#include "fw_pd_list_dataset.h"
#include "grid_source.h"
#include "grid_view.h"
#include "modal_driver.h"
#include "refbooks_constants.h"
#include "ui_service.h"
#include <QApplication>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

// A list window whose column settings the administrator edits.
class TFormColumnsOwnerT : public TFormBaseCxGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormColumnsOwnerT)
public:
    using TFormBaseCxGrid::TFormBaseCxGrid;
    static const QMetaObject *GetPDClass() { return &TpdFormTItem::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdFormTItemList::staticMetaObject; }
};

// Fixture that points REPORTS_FOLDER at a temporary folder and switches the store off, so the
// windows under test read and write plain text files that a test can prepare and read back.
class ReportSettingsTest : public FormsTest
{
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        SetUseVeltraStore(false);
        formsfx::setConstant(QStringLiteral("REPORTS_FOLDER"), dir.path());
        SetCurrentLocale(1049);
    }
    // Tests change the locale and one of them switches the store on, so both go back to 1049 and
    // store-on here, before the base class takes its own part down.
    void TearDown() override
    {
        SetCurrentLocale(1049);
        SetUseVeltraStore(true);
        FormsTest::TearDown();
    }
    // A text list file under the reports folder ("/" or "\" separators).
    QString writeFile(const QString &Name, const QStringList &Lines)
    {
        // Callers may pass either separator. Backslashes become slashes because outside Windows a
        // backslash is an ordinary character in a file name, and the whole path would become one
        // odd name.
        const QString path = dir.filePath(QString(Name).replace(QLatin1Char('\\'), QLatin1Char('/')));
        // Opening a file for writing does not make its folder, so the parent levels come first.
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        // A non-fatal check, since the ASSERT macros return without a value and cannot stand in a
        // function that returns one.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The lines are joined by CR LF with none after the last, and encoded as Windows-1251. An
        // empty list gives an empty file, which is enough where only its existence matters.
        f.write(toWin1251(Lines.join(QStringLiteral("\r\n"))));
        return path;
    }
    // A file that cannot be opened reads as an empty string, so a missing result shows up as a
    // failed text check in the test.
    QString readFile(const QString &Name)
    {
        QFile f(dir.filePath(Name));
        return f.open(QIODevice::ReadOnly) ? fromWin1251(f.readAll()) : QString();
    }
    // Opens a window the way its callers do: parameters first, then SetParams, then show. The
    // window gets a bare pointer to m_params, and the next call replaces that object, so a window
    // from an earlier call must be gone before open is used again.
    template <class W> std::unique_ptr<W> open(int ListMode, const QVariant &ModeValue)
    {
        m_params = std::make_unique<TParamsCxGrid>();
        m_params->ListMode = ListMode;
        m_params->ModeValue = ModeValue;
        auto w = std::make_unique<W>(nullptr, QStringLiteral("DEF"));
        w->SetParams(m_params.get());
        w->resize(900, 300);
        w->show();
        // Lets the events queued by show run, so the checks that follow see a window that has
        // settled.
        QApplication::processEvents();
        return w;
    }
    // Finds the column by its field name, so the checks do not depend on the order of the grid's
    // columns. Row counts in the grid's model.
    static QString cell(TFormBaseCxGrid *W, int Row, const QString &Field)
    {
        return W->Grid->model()->index(Row, gridSourceColumn(W->Grid->model(), Field)).data(Qt::DisplayRole).toString();
    }
    QTemporaryDir dir;
    std::unique_ptr<TParamsCxGrid> m_params;
};

// Cuts the root and one separator off a full name and turns backslashes into slashes: with root
// "/tmp/x", "/tmp/x\Kassa\Kassa.band" gives "Kassa/Kassa.band". It does not check that File begins
// with Root, so a wrong root shows only as a failed comparison.
QString tail(const QString &File, const QString &Root)
{
    return QDir::fromNativeSeparators(QString(File).replace(QLatin1Char('\\'), QLatin1Char('/'))).mid(Root.size() + 1);
}

} // namespace

TEST_F(ReportSettingsTest, EachModeNamesItsFileAndTheLanguageVariantWins)
{
    // These two are the only files on disk with a language suffix. Under 1033 they must win, while
    // a name without such a file falls back to the plain one.
    writeFile(QStringLiteral("Finance/Balance/Balance.column1033"), {});
    writeFile(QStringLiteral("FormSettings/TFormOrg/TFormOrg.vcolumn1033"), {});
    // In mode 1 the value is a pair of folder and report name, and an empty folder drops that
    // level: "" and "Kassa" give Kassa/Kassa.band. In mode 2 the value is a window class, placed
    // under FormSettings. The first two rows differ in locale alone.
    const struct
    {
        int mode;
        QVariant value;
        const char *ext;
        int locale;
        const char *file;
    } cases[] = {
        {1, QVariantList{QStringLiteral("Finance"), QStringLiteral("Balance")}, ".column", 1033, "Finance/Balance/Balance.column1033"},
        {1, QVariantList{QStringLiteral("Finance"), QStringLiteral("Balance")}, ".column", 1049, "Finance/Balance/Balance.column"},
        {1, QVariantList{QString(), QStringLiteral("Kassa")}, ".band", 1033, "Kassa/Kassa.band"},
        {2, QStringLiteral("TFormOrg"), ".vcolumn", 1033, "FormSettings/TFormOrg/TFormOrg.vcolumn1033"},
        {2, QStringLiteral("TFormOrg"), ".column", 1033, "FormSettings/TFormOrg/TFormOrg.column"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        SetCurrentLocale(c.locale);
        const QString file = ReportSettingsFile(c.mode, c.value, QLatin1String(c.ext), QLatin1String(c.ext) != QLatin1String(".band"));
        EXPECT_EQ(tail(file, QDir::fromNativeSeparators(dir.path())), QLatin1String(c.file));
        // Nothing was written under Kassa beforehand, so in that case the folder can only come
        // from the call itself.
        EXPECT_TRUE(QFileInfo(QFileInfo(dir.filePath(QLatin1String(c.file))).path()).isDir()) << "the folder is made";
    }
    // Mode 3 takes the whole name and makes its folder; the store serves relative names.
    const QString whole = dir.filePath(QStringLiteral("Other/Some.column"));
    // The locale is still 1033 from the last case, but there is no Some.column1033 on disk, so the
    // name comes back exactly as given.
    EXPECT_EQ(ReportSettingsFile(3, whole, QStringLiteral(".column"), true), whole);
    EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("Other"))).exists());
    // With the store on, the same modes give names with backslashes and without the reports folder
    // in front.
    SetUseVeltraStore(true);
    EXPECT_EQ(ReportSettingsFile(1, QVariantList{QStringLiteral("Finance"), QStringLiteral("Balance")}, QStringLiteral(".column"), false),
              QStringLiteral("Finance\\Balance\\Balance.column"));
    EXPECT_EQ(ReportSettingsFile(2, QStringLiteral("TFormOrg"), QStringLiteral(".vcolumn"), false),
              QStringLiteral("FormSettings\\TFormOrg\\TFormOrg.vcolumn"));
}

TEST_F(ReportSettingsTest, ColumnWindowFromAListWindowEditsItsFileAndChoosesABand)
{
    RegisterFormClass(TFormClassOf<TFormColumnsOwnerT>(), QStringLiteral("Колонки окна"));
    formsfx::addNode(QStringLiteral("Настройка колонок"), 6115, QStringLiteral("TFormBaseReportColumn"));
    const QString folder = QStringLiteral("FormSettings/TFormColumnsOwnerT/");
    // The seventh field is the order number: 2 for Сумма and 1 for Название, so the grid must show
    // them in the opposite order to the file. The fifth field, empty in both lines, is the band
    // that the test fills in.
    writeFile(folder + QStringLiteral("TFormColumnsOwnerT.column"),
              {QStringLiteral("1\tСумма\tSUMMA\t90\t\t0\t2\t0\t0\t0\t\t\t0\t0\t0\t0\t0\t0\t0\t\t0\t0"),
               QStringLiteral("2\tНазвание\tNAME\t200\t\t0\t1\t0\t0\t0\t\t\t0\t0\t0\t0\t0\t0\t0\t\t0\t0")});
    writeFile(folder + QStringLiteral("TFormColumnsOwnerT.band"), {QStringLiteral("1\tДеньги\t0"), QStringLiteral("2\tПрочее\t1")});

    // Declared before the owner, so it is destroyed after the window that was given its address.
    TParamsCxGrid params;
    TFormColumnsOwnerT owner(nullptr, QStringLiteral("DEF"));
    owner.SetParams(&params);
    owner.show();
    QApplication::processEvents();
    // The owner's admin command opens the settings window modally on its own file.
    QAction *command = owner.findChild<QAction *>(QStringLiteral("btColumnSet"));
    ASSERT_TRUE(command);
    // The checks inside the callback would pass unnoticed if the settings window never opened;
    // this flag turns that into a failure.
    bool seen = false;
    // The driver is set up before the command runs, because a modal window keeps control until it
    // is closed and nothing after the trigger could reach it.
    testfx::driveModal<TFormBaseReportColumn>([&](TFormBaseReportColumn &w) {
        seen = true;
        EXPECT_TRUE(w.windowTitle().startsWith(QStringLiteral("Настройка колонок ")));
        EXPECT_TRUE(w.windowTitle().endsWith(QStringLiteral("TFormColumnsOwnerT.column")));
        ASSERT_TRUE(w.List);
        ASSERT_EQ(w.List->Count(), 2);
        EXPECT_EQ(cell(&w, 0, QStringLiteral("Name")), QStringLiteral("Название")) << "sorted by number";
        EXPECT_EQ(w.Grid->columns()->band(1).caption, QStringLiteral("Настройка"));
        formsfx::look(&w, QStringLiteral("report_column_settings"));
        // The band button: the band window of the same settings, its row chosen by a click.
        w.Grid->controller()->locateSourceRow(0);
        QStringList bands;
        // Set up before BandButtonClick for the same reason: the chooser is modal too. The
        // callback notes the bands on offer before the row Деньги is clicked.
        formsfx::clickRowAndOk(QStringLiteral("Name"), QStringLiteral("Деньги"), [&bands](QWidget *Chooser) {
            auto *b = qobject_cast<TFormBaseReportBand *>(Chooser);
            // A chooser of another class or one without a list leaves the names empty, and the
            // comparison below fails without touching a null pointer.
            for (int i = 0; b && b->List && i < b->List->Count(); ++i)
                bands << static_cast<TpdReportBand *>(b->List->Items(i))->Name();
        });
        w.BandButtonClick();
        EXPECT_EQ(bands, (QStringList{QStringLiteral("Деньги"), QStringLiteral("Прочее")}));
        // The window closes with cancel, yet the file checked below holds the band: the choice
        // does not wait for an OK of the column window.
        w.CloseWith(mrCancel);
    });
    // Queued, so the command starts from processEvents on the next line and the modal window runs
    // inside that call.
    QMetaObject::invokeMethod(command, &QAction::trigger, Qt::QueuedConnection);
    QApplication::processEvents();
    EXPECT_TRUE(seen);
    const QString text = readFile(folder + QStringLiteral("TFormColumnsOwnerT.column"));
    // The tab after Деньги ties the match to the whole fifth field. In the other line two tabs in
    // a row show that its band is still empty.
    EXPECT_TRUE(text.contains(QStringLiteral("2\tНазвание\tNAME\t200\tДеньги\t"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("1\tСумма\tSUMMA\t90\t\t"))) << "the other line is untouched";
    owner.close();
}

TEST_F(ReportSettingsTest, ReportListKeepsTheClassLineAndSavesThePrintSettings)
{
    // Reports of a class, of its ancestor, of the ancestor's other descendant,
    // of an unrelated class and one without a class.
    writeFile(QStringLiteral("Reports.list"),
              {QStringLiteral("1\tLines\tПо строкам\t\t1\t0\tTpdReportInfoLine\tKassa"),
               QStringLiteral("2\tBase\tПо параметрам\t\t1\t0\tTpdReportInfoBase\t"),
               QStringLiteral("3\tConsts\tПо константам\t\t1\t0\tTpdReportInfoConst\t"),
               QStringLiteral("4\tTree\tПо дереву\t\t1\t0\tTpdTree\t"),
               QStringLiteral("5\tLoose\tБез класса\t\t1\t0\t\t")});
    // Collects the second field of each line, in list order. A window without a list gives no
    // names.
    const auto names = [](TFormBaseCxGrid *W) {
        QStringList n;
        for (int i = 0; W->List && i < W->List->Count(); ++i)
            n << static_cast<TpdReportInfo *>(W->List->Items(i))->FormName();
        return n;
    };
    auto all = open<TFormBaseReportInfo>(1, QVariant());
    EXPECT_EQ(names(all.get()).size(), 5);
    EXPECT_TRUE(all->windowTitle().endsWith(QStringLiteral("Reports.list")));
    formsfx::look(all.get(), QStringLiteral("report_info_settings"));
    // The window must go before the next open, which frees the parameters it was given.
    all.reset();
    // Mode 2 keeps reports whose class lies on the named class's line, upwards or downwards. For
    // TpdReportInfoLine that is itself and its ancestor; the sibling, the unrelated class and the
    // report without a class drop out. The temporary window lives until the end of the whole
    // expression, so the bare pointer stays valid in names.
    EXPECT_EQ(names(open<TFormBaseReportInfo>(2, QStringLiteral("TpdReportInfoLine")).get()),
              (QStringList{QStringLiteral("Lines"), QStringLiteral("Base")}));
    // Seen from the ancestor the line runs down into both branches, so the two descendants stay as
    // well.
    EXPECT_EQ(names(open<TFormBaseReportInfo>(2, QStringLiteral("TpdReportInfoBase")).get()),
              (QStringList{QStringLiteral("Lines"), QStringLiteral("Base"), QStringLiteral("Consts")}));
    EXPECT_EQ(names(open<TFormBaseReportInfo>(2, QStringLiteral("TNoSuchClass")).get()).size(), 5) << "an unknown class filters nothing";

    // The print settings of the first report: shown empty, saved with all three elements.
    auto w = open<TFormBaseReportInfo>(1, QVariant());
    // The first report is Lines with folder Kassa, which gives the path
    // Kassa/Lines/PrintReport.xml read below.
    w->Grid->controller()->locateSourceRow(0);
    w->OrgSettingsExecute();
    EXPECT_TRUE(w->gbPrint->isVisible());
    EXPECT_TRUE(w->edObject->text().isEmpty());
    // Only one of the texts is filled in, so the other two show how empty ones are saved.
    w->edSql->setText(QStringLiteral("a.org_id"));
    ScriptedUi ui;
    w->findChild<QPushButton *>(QStringLiteral("btSavePrint"))->click();
    EXPECT_FALSE(w->gbPrint->isVisible());
    QDomDocument doc;
    // A file that was not written reads as empty text, which is not valid XML, so the test stops
    // here.
    ASSERT_TRUE(doc.setContent(readFile(QStringLiteral("Kassa/Lines/PrintReport.xml"))));
    const QDomElement org = doc.documentElement().firstChildElement(QStringLiteral("org"));
    EXPECT_EQ(doc.documentElement().tagName(), QStringLiteral("root"));
    // A missing element is null while an empty one is not, so this tells "written empty" from "not
    // written".
    EXPECT_FALSE(org.firstChildElement(QStringLiteral("Pd")).isNull()) << "empty texts are written too";
    EXPECT_EQ(org.firstChildElement(QStringLiteral("Sql")).text(), QStringLiteral("a.org_id"));
    EXPECT_FALSE(org.firstChildElement(QStringLiteral("Email")).isNull());
    ASSERT_FALSE(ui.records.isEmpty());
    EXPECT_EQ(ui.records.last().what, QStringLiteral("balloon"));
    EXPECT_EQ(ui.records.last().caption, QStringLiteral("Сохранение настроек"));
    // Shown again, the group reads what was saved.
    w->OrgSettingsExecute();
    EXPECT_EQ(w->edSql->text(), QStringLiteral("a.org_id"));
}

TEST_F(ReportSettingsTest, ConstantsShareAnEnglishNameOnlyWithCategories)
{
    // Kind 12 is a category, kind 0 a plain value.
    writeFile(QStringLiteral("Const.list"),
              {QStringLiteral("1\t12\tGROUP\tГруппа\t\t\t0\t\t0\t\t0\t0\t0"),
               QStringLiteral("2\t0\tRATE\tСтавка\t\t\t0\t\t0\t\t0\t0\t0"),
               QStringLiteral("3\t12\tOTHER\tЕщё группа\t\t\t0\t\t0\t\t0\t0\t0"),
               QStringLiteral("4\t0\tSUM\tСумма\t\t\t0\t\t0\t\t0\t0\t0")});
    auto w = open<TFormBaseReportInfoConst>(-100, QVariant());
    ASSERT_TRUE(w->List);
    ASSERT_EQ(w->List->Count(), 4);
    // Leaves the row in editing without posting it, so that the save command meets the unsaved
    // name and has to accept or refuse it.
    const auto rename = [&](int Row, const QString &Name) {
        w->Grid->controller()->locateSourceRow(Row);
        w->FDataset->Edit();
        w->FDataset->FieldByName(QStringLiteral("NameEng"))->SetValue(Name);
    };
    ScriptedUi ui;
    // A second value named RATE is refused through the save command; the row stays in editing.
    rename(3, QStringLiteral("RATE"));
    QMetaObject::invokeMethod(w->aSave, &QAction::trigger, Qt::QueuedConnection);
    QApplication::processEvents();
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Название анг. не угикально.")});
    EXPECT_TRUE(w->FDataset->Editing());
    EXPECT_TRUE(w->isVisible());
    // The refused row is still being edited; the edit is dropped before the next rename moves to
    // another row. The file check that follows shows that nothing was written.
    w->FDataset->Cancel();
    EXPECT_TRUE(readFile(QStringLiteral("Const.list")).contains(QStringLiteral("4\t0\tSUM\t")));
    // A name that only a category carries may be taken again.
    rename(2, QStringLiteral("GROUP"));
    // Forgets the earlier refusal, so the empty message list below speaks for the second save
    // alone.
    ui.clear();
    QMetaObject::invokeMethod(w->aSave, &QAction::trigger, Qt::QueuedConnection);
    QApplication::processEvents();
    EXPECT_TRUE(ui.messages().isEmpty());
    EXPECT_TRUE(readFile(QStringLiteral("Const.list")).contains(QStringLiteral("3\t12\tGROUP\t")));
}

#include "test_report_settings.moc"
