// The carriers: the organisations of the organisation-tree nodes of the
// airlines kind (code 79). NullFilter 0 asks for no further narrowing.
begin
  Result := 'select * from org where org_id in (select r.org_id from org_tree_ref r ' +
    'join org_tree t on t.id = r.tree_id where t.code = 79) order by name';
end.
