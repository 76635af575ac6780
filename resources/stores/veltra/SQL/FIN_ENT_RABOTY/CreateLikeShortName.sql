// The works whose short name begins with the typed text aShortName (upper
// case); aFilter is the window's own condition, made by the program.
begin
  Result := 'select * from fin_ent_raboty where upper(short_name) starting with :aShortName' + aFilter +
    ' order by short_name';
end.
