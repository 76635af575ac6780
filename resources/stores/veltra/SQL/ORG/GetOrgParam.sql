// The value of the parameter coded ParamNameEng (any letter case) of the
// organisation OrgID; closed parameters have none. Both values are bound.
begin
  Result := 'select v.fvalue from org_params_values v join org_params p on p.org_params_id = v.org_params_id ' +
    'where v.org_id = :OrgID and upper(p.kod) = upper(:ParamNameEng) and coalesce(p.fl_close, 0) <> 1';
end.
