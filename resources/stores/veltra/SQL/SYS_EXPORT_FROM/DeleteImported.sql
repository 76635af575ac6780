// Deletes the provenance rows of one record: its identifier here, its table and its kind.
begin
  Result := 'delete from sys_export_from where id_to = ' + IntToStr(ID) +
    ' and upper(table_name) = ' + QuotedStr(UpperCase(TABLENAME)) +
    ' and rec_type = ' + IntToStr(REC_TYPE);
end.
