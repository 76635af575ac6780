// The condition of the counterparty list for the user User: with an
// organisation-tree node of his own (Tree), only the organisations of that node.
begin
  Result := '';
  if Tree <> 0 then
    Result := ' and org_id in (select org_id from org_tree_ref where tree_id = ' + IntToStr(Tree) + ')';
end.
