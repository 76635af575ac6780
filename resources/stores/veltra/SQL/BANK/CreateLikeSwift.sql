// The banks whose SWIFT code begins with the typed text aName (upper case).
begin
  Result := 'select * from bank where upper(swift) starting with :aName order by name';
end.
