/*
 * Declares three mappers that differ mainly in the table and key they report. The base classes ask
 * for these names through virtual calls, so the shared flow code can work on any of the three
 * tables.
 */
#pragma once
// Mappers of the powers of attorney (fin_dover_doc), their lines
// (fin_dover_line) and the business trips (fin_komandirovka_doc).
#include "fin_pd_dover_doc.h"
#include "flow_dm_sql_doc.h"

class TdmFinDoverDoc : public TdmFlowDocDatNum3
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFinDoverDoc(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("fin_dover_doc"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("fin_dover_doc_id"); }
};

// Has its own key, fin_dover_line_id; the link to the document is a separate column passed to the
// base in the constructor.
class TdmFinDoverLine : public TdmFlowLineDatNum3
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFinDoverLine(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("fin_dover_line"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("fin_dover_line_id"); }
};

// Stands alone: no line mapper is declared for it here.
class TdmFinKomandirovkaDoc : public TdmFlowDocDatNum3
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFinKomandirovkaDoc(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("fin_komandirovka_doc"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("fin_komandirovka_doc_id"); }
};
