/*
 * Builds the class browser's inheritance tree, the read-only list of task-tree nodes, and the
 * registration of the shell's windows. In the browser, Refresh is run on every showing and by the
 * refresh action; it empties the tree, puts in the root and lets addClass hang each registered
 * class under its superclass, with findRow preventing duplicates. TFormDictionaryNum describes its
 * columns once for both grid and dataset, and picks its node list by ListMode.
 * registerShellWindows registers the windows here and calls the other registration functions.
 */
#include "form_class_browser.h"
#include "form_veltra_update.h"
#include "shell_timer_procs.h"
#include "form_veltra_message.h"
#include "form_veltra_db_update.h"
#include "form_veltra_objects.h"
#include "sql_monitor_form.h"
#include "form_user_group_details.h"
#include "form_veltra_tree_rights.h"
#include "fw_dm_object.h"
#include "fw_pd_object.h"
#include "fw_pd_list_dataset.h"
#include "grid_view.h"
#include <QAction>
#include <QHeaderView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace {
enum Column { ClassNameColumn = 0, CaptionColumn, VersionColumn, DescriptionColumn };
}

TFormClassBrowser::TFormClassBrowser(QWidget *AOwner, const QString &Section) : TFormBase(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Class Browser"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    tvClasses = new QTreeWidget(this);
    tvClasses->setObjectName(QStringLiteral("tvClasses"));
    tvClasses->setHeaderLabels({QStringLiteral("ClassName"), QStringLiteral("Название класса"), QStringLiteral("Версия"),
                           QStringLiteral("Описание класса")});
    tvClasses->setAlternatingRowColors(true);
    // The description column gets no starting width here; SetColumnWidths can still set it.
    for (auto [column, width] : {std::pair{ClassNameColumn, 280}, {CaptionColumn, 240}, {VersionColumn, 90}})
        tvClasses->setColumnWidth(column, width);
    lay->addWidget(tvClasses);
    aRefresh = new QAction(QStringLiteral("Обновить"), this);
    aRefresh->setObjectName(QStringLiteral("aRefresh"));
    aRefresh->setShortcut(QKeySequence(QStringLiteral("Ctrl+R")));
    addAction(aRefresh);
    // With this policy the tree's context menu is made of the actions added to it, so aRefresh is
    // added to the tree as well as to the window.
    tvClasses->setContextMenuPolicy(Qt::ActionsContextMenu);
    tvClasses->addAction(aRefresh);
    connect(aRefresh, &QAction::triggered, this, &TFormClassBrowser::Refresh);
    // The text must match the name of the Q_PROPERTY in the header, which reads and writes the
    // widths through ColumnWidths and SetColumnWidths.
    SavedProperties = {QStringLiteral("ColumnWidths")};
    resize(800, 500);
}

void TFormClassBrowser::FormShow()
{
    TFormBase::FormShow();
    Refresh();
}

// Gives the widths in logical column order, for example "280,240,90,300", the form SetColumnWidths
// reads back.
QString TFormClassBrowser::ColumnWidths() const
{
    QStringList w;
    for (int c = 0; c < tvClasses->columnCount(); ++c)
        w.append(QString::number(tvClasses->columnWidth(c)));
    return w.join(QLatin1Char(','));
}

// Takes widths by position and skips what is not a positive number: "280,,90" sets the first and
// third columns and leaves the second alone. Missing values leave the remaining columns unchanged,
// and surplus ones are ignored.
void TFormClassBrowser::SetColumnWidths(const QString &Widths)
{
    const QStringList w = Widths.split(QLatin1Char(','));
    for (int c = 0; c < tvClasses->columnCount() && c < w.size(); ++c) {
        bool ok = false;
        const int v = w[c].toInt(&ok);
        if (ok && v > 0)
            tvClasses->setColumnWidth(c, v);
    }
}

// Searches the whole tree, at every depth, for an exact class name; null when there is no such
// row. addClass relies on this to see whether a class or its superclass is already shown.
QTreeWidgetItem *TFormClassBrowser::findRow(const QString &ClassName) const
{
    for (QTreeWidgetItemIterator it(tvClasses); *it; ++it)
        if ((*it)->text(ClassNameColumn) == ClassName)
            return *it;
    return nullptr;
}

// Returns the row of Class, creating it and any missing ancestors first, so the order of the class
// list does not matter. For C derived from B derived from TPDObject, addClass(C) finds no row for
// B, calls addClass(B), which hangs B under the root, and then puts C under B. When the list later
// reaches B, its existing row is returned.
QTreeWidgetItem *TFormClassBrowser::addClass(const QMetaObject *Class)
{
    const QString name = QString::fromLatin1(Class->className());
    if (QTreeWidgetItem *row = findRow(name))
        return row;
    const QMetaObject *parentClass = Class->superClass();
    QTreeWidgetItem *parent = parentClass ? findRow(QString::fromLatin1(parentClass->className())) : nullptr;
    if (!parent && parentClass)
        parent = addClass(parentClass);
    auto *row = new QTreeWidgetItem(parent);
    row->setText(ClassNameColumn, name);
    // A class without a prototype still gets a row, with its name and version but no caption or
    // description.
    if (const TPDObject *p = PDClassPrototype(Class)) {
        row->setText(CaptionColumn, p->GetClassDisplayName());
        row->setText(DescriptionColumn, p->GetClassDescription());
    }
    row->setText(VersionColumn, GetPDClassVersion(Class));
    return row;
}

