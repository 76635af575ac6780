#pragma once
// The rate windows: the rates in force on the work date (6024) and one
// currency's rates of one rate type over the work period (6010).
#include "form_base_cxgrid.h"
#include "sprstd_pd_currency_kurs.h"

class TFormCurrencyKurs : public TFormBaseCxGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormCurrencyKurs)
public:
    TFormCurrencyKurs(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdCurrencyKurs::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdCurrencyKursList::staticMetaObject; }
    static int GetTreeNum() { return 6024; }
    // Every mode: the rates in force on the work date, without one the newest.
    void CreateListByFilter() override;
    void CreateListForMode() override;
    // The history of the current rate's currency and rate type; the list is
    // read again afterwards.
    void KursDetailsExecute();
    // The bulletin import window, modal; the list is read again afterwards.
    void ImportExecute();
    // The daily entry dialog; the list is read again after OK.
    void AddExecute();
    // After a base currency's rate changed, the other currencies' rates of
    // the list are saved again (all but the national currency's).
    void ResaveAfterBaseRate();

    QAction *aImport;

protected:
    void FormShow() override;
};

class TFormCurrencyDetails : public TFormBaseCxGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormCurrencyDetails)
public:
    TFormCurrencyDetails(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdCurrencyKurs::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdCurrencyKursList::staticMetaObject; }
    static int GetTreeNum() { return 6010; }
    // Mode 1: the rates of the currency and rate-type code of the mode value
    // [currency, code] in the work period; every other mode is read-only.
    static QList<int> GetListModes() { return {1}; }
    void CreateListForMode() override;

protected:
    void FormShow() override;

private:
    TObjectID modeCurrency() const;
    int modeKursTypeKod() const;
};
