/*
 * Maps the document that generates rent invoices: its number and dates, building, tax percentage
 * and penalty terms.
 */
#include "jkk_dm_sql_generator_acc_rent_doc.h"

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
} // namespace

TdmJkkGeneratorAccRentDoc::TdmJkkGeneratorAccRentDoc(TDMSession *Session) : TSQLpdFlowDoc3(Session)
{
    const QMetaObject *c = &TpdJkkGeneratorAccRentDoc::staticMetaObject;
    // Num and Dat are mapped by hand here; GetNumColumn and GetDatColumn return the same two
    // column names, so a renamed column has to be changed in both places.
    MapProperty(c, S("Num"), 0, 0, QString(), S("Num"));
    MapProperty(c, S("Dat"), 0, 0, QString(), S("Dat"));
    MapProperty(c, S("AccDat"), 0, 0, QString(), S("acc_dat"));
    MapProperty(c, S("JkkBuildingId"), 0, 0, S("JKK_BUILDING"), S("jkk_building_id"));
    MapProperty(c, S("PercentNds"), 0, 0, QString(), S("PERCENT_NDS"));
    MapProperty(c, S("DatProv"), 0, 0, QString(), S("DAT_PROV"));
    MapProperty(c, S("Fine"), 0, 0, QString(), S("Fine"));
    MapProperty(c, S("FineMax"), 0, 0, QString(), S("fine_max"));
    MapProperty(c, S("FineDat"), 0, 0, QString(), S("fine_dat"));
}
