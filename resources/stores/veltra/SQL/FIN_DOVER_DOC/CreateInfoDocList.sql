// The goods texts of the lines of earlier powers of attorney, each once, in
// alphabetical order; the first column is the text.
begin
  Result := 'select distinct l.name_tmc from fin_dover_line l' +
    ' where l.name_tmc is not null and l.name_tmc <> '''' order by 1';
end.
