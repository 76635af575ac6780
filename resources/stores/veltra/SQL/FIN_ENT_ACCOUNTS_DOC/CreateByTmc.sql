// The accounts documents under the list's condition GetFilterStr that bill
// at least one work line, by date.
begin
  Result := 'select * from fin_ent_accounts_doc where exists (select 1 from fin_ent_accounts_line l' +
    ' where l.fin_ent_accounts_doc_id = fin_ent_accounts_doc.fin_ent_accounts_doc_id)';
  if Trim(GetFilterStr) <> '' then
    Result := Result + ' and ' + GetFilterStr;
  Result := Result + ' order by dat, fin_ent_accounts_doc_id';
end.
