#include "sprstd_sequences.h"
#include "grid_view.h"
#include "sys_functions.h"
#include <QAction>

namespace {

GridColumn column(const char *Field, const char *Caption, int Width, bool ReadOnly = false, bool Visible = true)
{
    GridColumn col;
    col.name = col.fieldName = QString::fromLatin1(Field);
    col.caption = QString::fromUtf8(Caption);
    col.width = Width;
    col.readOnly = ReadOnly;
    col.visible = Visible;
    return col;
}

} // namespace

TFormSequences::TFormSequences(QWidget *AOwner, const QString &Section) : TFormBaseCxGrid(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Нумераторы"));
    GridColumnSet *cols = Grid->columns();
    cols->addColumn(column("Name", "Название", 180));
    cols->addColumn(column("Val", "Значение", 90));
    cols->addColumn(column("TypeObject.Name", "Тип", 80));
    cols->addColumn(column("DatBeg", "С", 80));
    cols->addColumn(column("DatEnd", "По", 80));
    cols->addColumn(column("Period", "Период", 120, true));
    cols->addColumn(column("DefVal", "Начать с", 80));
    cols->addColumn(column("Id", "Id", 60, true, false));
    cols->addColumn(column("Owner", "Пользователь", 80, true));
    cols->addColumn(column("ChangeTime", "Время изменения", 120, true));
    resize(820, 400);
}

QString TFormSequences::GetFilterSQL()
{
    QString condition = QStringLiteral(" id > 0 ");
    // The identifier counters are the program's, not the users'.
    if (!DeveloperMode())
        condition += QStringLiteral(" and not name like 'OBJECTID_%'");
    return condition;
}

void TFormSequences::UpdateActions(TDataSet *Dataset)
{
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
