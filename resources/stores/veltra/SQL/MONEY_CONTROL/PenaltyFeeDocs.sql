// One debt record for each penalty document to make on Dat: the first of
// the records "PenaltyFee" charges, for each counterparty, currency and
// contract.
begin
  Result := 'select * from money_control where money_control_id in (' +
    'select min(money_control_id) from money_control where coalesce(fine, 0) > 0' +
    ' and psum_account < 0 and psum_ost < 0' +
    ' and cast(dat_invoice as date) < cast(:Dat as date)' +
    ' and cast(coalesce(fine_dat_end, dat_invoice) as date) < cast(:Dat as date)' +
    ' group by org_id, currency_id, contract_id) order by org_id, currency_id, contract_id';
end.
