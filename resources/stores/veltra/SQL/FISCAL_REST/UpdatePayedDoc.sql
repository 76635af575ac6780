// The document DocID of the table TableName (a table the program accepts
// for payment at the cash desk) takes the receipt number NumCheck as the
// number of its paying document.
begin
  Result := 'update ' + TableName + ' set num_doc = :NumCheck where ' + TableName + '_id = :DocID';
end.
