// The price lines of the work FinEntRabotyId in the price lists of the
// department PdrID (0: lists without a department) that apply on Dat, the
// latest list first. Every value is bound.
begin
  Result := 'select l.* from fin_ent_price_line l join fin_ent_price_doc d' +
    ' on d.fin_ent_price_doc_id = l.fin_ent_price_doc_id' +
    ' where l.fin_ent_raboty_id = :FinEntRabotyId and cast(d.dat_beg as date) <= cast(:Dat as date)';
  if PdrID <> 0 then
    Result := Result + ' and d.pdr_id = :PdrID'
  else
    Result := Result + ' and d.pdr_id is null';
  Result := Result + ' order by d.dat_beg desc, d.fin_ent_price_doc_id desc, l.fin_ent_price_line_id';
end.
