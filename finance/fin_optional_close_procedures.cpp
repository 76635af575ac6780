#include "fin_optional_close_procedures.h"
#include "fin_locks.h"
#include "fin_pd_bank_docs.h"
#include "fin_pd_money_doc2.h"
#include "fin_pd_money_fine_doc.h"
#include "fin_proc_doc.h"
#include "flow_proc_factory.h"
#include "fw_dm_object.h"
#include <memory>

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }

// Each statement line gets a penalty line for the days its payment came
// late. One that pays an invoice goes to the invoice's penalty document;
// an invoice without one gets no penalty line, and the lines after it are
// charged all the same.
bool closeStatementFineLines(TFlowCloseArgs &A)
{
    auto *d = ProcDocAs<TpdBankDK>(A.Doc);
    TDMSession *s = d->Session();
    TMoneyStep step(s);
    TpdFinMoneyDocContractList *lines = d->MoneyDocContractList();
    for (int i = 0; i < lines->Count(); ++i) {
        auto *pay = static_cast<TpdBankSrcContract *>(lines->Items(i));
        TpdMoneyControl *record = pay->MoneyControlId() != 0 ? pay->MoneyControl() : nullptr;
        std::unique_ptr<TpdFinMoneyFineDoc> fine;
        if (record && record->IdAccount() != 0) {
            fine.reset(TpdFinMoneyFineDoc::FindByDoc(s, record->IdAccount()));
            if (!fine)
                continue;
        }
        // Without an invoice the line stands alone, in no penalty document.
        std::unique_ptr<TpdFinMoneyFineLine> alone;
        TpdFinMoneyFineLine *l = fine ? static_cast<TpdFinMoneyFineLine *>(fine->Lines()->New())
                                      : (alone = std::make_unique<TpdFinMoneyFineLine>(s)).get();
        l->SetOrgId(pay->OrgID());
        l->SetCurrencyId(pay->CurrencyID());
        l->SetContractId(pay->ContractId());
        l->SetMoneyControlId(pay->MoneyControlId());
        l->SetMoneyDocContractId(pay->GetID());
        if (record) {
            l->ChargePayment(record, d->Dat(), pay->PSumCur());
        } else {
            l->SetDatOpl(d->Dat());
            l->SetPsumOpl(pay->PSumCur());
        }
        l->Save();
        if (fine) {
            fine->CalcSums();
            fine->Save();
        }
    }
    step.Keep();
    return true;
}

bool closeKassirOrd(TFlowCloseArgs &A)
{
    auto *d = ProcDocAs<TpdFinMoneyDoc2>(A.Doc);
    if (d->Foundation().length() <= 3)
        throw EVeltraError(S("Не заполнено основание!"));
    d->SetSumInKassa(d->CalcSumInKassa());
    if (d->Currency()->Round(d->SumInKassa()) < 0)
        throw EVeltraError(S("Остаток в кассе отрицательный!"));
    return true;
}
} // namespace

void registerFinOptionalCloseProcedures()
{
    TFlowCloseFactory *f = TFlowCloseFactory::Instance();
    const QString rev = S("$Revision:1.0$");
    f->RegisterProc(S("CloseFinMoneyDoc4FineLine"), closeStatementFineLines,
                    S("Закрытие работы с банковской выпиской"), &TpdBankDK::staticMetaObject, rev);
    f->RegisterProc(S("CloseFinKassirOrd"), closeKassirOrd, S("Проверка остатка в кассе "),
                    &TpdFinMoneyDoc2::staticMetaObject, rev);
}
