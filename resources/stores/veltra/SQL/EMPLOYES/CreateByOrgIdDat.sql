// As CreateByOrgId, those in service on the date Dat (joined by then, not
// left before it); without a date, all of them.
begin
  Result := 'select e.* from employes e left join people p on p.id = e.people_id ' +
    'where (e.pdr_id in (select d.pdr_id from pdr d where d.org_id = :OrgID) ' +
    'or (coalesce(e.pdr_id, 0) = 0 and p.org_id = :OrgID)) ' +
    'and (cast(:Dat as timestamp) is null or ((e.dat_in is null or e.dat_in <= cast(:Dat as timestamp)) ' +
    'and (e.dat_out is null or e.dat_out >= cast(:Dat as timestamp)))) order by p.name';
end.
