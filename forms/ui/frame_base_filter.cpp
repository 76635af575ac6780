/*
 * Keeps the chosen records twice: as objects in a list and as tree nodes that point to those
 * objects. Adding asks the reference book for identifiers, loads an object for each and appends
 * its node; deleting starts from the selected nodes and takes away object and node together. The
 * derived frame names the classes, the book and the key column.
 */
#include "frame_base_filter.h"
#include "form_services.h"
#include "fw_dm_object.h"
#include "fw_main_session.h"
#include "fw_pd_list.h"
#include <QAction>
#include <QGroupBox>
#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

TFrameBaseFilter::TFrameBaseFilter(QWidget *Parent) : QFrame(Parent)
{
    gbSpr = new QGroupBox(QStringLiteral("Справочник"), this);
    dxSpr = new QTreeWidget(gbSpr);
    dxSpr->setColumnCount(1);
    dxSpr->setHeaderLabels({QStringLiteral("Наименование")});
    dxSpr->setRootIsDecorated(false);
    dxSpr->setSelectionMode(QAbstractItemView::ExtendedSelection);
    dxSpr->setContextMenuPolicy(Qt::ActionsContextMenu);
    pmInsert = new QAction(QStringLiteral("Добавить"), dxSpr);
    pmInsert->setShortcut(Qt::Key_Insert);
    pmDel = new QAction(QStringLiteral("Удалить"), dxSpr);
    pmDel->setShortcut(Qt::Key_Delete);
    for (QAction *a : {pmInsert, pmDel}) {
        // The keys work only while the tree or a child of it has the focus, which leaves Insert
        // and Delete free for the rest of the window.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        dxSpr->addAction(a);
    }
    connect(pmInsert, &QAction::triggered, this, [this] { InsertExecute(); });
    connect(pmDel, &QAction::triggered, this, [this] { DeleteExecute(); });
    (new QVBoxLayout(gbSpr))->addWidget(dxSpr);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(gbSpr);
}

// The chosen objects go with the list.
TFrameBaseFilter::~TFrameBaseFilter() { delete m_list.data(); }

void TFrameBaseFilter::GetItemName(TPDObject *Obj, QString &Name) const { Name = Obj->property("Name").toString(); }

TPDList *TFrameBaseFilter::GetSelectedList()
{
    // The class getters are pure virtual and cannot be called from the constructor, hence the
    // creation at first use.
    if (!m_list)
        m_list = TPDList::CreateFor(GetListClass(), MainSession(), GetPDClass(), nullptr);
    return m_list;
}

QString TFrameBaseFilter::GetIDList()
{
    TPDList *list = GetSelectedList();
    // An empty text, not "()", which would be no valid SQL list; InsertExecute tests for it.
    if (list->Count() == 0)
        return QString();
    QStringList ids;
    for (int i = 0; i < list->Count(); ++i)
        ids << QString::number(list->Items(i)->GetID());
    return QLatin1Char('(') + ids.join(QLatin1Char(',')) + QLatin1Char(')');
}

void TFrameBaseFilter::InsertExecute()
{
    const QString ids = GetIDList();
    // With 5 and 9 chosen, key "ID" and ExtraFilter "Kind=1" the condition is "ID not in (5,9) and
    // Kind=1"; with neither part it stays empty.
    QString condition = ids.isEmpty() ? QString() : GetKeyField() + QStringLiteral(" not in ") + ids;
    if (!ExtraFilter.isEmpty())
        condition = condition.isEmpty() ? ExtraFilter : condition + QStringLiteral(" and ") + ExtraFilter;
    QVariant chosen;
    if (!ChooseFromRefBook(QStringLiteral("id"), chosen, GetRefBookNum(), GetListMode(), QVariant(), true, true,
                           QString(), false, nullptr, condition))
        return;
    AddChosen(chosen);
}

void TFrameBaseFilter::AddChosen(const QVariant &Chosen)
{
    // A list of identifiers and a single bare one are brought to the same form.
    const QVariantList values = Chosen.typeId() == QMetaType::QVariantList ? Chosen.toList() : QVariantList{Chosen};
    for (const QVariant &id : values) {
        Changed = true;
        TPDObject *obj = GetSelectedList()->New();
        obj->Load(id.toLongLong());
        QString name;
        GetItemName(obj, name);
        auto *node = new QTreeWidgetItem(dxSpr, {name});
        // Stored as QObject*, the type DeleteExecute reads back.
        node->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<QObject *>(obj)));
    }
}

void TFrameBaseFilter::DeleteExecute()
{
    const QList<QTreeWidgetItem *> selected = dxSpr->selectedItems();
    if (selected.isEmpty())
        return;
    // selectedItems returned a copy, so nodes may be deleted inside the loop.
    for (QTreeWidgetItem *node : selected) {
        if (auto *obj = qobject_cast<TPDObject *>(node->data(0, Qt::UserRole).value<QObject *>()))
            GetSelectedList()->Delete(obj);
        delete node;
    }
    dxSpr->viewport()->update();
    Changed = true;
}
