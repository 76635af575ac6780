// The import templates' list and dialog on a real database, opened from the
// task tree and driven through their actions: the workbook and DBF files of
// data/ fill the currencies' book, bad rows and bad files leave nothing
// behind, and the dialog shows the column the template's source needs.
#include "books_ui_fixture.h"
#include "form_base_cxgrid.h"
#include "fw_pd_list_dataset.h"
#include "grid_data_controller.h"
#include "grid_editors.h"
#include "grid_view.h"
#include "qdl_controls.h"
#include "refbooks_constants.h"
#include "refbooks_ui_register.h"
#include "sprstd_excel_import.h"
#include "sprstd_excel_import_dlg.h"
#include "sprstd_pd_country.h"
#include "sprstd_pd_currency.h"
#include "ui_service.h"
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <QToolButton>

// The books the dialog chooses from: the domain classes (6101) and the
// properties of one (6113). The scripted Ui answers in their place.
class TFormImportClassesT : public TFormBaseCxGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormImportClassesT)
public:
    TFormImportClassesT(QWidget *AOwner, const QString &Section) : TFormBaseCxGrid(AOwner, Section) {}
    static const QMetaObject *GetPDClass() { return &TpdCountry::staticMetaObject; }
};

class TFormImportPropsT : public TFormBaseCxGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormImportPropsT)
public:
    TFormImportPropsT(QWidget *AOwner, const QString &Section) : TFormBaseCxGrid(AOwner, Section) {}
    static const QMetaObject *GetPDClass() { return &TpdCountry::staticMetaObject; }
};

namespace {

QString dataFile(const char *Name) { return QStringLiteral(REFBOOKS_UI_DATA_DIR "/") + QLatin1String(Name); }

// A template line: the property, the workbook's column, the table's field, the search key.
struct Line
{
    const char *prop;
    int column;
    const char *field;
    bool key;
};

const QList<Line> kCodeAndName = {{"Kod", 1, "KOD", true}, {"Name", 2, "NAME", false}};
const QList<Line> kWithRounding = {{"Kod", 1, "KOD", true}, {"Name", 2, "NAME", false}, {"RoundD1", 3, "ROUND", false}};

class ExcelImportWindows : public testfx::BooksTest
{
protected:
    static void SetUpTestSuite()
    {
        makeDatabase({&TpdCurrency::staticMetaObject, &TpdFormBaseNsi::staticMetaObject, &TpdCountry::staticMetaObject,
                      &TpdExcelImport::staticMetaObject, &TpdExcelImportLine::staticMetaObject});
        registerRefbooksUiModule();
        RegisterFormClass(TFormClassOf<TFormImportClassesT>(), QStringLiteral("Классы"));
        RegisterFormClass(TFormClassOf<TFormImportPropsT>(), QStringLiteral("Свойства"));
        std::unique_ptr<TSDSession> s(BooksTest::open());
        testfx::addAdministrator(s.get());
        testfx::addNode(s.get(), 6061, QStringLiteral("TFormImportExcel"));
        testfx::addNode(s.get(), 6101, QStringLiteral("TFormImportClassesT"));
        testfx::addNode(s.get(), 6113, QStringLiteral("TFormImportPropsT"));
        s->Commit();
        s->Disconnect();
    }

    void SetUp() override
    {
        BooksTest::SetUp();
        wipe({"excel_import_line", "excel_import", "currency"});
        login(QStringLiteral("Chief"));
        LoadTaskTree();
        // The dialog keeps its settings in the user's form folder.
        ASSERT_TRUE(SetFormFolder(forms.path()));
    }

    QTemporaryDir forms;

