// The posts whose short or full name begins with the typed text aName (upper case).
begin
  Result := 'select * from post where upper(name) starting with :aName or upper(full_name) starting with :aName order by name';
end.
