// The values of organisation OrgID (every organisation when 0) of parameter
// OrgParamID (every parameter when 0), by organisation and parameter order.
begin
  Result := 'select v.* from org_params_values v join org_params p on p.org_params_id = v.org_params_id where 1 = 1';
  if OrgID <> 0 then
    Result := Result + ' and v.org_id = :OrgID';
  if OrgParamID <> 0 then
    Result := Result + ' and v.org_params_id = :OrgParamID';
  Result := Result + ' order by v.org_id, p.order_num';
end.
