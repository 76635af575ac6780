// A row when a line of a fiscal check pays the service payment PayID.
begin
  Result := 'select l.fin_check_line_id from fin_check_line l where l.sale_id = :PayID' +
    ' and l.sale_table = ''FIN_PAY''';
end.
