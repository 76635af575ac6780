/*
 * Shows the postings of one document in a grid that cannot be edited. SetDocument only remembers
 * the two ids; RefreshPostings, called directly or by the refresh action, reads the list and gives
 * it to the grid. The frame owns the list, so the grid has to let go of it before it is freed.
 */
#include "bank_wire_frame.h"
#include "bank_ui_columns.h"
#include "fw_pd_list.h"
#include "fw_pd_list_dataset.h"
#include "grid_view.h"
#include "sprstd_script_lists.h"
#include "form_group_tree.h"
#include "fw_dm_object.h"
#include <QAction>

namespace {
QString S(const char *Text) { return QString::fromUtf8(Text); }
} // namespace

TFrameWireSpravkaLine::TFrameWireSpravkaLine(QWidget *AOwner) : TFrameBasecxGrid(AOwner)
{
    setObjectName(S("FrameWireSpravkaLine"));
    AddBankFrameColumns(DBGrid, FDataset,
                        {{"Dat", "Дата", FieldType::DateTime, nullptr, true},
                         {"Dt.Kod", "Д-т", FieldType::String, nullptr, true},
                         {"Kt.Kod", "К-т", FieldType::String, nullptr, true},
                         {"Currency.Kod", "Вал.", FieldType::String, nullptr, true},
                         {"Kurs", "Курс", FieldType::Float, nullptr, true},
                         {"PsummCurr", "В валюте", FieldType::Float, ",0.##", true},
                         {"PSumNde", "В НДЕ", FieldType::Float, ",0.##", true},
                         {"Overview", "Описание", FieldType::String, nullptr, true}});
    // The key is a dataset field without a grid column.
    FDataset->AddField(S("ID"), FieldType::LargeInt);
    DBGrid->columns()->changed();
    // The postings are read, never written here.
    for (QAction *a : {aInsert, aDelete, aCopy, aEdit})
        if (a) {
            a->setVisible(false);
            a->setEnabled(false);
        }
    // Drops the action's existing connections to this frame, so one click runs only
    // RefreshPostings.
    aRefresh->disconnect(this);
    connect(aRefresh, &QAction::triggered, this, [this] { RunGuarded([this] { RefreshPostings(); }); });
    SetReadOnly(true);
}

TFrameWireSpravkaLine::~TFrameWireSpravkaLine()
{
    // The body runs before m_list is destroyed, so the grid is detached in time.
    SetList(nullptr);
}

void TFrameWireSpravkaLine::SetDocument(TObjectID FlowProcID, TObjectID DocInId)
{
    m_process = FlowProcID;
    m_doc = DocInId;
}

void TFrameWireSpravkaLine::RefreshPostings()
{
    // Detached first, then freed. On the early return below the grid therefore stays empty instead
    // of showing the previous document.
    SetList(nullptr);
    m_list.reset();
    const QMetaObject *wire = FindPDClass(S("TpdWire"));
    if (!wire || !Session || m_doc == 0)
        return;
    // Names and values are paired by position: DocInId with m_doc, FlowProcID with m_process.
    m_list.reset(CreateListByBoundScript(&TPDList::staticMetaObject, Session, wire, S("CreateByDocId"),
                                         {S("DocInId"), S("FlowProcID")},
                                         {QVariant::fromValue<qint64>(m_doc), QVariant::fromValue<qint64>(m_process)}));
    SetList(m_list.get());
}
