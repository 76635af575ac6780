CREATE OR REPLACE TRIGGER MONEY_CONTROL_PAID
BEFORE INSERT OR UPDATE ON MONEY_CONTROL
FOR EACH ROW
BEGIN
  -- The paid sum, the balance and the payment date of a debt record, kept
  -- from the money-document lines that pay it (a continuation counts its
  -- parent's lines too); every write of the record computes them afresh.
  SELECT NVL(SUM(NVL(L.PSUM_IN, 0) - NVL(L.PSUM_OUT, 0)), 0) INTO :NEW.PSUM_OPL
    FROM FIN_MONEY_DOC_CONTRACT L
   WHERE L.MONEY_CONTROL_ID = :NEW.MONEY_CONTROL_ID OR L.MONEY_CONTROL_ID = :NEW.PARENT_ID;
  SELECT MAX(L.DAT) INTO :NEW.DAT_OPL
    FROM FIN_MONEY_DOC_CONTRACT L
   WHERE L.MONEY_CONTROL_ID = :NEW.MONEY_CONTROL_ID;
  :NEW.PSUM_OST := NVL(:NEW.PSUM_ACCOUNT, 0) + :NEW.PSUM_OPL;
END;
