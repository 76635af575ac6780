// The condition of the proforma list of a task-tree node: the proformas of
// the node's processes dated within the work period. TreeId: the node's
// identifier; DatBeg, DatEnd: the period's days as 'yyyy-mm-dd'.
begin
  Result := ' and FLOW_PROCESS_IN_ID in (select ID from FLOW_PROCESS_IN where tree_id = ' + TreeId + ')' +
            ' and dat >= ''' + DatBeg + ''' and dat < dateadd(1 day to cast(''' + DatEnd + ''' as date))';
end.
