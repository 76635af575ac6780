// The bank-service rows that serve already the counterparty, its account and
// the currency of the statement line LineID. The value is bound.
begin
  Result := 'select s.* from bank_service s join fin_money_bank_line l on l.fin_money_bank_line_id = :LineID' +
    ' where s.org_id = l.org_id and s.bank_acc_id = l.bank_acc_org_id and s.currency_id = l.currency_id' +
    ' order by s.bank_service_id';
end.
