// The values of the dimension ParentID that are not retired; with
// ParentTableName, only those standing for records of that table. Bound.
begin
  Result := 'select * from wire_nsi where parent_id = :ParentID and coalesce(not_active, 0) = 0';
  if ParentTableName <> '' then
    Result := Result + ' and upper(table_name) = upper(:ParentTableName)';
  Result := Result + ' order by name';
end.
