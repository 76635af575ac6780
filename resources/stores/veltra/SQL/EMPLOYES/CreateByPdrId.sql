// The employees of the department PdrID.
begin
  Result := 'select e.* from employes e left join people p on p.id = e.people_id ' +
    'where e.pdr_id = :PdrID order by p.name';
end.
