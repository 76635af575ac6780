// The bank-cash service rows of the account whose number starts with BankAcc
// in the currency CurrencyID. The number is compared in upper case without
// blanks, and also by its digits alone, as the text files of some banks give
// it. Every value is bound.
begin
  Result := 'select s.* from bank_service s join org_bank_acc a on a.bank_acc_id = s.bank_acc_id ' +
    'where (replace(upper(a.bank_acc), '' '', '''') starting with :BankAcc or ' +
    'replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(upper(a.bank_acc), '' '', ''''), ''/'', ''''), ''-'', ''''), ''A'', ''''), ''B'', ''''), ''C'', ''''), ''D'', ''''), ''E'', ''''), ''F'', ''''), ''G'', ''''), ''H'', ''''), ''I'', ''''), ''J'', ''''), ''K'', ''''), ''L'', ''''), ''M'', ''''), ''N'', ''''), ''O'', ''''), ''P'', ''''), ''Q'', ''''), ''R'', ''''), ''S'', ''''), ''T'', ''''), ''U'', ''''), ''V'', ''''), ''W'', ''''), ''X'', ''''), ''Y'', ''''), ''Z'', '''')' +
    ' starting with :BankAcc) and s.currency_id = :CurrencyID order by s.bank_service_id';
end.
