// The list commands of the list window: export and print of what the grid
// shows, the filter row and column chooser, the transfer of rows to and from
// the exchange database, and the administrator's commands.
#include "form_ask_type.h"
#include "form_services_ui.h"
#include "form_base_cxgrid.h"
#include "form_base_dbgrid.h"
#include "form_base_report_info.h"
#include "form_report_info.h"
#include "form_settings.h"
#include "fw_dm_object.h"
#include "fw_pd_list_dataset.h"
#include "fw_res_strings.h"
#include "fw_sql_object.h"
#include "fw_txt.h"
#include "grid_data_controller.h"
#include "grid_export.h"
#include "grid_print.h"
#include "grid_view.h"
#include "list_sql_model.h"
#include "path_resolver.h"
#include "program_folder.h"
#include "sys_functions.h"
#include "sys_helpers.h"
#include "sys_rights.h"
#include "sys_user_group.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QAction>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMenu>
#include <QStandardPaths>
#include <QUrl>
#include <memory>

namespace {

// The chosen name with the extension of its kind.
QString withExtension(const QString &File, const QString &Extension)
{
    // completeBaseName drops only the last extension, so "stock.may.htm" with ".html" becomes
    // "stock.may.html" in the same folder.
    const QFileInfo info(File);
    return info.path() + QLatin1Char('/') + info.completeBaseName() + Extension;
}

// Ties the wait window to a scope, so that an exception or an early return also takes it down.
struct WaitHold
{
    WaitHold() { ShowWaitWindow(); }
    ~WaitHold() { HideWaitWindow(); }
};

} // namespace

