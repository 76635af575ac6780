// The checks of the cash report ReportID that no register printed with a
// receipt.
begin
  Result := 'select c.* from fin_check c where c.fin_check_report_id = :ReportID' +
    ' and not exists (select 1 from fiscal_operations o where o.fin_check_id = c.fin_check_id' +
    ' and coalesce(o.ftype, 0) = 0) order by c.fin_check_id';
end.
