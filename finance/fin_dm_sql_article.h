#pragma once
// Mapper of the finance articles (fin_article): the tree queries, the lookup
// by code and the article lists; a report query over articles may deliver
// the report fields of its rows.
#include "fin_pd_article.h"
#include "fin_dm_sql_tree.h"

class TSQLArticle : public TdmFinTreeBook, public IDMArticle
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TSQLArticle(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("fin_article"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("fin_article_id"); }
    void ReadRow(TPDObject *Obj) override;

    void SelectByKod(const QString &Kod) override { selectLeafByKod(Kod); }
    void SelectNotInBudgetService() override;
    void SelectIncomeByParent(TObjectID ParentID) override;
};
