#pragma once
// The national bank's official exchange rates and its list of currencies,
// fetched over HTTP as XML by scheduler jobs. The job's URL is the base
// address of the rate service; a request adds the on-date text and the date
// in the service's own format (monthly requests add "&period=1"). Rates are
// stored under one rate type and a stored rate is never changed; the state
// constants remember how far the daily and the monthly rates have come, so
// a run fetches only what is not there yet (its starting day or month again).
//
// The service's date and number formats are applied to its texts only: the
// program's own settings stay as they are while a procedure runs.
#include "flow_proc_factory.h"
#include "fw_types.h"

// Daily rates from the last imported day up to the user's work date, or up
// to today.
bool RunCurrencyRatesImportDailyWorkDat(TFlowTimerArgs &Args);
bool RunCurrencyRatesImportDailySystemDat(TFlowTimerArgs &Args);
// Monthly rates from the last imported month up to the current month.
bool RunCurrencyRatesImportMonthly(TFlowTimerArgs &Args);
// Adds every currency of the service's list (the job's URL as it is) that
// the currency book lacks; existing currencies stay unchanged.
bool RunCurrencyImport(TFlowTimerArgs &Args);

// The worker of the daily procedures: every day from the last imported one
// up to UpTo, both included. False when nothing was to be fetched, a request
// could not be loaded (nothing is kept then) or the run failed (the job's
// user or group is told).
bool ImportDailyRates(TFlowTimerArgs &Args, TDateTime UpTo);
