#pragma once
// The mapper base of the coded tree books of the finance model (articles,
// works and services, the chart of accounts): children of a node, folders,
// and records (never folders) found by code, letter case aside.
#include "fw_sql_object3.h"
#include "sprstd_pd_object_parent.h"

class TdmFinTreeBook : public TSQLObject3, public IDMObjectParented
{
    Q_OBJECT
public:
    // OrderByKod: children come in the order of their codes.
    TdmFinTreeBook(TDMSession *Session, bool OrderByKod) : TSQLObject3(Session), m_orderByKod(OrderByKod) {}
    void SelectChildren(const QString &Filter, TObjectID ParentID) override;
    void SelectFolders(const QString &Filter) override;

protected:
    void selectLeafByKod(const QString &Kod);

private:
    bool m_orderByKod;
};
