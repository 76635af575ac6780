#pragma once
// "Договора": the filter frame of report settings that keeps a set of
// contracts chosen from the contract tree (12003), each shown by its name.
#include "frame_base_filter.h"

class TFinFrameContract : public TFrameBaseFilter
{
    Q_OBJECT
public:
    explicit TFinFrameContract(QWidget *Parent = nullptr);
    const QMetaObject *GetListClass() const override;
    const QMetaObject *GetPDClass() const override;
    int GetRefBookNum() const override { return 12003; }
    QString GetKeyField() const override { return QStringLiteral("contract_id"); }
    void GetItemName(TPDObject *Obj, QString &Name) const override;
};
