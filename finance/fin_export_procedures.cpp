/*
 * Turns money, exchange-difference and penalty documents into primary documents, and makes further
 * money documents and cashier report entries out of money documents. A procedure of the first kind
 * loads its source by A.DocID, picks the document and line keys and passes the source's lines to
 * RunExport, which calls back the exporter class for headers and details; it returns the source's
 * ID. The procedures of the second kind write their target themselves and mostly return the
 * target's ID. registerFinExportProcedures has to run before a procedure can be found by name, and
 * SetFinTransferEditor before a transfer can be kept. That editor is the one piece of state shared
 * between calls.
 */
#include "fin_export_procedures.h"
#include "conventions.h"
#include "fin_export_flow_process.h"
#include "fin_locks.h"
#include "fin_pd_analitica.h"
#include "fin_pd_bank_docs.h"
#include "fin_pd_kassa.h"
#include "fin_pd_kassir_doc.h"
#include "fin_pd_kurs_razn_doc.h"
#include "fin_pd_money_doc2_kinds.h"
#include "fin_pd_money_doc2.h"
#include "fin_pd_money_fine_doc.h"
#include "fin_settings.h"
#include "flow_proc_factory.h"
#include "fw_dm_object.h"
#include "refbooks_constants.h"
#include "sprstd_pd_pdr.h"
#include <memory>

namespace {
// The Russian literals have to reach this as UTF-8, otherwise messages and captions come out
// garbled.
inline QString S(const char *Text) { return QString::fromUtf8(Text); }

// The typed way into the engine's untyped lists. A null entry and an object of another class both
// fail the cast and throw, so an exporter given the wrong kind of list stops instead of reading
// foreign memory. T must be a class known to Qt's meta-object system.
template <class T> T *item(TPDList *List, int I)
{
    auto *o = qobject_cast<T *>(List->Items(I));
    if (!o)
        throw EVeltraError(QStringLiteral("The exporter expects objects of %1").arg(QLatin1String(T::staticMetaObject.className())));
    return o;
}

// ---- money-document lines: one primary document per counterparty and
// contract, one detail per currency and article

class TExportFin : public TExportWithBalance
{
public:
    // Supplier, receiver and registration date, the header values that differ between the
    // money-document kinds. A derived exporter returns them in this order, so swapping the first
    // two swaps payer and payee.
    struct HeaderOrgs
    {
        TObjectID Sup = 0, Rec = 0;
        TDateTime DatReg = 0;
    };
    virtual HeaderOrgs GetHeaderOrgs(TpdFinMoneyDocContract *Line)
    {
        return {0, 0, Line->MoneyDoc()->DatWire()};
    }
    // A derived exporter picks the amount field here; without an override its details would carry
    // a zero amount.
    virtual double GetLineSum(TPDList *) { return 0; }

