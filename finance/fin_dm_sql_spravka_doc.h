/*
 * Declares the certificate and line mappers, which supply table and key names to their document
 * and line bases.
 */
#pragma once
// Mappers of the accounting certificates (fin_spravka_doc) and their lines (fin_spravka_line).
#include "fin_pd_spravka_doc.h"
#include "flow_dm_sql_doc.h"

class TdmFinSpravkaDoc : public TdmFlowDocDatNum3
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFinSpravkaDoc(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("fin_spravka_doc"); }
    // The key lacks the table's fin_ prefix; the line mapper passes this same name as its link to
    // the document.
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("spravka_doc_id"); }
};

class TdmFinSpravkaLine : public TdmFlowLineCur3
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFinSpravkaLine(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("fin_spravka_line"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("spravka_line_id"); }
};
