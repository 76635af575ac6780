// The currency of the digital code DIGKOD.
begin
  Result := 'select * from currency where kod_digital = :DIGKOD';
end.
