// Stored layouts and list sheets of the list window: one layout file per
// sheet in the user's grid folder, the sheet list beside them, and the
// commands on the sheets.
#include "form_base_cxgrid.h"
#include <QApplication>
#include "codepage.h"
#include "dataset_model.h"
#include "form_base_list_search.h"
#include "fw_pd_list_dataset.h"
#include "grid_data_controller.h"
#include "list_sql_model.h"
#include "form_settings.h"
#include "grid_layout.h"
#include "grid_view.h"
#include "path_resolver.h"
#include "refbooks_constants.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QSaveFile>
#include <QTabBar>

namespace {

const QString kTabCaptions = QStringLiteral("tab_captions");

// A sheet caption as a file name that stays in the folder.
QString sheetFile(const QString &FormClassName, const QString &Sheet)
{
    return GetFormSettingsFile(FormClassName, SafePathName(Sheet));
}

// Each sheet's layout is "<caption>.grid" in the user's folder of the window
// class, beside the sheet list and the properties store of the window: a
// sheet named as one of them would write its layout over that file. The
// folder is searched without regard to letter case.
void CheckSheetName(const QString &Name)
{
    const QString file = SafePathName(Name);
    for (const QString &taken : {kTabCaptions, QStringLiteral("cxPropStore")})
        if (file.compare(taken, Qt::CaseInsensitive) == 0)
            throw EVeltraError(QStringLiteral("Лист не может называться \"%1\": так называется файл настроек списка. "
                                              "Введите другое название.")
                                   .arg(Name));
}

} // namespace

void DropLayoutsOfOtherRevision(const QString &FormClassName, const QString &Revision)
{
    // Kept per class, as the layout files are, not per registry section.
    TFormStorage stored(FormRegistryRoot() + QLatin1Char('\\') + FormClassName);
    const QString key = QStringLiteral("Layout\\Version");
    const QString known = stored.Value(key).toString();
    if (known == Revision)
        return;
    // Nothing recorded yet: the files came with the installation or from
    // another one, and belong to no older revision of ours.
    if (known.isEmpty()) {
        stored.SetValue(key, Revision);
        return;
    }
    // No grid folder set up: no layouts to drop, and nothing to tell the user
    // at the mere opening of a window.
    const QString root = GetFormFolder();
    if (root.isEmpty() || !QFileInfo(resolveFile(root)).isDir())
        return;
    QDir folder(GetFormSettingsFile(FormClassName, QString()));
    const QString sheets = kTabCaptions + QStringLiteral(".grid");
    for (const QString &file : folder.entryList({QStringLiteral("*.grid")}, QDir::Files))
        if (file.compare(sheets, Qt::CaseInsensitive) != 0)
            folder.remove(file);
    stored.SetValue(key, Revision);
}

void SaveGridLayout(GridView *Grid, const QString &FormClassName, const QString &Name, const QString &FileName)
{
    const QString file = FileName.isEmpty() ? sheetFile(FormClassName, Name) : FileName;
    QSaveFile f(file);
    const bool ok = f.open(QIODevice::WriteOnly) && f.write(gridLayoutToBlob(captureGridLayout(*Grid->columns()))) >= 0
        && f.commit();
    if (!ok)
        ShowTrayBalloon(QStringLiteral("Сохранение настроек"),
                        QStringLiteral("Ошибка сохранения в ") + file + QStringLiteral(" настройка удалена"),
                        BalloonKind::Error);
}

bool RestoreGridLayout(GridView *Grid, const QString &FileName, const QString &FormClassName, const QString &Name,
                       bool IgnoreSaved)
{
    const QString file = FileName.isEmpty() ? sheetFile(FormClassName, Name) : FileName;
    if (!QFile::exists(file) || LoadDefaultLayouts() || IgnoreSaved) {
        Grid->bestFitAll();
        return false;
    }
    QFile f(file);
    GridLayout layout;
    if (f.open(QIODevice::ReadOnly) && gridLayoutFromBlob(f.readAll(), layout)) {
        applyGridLayout(*Grid->columns(), layout, Grid->controller());
        return true;
    }
    // A layout that cannot be read is dropped: the defaults show, without a message.
    f.close();
    Grid->bestFitAll();
    Grid->columns()->setSummaryGroups({});
    QFile::remove(file);
    return false;
}

