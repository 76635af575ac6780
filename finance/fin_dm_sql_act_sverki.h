/*
 * Declares three classes that each bind one table to the shared mapping code by answering with its
 * name and key column. The act and line classes also implement an interface of the object layer,
 * so callers can ask for named queries without composing SQL; the turnover class adds no queries
 * and relies on what TSQLObject3 gives.
 */
#pragma once
// Mappers of the reconciliation acts (act_sverki_doc), their lines
// (act_sverki_line, every kind in one table) and turnover rows
// (act_sverki_doc_oborot).
#include "fin_pd_act_sverki.h"
#include "flow_dm_sql_doc.h"

class TdmActSverkiDoc : public TdmFlowDocDatNum3, public IdmActSverkiDoc
{
    Q_OBJECT
public:
    // Q_INVOKABLE lets Qt's meta-object system call the constructor, so a mapper can be created
    // from its QMetaObject; the argument must then be passed as a TDMSession pointer.
    Q_INVOKABLE explicit TdmActSverkiDoc(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("act_sverki_doc"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("act_sverki_doc_id"); }
    void OpenPrevious(TObjectID TreeID, TObjectID OrgID, TObjectID ContractID, TDateTime Dat) override;
    bool NumExistsInYear(double Num, TDateTime Dat, TObjectID ContractID, TObjectID TreeID, TObjectID OrgID,
                         TObjectID ProcessID, TObjectID ActID) override;
    double SumTurnover(int Kind, TObjectID CurrencyID, TObjectID ActID) override;

private:
    // One number of a query of the program's own text.
    QVariant value(const QString &SQL, int Column);
};

class TdmActSverkiLine : public TdmFlowLineCur3, public IdmActSverkiLine
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmActSverkiLine(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("act_sverki_line"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("act_sverki_line_id"); }
    // The act's debt lines.
    void OpenByDocID(TObjectID DocID) override;
    // Takes the kind as well as the act, since one act can have lines of several kinds.
    void OpenByKind(TObjectID ActID, int Kind) override;
};

class TdmFinActSverkiDocOborot : public TSQLObject3
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmFinActSverkiDocOborot(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("act_sverki_doc_oborot"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("act_sverki_doc_oborot_id"); }
};
