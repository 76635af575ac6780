#pragma once
// The property-to-column mapper: its constructor maps each persistent property
// to a column; rows are written, read, filtered and joined from that map, and
// the table synchronisation learns from it which columns the table needs.
#include "fw_sql_ddl.h"
#include "fw_sql_object.h"

class TSQLObject3 : public TSQLObject2
{
    Q_OBJECT
public:
    static constexpr int MaxColumns = 201;

    explicit TSQLObject3(TDMSession *Session);

    // Maps the property Path of PDClass to Column (the path itself when empty).
    TSQLParam *MapProperty(const QMetaObject *PDClass, const QString &Path, int Scale, int SizeOrPrecision,
                           const QString &RefTable = QString(), const QString &Column = QString());
    TSQLParam *CreateParam(const QMetaObject *PDClass, const QString &Path, int Scale, int SizeOrPrecision,
                           const QString &RefTable = QString(), const QString &Column = QString());

    void ClearParams() override {}
    void RunSQL(const QString &SQL, TPDObject *Obj, const QString &Name, QSqlQuery *DataSet = nullptr) override;
    void ReadRow(TPDObject *Obj) override;
    void WriteParams(TPDObject *Obj) override;
    void SyncTable(QStringList *Statements, QStringList *Descriptions) override;
    void InternalCreateByFilterValues(const QString &PropNames, const QVariant &Values) override;
    void CreateByFilterEx(const QStringList &Fields, const QString &Filter) override;

    bool IsInterBaseSession() const;
    bool TableCheckPending() const { return m_tableCheckPending; }
    // The system mappers bring their tables in line with their columns
    // themselves, once, before their first statement (execute mode), so that
    // an existing database follows the program's version.
    void SetSyncBeforeUse(bool Value) { m_syncBeforeUse = Value; }
    bool SyncBeforeUse() const { return m_syncBeforeUse; }
    // The mapped columns that take part in the table synchronisation.
    QList<TSqlColumnDef> ColumnDefs() const;

private:
    void assignValue(TPDObject *Obj, const TSQLParam *P, const QVariant &Value);

    int m_positions[MaxColumns] = {};
    bool m_positionsValid = false;
    bool m_tableCheckPending = false;
    bool m_syncBeforeUse = false;
};
