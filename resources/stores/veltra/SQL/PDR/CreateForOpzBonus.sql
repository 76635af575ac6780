// The departments that have employees in service today, for the bonus
// calculations made per department.
begin
  Result := 'select d.* from pdr d where exists (select 1 from employes e where e.pdr_id = d.pdr_id ' +
    'and (e.dat_out is null or e.dat_out >= current_date)) order by d.name';
end.
