#pragma once
// The print forms of the rent invoice ("Счёт за аренду", 8012) and the cost
// invoice ("Исполнительный счёт", 8011): the template over the invoices in
// "frDBDataSet" and their lines in "frDBDataSetLines", with the bank details
// and the totals in words as variables.
#include "flow_base_report.h"
#include "jkk_pd_account_rent_doc.h"
#include "jkk_pd_costs_doc.h"

class TpdFlowDocDatNum;

// What both forms do; the form owns it.
class TJkkRepSupport
{
public:
    TJkkRepSupport(TFormBaseReport *Form, const QStringList &MasterFields, const QStringList &LineFields);
    // The invoices of DocIds in the order given: an array in start mode 99,
    // an array or one identifier in start mode 1; nothing in other modes.
    void FillPrintList(const QMetaObject *DocClass, const QMetaObject *ListClass);
    // The template (the run's, else the reports folder's, else the one the
    // program ships), its lines source and its variables.
    void PrepareTemplate();
    // The value of a template variable; false for names left to the window's own.
    bool Resolve(const QString &Name, QVariant &Value);

private:
    TpdFlowDocDatNum *current() const;
    TFormBaseReport *m_form;
    QStringList m_lineFields;
    std::shared_ptr<class TJkkLinesSource> m_lines;
};

class TFormJkkRepAccountRentDoc : public TFormBaseReport
{
    Q_OBJECT
    VELTRA_FORM(TFormJkkRepAccountRentDoc)
public:
    TFormJkkRepAccountRentDoc(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdJkkAccountRentDoc::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdJkkAccountRentDocList::staticMetaObject; }
    static int GetTreeNum() { return 8012; }
    static QString GetPackageName() { return QStringLiteral("jkk_.bpl"); }
    static QString GetRevision() { return TFormBaseReport::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    void FillPrintList() override { Rep.FillPrintList(GetPDClass(), GetPDListClass()); }
    int GetReportPages() override { return 4; }

    TJkkRepSupport Rep;

protected:
    void FormShow() override;
};

class TFormJkkRepAccountCostDoc : public TFormBaseReport
{
    Q_OBJECT
    VELTRA_FORM(TFormJkkRepAccountCostDoc)
public:
    TFormJkkRepAccountCostDoc(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdJkkAccountCostsDoc::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdJkkAccountCostsDocList::staticMetaObject; }
    static int GetTreeNum() { return 8011; }
    static QString GetPackageName() { return QStringLiteral("jkk_.bpl"); }
    static QString GetRevision() { return TFormBaseReport::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    void FillPrintList() override { Rep.FillPrintList(GetPDClass(), GetPDListClass()); }
    int GetReportPages() override { return 4; }

    TJkkRepSupport Rep;

protected:
    void FormShow() override;
};