    // Reads the first line of the group. That is enough for the counterparty and contract, which
    // are in the document key, and for the values of the money document as long as the whole group
    // comes from one document.
    void FillHeader(TpdPrimaryDoc *Doc, TPDList *Group) override
    {
        auto *line = item<TpdFinMoneyDocContract>(Group, 0);
        TpdFinMoneyDoc *d = line->MoneyDoc();
        const HeaderOrgs o = GetHeaderOrgs(line);
        FillPrimaryDocHeader(Doc, d->Rem(), d->Dat(), o.DatReg, d->Num(), d->Num(), o.Sup, o.Rec, line->ContractId(),
                             line->MoneyDocId());
    }
    // Currency and article come from the first line, so the line key has to contain both, or
    // amounts of different currencies would be added up. Lines of 100 and 50 with VAT 20 and 10
    // give one detail of 150 with VAT 30.
    void FillLine(TpdPrimaryDocDetail *Detail, TPDList *Run) override
    {
        auto *first = item<TpdFinMoneyDocContract>(Run, 0);
        SetDetail(Detail, first->CurrencyID(), first->FinArticleId(), GetLineSum(Run), ndsOf(Run), 0, 0, 0, 0);
    }
    // The VAT of the run on its own detail; its amount stays on the main one.
    void FillBalanceLine(TpdPrimaryDocDetail *Detail, TPDList *Run) override
    {
        auto *first = item<TpdFinMoneyDocContract>(Run, 0);
        // The settings keep the article.
        TpdArticle *nds = GetFinArticleNds(Detail);
        SetDetail(Detail, first->CurrencyID(), nds->GetID(), 0, ndsOf(Run), GetNdsTypeLinePd(Detail), 0, 0, 0);
    }

protected:
    static double ndsOf(TPDList *Run)
    {
        double s = 0;
        for (int i = 0; i < Run->Count(); ++i)
            s += item<TpdFinMoneyDocContract>(Run, i)->PSumNDS();
        return s;
    }
    // Field is a getter of TpdFinMoneyDocContract, which lets the derived exporters differ by the
    // name of one amount. An empty run gives 0.
    template <class F> static double sumOf(TPDList *Run, F Field)
    {
        double s = 0;
        for (int i = 0; i < Run->Count(); ++i)
            s += (item<TpdFinMoneyDocContract>(Run, i)->*Field)();
        return s;
    }
};

TObjectID ownOrg() { return GetConstID(QStringLiteral("ORG")); }

// A statement's counterparty pays the own organisation, or is paid by it.
class TExportBankIn : public TExportFin
{
public:
    HeaderOrgs GetHeaderOrgs(TpdFinMoneyDocContract *Line) override
    {
        TpdFinMoneyDoc *d = Line->MoneyDoc();
        return {d->OrgId(), ownOrg(), d->DatWire()};
    }
    double GetLineSum(TPDList *Run) override { return sumOf(Run, &TpdFinMoneyDocContract::PsumIn); }
};

// The mirror of TExportBankIn: the own organisation moves to the supplier side, and the outgoing
// amount is summed.
class TExportBankOut : public TExportFin
{
public:
    HeaderOrgs GetHeaderOrgs(TpdFinMoneyDocContract *Line) override
    {
        TpdFinMoneyDoc *d = Line->MoneyDoc();
        return {ownOrg(), d->OrgId(), d->DatWire()};
    }
    double GetLineSum(TPDList *Run) override { return sumOf(Run, &TpdFinMoneyDocContract::PsumOut); }
};

// Fills the receiver alone, from OrgAfterId instead of OrgId, and leaves the supplier at zero.
class TExportPayAccount : public TExportFin
{
public:
    HeaderOrgs GetHeaderOrgs(TpdFinMoneyDocContract *Line) override
    {
        TpdFinMoneyDoc *d = Line->MoneyDoc();
        return {0, d->OrgAfterId(), d->DatWire()};
    }
    double GetLineSum(TPDList *Run) override { return sumOf(Run, &TpdFinMoneyDocContract::PsumOut); }
};

// The cash kinds name the counterparty on its side and leave the other side at zero, where the
// bank kinds put the own organisation. The registration date is the document's own date, not
// DatWire.
class TExportKassaOrgIn : public TExportFin
{
public:
    HeaderOrgs GetHeaderOrgs(TpdFinMoneyDocContract *Line) override
    {
        TpdFinMoneyDoc *d = Line->MoneyDoc();
        return {d->OrgId(), 0, d->Dat()};
    }
    double GetLineSum(TPDList *Run) override { return sumOf(Run, &TpdFinMoneyDocContract::PsumIn); }
};

class TExportKassaOrgOut : public TExportFin
{
public:
    HeaderOrgs GetHeaderOrgs(TpdFinMoneyDocContract *Line) override
    {
        TpdFinMoneyDoc *d = Line->MoneyDoc();
        return {0, d->OrgId(), d->Dat()};
    }
    double GetLineSum(TPDList *Run) override { return sumOf(Run, &TpdFinMoneyDocContract::PsumOut); }
};

class TExportAvansReport : public TExportFin
{
public:
    HeaderOrgs GetHeaderOrgs(TpdFinMoneyDocContract *Line) override
    {
        // The organisation belongs to the line here, not to the document, so one report can yield
        // primary documents for several receivers.
        return {0, Line->OrgID(), Line->MoneyDoc()->Dat()};
    }
    double GetLineSum(TPDList *Run) override { return sumOf(Run, &TpdFinMoneyDocContract::PSumCur); }
};

// The kinds with accounts book the line against the document's account:
// Incoming, the document's account is the debit. The VAT detail carries
// the VAT only, so that the amount is counted once.
template <class Base, class Line, class Doc, bool Incoming> class TExportWithAccounts : public Base
{
public:
    // Base is a dependent type, which is why the inherited members are reached through Base::,
    // this-> or TExportFin::.
    void FillLine(TpdPrimaryDocDetail *Detail, TPDList *Run) override { fill(Detail, Run, Base::GetLineSum(Run), 0); }
    void FillBalanceLine(TpdPrimaryDocDetail *Detail, TPDList *Run) override
    {
        fill(Detail, Run, 0, GetNdsTypeLinePd(Detail));
    }

private:
    // SetDetail takes the credit account (Ob) before the debit account (Sr). With document account
    // 51 and line account 62, an incoming run gets credit 62 and debit 51, an outgoing one credit
    // 51 and debit 62. The line account is read from the first line and is not part of the key
    // that exportMoneyDocLines uses.
    void fill(TpdPrimaryDocDetail *Detail, TPDList *Run, double Sum, TObjectID Type)
    {
        auto *first = item<Line>(Run, 0);
        auto *doc = qobject_cast<Doc *>(first->MoneyDoc());
        // A line whose document is of another class gets account 0 on the document's side instead
        // of an error.
        const TObjectID own = doc ? doc->BalanceArticleId() : 0, other = first->BalanceArticleId();
        this->SetDetail(Detail, first->CurrencyID(), first->FinArticleId(), Sum, TExportFin::ndsOf(Run), Type,
                        0, Incoming ? other : own, Incoming ? own : other);
    }
};
using TExportBankInNew = TExportWithAccounts<TExportBankIn, TpdBankDKContract, TpdBankDK, true>;
using TExportBankOutNew = TExportWithAccounts<TExportBankOut, TpdBankDKContract, TpdBankDK, false>;
using TExportKassaOrgInNew = TExportWithAccounts<TExportKassaOrgIn, TpdKassaDKContract, TpdKassaDK, true>;
using TExportKassaOrgOutNew = TExportWithAccounts<TExportKassaOrgOut, TpdKassaDKContract, TpdKassaDK, false>;

class TExportAvansReportNew : public TExportAvansReport
{
public:
    void FillLine(TpdPrimaryDocDetail *Detail, TPDList *Run) override
    {
        auto *first = item<TpdAvansReportNewContract>(Run, 0);
        auto *doc = qobject_cast<TpdAvansReportNew *>(first->MoneyDoc());
        // The document's account is the credit and the line's account the debit, the same order as
        // for outgoing money in TExportWithAccounts.
        SetDetail(Detail, first->CurrencyID(), first->FinArticleId(), GetLineSum(Run), ndsOf(Run), 0, 0,
                  doc ? doc->BalanceArticleID() : 0, first->BalanceArticleId());
    }
};

// ---- the cash document itself: one primary document, one detail

class TExportKassaOnMol : public TExportWithBalance
{
public:
    // The list holds documents here, not their lines, so the document's own ID goes in as the
    // source. Organisations and contract stay zero, because the cash passes between responsible
    // persons.
    void FillHeader(TpdPrimaryDoc *Doc, TPDList *Group) override
    {
        auto *d = item<TpdFinMoneyDoc>(Group, 0);
        FillPrimaryDocHeader(Doc, d->Rem(), d->Dat(), d->Dat(), d->Num(), d->Num(), 0, 0, 0, d->GetID());
    }
    void FillLine(TpdPrimaryDocDetail *Detail, TPDList *Run) override
    {
        auto *d = item<TpdFinMoneyDoc>(Run, 0);
        SetDetail(Detail, d->CurrencyId(), 0, d->Psum(), d->PsumNds(), 0, 0, 0, 0);
    }
};

class TExportKassaOnMolNew : public TExportKassaOnMol
{
public:
    // The base fills the common fields first; the two persons are added afterwards because
    // FillPrimaryDocHeader has no parameters for them. The items must be TpdKassaDK, a narrower
    // demand than the base makes.
    void FillHeader(TpdPrimaryDoc *Doc, TPDList *Group) override
    {
        TExportKassaOnMol::FillHeader(Doc, Group);
        auto *d = item<TpdKassaDK>(Group, 0);
        Doc->SetMolTgtID(d->MolTgtId());
        Doc->SetMolSrcID(d->MolSrcId());
    }
    void FillLine(TpdPrimaryDocDetail *Detail, TPDList *Run) override
    {
        auto *d = item<TpdKassaDK>(Run, 0);
        SetDetail(Detail, d->CurrencyId(), 0, d->Psum(), d->PsumNds(), 0, 0, d->BalanceArticleId(),
                  d->BalanceArticleMolId());
    }
};

// ---- allocation lines: one primary document per line

// The direction of the document as the class of its process answers it.
int directionOf(TpdFinMoneyDoc2 *Doc)
{
    // GetDirection is answered by the object's class, and the document in hand may have been
    // loaded as the plain base class. If the process names no class, or one outside
    // TpdFinMoneyDoc2, the object in hand answers itself.
    const QMetaObject *cls = FindPDClass(Doc->FlowProcessIn()->PDSClass());
    if (!cls || !cls->inherits(&TpdFinMoneyDoc2::staticMetaObject))
        return Doc->GetDirection();
    // Loads the same record a second time as the class of its process, for this one question. The
    // inherits check above is what makes the static_cast below valid.
    std::unique_ptr<TPDObject> d(TPDObject::Create(cls, Doc->Session()));
    d->Load(Doc->GetID());
    return static_cast<TpdFinMoneyDoc2 *>(d.get())->GetDirection();
}

class TExportAllocation : public TExportWithBalance
{
protected:
    // Throws rather than returning null, so the callers use the result without a check.
    static TpdFinMoneyDoc2 *docOf(TpdFinMoneyLine2Org *Line)
    {
        auto *d = qobject_cast<TpdFinMoneyDoc2 *>(Line->Doc());
        if (!d)
            throw EVeltraError(S("The line belongs to no allocation document"));
        return d;
    }
    // The arguments are debit, then credit, while SetDetail wants them the other way round; the
    // swap happens here and nowhere else. Adding both amounts lets one expression serve either
    // direction: a line with 500 out and 0 in gives 500.
    void fillAmounts(TpdPrimaryDocDetail *Detail, TpdFinMoneyLine2Org *Line, TObjectID Debit, TObjectID Credit)
    {
        SetDetail(Detail, Line->CurrencyId(), Line->FinArticleID(), Line->PsumOut() + Line->PsumIn(), 0, 0,
                  Line->PSumOst(), Credit, Debit);
        // Set separately, since SetDetail has no parameter for the bank's percentage.
        Detail->SetTax1(Line->PsumBankPercent());
    }
};

class TExportBank : public TExportAllocation
{
public:
    // Sets its fields directly instead of through FillPrimaryDocHeader, so the remark, Dat, Num
    // and contract are not touched here.
    void FillHeader(TpdPrimaryDoc *Doc, TPDList *Group) override
    {
        auto *line = item<TpdFinMoneyLine2Org>(Group, 0);
        TpdFinMoneyDoc2 *d = docOf(line);
        Doc->SetDatReg(d->DatWire());
        Doc->SetNumReg(d->Num());
        Doc->SetDocID(line->DocId());
        // For direction 2 both pairs turn round: the own organisation becomes the supplier, and
        // the document's source person becomes the target of the primary document. Any other value
        // takes the else branch.
        if (directionOf(d) == 2) {
            Doc->SetOrgSupID(ownOrg());
            Doc->SetOrgRecID(d->OrgId());
            Doc->SetMolTgtID(d->MolSrcId());
            Doc->SetMolSrcID(d->MolTgtId());
        } else {
            Doc->SetOrgRecID(ownOrg());
            Doc->SetOrgSupID(d->OrgId());
            Doc->SetMolTgtID(d->MolTgtId());
            Doc->SetMolSrcID(d->MolSrcId());
        }
    }
    // Has to follow the same direction test as FillHeader, or the accounts would contradict the
    // parties. For direction 2 the line's account is the debit and the document's FinBalanceMolID
    // the credit; otherwise the document's FinBalanceID is the debit and the line's account the
    // credit.
    void FillLine(TpdPrimaryDocDetail *Detail, TPDList *Run) override
    {
        auto *line = item<TpdFinMoneyLine2Org>(Run, 0);
        TpdFinMoneyDoc2 *d = docOf(line);
        if (directionOf(d) == 2)
            fillAmounts(Detail, line, line->FinBalanceID(), d->FinBalanceMolID());
        else
            fillAmounts(Detail, line, d->FinBalanceID(), line->FinBalanceID());
    }
};

class TExportCheck : public TExportAllocation
{
public:
    // The direction is not asked: a check counts as money from the counterparty to the own
    // organisation. FillLine matches this with the document's account as debit.
    void FillHeader(TpdPrimaryDoc *Doc, TPDList *Group) override
    {
        auto *line = item<TpdFinMoneyLine2Org>(Group, 0);
        TpdFinMoneyDoc2 *d = docOf(line);
        Doc->SetDatReg(d->DatWire());
        Doc->SetNumReg(d->Num());
        Doc->SetDocID(line->DocId());
        Doc->SetOrgSupID(d->OrgId());
        Doc->SetOrgRecID(ownOrg());
    }
    void FillLine(TpdPrimaryDocDetail *Detail, TPDList *Run) override
    {
        auto *line = item<TpdFinMoneyLine2Org>(Run, 0);
        fillAmounts(Detail, line, docOf(line)->FinBalanceID(), line->FinBalanceID());
        // The analytics whose code is the number of the paid debt.
        if (line->MoneyControlId() != 0) {
            // When no analytics has that code, the detail is left as it was and the export goes
            // on.
            TpdFinAnalitica a(Detail);
            if (a.LoadByKodValue(line->MoneyControl()->NumDoc()))
                Detail->SetFinAnaliticaId(a.GetID());
        }
    }
};

// ---- the procedures

template <class Doc, class E> TObjectID exportMoneyDocLines(TFlowExportArgs &A, bool Nds)
{
    // The document is held until the function ends because the list passed to RunExport is taken
    // from it.
    std::unique_ptr<Doc> d(TPDObject::CreateById<Doc>(A.Session, A.DocID));
    bool withNds = false;
    if (Nds) {
        // The second detail needs an article to stand on. When the settings give none, the run
        // goes without balance and the VAT stays on the main detail alone.
        withNds = GetFinArticleNds(A.Session)->GetID() != 0;
    }
    // Lines for organisations 5, 5 and 6 under one contract, in one currency and with articles 1,
    // 2 and 1, give two primary documents, the first with two details and the second with one.
    // With VAT there are twice as many details.
    TExportFlowProcess::RunExport<E>(A.Session, d->MoneyDocContractList(), S("OrgID;ContractId"),
                                     S("CurrencyID;FinArticleID"), A.TargetID, withNds);
    return A.DocID;
}
template <class Doc, class E> TObjectID exportWithNds(TFlowExportArgs &A) { return exportMoneyDocLines<Doc, E>(A, true); }
template <class Doc, class E> TObjectID exportNoNds(TFlowExportArgs &A) { return exportMoneyDocLines<Doc, E>(A, false); }

TObjectID exportKassaOnMolNew(TFlowExportArgs &A)
{
    std::unique_ptr<TpdKassaDKList> l(TPDListCreate<TpdKassaDKList>::Empty(A.Session));
    std::unique_ptr<TpdKassaDK> d(TPDObject::CreateById<TpdKassaDK>(A.Session, A.DocID));
    // The engine works on a list, so the single document is wrapped in one. One object can form
    // just one group and one run, hence one primary document with one detail.
    l->AddCopy(d.get());
    TExportFlowProcess::RunExport<TExportKassaOnMolNew>(A.Session, l.get(), QString(), QString(), A.TargetID, false);
    return A.DocID;
}

// The document key is the line's ID, so a group holds a single line and the exporters may read
// item 0 without summing. A document with three lines gives three primary documents.
template <class E> TObjectID exportAllocationLines(TFlowExportArgs &A)
{
    std::unique_ptr<TpdFinMoneyDoc2> d(TPDObject::CreateById<TpdFinMoneyDoc2>(A.Session, A.DocID));
    TExportFlowProcess::RunExport<E>(A.Session, d->Lines(), S("ID"), S("MoneyControlID"), A.TargetID, false);
    return A.DocID;
}
// ---- exchange differences: one primary document per counterparty,
// contract and responsible person, a detail per currency, account pair and
// analytics. A difference exists in national currency only.

class TExportKursRazn : public TExportWithBalance
{
public:
    struct HeaderOrgs
    {
        TObjectID Sup = 0, Rec = 0, Mol = 0;
        TDateTime DatReg = 0;
    };
    // The counterparty stands on both sides and the person is used for both roles, as a rate
    // difference moves no money between parties.
    HeaderOrgs GetHeaderOrgs(TpdFinKursRaznLine *Line) { return {Line->OrgId(), Line->OrgId(), Line->MolId(), doc(Line)->DatAccount()}; }
    // Signed amounts offset each other: differences of 10 and -4 in one run give a detail of 6.
    static double GetLineSum(TPDList *Run)
    {
        double s = 0;
        for (int i = 0; i < Run->Count(); ++i)
            s += item<TpdFinKursRaznLine>(Run, i)->PsumNdeKursRazn();
        return s;
    }
    // Writes the fields directly and not through SetDetail, so that no amount in the line's
    // currency is set, only the national one. The accounts and analytics may be taken from one
    // line because they are part of the line key.
    static void WriteKursRaznDetail(TpdPrimaryDocDetail *Detail, TpdFinKursRaznLine *Line, double PSumNDE)
    {
        Detail->SetCurrencyID(Line->CurrencyId());
        Detail->SetBalanceArticleSrID(Line->BalanceArticleSrId());
        Detail->SetBalanceArticleObID(Line->BalanceArticleObId());
        Detail->SetFinAnaliticaId(Line->FinAnaliticaId());
        Detail->SetPSumNDE(PSumNDE);
    }

