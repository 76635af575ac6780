// The card transactions of a statement line: the transaction number aInfo,
// the bank's approval code aAddInfo and the day aDat.
begin
  Result := 'select * from scs_sp_credit_check where num_credit_check = :aInfo' +
    ' and approval_code = :aAddInfo and cast(dat_oper as date) = cast(:aDat as date)' +
    ' order by scs_sp_credit_check_id';
end.
