// Completes a successful run of the scheduler job ProcID: its row takes the
// moment of the run (DateDone) and the version text UpdateVersion. A site
// that writes back a version of its own puts its statement here.
begin
  Result := 'update veltra_update set date_done = ' + DateTimeToStrSession(DateDone) +
    ', update_version = ' + QuotedStr(UpdateVersion) +
    ' where veltra_update_id = ' + IntToStr(ProcID);
end.
