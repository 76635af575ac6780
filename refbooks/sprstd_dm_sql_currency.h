#pragma once
// The currency mapper: table currency and the queries of IDMCurrency.
#include "sprstd_dm_base_nsi.h"
#include "sprstd_pd_currency.h"

class TSQLpdCurrency : public TdmBaseNsi, public IDMCurrency
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TSQLpdCurrency(TDMSession *Session);

    bool KodExists(const QString &Kod, TObjectID ExceptID) override;
    void SelectIsModel() override;
    void SelectNotInIds(const QString &IdList) override;
    void SelectByName(const QString &Text) override;
    TDateTime NextKursDat(TObjectID CurrencyID, TObjectID KursTypeID) override;
    double GetCourse(TDateTime Dat, TObjectID CurrencyID) override;
    double GetKursBase(TDateTime Dat, TObjectID CurrencyID) override;

    // The statement that asks the database function for a rate.
    QString GetCourseSQL(TDateTime Dat, TObjectID CurrencyID) const;

private:
    // The first column of the first row of a statement, then the result is closed.
    QVariant scalar(const QString &SQL, const QString &Name);
};

// "(5, 9)" rebuilt from its identifiers; a blank list gives "(0)". Anything but
// a bracketed list of whole numbers is refused: the text becomes SQL.
QString IdListSQL(const QString &IdList);
