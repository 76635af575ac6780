// The discount types an organisation's discounts name.
begin
  Result := 'select t.* from fin_discount_type t where t.fin_discount_type_id in' +
    ' (select d.fin_discount_type_id from fin_ent_org_discount d where d.org_id = :aOrgID)' +
    ' order by t.percent';
end.
