#pragma once
// Mapper of the works and services book (fin_Raboty).
#include "fin_pd_raboty.h"
#include "fw_sql_object3.h"

class TSQLRaboty : public TSQLObject3, public IDMRaboty, public IDMObjectParented
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TSQLRaboty(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("fin_Raboty"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("fin_Raboty_id"); }

    void SelectByKod(const QString &Kod) override;
    void SelectChildren(const QString &Filter, TObjectID ParentID) override;
    void SelectFolders(const QString &Filter) override;
};
