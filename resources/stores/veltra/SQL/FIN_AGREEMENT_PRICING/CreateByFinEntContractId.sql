// The agreed price rows of the service contract FinEntContractId; a
// non-empty aFilter keeps the rows whose name contains it, letter case aside. Every value is
// bound, never written into the SQL.
begin
  Result := 'select * from fin_agreement_pricing where fin_ent_contract_id = :FinEntContractId';
  if aFilter <> '' then
    Result := Result + ' and name containing :aFilter';
  Result := Result + ' order by fin_agreement_pricing_id';
end.
