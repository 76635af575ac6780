// The stock documents made for the order OrderID that are no longer in
// work: they were posted under the order's marker, so it may not change.
begin
  Result := 'select tmc_doc_id from tmc_doc where fin_ent_order_id = :OrderID and coalesce(status, 1) <> 1';
end.
