// The employees of the department PdrID whose person's name begins with the
// typed text aName (upper case). Both are bound, never written into the SQL.
begin
  Result := 'select e.* from employes e join people p on p.id = e.people_id ' +
    'where upper(p.name) starting with :aName and e.pdr_id = :PdrID order by p.name';
end.
