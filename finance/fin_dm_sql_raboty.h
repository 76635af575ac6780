/*
 * Binds the fin_Raboty table and its key to the shared tree-book queries; a lookup by code goes to
 * the base's selectLeafByKod, which passes over folders.
 */
#pragma once
// Mapper of the works and services book (fin_Raboty).
#include "fin_pd_raboty.h"
#include "fin_dm_sql_tree.h"

class TSQLRaboty : public TdmFinTreeBook, public IDMRaboty
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TSQLRaboty(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("fin_Raboty"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("fin_Raboty_id"); }

    void SelectByKod(const QString &Kod) override { selectLeafByKod(Kod); }
};
