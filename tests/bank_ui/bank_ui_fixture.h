#pragma once
// The bank windows inside their document operations: the money-dialog
// fixture (nodes, processes with a numerator, the books behind scripted
// choosers, a cashier) with the bank tables and the bank windows registered.
#include "bank_fixture.h"
#include "bank_pd_doc_cur.h"
#include "bank_register.h"
#include "bank_ui_register.h"
#include "money_dlg_fixture.h"
#include "sprstd_pd_excel_import.h"
#include "sprstd_pd_org.h"
#include <QProcess>

namespace bankuifx {

using finfx::S;

class BankUiTest : public finfx::MoneyDlgTest
{
protected:
    static void SetUpTestSuite()
    {
        registerBankModule();
        MoneyDlgTest::SetUpTestSuite();
        std::unique_ptr<TSDSession> s(open());
        testfx::createMapperTables(s.get(), bankfx::bankClasses(), false);
        testfx::createMapperTables(s.get(), {&TpdOrgParams::staticMetaObject, &TpdOrgParamsValues::staticMetaObject}, false);
        testfx::createMapperTables(s.get(), {&TpdExcelImport::staticMetaObject, &TpdExcelImportLine::staticMetaObject}, false);
        s->Commit();
        registerBankUiModule();
        claimBookNode(6148, S("TFormBankMoneyLine"));
    }
    void SetUp() override
    {
        {
            // The bank rows refer to the finance rows the base empties next.
            std::unique_ptr<TSDSession> s(open());
            std::unique_ptr<QSqlQuery> q(s->CreateQuery());
            for (const char *table : {"org_params_values", "fin_money_bank_line", "fin_money_bank_doc", "bank_pd_doc_details",
                                      "bank_doc_and_fin_contract", "bank_pd_doc", "bank_reestr", "bank_acc_corr",
                                      "excel_import_line", "excel_import"})
                s->ExecSQL(q.get(), QStringLiteral("delete from ") + QLatin1String(table), nullptr, nullptr);
            s->ReleaseQuery(q.release());
            s->Commit();
            s->Disconnect();
        }
        MoneyDlgTest::SetUp();
        ownAcc = bankAcc(own, rub, S("BY00RUB"));
        payee = org(S("PAYEE"), S("ООО Получатель"));
        payeeAcc = bankAcc(payee, rub, S("BY11PAYEE"));
        session->Commit();
    }

    // A stored order of the process in Status, paid from the own account to the payee.
    TObjectID order(TObjectID Process, const QString &Num, double Summa, qint64 Status,
                    const std::function<void(TpdBankPdDocCur &)> &Change = {})
    {
        TpdBankPdDocCur o(session);
        o.SetFlowProcessInID(Process);
        o.SetNum(Num);
        o.SetDat(GetDateWork());
        o.SetCurrencyId(rub);
        o.SetOrgCurrentId(own);
        o.SetBankSrcId(ownAcc);
        o.SetOrgId(payee);
        o.SetBankTgtId(payeeAcc);
        o.SetSumma(Summa);
        o.SetPerevodZaShet(1);
        o.SetDescription(S("Оплата по счёту ") + Num);
        o.SetProcessStatusID(Status);
        if (Change)
            Change(o);
        o.Save();
        return o.GetID();
    }
    // A loose statement line of Summa paid out of the own account to the payee,
    // made from the order Order (0: typed, from no document).
    TObjectID looseLine(TObjectID Order, const QString &Num, double Summa)
    {
        TpdBankMoneyLine l(session);
        l.SetParentID(Order);
        l.SetNum(Num);
        l.SetDocDat(GetDateWork());
        l.SetCurrencyID(rub);
        l.SetBankAccId(ownAcc);
        l.SetOrgId(payee);
        l.SetPsumObKt(Summa);
        l.SetRem(S("Оплата по счёту ") + Num);
        l.Save();
        return l.GetID();
    }
    void orgParam(TObjectID Org, const QString &Code, const QString &Value) { bankfx::orgParam(session, Org, Code, Value); }
    qint64 statusOf(TObjectID Order)
    {
        return value(S("select status_id from bank_pd_doc where pd_doc_id = %1").arg(Order)).toLongLong();
    }
    static QString pdfText(const QString &File)
    {
        QProcess p;
        p.start(S("pdftotext"), {S("-layout"), File, S("-")});
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAllStandardOutput()).simplified();
    }

    TObjectID ownAcc = 0, payee = 0, payeeAcc = 0;
};

} // namespace bankuifx