    // A stored template for currencies that starts at the second row.
    TObjectID makeTemplate(const QString &Name, bool Dbf, const QList<Line> &Lines)
    {
        std::unique_ptr<TpdExcelImport> t(new TpdExcelImport(session));
        t->SetName(Name);
        t->SetPdName(QStringLiteral("TpdCurrency"));
        t->SetIgnoreFirst(2);
        t->SetIsDbf(Dbf ? 1 : 0);
        t->Save();
        for (const Line &l : Lines) {
            std::unique_ptr<TpdExcelImportLine> line(new TpdExcelImportLine(session));
            line->SetExcelImportId(t->GetID());
            line->SetPropName(QLatin1String(l.prop));
            line->SetNumColumn(l.column);
            line->SetNameColumn(QLatin1String(l.field));
            line->SetMainProp(l.key ? 1 : 0);
            line->Save();
        }
        session->Commit();
        return t->GetID();
    }

    static std::unique_ptr<TFormImportExcel> openList() { return testfx::openNode<TFormImportExcel>(6061); }

    static void focus(TFormImportExcel *W, TObjectID ID)
    {
        GridDataController *c = W->Grid->controller();
        ASSERT_TRUE(c->locateSourceRow(c->findSourceRow(QStringLiteral("ID"), ID, false, false)));
    }

    // Runs the template on File through "Загрузить файл".
    static void loadFile(TFormImportExcel *W, TObjectID Template, const QString &File, ScriptedUi &Ui)
    {
        focus(W, Template);
        Ui.files.push_back(File);
        W->aLoadFile->trigger();
    }

    // Command (a list action) opens the template dialog: Steps drive it, then
    // Ctrl+Enter confirms it. False when no dialog opened.
    static bool inDialog(QAction *Command, const std::function<void(TFormExcelImportDlg *)> &Steps)
    {
        bool driven = false;
        QTimer::singleShot(0, [&] {
            auto *dlg = qobject_cast<TFormExcelImportDlg *>(QApplication::activeModalWidget());
            if (!dlg)
                return;
            driven = true;
            QApplication::setActiveWindow(dlg);
            Steps(dlg);
            dlg->edName->setFocus();
            QTest::keyClick(dlg->edName, Qt::Key_Return, Qt::ControlModifier);
            if (dlg->isVisible()) {
                ADD_FAILURE() << "the dialog stayed open";
                dlg->QDialog::done(mrCancel);
            }
        });
        Command->trigger();
        return driven;
    }

    // The currencies as another user sees them: "code name rounding" a row.
    static QStringList currencies()
    {
        QStringList out;
        std::unique_ptr<TSDSession> other(open());
        std::unique_ptr<QSqlQuery> q(other->CreateQuery());
        other->ExecSQL(q.get(), QStringLiteral("select kod, name, round_d1 from currency order by kod"), nullptr, nullptr);
        for (bool more = q->isValid(); more; more = q->next())
            out << QStringLiteral("%1 %2 %3").arg(q->value(0).toString(), q->value(1).toString(),
                                                   QString::number(q->value(2).toDouble()));
        other->ReleaseQuery(q.release());
        return out;
    }
};

// Each kind of file fills the book through the window and is committed; a
// second run finds the codes and adds nothing.
TEST_F(ExcelImportWindows, EachFileKindFillsTheBook)
{
    const struct
    {
        const char *file;
        bool dbf;
    } cases[] = {{"currencies.xlsx", false}, {"currencies.xls", false}, {"currencies.dbf", true}};
    const QStringList expected = {QStringLiteral("BYN Белорусский рубль 0"), QStringLiteral("KZT Тенге 0"),
                                  QStringLiteral("RUB Российский рубль 0")};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        wipe({"excel_import_line", "excel_import", "currency"});
        const TObjectID t = makeTemplate(QStringLiteral("Валюты"), c.dbf, kCodeAndName);
        auto w = openList();
        ScriptedUi ui;
        loadFile(w.get(), t, dataFile(c.file), ui);
        EXPECT_EQ(ui.messages(), QStringList());
        EXPECT_EQ(currencies(), expected);
        loadFile(w.get(), t, dataFile(c.file), ui);
        EXPECT_EQ(currencies(), expected);
        w->close();
    }
}

