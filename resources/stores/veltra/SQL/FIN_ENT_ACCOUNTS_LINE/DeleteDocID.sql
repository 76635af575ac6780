// Takes the line ID off its accounts document; it stays a line of its order.
begin
  Result := 'update fin_ent_accounts_line set fin_ent_accounts_doc_id = null where fin_ent_accounts_line_id = :ID';
end.
