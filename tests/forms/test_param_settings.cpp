// The parameter settings windows: where a report keeps its parameters, the
// reference and look-up settings composed with their choosers and dialog,
// and every new setting written to the file at once.
#include "codepage.h"
#include "form_base_dbgrid.h"
#include "form_base_report_info.h"
#include "form_registry.h"
#include "form_report_info.h"
#include "form_services.h"
#include "forms_fixture.h"
#include "fw_bin.h"
#include "fw_main_session.h"
#include "fw_txt.h"
#include "grid_source.h"
#include "grid_view.h"
#include "refbooks_constants.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

namespace {

// A reference book that answers a chooser with what the test asks for.
template <int Num> class TFormChooserT : public TFormBaseList
{
public:
    using TFormBaseList::TFormBaseList;
    static const QMetaObject *GetPDClass() { return &TpdFormTItem::staticMetaObject; }
    // The request is logged before the answer is looked at, so cancelled choices are recorded too.
    // The logged copy keeps the Value the caller passed in, not the answer given below.
    static bool ShowChooser(TChooseRequest &Request)
    {
        Requests.append(Request);
        // An empty queue and a null first answer both mean that the user cancelled. The null is
        // used up, so a queue of {null, X} cancels the first call and answers X to the second.
        if (Answers.isEmpty() || Answers.first().isNull()) {
            if (!Answers.isEmpty())
                Answers.removeFirst();
            return false;
        }
        Request.Value = Answers.takeFirst();
        return true;
    }
    // Statics of a template exist once for each Num, which is all Num is for: 6100 and 6113 get
    // separate queues. Two windows derived from the same Num would take each other's answers.
    inline static QVariantList Answers;
    inline static QList<TChooseRequest> Requests;
};

class TFormWindowsT : public TFormChooserT<6100>
{
    Q_OBJECT
    VELTRA_FORM(TFormWindowsT)
public:
    using TFormChooserT::TFormChooserT;
};

class TFormClassFieldsT : public TFormChooserT<6113>
{
    Q_OBJECT
    VELTRA_FORM(TFormClassFieldsT)
public:
    using TFormChooserT::TFormChooserT;
};

// A list window with a filter panel whose files lie on disk.
class TFormFilterSetT : public TFormBaseCxGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormFilterSetT)
public:
    using TFormBaseCxGrid::TFormBaseCxGrid;
    static const QMetaObject *GetPDClass() { return &TpdFormTItem::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdFormTItemList::staticMetaObject; }
};