    void FillHeader(TpdPrimaryDoc *Doc, TPDList *Group) override
    {
        auto *line = item<TpdFinKursRaznLine>(Group, 0);
        const HeaderOrgs o = GetHeaderOrgs(line);
        TpdFinKursRaznDoc *d = doc(line);
        // The enclosure takes the place of the contract; it is also in the document key, so a
        // group has just one.
        FillPrimaryDocHeader(Doc, S("Документ курсовой разницы"), d->Dat(), o.DatReg, d->Num(), d->Num(), o.Sup, o.Rec,
                             line->EnclosureId(), line->FinKursRaznDocId());
        Doc->SetMolTgtID(o.Mol);
        Doc->SetMolSrcID(o.Mol);
    }
    void FillLine(TpdPrimaryDocDetail *Detail, TPDList *Run) override
    {
        WriteKursRaznDetail(Detail, item<TpdFinKursRaznLine>(Run, 0), GetLineSum(Run));
    }
    void FillBalanceLine(TpdPrimaryDocDetail *, TPDList *) override {}

private:
    // The lines are copies outside their document: it is read once by its key.
    TpdFinKursRaznDoc *doc(TpdFinKursRaznLine *Line)
    {
        // Reads again only when the key changes, which also frees the document held before. A
        // pointer from an earlier call is therefore good only until a line of another document is
        // asked for.
        if (!m_doc || m_doc->GetID() != Line->FinKursRaznDocId())
            m_doc.reset(TPDObject::CreateById<TpdFinKursRaznDoc>(Owner(), Line->FinKursRaznDocId()));
        return m_doc.get();
    }
    std::unique_ptr<TpdFinKursRaznDoc> m_doc;
};

TObjectID exportKursRazn(TFlowExportArgs &A)
{
    std::unique_ptr<TpdFinKursRaznDoc> d(TPDObject::CreateById<TpdFinKursRaznDoc>(A.Session, A.DocID));
    TExportFlowProcess::RunExport<TExportKursRazn>(A.Session, d->GetLines(), S("OrgID;EnclosureId;MolID"),
                                                   S("CurrencyID;BalanceArticleSrID;BalanceArticleObID;FinAnaliticaID"),
                                                   A.TargetID, false);
    return A.DocID;
}

// ---- penalty documents: one primary document each, a detail per line

class TExportFinMoneyFine : public TExportWithBalance
{
public:
    void FillHeader(TpdPrimaryDoc *Doc, TPDList *Group) override
    {
        TpdFinMoneyFineDoc *d = item<TpdFinMoneyFineLine>(Group, 0)->DocFine();
        const QString rem = S("Пеня по счету (") + d->FlowProcessName() + S(") №") + d->NumInvoice() + S(" от ") +
                            dt::dateToStr(d->DatInvoice()) + S(" на сумму ") + FloatToStr(d->PsumInvoice()) +
                            S(". Дата начала пени ") + dt::dateToStr(d->FineDat());
        // The primary document bears the invoice's date, while the penalty document's own date
        // goes in as the registration date. The counterparty is both supplier and receiver.
        FillPrimaryDocHeader(Doc, rem, d->DatInvoice(), d->Dat(), d->Num(), d->Num(), d->OrgId(), d->OrgId(),
                             d->ContractId(), d->GetID());
    }
    // The line key is the line's ID, so a run is one line and its penalty needs no summing.
    void FillLine(TpdPrimaryDocDetail *Detail, TPDList *Run) override
    {
        auto *l = item<TpdFinMoneyFineLine>(Run, 0);
        SetDetail(Detail, l->CurrencyId(), 0, l->PsumFine(), 0, 0, 0, 0, 0);
    }
};

TObjectID exportFinMoneyFine(TFlowExportArgs &A)
{
    std::unique_ptr<TpdFinMoneyFineDoc> d(TPDObject::CreateById<TpdFinMoneyFineDoc>(A.Session, A.DocID));
    TExportFlowProcess::RunExport<TExportFinMoneyFine>(A.Session, d->Lines(), S("DocId"), S("ID"), A.TargetID, false);
    return A.DocID;
}

// ---- money documents made from money documents

// A cash order copied from a bank document, lines and all. Its lines pay no
// debt: the bank document's lines already do.
TObjectID exportBankToCash(TFlowExportArgs &A)
{
    // Checked before anything is read or written, so a missing target process leaves no half-made
    // order.
    if (A.TargetID == 0)
        throw EVeltraError(S("Неправильно задан код бизнес-процесса"));
    std::unique_ptr<TpdFinMoneyDoc2Out> src(TPDObject::CreateById<TpdFinMoneyDoc2Out>(A.Session, A.DocID));
    TpdFinMoneyDoc2 d(A.Session);
    d.Assign(src.get());
    // Assign brought over the link to the source's cashier report line; the new order is not in a
    // report yet.
    d.SetFinKassirLineId(0);
    if (!A.Info.isEmpty()) {
        TpdBalanceArticle acc(A.Session);
        // A.Info is the code of an account. An unknown code clears the account, while an empty
        // A.Info keeps the one copied from the bank document.
        d.SetFinBalanceID(acc.LoadByKod(A.Info) ? acc.GetID() : 0);
    }
    d.SetFlowProcessInID(A.TargetID);
    d.SetParentDocId(A.DocID);
    d.SetProcessStatusID(TpdFlowDoc::psImported);
    // Index 0 is what exportToKassirDoc later reads as a cash document held by a person, not by a
    // bank account.
    d.SetTypeOplIndex(0);
    // The lines below need the ID of the new document, so the head is saved before the first of
    // them is made.
    d.Save();
    d.LineMode = 3;
    TpdFlowLineDatNumList *from = src->Lines();
    for (int i = 0; i < from->Count(); ++i) {
        TpdFinMoneyLine2Org *l = d.NewLine();
        // Assign must come first: it copies the debt link and the document ID of the source line,
        // and the next two calls replace exactly these.
        l->Assign(item<TpdFinMoneyLine2Org>(from, i));
        l->SetStoredMoneyControlId(0);
        l->SetDocId(d.GetID());
        d.Save();
    }
    d.Save();
    return d.GetID();
}

// The incoming mirror of an outgoing cash move. Made in the procedure's own session.
TObjectID exportCashIn2Out(TFlowExportArgs &A)
{
    std::unique_ptr<TpdFinMoneyDoc2Out> src(TPDObject::CreateById<TpdFinMoneyDoc2Out>(A.Session, A.DocID));
    TpdFinMoneyDoc2 d(A.Session);
    SaveCashMoveMirror(A, src.get(), d);
    return d.GetID();
}

// The report of the document's period, opened when there is none.
std::unique_ptr<TpdFinKassirDoc> reportFor(TFlowExportArgs &A, TpdFinMoneyDoc2 *D, int Kind, TObjectID Holder)
{
    // Kind and Holder go together: kind 0 looks by responsible person, kind 1 by bank account. The
    // first report found is the one used.
    std::unique_ptr<TpdFinKassirDocList> reports(
        TpdFinKassirDocList::CreateByDate(A.Session, Kind, D->Dat(), D->CurrencyId(), Holder));
    if (reports->Count() == 0) {
        TpdFinKassirDoc r(A.Session);
        r.SetCurrencyId(D->CurrencyId());
        r.SetTypeOplIndex(D->TypeOplIndex());
        if (D->TypeOplIndex() == 1)
            r.SetBankAccOrgId(Holder);
        else
            r.SetMolId(D->MolTgtId());
        // The own organisation comes from the user's department. Without that constant, or when
        // the department can't be loaded, the report is opened without it.
        if (const TObjectID pdr = GetUserConstID(QStringLiteral("PDR")); pdr != 0) {
            TpdPdr p(A.Session);
            p.Load(pdr);
            if (p.HasID())
                r.SetOrgSobstvID(p.OrgId());
        }
        r.SetNum(r.GetNextNum());
        r.SetProcessStatusID(TpdFlowDoc::psInWork);
        r.SetFlowProcessInID(A.TargetID);
        r.SetPeriodByDate(D->Dat());
        r.Save();
        // Searches again with the same conditions instead of trusting the new object. A report
        // that does not cover the document's date for this holder is thus caught by the check
        // below.
        reports.reset(TpdFinKassirDocList::CreateByDate(A.Session, Kind, D->Dat(), D->CurrencyId(), Holder));
    }
    if (reports->Count() == 0)
        throw EVeltraError(S("Кассовый отчёт на данный период не открыт"));
    if (reports->Items(0)->ProcessStatusID() == TpdFlowDoc::psClosed)
        throw EVeltraError(S("Дата попадает в период закрытого отчета"));
    // The list and its items go away on return, so the caller gets an object of its own, read by
    // ID.
    return std::unique_ptr<TpdFinKassirDoc>(TPDObject::CreateById<TpdFinKassirDoc>(A.Session, reports->Items(0)->GetID()));
}

// The report's line of the currency; a new one carries the previous report's rest.
TpdFinKassirLine *lineFor(TpdFinKassirDoc *R, int Kind, TObjectID Holder, TObjectID Currency)
{
    // An existing line is returned as it is, with its opening rest untouched. The result is a line
    // of R's own list, so R has to outlive it.
    TpdFlowLineDatNumList *lines = R->Lines();
    for (int i = 0; i < lines->Count(); ++i)
        if (auto *l = qobject_cast<TpdFinKassirLine *>(lines->Items(i)); l && l->CurrencyId() == Currency)
            return l;
    auto *l = static_cast<TpdFinKassirLine *>(lines->New());
    l->SetCurrencyId(Currency);
    l->SetMolId(R->MolId());
    std::unique_ptr<TpdFinKassirDoc> prev(TpdFinKassirDoc::CreatePrevReport(R, Kind, false, R->Dat(), Currency, Holder));
    double rest = 0;
    if (prev->HasID()) {
        TpdFlowLineDatNumList *pl = prev->Lines();
        // Goes backwards, so that the last line of the currency supplies the closing rest. With no
        // earlier report or no such line the rest stays 0.
        for (int i = pl->Count() - 1; i >= 0; --i)
            if (auto *p = qobject_cast<TpdFinKassirLine *>(pl->Items(i)); p && p->CurrencyId() == Currency) {
                rest = p->PsumCurrOut();
                break;
            }
    }
    l->SetPsumCurrIn(rest);
    std::unique_ptr<TpdFinKassirLine> last(TpdFinKassirLine::CreateLastBefore(R, R->Dat(), Currency, R->MolId()));
    // Numbers run on across reports: after a line numbered 14 comes 15, and the first one gets 1.
    l->SetNum(last->HasID() ? last->Num() + 1 : 1);
    l->SetDat(R->Dat());
    l->Save();
    return l;
}

TObjectID exportToKassirDoc(TFlowExportArgs &A)
{
    std::unique_ptr<TpdFinMoneyDoc2> d(TPDObject::CreateById<TpdFinMoneyDoc2>(A.Session, A.DocID));
    // This branch clears the link to a report line and returns the document's own ID; the normal
    // path returns the ID of the report.
    if (d->X() == 1) {
        d->SetFinKassirLineId(0);
        d->Save();
        return A.DocID;
    }
    const int kind = d->TypeOplIndex() == 0 ? 0 : 1;
    TObjectID holder = d->MolTgtId();
    if (kind == 1) {
        // The bank account is reached through the bank class, so the same record is loaded once
        // more as that class.
        std::unique_ptr<TpdFinMoneyDoc2Bank> bank(TPDObject::CreateById<TpdFinMoneyDoc2Bank>(A.Session, A.DocID));
        holder = bank->BankAccId();
    }
    std::unique_ptr<TpdFinKassirDoc> r = reportFor(A, d.get(), kind, holder);
    TpdFinKassirLine *l = lineFor(r.get(), kind, holder, d->CurrencyId());
    // The sign of PsumDoc decides the side. Zero and negative amounts go to the outgoing turnover,
    // where the subtraction stores them as positive: -300 adds 300.
    if (d->PsumDoc() > 0)
        l->SetPsumCurrOborotIn(l->PsumCurrOborotIn() + d->PsumDoc());
    else
        l->SetPsumCurrOborotOut(l->PsumCurrOborotOut() - d->PsumDoc());
    // Computed from the stored parts, not adjusted by the amount, so it must follow the turnover
    // update. An opening rest of 1000, 200 in and 300 out give 900.
    l->SetPsumCurrOut(l->PsumCurrIn() + l->PsumCurrOborotIn() - l->PsumCurrOborotOut());
    l->Save();
    d->SetFinKassirLineId(l->GetID());
    d->Save();
    return r->GetID();
}
// A local static is built on first use, so the editor can be set during start-up whatever the
// order of static initialisation. It stays empty until SetFinTransferEditor fills it.
TFinTransferEditor &transferEditor()
{
    static TFinTransferEditor editor;
    return editor;
}

// A transfer between debt records, entered by the user on the document it
// annuls. A cancelled dialog undoes the new document alone, never the rest
// of the caller's transaction.
TObjectID finTransferMoneyControl(TFlowExportArgs &A)
{
    TMoneyStep step(A.Session);
    auto d = std::make_unique<TpdFinMoneyDoc2Transfer>(A.Session);
    d->SetFlowProcessInID(A.TargetID);
    // Saved before the parent is set, because saving with a parent brings over the parent's lines.
    // The dialog also needs a stored document with an ID.
    d->Save();
    d->SetMoneyDocParentId(A.DocID);
    const TObjectID id = d->GetID();
    // With no editor set the transfer ends like a cancelled dialog: Keep is not reached.
    const TFinTransferEditor &edit = transferEditor();
    if (edit && edit(A.Session, d.get(), A.TargetID)) {
        // The dialog stored the head it edited; the parent's lines come over
        // with it now, so that the header stayed open to the user meanwhile.
        d->Save();
        step.Keep();
    }
    return id;
}
} // namespace

