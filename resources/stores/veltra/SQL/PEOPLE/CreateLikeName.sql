// The persons of the organisation OrgID whose name begins with the typed text
// aName (upper case). Both are bound, never written into the SQL.
begin
  Result := 'select * from people where upper(name) starting with :aName and org_id = :OrgID order by name';
end.
