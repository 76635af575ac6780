// The rows that may be linked into the row MainId: the others that are not
// linked into one themselves.
begin
  Result := 'select * from fin_uslugi where fin_uslugi_id <> ' + IntToStr(MainId) +
    ' and coalesce(link_id, 0) = 0 order by name';
end.
