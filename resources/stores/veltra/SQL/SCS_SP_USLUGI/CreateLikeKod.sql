// The services whose code begins with the upper-cased text aKod. Bound.
begin
  Result := 'select * from scs_sp_uslugi where upper(kod) like :aKod || ''%'' order by kod';
end.
