// The discounts granted to the groups the organisation aOrgID belongs to.
begin
  Result := 'select * from fin_ent_org_discount where org_tree_id in' +
    ' (select r.tree_id from org_tree_ref r where r.org_id = :aOrgID) order by dat_beg';
end.
