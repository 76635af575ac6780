CREATE OR ALTER TRIGGER MONEY_CONTROL_PAID FOR MONEY_CONTROL
ACTIVE BEFORE INSERT OR UPDATE POSITION 0
AS
BEGIN
  /* The paid sum, the balance and the payment date of a debt record, kept
     from the money-document lines that pay it: a line counts as
     psum_in - psum_out, and a record that continues another counts the
     parent's lines too. Every write of the record computes them afresh. */
  NEW.PSUM_OPL = COALESCE((SELECT SUM(COALESCE(L.PSUM_IN, 0) - COALESCE(L.PSUM_OUT, 0))
                             FROM FIN_MONEY_DOC_CONTRACT L
                            WHERE L.MONEY_CONTROL_ID = NEW.MONEY_CONTROL_ID
                               OR L.MONEY_CONTROL_ID = NEW.PARENT_ID), 0);
  NEW.DAT_OPL = (SELECT MAX(L.DAT) FROM FIN_MONEY_DOC_CONTRACT L
                  WHERE L.MONEY_CONTROL_ID = NEW.MONEY_CONTROL_ID);
  NEW.PSUM_OST = COALESCE(NEW.PSUM_ACCOUNT, 0) + NEW.PSUM_OPL;
END
