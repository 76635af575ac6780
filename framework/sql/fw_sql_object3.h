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
    // A row read by its identifier or written is remembered with the object;
    // the next update of that object writes only the columns whose values
    // differ from it (none: no statement), so that a column another session
    // changed meanwhile keeps its value unless the program changed it too.
    bool InternalLoad(TPDObject *Obj) override;
    void InternalInsert(TPDObject *Obj) override;
    void InternalUpdate(TPDObject *Obj) override;
    // The mapped columns, as a row written and read again: what a read of
    // the row would give, without the getters of references and lists.
    void InternalCopyRow(TPDObject *Dst, const TPDObject *Src) override;
    void SyncTable(QStringList *Statements, QStringList *Descriptions) override;
    void InternalCreateByFilterValues(const QString &PropNames, const QVariant &Values) override;
    void CreateByFilterEx(const QStringList &Fields, const QString &Filter) override;

    // Raises, as a save would, when a text property of Obj is longer than its
    // column, so that a dialog can refuse it while the user still sees it.
    void CheckTextsFit(TPDObject *Obj);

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
    // How a mapped column's value reaches its property: the usual pairs of
    // column and property type go straight to the setter of the class that
    // declares the property; the rest through assignConverted. Kept side by
    // side, in the order of the columns, for the loop over every row.
    struct Target
    {
        enum Kind : quint8 { Converted, Text, Whole, Flag, Real, ID, Moment };
        Kind kind = Converted;
        bool mapped = false; // a property to set
        int column = -1;     // the column's position in the current result
        int index = -1;      // the property's index within its declaring class
        void (*call)(QObject *, QMetaObject::Call, int, void **) = nullptr;
        const TSQLParam *param = nullptr;
    };
    void prepareTargets();
    void assignValue(TPDObject *Obj, const Target &T, const QVariant &Value);
    void assignConverted(TPDObject *Obj, const TSQLParam *P, const QVariant &Value);
    // The parameters' values after WriteParams, remembered as the row written.
    void rememberWritten(TPDObject *Obj);

    std::vector<Target> m_targets;
    bool m_targetsValid = false;
    bool m_positionsValid = false;
    // The column positions of the last statement whose rows were read: the
    // same text gives the same columns, so a row loaded by its identifier
    // again and again looks them up once.
    QString m_positionsSql;
    std::vector<int> m_positions;
    // Where ReadRow puts the columns of the row it reads (InternalLoad's).
    std::vector<QVariant> *m_capture = nullptr;
    bool m_tableCheckPending = false;
    bool m_syncBeforeUse = false;
};

// CheckTextsFit of the mapper of Obj's class in Obj's session; nothing for
// an object whose mapper maps no columns.
void CheckTextsFitColumns(TPDObject *Obj);
