// The bank-service rows that may be linked into the row MainId: the others
// that are not linked into one themselves.
begin
  Result := 'select * from bank_service where bank_service_id <> ' + IntToStr(MainId) +
    ' and coalesce(link_id, 0) = 0 order by bank_service_id';
end.
