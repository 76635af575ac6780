// The debt records of counterparties whose rest is charged with penalty on
// Dat: with a daily rate, still owed (the balance on the debt's own side),
// invoiced and last charged before Dat. A filter of 0 (contract, currency,
// counterparty) is left out. Every value is bound.
begin
  Result := 'select * from money_control where coalesce(fine, 0) > 0' +
    ' and psum_account < 0 and psum_ost < 0' +
    ' and cast(dat_invoice as date) < cast(:Dat as date)' +
    ' and cast(coalesce(fine_dat_end, dat_invoice) as date) < cast(:Dat as date)';
  if ContractID <> 0 then
    Result := Result + ' and contract_id = :ContractID';
  if CurrencyID <> 0 then
    Result := Result + ' and currency_id = :CurrencyID';
  if OrgID <> 0 then
    Result := Result + ' and org_id = :OrgID';
  Result := Result + ' order by dat_invoice, money_control_id';
end.
