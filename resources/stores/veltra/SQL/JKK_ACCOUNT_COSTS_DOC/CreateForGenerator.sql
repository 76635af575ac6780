// The parent invoice of a new cost invoice: the tenant's invoice of the
// contract and month (Dat, its last day) entered by hand under the process
// whose code the route names (Kod). A route that names none gives no parent.
begin
  Result := 'select d.* from jkk_account_costs_doc d where d.org_id = :OrgID and d.contract_id = :ContractId' +
    ' and cast(d.acc_dat as date) = cast(:Dat as date) and d.parent_id is null and d.jkk_costs_doc_id is null';
  if Kod <> '' then
    Result := Result + ' and d.flow_process_in_id in (select id from flow_process_in where upper(kod) = upper(:Kod))'
  else
    Result := Result + ' and 1 = 0';
  Result := Result + ' order by d.jkk_account_costs_doc_id';
end.
