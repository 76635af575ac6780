#pragma once
// Mapper of the finance business processes: the engine's processes table
// with the calculation type and the default article.
#include "fin_pd_process_in.h"
#include "flow_dm_sql_processes.h"

class TSQLpdFinProcessIn : public TSQLpdProcessIn
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TSQLpdFinProcessIn(TDMSession *Session);
};
