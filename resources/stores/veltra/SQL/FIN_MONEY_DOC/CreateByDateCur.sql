// The card-check documents of the business process FlowProcID dated Dat in
// the currency CurID, the oldest first.
begin
  Result := 'select * from fin_money_doc where flow_process_in_id = :FlowProcID' +
    ' and dat = :Dat and currency_id = :CurID order by money_doc_id';
end.
