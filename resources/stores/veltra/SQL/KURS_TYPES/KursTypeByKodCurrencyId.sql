// The rate types with code Kod of currency CurrencyId; CurrencyId 0 asks for
// the types of any currency (no currency of their own).
begin
  if CurrencyId = 0 then
    Result := 'select * from kurs_types where currency_id is null and kod = ' + IntToStr(Kod) + ' order by id'
  else
    Result := 'select * from kurs_types where currency_id = ' + IntToStr(CurrencyId) +
      ' and kod = ' + IntToStr(Kod) + ' order by id';
end.
