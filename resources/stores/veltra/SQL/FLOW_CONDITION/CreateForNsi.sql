// The states a user may give records: those of object kind TypeObject whose
// automatic flag is IsAuto; the states meant for node administrators only
// when IsTreeAdmin is 1.
begin
  Result := 'select * from flow_condition where type_object = ' + IntToStr(TypeObject) +
    ' and coalesce(is_auto, 0) = ' + IntToStr(IsAuto);
  if IsTreeAdmin <> 1 then
    Result := Result + ' and coalesce(is_tree_admin, 0) = 0';
  Result := Result + ' order by name, flow_condition_id';
end.
