// At least one row when parameter OrgParamId must be filled for organisation
// OrgId: a group of the organisation asks for it as required.
begin
  Result := 'select pt.org_params_and_tree_id from org_params_and_tree pt join org_tree_ref r on r.tree_id = pt.org_tree_id ' +
    'where pt.fl_ob = 1 and pt.org_params_id = ' + IntToStr(OrgParamId) + ' and r.org_id = ' + IntToStr(OrgId);
end.
