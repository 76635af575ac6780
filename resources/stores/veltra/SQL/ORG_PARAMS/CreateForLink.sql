// The records that may be linked into the record MainId: the others that are
// not linked into a record themselves.
begin
  Result := 'select * from org_params where org_params_id <> ' + IntToStr(MainId) + ' and coalesce(link_id, 0) = 0 order by kod';
end.
