// The lines of the order OrderID whose work's type has a discount type of
// the kind "На заказ": they make the sum the order's discount is found by.
begin
  Result := 'select l.* from fin_ent_accounts_line l' +
    ' join fin_ent_raboty r on r.fin_ent_raboty_id = l.fin_ent_raboty_id' +
    ' join fin_ent_type_raboty t on t.fin_ent_type_raboty_id = r.fin_ent_type_raboty_id' +
    ' join fin_discount_type d on d.fin_discount_type_id = t.fin_discount_type_id' +
    ' where l.fin_order_id = :OrderID and d.discount_type = 2 order by l.fin_ent_accounts_line_id';
end.