void registerFinExportProcedures()
{
    TFlowExportFactory *f = TFlowExportFactory::Instance();
    const QString rev = S("$Revision:1.0$");
    // Takes a plain function pointer, so each pair of document and exporter named in a template
    // below becomes a procedure of its own. Class is the document class the procedure is
    // registered for.
    auto reg = [&](const char *Name, TObjectID (*Proc)(TFlowExportArgs &), const QMetaObject *Class, const char *Caption) {
        f->RegisterProc(S(Name), Proc, S(Caption), Class, rev);
    };
    const QMetaObject *bank = &TpdBank::staticMetaObject, *bankDK = &TpdBankDK::staticMetaObject,
                      *kassaDK = &TpdKassaDK::staticMetaObject, *avans = &TpdAvansReport::staticMetaObject,
                      *doc2 = &TpdFinMoneyDoc2::staticMetaObject;
    reg("ExportBankToCash", exportBankToCash, doc2, "Создание касс. ордера из банковского документа");
    reg("ExportCashIn2Out", exportCashIn2Out, &TpdFinMoneyDoc2Out::staticMetaObject, "Движение наличных денежных средств");
    reg("ExportKursRazn", exportKursRazn, &TpdFinKursRaznDoc::staticMetaObject, "Создание п/д для курсовой разницы");
    // The four bank procedures have the same caption, so the registered name is what tells
    // direction and account handling apart.
    reg("ExportBankIn", exportWithNds<TpdBank, TExportBankIn>, bank, "Создание п/д для разноски банка");
    reg("ExportBankOut", exportWithNds<TpdBank, TExportBankOut>, bank, "Создание п/д для разноски банка");
    reg("ExportBankInNew", exportWithNds<TpdBankDK, TExportBankInNew>, bankDK, "Создание п/д для разноски банка");
    reg("ExportBankOutNew", exportWithNds<TpdBankDK, TExportBankOutNew>, bankDK, "Создание п/д для разноски банка");
    reg("ExportPayAccount", exportWithNds<TpdBank, TExportPayAccount>, bank, "Создание п/д для счета");
    reg("ExportKassaInOnOrgNew", exportWithNds<TpdKassaDK, TExportKassaOrgInNew>, kassaDK,
        "Создание п/д для кассы пост. на орг");
    reg("ExportKassaOutOnOrgNew", exportWithNds<TpdKassaDK, TExportKassaOrgOutNew>, kassaDK,
        "Создание п/д для кассы выбытие на орг");
    reg("ExportKassaOnMolNew", exportKassaOnMolNew, kassaDK, "Создание п/д для кассы с МОЛ");
    reg("ExportAvansReport", exportNoNds<TpdAvansReport, TExportAvansReport>, avans, "Создание п/д для авансового отчета");
    reg("ExportAvansReportNew", exportNoNds<TpdAvansReportNew, TExportAvansReportNew>, avans,
        "Создание п/д для авансового отчета");
    reg("ExportFinMoneyFine", exportFinMoneyFine, &TpdFinMoneyFineDoc::staticMetaObject, "Создание п/д для пени");
    reg("ExportBank", exportAllocationLines<TExportBank>, doc2, "Проводки по денежным документам");
    reg("ExportCheck", exportAllocationLines<TExportCheck>, doc2, "Создание первичного документа по банковскому чеку");
    reg("ExportFinMoneyDoc2ToKassirDoc", exportToKassirDoc, doc2, "Включить в отчет кассира");
    reg("FinTransferMoneyControl", finTransferMoneyControl, doc2, "Переброска денег");
}

