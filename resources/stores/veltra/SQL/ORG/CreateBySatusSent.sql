// The organisations to register with the exchange service: those whose record
// state satisfies Filter, a condition on the state's columns whose values the
// caller has quoted.
begin
  Result := 'select * from org where condition_id in (select flow_condition_id from flow_condition where ' +
    Filter + ') order by name';
end.
