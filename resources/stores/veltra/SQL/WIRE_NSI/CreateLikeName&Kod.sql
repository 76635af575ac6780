// The values of the dimension ParentID (any dimension when 0) whose name or
// code begins with the upper-cased text aName; with ParentTableName, only
// those standing for records of that table. Every value is bound.
begin
  Result := 'select * from wire_nsi where coalesce(parent_id, 0) <> 0' +
    ' and (upper(name) like :aName || ''%'' or upper(kod) like :aName || ''%'')';
  if ParentID <> 0 then
    Result := Result + ' and parent_id = :ParentID';
  if ParentTableName <> '' then
    Result := Result + ' and upper(table_name) = upper(:ParentTableName)';
  Result := Result + ' order by name';
end.
