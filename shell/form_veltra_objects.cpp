/*
 * Shows what the program has registered, such as forms, dialogs, print forms, domain classes and
 * procedures, in grids that are looked at and not edited. Most of the windows share
 * TFormVeltraObjectBase, which sets up the columns and the "unused" switch, while each descendant
 * fills List in CreateListForMode according to ListMode and the parameters. The form commands turn
 * the current entry back into a registered class and open it. TFormVeltraPdInfo describes the
 * fields of one domain class, using the grid it was asked from, and TFormFormBrowser arranges the
 * registered window classes as an inheritance tree.
 */
#include "form_veltra_objects.h"
#include "flow_dialog_forms.h"
#include "form_registry.h"
#include "fw_pd_object.h"
#include "grid_view.h"
#include "main_form.h"
#include "fw_pd_list_dataset.h"
#include "sys_helpers.h"
#include "sys_tree.h"
#include "veltra_error.h"
#include <QAction>
#include "form_services.h"
#include "fw_dm_object.h"
#include "fw_main_session.h"
#include "grid_data_controller.h"
#include "sprstd_grid_helpers.h"
#include "ui_service.h"
#include <QDialog>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <QMenu>
#include <memory>

namespace {
// The captions are Cyrillic literals and have to be read as UTF-8; fromLatin1 would garble them.
// Field names are plain ASCII, so fromLatin1 is enough for those.
QString S(const char *Text) { return QString::fromUtf8(Text); }

// A read-only column with the dataset field it shows.
void addColumn(TFormBaseCxGrid *Window, const char *Field, const char *Caption, int Width, bool Visible = true,
               FieldType Type = FieldType::String)
{
    GridColumn c;
    // Column and dataset field get the same name in one step, so the grid has no column here
    // without a field behind it.
    c.name = c.fieldName = QString::fromLatin1(Field);
    c.caption = S(Caption);
    c.width = Width;
    c.visible = Visible;
    c.readOnly = true;
    Window->Grid->columns()->addColumn(c);
    Window->FDataset->AddField(c.fieldName, Type);
}

// The entry's class among the registered ones: the identifier is its position.
const TFormClass *entryClass(TFormBaseCxGrid *Window, const QList<const TFormClass *> &Registered)
{
    auto *e = qobject_cast<TpdVeltraObject *>(Window->CurrentObject());
    // The right class comes out just when Registered is the list the identifiers were counted on.
    // With three classes registered, identifier 2 gives the third and 3 gives nullptr, because
    // value() answers an index out of range with its default. No current entry gives nullptr too.
    return e ? Registered.value(int(e->GetID()), nullptr) : nullptr;
}
} // namespace

TFormVeltraObjectBase::TFormVeltraObjectBase(QWidget *AOwner, const QString &Section) : TFormBaseDBGrid(AOwner, Section)
{
    // Mode 1 is the starting mode; mode 2 makes the CreateListForMode methods below narrow the
    // list by ModeValue.
    ListMode = 1;
    addColumn(this, "Name", "Название", 200);
    addColumn(this, "PDClass", "PD класс", 150);
    addColumn(this, "Table", "Таблица", 120);
    addColumn(this, "Info", "Примечание", 200);
    addColumn(this, "Version", "Версия", 80);
    // The identifier has no column here, so its field is added separately, and just when it is not
    // there yet.
    if (!FDataset->FindField(S("ID")))
        FDataset->AddField(S("ID"), FieldType::LargeInt);
    addColumn(this, "TypeObject.Name", "Тип", 120, false);
    // What the program registered is only looked at here.
    for (QAction *a : {aInsert, aEdit, aCopy, aDelete, aSave}) {
        a->setVisible(false);
        // Hiding the action is not enough, since code can still trigger it; without the link to
        // this window, that no longer starts a command here.
        disconnect(a, &QAction::triggered, this, nullptr);
    }
    // Created in the base constructor so that descendants can rename it in theirs. Its checked
    // state is the whole setting: OnlyUnused reads it, and the CreateListForMode methods pass the
    // answer on.
    btNotUsed = new QAction(S("Только неиспользуемые"), this);
    btNotUsed->setObjectName(S("btNotUsed"));
    btNotUsed->setCheckable(true);
    pmMainMenu->addSeparator();
    pmMainMenu->addAction(btNotUsed);
    connect(btNotUsed, &QAction::triggered, this, [this] { RefreshExecute(true); });
    resize(860, 460);
}

