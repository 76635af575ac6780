// The debt records of a business process (aFlowProcInID) on the side TypeDK
// with the marker aX, narrowed by the filters that are given: counterparty,
// contract, currency, invoice date and number (0 or empty: any). Every
// value is bound, never written into the SQL.
begin
  Result := 'select * from money_control where coalesce(x, 0) = ' + IntToStr(aX);
  if aFlowProcInID <> 0 then
    Result := Result + ' and flow_process_in_id = :aFlowProcInID';
  if TypeDK <> 0 then
    Result := Result + ' and type_dk = :TypeDK';
  if aOrgID <> 0 then
    Result := Result + ' and org_id = :aOrgID';
  if aContractID <> 0 then
    Result := Result + ' and contract_id = :aContractID';
  if aCurrencyID <> 0 then
    Result := Result + ' and currency_id = :aCurrencyID';
  if DatInvoice <> 0 then
    Result := Result + ' and cast(dat_invoice as date) = cast(:DatInvoice as date)';
  if NumDoc <> '' then
    Result := Result + ' and num_doc = :NumDoc';
  Result := Result + ' order by dat_invoice, money_control_id';
end.
