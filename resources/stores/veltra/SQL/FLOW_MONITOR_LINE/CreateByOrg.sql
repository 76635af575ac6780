// The lines of the runs started for the organisation OrgID (its identifier
// as text); every line for '0'. The lines of one run share the name of
// their start line, which alone keeps the organisation.
begin
  if OrgID = '0' then
    Result := 'select * from flow_monitor_line order by flow_monitor_line_id'
  else
    Result := 'select * from flow_monitor_line where name in (select s.name from flow_monitor_line s' +
      ' where s.org_id = ' + IntToStr(StrToInt(OrgID)) + ') order by flow_monitor_line_id';
end.
