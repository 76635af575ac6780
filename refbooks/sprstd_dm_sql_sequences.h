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
    bool Renew(TpdSequences *Numerator, bool Restart, TDateTime Today) override;

    // Every column but the counter: documents move it with statements of
    // their own while a numerator is open.
    QString UpdateSQL() override;
    void ReadRow(TPDObject *Obj) override;
    void InternalInsert(TPDObject *Obj) override;
    void InternalUpdate(TPDObject *Obj) override;
    void InternalDelete(TPDObject *Obj) override;

private:
    // Counter rows made by the session share the identifier -1 (or have
    // none): such a row gets an identifier of its own before it is written,
    // and is never updated or deleted by its shared one.
    bool takeOverSharedRow(TpdSequences *S);
    void dropSharedRow(TpdSequences *S);
    // Writes Val when the user changed it since the row was read.
    void writeChangedCounter(TpdSequences *S);
    // Runs a statement with the mapper's column values and Extra; the rows it changed.
    int exec(const QString &SQL, TpdSequences *S, const TSQLParams &Extra);
    QString assignments();
};
