// The turnover of the client OrgID: the amount with VAT of its accounts
// documents that are not in work, dated within DatBeg .. DatEnd (a bound of
// 0 is open), in one row.
begin
  Result := 'select coalesce(sum(psum_s_nds), 0) as PsumSNds from fin_ent_accounts_doc' +
    ' where org_id = :OrgID and coalesce(status, 1) <> 1';
  if DatBeg <> 0 then
    Result := Result + ' and dat >= :DatBeg';
  if DatEnd <> 0 then
    Result := Result + ' and dat <= :DatEnd';
end.
