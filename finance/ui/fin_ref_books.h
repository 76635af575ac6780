#pragma once
// Finance reference books edited in their grids: received services (12063,
// a folder tree whose new item takes its folder's next code), the additional
// analytics with and without a finance article (12039, 12037) and the
// bank-service settings (1244) that give bank and cash documents their
// accounts.
#include "fin_pd_analitica.h"
#include "fin_pd_bank_serv.h"
#include "fin_pd_discount_type.h"
#include "fin_pd_raboty.h"
#include "fin_pd_tmc.h"
#include "form_base_grid_dlg.h"
#include "form_base_nsi.h"
#include "form_base_spr.h"

class TSmallBook;

class TFormFinRaboty : public TFormBaseSpr
{
    Q_OBJECT
    VELTRA_FORM(TFormFinRaboty)
public:
    TFormFinRaboty(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdRaboty::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdRabotyList::staticMetaObject; }
    static int GetTreeNum() { return 12063; }
    static QString GetPackageName() { return QStringLiteral("sprstd_fin_.bpl"); }
    static QString GetRevision() { return TFormBaseSpr::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    TSmallBook *Book;
};

// Backspace or Delete on the article of an edited row clears the article.
class TFormFinAnalytics : public TFormBaseEQGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormFinAnalytics)
public:
    TFormFinAnalytics(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdFinAnalytics::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdFinAnalyticsList::staticMetaObject; }
    static int GetTreeNum() { return 12039; }
    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }
    TSmallBook *Book;
};

class TFormFinAnalitica : public TFormBaseNSI
{
    Q_OBJECT
    VELTRA_FORM(TFormFinAnalitica)
public:
    TFormFinAnalitica(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdFinAnalitica::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdFinAnaliticaList::staticMetaObject; }
    static int GetTreeNum() { return 12037; }
    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }
    TSmallBook *Book;
};

// "Разноска по кредитным чекам": a row is a bank row (an account of an
// organisation) or a cash row (an employee), with its accounting account,
// currency and organisation; a row that contradicts itself is not posted.
class TFormBankService : public TFormBaseCxGridNSI
{
    Q_OBJECT
    VELTRA_FORM(TFormBankService)
public:
    TFormBankService(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdBankServ::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdBankServList::staticMetaObject; }
    static int GetTreeNum() { return 1244; }
    static QString GetPackageName() { return QStringLiteral("sprstd_fin_.bpl"); }
    static QString GetRevision() { return TFormBaseCxGridNSI::GetRevision() + QStringLiteral("$Revision:1.2$"); }

    // The "Р/c" button: an account of the row's organisation; the row is a
    // cash row until one is chosen.
    void ChooseBankAcc();
    // The row's checks, in order; the first that fails stops the post with its message.
    static void CheckRow(TpdBankServ *Row);

    TSmallBook *Book;
};

// "Собственные организации" (12086): one row for each own organisation; the
// price-list columns take the name of a numbering sequence.
class TFormMainOrg : public TFormBaseDBGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormMainOrg)
public:
    TFormMainOrg(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass();
    static const QMetaObject *GetPDListClass();
    static int GetTreeNum() { return 12086; }
    static QString GetPackageName() { return QStringLiteral("sprstd_fin_.bpl"); }
    static QString GetRevision() { return TFormBaseDBGrid::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    // A numbering sequence's name into NumPrice or NumPriceOpt of the row.
    void ChooseSequence(const QString &Field);
    TSmallBook *Book;
};

// Goods and materials, a folder tree. "Среднее" takes part in the tab order
// only on a folder that may pass its average-cost flag on.
class TFormTmc : public TFormBaseSpr
{
    Q_OBJECT
    VELTRA_FORM(TFormTmc)
public:
    TFormTmc(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdTmc::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdTmcList::staticMetaObject; }
    static int GetTreeNum() { return 6045; }
    static QString GetPackageName() { return QStringLiteral("sprstd_fin_.bpl"); }
    static QString GetRevision() { return TFormBaseSpr::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    // The tab order of "Среднее" for the current row.
    void UpdateAverageCostColumn();
    TSmallBook *Book;

protected:
    void FormShow() override;
};

// Discount types; a row needs its type. Opened by other windows: 2 [org]
// the types of an organisation's discounts, 3 [type, work] the types of a
// work's discounts, 4 [type] the types of one kind.
class TFormFinDiscountType : public TFormBaseNSI
{
    Q_OBJECT
    VELTRA_FORM(TFormFinDiscountType)
public:
    TFormFinDiscountType(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdFinDiscountType::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdFinDiscountTypeList::staticMetaObject; }
    static int GetTreeNum() { return 19137; }
    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }
    static QList<int> GetListModes() { return {2, 3, 4}; }
    void CreateListForMode() override;
    TSmallBook *Book;

protected:
    void FormShow() override;
};
