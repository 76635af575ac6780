#pragma once
// A kind of business process, known by a numeric code. Modules keep the
// identifiers of the kinds they need in system constants.
#include "fw_pd_list.h"
#include "fw_props.h"

class IDMFlowType
{
public:
    virtual ~IDMFlowType() = default;
    // Opens the kinds with that code; the caller fetches.
    virtual void OpenByKod(double Kod) = 0;
};

class TpdFlowType : public TPDObject
{
    Q_OBJECT
    V_STR(Name)
    V_FLOAT(Kod)
    V_STR(ShortName)
public:
    Q_INVOKABLE explicit TpdFlowType(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}

    // The code as text in its shortest form: 3, 2.5.
    void GetKodValue(QVariant &Value) const override;
    // Finds the kind by its code; a text that is no number finds nothing.
    bool LoadByKodValue(const QVariant &Value) override;
    void GetDisplayName(QString &Name) const override { Name = m_Name; }
};

class TpdFlowTypeList : public TPDListT<TpdFlowType>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFlowTypeList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};