bool TFormVeltraObjectBase::OnlyUnused() const { return btNotUsed->isChecked(); }

const QMetaObject *TFormVeltraObjectBase::ModeClass() const
{
    // Turns ModeValue into a domain class and throws when none is found, so a caller never gets
    // nullptr. That matters because nullptr is what the callers pass themselves outside mode 2,
    // and a wrong name must not look like that case.
    const QString name = GetParams() ? GetParams()->ModeValue.toString() : QString();
    const QMetaObject *c = FindPDClass(name);
    if (!c)
        throw EVeltraError(S("ПД объект ") + name + S(" не найден."));
    return c;
}

// ---- list windows

TFormVeltraMdi::TFormVeltraMdi(QWidget *AOwner, const QString &Section) : TFormVeltraObjectBase(AOwner, Section)
{
    setWindowTitle(S("Велтра3 - MDI формы"));
    addColumn(this, "TreeNum", "Узел дерева", 80, true, FieldType::Integer);
    addColumn(this, "LibraryName", "Библиотека", 100);
    OnForm = [this] { aFormExecute(); };
}

void TFormVeltraMdi::CreateListForMode()
{
    // This list takes a flag for mode 2, not a class, so ModeClass and its exception are not
    // involved.
    List = TpdVeltraObjectList::CreateMdiForms(GetSession(), ListMode == 2, OnlyUnused());
}

void TFormVeltraMdi::aFormExecute()
{
    auto *e = qobject_cast<TpdVeltraObject *>(CurrentObject());
    const TFormClass *c = entryClass(this, FormClassList());
    if (!e || !c)
        return;
    // A form with a tree number is opened through its node by the main window, like an ordinary
    // node. If the node is not found or there is no main window, the command throws and does not
    // create the form by itself.
    if (e->TreeNum() != 0) {
        TpdTree *node = FindTreeNode(e->TreeNum());
        if (node && MainForm()) {
            MainForm()->OpenNodeForm(node);
            return;
        }
        throw EVeltraError(S("Данной формы нет в дереве."));
    }
    // The form has no parent, so the unique_ptr owns it and deletes it once exec returns. An
    // object that is not a QDialog is deleted without being shown.
    std::unique_ptr<QObject> made(c->Create(nullptr, S("DEF")));
    if (auto *w = qobject_cast<QDialog *>(made.get()))
        w->exec();
}

// ---- dialogs

TFormVeltraFormDlg::TFormVeltraFormDlg(QWidget *AOwner, const QString &Section) : TFormVeltraObjectBase(AOwner, Section)
{
    setWindowTitle(S("Велтра3 - диалоговые формы"));
    OnForm = [this] { aFormExecute(); };
}

void TFormVeltraFormDlg::CreateListForMode()
{
    // ModeClass is evaluated in mode 2 alone, so missing or wrong parameters cannot raise its
    // error in the other modes.
    List = TpdVeltraObjectList::CreateDialogForms(GetSession(), ListMode == 2 ? ModeClass() : nullptr, OnlyUnused());
}

void TFormVeltraFormDlg::aFormExecute()
{
    // The identifier is looked up in DialogFormList, whereas the MDI window uses FormClassList;
    // the same number means different classes in the two lists.
    const TFormClass *c = entryClass(this, DialogFormList());
    if (!c)
        return;
    // Without an object or parameters the dialog opens empty.
    std::unique_ptr<QObject> made(c->Create(nullptr, S("DEF")));
    if (auto *w = qobject_cast<QDialog *>(made.get()))
        w->exec();
}

