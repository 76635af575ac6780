// The debt records a reconciliation act shows: those of the counterparty
// OrgId, or of every counterparty of the group OrgTreeId, of the contract
// ContractId and its enclosures (0: any), invoiced up to DatEnd. From DatBeg
// on the act shows the records of its period and, unless NotUsePrevious,
// the older ones still open. A date of 0 is no bound; TaskID narrows to the
// processes of a task. Every value is bound, never written into the SQL.
begin
  Result := 'select * from money_control where 0 = 0';
  if OrgId <> 0 then
    Result := Result + ' and org_id = :OrgId';
  if OrgTreeId <> 0 then
    Result := Result + ' and org_id in (select org_id from org_tree_ref where tree_id = :OrgTreeId)';
  if ContractId <> 0 then
    Result := Result + ' and (contract_id = :ContractId or contract_id in' +
      ' (select contract_id from fin_contract where parent_id = :ContractId))';
  if TaskID <> 0 then
    Result := Result + ' and flow_process_in_id in (select id from flow_process_in where task_id = :TaskID)';
  if DatEnd <> 0 then
    Result := Result + ' and cast(dat_invoice as date) <= cast(:DatEnd as date)';
  if DatBeg <> 0 then
    if NotUsePrevious <> 0 then
      Result := Result + ' and cast(dat_invoice as date) >= cast(:DatBeg as date)'
    else
      Result := Result + ' and (cast(dat_invoice as date) >= cast(:DatBeg as date) or psum_ost <> 0)';
  Result := Result + ' order by dat_invoice, money_control_id';
end.
