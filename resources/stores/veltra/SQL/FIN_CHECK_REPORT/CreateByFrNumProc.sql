// The cash reports of the register FrNum in the business process ProcID,
// the latest last.
begin
  Result := 'select * from fin_check_report where fr_num = :FrNum and flow_process_in_id = :ProcID' +
    ' order by dat, fin_check_report_id';
end.
