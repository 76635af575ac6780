// The reasons not to send the statement DocID, one a row: it is still in
// work, or it has no lines. Every value is bound.
begin
  Result := 'select r.reason from fin_money_bank_doc d join (select 1 k, ''Выписка не закрыта'' reason ' +
    'from rdb$database union all select 2, ''В выписке нет линий'' from rdb$database) r on ' +
    '(r.k = 1 and d.status = 1) or (r.k = 2 and not exists (select 1 from fin_money_bank_line l ' +
    'where l.fin_money_bank_doc_id = d.fin_money_bank_doc_id)) where d.fin_money_bank_doc_id = :DocID order by r.k';
end.
