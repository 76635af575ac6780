// The banks whose code begins with the typed text aName (upper case). The
// text is bound, never written into the SQL.
begin
  Result := 'select * from bank where upper(kod) starting with :aName order by name';
end.
