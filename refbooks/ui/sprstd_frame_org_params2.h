#pragma once
// The parameter values of organisations as a frame of the CRM monitor: the
// values of one organisation and parameter, a value chosen from the book its
// parameter names, and locking a value ("Check") where the host allows it.
// Rows are neither added nor deleted here.
#include "frame_base_grid.h"
#include "fw_types.h"
#include <memory>

class TPDList;
class TpdOrgParams;

// For a parameter whose "Parameter" reads "<book>;<field>": the user chooses a
// record of that book; its identifier and field come back. False when nothing
// was chosen; a book that is no number is refused.
bool ChooseOrgParamValue(TpdOrgParams *Param, qint64 &ID, QString &Text);

class TFrameOrgParams2 : public TFrameBaseGrid
{
    Q_OBJECT
public:
    explicit TFrameOrgParams2(QWidget *AOwner = nullptr);
    ~TFrameOrgParams2() override;

    // The organisation and parameter the list is opened for.
    TObjectID FrameOrgID = 0;
    TObjectID FrameOrgParamID = 0;

    // Opens the list again for FrameOrgID and FrameOrgParamID.
    void RefreshList();
    // The value button: for a parameter whose "Parameter" reads "<book>;<field>",
    // chooses a record of that book into the row's value and its identifier.
    void ValueButtonClick();
    // Whether "Check" can be reached and changed, and deleting is offered.
    void SetClosingAllowed(bool Value);

private:
    void beforeEdit();
    int column(const char *Name) const;
    std::unique_ptr<TPDList> m_list;
};