void TFormClassBrowser::Refresh()
{
    // The name is copied before clear() deletes the rows; a remembered item pointer would dangle
    // afterwards.
    const QString focused = tvClasses->currentItem() ? tvClasses->currentItem()->text(ClassNameColumn) : QString();
    tvClasses->setUpdatesEnabled(false);
    tvClasses->clear();
    // The root must be in place before the classes are added: the recursion in addClass climbs the
    // superclasses until it finds a row, and for descendants of TPDObject this row ends the climb.
    auto *root = new QTreeWidgetItem(tvClasses);
    root->setText(ClassNameColumn, QStringLiteral("TPDObject"));
    root->setText(VersionColumn, GetPDClassVersion(&TPDObject::staticMetaObject));
    // The root's own class is left out, since its row has just been made.
    for (const QMetaObject *c : GetPDClassList())
        if (c != &TPDObject::staticMetaObject)
            addClass(c);
    tvClasses->expandAll();
    // The focus goes forward to the remembered class; it stays on the last row when none matches.
    QTreeWidgetItem *current = nullptr;
    for (QTreeWidgetItemIterator it(tvClasses); *it; ++it) {
        current = *it;
        if (current->text(ClassNameColumn) == focused)
            break;
    }
    // With no row focused before, as on the first showing, the loop's result is passed over and
    // the root is selected.
    tvClasses->setCurrentItem(focused.isEmpty() ? root : current);
    tvClasses->setUpdatesEnabled(true);
}

// ---- TFormDictionaryNum

TFormDictionaryNum::TFormDictionaryNum(QWidget *AOwner, const QString &Section) : TFormBaseEQGrid(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Номера справочников"));
    ListMode = 1;
    const struct
    {
        const char *field, *caption;
        int width;
        bool visible;
        FieldType type;
    } columns[] = {{"Name", "Название", 220, true, FieldType::String},
                   {"Num", "Номер", 70, true, FieldType::LargeInt},
                   {"Owner", "Пользователь", 90, false, FieldType::String},
                   {"ChangeTime", "Время изменения", 120, false, FieldType::DateTime},
                   {"Dll", "Библиотека", 90, true, FieldType::String},
                   {"Form", "Форма", 160, true, FieldType::String},
                   {"Dat", "Дата", 80, true, FieldType::Date},
                   {"ParentNum", "Номер родителя", 80, true, FieldType::String},
                   {"FilterName", "Фильтр", 100, true, FieldType::String},
                   {"Order", "Вес", 50, true, FieldType::Float},
                   {"Description", "Описание", 180, true, FieldType::String},
                   {"ID", "ID", 60, false, FieldType::LargeInt}};
    // One table entry makes both the grid column and the dataset field, and the shared name ties
    // them together. Hidden columns such as ID get a field too, so their values remain available
    // in the dataset.
    for (const auto &c : columns) {
        GridColumn col;
        col.name = col.fieldName = QString::fromLatin1(c.field);
        col.caption = QString::fromUtf8(c.caption);
        col.width = c.width;
        col.visible = c.visible;
        col.readOnly = true;
        Grid->columns()->addColumn(col);
        FDataset->AddField(col.fieldName, c.type);
    }
    Grid->columns()->changed(false);
    // Cutting the connections to this form as well as hiding the actions means that triggering one
    // from code runs no slot of the form either.
    for (QAction *a : {aInsert, aCopy, aEdit, aDelete}) {
        disconnect(a, &QAction::triggered, this, nullptr);
        a->setVisible(false);
    }
    resize(760, 460);
}

QString TFormDictionaryNum::GetRevision()
{
    // The marker text is stripped from the whole string, the inherited part included; of the piece
    // added here only "1.0" remains.
    QString r = TFormBaseEQGrid::GetRevision() + QStringLiteral("$Revision:1.0$");
    r.remove(QStringLiteral("Revision:"), Qt::CaseInsensitive);
    r.remove(QLatin1Char('$'));
    return r;
}

void TFormDictionaryNum::CreateListForMode()
{
    // The node number comes from the call parameters. Without parameters, or with a mode value
    // that is not a number, it is 0. Every mode other than 2 lists all nodes.
    if (ListMode == 2) {
        List = TpdTreeList::CreateByNum(GetSession(), GetParams() ? GetParams()->ModeValue.toLongLong() : 0);
        return;
    }
    List = TpdTreeList::CreateAll(GetSession());
}

void TFormDictionaryNum::CreateListByFilter() { List = TpdTreeList::CreateAll(GetSession()); }

void TFormDictionaryNum::FormShow()
{
    TFormBaseEQGrid::FormShow();
    SetListReadOnly(true);
}

void registerShellWindows()
{
    // The flag makes repeated calls harmless: only the first one registers anything.
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterFormClass(TFormClassOf<TFormClassBrowser>(), QString());
    RegisterFormClass(TFormClassOf<TFormMonitor>(), QString());
    RegisterFormClass(TFormClassOf<TFormDictionaryNum>(), QString());
    registerAdministrationWindows();
    registerTreeRightsWindow();
    registerMessageWindows();
    registerStructureUpdateWindow();
    registerVeltraObjectWindows();
    registerSchedulerWindows();
    registerShellTimerProcs();
    registerDeveloperBrowsers();
}
