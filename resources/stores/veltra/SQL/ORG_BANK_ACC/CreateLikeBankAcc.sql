// The accounts whose number begins with BankAcc (upper case), at the bank of
// code BankKod when it is not empty, of the organisation OrgID when it is not
// 0; accounts in a deleted state are left out. Every value is bound.
begin
  Result := 'select * from org_bank_acc where upper(bank_acc) starting with :BankAcc';
  if BankKod <> '' then
    Result := Result + ' and bank_id in (select b.bank_id from bank b where b.kod = :BankKod)';
  if OrgID <> 0 then
    Result := Result + ' and org_id = :OrgID';
  Result := Result + ' and (condition_id is null or condition_id not in (select flow_condition_id from ' +
    'flow_condition where type_condition = 1 and type_object = 2)) order by bank_acc';
end.
