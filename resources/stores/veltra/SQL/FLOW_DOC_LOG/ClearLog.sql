// Removes the change log of one document. DocID: its identifier; TableName:
// its table in upper case (the log keeps the table of every row).
begin
  Result := 'delete from flow_doc_log where doc_id = ' + DocID + ' and upper(table_name) = ''' + TableName + '''';
end.
