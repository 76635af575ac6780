// The condition of a document list opened on a cloned node or on a node with
// a filter name: the documents of the processes of the node and of its
// ancestors. TreeId: their identifiers joined by ', '.
begin
  Result := ' and FLOW_PROCESS_IN_ID in (select ID from FLOW_PROCESS_IN where tree_id in (' + TreeId + '))';
end.
