#pragma once
// What fiscal registers did with money: one row per operation (a sale, a
// payout, a return, a cancellation, a cash deposit or withdrawal), and the
// cash each register holds per currency section, moved by every operation
// and set to 0 when the register's shift is closed.
#include "fin_pd_fiscal_check.h"

class IDMFiscalRest
{
public:
    virtual ~IDMFiscalRest() = default;
    // Adds the amounts to the rest row in one statement, under the row's lock;
    // false when the row is gone.
    virtual bool AddToRest(TObjectID RestID, double PSumm, double PSummNde) = 0;
};

class TpdFiscalOperations : public TPDObject
{
    Q_OBJECT
    Q_PROPERTY(TPickObject *TypeOper READ TypeOper)
    V_DATETIME(FrDat)
    V_FLOAT(PSumm)
    V_FLOAT(PSummNde)
    V_FLOAT(Course)
    V_STR(CurrencyKod)
    V_STR(RegisterNum)
    V_INT(NumCheck)
    V_ID(FiscalRestID)
    V_ID(ReportID)
    V_LINK_AS(TpdFinCheck, FinCheck, FinCheckId)
    V_INT(TypeOpl)
    V_INT(TypeRec)
    V_STR(Info)
    V_INT(RegCount)
public:
    Q_INVOKABLE explicit TpdFiscalOperations(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}

    enum { toWithoutCheckIn = 11, toWithoutCheckOut = 12 };
    enum { trPrinted = 0, trManual = 1, trWithoutCheck = 2 };
    static const QStringList &TypeOperNames();
    TPickObject *TypeOper();

    // Writes the operation made by a register: stamped now, its amounts added
    // to the rest of its register and currency, pointing to that rest; saved.
    // An operation without a receipt takes its kind from the amount's sign and
    // keeps its receipt number negated.
    void Record();

private:
    TPickObject *m_typeOper = nullptr;
};

class TpdFiscalOperationsList : public TPDListT<TpdFiscalOperations>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFiscalOperationsList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
    // The operations of a check.
    static TpdFiscalOperationsList *CreateByFinCheckID(TFWObject *AOwner, TObjectID FinCheckID);
};

class TpdFiscalRest : public TPDObject
{
    Q_OBJECT
    V_DATETIME(FrDat)
    V_DATETIME(FiscalDat)
    V_FLOAT(PSumm)
    V_FLOAT(PSummNde)
    V_INT(Section)
    V_STR(CurrencyKod)
    V_STR(RegisterNum)
    V_ID(ScsReportID)
    V_INT(RegCount)
    V_FLOAT(IncAmount1)
    V_FLOAT(IncAmount2)
public:
    Q_INVOKABLE explicit TpdFiscalRest(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}
    // The rest of a register in a currency (the first row); an empty rest without one.
    static TpdFiscalRest *CreateByRegisterNumCur(TFWObject *AOwner, const QString &RegisterNum, const QString &Cur);
};

class TpdFiscalRestList : public TPDListT<TpdFiscalRest>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFiscalRestList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
    // The rests of a register that its shift closing resets.
    static TpdFiscalRestList *CreateByZReport(TFWObject *AOwner, const QString &RegisterNum);
};

// The register's shift is closed: each of its rests is set to 0, stamped with
// the closing time and the cash-system report.
void CloseFiscalShift(TDMSession *Session, const QString &RegisterNum, TDateTime Closed, TObjectID ScsReportID);

// The document a receipt paid learns the receipt's number. Only the tables of
// documents a register can be paid for are accepted.
void UpdatePayedDoc(TDMSession *Session, const QString &TableName, TObjectID DocID, int NumCheck);
