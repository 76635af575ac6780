/*
 * Declares the mappers of rates, rate types and monthly rates. They derive from TSQLObject3
 * directly and so name their tables by overriding GetTableName, where mappers based on TdmBaseNsi
 * pass the name to the constructor.
 */
#pragma once
// Mappers of the rates, the rate types and the monthly rates.
#include "fw_sql_object3.h"
#include "sprstd_pd_currency_kurs.h"

class TSQLpdKursType : public TSQLObject3, public IDMKursType
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TSQLpdKursType(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("kurs_types"); }
    void SelectByName(const QString &Text) override;
};

class TSQLpdCurrencyKurs : public TSQLObject3, public IDMCurrencyKurs
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TSQLpdCurrencyKurs(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("currency_kurs"); }

    // ID works both ways: in, the record to leave out; out, the clashing record or 0.
    bool DuplicateExists(int KursTypeKod, TObjectID &ID, TDateTime Dat, TObjectID CurrencyID) override;
    void ForDat(TDateTime Dat) override;
    void ByPeriod(int KursTypeKod, TDateTime DatBeg, TDateTime DatEnd, TObjectID CurrencyID) override;
    // Gives the rates of the latest day not after Dat, not just those of Dat itself.
    void LastByDat(TObjectID CurrencyID, TDateTime Dat) override;
    void ByCurrencyTypeDat(TObjectID CurrencyID, TObjectID KursTypeID, TDateTime Dat) override;

private:
    // The date as a quoted SQL literal, ready to be joined to a statement.
    QString date(TDateTime Dat) const;
};

class TSQLpdCurrencyKursMonth : public TSQLObject3
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TSQLpdCurrencyKursMonth(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("currency_kurs_month"); }
};