// ---- print forms

TFormVeltraReport::TFormVeltraReport(QWidget *AOwner, const QString &Section) : TFormVeltraObjectBase(AOwner, Section)
{
    setWindowTitle(S("Велтра3 - печатные формы"));
}

// Follows the same rule as the dialog list: a class filter in mode 2, nullptr otherwise. This
// window sets no OnForm of its own.
void TFormVeltraReport::CreateListForMode()
{
    List = TpdVeltraObjectList::CreateReportForms(GetSession(), ListMode == 2 ? ModeClass() : nullptr, OnlyUnused());
}

void registerVeltraObjectWindows()
{
    RegisterFormClass(TFormClassOf<TFormVeltraFormDlg>(), S("Велтра3 - диалоговые формы"));
    RegisterFormClass(TFormClassOf<TFormVeltraMdi>(), S("Велтра3 - MDI формы"));
    RegisterFormClass(TFormClassOf<TFormVeltraReport>(), S("Велтра3 - печатные формы"));
}

namespace {

// Runs a command from a menu or a grid event and keeps its expected errors inside. An EAbort ends
// it silently and an EVeltraError is shown; other exception types pass through to the caller.
template <class F> void showingErrors(F &&Command)
{
    try {
        Command();
    } catch (const EAbort &) {
    } catch (const EVeltraError &e) {
        Ui().message(e.message(), UiMessageKind::Error);
    }
}

// The browsers only look: their row commands do nothing and stay out of sight.
void lookOnly(TFormBaseCxGrid *Window)
{
    for (QAction *a : {Window->aInsert, Window->aEdit, Window->aDelete, Window->aCopy}) {
        QObject::disconnect(a, &QAction::triggered, Window, nullptr);
        a->setVisible(false);
    }
}

void setColumnVisible(GridView *Grid, const QString &Field, bool Visible)
{
    // A field without a column is ignored, so callers need not check for it first.
    const int i = Grid->columns()->indexOfField(Field);
    if (i >= 0)
        Grid->columns()->edit(i).visible = Visible;
    Grid->columns()->changed();
}

QAction *formCommand(TFormBaseCxGrid *Window, const QString &Caption)
{
    auto *a = new QAction(Caption, Window);
    a->setObjectName(QStringLiteral("aFormShow"));
    Window->addAction(a);
    // Places the command at the top of the menu. On an empty menu value(0) gives nullptr, and
    // insertAction then appends the action. The caller still has to connect it.
    Window->pmMainMenu->insertAction(Window->pmMainMenu->actions().value(0), a);
    return a;
}

// These numbers are positions in the tree, so their order has to follow the header labels set in
// the TFormFormBrowser constructor.
enum TreeColumn { ClassNameColumn = 0, CaptionColumn, DescriptionColumn, TreeNumColumn };

} // namespace


TFormVeltraObject::TFormVeltraObject(QWidget *AOwner, const QString &Section) : TFormVeltraMdi(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Велтра3 - объекты"));
    // The base constructor creates the type column hidden; it is shown here because the catalogue
    // mixes entries of several types.
    setColumnVisible(Grid, QStringLiteral("TypeObject.Name"), true);
    Grid->setContentStyle([this](int Row, int) {
        GridCellStyle style;
        // The style is asked for by grid row, which need not be the list's row, so it is
        // translated first. The list is fetched anew on each call because CreateListForMode
        // replaces it, and the bounds test covers rows with no entry behind them.
        const int source = Grid->controller()->sourceRow(Row);
        auto *list = qobject_cast<TpdVeltraObjectList *>(List.data());
        if (list && source >= 0 && source < list->Count() && IsIncomplete(list->Items(source)))
            style.background = QColor(255, 0, 0);
        return style;
    });
}

