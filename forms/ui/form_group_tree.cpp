/*
 * Builds a tree of groups from flat rows in any order, and asks before a folder with contents is
 * deleted.
 */
#include "form_group_tree.h"
#include "tree_list.h"
#include <QHash>
#include <QSet>

void FillGroupTree(TreeListModel *Model, const QList<TGroupRow> &Rows)
{
    QSet<TObjectID> known;
    for (const TGroupRow &r : Rows)
        known.insert(r.ID);
    QHash<TObjectID, QModelIndex> placed;
    // Each pass places the rows whose parent already stands. Rows 3 (parent 2), 2 (parent 1), 1
    // (parent 0) take three passes, placing 1, 2, then 3; a fourth places nothing and ends the
    // loop, as a circle of parents does.
    for (bool progress = true; progress;) {
        progress = false;
        for (const TGroupRow &r : Rows) {
            if (placed.contains(r.ID))
                continue;
            const bool top = r.ParentID == 0 || r.ParentID == r.ID || !known.contains(r.ParentID);
            if (!top && !placed.contains(r.ParentID))
                continue;
            const QModelIndex node =
                Model->addNode(top ? QModelIndex() : placed.value(r.ParentID), {r.Name}, QVariant::fromValue<qint64>(r.ID));
            Model->setImageIndex(node, r.Image);
            placed.insert(r.ID, node);
            progress = true;
        }
    }
}

bool AskDeleteFolderWithContents()
{
    UiQuestion q;
    q.text = QStringLiteral("Папка не пустая. Удалить её со всем содержимым?");
    q.caption = QStringLiteral("Подтверждение");
    q.defaultButton = UiButton::No;
    return Ui().ask(q) == UiButton::Yes;
}
