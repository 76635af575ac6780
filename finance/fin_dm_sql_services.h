#pragma once
// Mappers of the service books and of the grounds of payment.
#include "fin_pd_services.h"
#include "sprstd_dm_base_nsi.h"

class TdmFinUslugi : public TdmBaseNsi
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFinUslugi(TDMSession *Session);
};

class TdmScsSpUslugi : public TdmBaseNsi
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmScsSpUslugi(TDMSession *Session);
};

class TdmFinFoundation : public TdmBaseNsi
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFinFoundation(TDMSession *Session);
};
