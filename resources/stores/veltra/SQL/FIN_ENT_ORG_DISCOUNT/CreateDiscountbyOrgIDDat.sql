// The discounts of the client OrgID that are switched on and were granted
// by Dat, the latest first. Every value is bound.
begin
  Result := 'select * from fin_ent_org_discount where org_id = :OrgID and coalesce(is_active, 0) <> 0' +
    ' and (dat_beg is null or cast(dat_beg as date) <= cast(:Dat as date))' +
    ' order by fin_ent_org_discount_id desc';
end.
