#pragma once
// The mapper of scheduler jobs. A new job's identifier comes from a counter
// of its own, so that two users adding jobs at once never get the same one;
// the table is made and widened by the structure update like every other.
#include "flow_pd_update.h"
#include "fw_sql_object3.h"

class TdmVeltraUpdateBase : public TSQLObject3, public IDMVeltraUpdate
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TdmVeltraUpdateBase(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("veltra_update"); }
    void GetKeyField(QString &Name) const override { Name = QStringLiteral("veltra_update_id"); }

    void Save(TPDObject *Obj, bool ForceInsert) override;
    void RecordRun(TpdVeltraUpdate *Job, TDateTime DateDone) override;

    // The counter row of the job identifiers in the sequences table.
    static const QString kIDCounter;

private:
    TObjectID nextJobID();
    TObjectID maxStoredID();
};
