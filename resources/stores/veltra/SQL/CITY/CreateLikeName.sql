// The cities whose name, Latin name or letter code begins with the typed
// text aName (upper case).
begin
  Result := 'select * from city where upper(name) starting with :aName or upper(name_lat) starting with :aName or upper(code_sim) = :aName order by name';
end.
