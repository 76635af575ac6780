// The payment documents paid from the own account NumAccount; with NumTr
// "1" only those no register holds yet, the ones a register may take.
// Every value is bound.
begin
  Result := 'select * from bank_pd_doc where bank_src_id in (select a.bank_acc_id from org_bank_acc a ' +
    'where a.bank_acc = :NumAccount)';
  if NumTr = '1' then
    Result := Result + ' and coalesce(bank_reestr_id, 0) = 0';
  Result := Result + ' order by dat, num';
end.
