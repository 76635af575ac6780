// The cash taken by the cash checks of the cash report ReportID: one row per
// pay currency, its identifier and amount.
begin
  Result := 'select c.cur_pay_id, sum(l.PsumPay) from fin_check c' +
    ' join fin_check_line l on l.fin_check_id = c.fin_check_id' +
    ' where c.fin_check_report_id = :ReportID and coalesce(c.type_opl, 0) = 0' +
    ' group by c.cur_pay_id order by c.cur_pay_id';
end.
