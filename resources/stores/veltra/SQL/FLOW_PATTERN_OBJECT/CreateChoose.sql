// The pattern objects that may follow the object ObjectID in the pattern
// PatternID: the targets of the links leaving it.
begin
  Result := 'select * from flow_pattern_object where flow_pattern_object_id in' +
    ' (select flow_object_out_id from flow_link where flow_pattern_id = ' + IntToStr(PatternID) +
    ' and flow_object_in_id = ' + IntToStr(ObjectID) + ') order by flow_pattern_object_id';
end.
