// The discount types of the kind lType that the turnover PSumm (a decimal
// text) reaches, the one of the largest amount first.
begin
  Result := 'select * from fin_discount_type where discount_type = ' + IntToStr(lType) +
    ' and coalesce(psum, 0) <= cast(:PSumm as numeric(18,6))' +
    ' order by psum desc, fin_discount_type_id';
end.
