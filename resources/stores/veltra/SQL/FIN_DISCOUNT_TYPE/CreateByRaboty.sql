// The discount types of kind TypeID that the discounts of the work RabotyID name.
begin
  Result := 'select t.* from fin_discount_type t where t.discount_type = :TypeID and t.fin_discount_type_id in' +
    ' (select r.fin_discount_type_id from fin_ent_discount_ref r where r.fin_ent_raboty_id = :RabotyID)' +
    ' order by t.percent';
end.
