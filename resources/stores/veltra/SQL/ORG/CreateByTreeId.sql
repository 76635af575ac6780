// The organisations placed in the organisation-tree node TreeID.
begin
  Result := 'select * from org where org_id in (select org_id from org_tree_ref where tree_id = ' +
    IntToStr(TreeID) + ') order by name';
end.
