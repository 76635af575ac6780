// The cash of the responsible person Mol in the currency Cur and the own
// organisation Org up to DateEnd: what the allocation documents that are not
// in work brought in (psum_doc signed), in one row.
begin
  Result := 'select coalesce(sum(psum_doc), 0) from fin_money_doc where type_opl = 0' +
    ' and mol_tgt_id = :Mol and currency_id = :Cur and coalesce(status, 1) <> 1' +
    ' and dat <= :DateEnd';
  if Org <> '0' then
    Result := Result + ' and org_sobstv_id = :Org';
end.