// A cell that cannot be set stops a workbook's import with its message, and
// the rows before it are gone too.
TEST_F(ExcelImportWindows, BadCellLeavesNothingOfTheWorkbook)
{
    const TObjectID t = makeTemplate(QStringLiteral("Валюты с точностью"), false, kWithRounding);
    auto w = openList();
    for (const char *file : {"currencies.xlsx", "currencies.xls"}) {
        SCOPED_TRACE(file);
        ScriptedUi ui;
        loadFile(w.get(), t, dataFile(file), ui);
        EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("'много' не является допустимым числом")});
        EXPECT_EQ(currencies(), QStringList());
    }
    w->close();
}

// A DBF record that cannot be set is asked about: "Нет" undoes the whole
// import, "Да" goes on without that record.
TEST_F(ExcelImportWindows, BadDbfRecordIsAskedAbout)
{
    const TObjectID t = makeTemplate(QStringLiteral("Валюты из ДБФ"), true, kWithRounding);
    auto w = openList();
    {
        ScriptedUi ui;
        ui.answers.push_back(UiButton::No);
        loadFile(w.get(), t, dataFile("currencies.dbf"), ui);
        ASSERT_EQ(ui.questions().size(), 1);
        EXPECT_EQ(ui.questions().first(), QStringLiteral("Запись \n'много' не является допустимым числом\n BYN "
                                                         "Белорусский рубль много\n не может быть загружена. Продолжить?"));
        EXPECT_EQ(currencies(), QStringList());
    }
    ScriptedUi ui;
    ui.answers.push_back(UiButton::Yes);
    loadFile(w.get(), t, dataFile("currencies.dbf"), ui);
    EXPECT_EQ(currencies(), (QStringList{QStringLiteral("KZT Тенге 0.5"), QStringLiteral("RUB Российский рубль 0.01")}));
    w->close();
}

// A file that is no workbook or table says so and imports nothing; without
// a template, or when the file dialog is cancelled, nothing happens.
TEST_F(ExcelImportWindows, BadFilesAndNoTemplate)
{
    QTemporaryDir dir;
    const QString text = dir.filePath(QStringLiteral("currencies.xlsx"));
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("RUB;Российский рубль\n");
    f.close();
    auto w = openList();
    {
        ScriptedUi ui;
        w->aLoadFile->trigger();
        EXPECT_TRUE(ui.records.isEmpty());
    }
    const TObjectID book = makeTemplate(QStringLiteral("Валюты"), false, kCodeAndName);
    const TObjectID table = makeTemplate(QStringLiteral("Валюты из ДБФ"), true, kCodeAndName);
    w->aRefresh->trigger();
    const struct
    {
        TObjectID templateId;
        QString file;
        QString messageStart;
    } cases[] = {{book, text, QStringLiteral("Не могу открыть книгу ") + text},
                 {table, dir.filePath(QStringLiteral("none.dbf")), QStringLiteral("Не могу открыть файл")}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        ScriptedUi ui;
        loadFile(w.get(), c.templateId, c.file, ui);
        ASSERT_EQ(ui.messages().size(), 1);
        EXPECT_TRUE(ui.messages().first().startsWith(c.messageStart)) << ui.messages().first().toStdString();
        EXPECT_EQ(currencies(), QStringList());
    }
    ScriptedUi ui;
    focus(w.get(), book);
    w->aLoadFile->trigger(); // the file dialog is cancelled
    EXPECT_EQ(ui.messages(), QStringList());
    w->close();
}

