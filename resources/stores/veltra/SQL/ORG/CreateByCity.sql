// The organisations of the city named City (any city when empty) in the
// country Country (an identifier; any country when 0).
begin
  Result := 'select * from org where 1 = 1';
  if City <> '' then
    Result := Result + ' and city_id in (select city_id from city where upper(name) = upper(:City))';
  if Country <> 0 then
    Result := Result + ' and country_id = :Country';
  Result := Result + ' order by name';
end.
