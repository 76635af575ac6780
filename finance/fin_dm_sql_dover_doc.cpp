/*
 * Maps powers of attorney, their lines and business trips to their tables. The two documents build
 * on the dated and numbered flow document base, and the line base receives the key and table of
 * the document it belongs to. The constructors add just the columns particular to each type, and
 * the header supplies the table and key names.
 */
#include "fin_dm_sql_dover_doc.h"

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
} // namespace

TdmFinDoverDoc::TdmFinDoverDoc(TDMSession *Session) : TdmFlowDocDatNum3(Session)
{
    const QMetaObject *c = &TpdFinDoverDoc::staticMetaObject;
    MapProperty(c, S("DatEnd"), 0, 0, QString(), S("dat_end"));
    // Three columns refer to ORG (org_potreb_id, org_plat_id and org_kontr_id), so a join has to
    // pick the right one for the role it needs.
    MapProperty(c, S("OrgPotrebId"), 0, 0, S("ORG"), S("org_potreb_id"));
    MapProperty(c, S("OrgPlatId"), 0, 0, S("ORG"), S("org_plat_id"));
    MapProperty(c, S("BankAccId"), 0, 0, S("ORG_BANK_ACC"), S("bank_acc_id"));
    MapProperty(c, S("MolId"), 0, 0, S("EMPLOYES"), S("mol_id"));
    // The passport details have columns of their own in the document, apart from the mol_id
    // reference, so editing the employee's row does not change them.
    MapProperty(c, S("PasportSerie"), 0, 250, QString(), S("pasport_serie"));
    MapProperty(c, S("PasportNum"), 0, 250, QString(), S("pasport_num"));
    MapProperty(c, S("PasportDatVyd"), 0, 0, QString(), S("pasport_dat_vyd"));
    MapProperty(c, S("PasportVydan"), 0, 250, QString(), S("pasport_vydan"));
    MapProperty(c, S("OrgKontrId"), 0, 0, S("ORG"), S("org_kontr_id"));
    MapProperty(c, S("NameDoc"), 0, 500, QString(), S("name_doc"));
}

// The column and table given to the base tie a line to its power of attorney; they must agree with
// GetKeyField and GetTableName of TdmFinDoverDoc.
TdmFinDoverLine::TdmFinDoverLine(TDMSession *Session)
    : TdmFlowLineDatNum3(Session, S("fin_dover_doc_id"), S("FIN_DOVER_DOC"))
{
    const QMetaObject *c = &TpdFinDoverLine::staticMetaObject;
    // The item is held as a name without a reference to another table; the unit below does refer
    // to one, EDIZ.
    MapProperty(c, S("NameTmc"), 0, 500, QString(), S("name_tmc"));
    MapProperty(c, S("Kol"), 0, 0, QString(), S("Kol"));
    MapProperty(c, S("EdizId"), 0, 0, S("EDIZ"), S("ediz_id"));
}

TdmFinKomandirovkaDoc::TdmFinKomandirovkaDoc(TDMSession *Session) : TdmFlowDocDatNum3(Session)
{
    const QMetaObject *c = &TpdFinKomandirovkaDoc::staticMetaObject;
    MapProperty(c, S("PdrId"), 0, 0, S("PDR"), S("pdr_id"));
    MapProperty(c, S("PostId"), 0, 0, S("POST"), S("post_id"));
    MapProperty(c, S("MolId"), 0, 0, S("EMPLOYES"), S("mol_id"));
    MapProperty(c, S("OrgId"), 0, 0, S("ORG"), S("org_id"));
    MapProperty(c, S("CityId"), 0, 0, S("CITY"), S("city_id"));
    MapProperty(c, S("DatBeg"), 0, 0, QString(), S("dat_beg"));
    MapProperty(c, S("DatEnd"), 0, 0, QString(), S("dat_end"));
    // Separate from info_doc below, which has the same length and is easy to confuse with it.
    MapProperty(c, S("InfoKom"), 0, 500, QString(), S("info_kom"));
    MapProperty(c, S("PrikazNum"), 0, 250, QString(), S("prikaz_num"));
    MapProperty(c, S("PrikazDat"), 0, 0, QString(), S("prikaz_dat"));
    MapProperty(c, S("InfoDoc"), 0, 500, QString(), S("info_doc"));
    MapProperty(c, S("CountryId"), 0, 0, S("country"), S("country_id"));
}
