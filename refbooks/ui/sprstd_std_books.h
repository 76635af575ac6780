#pragma once
// The standard reference books: banks (6021), buildings (6067), cities
// (6028), countries (6026), currencies (6009) and posts (6023). Each list
// window names its classes and builds its list for the named list modes its
// pickers ask for; typed texts reach the scripts as bound parameters and a
// narrowing condition comes as field values, never as SQL text. Banks,
// buildings, cities and currencies edit through their dialog, countries and
// posts in the grid.
#include "form_base_cx_operations_dlg.h"
#include "form_base_grid_dlg.h"
#include "form_base_nsi.h"
#include "sprstd_pd_banks.h"
#include "sprstd_pd_building.h"
#include "sprstd_pd_pdr.h"

class TFormBanks : public TFormBaseNSI
{
    Q_OBJECT
    VELTRA_FORM(TFormBanks)
public:
    TFormBanks(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdBanks::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdBanksList::staticMetaObject; }
    static int GetTreeNum() { return 6021; }
    static QString GetPackageName() { return QStringLiteral("sprstd_.bpl"); }
    static const TFormClass *GetDialogClass();
    // 1: correspondent banks; 2, 3, 4: code, name, SWIFT beginning with the mode value.
    static QList<int> GetListModes() { return {1, 2, 3, 4}; }
    void CreateListForMode() override;
    TStdBookDialogs Dialogs;
};

class TFormBaseBuilding : public TFormBaseCxGridNSI
{
    Q_OBJECT
    VELTRA_FORM(TFormBaseBuilding)
public:
    TFormBaseBuilding(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdBuilding::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdBuildingList::staticMetaObject; }
    static int GetTreeNum() { return 6067; }
    static QString GetPackageName() { return QStringLiteral("sprstd_.bpl"); }
    static QString GetRevision() { return TFormBaseCxGridNSI::GetRevision() + QStringLiteral("$Revision:1.2$"); }
    // 2: [org, contract] the buildings of the contract documents; 3: [name,
    // city] names beginning with the text; 4: the buildings of the city.
    // Mode 2 reads the contracts of the rental module, which the program does not have yet.
    static QList<int> GetListModes() { return TFormBaseCxGridNSI::GetListModes() + QList<int>{3, 4}; }
    void CreateListForMode() override;
    TPDList *CreateListByValue(int ListMode, const QVariant &Value) override;
    TStdBookDialogs Dialogs;

protected:
    void FormShow() override;

private:
    // The button of a cell: the city, the category or the description.
    void chooseInColumn(const QString &Field);
};

class TFormCity : public TFormBaseCxGridNSI
{
    Q_OBJECT
    VELTRA_FORM(TFormCity)
public:
    TFormCity(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdCity::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdCityList::staticMetaObject; }
    static int GetTreeNum() { return 6028; }
    static QString GetPackageName() { return QStringLiteral("sprstd_.bpl"); }
    static QString GetRevision() { return TFormBaseCxGridNSI::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    // 1: the city of the identifier (every city for 0); 2: names beginning
    // with the text; 3: the cities of the country.
    static QList<int> GetListModes() { return TFormBaseCxGridNSI::GetListModes() + QList<int>{1, 2, 3}; }
    void CreateListForMode() override;
    TPDList *CreateListByValue(int ListMode, const QVariant &Value) override;
    TStdBookDialogs Dialogs;

protected:
    void FormShow() override;
};

class TFormCountry : public TFormBaseCxGridNSI
{
    Q_OBJECT
    VELTRA_FORM(TFormCountry)
public:
    TFormCountry(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdCountry::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdCountryList::staticMetaObject; }
    static int GetTreeNum() { return 6026; }
    static QString GetPackageName() { return QStringLiteral("sprstd_.bpl"); }
    static QString GetRevision() { return TFormBaseCxGridNSI::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    // 1: the countries of a calculation document; 2: names beginning with the
    // text; 10: the countries whose fields have the values of the mode
    // value's map (every country when it is empty).
    // Mode 1 reads the calculation documents of a module the program does not have yet.
    static QList<int> GetListModes() { return TFormBaseCxGridNSI::GetListModes() + QList<int>{2, 10}; }
    void CreateListForMode() override;
    TPDList *CreateListByValue(int ListMode, const QVariant &Value) override;

protected:
    // The part-of-world and location drop-downs over the generic book's rows.
    void FormCreate() override;
};

class TFormCurrency : public TFormBaseCxGridNSI
{
    Q_OBJECT
    VELTRA_FORM(TFormCurrency)
public:
    TFormCurrency(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdCurrency::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdCurrencyList::staticMetaObject; }
    static int GetTreeNum() { return 6009; }
    static QString GetPackageName() { return QStringLiteral("sprstd_.bpl"); }
    static QString GetRevision() { return TFormBaseCxGridNSI::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    // 1: the currencies not in the comma-separated identifiers; 2: all.
    static QList<int> GetListModes() { return {1, 2}; }
    void CreateListForMode() override;
    TStdBookDialogs Dialogs;
};

class TFormPost : public TFormBaseEQGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormPost)
public:
    TFormPost(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdPost::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdPostList::staticMetaObject; }
    static int GetTreeNum() { return 6023; }
    static QString GetPackageName() { return QStringLiteral("sprstd_.bpl"); }
    static QString GetRevision() { return TFormBaseEQGrid::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    // 2: the posts whose fields have the values of the mode value's map; 3:
    // names beginning with the text.
    static QList<int> GetListModes() { return {2, 3}; }
    void CreateListForMode() override;
    TPDList *CreateListByValue(int ListMode, const QVariant &Value) override;
};

void registerStdBookForms();
