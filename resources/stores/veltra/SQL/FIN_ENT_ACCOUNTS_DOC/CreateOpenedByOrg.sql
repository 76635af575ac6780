// The accounts documents of the client OrgID still in work.
begin
  Result := 'select * from fin_ent_accounts_doc where org_id = :OrgID and status = 1' +
    ' order by dat, fin_ent_accounts_doc_id';
end.
