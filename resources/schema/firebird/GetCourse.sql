CREATE OR ALTER PROCEDURE GETCOURSE (CURRENCY_ID NUMERIC(18,0), DAT DATE)
RETURNS (COURSE DOUBLE PRECISION)
AS
DECLARE VARIABLE LAST_DAY DATE;
BEGIN
  /* The rate of one unit of the currency in national currency on the date:
     the rate of its last rate day on or before the date (of the rate type
     with the lowest code when that day has several), divided by the number
     of units it is given for; 0 when the currency has no rate yet. */
  COURSE = 0;
  SELECT CAST(MAX(K.DAT) AS DATE) FROM CURRENCY_KURS K
    WHERE K.CURRENCY_ID = :CURRENCY_ID AND K.DAT < :DAT + 1
    INTO :LAST_DAY;
  IF (LAST_DAY IS NOT NULL) THEN
    SELECT FIRST 1 CASE WHEN COALESCE(K.KOEF, 0) > 0 THEN CAST(K.KURS AS DOUBLE PRECISION) / K.KOEF
                        ELSE CAST(K.KURS AS DOUBLE PRECISION) END
      FROM CURRENCY_KURS K
      WHERE K.CURRENCY_ID = :CURRENCY_ID AND K.DAT >= :LAST_DAY AND K.DAT < :LAST_DAY + 1
      ORDER BY K.KURS_TYPE_KOD NULLS LAST, K.ID
      INTO :COURSE;
  COURSE = COALESCE(COURSE, 0);
  SUSPEND;
END
