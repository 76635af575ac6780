#pragma once
// Currency documents whose net sum, VAT and sum with VAT are the totals of
// their lines, also in national currency, and lines with a sum object
// (quantity, price, net sum, VAT rate, VAT and sum with VAT; VAT on top of
// the net sum). A line's sum object reads the currency and the course of the
// document at every calculation, and follows a new course of the document.
#include "flow_pd_doc_cur.h"
#include "sprstd_sum_object.h"

class TpdFlowLineSum : public TpdFlowLineCur
{
    Q_OBJECT
    Q_PROPERTY(TSumObject *Sum READ Sum)
public:
    Q_INVOKABLE explicit TpdFlowLineSum(TFWObject *AOwner = nullptr) : TpdFlowLineCur(AOwner) {}

    // Made on first use, owned by the line.
    virtual TSumObject *Sum();
    void DocCourseChanged() override;

protected:
    TSumObject *m_sum = nullptr;
};

class TpdFlowLineSumNDE : public TpdFlowLineSum
{
    Q_OBJECT
    Q_PROPERTY(TSumObjectWithNde *Sum READ Sum)
public:
    Q_INVOKABLE explicit TpdFlowLineSumNDE(TFWObject *AOwner = nullptr) : TpdFlowLineSum(AOwner) {}

    // With the amounts in national currency too.
    TSumObjectWithNde *Sum() override;
};

class TpdFlowDocSum : public TpdFlowDocCur
{
    Q_OBJECT
    V_FLOAT(PSum)
    V_FLOAT(PSumNds)
    V_FLOAT(PSumWithNds)
public:
    Q_INVOKABLE explicit TpdFlowDocSum(TFWObject *AOwner = nullptr) : TpdFlowDocCur(AOwner) {}

    // The totals of the lines (those waiting for deletion left out); the
    // lines must be TpdFlowLineSum.
    void CalcSums() override;

protected:
    TpdFlowLineSum *sumLine(int Index);
};

class TpdFlowDocSumList : public TPDListT<TpdFlowDocSum>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFlowDocSumList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};

class TpdFlowDocSumNde : public TpdFlowDocSum
{
    Q_OBJECT
    V_FLOAT(PSumNde)
    V_FLOAT(PSumNdsNde)
    V_FLOAT(PSumWithNdsNde)
public:
    Q_INVOKABLE explicit TpdFlowDocSumNde(TFWObject *AOwner = nullptr) : TpdFlowDocSum(AOwner) {}

    // With the national totals; the lines must be TpdFlowLineSumNDE.
    void CalcSums() override;
};

class TpdFlowDocSumNdeList : public TPDListT<TpdFlowDocSumNde>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFlowDocSumNdeList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};
