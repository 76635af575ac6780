// The start of the last month accrued to the employee EmpID in the
// organisation OrgID up to the month Dat.
begin
  Result := 'select max(s.dat) from fin_salary s where s.employes_id = :EmpID and s.org_id = :OrgID' +
    ' and s.dat <= :Dat';
end.
