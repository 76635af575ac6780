/*
 * Declares the estimate mapper, whose key column is smetal_id although the table is fin_smeta.
 */
#pragma once
// Mapper of the expense estimates (fin_smeta).
#include "fin_pd_smeta.h"
#include "fw_sql_object3.h"

class TdmFinSmeta : public TSQLObject3, public IdmFinSmeta
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFinSmeta(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("fin_smeta"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("smetal_id"); }

    void OpenByYear(int Year) override;
    void OpenByYearAndArticle(int Year, TObjectID ArticleID) override;
    // True if an estimate other than OwnID has the same year, article and currency.
    bool ExistsOther(int Year, TObjectID ArticleID, TObjectID CurrencyID, TObjectID OwnID) override;
    void OpenByYearArticles(int Year, const QList<TObjectID> &ArticleIDs, const QString &Tail) override;
    // Returns 0 when the table holds no estimates.
    int MaxYear() override;
};
