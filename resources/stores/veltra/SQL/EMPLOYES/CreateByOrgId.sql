// The employees of the organisation OrgID: those of its departments, and
// those without a department whose person belongs to it.
begin
  Result := 'select e.* from employes e left join people p on p.id = e.people_id ' +
    'where e.pdr_id in (select d.pdr_id from pdr d where d.org_id = :OrgID) ' +
    'or (coalesce(e.pdr_id, 0) = 0 and p.org_id = :OrgID) order by p.name';
end.
