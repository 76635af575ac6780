/*
 * Creates follow-up documents from a cash document or a currency conversion and registers each
 * routine with the export factory under the name a process refers to. Every routine loads its
 * source afresh by A.DocID. The cash routines pass it to shared export helpers and return the
 * source's own id, while the mirror routines fill a new document on the stack, save it through a
 * helper and return the new id.
 */
#include "fin_optional_export_procedures.h"
#include "fin_export_procedures.h"
#include "fin_pd_kassa.h"
#include "fin_pd_money_doc2_kinds.h"
#include "fin_settings.h"
#include "flow_proc_factory.h"
#include "fw_dm_object.h"
#include <memory>

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }

// One primary document per counterparty and contract, a detail per
// currency and finance article; with VAT details once the settings name
// the VAT article.
TObjectID ExportCashLinesToPrimaryDocs(TFlowExportArgs &A, bool Incoming)
{
    std::unique_ptr<TpdKassa> d(TPDObject::CreateById<TpdKassa>(A.Session, A.DocID));
    const bool withNds = GetFinArticleNds(A.Session)->GetID() != 0;
    // The first key list separates documents, the second separates details within one. Two lines
    // of the same counterparty and contract in different currencies give one document with two
    // details.
    RunExportKassaOrg(A.Session, d->MoneyDocContractList(), Incoming, S("OrgID;ContractId"),
                      S("CurrencyID;FinArticleID"), A.TargetID, withNds);
    // One run may create several documents, so there is no single new id to hand back.
    return A.DocID;
}
TObjectID exportKassaInOnOrg(TFlowExportArgs &A) { return ExportCashLinesToPrimaryDocs(A, true); }
TObjectID exportKassaOutOnOrg(TFlowExportArgs &A) { return ExportCashLinesToPrimaryDocs(A, false); }

TObjectID exportKassaOnMol(TFlowExportArgs &A)
{
    std::unique_ptr<TpdKassa> d(TPDObject::CreateById<TpdKassa>(A.Session, A.DocID));
    // The helper works on a list of cash documents, so this one is wrapped in a list of its own.
    std::unique_ptr<TpdFinMoneyDocList> docs(TPDListCreate<TpdFinMoneyDocList>::Empty(A.Session));
    docs->AddCopy(d.get());
    RunExportKassaOnMol(A.Session, docs.get(), A.TargetID);
    return A.DocID;
}

// The currencies, rates and amounts change places.
TObjectID exportConvertionOut2In(TFlowExportArgs &A)
{
    std::unique_ptr<TpdFinMoneyConv> src(TPDObject::CreateById<TpdFinMoneyConv>(A.Session, A.DocID));
    TpdFinMoneyConv d(A.Session);
    d.SetRem(src->Rem());
    d.SetCurrToID(src->CurrencyId());
    d.SetCurrencyId(src->CurrToID());
    d.SetDat(src->Dat());
    d.SetNum(src->Num());
    d.SetMolTgtId(src->MolTgtId());
    d.SetMolSrcId(src->MolSrcId());
    d.SetOrgSobstvID(src->OrgSobstvID());
    // Both rates must be in place before the amount is set, because setting the amount works the
    // other one out from them.
    d.SetCourse(src->CourseTo());
    d.SetCourseTo(src->Course());
    // A source with Psum 100 and PsumNds 250 gives a mirror with Psum 250 and PsumNds 100.
    d.SetPsum(src->PsumNds());
    // After the amount, which works it out from the cross rate: the mirror
    // takes the source's amounts as they are.
    d.SetPsumNds(src->Psum());
    d.SetPsumDoc(d.Psum());
    // The id is read only after this call has saved the mirror.
    SaveImportedMirror(A, d);
    return d.GetID();
}

// The cashiers and the organisations change places.
TObjectID exportMoveMolOut2In(TFlowExportArgs &A)
{
    std::unique_ptr<TpdFinMoneyConvMol> src(TPDObject::CreateById<TpdFinMoneyConvMol>(A.Session, A.DocID));
    TpdFinMoneyConvMol d(A.Session);
    // Set before the helper runs, because the helper also saves the mirror.
    d.SetTypeOplIndex(src->TypeOplIndex());
    SaveCashMoveMirror(A, src.get(), d);
    return d.GetID();
}
} // namespace

void registerFinOptionalExportProcedures()
{
    TFlowExportFactory *f = TFlowExportFactory::Instance();
    const QString rev = S("$Revision:1.0$");
    const QMetaObject *kassa = &TpdKassa::staticMetaObject;
    // The class given with each name is the one its procedure loads the document as, so the two
    // must be changed together.
    f->RegisterProc(S("ExportKassaInOnOrg"), exportKassaInOnOrg, S("Создание п/д для кассы пост. на орг"), kassa, rev);
    f->RegisterProc(S("ExportKassaOutOnOrg"), exportKassaOutOnOrg, S("Создание п/д для кассы выбытие на орг."), kassa,
                    rev);
    f->RegisterProc(S("ExportKassaOnMol"), exportKassaOnMol, S("Создание п/д для кассы с МОЛ"), kassa, rev);
    f->RegisterProc(S("ExportConvertionOut2In"), exportConvertionOut2In, S("Конвертация валюты"),
                    &TpdFinMoneyConv::staticMetaObject, rev);
    f->RegisterProc(S("ExportMoveMolOut2In"), exportMoveMolOut2In, S("Перемещение между кассирами"),
                    &TpdFinMoneyConvMol::staticMetaObject, rev);
}
