// The accounts numbered BankAcc at the bank of code BankKod; accounts in a
// deleted state are left out. Both values are bound.
begin
  Result := 'select * from org_bank_acc where bank_acc = :BankAcc' +
    ' and bank_id in (select b.bank_id from bank b where b.kod = :BankKod)' +
    ' and (condition_id is null or condition_id not in (select flow_condition_id from ' +
    'flow_condition where type_condition = 1 and type_object = 2)) order by bank_acc_id';
end.
