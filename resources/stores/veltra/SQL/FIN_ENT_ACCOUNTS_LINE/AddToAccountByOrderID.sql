// Puts the lines of the order OrderID on the accounts document AccountID.
begin
  Result := 'update fin_ent_accounts_line set fin_ent_accounts_doc_id = :AccountID where fin_order_id = :OrderID';
end.
