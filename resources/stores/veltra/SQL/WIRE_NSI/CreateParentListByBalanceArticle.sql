// The dimensions of the five analytic positions of the account ArticleId. Bound.
begin
  Result := 'select * from wire_nsi where wire_nsi_id in (' +
    'select an1_id from fin_balance_article where balance_article_id = :ArticleId union ' +
    'select an2_id from fin_balance_article where balance_article_id = :ArticleId union ' +
    'select an3_id from fin_balance_article where balance_article_id = :ArticleId union ' +
    'select an4_id from fin_balance_article where balance_article_id = :ArticleId union ' +
    'select an5_id from fin_balance_article where balance_article_id = :ArticleId) order by name';
end.
