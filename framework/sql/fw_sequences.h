#pragma once
// A row of the identifier counters and its mapper. Identifier scripts are
// found by this class's table ("SQL\SEQUENCES\GetNextID.sql"), the table of
// the numerators of the reference books (TpdSequences) too.
#include "fw_sql_object3.h"

class TpdSequenceCounter : public TPDObject
{
    Q_OBJECT
    V_STR(Name)
    V_ID(FValue)
public:
    Q_INVOKABLE explicit TpdSequenceCounter(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}
};

class TSQLpdSequenceCounter : public TSQLObject3
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TSQLpdSequenceCounter(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("SEQUENCES"); }
};

// Registers the counter's mapper (once) and installs (at every call) the
// identifier script of mode 2: the script "GetNextID" of the sequences table with the variable Name
// ("S_" + table) gives the new identifier in the first column of its first row.
void registerSequences();
