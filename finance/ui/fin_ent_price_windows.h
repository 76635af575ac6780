#pragma once
// The service module's price references: the works catalogue (18001) with
// its kinds (18000), the discounts of a work, the price types (19100, 12083),
// the service rates, the read-only price list (18003), the price documents
// (18005) with their dialog and print form (18015), and the organisations'
// discounts (18009).
#include "fin_pd_ent_price.h"
#include "fin_pd_ent_works.h"
#include "fin_pd_type_cost.h"
#include "flow_base_report.h"
#include "flow_doc.h"
#include "flow_doc_dlg.h"
#include "form_base_grid_dlg.h"
#include "form_base_nsi.h"
#include "form_cx_frame_adapter.h"

class TSmallBook;
class TFormFinEntDiscountRef;

#define FIN_ENT_WINDOW(PD, Num)                                                                              \
public:                                                                                                      \
    static const QMetaObject *GetPDClass() { return &PD::staticMetaObject; }                                \
    static const QMetaObject *GetPDListClass() { return &PD##List::staticMetaObject; }                      \
    static int GetTreeNum() { return Num; }                                                                  \
    static QString GetPackageName() { return QStringLiteral("fin_ent_.bpl"); }                              \
    static QString GetRevision() { return QStringLiteral("$Revision:1.0$"); }                                \
    TSmallBook *Book = nullptr;

// "Работы (услуги)": an ordinary user sees the registered works only. List
// mode 2: the works whose short name begins with the mode value.
class TFormFinEntRaboty : public TFormBaseNSI
{
    Q_OBJECT
    VELTRA_FORM(TFormFinEntRaboty)
    FIN_ENT_WINDOW(TpdFinEntRaboty, 18001)
public:
    TFormFinEntRaboty(QWidget *AOwner, const QString &Section);
    static QList<int> GetListModes() { return {2}; }
    QString GetFilterSQL() override;
    void CreateListForMode() override;
    // The condition of the works the user may see ("" for a tree administrator).
    QString OwnFilter() const;

    // The current work's discounts, docked under the list.
    class TFormFinEntDiscountAdapter *Discounts;

protected:
    void FormShow() override;
};

// The discounts of one work (list mode 1, the work as mode value); every
// change is committed at once.
class TFormFinEntDiscountRef : public TFormBaseDBGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormFinEntDiscountRef)
    FIN_ENT_WINDOW(TpdFinEntDiscountRef, 0)
public:
    TFormFinEntDiscountRef(QWidget *AOwner, const QString &Section);
    static QList<int> GetListModes() { return {1}; }
    void CreateListForMode() override;
    // A new row: its discount type chosen first, then the work.
    void InsertRow();
    TObjectID WorkID() const;
};

class TFormFinEntTypeRaboty : public TFormBaseNSI
{
    Q_OBJECT
    VELTRA_FORM(TFormFinEntTypeRaboty)
    FIN_ENT_WINDOW(TpdFinEntTypeRaboty, 18000)
public:
    TFormFinEntTypeRaboty(QWidget *AOwner, const QString &Section);

protected:
    void FormShow() override;
};

// "Тип цены"; list mode 2: the price types of the groups of the organisation of the mode value.
class TFormFinEntTypeCost : public TFormBaseNSI
{
    Q_OBJECT
    VELTRA_FORM(TFormFinEntTypeCost)
    FIN_ENT_WINDOW(TpdFinEntTypeCost, 19100)
public:
    TFormFinEntTypeCost(QWidget *AOwner, const QString &Section);
    static QList<int> GetListModes() { return {2}; }
    void CreateListForMode() override;

protected:
    void FormShow() override;
};

class TFormFinTypeCost : public TFormBaseNSI
{
    Q_OBJECT
    VELTRA_FORM(TFormFinTypeCost)
    FIN_ENT_WINDOW(TpdFinTypeCost, 12083)
public:
    TFormFinTypeCost(QWidget *AOwner, const QString &Section);

protected:
    void FormShow() override;
};

