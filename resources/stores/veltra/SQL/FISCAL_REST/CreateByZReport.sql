// Every rest of the register RegisterNum: a shift closing resets them all.
begin
  Result := 'select * from fiscal_rest where register_num = :RegisterNum order by section, fiscal_rest_id';
end.
