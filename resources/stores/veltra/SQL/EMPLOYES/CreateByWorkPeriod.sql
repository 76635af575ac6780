// The employees in service at some time of the work period DatBeg..DatEnd; a
// bound that is not set is the work date DatWork, and without either the
// period is open on that side.
begin
  Result := 'select e.* from employes e left join people p on p.id = e.people_id ' +
    'where (e.dat_in is null or coalesce(cast(:DatEnd as timestamp), cast(:DatWork as timestamp)) is null ' +
    'or e.dat_in <= coalesce(cast(:DatEnd as timestamp), cast(:DatWork as timestamp))) ' +
    'and (e.dat_out is null or coalesce(cast(:DatBeg as timestamp), cast(:DatWork as timestamp)) is null ' +
    'or e.dat_out >= coalesce(cast(:DatBeg as timestamp), cast(:DatWork as timestamp))) order by p.name';
end.
