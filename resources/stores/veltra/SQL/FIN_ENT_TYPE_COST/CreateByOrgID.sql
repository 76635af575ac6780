// The price types of the organisation groups the organisation aOrgID belongs to.
begin
  Result := 'select * from fin_ent_type_cost where org_tree_id in' +
    ' (select r.tree_id from org_tree_ref r where r.org_id = :aOrgID) order by name';
end.
