/*
 * Turns invoices into primary documents and makes customer invoices out of proformas. For an
 * invoice, the exporter hands its lines to the base class's run, with FillHeader and FillLine
 * supplying the header and one detail per finance article; the sale variant then swaps the two
 * balance accounts. The proforma route builds, fills and sums a new invoice inside one money step.
 * All three routes are registered by name with the export factory and return the id of the source
 * document.
 */
#include "fin_invoice_exports.h"
#include "fin_export_flow_process.h"
#include "conventions.h"
#include "fin_locks.h"
#include "fin_pd_account.h"
#include "fin_pd_proforma.h"
#include "flow_proc_factory.h"
#include "fw_dm_object.h"
#include "fw_functions.h"
#include "flow_pd_processes.h"
#include "refbooks_constants.h"
#include "ui_service.h"
#include <cmath>
#include <memory>

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }

// One primary document for the whole invoice, one detail for each run of
// lines of one finance article, with the run's sums.
class TExportAccount : public TExportWithBalance
{
public:
    void Export(TpdFinAccount *Invoice, TObjectID ProcessInID)
    {
        // The fill methods read the invoice through this pointer, so it is set before run. The
        // exporter does not own the invoice, which must live until run returns.
        m_invoice = Invoice;
        run(Invoice->Session(), Invoice->AccountLineList(), QString(), S("FinArticleId"), ProcessInID, false);
    }

    void FillHeader(TpdPrimaryDoc *Doc, TPDList *Group) override
    {
        bool number = false;
        double num = m_invoice->NumReg().trimmed().toDouble(&number);
        if (!number || !std::isfinite(num))
            num = 0;
        FillPrimaryDocHeader(Doc, QString(), m_invoice->Dat(), m_invoice->DatWire(), num, num, m_invoice->OrgFromId(),
                             m_invoice->OrgToId(), 0, line(Group, 0)->DocId());
    }

    void FillLine(TpdPrimaryDocDetail *Detail, TPDList *Run) override
    {
        TpdFinAccountLine *first = line(Run, 0);
        // Sums are added unrounded and rounded once at the end. Three lines of 0.334 give 1.00
        // this way, where rounding each line first would give 0.99.
        double psum = 0, uch = 0, nds = 0, nde = 0, ndsNde = 0;
        for (int i = 0; i < Run->Count(); ++i) {
            TpdFinAccountLine *l = line(Run, i);
            psum += l->SumWithNDSInCur();
            uch += l->PSumUch();
            nds += l->PsumNds();
            nde += l->PsumNde();
            ndsNde += l->PsumNdsNde();
        }
        TpdCurrency *c = m_invoice->Currency();
        SetDetail(Detail, m_invoice->CurrencyId(), first->FinArticleId(), c->Round(psum), c->Round(nds), 0,
                  c->Round(uch), m_invoice->FinBalanceID(), first->FinBalanceID());
        // These two sums are rounded to a fixed two decimals, not to those of the invoice's
        // currency.
        Detail->SetPSumNDE(fwRoundTo(2, nde));
        Detail->SetPSumNDSNDE(fwRoundTo(2, ndsNde));
    }

protected:
    static TpdFinAccountLine *line(TPDList *List, int I)
    {
        // The lists hold general objects; an item of another class stops the export here instead
        // of being read as an invoice line.
        auto *l = qobject_cast<TpdFinAccountLine *>(List->Items(I));
        if (!l)
            throw EVeltraError(QStringLiteral("The exporter expects invoice lines"));
        return l;
    }

    TpdFinAccount *m_invoice = nullptr;
};

// An issued invoice: the invoice's account is debited, the line's credited.
class TExportAccountSale : public TExportAccount
{
public:
    void FillLine(TpdPrimaryDocDetail *Detail, TPDList *Run) override
    {
        TExportAccount::FillLine(Detail, Run);
        // Both accounts are read before either is written, otherwise both fields would end up with
        // the same one. Accounts 10 and 20 come out as 20 and 10.
        const TObjectID debit = Detail->BalanceArticleObID(), credit = Detail->BalanceArticleSrID();
        Detail->SetBalanceArticleSrID(debit);
        Detail->SetBalanceArticleObID(credit);
    }
};

