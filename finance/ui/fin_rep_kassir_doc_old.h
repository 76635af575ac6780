#pragma once
// The older cash book: one cashier report printed with the money documents
// it counts, for the report a print call names.
#include "fin_pd_kassir_doc.h"
#include "fin_pd_money_doc2.h"
#include "flow_base_report.h"

class TDataSetModel;
class TPDListDataset;

class TFormFinRepKassirDocOld : public TFormBaseReport
{
    Q_OBJECT
    VELTRA_FORM(TFormFinRepKassirDocOld)
public:
    TFormFinRepKassirDocOld(QWidget *AOwner, const QString &Section);
    ~TFormFinRepKassirDocOld() override;
    static const QMetaObject *GetPDClass() { return &TpdFinKassirDoc::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdFinKassirDocList::staticMetaObject; }
    static QString GetPackageName() { return QStringLiteral("fin_optional_.bpl"); }
    static QString GetRevision() { return TFormBaseReport::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    int GetReportPages() override { return 4; }
    // The first report of the call alone, and its money documents.
    void FillPrintList() override;
    // "Currency", "PSumCurrIn", "DatEnd", "DatBeg" and "MolName" of the
    // listed report; false for other names or without one.
    bool ResolveVariable(const QString &Name, QVariant &Value) const;
    TpdFinKassirDoc *Report() const;

    // The money documents of the report ("frDBDataSetDetail").
    TReportListHolder Docs;
    TPDListDataset *DocsDataset;

protected:
    void FormShow() override;

private:
    TDataSetModel *m_docsModel;
    bool m_bound = false;
};
