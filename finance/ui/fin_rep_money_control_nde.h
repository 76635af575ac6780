#pragma once
// The debt-control table with the rates and the national-currency amounts (51033).
#include "fin_rep_money_control.h"

class TFormFinRepMoneyControlNde : public TFormFinRepMoneyControl
{
    Q_OBJECT
    VELTRA_FORM(TFormFinRepMoneyControlNde)
public:
    TFormFinRepMoneyControlNde(QWidget *AOwner, const QString &Section);
    static int GetTreeNum() { return 51033; }
};