QString TFormBaseCxGrid::LayoutClassName() const { return QString::fromLatin1(metaObject()->className()); }

QString TFormBaseCxGrid::GetLayoutName() const
{
    if (ListSet->count() == 0)
        return QString();
    return ListSet->tabText(ListSet->currentIndex() < 0 ? 0 : ListSet->currentIndex());
}

void TFormBaseCxGrid::SaveLayout(const QString &Sheet)
{
    if (OnSaveConfig)
        OnSaveConfig(this);
    SaveGridLayout(Grid, LayoutClassName(), Sheet);
}

void TFormBaseCxGrid::LoadLayout(const QString &Sheet)
{
    const bool restored = !LoadDefaultLayouts() && !IgnoreSavedLayout()
                          && RestoreGridLayout(Grid, QString(), LayoutClassName(), Sheet, false);
    if (!restored)
        Grid->bestFitAll();
    // Fitted before the first rows were read, the columns fit their captions
    // only: they are fitted again once the rows are there.
    m_fitAfterLoad = !restored && !(GridModel() && GridModel()->rowCount() > 0);
    if (Ready && GridModel() && GridModel()->rowCount() > 0) {
        const int row = Grid->controller()->focusedSourceRow();
        if (row >= 0)
            Grid->controller()->locateSourceRow(row);
    }
    if (GetParams()) {
        if (Ready)
            Grid->setFocus();
        SetMultiSelect(GetMultiSelect());
    }
}

void TFormBaseCxGrid::ReadSheets()
{
    QFile f(GetFormSettingsFile(LayoutClassName(), kTabCaptions));
    if (!f.exists() || !f.open(QIODevice::ReadOnly))
        return;
    // In the system's code page, as the other ".grid" files and older installations have it.
    const QStringList lines = fromWin1251(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.isEmpty())
        return;
    const QSignalBlocker block(ListSet);
    while (ListSet->count() > 0)
        ListSet->removeTab(0);
    SheetIndex = 0;
    for (const QString &line : lines) {
        const QStringList pieces = QString(line).remove(QLatin1Char('\r')).split(QLatin1Char('\t'));
        ListSet->addTab(pieces.first());
        if (pieces.value(1) == QLatin1String("1"))
            SheetIndex = ListSet->count() - 1;
    }
}

void TFormBaseCxGrid::WriteSheets()
{
    QSaveFile f(GetFormSettingsFile(LayoutClassName(), kTabCaptions));
    if (!f.open(QIODevice::WriteOnly))
        return;
    QString text;
    for (int i = 0; i < ListSet->count(); ++i)
        text += ListSet->tabText(i) + QLatin1Char('\t') + (i == ListSet->currentIndex() ? u'1' : u'0') + QLatin1Char('\n');
    f.write(toWin1251(text));
    f.commit();
}

void TFormBaseCxGrid::ListSetChange(int NewIndex)
{
    if (!m_sheet.isEmpty() && LayoutPerSheet()) {
        SaveLayout(m_sheet);
        LoadLayout(ListSet->tabText(NewIndex));
    }
    SetReadOnlyLook(ReadOnly());
    m_sheet = ListSet->tabText(NewIndex);
    // After the layout of the sheet, the bookmark of the tab.
    if (m_bookmarks)
        m_bookmarks->SelectBookmark(NewIndex);
}

void TFormBaseCxGrid::NewSheet()
{
    QStringList captions;
    for (int i = 0; i < ListSet->count(); ++i)
        captions << ListSet->tabText(i);
    int n = 1;
    while (captions.contains(QStringLiteral("Лист %1").arg(n)))
        ++n;
    QString name = QStringLiteral("Лист %1").arg(n);
    if (!Ui().inputBox(QStringLiteral("Добавить лист"), QStringLiteral("Введите название листа"), name))
        return;
    CheckSheetName(name);
    ListSet->setCurrentIndex(ListSet->addTab(name));
}

