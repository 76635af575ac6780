#pragma once
// "Ежедневные курсы валют": one day's rates of every model currency entered
// at once. The rows are new rates; on OK a currency that already has a rate
// of the type on the date is replaced only when the user agrees, and rows
// left at 0 are not stored.
#include "form_base_grid_dlg.h"
#include "sprstd_pd_currency_kurs.h"
#include <memory>

class TqdlButtonEdit;
class TqdlDBDateEdit;

class TParamsKurs : public TParamsEdit
{
public:
    int Param1 = 0, Param2 = 0;
};

// A row of the entry: typed and posted in the grid, never stored itself;
// OK stores new rates made from the rows.
class TpdCurrencyKursEntry : public TpdCurrencyKurs
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdCurrencyKursEntry(TFWObject *AOwner = nullptr) : TpdCurrencyKurs(AOwner) {}
    void Save() override {}
};

class TFormCurrencyKursDayAdd : public TFormBaseGridDetails
{
    Q_OBJECT
    VELTRA_FORM(TFormCurrencyKursDayAdd)
public:
    TFormCurrencyKursDayAdd(QWidget *AOwner, const QString &Section);
    ~TFormCurrencyKursDayAdd() override;
    static QString GetRevision() { return QStringLiteral("2"); }
    static const QMetaObject *GetPDClass();
    static const QMetaObject *GetPDListClass();

    void InitDialog() override;
    bool CheckBeforeSave() override;
    bool IsModified() const override;
    bool Save() override;
    // Every row takes the rate type chosen from the rate types (6065).
    void ChooseKursType();
    // The current row alone takes the rate type chosen (its column's button).
    void ChooseRowKursType();

    TqdlDBDateEdit *EdDat;
    TqdlButtonEdit *edKursType;
    // The rows shown: one new rate a model currency.
    TpdCurrencyKursList *Entries() const { return m_entries.get(); }

private:
    void setKursType(TObjectID ID);
    std::unique_ptr<TpdCurrencyKursList> m_entries;
    TObjectID m_kursTypeID = 0;
};

// The dialog on Rate with its own parameters; the modal result.
int ShowKursDayAdd(const TFormClass *DialogClass, TpdCurrencyKurs *Rate, int EditMode, int Param1, int Param2,
                   TDMSession *Session);
