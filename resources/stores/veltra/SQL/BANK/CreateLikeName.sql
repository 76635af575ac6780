// The banks whose name or short name begins with the typed text aName (upper case).
begin
  Result := 'select * from bank where upper(name) starting with :aName or upper(short_name) starting with :aName order by name';
end.
