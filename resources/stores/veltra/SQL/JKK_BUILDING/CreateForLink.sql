// The buildings that may be linked into the building MainId: the others that
// are not linked into a building themselves.
begin
  Result := 'select * from jkk_building where jkk_building_id <> ' + IntToStr(MainId) + ' and coalesce(link_id, 0) = 0 order by adress';
end.