bool TFormVeltraObject::IsIncomplete(TpdVeltraObject *Entry)
{
    // One gap is enough to mark the row. An entry with class TpdVeltraMessage and an empty Info is
    // red; so is one with a description whose class is just the general TPDObject.
    return Entry->PDClass().isEmpty() || Entry->PDClass() == QLatin1String("TPDObject") || Entry->Info().isEmpty();
}

void TFormVeltraObject::CreateListForMode()
{
    // Mode 1 shows the whole catalogue. Other modes fall back to the list of MDI forms, where mode
    // 2 again sets the flag.
    if (ListMode == 1)
        List = TpdVeltraObjectList::CreateCatalogue(GetSession(), OnlyUnused());
    else
        TFormVeltraMdi::CreateListForMode();
}

TFormVeltraPDs::TFormVeltraPDs(QWidget *AOwner, const QString &Section) : TFormVeltraObjectBase(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Велтра3 - ПД-классы"));
    setColumnVisible(Grid, QStringLiteral("PDClass"), false);
    btNotUsed->setText(QStringLiteral("Только неиспользуемые документы"));
    QAction *show = formCommand(this, QStringLiteral("Форма"));
    connect(show, &QAction::triggered, this, [this] { showingErrors([this] { aFormExecute(); }); });
    // The menu command and the grid's own form event run the same method, and both need the
    // wrapper because the method may throw.
    OnForm = [this] { showingErrors([this] { aFormExecute(); }); };
}

void TFormVeltraPDs::CreateListForMode()
{
    // A class that is not registered filters nothing.
    const QMetaObject *filter = ListMode == 2 ? FindPDClass((GetParams() ? GetParams()->ModeValue : QVariant()).toString()) : nullptr;
    // The class was looked up directly and not through ModeClass, which would have thrown for a
    // name it cannot find.
    List = TpdVeltraObjectList::CreatePDClasses(GetSession(), filter, OnlyUnused());
}

void TFormVeltraPDs::aFormExecute()
{
    auto *entry = qobject_cast<TpdVeltraObject *>(CurrentObject());
    if (!entry)
        return;
    // Needed just as the output argument of the chooser; nothing reads it afterwards, so the
    // choice changes nothing in this window.
    QVariant chosen;
    ChooseFromRefBook(QStringLiteral("ID"), chosen, 6113, 1, entry->Name(), true, false);
}

TFormVeltraProcs::TFormVeltraProcs(QWidget *AOwner, const QString &Section) : TFormVeltraObjectBase(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Велтра3 - процедуры"));
    setColumnVisible(Grid, QStringLiteral("TypeObject.Name"), true);
}

void TFormVeltraProcs::CreateListForMode()
{
    // Outside mode 2 there are no parameters to read: the kind is passed as -1 and the class as
    // nullptr.
    if (ListMode != 2) {
        List = TpdVeltraObjectList::CreateProcedures(GetSession(), -1, OnlyUnused(), nullptr);
        return;
    }
    // In mode 2 ModeValue is a list of a number and a class name. With {3, "TpdVeltraMessage"} the
    // call below gets 3 and that class, provided it is registered. value() makes a short list
    // yield 0 or an empty name where at() would fail on the index.
    const QVariantList v = (GetParams() ? GetParams()->ModeValue : QVariant()).toList();
    const QString name = v.value(1).toString();
    const QMetaObject *cls = FindPDClass(name);
    if (!cls)
        throw EVeltraError(QStringLiteral("ПД объект ") + name + QStringLiteral(" не найден."));
    List = TpdVeltraObjectList::CreateProcedures(GetSession(), v.value(0).toInt(), OnlyUnused(), cls);
}

// ---- the description of one domain class

