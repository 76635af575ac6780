/*
 * Adds rate and national-currency columns after those of the base constructor, which must run
 * first because it creates the SaldoBand that the last two columns join.
 */
#include "fin_rep_money_control_nde.h"

TFormFinRepMoneyControlNde::TFormFinRepMoneyControlNde(QWidget *AOwner, const QString &Section)
    : TFormFinRepMoneyControl(AOwner, Section)
{
    AddColumn("KursAccount", "Курс", 70, FieldType::Float);
    AddColumn("KursOpl", "Курс", 70, FieldType::Float);
    AddColumn("PsumOplNde", "Курс", 90, FieldType::Float);
    AddColumn("PsumAccountNde", "Сумма в НДЕ", 100, FieldType::Float);
    AddColumn("SaldoDNde", "Д-т в НДЕ", 90, FieldType::Float, SaldoBand);
    AddColumn("SaldoKNde", "К-т в НДЕ", 90, FieldType::Float, SaldoBand);
}
