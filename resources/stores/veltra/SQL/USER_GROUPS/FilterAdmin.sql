// The condition of the users list for anyone but an administrator: neither
// the members of ADMINISTRATORS (-2) nor the deleted records.
begin
  Result := ' and coalesce(status, 0) <> 1 and group_id not in (select member_id from user_group_members where group_id = -2)';
end.
