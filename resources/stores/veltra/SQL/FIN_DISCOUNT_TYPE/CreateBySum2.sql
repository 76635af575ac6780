// The discount types of the kind "На заказ" whose amount the order OrderID
// reaches with the sum its discount is found by, the highest first.
begin
  Result := 'select d.* from fin_discount_type d, fin_order o where o.fin_order_id = :OrderID' +
    ' and d.discount_type = 2 and coalesce(d.psum, 0) <= coalesce(o.psum_for_discount_calc, 0)' +
    ' order by d.psum desc, d.fin_discount_type_id';
end.