// A reference book's chooser in list mode 1 offers only its class's templates.
TEST_F(ExcelImportWindows, ListModeOneShowsTheClassTemplates)
{
    makeTemplate(QStringLiteral("Валюты"), false, kCodeAndName);
    std::unique_ptr<TpdExcelImport> other(new TpdExcelImport(session));
    other->SetName(QStringLiteral("Страны"));
    other->SetPdName(QStringLiteral("TpdCountry"));
    other->Save();
    session->Commit();
    ScriptedUi ui; // no scripted choice: the window itself is shown
    QStringList shown;
    QTimer::singleShot(0, [&shown] {
        auto *w = qobject_cast<TFormImportExcel *>(QApplication::activeModalWidget());
        if (!w)
            return;
        for (int i = 0; w->List && i < w->List->Count(); ++i)
            shown << w->List->Items(i)->property("Name").toString();
        w->CloseWith(mrCancel);
    });
    QVariant v;
    ChooseFromRefBook(QStringLiteral("Name"), v, 6061, 1, QStringLiteral("TpdCountry"));
    EXPECT_EQ(shown, QStringList{QStringLiteral("Страны")});
}

// A new template made in its dialog: it starts at row 1; the class and a
// line's property come from their books; the check box "Загрузка из ДБФ"
// swaps the column number for the field name when it is left; OK stores the
// template with its line.
TEST_F(ExcelImportWindows, NewTemplateInTheDialog)
{
    auto w = openList();
    ScriptedUi ui;
    ui.choices = {QStringLiteral("TpdCurrency"), QStringLiteral("Kod")};
    const bool driven = inDialog(w->aInsert, [&](TFormExcelImportDlg *dlg) {
        GridColumnSet *cols = dlg->Grid->columns();
        auto shownColumns = [cols] {
            QStringList out;
            for (const char *f : {"NumColumn", "NameColumn"})
                if (cols->at(cols->indexOfField(QLatin1String(f))).visible)
                    out << QLatin1String(f);
            return out;
        };
        EXPECT_EQ(dlg->edIgnoreFirst->text(), QStringLiteral("1"));
        EXPECT_EQ(shownColumns(), QStringList{QStringLiteral("NumColumn")});

        dlg->edName->setFocus();
        QTest::keyClicks(dlg->edName, QStringLiteral("Currencies"));
        QTest::mouseClick(dlg->edPdName->button(0), Qt::LeftButton);
        EXPECT_EQ(dlg->edPdName->lineEdit()->text(), QStringLiteral("TpdCurrency"));

        dlg->aInsert->trigger();
        ASSERT_TRUE(dlg->FDataset->Editing());
        dlg->FDataset->FieldByName(QStringLiteral("NumColumn"))->SetValue(1);
        dlg->Grid->setFocusedColumn(cols->indexOfField(QStringLiteral("PropName")));
        ASSERT_TRUE(dlg->Grid->showEditor());
        auto *cell = dlg->Grid->viewport()->findChild<GridButtonEdit *>();
        ASSERT_TRUE(cell);
        QTest::mouseClick(cell->button(0), Qt::LeftButton);
        dlg->Grid->cancelEditor(); // the chosen value went to the row, not to the editor
        dlg->aSave->trigger();

        dlg->cbIsDbf->setFocus();
        QTest::keyClick(dlg->cbIsDbf, Qt::Key_Space);
        EXPECT_EQ(shownColumns(), QStringList{QStringLiteral("NumColumn")}); // not yet left
        QTest::keyClick(dlg->cbIsDbf, Qt::Key_Tab);
        EXPECT_EQ(shownColumns(), QStringList{QStringLiteral("NameColumn")});
        dlg->cbIsDbf->setFocus();
        QTest::keyClick(dlg->cbIsDbf, Qt::Key_Space);
        dlg->edName->setFocus();
        EXPECT_EQ(shownColumns(), QStringList{QStringLiteral("NumColumn")});
    });
    ASSERT_TRUE(driven);
    ASSERT_EQ(ui.chooserCalls.size(), 2);
    EXPECT_EQ(ui.chooserCalls[0].book, 6101);
    EXPECT_EQ(ui.chooserCalls[0].keyField, QStringLiteral("Name"));
    EXPECT_EQ(ui.chooserCalls[1].book, 6113);
    EXPECT_EQ(ui.chooserCalls[1].keyField, QStringLiteral("Name"));
    EXPECT_EQ(ui.chooserCalls[1].listMode, 1);
    EXPECT_EQ(ui.chooserCalls[1].modeValue,
              QVariant(QVariantList{QStringLiteral("TpdCurrency"), QStringLiteral("FormExcelImportDlg")}));
    EXPECT_EQ(ui.messages(), QStringList());
    EXPECT_EQ(valueOf(QStringLiteral("select name || ' ' || pd_name || ' ' || ignore_first || ' ' || is_dbf "
                                     "from excel_import"))
                  .toString(),
              QStringLiteral("Currencies TpdCurrency 1 0"));
    EXPECT_EQ(valueOf(QStringLiteral("select l.prop_name || ' ' || l.num_column from excel_import_line l "
                                     "join excel_import t on t.excel_import_id = l.excel_import_id"))
                  .toString(),
              QStringLiteral("Kod 1"));
    w->close();
}