// Invoice is the class to load and E the exporter to run on it, so one body serves both kinds of
// invoice. The target id is passed on as the process of the primary document.
template <class Invoice, class E> TObjectID exportInvoice(TFlowExportArgs &A)
{
    std::unique_ptr<Invoice> d(TPDObject::CreateById<Invoice>(A.Session, A.DocID));
    E exporter;
    exporter.Export(d.get(), A.TargetID);
    return A.DocID;
}

// The last moment of the last day of Date's month.
TDateTime monthEnd(TDateTime Date)
{
    int y = 0, m = 0, d = 0;
    dt::decodeDate(Date, y, m, d);
    return dt::encodeDate(y, m, QDate(y, m, 1).daysInMonth()) + dt::encodeTime(23, 59, 59, 999);
}

TObjectID exportAccountSaleFromProforma(TFlowExportArgs &A)
{
    // A missing route counts as an empty code and is refused just below, which is why A.Route is
    // used later without a test.
    const QString kod = A.Route ? A.Route->KodNextProcess().trimmed() : QString();
    if (kod.isEmpty())
        throw EVeltraError(S("Не установлена код следующего процесса"));
    TDMSession *s = A.Session;
    std::unique_ptr<TpdProcessIn> process(TpdProcessIn::CreateByKod(s, kod));
    if (!process->HasID())
        throw EVeltraError(S("Не найден бп по коду ") + kod);
    std::unique_ptr<TpdFinProforma> pf(TPDObject::CreateById<TpdFinProforma>(s, A.DocID));
    TMoneyStep step(s);
    TpdFinAccountSale inv(s);
    inv.SetProformaId(pf->GetID());
    inv.SetOrgFromId(GetConstID(S("ORG")));
    inv.SetOrgToId(pf->OrgPlatId());
    // The parties drop the contract: it comes after them.
    inv.SetContractId(pf->ContractId());
    inv.SetDat(monthEnd(pf->Dat()));
    inv.SetCurrencyId(pf->CurrencyId());
    inv.SetCourse(pf->Course());
    inv.SetRem(pf->Info());
    inv.SetFlowProcessInID(process->GetID());
    inv.SetConditionID(A.Route->ConditionID());
    inv.SetProcessStatusID(TpdFlowDoc::psImported);
    inv.SetNum(inv.GetNextNum());
    // The registration number is text made from the rounded number, so 41 is written as "41"
    // without decimals.
    inv.SetNumReg(QString::number(qint64(std::llround(inv.Num()))));
    if (inv.FlowProcessInID() == 0)
        throw EVeltraError(S("Не установлена константа б/п FIN_ACCOUNT_EXP_FLOW_PROC_ID"));
    // The first save gives the invoice the id that FillFromProforma takes. The sums can be
    // computed only after that call, hence the second save.
    inv.Save();
    inv.FillFromProforma(inv.GetID());
    inv.SetMoneyControlID(0);
    inv.CalcSums();
    inv.Save();
    step.Keep();
    // The user is told only after the step is kept, so a failure on the way never announces an
    // invoice.
    ShowTrayBalloon(S("Создание счета"),
                    S("Счет №") + inv.NumReg() + S(" дата ") + dt::dateToStr(inv.Dat()) + S(" успешно создан"),
                    BalloonKind::Info);
    return pf->GetID();
}
} // namespace

void registerFinInvoiceExports()
{
    TFlowExportFactory *f = TFlowExportFactory::Instance();
    const QString rev = S("$Revision:1.2$");
    f->RegisterProc(S("ExportAccount"), exportInvoice<TpdFinAccountBy, TExportAccount>, S("П/Д по счету поставщика"),
                    &TpdFinAccount::staticMetaObject, rev);
    f->RegisterProc(S("ExportAccountSale"), exportInvoice<TpdFinAccountSale, TExportAccountSale>,
                    S("П/Д по счету клиенту"), &TpdFinAccountSale::staticMetaObject, rev);
    f->RegisterProc(S("ExportAccountSaleFromProforma"), exportAccountSaleFromProforma,
                    S("Создание счета из проформы"), &TpdFinProforma::staticMetaObject, rev);
}
