// The allocation documents numbered by the numerator SequenceID that follow
// the document DocID of the day Dat, up to DatEnd, in their order; exported
// ones keep their numbers.
begin
  Result := 'select d.* from fin_money_doc d join flow_process_in p on p.id = d.flow_process_in_id' +
    ' where p.sequences_id = :SequenceID and coalesce(d.status, 0) <> 4' +
    ' and (d.dat > :Dat or (d.dat = :Dat and d.money_doc_id > :DocID))';
  if DatEnd <> 0 then
    Result := Result + ' and d.dat <= :DatEnd';
  Result := Result + ' order by d.dat, d.money_doc_id';
end.
