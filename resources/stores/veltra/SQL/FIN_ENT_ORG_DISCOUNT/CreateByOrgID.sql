// The discounts granted to the organisation aOrgID.
begin
  Result := 'select * from fin_ent_org_discount where org_id = :aOrgID order by dat_beg';
end.
