#pragma once
// The pay terms of an employee for one finance article in one organisation:
// the share of the article's money, and the monthly minimum salary with its
// currency, which all records of one employee share.
#include "fin_pd_article.h"
#include "sprstd_pd_currency.h"
#include "sprstd_pd_employes.h"
#include "sprstd_pd_org.h"

class IDMEmployesSalary
{
public:
    virtual ~IDMEmployesSalary() = default;
    // Another record (not ExceptID) of the employee with another minimum
    // salary or currency, or with the same article in the same organisation.
    virtual bool TermsConflict(TObjectID ExceptID, TObjectID EmployesID, double MinSalary, TObjectID CurrencyID,
                               TObjectID FinArticleID, TObjectID OrgID) = 0;
};

class TpdEmployesSalary : public TPDObject
{
    Q_OBJECT
    V_LINK_AS(TpdEmployes, Employes, EmployesId)
    V_LINK_AS(TpdOrg, Org, OrgId)
    V_FLOAT(Percent)
    V_FLOAT(MinSalary)
    V_LINK_AS(TpdCurrency, Currency, CurrencyId)
    V_LINK_AS(TpdArticle, FinArticle, FinArticleId)
public:
    Q_INVOKABLE explicit TpdEmployesSalary(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}
    QString GetRevision() const override { return TPDObject::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    // Refuses terms that contradict another record of the employee.
    void CheckUnique();
};

class TpdEmployesSalaryList : public TPDListT<TpdEmployesSalary>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdEmployesSalaryList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};
