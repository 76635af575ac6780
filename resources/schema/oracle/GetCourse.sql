CREATE OR REPLACE FUNCTION GETCOURSE (P_CURRENCY_ID IN NUMBER, P_DAT IN DATE) RETURN NUMBER
IS
  -- The rate of one unit of the currency in national currency on the date:
  -- the rate of its last rate day on or before the date (of the rate type
  -- with the lowest code when that day has several), divided by the number
  -- of units it is given for; 0 when the currency has no rate yet.
  V_COURSE NUMBER := 0;
BEGIN
  SELECT COURSE INTO V_COURSE FROM (
    SELECT CASE WHEN NVL(K.KOEF, 0) > 0 THEN K.KURS / K.KOEF ELSE K.KURS END COURSE
      FROM CURRENCY_KURS K
      WHERE K.CURRENCY_ID = P_CURRENCY_ID
        AND TRUNC(K.DAT) = (SELECT TRUNC(MAX(M.DAT)) FROM CURRENCY_KURS M
                            WHERE M.CURRENCY_ID = P_CURRENCY_ID AND M.DAT < TRUNC(P_DAT) + 1)
      ORDER BY K.KURS_TYPE_KOD NULLS LAST, K.ID)
    WHERE ROWNUM = 1;
  RETURN NVL(V_COURSE, 0);
EXCEPTION
  WHEN NO_DATA_FOUND THEN
    RETURN 0;
END;
