// The employees that may be linked into the employee MainId: the others that
// are not linked into one themselves.
begin
  Result := 'select e.* from employes e left join people p on p.id = e.people_id where e.id <> ' + IntToStr(MainId) +
    ' and coalesce(e.link_id, 0) = 0 order by p.name';
end.
