// The rest of the register RegisterNum in the currency of letter code Cur,
// its lowest section first.
begin
  Result := 'select * from fiscal_rest where register_num = :RegisterNum and currency_kod = :Cur' +
    ' order by section, fiscal_rest_id';
end.
