#pragma once
// Mappers of the two analytics books (fin_analitica, fin_analytics): both
// look an item up by code (the reference books' own query) and by name.
#include "fin_pd_analitica.h"
#include "sprstd_dm_base_nsi.h"

class TdmFinAnalyticBook : public TdmBaseNsi, public IDMFinAnalitica
{
    Q_OBJECT
public:
    TdmFinAnalyticBook(TDMSession *Session, const QString &Table, const QString &KeyField, const QMetaObject *Class);
    void SelectByName(const QString &Name) override;
};

class TdmFinAnalitica : public TdmFinAnalyticBook
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFinAnalitica(TDMSession *Session);
};

class TdmFinAnalytics : public TdmFinAnalyticBook
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFinAnalytics(TDMSession *Session);
};
