// The check line FinCheckLineID no longer pays its service payment: the
// payment is free to be paid again.
begin
  Result := 'update fin_check_line set sale_id = null, sale_table = null' +
    ' where fin_check_line_id = :FinCheckLineID and sale_table = ''FIN_PAY''';
end.
