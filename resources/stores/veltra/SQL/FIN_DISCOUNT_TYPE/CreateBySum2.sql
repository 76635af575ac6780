// The discount types "На заказ" (kind 2) that the order OrderID reaches by
// its amount for discount, limited to the customer's groups where a type
// names one; the one of the largest amount first.
begin
  Result := 'select t.* from fin_discount_type t, fin_order o where o.fin_order_id = :OrderID' +
    ' and t.discount_type = 2 and coalesce(t.psum, 0) <= coalesce(o.psum_for_discount, 0)' +
    ' and (t.org_tree_id is null or exists (select 1 from org_tree_ref r' +
    ' where r.org_id = o.org_id and r.tree_id = t.org_tree_id))' +
    ' order by t.psum desc, t.fin_discount_type_id';
end.
