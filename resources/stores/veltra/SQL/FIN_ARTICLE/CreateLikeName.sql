// The articles (never folders) whose name or short name begins with the
// upper-cased text aName, of the sign aSign when it is not 0, by code. The
// values are bound, never written into the SQL.
begin
  Result := 'select * from fin_article where type_zap = 0' +
    ' and (upper(name) like :aName || ''%'' or upper(short_name) like :aName || ''%'')';
  if aSign <> 0 then
    Result := Result + ' and znak = :aSign';
  Result := Result + ' order by kod';
end.
