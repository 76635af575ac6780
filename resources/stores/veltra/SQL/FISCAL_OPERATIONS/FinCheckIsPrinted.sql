// The operations a register printed with a receipt for the check CheckID:
// at least one row once the check is printed.
begin
  Result := 'select * from fiscal_operations where fin_check_id = :CheckID and coalesce(ftype, 0) = 0';
end.
