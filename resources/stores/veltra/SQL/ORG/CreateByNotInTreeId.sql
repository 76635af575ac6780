// The organisations not placed in the organisation-tree node TreeId.
begin
  Result := 'select * from org where org_id not in (select org_id from org_tree_ref where tree_id = :TreeId) order by name';
end.
