// The state a document (TypeObject 0) or a document line (1) of node TreeNum
// takes: kind TypeCond 1 when deleted, 2 when added, 3 when copied; the
// node's own state before the common one (tree number 0).
begin
  Result := 'select * from flow_condition where type_object = ' + IntToStr(TypeObject) +
    ' and type_condition = ' + IntToStr(TypeCond) +
    ' and (tree_num = ' + IntToStr(TreeNum) + ' or tree_num = 0)' +
    ' order by case when tree_num = 0 then 1 else 0 end, flow_condition_id';
end.