namespace {

// What the two list families do differently when they export.
struct ExportRules
{
    QString htmlExtension;  // given to a web page that has neither ".htm" nor ".html"
    bool keepHtm;           // ".htm" stays as chosen
    bool askAlways;         // the question also when no row is selected
    // "|" from ExportGrid puts a bar before and after each text line; the empty string from
    // ExportDBGrid adds nothing.
    QString lineEnds;       // around every text line
};

// The user's exports start in the folder of the last one, kept per user;
// the first in the user's documents.
TFormStorage exportStorage() { return TFormStorage(FormRegistryRoot() + QStringLiteral("\\GridExport")); }

QString exportFolder()
{
    // The stored folder counts only while it still exists as a directory; one that was deleted or
    // is on a missing drive falls back to the documents folder.
    const QString last = exportStorage().Value(QStringLiteral("Folder")).toString();
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

// Asks for the file, builds the table once and hands it to the writer that the file's extension
// selects. Returns the name actually written, which may differ from the chosen one, or an empty
// string when the user cancels. A writer's failure is thrown as EVeltraError with the writer's own
// text.
QString exportGridFile(GridView *Grid, const ExportRules &Rules)
{
    // A workbook is written as ".xlsx", and the type says so.
    QString file = Ui().chooseSaveFile(QStringLiteral("Сохранить как"), exportFolder(),
                                       QStringLiteral("Файл Microsoft Excel (*.xlsx);;Файл HTML (*.htm *.html);;"
                                                      "Текстовый файл (*.txt);;Файл XML (*.xml)"));
    if (file.isEmpty())
        return QString();
    GridExportOptions options;
    GridDataController *c = Grid->controller();
    // With rows selected both families ask. With none, ExportDBGrid still asks, while ExportGrid
    // leaves the option at its default.
    if (c->selectedCount() > 0 || Rules.askAlways)
        options.selectedOnly = AskYesNo(QStringLiteral("Экспортировать только выделенные записи ?"));
    // Nothing selected stands for the current row.
    const bool markCurrent = options.selectedOnly && c->selectedCount() == 0 && c->focusedSourceRow() >= 0;
    // The table is built from the grid's selection, so the current row is selected just for that
    // call and deselected right after it. Nothing was selected before, so clearing the selection
    // restores the earlier state.
    if (markCurrent)
        c->selectSourceRow(c->focusedSourceRow());
    const GridExportTable table = makeGridExportTable(*Grid, options);
    if (markCurrent)
        c->clearSelection();
    // The kind follows from the name, not from the filter picked in the dialog, and in any letter
    // case. A missing or unknown extension ends in the workbook branch.
    const QString ext = QFileInfo(file).suffix().toLower();
    QString error;
    bool ok;
    if (ext == QLatin1String("htm") || ext == QLatin1String("html")) {
        // Only ".htm" can be renamed here: "list.htm" becomes "list.html" under the rules of
        // ExportGrid and stays "list.htm" under those of ExportDBGrid.
        if (ext != QLatin1String("html") && !(Rules.keepHtm && ext == QLatin1String("htm")))
            file = withExtension(file, Rules.htmlExtension);
        ok = exportGridToHtml(table, file, &error);
    } else if (ext == QLatin1String("txt")) {
        GridTextOptions text;
        text.lineBegin = text.lineEnd = Rules.lineEnds;
        ok = exportGridToText(table, file, text, &error);
    } else if (ext == QLatin1String("xml")) {
        ok = exportGridToXml(table, file, &error);
    } else {
        // A workbook is written as ".xlsx": the older binary format has no writer here.
        file = excelExportFileName(file);
        // The name was replaced before writing, so the remembered folder, the offer to open and
        // the returned name all refer to the file that exists.
        ok = exportGridToXlsx(table, file, &error);
    }
    if (!ok)
        throw EVeltraError(error);
    // Reached only after a successful write, so a folder that could not be written to does not
    // become the next starting folder.
    exportStorage().SetValue(QStringLiteral("Folder"), QFileInfo(file).absolutePath());
    OfferToOpenFile(file);
    return file;
}

} // namespace

QString ExportGrid(QWidget *Window, GridView *Grid)
{
    Q_UNUSED(Window);
    return exportGridFile(Grid, {QStringLiteral(".html"), false, false, QStringLiteral("|")});
}

QString ExportDBGrid(GridView *Grid) { return exportGridFile(Grid, {QStringLiteral(".htm"), true, true, QString()}); }

void TFormBaseCxGrid::PrintExecute()
{
    // Both option sets stay at their defaults: printing asks no question about selected rows,
    // unlike the export.
    GridPrintOptions options;
    GridExportOptions export_;
    showGridPrintPreview(this, makeGridExportTable(*Grid, export_), options);
}

void TFormBaseCxGrid::FilterExecute()
{
    // A checkable action flips its own mark before it reports the trigger, so the new state is
    // taken from the grid instead: a hidden row gives checked and is shown. setChecked does not
    // emit triggered, so this does not call itself again.
    aFilter->setChecked(!Grid->showFilterRow());
    Grid->setShowFilterRow(aFilter->isChecked());
}

void TFormBaseCxGrid::LikeFindExecute()
{
    // Without a frame the panel has nothing to toggle, and the user is told so.
    if (!FilterPanel.Frame())
        ShowMessage(QStringLiteral("Поиск не настроен."));
    else
        FilterPanel.Toggle();
}

// Collects the rows of RowsToProcess in a list and writes that list to the exchange database. The
// administrator's menu calls it with AsNew true, the other transfer menu with false.
void TFormBaseCxGrid::ExportSelectedToExchange(bool AsNew)
{
    const TFormClass *c = FormClass();
    std::unique_ptr<TPDList> list(TPDList::CreateFor(c->GetPDListClass(), GetSession(), c->GetPDClass(), nullptr));
    // Parent of the objects that RowObject loads in DatasetMode; it lives until the method
    // returns, so they are still there while the list is written.
    QObject keeper;
    for (int row : RowsToProcess()) {
        if (DatasetMode) {
            // A row whose record can no longer be loaded gives null and is left out of the
            // transfer without a message.
            if (TPDObject *o = RowObject(row, &keeper))
                list->AddCopy(o);
        } else if (row < FDataset->RecordCount()) {
            // The source row number serves as the bookmark, hence the check against RecordCount
            // before it. The walk moves the dataset's current record and does not put it back.
            FDataset->GotoBookmark(row);
            if (TPDObject *o = FDataset->CurrentObject())
                list->AddCopy(o);
        }
    }
    // Nothing to transfer ends here, before the wait window appears or the exchange database is
    // touched.
    if (list->Count() == 0)
        return;
    WaitHold wait;
    ExportPDList(
        list.get(), GetSession(), ExchangeDatabaseSession(), [] { RestoreEmptyExchangeDatabase(); },
        [](const QString &) { SaveExchangeDatabase(DataFolder(), true); }, c->GetPDClass(), QString(), AsNew);
}

void TFormBaseCxGrid::ImportFromExchange()
{
    // The conflicts of the import are put to the user with the copy question.
    SetImportConflictHandler([](TPDObject *Local, TPDObject *Source, bool &ForAll) {
        return AskCopyObject(Local, Source, ForAll);
    });
    // The conflict handler is set outside this window, so it is removed on every way out: a
    // cancelled file choice, an exception or a normal end. Left in place, it would go on answering
    // for later imports.
    struct Reset
    {
        ~Reset() { SetImportConflictHandler(nullptr); }
    } reset;
    const QString archive = ChooseZipFile();
    if (archive.isEmpty())
        return;
    {
        // The inner block ends the wait window before the list is refreshed.
        WaitHold wait;
        const TFormClass *c = FormClass();
        ImportPDListFromDatabase(GetSession(), ExchangeDatabaseSession(), archive, LoginContext().User ? LoginContext().User->Name() : QString(),
                                 [](const QString &Archive) { return UnpackExchangeDatabase(Archive); },
                                 c->GetPDClass(), c->GetPDListClass(), false);
    }
    RefreshExecute(true);
}

void TFormBaseCxGrid::ChangeOwnerExecute()
{
    QVariant chosen;
    if (!ChooseFromRefBook(QStringLiteral("Name"), chosen, 6060, 1, QVariant(), true))
        return;
    const QString owner = chosen.toString();
    // The two false arguments clear the selection afterwards and hold back the refresh, which is
    // done below, once the commit is through.
    ForEachSelected(QVariant(), false, false, [&owner](TPDObject *Obj, const QVariant &) {
        Obj->SetModified(true);
        Obj->SetOwner(owner);
        Obj->Save();
    });
    // Without AutoCommit the changes stay in the session's open transaction, and ending it is left
    // to others.
    if (AutoCommit())
        GetSession()->Commit();
    RefreshExecute(true);
}

void TFormBaseCxGrid::ColumnSettingsExecute(int RefBook)
{
    // The chosen ID is dropped: the reference book is opened for the work done in it, with this
    // list's settings name passed along. The menu calls this with 6115 for the outer columns and
    // 6123 for the vertical grid.
    QVariant value;
    ChooseFromRefBook(QStringLiteral("ID"), value, RefBook, 2, GetSettingsName(), false);
}

void TFormBaseCxGrid::FilterSettingsExecute()
{
    const QString base = GetSettingsDiskDir() + QLatin1Char('\\') + GetSettingsName();
    // The ".filter_control" file goes first and ".filter" is the fallback. The fallback is not
    // checked for existence, so its name is passed on even when neither file is there.
    QString file = resolveFile(base + QStringLiteral(".filter_control"));
    if (!QFileInfo::exists(file))
        file = resolveFile(base + QStringLiteral(".filter"));
    QVariant id;
    ChooseInMode(TFormClassOf<TFormBaseReportInfoLine>(), QStringLiteral("ID"), id, nullptr, 2, file, QString(), false,
                 false, QString(), GetSession(), true, nullptr);
}

// Builds the actions and menus. pmMainMenu must exist before the call, and ApplyLangResource and
// ShowAdminMenus need what is made here. The object names are lookup keys: an action renamed here
// without its entry in ApplyLangResource keeps its built-in text.
void TFormBaseCxGrid::SetupCommands()
{
    aFilter = new QAction(QStringLiteral("Фильтр"), this);
    aFilter->setObjectName(QStringLiteral("aFilter"));
    aFilter->setCheckable(true);
    aFilter->setShortcut(QKeySequence(Qt::Key_F11));
    aPrint = new QAction(QStringLiteral("Печать"), this);
    aPrint->setObjectName(QStringLiteral("aPrint"));
    aPrint->setShortcut(QKeySequence(Qt::Key_F9));
    aExport = new QAction(QStringLiteral("Экспорт..."), this);
    aExport->setObjectName(QStringLiteral("aExport"));
    aProperties = new QAction(QStringLiteral("Настройка"), this);
    aProperties->setObjectName(QStringLiteral("aProperties"));
    aLikeFind = new QAction(QStringLiteral("Поиск"), this);
    aLikeFind->setObjectName(QStringLiteral("aLikeFind"));
    aLikeFind->setShortcut(QKeySequence(QStringLiteral("Ctrl+F")));
    aSearch = new QAction(QStringLiteral("Поиск"), this);
    aSearch->setObjectName(QStringLiteral("aSearch"));
    aSearch->setShortcut(QKeySequence(Qt::Key_F7));
    aSort = new QAction(QStringLiteral("Сортировка"), this);
    aSort->setObjectName(QStringLiteral("aSort"));
    aSort->setShortcut(QKeySequence(Qt::Key_F6));
    // The narrow shortcut context confines F7, F9 and the others to this window and its children,
    // so that several open lists do not compete for the same key. Such a shortcut works only once
    // the action is added to the widget, hence addAction besides the menu.
    for (QAction *a : {aFilter, aPrint, aExport, aProperties, aLikeFind, aSearch, aSort}) {
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
    }
    connect(aFilter, &QAction::triggered, this, [this] { FilterExecute(); });
    connect(aPrint, &QAction::triggered, this, [this] { PrintExecute(); });
    connect(aExport, &QAction::triggered, this, [this] { ExportGrid(this, Grid); });
    connect(aProperties, &QAction::triggered, this,
            [this] { Grid->showColumnChooser(!Grid->isColumnChooserVisible()); });
    connect(aLikeFind, &QAction::triggered, this, [this] { LikeFindExecute(); });
    connect(aSearch, &QAction::triggered, this, [this] { SearchExecute(); });

    pmMainMenu->addAction(aLikeFind);
    pmGridList = pmMainMenu->addMenu(QStringLiteral("Список"));
    // A submenu's caption belongs to its menuAction, so the name goes on that action, where the
    // search for QAction objects finds it.
    pmGridList->menuAction()->setObjectName(QStringLiteral("pmGridList"));
    pmGridList->addActions({aFilter, aSearch, aSort, aExport, aProperties, aPrint});
    // The totals item the list menu has always carried, hidden and disabled.
    QAction *totals = pmGridList->addAction(QStringLiteral("Итоги"));
    totals->setObjectName(QStringLiteral("aTotals"));
    totals->setShortcut(QKeySequence(Qt::Key_F12));
    totals->setEnabled(false);
    totals->setVisible(false);
    btAdmin = pmMainMenu->addMenu(QStringLiteral("Администратор"));
    btAdmin->menuAction()->setObjectName(QStringLiteral("btAdmin"));
    btAdmin->addAction(QStringLiteral("Изменить владельца"), this, [this] { ChangeOwnerExecute(); })
        ->setObjectName(QStringLiteral("btChangeOwner"));
    btAdmin->addAction(QStringLiteral("Выгрузить"), this, [this] { ExportSelectedToExchange(true); })
        ->setObjectName(QStringLiteral("btExportFull"));
    btAdmin->addAction(QStringLiteral("Настройка внешних колонок"), this, [this] { ColumnSettingsExecute(6115); })
        ->setObjectName(QStringLiteral("btColumnSet"));
    btAdmin->addAction(QStringLiteral("Настройка фильтра"), this, [this] { FilterSettingsExecute(); })
        ->setObjectName(QStringLiteral("btFilterSettings"));
    btAdmin->addAction(QStringLiteral("Настройка вертикального грида"), this, [this] { ColumnSettingsExecute(6123); })
        ->setObjectName(QStringLiteral("btVColumnSet"));
    // The class information of the window's domain class (reference book 6113).
    auto *showPD = new QAction(QStringLiteral("Показать ПД"), this);
    showPD->setObjectName(QStringLiteral("aShowPD"));
    showPD->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+F1")));
    showPD->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // Stays off until ShowAdminMenus enables it. The action is also added to the window itself, so
    // its shortcut does not depend on the menu being visible, and the enabled state is what holds
    // it back.
    showPD->setEnabled(false);
    addAction(showPD);
    btAdmin->addAction(showPD);
    connect(showPD, &QAction::triggered, this, [this] {
        const TFormClass *c = FormClass();
        QVariant value;
        ChooseFromRefBook(QStringLiteral("ID"), value, 6113, 1,
                          QVariantList{QString::fromLatin1(c->GetPDClass()->className()), c->ClassName(), c->GetTreeNum()},
                          true, false, QString(), false, Grid);
    });
    btTreeAdmin = pmMainMenu->addMenu(QStringLiteral("Прочее"));
    btTreeAdmin->menuAction()->setObjectName(QStringLiteral("btTreeAdmin"));
    // These two are kept as members because ShowChooser hides them in a window opened for
    // choosing.
    aExportExchange = btTreeAdmin->addAction(QStringLiteral("Экспортировать"), this, [this] { ExportSelectedToExchange(false); });
    aImportExchange = btTreeAdmin->addAction(QStringLiteral("Импортировать"), this, [this] { ImportFromExchange(); });
    aExportExchange->setObjectName(QStringLiteral("pmProcessExport"));
    aImportExchange->setObjectName(QStringLiteral("pdProcessImport"));
}

void TFormBaseCxGrid::ApplyLangResource()
{
    TFormBaseDB::ApplyLangResource();
    // Commands and menu items by name, with the localised caption and hint
    // (their own texts where the language file has none).
    struct Texts
    {
        // The object name of the action, then the resource keys of its caption and hint. A null
        // hint leaves the tooltip alone.
        const char *object, *caption, *hint;
    };
    static const Texts texts[] = {
        {"aRefresh", "saRefresh", "saRefreshHint"},       {"aEdit", "saEdit", "saEditHint"},
        {"aInsert", "saInsert", "saInsertHint"},          {"aDelete", "saDelete", "saDeleteHint"},
        {"aCopy", "saCopy", "saCopyHint"},                {"aForm", "saForm", "saFormHint"},
        {"aSearch", "saSearch", "saSearchHint"},          {"aSort", "saSort", "saSortHint"},
        {"aFilter", "saFilter", "saFilterHint"},          {"aPrint", "saPrint", "saPrintHint"},
        {"aExport", "saExport", "saExportHint"},          {"aListNext", "saListNext", "saListNextHint"},
        {"aListPrev", "saListPrev", "saListPrevHint"},    {"aProperties", "saProperties", "saPropertiesHint"},
        {"aSelectAll", "saSelectAll", "saSelectAllHint"}, {"aLikeFind", "saLikeFind", "saLikeFindHint"},
        {"btCancelSel", "sbtCancelSel", nullptr},         {"pmMultiSelect", "spmMultiSelect", nullptr},
        {"pmGridList", "spmGridList", nullptr},           {"btAdmin", "sbtAdmin", nullptr},
        {"aShowPD", "sbtShowPD", nullptr},                {"btChangeOwner", "sbtChangeOwner", nullptr},
        {"btColumnSet", "sbtColumnSetMenu", nullptr},     {"btFilterSettings", "sbtFilterSettings", nullptr},
        {"btVColumnSet", "sbtVColumnSet", nullptr},       {"btTreeAdmin", "sbtTreeAdmin", nullptr},
    };
    for (const Texts &t : texts) {
        // The search goes through all descendants of the window; a name without an action is
        // skipped, so the table may list commands that a given window lacks.
        auto *a = findChild<QAction *>(QLatin1String(t.object));
        if (!a)
            continue;
        // The present text is the fallback, so a missing resource never blanks a caption.
        a->setText(ResString(t.caption, a->text()));
        if (t.hint)
            a->setToolTip(ResString(t.hint, a->toolTip()));
    }
}

void TFormBaseCxGrid::ShowAdminMenus()
{
    const bool admin = IsAdministrator();
    btAdmin->menuAction()->setVisible(admin);
    // The transfer menu is also open to an administrator of the window's own tree. Tree may be
    // null, which is why it is tested before IsTreeAdmin.
    btTreeAdmin->menuAction()->setVisible(admin || (Tree && IsTreeAdmin(Tree)));
    if (auto *showPD = findChild<QAction *>(QStringLiteral("aShowPD")))
        showPD->setEnabled(admin || DeveloperMode());
}
