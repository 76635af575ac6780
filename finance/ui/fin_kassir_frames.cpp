/*
 * Builds three grid frames for money documents and penalty lines from tables of column
 * descriptions. Each frame's constructor hands its table to addBandedColumns, which sets up the
 * bands and columns of the grid and declares the matching fields in the frame's dataset, so that
 * both sides agree on names and types. The constructors then apply what is special to the frame:
 * one locks editing and deletion, another sets a starting sort. No rows are loaded here, only the
 * structure is laid out.
 */
#include "fin_kassir_frames.h"
#include "fw_pd_list_dataset.h"
#include "grid_view.h"
#include <QAction>

namespace finui {

int addGridBand(GridColumnSet *Cols, const QString &Caption, bool Visible)
{
    GridBand b;
    b.caption = Caption;
    b.visible = Visible;
    return Cols->addBand(b);
}

void addBandedColumns(GridView *Grid, TPDListDataset *Data, const QStringList &Bands,
                      std::initializer_list<FrameCol> Cols, std::initializer_list<int> HiddenBands)
{
    GridColumnSet *set = Grid->columns();
    set->beginUpdate();
    for (int i = 0; i < Bands.size(); ++i) {
        // Bands the grid already has are reused and only missing ones are added, so index i
        // matches Bands[i]. With one band present and three captions, i = 0 edits the old band,
        // while i = 1 and 2 add one first.
        if (i >= set->bandCount()) {
            GridBand b;
            set->addBand(b);
        }
        set->editBand(i).caption = Bands.at(i);
        set->editBand(i).visible = true;
    }
    // Must follow the loop above, which makes every listed band visible. The values are band
    // indexes and have to exist.
    for (int hidden : HiddenBands)
        set->editBand(hidden).visible = false;
    for (const FrameCol &k : Cols) {
        GridColumn c;
        c.name = c.fieldName = QString::fromLatin1(k.field);
        // Captions are Cyrillic and need UTF-8; field names and formats are read as Latin-1.
        c.caption = QString::fromUtf8(k.caption);
        c.readOnly = true;
        c.visible = k.visible;
        c.fieldType = k.type;
        c.width = k.width;
        c.bandIndex = k.band;
        if (k.format)
            c.displayFormat = QLatin1String(k.format);
        set->addColumn(c);
        // A field the dataset already has keeps its declared type.
        if (!Data->FindField(c.fieldName))
            Data->AddField(c.fieldName, k.type);
    }
    // Declared without a column, so that rows can carry their identifier unseen.
    if (!Data->FindField(QStringLiteral("ID")))
        Data->AddField(QStringLiteral("ID"), FieldType::LargeInt);
    // Hidden bands count too: three captions with one hidden still show the band row, a single
    // caption does not.
    set->setShowBands(Bands.size() > 1);
    set->changed();
    set->endUpdate();
}

} // namespace finui

using finui::addBandedColumns;

TFrameFinMoneyDoc2Mol::TFrameFinMoneyDoc2Mol(QWidget *AOwner) : TFrameBaseGrid(AOwner)
{
    setObjectName(QStringLiteral("FrameFinMoneyDoc2Mol"));
    const char *money = ",0.00####";
    // The cashier column is hidden twice, by its own flag and by band 1, so showing it takes both
    // changes.
    addBandedColumns(DBGrid, FDataset, {QStringLiteral("Кассовые ордера"), QStringLiteral("Учет по"), QStringLiteral("Операции с …")},
                     {{"FlowProcessIn.FlowTypeShortName", "Тип", FieldType::String, nullptr, true, 0, 60},
                      {"Currency.Kod", "Вал.", FieldType::String, nullptr, true, 0, 40},
                      {"Dat", "Дата", FieldType::DateTime, nullptr, true, 0, 80},
                      {"Num", "Номер", FieldType::Float, nullptr, true, 0, 60},
                      {"PsumDoc", "Сумма", FieldType::Float, money, true, 0, 90},
                      {"MolTgt.Name", "Кассир", FieldType::String, nullptr, false, 1, 120},
                      {"Rem", "Примечание", FieldType::String, nullptr, true, 2, 150},
                      {"Foundation", "Основание", FieldType::String, nullptr, true, 2, 150},
                      {"LinesInfo", "Инфо", FieldType::String, nullptr, true, 2, 150},
                      {"ContrAgentName", "Контрагент", FieldType::String, nullptr, true, 2, 180}},
                     {1});
    SetReadOnly(true);
    // The documents are the report's: none is deleted from here.
    aDelete->setVisible(false);
    aDelete->setEnabled(false);
    // Cuts the action's connections to this frame, so it does nothing here even if it is enabled
    // again.
    disconnect(aDelete, nullptr, this, nullptr);
}

TFrameFineMoneyFineLine::TFrameFineMoneyFineLine(QWidget *AOwner) : TFrameBaseGrid(AOwner)
{
    setObjectName(QStringLiteral("FrameFineMoneyFineLine"));
    addBandedColumns(DBGrid, FDataset, {QString()},
                     {{"Contract.NumContract", "Договор", FieldType::String, nullptr, true, 0, 100},
                      {"Org.Name", "Организация", FieldType::String, nullptr, true, 0, 180},
                      {"Currency.Kod", "Валюта", FieldType::String, nullptr, true, 0, 50},
                      {"MoneyControl.PsumOst", "Задолженность", FieldType::Float, ",0.##", true, 0, 90},
                      {"DatOpl", "Дата оплаты", FieldType::Date, nullptr, true, 0, 80},
                      {"PsumOpl", "Сумма оплаты", FieldType::Float, ",0.##", true, 0, 90}});
}

TFrameMoneyDoc2::TFrameMoneyDoc2(QWidget *AOwner) : TFrameBaseGrid(AOwner)
{
    setObjectName(QStringLiteral("FrameMoneyDoc2"));
    addBandedColumns(DBGrid, FDataset, {QString()},
                     {{"FlowProcessIn.Name", "Название", FieldType::String, nullptr, true, 0, 160},
                      {"Num", "№", FieldType::Float, nullptr, true, 0, 60},
                      {"Dat", "Дата", FieldType::DateTime, nullptr, true, 0, 80},
                      {"PsumDoc", "Сумма", FieldType::Float, ",0.00", true, 0, 90},
                      {"Currency.Kod", "Вал.", FieldType::String, nullptr, true, 0, 40},
                      {"ProcessStatus.Name", "Статус", FieldType::String, nullptr, true, 0, 90},
                      {"Owner", "Владелец", FieldType::String, nullptr, true, 0, 80},
                      {"ChangeTime", "Время изменения", FieldType::DateTime, nullptr, true, 0, 110}});
    GridColumnSet *set = DBGrid->columns();
    // Newest documents come first. The sort is set after the columns are complete, hence the
    // second changed().
    if (const int dat = set->indexOfField(QStringLiteral("Dat")); dat >= 0) {
        set->edit(dat).sortOrder = GridSortOrder::Descending;
        set->edit(dat).sortIndex = 0;
        set->changed();
    }
}
