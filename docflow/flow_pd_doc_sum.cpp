/*
 * Gives lines their sum objects and adds these up into document totals. A sum object receives
 * callbacks instead of values, so currency and course come from the line, and through it from the
 * document. CalcSums goes over the lines, reading them first if needed, and creates sum objects
 * not yet made.
 */
#include "flow_pd_doc_sum.h"
#include "fw_functions.h"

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
    // Without a sum object there is nothing to refresh: one made later asks for the course itself.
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
    // The cast relies on m_sum being filled only by this override; a subclass must put a
    // TSumObjectWithNde there too.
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

// The totals are added up first and stored once: sums that come out as they
// were leave the document unchanged.
void TpdFlowDocSum::CalcSums()
{
    double sum = 0, nds = 0, withNds = 0;
    for (int i = 0; i < Lines()->Count(); ++i) {
        TSumObject *s = sumLine(i)->Sum();
        // Rounding at each step keeps binary residue out of the total: 0.1 + 0.2 is stored as 0.3,
        // not 0.30000000000000004.
        sum = fwRoundTo(6, sum + s->PSum());
        nds = fwRoundTo(6, nds + s->PSumNds());
        withNds = fwRoundTo(6, withNds + s->GetPSumWithNds());
    }
    SetPSum(sum);
    SetPSumNds(nds);
    SetPSumWithNds(withNds);
}

void TpdFlowDocSumNde::CalcSums()
{
    TpdFlowDocSum::CalcSums();
    double sum = 0, nds = 0, withNds = 0;
    for (int i = 0; i < Lines()->Count(); ++i) {
        auto *s = qobject_cast<TSumObjectWithNde *>(sumLine(i)->Sum());
        if (!s)
            throw EVeltraError(QString::fromLatin1(metaObject()->className()) +
                               QStringLiteral(".CalcSums: the lines are no TpdFlowLineSumNDE"));
        sum = fwRoundTo(6, sum + s->PSumNde());
        nds = fwRoundTo(6, nds + s->PSumNdsNde());
        withNds = fwRoundTo(6, withNds + s->GetPSumWithNdsNde());
    }
    SetPSumNde(sum);
    SetPSumNdsNde(nds);
    SetPSumWithNdsNde(withNds);
}
