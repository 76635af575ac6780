// As RecalcFinMoneyNum, for the documents of one currency and cashier, which
// have numbers of their own.
begin
  Result := 'select d.* from fin_money_doc d join flow_process_in p on p.id = d.flow_process_in_id' +
    ' where p.sequences_id = :SequenceID and coalesce(d.status, 0) <> 4' +
    ' and d.currency_id = :CurrencyID and d.mol_tgt_id = :MolID' +
    ' and (d.dat > :Dat or (d.dat = :Dat and d.money_doc_id > :DocID))';
  if DatEnd <> 0 then
    Result := Result + ' and d.dat <= :DatEnd';
  Result := Result + ' order by d.dat, d.money_doc_id';
end.
