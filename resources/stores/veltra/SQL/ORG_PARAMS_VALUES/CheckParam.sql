// The other organisations holding value FValue of parameter ParamID, when a
// group of organisation OrgId asks that parameter to be unique. The value is
// bound, never written into the SQL.
begin
  Result := 'select v.org_id, o.name as OrgName from org_params_values v join org o on o.org_id = v.org_id ' +
    'where v.org_params_id = ' + IntToStr(ParamID) + ' and v.fvalue = :FValue and v.org_params_values_id <> ' + IntToStr(ParamValueID) +
    ' and v.org_id <> ' + IntToStr(OrgId) +
    ' and exists (select 1 from org_params_and_tree pt join org_tree_ref r on r.tree_id = pt.org_tree_id ' +
    'where pt.fl_uniq = 1 and pt.org_params_id = v.org_params_id and r.org_id = ' + IntToStr(OrgId) + ')';
end.
