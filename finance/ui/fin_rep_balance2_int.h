/*
 * Declares a variant of the balance report that keeps the base form's settings and checks and adds
 * one selector to the values its script receives.
 */
#pragma once
// The balance report by the side of the contracts (12079).
#include "fin_rep_balance_int.h"

class TFormFinBalanceRep2Int : public TFormFinBalanceRepInt
{
    Q_OBJECT
    VELTRA_FORM(TFormFinBalanceRep2Int)
public:
    TFormFinBalanceRep2Int(QWidget *AOwner, const QString &Section);
    static int GetTreeNum() { return 12079; }
    static QString GetRevision() { return TFormFinBalanceRepInt::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    void AddSystemVariables(TfsScript &Script) override;

    QComboBox *cbTypeContract;
};
