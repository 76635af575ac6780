// The organisations that may be marked as duplicates of MainId: the others
// that are not duplicates themselves.
begin
  Result := 'select * from org where org_id <> ' + IntToStr(MainId) +
    ' and coalesce(link_id, 0) = 0 order by name';
end.
