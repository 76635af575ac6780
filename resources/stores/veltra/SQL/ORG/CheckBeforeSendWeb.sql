// What keeps organisation DocID from being registered with the exchange
// service, one text a row: the service needs a name and a code.
begin
  Result := 'select ''Не заполнено название'' from org where org_id = ' + IntToStr(DocID) +
    ' and (name is null or name = '''')' +
    ' union all select ''Не заполнен код'' from org where org_id = ' + IntToStr(DocID) +
    ' and (kod is null or kod = '''')';
end.
