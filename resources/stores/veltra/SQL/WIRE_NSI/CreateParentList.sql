// The analytic dimensions: the root nodes of the analytics tree, by name.
begin
  Result := 'select * from wire_nsi where coalesce(parent_id, 0) = 0 order by name';
end.
