// The payment types whose short name or name begins with the upper-cased
// text aName, by short name. Bound.
begin
  Result := 'select * from scs_type_pay where upper(short_name) like :aName || ''%''' +
    ' or upper(name) like :aName || ''%'' order by short_name';
end.
