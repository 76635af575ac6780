// The loose lines (made from another document, in no statement yet) in the
// currency CurrencyId, dated on or before Dat, of the bank account BankAcc
// when it is not 0; BalanceArticle is the statement's balance account, which
// lines without one of their own accept too. Every value is bound.
begin
  Result := 'select * from fin_money_bank_line where coalesce(parent_id, 0) <> 0' +
    ' and coalesce(fin_money_bank_doc_id, 0) = 0 and currency_id = :CurrencyId' +
    ' and cast(doc_dat as date) <= cast(:Dat as date)';
  if BankAcc <> 0 then
    Result := Result + ' and bank_acc_id = :BankAcc';
  if BalanceArticle <> 0 then
    Result := Result + ' and coalesce(fin_balance_account_id, 0) in (0, :BalanceArticle)';
  Result := Result + ' order by fin_money_bank_line_id';
end.
