// The allocation documents of a cash desk (payment form 0: its responsible
// person) or bank account (other forms: the own account) in a currency,
// payment form and marker, dated after DatBeg (the end of the last closed
// cashier report, 0 when there is none) up to DatEnd.
begin
  Result := 'select * from fin_money_doc where currency_id = ' + IntToStr(CurrencyID) +
    ' and type_opl = ' + IntToStr(TypeOpl) + ' and coalesce(x, 0) = ' + IntToStr(X);
  if TypeOpl = 0 then
    Result := Result + ' and mol_tgt_id = ' + IntToStr(ID)
  else
    Result := Result + ' and bank_acc_id = ' + IntToStr(ID);
  if DatBeg <> 0 then
    Result := Result + ' and dat > :DatBeg';
  Result := Result + ' and dat <= :DatEnd order by dat, money_doc_id';
end.
