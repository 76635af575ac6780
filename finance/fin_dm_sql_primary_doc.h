/*
 * Ties three related tables to their classes: a line refers to its document and to an entry in the
 * line-type book. The document class adds no selections, while the other two offer theirs through
 * interfaces. The book builds on the tree mapper because its entries can have parents.
 */
#pragma once
// Mappers of the primary documents (fin_primary_doc), their lines
// (fin_primary_doc_detail) and the line-type book (fin_primary_doc_article).
#include "fin_dm_sql_tree.h"
#include "fin_pd_primary_doc.h"
#include "flow_dm_sql_doc.h"

class TdmPrimaryDoc : public TSQLpdFlowDoc3
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmPrimaryDoc(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("fin_primary_doc"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("primary_doc_id"); }
};

class TdmPrimaryDocDetail : public TSQLObject3, public IDMPrimaryDocDetail
{
    Q_OBJECT
public:
    // FormulaOrg is optional; when given, it is compared with the contract's formula_org, not with
    // a field of the line.
    void OpenForReport(TDateTime DatTo, const QString &FormulaOrg) override;
    Q_INVOKABLE explicit TdmPrimaryDocDetail(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("fin_primary_doc_detail"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("primary_doc_detail_id"); }
};

class TdmPrimaryDocArticle : public TdmFinTreeBook, public IDMPrimaryDocArticle
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmPrimaryDocArticle(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("fin_primary_doc_article"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("primary_doc_article_id"); }
    // Both searches open a result set, so the caller must be ready for no rows.
    void SelectByKod(double Kod) override;
    void SelectByShortName(const QString &Name) override;
};
