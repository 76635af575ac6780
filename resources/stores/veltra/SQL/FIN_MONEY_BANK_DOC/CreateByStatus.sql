// The statements Filter selects (a condition the program builds from whole
// numbers only), oldest first.
begin
  Result := 'select * from fin_money_bank_doc where ' + Filter + ' order by dat, fin_money_bank_doc_id';
end.
