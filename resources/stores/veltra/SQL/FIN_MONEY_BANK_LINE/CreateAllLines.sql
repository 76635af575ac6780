// The loose lines: made from another document and taken into no statement yet.
begin
  Result := 'select * from fin_money_bank_line where coalesce(parent_id, 0) <> 0' +
    ' and coalesce(fin_money_bank_doc_id, 0) = 0 order by fin_money_bank_line_id';
end.
