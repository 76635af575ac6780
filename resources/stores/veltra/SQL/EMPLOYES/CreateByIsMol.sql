// The materially responsible employees of the kind IsMol (2 cash, 3 goods);
// those fully responsible (1) answer for every kind.
begin
  Result := 'select e.* from employes e left join people p on p.id = e.people_id ' +
    'where e.is_mol = 1 or e.is_mol = :IsMol order by p.name';
end.
