// The numerators to renew on the day Dat: those with a period kind whose
// period has ended before that day, or that have no end yet.
begin
  Result := 'select * from sequences where ftype > 0 and (dat_end is null or dat_end < ''' +
    DateToStrSession(Dat) + ''') order by name';
end.
