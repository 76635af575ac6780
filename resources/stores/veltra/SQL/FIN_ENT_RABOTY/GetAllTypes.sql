// Every work with its kind of service, ordered by the kind's code and the
// work's name. IsReg is empty or the program's own condition
// " and is_reg=1 ", never a typed text.
begin
  Result := 'select t.kod as kod, t.name as type_name, r.fin_ent_raboty_id as id, r.name as name' +
    ' from fin_ent_raboty r left join fin_ent_type_raboty t' +
    ' on t.fin_ent_type_raboty_id = r.fin_ent_type_raboty_id' +
    ' where 1 = 1' + IsReg + ' order by t.kod, r.name, r.fin_ent_raboty_id';
end.
