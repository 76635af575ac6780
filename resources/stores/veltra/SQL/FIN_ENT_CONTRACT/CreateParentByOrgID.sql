// The service contracts of the client OrgID, the newest first; the value is
// bound, never written into the SQL.
begin
  Result := 'select * from fin_ent_contract where org_id = :OrgID order by dat_beg desc, fin_ent_contract_id desc';
end.
