// The countries whose name begins with the typed text aName (upper case) or
// whose letter code is that text.
begin
  Result := 'select * from country where upper(name) starting with :aName or upper(kod) = :aName order by name';
end.
