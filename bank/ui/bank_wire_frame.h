#pragma once
// The postings of one document in one business process, shown read-only
// under the statements. The postings are the accounting module's: its class
// "TpdWire" and that class's script "CreateByDocId" (DocInId, FlowProcID);
// a program without that module shows none.
#include "frame_base_cx_grid.h"
#include "fw_types.h"
#include <memory>

class TDMSession;

class TFrameWireSpravkaLine : public TFrameBasecxGrid
{
    Q_OBJECT
public:
    explicit TFrameWireSpravkaLine(QWidget *AOwner = nullptr);
    ~TFrameWireSpravkaLine() override;

    // The document whose postings the next refresh shows.
    void SetDocument(TObjectID FlowProcID, TObjectID DocInId);
    TObjectID DocInId() const { return m_doc; }
    TObjectID FlowProcID() const { return m_process; }
    // The refresh action: the document's postings read again.
    void RefreshPostings();

    TDMSession *Session = nullptr;

private:
    TObjectID m_doc = 0, m_process = 0;
    std::unique_ptr<TPDList> m_list;
};
