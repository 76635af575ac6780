#pragma once
// "Таблица баланса" (12032): the debt-control records. From the task tree a
// read-only list; as a chooser, the money documents, the reconciliation act
// and others pass a list mode and an array of values that select the records
// to offer (the positions are the callers' contract):
//   1 [org, contract (0 any), side]          records with a balance, newest invoice first
//   2 [money document, org, side]            leaving out settled parents' children and
//                                            records already allocated in the document
//   3 [money document, org, side, prepay]    as 2, prepayments only when prepay is true
//   4 [org, contract, -, org group, flag]    what a reconciliation act shows ("CreateToAct")
//   5 [org, contract, currency, side, X, sign]  balances with a sign filter
//   6                                        the filtered list, as from the tree
//   7 [org, contract, currency, process, side, date, number, X]  "CreateByFlowProcIn"
//   8 [org, contract, currency, side, money document]  balances with X 0 not yet allocated
#include "fin_pd_money_control.h"
#include "form_base_cxgrid.h"

class TFormFinDebt : public TFormBaseCxGrid
{
    Q_OBJECT
    VELTRA_FORM(TFormFinDebt)
public:
    TFormFinDebt(QWidget *AOwner, const QString &Section);
    static const QMetaObject *GetPDClass() { return &TpdMoneyControl::staticMetaObject; }
    static const QMetaObject *GetPDListClass() { return &TpdMoneyControlList::staticMetaObject; }
    static int GetTreeNum() { return 12032; }
    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }
    static QString GetRevision() { return TFormBaseCxGrid::GetRevision() + QStringLiteral("$Revision:1.2$"); }
    static QList<int> GetListModes() { return {1, 2, 3, 4, 5, 6, 7, 8}; }

    void CreateListForMode() override;

protected:
    void FormShow() override;
};
