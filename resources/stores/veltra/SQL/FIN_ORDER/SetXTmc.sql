// The stock documents of the order OrderID take its new marker X.
begin
  Result := 'update tmc_doc set x = ' + IntToStr(X) + ' where fin_ent_order_id = :OrderID';
end.
