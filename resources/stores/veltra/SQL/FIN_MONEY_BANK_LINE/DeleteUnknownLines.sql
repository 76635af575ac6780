// The lines no statement can take: in no statement, made from no document
// and never exported (an exported line keeps its money document's link).
begin
  Result := 'delete from fin_money_bank_line where coalesce(parent_id, 0) = 0' +
    ' and coalesce(fin_money_bank_doc_id, 0) = 0 and coalesce(is_exported, 0) = 0';
end.
