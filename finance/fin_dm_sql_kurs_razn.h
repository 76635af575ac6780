/*
 * Declares SQL mappers that can be created through Qt's meta-object system from a session alone.
 * Table and key names come from small overrides, which the select texts and the shared item base
 * rely on, while the columns are mapped in the constructors.
 */
#pragma once
// Mappers of the exchange-rate difference document, its lines, chosen
// currencies and accounts, and the accounts' service rows.
#include "fin_pd_kurs_razn_doc.h"
#include "flow_dm_sql_doc.h"

class TdmFinKursRaznDoc : public TSQLpdFlowDoc3, public IdmFinKursRaznDoc
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFinKursRaznDoc(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("fin_kurs_razn_doc"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("fin_kurs_razn_doc_id"); }
    // Must name the same column that the constructor maps to FlowProcessInID, spelling included.
    QString GetProcessColumn() const override { return QStringLiteral("flow_proces_in_id"); }
    QString GetNumColumn() const override { return QStringLiteral("num"); }
    QString GetDatColumn() const override { return QStringLiteral("dat"); }
    void OpenInPeriod(const QString &Condition) override;
};

// The items of a document, read by its identifier.
class TdmFinKursRaznItems : public TSQLObject3, public IdmFinKursRaznItems
{
    Q_OBJECT
public:
    // Not invokable, unlike the derived constructors: it needs a table name besides the session,
    // which the derived classes supply.
    TdmFinKursRaznItems(TDMSession *Session, const QString &Table);
    void GetTableName(QString &Name) const override { Name = m_table; }
    // The key is derived, not stored: fin_kurs_razn_doc_curr gives fin_kurs_razn_doc_curr_id. A
    // table whose key breaks this pattern cannot use the class unchanged.
    void GetKeyField(QString &Name) const override { Name = m_table + QStringLiteral("_id"); }
    void OpenByDoc(TObjectID DocID) override;

private:
    // Set once at construction; the table name, the key name and the sort order of OpenByDoc all
    // depend on it.
    QString m_table;
};

class TdmFinKursRaznLine : public TdmFinKursRaznItems
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFinKursRaznLine(TDMSession *Session);
};

class TdmFinKursRaznDocCurr : public TdmFinKursRaznItems
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFinKursRaznDocCurr(TDMSession *Session);
};

class TdmFinKursRaznDocAccount : public TdmFinKursRaznItems
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFinKursRaznDocAccount(TDMSession *Session);
};

class TdmFinKursRaznService : public TSQLObject3, public IdmFinKursRaznService
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFinKursRaznService(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("fin_kurs_razn_service"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("fin_kurs_razn_service_id"); }
    void OpenByArticle(TObjectID AccountID) override;
};
