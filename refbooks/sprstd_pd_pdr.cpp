/*
 * Finds departments by number or name and posts by name. The mapper is told what to select first,
 * and DMObject()->Fetch then fills the object from that selection, so the two calls must stay in
 * this order. A department's key lookup goes through LoadByFilterValues instead.
 */
#include "sprstd_pd_pdr.h"
#include "fw_dm_object.h"
#include "sprstd_query.h"
#include <memory>


IDMPdr *TpdPdr::PdrMapper() { return MapperAs<IDMPdr>(this, "IDMPdr"); }

bool TpdPdr::GetPropertyCaption(const QString &PropName, QString &Caption) const
{
    static const QList<QPair<QString, QString>> captions = {{QStringLiteral("Name"), QStringLiteral("Название")},
                                                           {QStringLiteral("Num"), QStringLiteral("Номер")},
                                                           {QStringLiteral("Address"), QStringLiteral("Адрес")}};
    // The base class is asked just when no entry of the table matches.
    return CaptionFromTable(captions, PropName, Caption) || TpdBaseNsi::GetPropertyCaption(PropName, Caption);
}

bool TpdPdr::LoadByKodValue(const QVariant &Value)
{
    return LoadByFilterValues(QStringLiteral("num"), Value.toInt());
}

bool TpdPdr::LoadByNum(const QString &Num)
{
    PdrMapper()->SelectByNum(Num);
    return DMObject()->Fetch(this);
}

TpdPdr *TpdPdr::CreateByName(TFWObject *AOwner, const QString &Name)
{
    // The unique_ptr frees the object if a query raises. Fetch's answer is dropped, so the caller
    // gets an object even when no department was found.
    std::unique_ptr<TpdPdr> p(new TpdPdr(AOwner));
    p->PdrMapper()->SelectByName(Name);
    p->DMObject()->Fetch(p.get());
    return p.release();
}

void TpdPdr::CheckUnique()
{
    // Passing its own identifier keeps a saved department from clashing with itself.
    if (PdrMapper()->NumExists(m_num, GetID()))
        throw EVeltraError(QStringLiteral("Запись не уникальна."));
}

bool TpdPost::GetPropertyCaption(const QString &PropName, QString &Caption) const
{
    if (PropName.compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0) {
        Caption = QStringLiteral("Название");
        return true;
    }
    return TPDObject::GetPropertyCaption(PropName, Caption);
}

bool TpdPost::LoadByKodValue(const QVariant &Value)
{
    MapperAs<IDMPost>(this, "IDMPost")->SelectByName(Value.toString());
    return DMObject()->Fetch(this);
}
