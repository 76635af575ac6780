// The employees of the department PdrID in the post PostID.
begin
  Result := 'select e.* from employes e left join people p on p.id = e.people_id ' +
    'where e.pdr_id = :PdrID and e.post_id = :PostID order by p.name';
end.
