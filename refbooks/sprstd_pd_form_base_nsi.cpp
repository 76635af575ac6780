/*
 * Works with book entries by a two-part key: the setters and the key lookup pass the book name and
 * the code together. Captions known here win over those of the base class, which is asked about
 * the rest.
 */
#include "sprstd_pd_form_base_nsi.h"
#include "fw_dm_object.h"
#include "fw_sql_script.h"

void TpdFormBaseNsi::SetKod(const QString &Value)
{
    if (m_kod == Value)
        return;
    // A true result ends the setter here, so m_kod is assigned and the record marked modified only
    // when no entry was loaded for the new pair.
    if (ReloadByKod(QVariantList{m_TableName, Value}))
        return;
    m_kod = Value;
    SetModified(true);
}

void TpdFormBaseNsi::SetKodValue(const QVariant &Value)
{
    const QVariantList pair = Value.toList();
    // The book must be set first: SetKod builds its lookup key from m_TableName and would
    // otherwise search the previous book.
    SetTableName(pair.value(0).toString());
    SetKod(pair.value(1).toString());
}

bool TpdFormBaseNsi::LoadByKodValue(const QVariant &Value)
{
    OpenSQLScript(Session(), &TpdFormBaseNsi::staticMetaObject, QStringLiteral("LoadByKodValue"),
                  QStringLiteral("KodValue"), Value);
    return DMObject()->Fetch(this);
}

bool TpdFormBaseNsi::GetPropertyCaption(const QString &PropName, QString &Caption) const
{
    static const TPropCaptions captions = {
        {QStringLiteral("Name"), QStringLiteral("Наименование")},
        {QStringLiteral("Info"), QStringLiteral("Примечание")},
        {QStringLiteral("NsiName"), QStringLiteral("Справочник")},
        {QStringLiteral("NsiFilter1"), QStringLiteral("Фильтр 1")},
        {QStringLiteral("NsiFilter2"), QStringLiteral("Фильтр 2")},
        {QStringLiteral("NsiFilter3"), QStringLiteral("Фильтр 3")},
        {QStringLiteral("NsiFilter4"), QStringLiteral("Фильтр 4")},
        {QStringLiteral("NsiFilter5"), QStringLiteral("Фильтр 5")}};
    return FindPropCaption(captions, PropName, Caption) || TPDObject::GetPropertyCaption(PropName, Caption);
}