class ParamSettingsTest : public FormsTest
{
protected:
    static void SetUpTestSuite()
    {
        // This function hides the base one of the same name, so the base set-up runs only because
        // it is called here.
        FormsTest::SetUpTestSuite();
        RegisterFormClass(TFormClassOf<TFormWindowsT>(), QStringLiteral("Окна"));
        RegisterFormClass(TFormClassOf<TFormClassFieldsT>(), QStringLiteral("Поля"));
    }
    void SetUp() override
    {
        FormsTest::SetUp();
        // The store switch outlives a single test, so each test begins with it off and parameter
        // files are looked for on disk.
        SetUseVeltraStore(false);
        // The node numbers repeat the template arguments of the two chooser classes, and the names
        // repeat their class names; keep them in step.
        formsfx::addNode(QStringLiteral("Окна"), 6100, QStringLiteral("TFormWindowsT"));
        formsfx::addNode(QStringLiteral("Поля"), 6113, QStringLiteral("TFormClassFieldsT"));
        // The queues are static and outlast the fixture object. An unused answer or an old request
        // from one test would otherwise show up in the next.
        TFormWindowsT::Answers.clear();
        TFormWindowsT::Requests.clear();
        TFormClassFieldsT::Answers.clear();
        TFormClassFieldsT::Requests.clear();
    }
    // Writes the lines with CRLF between them and none after the last, and returns the full path.
    // The file is closed as the function returns, so callers can read it straight away. A
    // subfolder in Name must already exist, since QFile makes none.
    QString writeFile(const QString &Name, const QStringList &Lines)
    {
        QFile f(dir.filePath(Name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(toWin1251(Lines.join(QStringLiteral("\r\n"))));
        return f.fileName();
    }
    // The settings of the file's parameters as a fresh read finds them.
    static QStringList settingsIn(const QString &File)
    {
        std::unique_ptr<TpdReportInfoLineList> list(
            TpdListTxt::CreateFromFile<TpdReportInfoLineList>(MainSession(), &TpdReportInfoLine::staticMetaObject, File));
        QStringList s;
        for (int i = 0; i < list->Count(); ++i)
            s << list->Items(i)->Setting();
        return s;
    }
    // Each test has its own fixture object and so its own folder, removed with its contents when
    // the test ends.
    QTemporaryDir dir;
};

} // namespace

TEST_F(ParamSettingsTest, ReportParametersFileLiesInTheReportsFolder)
{
    formsfx::setConstant(QStringLiteral("REPORTS_FOLDER"), dir.path());
    const QString reports = GetReportsFolder();
    struct Case
    {
        bool store;
        const char *folder, *form, *file;
    } cases[] = {
        {true, "Касса", "Отчет1", "Касса\\Отчет1\\Отчет1.info"},
        {true, "", "Отчет1", "Отчет1\\Отчет1.info"},
        {false, "Касса", "Отчет2", "Касса\\Отчет2\\Отчет2.info"},
        {false, "", "Отчет3", "Отчет3\\Отчет3.info"},
    };
    for (const Case &c : cases) {
        SetUseVeltraStore(c.store);
        const QString file = ReportInfoFile(QVariantList{QString::fromUtf8(c.folder), QString::fromUtf8(c.form)});
        const QString expected = QString::fromUtf8(c.file);
        // With the store on, the path must match in full, with nothing in front. With it off, only
        // the ending is compared, because the reports folder comes first.
        if (c.store) {
            EXPECT_EQ(file, expected);
            continue;
        }
        ASSERT_TRUE(file.endsWith(expected)) << file.toStdString();
        // For the folder "Касса" and the form "Отчет2" this checks that Касса/Отчет2 exists under
        // the temporary folder. The replacement works on a copy because replace() changes the
        // string in place.
        EXPECT_TRUE(QDir(dir.path()).exists(QFileInfo(QString(expected).replace(QLatin1Char('\\'), QLatin1Char('/'))).path()))
            << "the folder is made on disk: " << c.file;
        // An empty folder name must drop out together with its separator, or the path for "Отчет3"
        // would contain a doubled one.
        EXPECT_FALSE(file.contains(QStringLiteral("\\\\")) || file.contains(QStringLiteral("/\\"))) << file.toStdString();
    }
    SetUseVeltraStore(false);
}

TEST_F(ParamSettingsTest, LookupSettingAlwaysHasSixPieces)
{
    // Six pieces always mean five carets. "TpdOrg^a.name" has two pieces and gains four empty
    // ones, while the seventh piece "G" is dropped.
    const struct
    {
        const char *in, *out;
    } cases[] = {
        {"", "^^^^^"},
        {"TpdOrg^a.name", "TpdOrg^a.name^^^^"},
        {"A^B^C^D^E^F", "A^B^C^D^E^F"},
        {"A^B^C^D^E^F^G", "A^B^C^D^E^F"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(JoinLookupSetting(SplitLookupSetting(QString::fromUtf8(c.in))), QString::fromUtf8(c.out)) << c.in;

    // The dialog: pieces into the edits, the class from the window chooser, OK joins; Cancel keeps.
    TFormBaseReportInfoBaseDlg dlg(nullptr, TFormBase::TempForCaption);
    dlg.Setting = QStringLiteral("TpdOrg^a.name;a.info^NAME;INFO");
    dlg.show();
    EXPECT_EQ(dlg.edPdClass->text(), QStringLiteral("TpdOrg"));
    EXPECT_EQ(dlg.edFieldsNames->text(), QStringLiteral("NAME;INFO"));
    EXPECT_EQ(dlg.edKeyFields->text(), QString());
    // The answer has one element for each name in KeyField "TreeNum;PdClass". The dialog puts only
    // the second, the class, into its edit.
    TFormWindowsT::Answers = {QVariantList{6997, QStringLiteral("TpdFormTItem")}};
    dlg.edPdClassClick();
    ASSERT_EQ(TFormWindowsT::Requests.size(), 1);
    EXPECT_EQ(TFormWindowsT::Requests[0].KeyField, QStringLiteral("TreeNum;PdClass"));
    EXPECT_EQ(TFormWindowsT::Requests[0].Caption, QStringLiteral("Справочник."));
    EXPECT_EQ(dlg.edPdClass->text(), QStringLiteral("TpdFormTItem"));
    dlg.edFieldsCaptions->setText(QStringLiteral("Имя;Описание"));
    formsfx::look(&dlg, QStringLiteral("param_lookup_dialog"));
    dlg.btOk->click();
    EXPECT_EQ(dlg.ModalResult(), 1);
    EXPECT_EQ(dlg.Setting, QStringLiteral("TpdFormTItem^a.name;a.info^NAME;INFO^Имя;Описание^^"));

    TFormBaseReportInfoBaseDlg cancelled(nullptr, TFormBase::TempForCaption);
    cancelled.Setting = QStringLiteral("A^B");
    cancelled.show();
    cancelled.edFields->setText(QStringLiteral("changed"));
    cancelled.btCancel->click();
    // The modal result does not tell OK from Cancel. A caller has to go by Setting, which only OK
    // rebuilds from the edits.
    EXPECT_EQ(cancelled.ModalResult(), 1) << "both buttons give OK";
    EXPECT_EQ(cancelled.Setting, QStringLiteral("A^B"));
}

TEST_F(ParamSettingsTest, SettingButtonComposesAndSavesTheSettingAtOnce)
{
    // Fields are separated by tabs: the second is the kind (0, 2 and 13 here), the third the name,
    // and the sixth the setting that the button rewrites.
    const QString file = writeFile(QStringLiteral("T.filter"),
                                   {QStringLiteral("1\t0\tS\tСтрока\t\t\t0\t\t\t120\t10\t10\t150\t"),
                                    QStringLiteral("2\t2\tR\tСправочник\t\told\t0\t\t\t120\t40\t10\t150\t"),
                                    QStringLiteral("3\t13\tL\tLookup\t\tTpdOrg^a.name\t0\t\t\t120\t70\t10\t150\t")});
    TParamsCxGrid params;
    params.ListMode = 2;
    params.ModeValue = file;
    TFormBaseReportInfoLine w(nullptr, QStringLiteral("DEF"));
    w.SetParams(&params);
    w.resize(900, 240);
    w.show();
    QApplication::processEvents();
    ASSERT_TRUE(w.List);
    ASSERT_EQ(w.List->Count(), 3);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Параметры отчета"));
    const int kindColumn = w.Grid->columns()->indexOfField(QStringLiteral("TypeObject.Name"));
    // indexOfField is checked before at() uses the result, because a missing column would give an
    // index that at() cannot take.
    ASSERT_GE(kindColumn, 0);
    EXPECT_EQ(w.Grid->columns()->at(kindColumn).pickItems, ParameterKindNames());
    formsfx::look(&w, QStringLiteral("param_settings_window"));

    // The button handler works on the grid's current row, so the row is located first. Rows count
    // from zero: press(1) is the line of kind 2.
    const auto press = [&](int Row) {
        w.Grid->controller()->locateSourceRow(Row);
        w.DBGridSettingButtonClick();
    };
    // A plain text parameter has nothing to choose.
    press(0);
    EXPECT_TRUE(TFormWindowsT::Requests.isEmpty());
    // Kind 2: cancelling either choice keeps the setting.
    TFormWindowsT::Answers = {QVariant()};
    // The first press cancels the window choice; the second picks a window and then cancels the
    // field choice. Neither may leave a half-built setting in the file.
    press(1);
    TFormWindowsT::Answers = {QVariantList{6997, QStringLiteral("TpdFormTItem")}};
    TFormClassFieldsT::Answers = {QVariant()};
    press(1);
    EXPECT_EQ(settingsIn(file).value(1), QStringLiteral("old"));
    // The number arrives as a double this time and must still be written as "6997", with no
    // fraction. The setting joins number, class and field with commas, unlike the carets of kind
    // 13.
    TFormWindowsT::Answers = {QVariantList{6997.0, QStringLiteral("TpdFormTItem")}};
    TFormClassFieldsT::Answers = {QStringLiteral("Name")};
    press(1);
    ASSERT_FALSE(TFormClassFieldsT::Requests.isEmpty());
    // Cancelled requests are logged as well, so the last one belongs to the press that succeeded.
    // The reference points into the static list and is used only before the next press.
    const TChooseRequest &field = TFormClassFieldsT::Requests.last();
    EXPECT_EQ(field.KeyField, QStringLiteral("Name"));
    EXPECT_EQ(field.Caption, QStringLiteral("Поле справочника."));
    // The class picked in the first chooser is handed to the second, which lists the fields of
    // that class.
    EXPECT_EQ(field.ModeValue, (QVariantList{QStringLiteral("TpdFormTItem"), QString()}));
    EXPECT_TRUE(field.ReadOnly);
    EXPECT_EQ(settingsIn(file).value(1), QStringLiteral("6997,TpdFormTItem,Name")) << "written at once";
    EXPECT_EQ(w.Grid->model()->index(1, gridSourceColumn(w.Grid->model(), QStringLiteral("Setting"))).data(Qt::DisplayRole).toString(),
              QStringLiteral("6997,TpdFormTItem,Name"));

    // Kind 13: the dialog, driven as a user drives it.
    QTimer drive;
    // press(2) does not return until the modal dialog closes, so the timer is started beforehand
    // and fires inside the dialog's event loop. Single shot keeps it from firing again after the
    // dialog has gone.
    drive.setSingleShot(true);
    QObject::connect(&drive, &QTimer::timeout, [] {
        auto *dlg = qobject_cast<TFormBaseReportInfoBaseDlg *>(QApplication::activeModalWidget());
        if (!dlg) {
            ADD_FAILURE() << "no look-up dialog";
            // Whatever modal window did open is closed, or press(2) would never return and the
            // test would hang instead of failing.
            if (QWidget *other = QApplication::activeModalWidget())
                other->close();
            return;
        }
        EXPECT_EQ(dlg->edFields->text(), QStringLiteral("a.name"));
        dlg->edKeyFields->setText(QStringLiteral("ID"));
        dlg->btOk->click();
    });
    drive.start(0);
    press(2);
    // The key field is the sixth piece, so the three empty pieces between it and "a.name" are
    // written out as carets.
    EXPECT_EQ(settingsIn(file).value(2), QStringLiteral("TpdOrg^a.name^^^^ID"));
    w.close();
}

TEST_F(ParamSettingsTest, FilterSettingsCommandOpensThePanelsFileOnDisk)
{
    formsfx::setConstant(QStringLiteral("REPORTS_FOLDER"), dir.path());
    const QString folder = QStringLiteral("FormSettings/TFormFilterSetT/");
    // The folder is made first because writeFile cannot create it.
    ASSERT_TRUE(QDir(dir.path()).mkpath(folder));
    writeFile(folder + QStringLiteral("TFormFilterSetT.filter"),
              {QStringLiteral("1\t0\tA\tПервый\t\t\t0\t\t\t0\t0\t0\t0\t"), QStringLiteral("2\t0\tB\tВторой\t\t\t0\t\t\t0\t0\t0\t0\t")});
    writeFile(folder + QStringLiteral("TFormFilterSetT.filter.sql"), {QStringLiteral("begin end.")});
    TParamsCxGrid params;
    TFormFilterSetT w(nullptr, QStringLiteral("DEF"));
    w.SetParams(&params);
    w.show();
    QApplication::processEvents();
    // What the opened window lists: its rows and their file; closed again.
    const auto opened = [&] {
        QStringList seen;
        QTimer drive;
        drive.setSingleShot(true);
        QObject::connect(&drive, &QTimer::timeout, [&seen] {
            auto *lines = qobject_cast<TFormBaseReportInfoLine *>(QApplication::activeModalWidget());
            if (!lines) {
                ADD_FAILURE() << "no parameters window";
                if (QWidget *other = QApplication::activeModalWidget())
                    other->close();
                return;
            }
            seen << QFileInfo(lines->InfoFile()).fileName();
            for (int i = 0; lines->List && i < lines->List->Count(); ++i)
                seen << static_cast<TpdReportInfoLine *>(lines->List->Items(i))->NameEng();
            // Closing the window ends the modal loop and lets FilterSettingsExecute return.
            lines->CloseWith(mrCancel);
        });
        drive.start(0);
        w.FilterSettingsExecute();
        return seen;
    };
    EXPECT_EQ(opened(), (QStringList{QStringLiteral("TFormFilterSetT.filter"), QStringLiteral("A"), QStringLiteral("B")}));
    // The free layout's file wins once it exists.
    writeFile(folder + QStringLiteral("TFormFilterSetT.filter_control"), {QStringLiteral("1\t0\tC\tТретий\t\t\t0\t\t\t0\t10\t0\t0\t")});
    // The same window is still open and the .filter file is still there, so the choice of file is
    // made at each command and not once when the window is shown.
    EXPECT_EQ(opened(), (QStringList{QStringLiteral("TFormFilterSetT.filter_control"), QStringLiteral("C")}));
    w.close();
}

#include "test_param_settings.moc"
