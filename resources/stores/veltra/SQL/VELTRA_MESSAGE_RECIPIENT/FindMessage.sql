// The messages the user UserID has not read yet, oldest first: the recipient
// row's identifier with the message's text, subject, date and kind.
begin
  Result := 'select r.veltra_message_recipient_id ID, m.content, m.info, m.dat, m.gtype' +
    ' from veltra_message_recipient r join veltra_message m on m.veltra_message_id = r.veltra_message_id' +
    ' where r.user_recipient_id = ' + IntToStr(UserID) + ' and r.dat is null order by m.dat, r.veltra_message_recipient_id';
end.