class TFormFinUslugiCost : public TFormBaseEQGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormFinUslugiCost)
    FIN_ENT_WINDOW(TpdFinUslugiCost, 12185)
public:
    TFormFinUslugiCost(QWidget *AOwner, const QString &Section);

protected:
    void FormShow() override;
};

// "Прайс - лист": the current prices, read-only; they come from the price documents.
class TFormFinEntPrice : public TFormBaseDBGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormFinEntPrice)
    FIN_ENT_WINDOW(TpdFinEntPrice, 18003)
public:
    TFormFinEntPrice(QWidget *AOwner, const QString &Section);

protected:
    void FormShow() override;
};

class TFormFinEntPriceDoc : public TFormFlowDocNumDat
{
    Q_OBJECT
    VELTRA_FORM(TFormFinEntPriceDoc)
    FIN_ENT_WINDOW(TpdFinEntPriceDoc, 18005)
public:
    TFormFinEntPriceDoc(QWidget *AOwner, const QString &Section);
};

class TFormFinEntPriceDocDlg : public TFormFlowDocNumDatDlg
{
    Q_OBJECT
    VELTRA_FORM(TFormFinEntPriceDocDlg)
    FIN_ENT_WINDOW(TpdFinEntPriceDoc, 0)
public:
    TFormFinEntPriceDocDlg(QWidget *AOwner, const QString &Section);
    TpdFinEntPriceDoc *PriceDoc() const { return qobject_cast<TpdFinEntPriceDoc *>(EditObject); }

    class TqdlDBDateEdit *edDatBeg;
    class TqdlDBButtonEdit *edpPdr;

protected:
    void FormShow() override;
};

// "Прейскурант": one price document and its lines by work code and name.
class TFormFinEntPriceDocReport : public TFormBaseReport
{
    Q_OBJECT
    VELTRA_FORM(TFormFinEntPriceDocReport)
    FIN_ENT_WINDOW(TpdFinEntPriceDoc, 18015)
public:
    TFormFinEntPriceDocReport(QWidget *AOwner, const QString &Section);
    void FillPrintList() override;
    int GetReportPages() override { return 4; }

protected:
    void FormShow() override;

private:
    std::shared_ptr<class TFinPrintRows> m_lines;
};

// "Скидки": list mode 2 the discounts of the organisation of the mode value,
// 3 those of its groups. The group and the organisation exclude each other
// in the row's editing.
class TFormFinEntOrgDiscount : public TFormBaseDBGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormFinEntOrgDiscount)
    FIN_ENT_WINDOW(TpdFinEntOrgDiscount, 18009)
public:
    TFormFinEntOrgDiscount(QWidget *AOwner, const QString &Section);
    static QList<int> GetListModes() { return {2, 3}; }
    void CreateListForMode() override;
    // "Проверка скидки" over the selected rows, committed at the end.
    void CheckDiscountExecute();
    // The group and organisation columns as the current row allows.
    void UpdateOrgColumns();

    QAction *aCheckDiscount;

protected:
    void FormShow() override;
};

// The discounts window of TFormFinEntDiscountRef below the works catalogue,
// following its current work; shown unless the user switched it off.
class TFormFinEntDiscountAdapter : public TFormCxFrameAdapter
{
    Q_OBJECT
public:
    explicit TFormFinEntDiscountAdapter(TFormFinEntRaboty *Works);
    ~TFormFinEntDiscountAdapter() override;
    TPDList *GetDetailList() override { return nullptr; }
    void RefreshDetail() override;

    QPointer<TFormFinEntDiscountRef> Window;

private:
    std::unique_ptr<TParamsDBGrid> m_params;
    // The catalogue's actions whose keys the window shares, with their own context.
    QList<std::pair<QPointer<QAction>, Qt::ShortcutContext>> m_shared;
};

void registerFinEntPriceWindows();
// Takes the windows that live only while the program runs out of the form registry again.
void unregisterFinEntPriceWindows();
