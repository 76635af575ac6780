// The operations of the check FinCheckID in the order they were written.
begin
  Result := 'select * from fiscal_operations where fin_check_id = :FinCheckID order by fiscal_operations_id';
end.
