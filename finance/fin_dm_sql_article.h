#pragma once
// Mapper of the finance articles (fin_article): the tree queries, the lookup
// by code and the article lists; a report query over articles may deliver
// the report fields of its rows.
#include "fin_pd_article.h"
#include "fw_sql_object3.h"

class TSQLArticle : public TSQLObject3, public IDMArticle, public IDMObjectParented
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TSQLArticle(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("fin_article"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("fin_article_id"); }
    void ReadRow(TPDObject *Obj) override;

    void SelectByKod(const QString &Kod) override;
    void SelectNotInBudgetService() override;
    void SelectIncomeByParent(TObjectID ParentID) override;
    void SelectChildren(const QString &Filter, TObjectID ParentID) override;
    void SelectFolders(const QString &Filter) override;
};
