// The price lists of the department PdrID (0: lists without a department)
// that apply on Dat, the latest first. Every value is bound.
begin
  Result := 'select * from fin_ent_price_doc where cast(dat_beg as date) <= cast(:Dat as date)';
  if PdrID <> 0 then
    Result := Result + ' and pdr_id = :PdrID'
  else
    Result := Result + ' and pdr_id is null';
  Result := Result + ' order by dat_beg desc, fin_ent_price_doc_id desc';
end.
