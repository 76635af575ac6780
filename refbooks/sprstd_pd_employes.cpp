/*
 * Finds employees by tab number, keeps the tab number and the code in step, and opens lists of
 * employees and of salary freeze periods. The list factories differ only in the mapper query they
 * pass on; those for employees share one helper, which also takes the class of the objects to
 * make.
 */
#include "sprstd_pd_employes.h"
#include "fw_dm_object.h"
#include "sprstd_query.h"
#include <memory>

void TpdEmployes::SetTabNum(const QString &Value)
{
    if (m_tabNum == Value)
        return;
    // When ReloadByKod returns true, nothing more is changed here. Otherwise the number, the
    // modified mark and the code are set together.
    if (ReloadByKod(Value))
        return;
    m_tabNum = Value;
    SetModified(true);
    SetKod(m_tabNum);
}

TPickObject *TpdEmployes::IsMol()
{
    // Keep the names in the order of molNone, molFull, molCash and molGoods, 0 to 3.
    if (!m_isMol)
        m_isMol = TPickObject::CreateByNames(this, {QStringLiteral("Нет"), QStringLiteral("Полный"),
                                                    QStringLiteral("Касса"), QStringLiteral("ТМЦ")});
    return m_isMol;
}

void TpdEmployes::GetDisplayName(QString &Name) const
{
    // The cast is needed because Name() reads through the People link and is not const.
    Name = const_cast<TpdEmployes *>(this)->Name() + QStringLiteral(" таб. номер ") + m_tabNum;
}

bool TpdEmployes::LoadByTabNum(const QString &TabNum, bool InPeriod)
{
    MapperAs<IDMEmployes>(this, "IDMEmployes")->SelectByTabNum(TabNum, InPeriod);
    return DMObject()->Fetch(this);
}

TpdEmployes *TpdEmployes::CreateByTabNum(const QMetaObject *PDClass, TFWObject *AOwner, const QString &TabNum,
                                         bool InPeriod)
{
    // PDClass must be TpdEmployes or a class derived from it, as the cast is not checked. The
    // pointer frees the object if the load throws; when no row is found, the object is still
    // returned.
    std::unique_ptr<TpdEmployes> e(static_cast<TpdEmployes *>(TPDObject::Create(PDClass, AOwner)));
    e->LoadByTabNum(TabNum, InPeriod);
    return e.release();
}

bool TpdEmployes::TabNumExists()
{
    // Its own ID is passed as the exception, so a saved employee does not clash with itself.
    return MapperAs<IDMEmployes>(this, "IDMEmployes")->TabNumExists(m_tabNum, GetID());
}

namespace {
template <class F> TpdEmployesList *employes(TFWObject *AOwner, const QMetaObject *PDClass, F &&Open)
{
    return TPDListCreate<TpdEmployesList>::Opened<IDMEmployes>(AOwner, "IDMEmployes", Open, PDClass);
}
} // namespace

TpdEmployesList *TpdEmployesList::CreateByClass(TFWObject *AOwner, const QMetaObject *PDClass)
{
    return employes(AOwner, PDClass, [](IDMEmployes *dm) { dm->SelectAll(); });
}

TpdEmployesList *TpdEmployesList::CreateMol(TFWObject *AOwner, const QMetaObject *PDClass)
{
    return employes(AOwner, PDClass, [](IDMEmployes *dm) { dm->SelectMol(); });
}

TpdEmployesList *TpdEmployesList::CreateMolByPdr(TFWObject *AOwner, TObjectID PdrID)
{
    return employes(AOwner, nullptr, [=](IDMEmployes *dm) { dm->SelectMolByPdr(PdrID); });
}

TpdEmployesList *TpdEmployesList::CreateMolByPdrPost(TFWObject *AOwner, TObjectID PdrID, TObjectID PostID)
{
    return employes(AOwner, nullptr, [=](IDMEmployes *dm) { dm->SelectMolByPdrPost(PdrID, PostID); });
}

TpdEmployesList *TpdEmployesList::CreateBySalaryOrg(TFWObject *AOwner, TObjectID OrgID)
{
    return employes(AOwner, nullptr, [=](IDMEmployes *dm) { dm->SelectWithSalaryOfOrg(OrgID); });
}

TpdEmployesSalaryFrezList *TpdEmployesSalaryFrezList::CreateForPeriod(TFWObject *AOwner, TObjectID EmployesID,
                                                                      TDateTime DateFrom, TDateTime DateTo)
{
    return TPDListCreate<TpdEmployesSalaryFrezList>::Opened<IDMEmployesSalaryFrez>(
        AOwner, "IDMEmployesSalaryFrez",
        [=](IDMEmployesSalaryFrez *dm) { dm->SelectForPeriod(EmployesID, DateFrom, DateTo); });
}
