/*
 * Declares the mappers of units and their conversions. Units are found by short name; conversions
 * are found by one unit on either side or by an ordered pair of units.
 */
#pragma once
// Mappers of units of measure (ediz) and their conversions (ediz_recalc).
#include "sprstd_dm_base_nsi.h"
#include "sprstd_pd_ediz.h"

class TSQLEDIZ : public TdmBaseNsi, public IDMEDIZ
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TSQLEDIZ(TDMSession *Session);
    void SelectByNameShort(const QString &Text) override;
};

class TSQLEDIZRecalc : public TdmBaseNsi, public IDMEDIZRecalc
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TSQLEDIZRecalc(TDMSession *Session);
    void ByUnit(TObjectID UnitID) override;
    void ByPair(TObjectID NominatorID, TObjectID DeNominatorID) override;
};