// Fills D from Src with both pairs of parties crossed. If Src goes from person 3 to person 8, D
// goes from 8 to 3, and the own organisation changes places with the counterparty. Lines and
// balance accounts are not carried over.
void SaveCashMoveMirror(TFlowExportArgs &A, TpdFinMoneyDoc2 *Src, TpdFinMoneyDoc2 &D)
{
    D.SetRem(Src->Rem());
    D.SetCurrencyId(Src->CurrencyId());
    D.SetDat(Src->Dat());
    D.SetNum(Src->Num());
    D.SetMolTgtId(Src->MolSrcId());
    D.SetMolSrcId(Src->MolTgtId());
    D.SetOrgSobstvID(Src->OrgId());
    D.SetOrgId(Src->OrgSobstvID());
    D.SetCourse(Src->Course());
    D.SetPsum(Src->Psum());
    // Read back from D, so both amounts agree even if the setter above changed the value.
    D.SetPsumDoc(D.Psum());
    SaveImportedMirror(A, D);
}

// The common end of making a mirror: the caller fills the content of D first, as the record is
// stored here. D's ID can be used afterwards.
void SaveImportedMirror(TFlowExportArgs &A, TpdFinMoneyDoc2 &D)
{
    D.SetFlowProcessInID(A.TargetID);
    D.SetParentDocId(A.DocID);
    D.SetProcessStatusID(TpdFlowDoc::psImported);
    D.Save();
}

