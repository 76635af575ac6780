/*
 * Declares the database access for departments and posts. Departments are a reference book on
 * TdmBaseNsi, while posts stand on TSQLObject3 and supply their table and key names themselves.
 * Each adds its searches through its own interface.
 */
#pragma once
// Mappers of departments (pdr) and posts (post).
#include "sprstd_dm_base_nsi.h"
#include "sprstd_pd_pdr.h"

class TSQLpdPdr : public TdmBaseNsi, public IDMPdr
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TSQLpdPdr(TDMSession *Session);
    void SelectByNum(const QString &Num) override;
    void SelectByName(const QString &Name) override;
    // True means that a department other than ExceptID already uses the number.
    bool NumExists(int Num, TObjectID ExceptID) override;
};

class TSQLpdPost : public TSQLObject3, public IDMPost
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TSQLpdPost(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("post"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("post_id"); }
    void SelectByName(const QString &Name) override;
};