TFormVeltraPdInfo::TFormVeltraPdInfo(QWidget *AOwner, const QString &Section) : TFormBaseDBGrid(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Велтра3 - описание пд-объекта"));
    // CreateListForMode accepts mode 1 alone, so the window starts in a mode it refuses. Unless
    // the opener switches it to 1, the user is told that no class is chosen.
    ListMode = 2;
    GridColumnSet *cols = Grid->columns();
    cols->addColumn(BookColumn("Name", "Поде ПД", 150, true));
    cols->addColumn(BookColumn("DBName", "Поле БД", 120, true));
    cols->addColumn(BookColumn("Info", "Название", 200, true));
    cols->addColumn(BookColumn("PropType", "Тип", 90, true));
    cols->addColumn(BookColumn("GridBand", "Группа", 110, true));
    cols->addColumn(BookColumn("GridColumn", "Колонка", 120, true));
    cols->addColumn(BookColumn("PropValue", "Значение", 150, true));
    cols->changed();
    // Comes after the last addColumn, since the fields are taken from the columns already in the
    // grid.
    declareColumnFields(this);
    lookOnly(this);
    // What the window the description was asked from fills is green.
    Grid->setContentStyle([this](int Row, int) {
        GridCellStyle style;
        const int source = Grid->controller()->sourceRow(Row);
        auto *list = qobject_cast<TpdVeltraInfoList *>(List.data());
        if (list && source >= 0 && source < list->Count() && list->Items(source)->FoundInForm)
            style.background = QColor(192, 220, 192);
        return style;
    });
    resize(860, 480);
}

void TFormVeltraPdInfo::CreateListForMode()
{
    if (ListMode != 1)
        throw EVeltraError(QStringLiteral("Пд класс не выбран."));
    const QVariant value = GetParams() ? GetParams()->ModeValue : QVariant();
    // ModeValue may be a bare class name or a list of class name, form name and number; a bare
    // value is wrapped so both are read alike. {"TpdVeltraMessage", "TFormVeltraMessage", 15} ends
    // the title with the class, its table in brackets if a mapper is found, "Форма:
    // TFormVeltraMessage" and 15.
    const QVariantList parts = value.typeId() == QMetaType::QVariantList ? value.toList() : QVariantList{value};
    const QString className = parts.value(0).toString();
    const QString formName = parts.value(1).toString();
    const QMetaObject *cls = FindPDClass(className);
    // The grid the description was asked from: its window's rows and its columns.
    TDataSet *source = nullptr;
    QList<TVeltraInfoColumn> columns;
    if (auto *grid = qobject_cast<GridView *>(GetParams() ? GetParams()->FilterObject : nullptr)) {
        // Climbs from the grid through its parents to the nearest grid window and stops there
        // whether or not that window can be used. In DatasetMode source stays nullptr, and the
        // description is built from the grid's columns without its rows.
        for (QWidget *w = grid; w; w = w->parentWidget())
            if (auto *window = qobject_cast<TFormBaseCxGrid *>(w)) {
                if (!window->DatasetMode)
                    source = window->FDataset;
                break;
            }
        // Columns without a field name are left out, as they cannot be matched to a property of
        // the class. Each of the others carries its own caption and that of its band.
        const GridColumnSet *cols = grid->columns();
        for (int i = 0; i < cols->count(); ++i)
            if (!cols->at(i).fieldName.isEmpty())
                columns << TVeltraInfoColumn{cols->at(i).fieldName, cols->at(i).caption,
                                             cols->band(cols->at(i).bandIndex).caption};
    }
    List = TpdVeltraInfoList::CreateByPDClass(GetSession(), cls, source, columns);
    QString caption = QStringLiteral("Велтра3 - описание пд-объекта: ") + className;
    // An unknown class leaves cls null, so the mapper is asked for its table just when there is a
    // class to ask about.
    if (cls)
        if (TDMObject *mapper = GetSession()->GetDMObject(cls, true))
            caption += QStringLiteral(" (") + mapper->TableName() + QLatin1Char(')');
    if (!formName.isEmpty())
        caption += QStringLiteral(" Форма: ") + formName;
    if (parts.size() > 2)
        caption += QLatin1Char(' ') + QString::number(parts.at(2).toLongLong());
    setWindowTitle(caption);
}

