// The debt records of a reconciliation act: of the counterparty OrgId and
// of the organisations of the tree node OrgTreeId, on the contract
// ContractId, of the processes of the task TaskID (each 0: any), invoiced
// from DatBeg (0: from the start) to DatEnd (0: to the end), in the currency CurrencyId
// (0: every one). Every value is bound.
begin
  if (OrgId <> 0) and (OrgTreeId <> 0) then
    Result := 'select * from money_control where (org_id = :OrgId' +
      ' or org_id in (select org_id from org_tree_ref where tree_id = :OrgTreeId))'
  else if OrgTreeId <> 0 then
    Result := 'select * from money_control where org_id in (select org_id from org_tree_ref where tree_id = :OrgTreeId)'
  else
    Result := 'select * from money_control where org_id = :OrgId';
  Result := Result + ' and coalesce(psum_account, 0) <> 0';
  if DatEnd <> 0 then
    Result := Result + ' and cast(dat_invoice as date) <= cast(:DatEnd as date)';
  if DatBeg <> 0 then
    Result := Result + ' and cast(dat_invoice as date) >= cast(:DatBeg as date)';
  if ContractId <> 0 then
    Result := Result + ' and contract_id = :ContractId';
  if TaskID <> 0 then
    Result := Result + ' and flow_process_in_id in (select id from flow_process_in where task_id = :TaskID)';
  if CurrencyId <> 0 then
    Result := Result + ' and currency_id = :CurrencyId';
  Result := Result + ' order by dat_invoice, money_control_id';
end.