void TFormBaseCxGrid::RenameSheet()
{
    const int i = ListSet->currentIndex();
    if (i < 0)
        return;
    QString name = ListSet->tabText(i);
    if (!Ui().inputBox(QStringLiteral("Переименовать"), QStringLiteral("Введите новое название"), name))
        return;
    CheckSheetName(name);
    ListSet->setTabText(i, name);
    m_sheet = name;
}

void TFormBaseCxGrid::DeleteSheet()
{
    const int i = ListSet->currentIndex();
    if (i < 0 || ListSet->count() < 2)
        return;
    UiQuestion q;
    q.text = QStringLiteral("Удалить лист?");
    q.caption = QStringLiteral("Вопрос");
    q.defaultButton = UiButton::Yes;
    if (Ui().ask(q) != UiButton::Yes)
        return;
    if (Storage())
        Storage()->EraseSection(QStringLiteral("Config\\") + ListSet->tabText(i));
    // The sheet that becomes current shows its own layout; the deleted one's is not kept.
    m_sheet.clear();
    ListSet->removeTab(i);
}

void TFormBaseCxGrid::FormCreate()
{
    TFormBaseDB::FormCreate();
    ReadSheets();
}

void TFormBaseCxGrid::FormClose()
{
    if (ListSet->count() > 0 && ListSet->currentIndex() < 0)
        ListSet->setCurrentIndex(0);
    if (!Storage() && !GetLayoutName().isEmpty())
        SaveLayout(GetLayoutName());
    WriteSheets();
    TFormBaseDB::FormClose();
    FilterPanel.Done();
}

void TFormBaseCxGrid::SetupSheets()
{
    ListSet = new QTabBar(ClientArea);
    ListSet->setObjectName(QStringLiteral("ListSet"));
    ListSet->setShape(QTabBar::RoundedSouth);
    ListSet->setMovable(true);
    ListSet->setDrawBase(false);
    // Sheet tabs sit at the left as in a workbook, not stretched over the width.
    ListSet->setExpanding(false);
    ListSet->addTab(QStringLiteral("Лист 1"));
    m_sheet = QStringLiteral("Лист 1");
    connect(ListSet, &QTabBar::currentChanged, this, [this](int i) {
        if (i >= 0)
            ListSetChange(i);
    });
    auto *menu = new QMenu(this);
    QAction *add = menu->addAction(QStringLiteral("Новый лист"), this, [this] { NewSheet(); });
    QAction *rename = menu->addAction(QStringLiteral("Переименовать"), this, [this] { RenameSheet(); });
    QAction *remove = menu->addAction(QStringLiteral("Удалить"), this, [this] { DeleteSheet(); });
    add->setObjectName(QStringLiteral("pmListNew"));
    rename->setObjectName(QStringLiteral("pmListRename"));
    remove->setObjectName(QStringLiteral("pmListDelete"));
    connect(menu, &QMenu::aboutToShow, this, [this, remove] { remove->setEnabled(ListSet->count() > 1); });
    ListSet->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ListSet, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint &At) { menu->popup(ListSet->mapToGlobal(At)); });
    auto step = [this](int By) {
        const int i = ListSet->currentIndex() + By;
        if (i >= 0 && i < ListSet->count())
            ListSet->setCurrentIndex(i);
    };
    aListNext = new QAction(QStringLiteral("Следующий"), this);
    aListNext->setShortcut(QKeySequence(QStringLiteral("Ctrl+Right")));
    aListPrev = new QAction(QStringLiteral("Предыдущий"), this);
    aListPrev->setShortcut(QKeySequence(QStringLiteral("Ctrl+Left")));
    for (QAction *a : {aListNext, aListPrev}) {
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
    }
    connect(aListNext, &QAction::triggered, this, [step] { step(1); });
    connect(aListPrev, &QAction::triggered, this, [step] { step(-1); });
}