// Editing a stored DBF template: its dialog opens with the field-name
// column; a line added there is kept by OK although the head is unchanged,
// and the next run of the template reads it.
TEST_F(ExcelImportWindows, LinesAddedToAStoredTemplateAreKept)
{
    const TObjectID t = makeTemplate(QStringLiteral("Валюты из ДБФ"), true, kCodeAndName);
    auto w = openList();
    ScriptedUi ui;
    loadFile(w.get(), t, dataFile("currencies.dbf"), ui); // the template's lines as they were
    ASSERT_EQ(currencies().size(), 3);
    wipe({"currency"});
    focus(w.get(), t);
    const bool driven = inDialog(w->aEdit, [&](TFormExcelImportDlg *dlg) {
        GridColumnSet *cols = dlg->Grid->columns();
        EXPECT_FALSE(cols->at(cols->indexOfField(QStringLiteral("NumColumn"))).visible);
        EXPECT_TRUE(cols->at(cols->indexOfField(QStringLiteral("NameColumn"))).visible);
        EXPECT_EQ(dlg->FDataset->RecordCount(), 2);
        dlg->aInsert->trigger();
        ASSERT_TRUE(dlg->FDataset->Editing());
        dlg->FDataset->FieldByName(QStringLiteral("NameColumn"))->SetValue(QStringLiteral("ROUND"));
        dlg->FDataset->FieldByName(QStringLiteral("PropName"))->SetValue(QStringLiteral("RoundD1"));
        dlg->aSave->trigger();
    });
    ASSERT_TRUE(driven);
    EXPECT_EQ(ui.messages(), QStringList());
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from excel_import_line where excel_import_id = %1").arg(t)).toInt(), 3);
    // The window runs the template as now stored.
    ui.answers.push_back(UiButton::Yes);
    loadFile(w.get(), t, dataFile("currencies.dbf"), ui);
    EXPECT_EQ(currencies(), (QStringList{QStringLiteral("KZT Тенге 0.5"), QStringLiteral("RUB Российский рубль 0.01")}));
    w->close();
}

// A line deleted in the dialog of a stored template stays deleted after OK.
TEST_F(ExcelImportWindows, LineDeletedFromAStoredTemplateStaysDeleted)
{
    const TObjectID t = makeTemplate(QStringLiteral("Валюты"), false, kWithRounding);
    auto w = openList();
    focus(w.get(), t);
    ScriptedUi ui;
    ui.answers.push_back(UiButton::Yes);
    const bool driven = inDialog(w->aEdit, [&](TFormExcelImportDlg *dlg) {
        GridDataController *c = dlg->Grid->controller();
        ASSERT_TRUE(c->locateSourceRow(c->findSourceRow(QStringLiteral("PropName"), QStringLiteral("RoundD1"), false, false)));
        dlg->aDelete->trigger();
        EXPECT_EQ(dlg->FDataset->RecordCount(), 2);
    });
    ASSERT_TRUE(driven);
    EXPECT_EQ(ui.questions().size(), 1);
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from excel_import_line where excel_import_id = %1").arg(t)).toInt(), 2);
    w->close();
}

} // namespace

#include "test_excel_import_windows.moc"
