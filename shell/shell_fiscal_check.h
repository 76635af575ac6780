#pragma once
// The start-up check of the fiscal register: a small client of the
// fiscal-register server (TCP, one connection per operation; commands and
// integers as 32-bit big-endian numbers, lines in the Windows-1251 code page
// ending in CR LF) for the link test, the register's identity and its clock,
// and the two database checks of the cash system.
#include "fw_types.h"
#include <QString>

class TDMSession;

class TVeltraSalesRegisterCheck
{
public:
    QString Host;
    int Port = 0;
    // Seconds to connect and to wait for each answer.
    int TimeoutSeconds = 10;

    QString RegisterNum;
    int IdentityValue = 0;
    // Empty when the register is not fiscalised.
    QString RegistrationNum;
    TDateTime FrDateTime = 0;

    // Command 25; raises when the server cannot be reached or answers an error.
    void TestLink();
    // Command 30: register number, an integer, registration number.
    void ReadIdentity();
    // Command 27: day, month, year, hour, minute, second.
    void ReadClock();
    // The scripts "CheckFrSettings" and "CheckDBMode" of the users table with
    // FRNUM = RegisterNum: true when they give exactly 5 rows.
    bool IsScsInitialised(TDMSession *Session) const;
    bool IsFiscalDbMode(TDMSession *Session) const;

    // The text of a status code: the server's error table, "Ошибка
    // фискального регистратора." for a code outside it; then CR LF, "Код
    // ошибки " and the code.
    static QString StatusText(int Code);
};
