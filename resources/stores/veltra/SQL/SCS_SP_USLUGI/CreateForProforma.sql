// The services a proforma in the currency aCurrencyID (its identifier as
// text) may take: those priced in it and those without a currency. Bound.
begin
  Result := 'select * from scs_sp_uslugi where coalesce(currency_id, 0) = 0' +
    ' or cast(currency_id as varchar(20)) = :aCurrencyID order by name';
end.
