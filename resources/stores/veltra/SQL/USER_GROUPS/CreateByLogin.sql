// The users who may log in: active users, neither deleted nor blocked.
begin
  Result := 'select * from user_groups where ftype = ''0'' and coalesce(status, 0) = 0 order by name';
end.
