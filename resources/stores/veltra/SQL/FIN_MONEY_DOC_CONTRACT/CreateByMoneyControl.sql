// The other lines (not ID) that pay the debt record MoneyControlId.
begin
  Result := 'select * from fin_money_doc_contract where money_control_id = ' + IntToStr(MoneyControlId) +
    ' and money_doc_contract_id <> ' + IntToStr(ID);
end.
