// The employees in service today: no leaving date, or one still ahead.
begin
  Result := 'select e.* from employes e left join people p on p.id = e.people_id ' +
    'where e.dat_out is null or e.dat_out >= current_date order by p.name';
end.
