/*
 * Sets up an editable name and value grid: the columns come first, then the dataset fields behind
 * them.
 */
#include "sprstd_frame_org_params.h"
#include "fw_pd_list_dataset.h"
#include "grid_view.h"
#include "sprstd_grid_helpers.h"

TFrameOrgParams::TFrameOrgParams(QWidget *AOwner) : TFrameBasecxGrid(AOwner)
{
    setObjectName(QStringLiteral("FrameOrgParams"));
    GridColumnSet *cols = DBGrid->columns();
    cols->addColumn(BookColumn("OrgParams.NameRus", "Название", 160, true));
    GridColumn value = BookColumn("Fvalue", "Значение", 240);
    value.maxLength = 500;
    cols->addColumn(value);
    cols->setShowBands(false);
    cols->changed();
    // The key has no column, yet it is declared too, because declaring one field hides every
    // undeclared one.
    FDataset->AddField(QStringLiteral("ID"), FieldType::LargeInt);
    FDataset->AddField(QStringLiteral("OrgParams.NameRus"), FieldType::String);
    FDataset->AddField(QStringLiteral("Fvalue"), FieldType::String, 500);
}
