// The postings formed from the document DocInId in its business process
// FlowProcID, in date order. Every value is bound.
begin
  Result := 'select * from wire where doc_in_id = :DocInId and flow_process_in_id = :FlowProcID order by dat, wire_id';
end.
