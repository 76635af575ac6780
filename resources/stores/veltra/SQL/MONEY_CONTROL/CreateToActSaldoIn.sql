// The debt records before a reconciliation act's period (invoiced before
// DatEnd, the act's start), with the filters of "CreateToAct".
begin
  if (OrgId <> 0) and (OrgTreeId <> 0) then
    Result := 'select * from money_control where (org_id = :OrgId' +
      ' or org_id in (select org_id from org_tree_ref where tree_id = :OrgTreeId))'
  else if OrgTreeId <> 0 then
    Result := 'select * from money_control where org_id in (select org_id from org_tree_ref where tree_id = :OrgTreeId)'
  else
    Result := 'select * from money_control where org_id = :OrgId';
  Result := Result + ' and coalesce(psum_account, 0) <> 0 and cast(dat_invoice as date) < cast(:DatEnd as date)';
  if ContractId <> 0 then
    Result := Result + ' and contract_id = :ContractId';
  if TaskID <> 0 then
    Result := Result + ' and flow_process_in_id in (select id from flow_process_in where task_id = :TaskID)';
  if CurrencyId <> 0 then
    Result := Result + ' and currency_id = :CurrencyId';
  Result := Result + ' order by dat_invoice, money_control_id';
end.
