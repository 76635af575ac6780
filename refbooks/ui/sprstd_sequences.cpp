/*
 * Shows the database's counters in a grid and narrows it for users outside developer mode.
 * GetFilterSQL limits the rows, while UpdateActions takes away insert, delete and copy. FormShow
 * calls UpdateActions once more after the base has shown the window.
 */
#include "sprstd_sequences.h"
#include "grid_view.h"
#include "sprstd_grid_helpers.h"
#include "sys_functions.h"
#include <QAction>

TFormSequences::TFormSequences(QWidget *AOwner, const QString &Section) : TFormBaseCxGrid(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Нумераторы"));
    GridColumnSet *cols = Grid->columns();
    cols->addColumn(BookColumn("Name", "Название", 180));
    cols->addColumn(BookColumn("Val", "Значение", 90));
    cols->addColumn(BookColumn("TypeObject.Name", "Тип", 80));
    cols->addColumn(BookColumn("DatBeg", "С", 80));
    cols->addColumn(BookColumn("DatEnd", "По", 80));
    cols->addColumn(BookColumn("Period", "Период", 120, true));
    cols->addColumn(BookColumn("DefVal", "Начать с", 80));
    cols->addColumn(BookColumn("Id", "Id", 60, true, false));
    cols->addColumn(BookColumn("Owner", "Пользователь", 80, true));
    cols->addColumn(BookColumn("ChangeTime", "Время изменения", 120, true));
    resize(820, 400);
}

QString TFormSequences::GetFilterSQL()
{
    // Outside developer mode both conditions apply. In LIKE the underscore matches any one
    // character and the percent sign any rest, so OBJECTID_12 is left out.
    QString condition = QStringLiteral(" id > 0 ");
    // The identifier counters are the program's, not the users'.
    if (!DeveloperMode())
        condition += QStringLiteral(" and not name like 'OBJECTID_%'");
    return condition;
}

void TFormSequences::UpdateActions(TDataSet *Dataset)
{
    // The base goes first, so that whatever state it gives the actions, the loop below has the
    // last word.
    TFormBaseCxGrid::UpdateActions(Dataset);
    // Counters are made and dropped by the program, outside developer mode.
    if (!DeveloperMode())
        for (QAction *a : {aInsert, aDelete, aCopy}) {
            a->setVisible(false);
            a->setEnabled(false);
        }
}

void TFormSequences::FormShow()
{
    TFormBaseCxGrid::FormShow();
    UpdateActions();
}
