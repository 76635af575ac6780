#pragma once
// A small scheme that uses every kind of thing the stream carries.
#include "flow_chart.h"

// Objects A(20,20) and B(20,200) joined A->B, a return B->A with a bend,
// a connection from A to nowhere, a free-standing C, and A union of B and C.
inline void fillSampleChart(TFlowChart &chart)
{
    chart.SetColor(QColor(250, 250, 240));
    TFlowChartObject *a = chart.CreateObject(QRect(20, 20, 120, 60), fcsRectangle);
    a->SetText(QStringLiteral("Бизнес операция\r\n\r\nПриход; «товара»"));
    a->SetCustomData(QStringLiteral(";15;3;;;;;;;;;"));
    a->SetShapeColor(QColor(0, 0, 128));
    a->SetBkColor(QColor(255, 255, 0, 200));
    a->SetShapeWidth(2);
    a->SetTag(7);
    TFlowChartObject *b = chart.CreateObject(QRect(20, 200, 120, 60), fcsHexagon);
    b->SetText(QStringLiteral("B"));
    b->SetHorzTextPos(0);
    b->SetVertTextPos(2);
    b->SetTransparent(true);
    b->SetImageIndex(2);
    QFont f(QStringLiteral("DejaVu Sans"), 11);
    f.setBold(true);
    b->SetFont(f);
    TFlowChartObject *c = chart.CreateObject(QRect(300, 100, 80, 80), fcsDiamond);
    c->SetCustomData(QString(QChar(0xD800)) + QString::fromUtf16(u"\t\n\0x", 4)); // a lone surrogate and a NUL survive too
    TFlowChartConnection *ab = chart.CreateConnection(a, b, 14, 6);
    ab->SetText(QStringLiteral("дальше"));
    ab->SetArrowSource({fcaEllipse, 10, 10, Qt::red});
    ab->SetArrowDest({fcaArrow, 12, 8, Qt::blue});
    TFlowChartConnection *ba = chart.CreateConnection(b, a, 6, 10);
    ba->AddPoint(QPoint(200, 150));
    ba->SetStyle(fclRectV);
    ba->SetColor(Qt::darkGreen);
    TFlowChartConnection *loose = chart.CreateConnection(a, nullptr, 10, 0);
    loose->AddPoint(QPoint(260, 40));
    loose->SetTag(-3);
    a->AddToUnion(b);
    a->AddToUnion(c);
}
