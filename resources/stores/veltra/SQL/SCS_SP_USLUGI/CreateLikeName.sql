// The services whose name begins with the upper-cased text aName. Bound.
begin
  Result := 'select * from scs_sp_uslugi where upper(name) like :aName || ''%'' order by name';
end.
