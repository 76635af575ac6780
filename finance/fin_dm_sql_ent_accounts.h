/*
 * Declares one mapper per row type around the accounts documents. The order mapper extends the
 * general order mapper, the document mapper adds the searches of IDMFinEntAccountsDoc, and work
 * lines and payments are two kinds of child row under the same document.
 */
#pragma once
// Mappers of the service orders (fin_order), the work lines
// (fin_ent_accounts_line), the accounts documents (fin_ent_accounts_doc,
// both kinds) and their payments (fin_ent_accounts_doc_opl).
#include "fin_dm_sql_order.h"
#include "fin_pd_ent_accounts.h"

// Declares no table or key of its own, so those come from TdmFinOrder; the constructor just adds
// columns.
class TdmFinEntOrder : public TdmFinOrder
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFinEntOrder(TDMSession *Session);
};

class TdmFinEntAccountsLine : public TdmFlowLineDatNum3
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFinEntAccountsLine(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("fin_ent_accounts_line"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("fin_ent_accounts_line_id"); }
};

// The fin_ent_accounts_doc_id reported here is also the link column in both child tables, so
// renaming it affects their constructors too.
class TdmFinEntAccountsDoc : public TdmFlowDocDatNum3, public IDMFinEntAccountsDoc
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFinEntAccountsDoc(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("fin_ent_accounts_doc"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("fin_ent_accounts_doc_id"); }

    // Param.ID is the document to leave out of the search.
    void OpenLatestWithBlank(const TFinEntAccountsDocParam &Param) override;
    void OpenByTree(TObjectID TreeId, const QString &Filter) override;
};

class TdmFinEntAccountsDocOpl : public TdmFlowLineDatNum3
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFinEntAccountsDocOpl(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("fin_ent_accounts_doc_opl"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("fin_ent_accounts_doc_opl_id"); }
};
