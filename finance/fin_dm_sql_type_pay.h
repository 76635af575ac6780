#pragma once
// Mapper of the payment types; names reach the statements as bound values.
#include "fin_pd_type_pay.h"
#include "sprstd_dm_base_nsi.h"

class TSQLpdTypePay : public TdmBaseNsi, public IDMTypePay
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TSQLpdTypePay(TDMSession *Session);
    void SelectByName(const QString &Text) override;
    void SelectByCode(qint64 Code) override;
};
