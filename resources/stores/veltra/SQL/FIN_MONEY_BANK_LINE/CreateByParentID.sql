// The lines made from the document ParentID (a payment order or a bank money
// document), in or out of statements.
begin
  Result := 'select * from fin_money_bank_line where parent_id = :ParentID order by fin_money_bank_line_id';
end.
