// The payments of the debt records of the reconciliation act DocID, keyed
// by the record (LINEID): the money document's number, date and remark and
// the amount it paid. Every value is bound.
begin
  Result := 'select l.money_control_id lineid, cast(cast(d.num as bigint) as varchar(30)) lineinfo1,' +
    ' cast(cast(coalesce(d.dat_wire, d.dat) as date) as varchar(10)) lineinfo2, d.rem lineinfo3,' +
    ' coalesce(l.psum_in, 0) + coalesce(l.psum_out, 0) linepsum' +
    ' from fin_money_doc_contract l join fin_money_doc d on d.money_doc_id = l.money_doc_id' +
    ' where l.money_control_id in (select a.money_control_id from act_sverki_line a' +
    ' where a.act_sverki_doc_id = :DocID and a.money_control_id is not null)' +
    ' order by l.money_control_id, d.dat, l.money_doc_contract_id';
end.
