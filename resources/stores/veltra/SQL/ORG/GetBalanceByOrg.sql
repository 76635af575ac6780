// The balance of the organisation OrgID per currency, by the finance
// documents and by the ledger: what its debt records raised (a debt of the
// organisation is negative) plus what its money documents paid in less what
// they paid out, in the contract's currency and in the national one. This
// database keeps no ledger postings, so the ledger side (and with it the
// account BalArtID) is empty. The value is bound once.
begin
  Result := 'select o.name org_name, c.kod cur_kod_fin, sum(x.psum) psum_fin, sum(x.psum_nde) psum_nde_fin,' +
    ' cast(null as varchar(3)) cur_kod_wire, cast(null as varchar(1)) type_dk,' +
    ' cast(0 as double precision) psum_wire, cast(0 as double precision) psum_nde_wire' +
    ' from (select cast(:OrgID as numeric(18,0)) org_id from rdb$database) p' +
    ' join (select m.org_id, m.currency_id, cast(m.psum_account as double precision) psum,' +
    '   cast(m.psum_account as double precision) * coalesce(nullif(m.course, 0), 1) psum_nde' +
    '   from money_control m where coalesce(m.psum_account, 0) <> 0' +
    ' union all' +
    ' select d.org_id, l.currency_id,' +
    '   iif(coalesce(l.psum_in, 0) <> 0, abs(coalesce(l.psum_cur, 0)), -abs(coalesce(l.psum_cur, 0))),' +
    '   iif(coalesce(l.psum_in, 0) <> 0, abs(coalesce(l.psum_nde, 0)), -abs(coalesce(l.psum_nde, 0)))' +
    '   from fin_money_doc_contract l join fin_money_doc d on d.money_doc_id = l.money_doc_id' +
    '   where coalesce(l.psum_in, 0) <> 0 or coalesce(l.psum_out, 0) <> 0) x on x.org_id = p.org_id' +
    ' join org o on o.org_id = x.org_id left join currency c on c.currency_id = x.currency_id' +
    ' group by o.name, c.kod order by c.kod';
end.
