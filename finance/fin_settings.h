#pragma once
// The finance model's switches and default references, each a system
// constant under a fixed code. A missing or unreadable constant reads as the
// setting's default; the user's own row of a constant overrides the common
// row. Setters write the common row. The objects returned by the object
// getters belong to the constants cache: neither free nor keep them beyond
// the login.
#include "fw_types.h"

class TFWObject;
class TpdArticle;
class TpdBalanceArticle;

TpdArticle *GetArticleBankKom(TFWObject *Owner);
bool SetArticleBankKom(TFWObject *Owner, TpdArticle *Value);
TpdBalanceArticle *GetBankBuchAccount(TFWObject *Owner);
bool SetBankBuchAccount(TFWObject *Owner, TpdBalanceArticle *Value);
TpdArticle *GetFinArticleNds(TFWObject *Owner);
bool SetFinArticleNds(TFWObject *Owner, TpdArticle *Value);
TpdBalanceArticle *GetFinBalanceNds(TFWObject *Owner);
bool SetFinBalanceNds(TFWObject *Owner, TpdBalanceArticle *Value);
TpdArticle *GetFinArticleNdsIn(TFWObject *Owner);
bool SetFinArticleNdsIn(TFWObject *Owner, TpdArticle *Value);
TpdBalanceArticle *GetFinBalanceNdsIn(TFWObject *Owner);
bool SetFinBalanceNdsIn(TFWObject *Owner, TpdBalanceArticle *Value);

TObjectID GetNdsTypeLinePd(TFWObject *Owner);
bool SetNdsTypeLinePd(TFWObject *Owner, TObjectID Value);
bool GetOstByStatus(TFWObject *Owner);
bool SetOstByStatus(TFWObject *Owner, bool Value);
// Reconciliation acts do not follow the previous act: opening balances come from the records.
bool GetFinActNotUseApplyed(TFWObject *Owner);
bool SetFinActNotUseApplyed(TFWObject *Owner, bool Value);
bool GetUseDifNum(TFWObject *Owner);
bool SetUseDifNum(TFWObject *Owner, bool Value);
bool GetAutoDistrib(TFWObject *Owner);
bool SetAutoDistrib(TFWObject *Owner, bool Value);
TObjectID GetFinMoneyDocIn(TFWObject *Owner);
bool SetFinMoneyDocIn(TFWObject *Owner, TObjectID Value);
TObjectID GetFinMoneyDocOut(TFWObject *Owner);
bool SetFinMoneyDocOut(TFWObject *Owner, TObjectID Value);
TObjectID GetFinMoneyDocSalary(TFWObject *Owner);
bool SetFinMoneyDocSalary(TFWObject *Owner, TObjectID Value);
int GetPatternNum(TFWObject *Owner);
bool SetPatternNum(TFWObject *Owner, int Value);
bool GetBankByOrg(TFWObject *Owner);
bool SetBankByOrg(TFWObject *Owner, bool Value);
double GetTaxCirculating(TFWObject *Owner);
bool SetTaxCirculating(TFWObject *Owner, double Value);
bool GetAddParamDog(TFWObject *Owner);
bool SetAddParamDog(TFWObject *Owner, bool Value);
bool GetAddParamPril(TFWObject *Owner);
bool SetAddParamPril(TFWObject *Owner, bool Value);
// 0 "день", 1 "неделя", 2 "декада", 3 "месяц".
int GetKassirPeriod(TFWObject *Owner);
bool SetKassirPeriod(TFWObject *Owner, int Value);
TDateTime GetKassirData(TFWObject *Owner);
bool SetKassirData(TFWObject *Owner, TDateTime Value);
bool GetKassirUseMol(TFWObject *Owner);
bool SetKassirUseMol(TFWObject *Owner, bool Value);
bool GetKassirUseAcc(TFWObject *Owner);
int GetFinEntRoundOrder(TFWObject *Owner);
bool SetFinEntRoundOrder(TFWObject *Owner, int Value);
// The process types of the cash and of the non-cash accounts documents.
class TpdFlowType;
TpdFlowType *GetFinEntAccountsNal(TFWObject *Owner);
bool SetFinEntAccountsNal(TFWObject *Owner, TpdFlowType *Value);
TpdFlowType *GetFinEntAccountsBn(TFWObject *Owner);
bool SetFinEntAccountsBn(TFWObject *Owner, TpdFlowType *Value);
// The folder the service orders' text files are written to; empty when not set.
QString GetFinEntOrdersFolder(TFWObject *Owner);
bool SetFinEntOrdersFolder(TFWObject *Owner, const QString &Value);
// The text of the organisation's trade licence (service module).
QString GetFinEntLicense(TFWObject *Owner);
bool SetFinEntLicense(TFWObject *Owner, const QString &Value);
