// The buildings of the city aCityID.
begin
  Result := 'select * from building where city_id = :aCityID order by name';
end.
