// The allocation documents under the list's condition lFilter with a line
// whose contract is not its debt record's.
begin
  Result := 'select * from fin_money_doc d where exists (select 1 from fin_money_doc_contract l' +
    ' join money_control m on m.money_control_id = l.money_control_id' +
    ' where l.money_doc_id = d.money_doc_id and coalesce(l.contract_id, 0) <> coalesce(m.contract_id, 0))';
  if Trim(lFilter) <> '' then
    Result := Result + ' and ' + lFilter;
  Result := Result + ' order by d.dat, d.money_doc_id';
end.
