/*
 * Fills a table with task-tree nodes, narrows it as the user types and hands back the ID of the
 * chosen one. The rows are read once in FormCreate; ApplyFilter afterwards only hides and shows
 * them, so row numbers stay fixed. ShowTreeSearch runs the box modally and reads CurrentID before
 * the dialog is destroyed.
 */
#include "form_veltra_tree_search.h"
#include "fw_dm_object.h"
#include "fw_main_session.h"
#include "sys_tree.h"
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>
#include <memory>

TFormVeltraTreeSearchDlg::TFormVeltraTreeSearchDlg(QWidget *AOwner, const QString &Section) : TFormBase(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Поиск"));
    edFilter = new QLineEdit(this);
    edFilter->setPlaceholderText(QStringLiteral("Название или номер узла"));
    Grid = new QTableWidget(this);
    Grid->setColumnCount(2);
    Grid->setHorizontalHeaderLabels({QStringLiteral("Название"), QStringLiteral("Номер узла")});
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->verticalHeader()->hide();
    Grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(edFilter);
    lay->addWidget(Grid, 1);
    lay->addWidget(buttons);
    resize(520, 480);
    connect(edFilter, &QLineEdit::textChanged, this, &TFormVeltraTreeSearchDlg::ApplyFilter);
    connect(Grid, &QTableWidget::cellDoubleClicked, this, [this] { CloseWith(QDialog::Accepted); });
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { CloseWith(QDialog::Accepted); });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { CloseWith(QDialog::Rejected); });
}

void TFormVeltraTreeSearchDlg::FormCreate()
{
    TFormBase::FormCreate();
    // Every node, without the rights filter of the tree pane.
    std::unique_ptr<TpdTreeList> all(TpdTreeList::CreateAll(MainSession()));
    Grid->setRowCount(all->Count());
    for (int i = 0; i < all->Count(); ++i) {
        TpdTree *n = all->Items(i);
        auto *name = new QTableWidgetItem(n->Name());
        // The ID rides in the name cell because the second column shows Num, not the ID; CurrentID
        // reads it back from column 0.
        name->setData(Qt::UserRole, n->GetID());
        Grid->setItem(i, 0, name);
        Grid->setItem(i, 1, new QTableWidgetItem(QString::number(n->Num())));
    }
    if (Grid->rowCount() > 0)
        Grid->setCurrentCell(0, 0);
}

void TFormVeltraTreeSearchDlg::ApplyFilter(const QString &Text)
{
    const QString t = Text.trimmed();
    int first = -1;
    for (int r = 0; r < Grid->rowCount(); ++r) {
        // Typing 61 finds a node numbered 6119 as well as one with 61 in its name; blank text
        // shows all rows.
        const bool shown = t.isEmpty() || Grid->item(r, 0)->text().contains(t, Qt::CaseInsensitive) ||
                           Grid->item(r, 1)->text().contains(t, Qt::CaseInsensitive);
        Grid->setRowHidden(r, !shown);
        if (shown && first < 0)
            first = r;
    }
    // The user's row is kept while it still matches. When nothing matches, the current row stays
    // current but hidden, and CurrentID then gives 0.
    if (first >= 0 && (Grid->currentRow() < 0 || Grid->isRowHidden(Grid->currentRow())))
        Grid->setCurrentCell(first, 0);
}

qint64 TFormVeltraTreeSearchDlg::CurrentID() const
{
    const int r = Grid->currentRow();
    return r >= 0 && !Grid->isRowHidden(r) ? Grid->item(r, 0)->data(Qt::UserRole).toLongLong() : 0;
}

int TFormVeltraTreeSearchDlg::ShowTreeSearch(const QString &Caption, qint64 &ID)
{
    TFormVeltraTreeSearchDlg d(nullptr, QStringLiteral("DEF"));
    d.setWindowTitle(Caption);
    const int result = d.exec();
    // Written after Cancel too, so the caller must check the result before using ID, and ID
    // itself, since 0 means no visible row was current.
    ID = d.CurrentID();
    return result;
}
