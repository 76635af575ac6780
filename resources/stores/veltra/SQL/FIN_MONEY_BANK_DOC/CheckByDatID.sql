// The other statements (identifier not ID) of the bank account BankAccID and
// the balance account BalArtId on the date Dat. Every value is bound; an
// identifier of 0 arrives as NULL.
begin
  Result := 'select * from fin_money_bank_doc where bank_acc_id = :BankAccID' +
    ' and coalesce(balance_article_id, 0) = coalesce(:BalArtId, 0)' +
    ' and cast(dat as date) = cast(:Dat as date) and fin_money_bank_doc_id <> coalesce(:ID, 0)';
end.
