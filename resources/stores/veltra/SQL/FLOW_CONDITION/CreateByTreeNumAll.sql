// Every state of node TreeNum together with the common ones (tree number 0).
begin
  Result := 'select * from flow_condition where tree_num = ' + IntToStr(TreeNum) +
    ' or coalesce(tree_num, 0) = 0 order by tree_num, name, flow_condition_id';
end.
