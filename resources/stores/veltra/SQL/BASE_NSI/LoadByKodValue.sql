// The entry of one generic book by its code: KodValue is (book name, code),
// letter case aside. Both values are typed by users: they go in as quoted literals.
begin
  Result := 'select * from base_nsi where upper(table_name) = ' + QuotedStr(AnsiUpperCase(VarToStr(KodValue[0]))) +
    ' and upper(kod) = ' + QuotedStr(AnsiUpperCase(VarToStr(KodValue[1]))) + ' order by base_nsi_id';
end.
