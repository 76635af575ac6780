/*
 * Ties the calculation types and their balance settings to table columns and gives each of the two
 * mappers one query. The constructors fill the property-to-column maps; a query then adds its
 * where clause to SelectSQL() and runs. The balance settings also translate their two formulas at
 * the border with the table: WriteParams turns the bound text into the stored form, and ReadRow
 * turns the loaded text back, so the object in memory holds the readable form.
 */
#include "fin_dm_sql_type_calc.h"

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
} // namespace

TdmFinTypeCalc::TdmFinTypeCalc(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdFinTypeCalc::staticMetaObject;
    MapProperty(c, S("Name"), 0, 250, QString(), S("Name"));
    MapProperty(c, S("ShortName"), 0, 20, QString(), S("short_name"));
    MapProperty(c, S("Kod"), 6, 18, QString(), S("Kod"));
    MapProperty(c, S("Info"), 0, 250, QString(), S("Info"));
    MapProperty(c, S("ChangeTime"), 0, 0, QString(), S("Changetime"));
    MapProperty(c, S("Owner"), 0, 32, QString(), S("owner"));
}

void TdmFinTypeCalc::SelectByKod(double Kod)
{
    // The parameter of the mapped column Kod carries the value, so the double is bound and needs
    // no formatting into the SQL text.
    Params().ParamByName(S("Kod"))->Value = Kod;
    RunSQL(SelectSQL() + S(" where kod = :Kod"), nullptr, S("SelectByKod"));
}

TSQLBalanceSetting::TSQLBalanceSetting(TDMSession *Session) : TSQLObject3(Session)
{
    const QMetaObject *c = &TpdBalanceSetting::staticMetaObject;
    MapProperty(c, S("Sign"), 0, 0, QString(), S("znak"));
    MapProperty(c, S("TypeCalcID"), 0, 0, S("FIN_TYPE_CALC"), S("type_calc_id"));
    MapProperty(c, S("PrimaryDocArticleID"), 0, 0, QString(), S("primary_doc_article_id"));
    MapProperty(c, S("BalanceArticleObID"), 0, 0, S("FIN_BALANCE_ARTICLE"), S("balance_article_ob_id"));
    MapProperty(c, S("BalanceArticleSrID"), 0, 0, S("FIN_BALANCE_ARTICLE"), S("balance_article_sr_id"));
    MapProperty(c, S("Name"), 0, 250, QString(), S("name"));
    MapProperty(c, S("ShortName"), 0, 20, QString(), S("short_name"));
    MapProperty(c, S("Kod"), 0, 0, QString(), S("kod"));
    MapProperty(c, S("FormulaOb"), 0, 1000, QString(), S("formula_ob"));
    MapProperty(c, S("FormulaSr"), 0, 1000, QString(), S("formula_sr"));
    MapProperty(c, S("Owner"), 0, 32, QString(), S("owner"));
    MapProperty(c, S("ChangeTime"), 0, 0, QString(), S("changetime"));
    MapProperty(c, S("TypeDK"), 0, 0, QString(), S("type_dk"));
}

void TSQLBalanceSetting::WriteParams(TPDObject *Obj)
{
    // The base has to run first: it fills the parameters that the loop below rewrites.
    TSQLObject3::WriteParams(Obj);
    for (const char *column : {"formula_ob", "formula_sr"}) {
        TSQLParam *p = Params().ParamByName(S(column));
        // A null formula stays null; converting it would replace the null with a text value.
        if (!p->IsNull())
            p->Value = TpdBalanceSetting::FormulaToStored(p->Value.toString());
    }
}

void TSQLBalanceSetting::ReadRow(TPDObject *Obj)
{
    TSQLObject3::ReadRow(Obj);
    // Read as the row is loading: the side stays the stored one.
    auto *s = static_cast<TpdBalanceSetting *>(Obj);
    s->SetFormulaOb(TpdBalanceSetting::FormulaFromStored(s->FormulaOb()));
    s->SetFormulaSr(TpdBalanceSetting::FormulaFromStored(s->FormulaSr()));
}

void TSQLBalanceSetting::SelectByTypeCalc(TObjectID TypeCalcID)
{
    // The ID is a number, so it goes into the statement as digits, with no quoting.
    RunSQL(SelectSQL() + S(" where type_calc_id=") + QString::number(TypeCalcID), nullptr, S("SelectByTypeCalc"));
}
