#include "flow_pd_doc_sum.h"

// ---- lines

TSumObject *TpdFlowLineSum::Sum()
{
    if (!m_sum) {
        m_sum = new TSumObject(this, nullptr, 0, false);
        m_sum->SetSource({[this] { return GetCurrency(); }, {}, [this] { return GetCourse(); }});
    }
    return m_sum;
}

void TpdFlowLineSum::DocCourseChanged()
{
    if (m_sum)
        m_sum->RateChanged();
}

TSumObjectWithNde *TpdFlowLineSumNDE::Sum()
{
    if (!m_sum) {
        auto *sum = new TSumObjectWithNde(this, nullptr, nullptr, 0, false);
        sum->SetSource({[this] { return GetCurrency(); }, [this] { return GetWorkCurrency(); },
                        [this] { return GetCourse(); }});
        m_sum = sum;
    }
    return static_cast<TSumObjectWithNde *>(m_sum);
}

// ---- documents

TpdFlowLineSum *TpdFlowDocSum::sumLine(int Index)
{
    auto *line = qobject_cast<TpdFlowLineSum *>(Lines()->Items(Index));
    if (!line)
        throw EVeltraError(QString::fromLatin1(metaObject()->className()) +
                           QStringLiteral(".CalcSums: the lines are no TpdFlowLineSum"));
    return line;
}

void TpdFlowDocSum::CalcSums()
{
    SetPSum(0);
    SetPSumNds(0);
    SetPSumWithNds(0);
    for (int i = 0; i < Lines()->Count(); ++i) {
        TSumObject *sum = sumLine(i)->Sum();
        SetPSum(PSum() + sum->PSum());
        SetPSumNds(PSumNds() + sum->PSumNds());
        SetPSumWithNds(PSumWithNds() + sum->GetPSumWithNds());
    }
}

void TpdFlowDocSumNde::CalcSums()
{
    TpdFlowDocSum::CalcSums();
    SetPSumNde(0);
    SetPSumNdsNde(0);
    SetPSumWithNdsNde(0);
    for (int i = 0; i < Lines()->Count(); ++i) {
        auto *sum = qobject_cast<TSumObjectWithNde *>(sumLine(i)->Sum());
        if (!sum)
            throw EVeltraError(QString::fromLatin1(metaObject()->className()) +
                               QStringLiteral(".CalcSums: the lines are no TpdFlowLineSumNDE"));
        SetPSumNde(PSumNde() + sum->PSumNde());
        SetPSumNdsNde(PSumNdsNde() + sum->PSumNdsNde());
        SetPSumWithNdsNde(PSumWithNdsNde() + sum->GetPSumWithNdsNde());
    }
}
