// The cash reports of the day Dat, the register FrNum and the business
// process ProcID.
begin
  Result := 'select * from fin_check_report where cast(dat as date) = cast(:Dat as date)' +
    ' and fr_num = :FrNum and flow_process_in_id = :ProcID order by fin_check_report_id';
end.
