// The lines of the order OrderID whose work's type takes the order's
// discount: the sum the discount applies to.
begin
  Result := 'select l.* from fin_ent_accounts_line l' +
    ' join fin_ent_raboty r on r.fin_ent_raboty_id = l.fin_ent_raboty_id' +
    ' join fin_ent_type_raboty t on t.fin_ent_type_raboty_id = r.fin_ent_type_raboty_id' +
    ' where l.fin_order_id = :OrderID and t.discount_1 = 1 order by l.fin_ent_accounts_line_id';
end.
