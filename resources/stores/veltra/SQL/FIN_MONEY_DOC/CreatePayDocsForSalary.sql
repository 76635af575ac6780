// The payments made against the salary accrual DocID (employee MolID,
// organisation OrgID, period DatBeg..DatEnd): the money documents that name
// it as the paid document, and the money documents whose lines pay its debt
// record. Empty when nothing was paid.
begin
  Result := 'select m.money_doc_id from fin_money_doc m where m.doc_id_pay = ' + IntToStr(DocID) +
    ' union select l.money_doc_id from fin_money_doc_contract l' +
    ' join money_control c on c.money_control_id = l.money_control_id' +
    ' where c.id_account = ' + IntToStr(DocID) + ' and upper(c.table_name) = ''FIN_SALARY''' +
    ' and (coalesce(l.psum_in, 0) <> 0 or coalesce(l.psum_out, 0) <> 0)';
end.