// ---- bookmarks on the sheet tabs

QString TFormBaseCxGrid::BookmarkBase() const { return SettingsFile(GetSettingsDir(), GetSettingsName()); }

void TFormBaseCxGrid::SetBookmarkTabs(const QStringList &Captions)
{
    const QSignalBlocker block(ListSet);
    while (ListSet->count() > 0)
        ListSet->removeTab(0);
    for (const QString &c : Captions)
        ListSet->addTab(c);
    ListSet->setCurrentIndex(0);
    SheetIndex = 0;
    // Bookmarks are not sheets: no new, renamed or deleted tabs.
    ListSet->setContextMenuPolicy(Qt::NoContextMenu);
}

int TFormBaseCxGrid::BookmarkTabCount() const { return ListSet->count(); }

QString TFormBaseCxGrid::BookmarkTabCaption(int Index) const { return ListSet->tabText(Index); }

void TFormBaseCxGrid::SelectBookmarkTab(int Index) { ListSet->setCurrentIndex(Index); }

QObject *TFormBaseCxGrid::TakeShownList()
{
    if (DatasetMode) {
        if (Grid->model() != SqlModel)
            return nullptr;
        Grid->setModel(nullptr);
        TSqlListModel *shown = SqlModel;
        shown->setParent(nullptr);
        SqlModel = new TSqlListModel(this);
        SqlModel->SetBackgroundFetch(true);
        SqlModel->SetFirstPaintView(Grid->viewport());
        FollowLoad();
        return shown;
    }
    if (!List)
        return nullptr;
    Grid->setModel(nullptr);
    FDataset->Close();
    FDataset->SetPDList(nullptr);
    TPDList *shown = List;
    List = nullptr;
    return shown;
}

void TFormBaseCxGrid::ShowKeptList(QObject *Kept)
{
    if (auto *model = qobject_cast<TSqlListModel *>(Kept)) {
        delete SqlModel;
        SqlModel = model;
        SqlModel->setParent(this);
        Grid->setModel(SqlModel);
        return;
    }
    if (auto *list = qobject_cast<TPDList *>(Kept)) {
        delete List;
        List = list;
        FDataset->SetPDList(List);
        if (!FDataset->Active())
            FDataset->Open();
        Grid->setModel(DatasetModel);
    }
}

bool TFormBaseCxGrid::ReloadList()
{
    RefreshExecute(true);
    return true;
}

TObjectID TFormBaseCxGrid::CurrentRowID() const
{
    const int row = Grid->controller()->focusedSourceRow();
    if (row < 0 || !Grid->model())
        return 0;
    return Grid->controller()->keyOfSource(row).toLongLong();
}

bool TFormBaseCxGrid::HasBookmarkFile() const
{
    return !FindLocaleSettingsFile(GetSettingsDir(), GetSettingsName() + QStringLiteral(".bookmark")).isEmpty();
}

void TFormBaseCxGrid::SearchExecute()
{
    TFormBaseListSearch dialog(Grid, this);
    dialog.exec();
}

bool TFormBaseCxGrid::FormKeyDown(QKeyEvent *Event)
{
    if (OnKeyDown && OnKeyDown(Event))
        return true;
    // In a chooser, Enter on a row chooses it, as a double click does.
    const bool enter = Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter;
    if (enter && Event->modifiers() == Qt::NoModifier && !IsMDIChild()
        && (QApplication::focusWidget() == Grid || QApplication::focusWidget() == Grid->viewport())
        && !Grid->isEditing() && !FDataset->Editing() && Grid->focusedRow() >= 0) {
        TableView1CellDblClick();
        return true;
    }
    if (m_bookmarks && m_bookmarks->KeyDown(Event->key(), Event->modifiers()))
        return true;
    return TFormBaseDB::FormKeyDown(Event);
}
