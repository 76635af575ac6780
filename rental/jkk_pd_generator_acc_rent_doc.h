#pragma once
// The rent-invoice generator: the month's invoices of one building, one per
// rent contract running in the month, kept as its lines so that a second run
// replaces them and deleting the generator deletes them.
#include "jkk_pd_account_rent_doc.h"

class TpdJkkGeneratorAccRentDoc : public TpdFlowDoc
{
    Q_OBJECT
    V_FLOAT(Num)
    Q_CLASSINFO("Type.Dat", "TDateTime")
    Q_PROPERTY(double Dat READ Dat WRITE SetDat)
    V_DATETIME(AccDat)
    V_LINK_AS(TpdJkkBuilding, JkkBuilding, JkkBuildingId)
    V_FLOAT(PercentNds)
    V_DATETIME(DatProv)
    V_FLOAT(Fine)
    V_FLOAT(FineMax)
    V_DATETIME(FineDat)
    Q_PROPERTY(TPickObject *Month READ Month)
    Q_PROPERTY(int Year READ Year WRITE SetYear)
    Q_PROPERTY(QString MonthDate READ MonthDate)
    Q_PROPERTY(TpdJkkAccountRentDocList *Lines READ Lines)
public:
    Q_INVOKABLE explicit TpdJkkGeneratorAccRentDoc(TFWObject *AOwner = nullptr) : TpdFlowDoc(AOwner) {}

    TDateTime Dat() const { return m_dat; }
    // Also moves Month to the new date's month.
    void SetDat(TDateTime Value);
    // Choosing a month puts Dat on its first day in the generator's year.
    TPickObject *Month();
    int Year() const { return jkk::dateOf(m_dat).year(); }
    void SetYear(int Value);
    QString MonthDate() const { return jkk::MonthDate(m_dat); }
    // The invoices this generator made, read on first use.
    TpdJkkAccountRentDocList *Lines();

    // Replaces the invoices of the month: the ones made before go (refused
    // while any of them has left status 5), then one invoice in status 5 for
    // every contract of the building running in the month, in tenant and
    // finance-contract order. Two users running it at once take turns.
    void Generate();
    double GetNumValue() const override { return m_Num; }
    // Refused like a second run while an invoice has moved on; deletes them first.
    void Delete() override;
    void Load(TObjectID ID) override;
    QString GetRevision() const override { return TpdFlowDoc::GetRevision() + QStringLiteral(".$Revision:1.0$"); }

private:
    void deleteInvoices();
    void freeLines();

    TDateTime m_dat = 0;
    TPickObject *m_month = nullptr;
    TpdJkkAccountRentDocList *m_lines = nullptr;
};

class TpdJkkGeneratorAccRentDocList : public TPDListT<TpdJkkGeneratorAccRentDoc>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdJkkGeneratorAccRentDocList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};
