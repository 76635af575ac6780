// The buildings whose name begins with the typed text aName (upper case), in
// the city aCityID (any city when 0).
begin
  Result := 'select * from building where upper(name) starting with :aName';
  if aCityID <> 0 then
    Result := Result + ' and city_id = :aCityID';
  Result := Result + ' order by name';
end.
