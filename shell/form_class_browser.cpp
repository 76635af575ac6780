#include "form_class_browser.h"
#include "form_veltra_update.h"
#include "shell_timer_procs.h"
#include "form_veltra_message.h"
#include "form_veltra_objects.h"
#include "sql_monitor_form.h"
#include "form_user_group_details.h"
#include "form_veltra_tree_rights.h"
#include "fw_pd_object.h"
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
    for (auto [column, width] : {std::pair{ClassNameColumn, 280}, {CaptionColumn, 240}, {VersionColumn, 90}})
        tvClasses->setColumnWidth(column, width);
    lay->addWidget(tvClasses);
    aRefresh = new QAction(QStringLiteral("Обновить"), this);
    aRefresh->setObjectName(QStringLiteral("aRefresh"));
    aRefresh->setShortcut(QKeySequence(QStringLiteral("Ctrl+R")));
    addAction(aRefresh);
    tvClasses->setContextMenuPolicy(Qt::ActionsContextMenu);
    tvClasses->addAction(aRefresh);
    connect(aRefresh, &QAction::triggered, this, &TFormClassBrowser::Refresh);
    SavedProperties = {QStringLiteral("ColumnWidths")};
    resize(800, 500);
}

void TFormClassBrowser::FormShow()
{
    TFormBase::FormShow();
    Refresh();
}

QString TFormClassBrowser::ColumnWidths() const
{
    QStringList w;
    for (int c = 0; c < tvClasses->columnCount(); ++c)
        w.append(QString::number(tvClasses->columnWidth(c)));
    return w.join(QLatin1Char(','));
}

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

QTreeWidgetItem *TFormClassBrowser::findRow(const QString &ClassName) const
{
    for (QTreeWidgetItemIterator it(tvClasses); *it; ++it)
        if ((*it)->text(ClassNameColumn) == ClassName)
            return *it;
    return nullptr;
}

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
    if (const TPDObject *p = PDClassPrototype(Class)) {
        row->setText(CaptionColumn, p->GetClassDisplayName());
        row->setText(DescriptionColumn, p->GetClassDescription());
    }
    row->setText(VersionColumn, GetPDClassVersion(Class));
    return row;
}

void TFormClassBrowser::Refresh()
{
    const QString focused = tvClasses->currentItem() ? tvClasses->currentItem()->text(ClassNameColumn) : QString();
    tvClasses->setUpdatesEnabled(false);
    tvClasses->clear();
    auto *root = new QTreeWidgetItem(tvClasses);
    root->setText(ClassNameColumn, QStringLiteral("TPDObject"));
    root->setText(VersionColumn, GetPDClassVersion(&TPDObject::staticMetaObject));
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
    tvClasses->setCurrentItem(focused.isEmpty() ? root : current);
    tvClasses->setUpdatesEnabled(true);
}

void registerShellWindows()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterFormClass(TFormClassOf<TFormClassBrowser>(), QString());
    RegisterFormClass(TFormClassOf<TFormMonitor>(), QString());
    registerAdministrationWindows();
    registerTreeRightsWindow();
    registerMessageWindows();
    registerVeltraObjectWindows();
    registerSchedulerWindows();
    registerShellTimerProcs();
    registerDeveloperBrowsers();
}
