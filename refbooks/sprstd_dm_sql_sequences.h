#pragma once
// The mapper of numerators: rows of the sequences table.
#include "fw_sql_object3.h"
#include "sprstd_pd_sequences.h"

class TdmSequences : public TSQLObject3, public IDMSequences
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmSequences(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("sequences"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("id"); }
    void SelectByName(const QString &Name) override;

    void ReadRow(TPDObject *Obj) override;
    void InternalInsert(TPDObject *Obj) override;
    void InternalUpdate(TPDObject *Obj) override;
    void InternalDelete(TPDObject *Obj) override;

private:
    // Counter rows made by the session share the identifier -1 (or have
    // none): such a row is replaced by one with an identifier of its own
    // before it is written, never updated or deleted by its shared one.
    void dropSharedRow(TPDObject *Obj);
};
