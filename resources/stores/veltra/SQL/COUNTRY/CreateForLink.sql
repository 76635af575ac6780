// The records that may be linked into the record MainId: the others that are
// not linked into a record themselves.
begin
  Result := 'select * from country where country_id <> ' + IntToStr(MainId) + ' and link_id is null order by kod';
end.
