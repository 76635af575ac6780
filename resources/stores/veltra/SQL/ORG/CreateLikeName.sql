// The organisations whose name begins with the typed text aName (upper case)
// or whose code is that text. The text is bound, never written into the SQL.
begin
  Result := 'select * from org where upper(name) starting with :aName or upper(kod) = :aName order by name';
end.
