CREATE OR ALTER TRIGGER MONEY_CONTROL_PAID_WHEN_CLOSED FOR MONEY_CONTROL
ACTIVE BEFORE INSERT OR UPDATE POSITION 1
AS
BEGIN
  /* Rent and cost payments settle their invoices while they are closed, as
     they count on the contract: the lines of those not closed leave the
     paid sum the record's first trigger computed. */
  NEW.PSUM_OPL = NEW.PSUM_OPL - COALESCE((SELECT SUM(COALESCE(L.PSUM_IN, 0) - COALESCE(L.PSUM_OUT, 0))
                    FROM FIN_MONEY_DOC_CONTRACT L
                    JOIN FIN_MONEY_DOC D ON D.MONEY_DOC_ID = L.MONEY_DOC_ID
                    JOIN FLOW_PROCESS_IN F ON F.ID = D.FLOW_PROCESS_IN_ID
                   WHERE (L.MONEY_CONTROL_ID = NEW.MONEY_CONTROL_ID OR L.MONEY_CONTROL_ID = NEW.PARENT_ID)
                     AND COALESCE(D.STATUS, 0) NOT IN (2, 3, 4, 6)
                     AND UPPER(F.PD_CLASS) IN ('TPDJKKMONEYDOCACCOUNTRENT', 'TPDJKKMONEYDOCACCOUNTCOST')), 0);
  NEW.PSUM_OST = COALESCE(NEW.PSUM_ACCOUNT, 0) + NEW.PSUM_OPL;
END
