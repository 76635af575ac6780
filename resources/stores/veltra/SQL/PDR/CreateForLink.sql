// The records that may be linked into the record MainId: the others that are
// not linked into a record themselves.
begin
  Result := 'select * from pdr where pdr_id <> ' + IntToStr(MainId) + ' and coalesce(link_id, 0) = 0 order by name';
end.
