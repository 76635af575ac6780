// The cost invoices that belong to the parent invoice ID.
begin
  Result := 'select * from jkk_account_costs_doc where parent_id = :ID order by jkk_account_costs_doc_id';
end.
