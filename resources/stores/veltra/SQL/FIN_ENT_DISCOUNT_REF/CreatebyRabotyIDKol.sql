// The quantity discounts of the work RabotyID that the quantity Kol reaches,
// the highest first. Every value is bound.
begin
  Result := 'select * from fin_ent_discount_ref where fin_ent_raboty_id = :RabotyID' +
    ' and kol <= :Kol order by kol desc, fin_ent_discount_ref_id';
end.
