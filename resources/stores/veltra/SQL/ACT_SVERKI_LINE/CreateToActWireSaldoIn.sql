// The ledger postings of a reconciliation act's counterparty, in the columns
// the act reads: posting, date, number, currency, rate, amount, text. This
// database keeps no ledger postings, so there are none.
begin
  Result := 'select cast(null as numeric(18,0)) wire_id, cast(null as timestamp) dat, cast(null as varchar(250)) num,' +
    ' cast(null as numeric(18,0)) currency_id, cast(null as numeric(18,6)) course, cast(null as numeric(18,6)) psum,' +
    ' cast(null as varchar(500)) info from rdb$database where 1 = 0';
end.
