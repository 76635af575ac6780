/*
 * Ties units of measure and the conversions between them to their tables. Lookups bind their
 * values under the column names and then run the mapper's select with a condition. A conversion
 * links two units, one as nominator and one as denominator, and can be found by either unit or by
 * the exact pair.
 */
#include "sprstd_dm_sql_ediz.h"
#include "codepage.h"

TSQLEDIZ::TSQLEDIZ(TDMSession *Session) : TdmBaseNsi(Session, QStringLiteral("ediz"), QStringLiteral("ediz_id"))
{
    const QMetaObject *c = &TpdEDIZ::staticMetaObject;
    MapProperty(c, QStringLiteral("RoundTo"), 0, 5, QString(), QStringLiteral("round_to"));
    MapProperty(c, QStringLiteral("NameFull"), 0, 250, QString(), QStringLiteral("name_full"));
    MapProperty(c, QStringLiteral("NameShort"), 0, 50, QString(), QStringLiteral("name_short"));
    MapProperty(c, QStringLiteral("FlagDel"), 0, 1, QString(), QStringLiteral("flag_del"));
    // The column is the property name in small letters, so InwordSum goes to inwordsum.
    for (const char *w : {"Inword1", "Inword3", "Inword5", "InwordSum"})
        MapProperty(c, QString::fromLatin1(w), 0, 20, QString(), QString::fromLatin1(w).toLower());
    // The base unit is itself a row of the units table, so the reference points back to the same
    // table.
    MapProperty(c, QStringLiteral("EDIZBaseID"), 0, 0, QStringLiteral("EDIZ"), QStringLiteral("ed_iz_base_id"));
    MapProperty(c, QStringLiteral("Owner"), 0, 32, QString(), QStringLiteral("Owner"));
}

void TSQLEDIZ::SelectByNameShort(const QString &Text)
{
    // Upper-cased to agree with upper(name_short) in the condition, which makes the search ignore
    // letter case.
    Params().ParamByName(QStringLiteral("name_short"))->Value = upperWin1251(Text);
    RunSQL(SelectSQL() + QStringLiteral(" where upper(name_short)=:name_short"), nullptr,
           QStringLiteral("SelectByNameShort"));
}

TSQLEDIZRecalc::TSQLEDIZRecalc(TDMSession *Session)
    : TdmBaseNsi(Session, QStringLiteral("ediz_recalc"), QStringLiteral("ed_iz_recalc_id"))
{
    const QMetaObject *c = &TpdEDIZRecalc::staticMetaObject;
    MapProperty(c, QStringLiteral("NominatorID"), 0, 0, QStringLiteral("ediz"), QStringLiteral("nominator_id"));
    MapProperty(c, QStringLiteral("DeNominatorID"), 0, 0, QStringLiteral("ediz"), QStringLiteral("denominator_id"));
    // The property names are shorter than the columns: Nom is stored in Numerator and DeNom in
    // Denominator. These hold the figures, while the two identifiers above name the units.
    MapProperty(c, QStringLiteral("Nom"), 0, 0, QString(), QStringLiteral("Numerator"));
    MapProperty(c, QStringLiteral("DeNom"), 0, 0, QString(), QStringLiteral("Denominator"));
    MapProperty(c, QStringLiteral("Owner"), 0, 32, QString(), QStringLiteral("Owner"));
}

void TSQLEDIZRecalc::ByUnit(TObjectID UnitID)
{
    // The same unit is bound twice because each column has its own parameter; the "or" then finds
    // conversions with the unit on either side.
    Params().ParamByName(QStringLiteral("nominator_id"))->Value = UnitID;
    Params().ParamByName(QStringLiteral("denominator_id"))->Value = UnitID;
    RunSQL(SelectSQL() + QStringLiteral(" where nominator_id = :nominator_id or denominator_id = :denominator_id"),
           nullptr, QStringLiteral("ByUnit"));
}

void TSQLEDIZRecalc::ByPair(TObjectID NominatorID, TObjectID DeNominatorID)
{
    // The order of the pair matters: asking for 3 and 5 does not find a conversion stored as 5 and
    // 3, so a caller that accepts either direction has to ask twice.
    Params().ParamByName(QStringLiteral("nominator_id"))->Value = NominatorID;
    Params().ParamByName(QStringLiteral("denominator_id"))->Value = DeNominatorID;
    RunSQL(SelectSQL() + QStringLiteral(" where nominator_id = :nominator_id and denominator_id = :denominator_id"),
           nullptr, QStringLiteral("ByPair"));
}
