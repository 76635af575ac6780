// As CreateLikeName, among the organisations of the organisation-tree node TreeID.
begin
  Result := 'select * from org where (upper(name) starting with :aName or upper(kod) = :aName) ' +
    'and org_id in (select org_id from org_tree_ref where tree_id = :TreeID) order by name';
end.