void TFormVeltraPdInfo::FormShow()
{
    // The base call goes first; the code below looks at the list as it stands after it.
    TFormBaseDBGrid::FormShow();
    // The columns nobody has a value in stay out of the way.
    auto *list = qobject_cast<TpdVeltraInfoList *>(List.data());
    for (const char *field : {"DBName", "GridColumn", "GridBand", "PropValue"}) {
        bool any = false;
        // Stops at the first filled value: if the second of ten items has a DBName, the loop ends
        // after two and the column is shown. Without a list of the expected type, or with an empty
        // one, any stays false and the four columns are hidden.
        for (int i = 0; list && i < list->Count() && !any; ++i)
            any = !list->Items(i)->property(field).toString().isEmpty();
        setColumnVisible(Grid, QLatin1String(field), any);
    }
}

// ---- the form browser

TFormFormBrowser::TFormFormBrowser(QWidget *AOwner, const QString &Section) : TFormBase(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Form Browser"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    tvForms = new QTreeWidget(this);
    tvForms->setObjectName(QStringLiteral("tvForms"));
    tvForms->setHeaderLabels({QStringLiteral("ClassName"), QStringLiteral("Название класса"),
                              QStringLiteral("Описание класса"), QStringLiteral("Узел дерева")});
    tvForms->setColumnWidth(ClassNameColumn, 280);
    lay->addWidget(tvForms);
    aRefresh = new QAction(QStringLiteral("Обновить"), this);
    aRefresh->setObjectName(QStringLiteral("aRefresh"));
    aRefresh->setShortcut(QKeySequence(QStringLiteral("Ctrl+R")));
    aShow = new QAction(QStringLiteral("Показать"), this);
    aShow->setObjectName(QStringLiteral("aShow"));
    for (QAction *a : {aRefresh, aShow}) {
        // The window holds the actions so that Ctrl+R works throughout it, and the tree holds them
        // because ActionsContextMenu builds the menu from the widget's own actions.
        addAction(a);
        tvForms->addAction(a);
    }
    tvForms->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(aRefresh, &QAction::triggered, this, [this] { showingErrors([this] { Refresh(); }); });
    connect(aShow, &QAction::triggered, this, [this] { showingErrors([this] { ShowExecute(); }); });
    resize(800, 500);
}

void TFormFormBrowser::FormShow()
{
    // The tree is rebuilt each time this method runs, so classes registered since the last time
    // appear.
    TFormBase::FormShow();
    Refresh();
}

// Walks the whole tree comparing exact class names. The name is the key here, which is how
// addClass keeps one row per class.
QTreeWidgetItem *TFormFormBrowser::findRow(const QString &ClassName) const
{
    for (QTreeWidgetItemIterator it(tvForms); *it; ++it)
        if ((*it)->text(ClassNameColumn) == ClassName)
            return *it;
    return nullptr;
}

