// The state a new record of book TreeNum starts in: a reference-book state of kind 2,
// the book's own before the common one (tree number 0).
begin
  Result := 'select * from flow_condition where type_object = 2 and type_condition = 2' +
    ' and (tree_num = ' + IntToStr(TreeNum) + ' or tree_num = 0)' +
    ' order by case when tree_num = 0 then 1 else 0 end, flow_condition_id';
end.
