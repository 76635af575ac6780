#pragma once
// The edit dialogs of the standard reference books: a bank, a building
// (hotel), a city and a currency. Fields that only administrators may see
// (the link to another record, the identifiers) stay hidden from others.
#include "form_base_db.h"

class QLabel;
class QTabWidget;
class TqdlDBButtonEdit;
class TqdlDBCheckEdit;
class TqdlDBEdit;
class TCountryCityLookups;
class TqdlDBLookupEdit;
class TqdlDBMemo;
class TqdlDBNsiEdit;

// Saves the record it hands back, as the dialog operations of the lists expect.
class TFormStdBookDlg : public TFormBaseDB
{
    Q_OBJECT
    VELTRA_FORM(TFormStdBookDlg)
public:
    TFormStdBookDlg(QWidget *AOwner, const QString &Section) : TFormBaseDB(AOwner, Section) {}
    bool Save() override;
};

class TFormBankDlg : public TFormStdBookDlg
{
    Q_OBJECT
    VELTRA_FORM(TFormBankDlg)
public:
    TFormBankDlg(QWidget *AOwner, const QString &Section);
    static QString GetRevision() { return TFormBaseDB::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    // A bank without a name is refused with a message; the card stays open
    // (an empty new card too).
    bool CheckBeforeSave() override;

    TqdlDBEdit *edShortName, *edName, *edCountry, *edAdress, *edKod, *edNameEng, *edCityLat, *edCountryLat,
        *edAdressEng, *edSwift;
    TqdlDBButtonEdit *edCity;
    TqdlDBCheckEdit *cbKorr;
    QTabWidget *Pages;
};

class TFormBuildingDlg : public TFormStdBookDlg
{
    Q_OBJECT
    VELTRA_FORM(TFormBuildingDlg)
public:
    TFormBuildingDlg(QWidget *AOwner, const QString &Section);
    static QString GetRevision() { return TFormBaseDB::GetRevision() + QStringLiteral("$Revision:1.1$"); }

    // A city handed in by the opener (not 0) becomes the new building's; the
    // country follows the city and narrows the cities offered.
    void InitDialog() override;
    // A name that is blank is refused.
    bool Save() override;

    TqdlDBEdit *edName, *edAdress, *edFloor, *edInfoUrl, *edInfo1, *edInfo2, *edInfo3, *edInfo4, *edInfo5;
    TqdlDBLookupEdit *edCountry, *edCity;
    TqdlDBButtonEdit *edLink;
    TqdlDBNsiEdit *cbCategory;
    TqdlDBMemo *edInfo;
    QLabel *lbLink;

private:
    TCountryCityLookups *m_places;
};

class TFormCityDlg : public TFormStdBookDlg
{
    Q_OBJECT
    VELTRA_FORM(TFormCityDlg)
public:
    TFormCityDlg(QWidget *AOwner, const QString &Section);
    static QString GetRevision() { return TFormBaseDB::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    // A country handed in by the opener (not 0) becomes the new city's.
    void InitDialog() override;

    TqdlDBEdit *edCodeSim, *edName, *edNameLat, *edID, *edLinkID;
    TqdlDBLookupEdit *edCountry;
    QLabel *lbID, *lbLinkID;
};

class TFormCurrencyDlg : public TFormStdBookDlg
{
    Q_OBJECT
    VELTRA_FORM(TFormCurrencyDlg)
public:
    TFormCurrencyDlg(QWidget *AOwner, const QString &Section);
    static QString GetRevision() { return TFormBaseDB::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    void InitDialog() override;
    // A code another currency has, in whatever letter case, is refused.
    bool Save() override;

    TqdlDBEdit *edKodDigital, *edKod, *edName, *edRoundTo, *edRoundD1, *edRoundD2, *edRoundBound, *edKoef, *edLinkID;
    TqdlDBEdit *edInword1, *edInword1_100, *edInword3, *edInword3_100, *edInword5, *edInword5_100, *edInwordSum,
        *edInwordSum_100;
    TqdlDBCheckEdit *cbToBase, *cbIsModel;
    QLabel *lbLinkID;
};
