// The parameter values of organisation OrgId in the parameters' order.
begin
  Result := 'select v.* from org_params_values v join org_params p on p.org_params_id = v.org_params_id' +
    ' where v.org_id = :OrgId order by p.order_num';
end.