QTreeWidgetItem *TFormFormBrowser::addClass(const QMetaObject *Class, const TFormClass *Form)
{
    const QString name = QString::fromLatin1(Class->className());
    if (QTreeWidgetItem *row = findRow(name)) {
        // The row may have been made earlier as the ancestor of another class, with no form
        // attached. It gets the form now; a form already attached is kept.
        if (Form && !row->data(ClassNameColumn, Qt::UserRole).isValid())
            row->setData(ClassNameColumn, Qt::UserRole, QVariant::fromValue(static_cast<const void *>(Form)));
        return row;
    }
    // The classes above the window's own, up to the root row "TForm" (QDialog's line of Qt classes ends there).
    const QMetaObject *parentClass = Class->superClass();
    // Parents are made before children by recursion. For TFormVeltraMessage in an empty tree, its
    // parent class gets a row first, and so on up to the class directly under QDialog, which hangs
    // on the root. The root row therefore has to exist before the first call.
    QTreeWidgetItem *parent = nullptr;
    if (!parentClass || parentClass == &QDialog::staticMetaObject)
        parent = tvForms->topLevelItem(0);
    else if (!(parent = findRow(QString::fromLatin1(parentClass->className()))))
        parent = addClass(parentClass, nullptr);
    auto *row = new QTreeWidgetItem(parent);
    row->setText(ClassNameColumn, name);
    if (Form) {
        // The pointer is stored as const void * and ShowExecute reads it back as exactly that
        // type; another type on either side would give nullptr. The row does not own the class
        // description.
        row->setData(ClassNameColumn, Qt::UserRole, QVariant::fromValue(static_cast<const void *>(Form)));
        // GetTreeNum is itself a pointer that may be empty, so it is tested before the call.
        if (Form->InheritsFrom("TFormBase") && Form->GetTreeNum)
            row->setText(TreeNumColumn, QString::number(Form->GetTreeNum()));
    }
    return row;
}

void TFormFormBrowser::Refresh()
{
    // The current row is remembered by name, because clear() deletes the items and a kept pointer
    // would dangle.
    const QString focused = tvForms->currentItem() ? tvForms->currentItem()->text(ClassNameColumn) : QString();
    tvForms->setUpdatesEnabled(false);
    tvForms->clear();
    // Made first, as addClass takes the top-level item 0 for its root.
    auto *root = new QTreeWidgetItem(tvForms);
    root->setText(ClassNameColumn, QStringLiteral("TForm"));
    for (const TFormClass *c : FormClassList())
        addClass(c->Meta, c);
    for (const TFormClass *c : DialogFormList())
        addClass(c->Meta, c);
    tvForms->expandAll();
    QTreeWidgetItem *current = nullptr;
    // Ends on the remembered class, or on the last row of the tree if that class is gone. With
    // nothing remembered the result is ignored and the root becomes current.
    for (QTreeWidgetItemIterator it(tvForms); *it; ++it) {
        current = *it;
        if (current->text(ClassNameColumn) == focused)
            break;
    }
    tvForms->setCurrentItem(focused.isEmpty() ? root : current);
    tvForms->setUpdatesEnabled(true);
}

void TFormFormBrowser::ShowExecute()
{
    QTreeWidgetItem *row = tvForms->currentItem();
    if (!row || row == tvForms->topLevelItem(0))
        return;
    const auto *form = static_cast<const TFormClass *>(row->data(ClassNameColumn, Qt::UserRole).value<const void *>());
    // Rows made just as ancestors carry no form pointer, so there is nothing to create for them.
    if (!form)
        return;
    // The window has both a parent and a unique_ptr. This does not delete it twice: it is
    // destroyed at the end of this method, and a QObject removes itself from its parent when
    // destroyed.
    std::unique_ptr<QObject> window(form->Create(this, TFormBase::TempForCaption));
    auto *w = qobject_cast<QDialog *>(window.get());
    if (!w)
        return;
    // As designed: none of the window's own start-up and close logic.
    w->setProperty("AsDesigned", true);
    w->exec();
}

void registerDeveloperBrowsers()
{
    RegisterFormClass(TFormClassOf<TFormVeltraObject>(), QStringLiteral("Велтра3 - объекты"));
    RegisterFormClass(TFormClassOf<TFormVeltraPDs>(), QStringLiteral("Велтра3 - ПД-классы"));
    RegisterFormClass(TFormClassOf<TFormVeltraProcs>(), QStringLiteral("Велтра3 - процедуры"));
    RegisterFormClass(TFormClassOf<TFormVeltraPdInfo>(), QStringLiteral("Велтра3 - описание пд-объекта"));
    RegisterFormClass(TFormClassOf<TFormFormBrowser>(), QString());
}
