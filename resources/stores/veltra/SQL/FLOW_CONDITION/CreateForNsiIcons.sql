// The states of reference-book records, for the icons of the state column.
begin
  Result := 'select * from flow_condition where type_object = 2 order by icon_index, flow_condition_id';
end.
