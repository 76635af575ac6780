#pragma once
// The service books in their grids: rendered services (12034), the cash
// system's priced services (11001) and the grounds of payment (12014) that
// the money documents' foundation chooser offers.
#include "fin_pd_services.h"
#include "form_base_nsi.h"

class TSmallBook;

class TFormFinUslugi : public TFormBaseCxGridNSI
{
    Q_OBJECT
    VELTRA_FORM(TFormFinUslugi)
public:
    TFormFinUslugi(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdFinUslugi::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdFinUslugiList::staticMetaObject; }
    static int GetTreeNum() { return 12034; }
    static QString GetPackageName() { return QStringLiteral("sprstd_fin_.bpl"); }
    static QString GetRevision() { return TFormBaseCxGridNSI::GetRevision() + QStringLiteral("$Revision:1.1$"); }
    TSmallBook *Book;
};

// List modes besides the base's: 1 the services for a proforma in the
// currency of the mode value ("CreateForProforma"), 8 those like a name
// ("CreateLikeName"), 9 those like a code ("CreateLikeKod"); 8 and 9 are
// also the lookups by value of imports.
class TFormScsSpUslugi : public TFormBaseCxGridNSI
{
    Q_OBJECT
    VELTRA_FORM(TFormScsSpUslugi)
public:
    TFormScsSpUslugi(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdScsSpUslugi::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdScsSpUslugiList::staticMetaObject; }
    static int GetTreeNum() { return 11001; }
    static QString GetPackageName() { return QStringLiteral("scs_sp_.bpl"); }
    static QString GetRevision();
    static QList<int> GetListModes() { return TFormBaseCxGridNSI::GetListModes() + QList<int>{1, 8, 9}; }

    void CreateListForMode() override;
    TPDList *CreateListByValue(int ListMode, const QVariant &Value) override;
    TSmallBook *Book;
};

class TFormFinFoundation : public TFormBaseCxGridNSI
{
    Q_OBJECT
    VELTRA_FORM(TFormFinFoundation)
public:
    TFormFinFoundation(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdFinFoundation::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdFinFoundationList::staticMetaObject; }
    static int GetTreeNum() { return 12014; }
    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }
    static QString GetRevision() { return TFormBaseCxGridNSI::GetRevision() + QStringLiteral("$Revision:1.3$"); }
    TSmallBook *Book;
};

// "Типы оплат" (6037): the invoice, confirmation and cash-receipt switches
// are an administrator's; others see neither them nor the kind of
// additional information. List mode 3: the types like a short name
// ("CreateLikeShortName"), also the lookup by value.
class TFormTypePay : public TFormBaseNSI
{
    Q_OBJECT
    VELTRA_FORM(TFormTypePay)
public:
    TFormTypePay(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass();
    static const QMetaObject *GetPDListClass();
    static int GetTreeNum() { return 6037; }
    static QString GetPackageName() { return QStringLiteral("scs_.bpl"); }
    static QString GetRevision() { return QStringLiteral("1"); }
    static QList<int> GetListModes() { return {3}; }

    void CreateListForMode() override;
    TPDList *CreateListByValue(int ListMode, const QVariant &Value) override;
    TSmallBook *Book;

protected:
    void FormShow() override;
};
