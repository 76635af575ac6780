// Takes organisation OrgID out of the organisation-tree node TreeID.
begin
  Result := 'delete from org_tree_ref where org_id = ' + IntToStr(OrgID) + ' and tree_id = ' + IntToStr(TreeID);
end.
