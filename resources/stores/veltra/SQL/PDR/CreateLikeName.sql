// The departments whose short or full name begins with the typed text aName
// (upper case). The text is bound, never written into the SQL.
begin
  Result := 'select * from pdr where upper(name) starting with :aName or upper(full_name) starting with :aName ' +
    'order by name';
end.