// Opens the cash exporters without accounts to other modules. The caller chooses the keys, and
// LineFields should hold currency and article because FillLine takes both from the first line.
// WithNds is used as given; the check for a VAT article that exportMoneyDocLines makes is left to
// the caller.
void RunExportKassaOrg(TFWObject *Owner, TPDList *Lines, bool Incoming, const QString &DocFields,
                       const QString &LineFields, TObjectID ProcessInID, bool WithNds)
{
    if (Incoming)
        TExportFlowProcess::RunExport<TExportKassaOrgIn>(Owner, Lines, DocFields, LineFields, ProcessInID, WithNds);
    else
        TExportFlowProcess::RunExport<TExportKassaOrgOut>(Owner, Lines, DocFields, LineFields, ProcessInID, WithNds);
}

// Docs must hold TpdFinMoneyDoc objects. This variant fills neither responsible persons nor
// accounts, unlike the registered ExportKassaOnMolNew.
void RunExportKassaOnMol(TFWObject *Owner, TPDList *Docs, TObjectID ProcessInID)
{
    TExportFlowProcess::RunExport<TExportKassaOnMol>(Owner, Docs, QString(), QString(), ProcessInID, false);
}

// Replaces the editor set before. Passing an empty one makes later transfers end as cancelled.
void SetFinTransferEditor(TFinTransferEditor Editor) { transferEditor() = std::move(Editor); }
