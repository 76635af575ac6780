// The lines of the bank account BankAccID on the day DocDat, in or out of
// statements, oldest first. Every value is bound.
begin
  Result := 'select * from fin_money_bank_line where bank_acc_id = :BankAccID ' +
    'and cast(doc_dat as date) = cast(:DocDat as date) order by fin_money_bank_line_id';
end.
