// The employees whose person's name begins with the typed text aName (upper
// case). The text is bound, never written into the SQL.
begin
  Result := 'select e.* from employes e join people p on p.id = e.people_id ' +
    'where upper(p.name) starting with :aName order by p.name';
end.
