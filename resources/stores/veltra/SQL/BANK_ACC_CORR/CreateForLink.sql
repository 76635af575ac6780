// The correspondent accounts that may be linked into the account MainId: the
// others that are not linked into one themselves.
begin
  Result := 'select * from bank_acc_corr where bank_acc_corr_id <> ' + IntToStr(MainId) +
    ' and coalesce(link_id, 0) = 0 order by acc_corr';
end.
