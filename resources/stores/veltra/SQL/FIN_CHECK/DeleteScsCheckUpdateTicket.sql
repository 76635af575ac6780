// The check line FinCheckLineID no longer pays its sale of the cash system.
begin
  Result := 'update fin_check_line set sale_id = null, sale_table = null' +
    ' where fin_check_line_id = :FinCheckLineID and sale_table = ''SCS_SALE''';
end.
