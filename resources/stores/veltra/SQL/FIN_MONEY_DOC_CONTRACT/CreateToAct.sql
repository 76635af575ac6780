// The money-document lines that paid a reconciliation act's counterparty:
// lines of the documents of OrgId and of the organisations of the tree node
// OrgTreeId, posted from DatBeg (0: from the start) to DatEnd, on the
// contract ContractId, in the contract currency CurrencyId (each 0: any).
// As the debts' paid sums, every line counts whatever its document's state.
begin
  Result := 'select l.* from fin_money_doc_contract l join fin_money_doc d on d.money_doc_id = l.money_doc_id where ';
  if (OrgId <> 0) and (OrgTreeId <> 0) then
    Result := Result + '(d.org_id = :OrgId or d.org_id in (select org_id from org_tree_ref where tree_id = :OrgTreeId))'
  else if OrgTreeId <> 0 then
    Result := Result + 'd.org_id in (select org_id from org_tree_ref where tree_id = :OrgTreeId)'
  else
    Result := Result + 'd.org_id = :OrgId';
  Result := Result + ' and (coalesce(l.psum_in, 0) <> 0 or coalesce(l.psum_out, 0) <> 0)' +
    ' and cast(coalesce(d.dat_wire, d.dat) as date) <= cast(:DatEnd as date)';
  if DatBeg <> 0 then
    Result := Result + ' and cast(coalesce(d.dat_wire, d.dat) as date) >= cast(:DatBeg as date)';
  if ContractId <> 0 then
    Result := Result + ' and l.contract_id = :ContractId';
  if CurrencyId <> 0 then
    Result := Result + ' and l.currency_id = :CurrencyId';
  Result := Result + ' order by d.dat, l.money_doc_contract_id';
end.
