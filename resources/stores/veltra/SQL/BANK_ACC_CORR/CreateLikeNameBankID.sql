// The correspondent accounts at the bank aBankID whose number begins with the
// typed text aName (upper case). Every value is bound.
begin
  Result := 'select * from bank_acc_corr where upper(acc_corr) starting with :aName and bank_id = :aBankID' +
    ' order by acc_corr';
end.
