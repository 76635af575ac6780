// Every value of the dimension ParentID, retired ones too. Bound.
begin
  Result := 'select * from wire_nsi where parent_id = :ParentID order by name';
end.
