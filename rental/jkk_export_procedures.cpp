#include "jkk_export_procedures.h"
#include "flow_proc_factory.h"
#include "fw_dm_object.h"
#include "jkk_pd_costs_doc.h"
#include "refbooks_constants.h"
#include "sprstd_script_lists.h"
#include <memory>

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }

// One cost invoice per rent contract running in the document's month, with
// a line for each cost the contract's services share in.
TObjectID exportJkkCostsDoc(TFlowExportArgs &A)
{
    TDMSession *s = A.Session;
    std::unique_ptr<TpdJkkCostsDoc> loaded;
    auto *costs = qobject_cast<TpdJkkCostsDoc *>(A.Doc);
    if (!costs) {
        loaded.reset(TPDObject::CreateById<TpdJkkCostsDoc>(s, A.DocID));
        costs = loaded.get();
    }
    const QDate month(costs->Year(), costs->Month()->ValueIndex() + 1, 1);
    const TDateTime accDat = dt::encodeDate(month.year(), month.month(), month.daysInMonth());
    std::unique_ptr<TpdJkkContractDocList> contracts(
        TpdJkkContractDocList::CreateActiveInBuilding(s, costs->Dat(), costs->JkkBuildingId()));
    TObjectID last = 0;
    for (int i = 0; i < contracts->Count(); ++i) {
        TpdJkkContractDoc *c = contracts->Items(i);
        // The selection reaches into the next month: those contracts would
        // get empty invoices.
        if (!c->IsActiveOn(costs->Dat()))
            continue;
        std::unique_ptr<TPDList> parents(CreateListByBoundScript(
            &TpdJkkAccountCostsDocList::staticMetaObject, s, &TpdJkkAccountCostsDoc::staticMetaObject,
            S("CreateForGenerator"), {S("OrgID"), S("ContractId"), S("Dat"), S("Kod")},
            {qint64(c->OrgId()), qint64(c->ContractId()), double(accDat), A.Info}));
        TpdJkkAccountCostsDoc inv(s);
        inv.SetJkkCostsDocID(costs->GetID());
        inv.SetCurrencyId(costs->CurrencyId());
        inv.SetAccDat(accDat);
        inv.SetOrgId(c->OrgId());
        inv.SetContractId(c->ContractId());
        inv.SetJkkBuildingId(costs->JkkBuildingId());
        inv.SetDat(GetDateWork());
        inv.SetFlowProcessInID(A.TargetID);
        inv.SetProcessStatusID(TpdFlowDoc::psImported);
        inv.SetNum(inv.GetNextNum());
        inv.SetFine(costs->Fine());
        inv.SetFineDat(costs->FineDat());
        inv.SetFineMax(costs->FineMax());
        if (parents->Count() > 0)
            inv.SetParentId(parents->Items(0)->GetID());
        inv.Save();
        TpdJkkServiceContractList *services = c->LinesRaboty();
        for (int j = 0; j < costs->Lines()->Count(); ++j) {
            const TObjectID service = costs->Line(j)->FinRabotyId();
            bool taken = false;
            for (int k = 0; k < services->Count() && !taken; ++k)
                taken = services->Items(k)->FinRabotyId() == service;
            if (!taken)
                continue;
            auto *line = static_cast<TpdJkkAccountCostsLine *>(inv.Lines()->New());
            line->SetFinRabotyId(service);
            line->Save();
        }
        inv.CalcSums();
        inv.Save();
        last = inv.GetID();
    }
    return last != 0 ? last : costs->GetID();
}
} // namespace

void registerJkkExportProcedures()
{
    TFlowExportFactory::Instance()->RegisterProc(
        S("ExportJkkCostsDoc"), exportJkkCostsDoc,
        S("Создание исполнительного счета для расходов по обслуживанию зданий"),
        &TpdJkkCostsDoc::staticMetaObject, S("$Revision:1.1$"));
}
