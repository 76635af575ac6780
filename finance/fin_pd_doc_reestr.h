#pragma once
// The register of one export of the finance documents of a period, as a rule
// a calendar month. Its business process's export routes carry the period's
// documents out; it has no lines.
#include "flow_pd_doc.h"

class TpdFinDocReestr : public TpdFlowDoc
{
    Q_OBJECT
    Q_PROPERTY(double Num READ Num WRITE SetNum)
    V_DATETIME(Dat)
    V_DATETIME(DatBegin)
    V_DATETIME(DatEnd)
    V_STR(Info)
    Q_PROPERTY(QString Month READ Month)
    Q_PROPERTY(int Year READ Year)
public:
    Q_INVOKABLE explicit TpdFinDocReestr(TFWObject *AOwner = nullptr) : TpdFlowDoc(AOwner) {}

    double Num() const { return m_num; }
    void SetNum(double Value);
    // "Март" for a period that begins in March.
    QString Month() const;
    int Year() const;

    // "№ 5 от 01.04.2024".
    QString GetExportDescription() override;
    // Refused while anything waits in the export queue.
    bool CanOpen() override;
    double GetNumValue() const override { return m_num; }
    QString GetRevision() const override { return TpdFlowDoc::GetRevision() + QStringLiteral(".$Revision:1.0$"); }

private:
    double m_num = 0;
};

class TpdFinDocReestrList : public TPDListT<TpdFinDocReestr>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFinDocReestrList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
};
