#pragma once
// Reading and writing the system constants: one session-wide list (the common
// rows and the logged-in user's own rows, loaded at login) and a cache of the
// values read most often.
#include "fw_types.h"
#include <QString>
#include <functional>

class TDMSession;
class TFWObject;
class TPDObject;
class TpdConstantsList;

// ---- the session-wide list and the cache
void LoadSessionConstants(TDMSession *Session, TObjectID UserID);
void FreeSessionConstants();
TpdConstantsList *SessionConstants();
// Empties the cache (every held object is freed); the list stays. Every
// disconnect of a session does it.
void ClearConstantsCache();

struct TConstantHooks
{
    std::function<void()> OnWorkDateChanged, OnWorkPeriodChanged, OnPdrChanged;
};
TConstantHooks &ConstantHooks();

// ---- generic accessors
QString ConstValue(const QString &Code);
QString UserConstValue(const QString &Code, TObjectID UserID);
QString GetConstValue(const QString &Code);
QString GetUserConstValue(const QString &Code);
QString GetUserConstValueOrCommon(const QString &Code);
bool GetConstBool(const QString &Code);
bool GetUserConstBool(const QString &Code);
TObjectID GetConstID(const QString &Code);
TObjectID GetUserConstID(const QString &Code);
// Setters write the row and then the cache; false (cache unchanged) when the
// row could not be saved because another user holds it.
bool SetConstValue(const QString &Code, const QString &Value);
bool StoreConstValue(const QString &Code, const QString &Value);
bool SetUserConstValue(const QString &Code, const QString &Value);
bool StoreUserConstValue(const QString &Code, const QString &Value);

// ---- object constants: the value is the identifier of an object of Class,
// created with Owner on first use and held by the cache.
TPDObject *ConstObject(TFWObject *Owner, const QString &Code, const QMetaObject *Class);
TPDObject *UserConstObject(TFWObject *Owner, const QString &Code, const QMetaObject *Class);
bool StoreConstObject(TFWObject *Owner, const QString &Code, TPDObject *Object);
bool StoreUserConstObject(TFWObject *Owner, const QString &Code, TPDObject *Object);

// ---- dedicated accessors
TDateTime GetDateWork();
// A failure to store reports through the return value and keeps the old date.
bool SetDateWork(TDateTime Date);
TDateTime GetDateWPeriodBegin();
TDateTime GetDateWPeriodEnd();
bool SetWorkPeriod(TDateTime Begin, TDateTime End);
// A period end before the work date is cleared (the zero date); a period
// begin after the work date becomes the work date.
void FitPeriodToWorkDate();
TDateTime GetDateClose();
bool SetDateClose(TDateTime Date);
TObjectID GetBaseCurrencyID();
bool SetBaseCurrencyID(TObjectID ID);
TObjectID GetCurrencyID();
bool SetCurrencyID(TObjectID ID);
QString GetOpenFormArray();
bool SetOpenFormArray(const QString &Value);
QString GetFormFolder();
bool SetFormFolder(const QString &Value);
int GetDefaultFont();
bool SetDefaultFont(int Value);
QString GetReportsFolder();
bool SetReportsFolder(const QString &Value);
QString GetReportsList();
bool SetReportsList(const QString &Value);
QString GetReportsFolderSave();
bool SetReportsFolderSave(const QString &Value);
// Only the modes the server knows are accepted; anything else reads as empty.
QString GetOptimizerMode();
bool SetOptimizerMode(const QString &Value);
bool GetOpenForms();
bool SetOpenForms(bool Value);
bool GetUseReverseCourse();
bool SetUseReverseCourse(bool Value);
bool GetPrintFrOtherText();
// The identifier settings are read from the common row only.
int GetIncObjectID();
bool SetIncObjectID(int Value);
int GetUseSeparateID();
bool SetUseSeparateID(int Value);
int GetStyleController();
// The limit of open child windows of the main window: the common MAX_MDIWINDOWS,
// 10 when empty or not a number; 0 or less means no limit.
int GetMaxMDIWindows();
bool SetMaxMDIWindows(int Value);
bool SetStyleController(int Value);

// Object constants. Each getter returns the object the cache holds (created in
// Owner on first use, empty when the constant is not set; never null) of the
// domain class registered under the name in brackets; a class that no module
// registered raises. The setters store a fresh copy loaded by identifier.
TPDObject *GetCurrentMol(TFWObject *Owner);          // "MOL", own (TpdMol)
bool SetCurrentMol(TFWObject *Owner, TPDObject *Mol);
TPDObject *GetCurrentPdr(TFWObject *Owner);          // "PDR", own (TpdPdr)
// Calls OnPdrChanged after storing.
bool SetCurrentPdr(TFWObject *Owner, TPDObject *Pdr);
TPDObject *GetCurrentOrgTree(TFWObject *Owner);      // "ORG_TREE", own (TpdOrgTree)
bool SetCurrentOrgTree(TFWObject *Owner, TPDObject *OrgTree);
TPDObject *GetBoss(TFWObject *Owner);                // "BOSS", common (TpdMol)
bool SetBoss(TFWObject *Owner, TPDObject *Boss);
TPDObject *GetBookKeeper(TFWObject *Owner);          // "BOOK_KEEPER", common (TpdMol)
bool SetBookKeeper(TFWObject *Owner, TPDObject *BookKeeper);
TPDObject *GetCurrentOrg(TFWObject *Owner);          // "ORG", common (TpdOrg)
bool SetCurrentOrg(TFWObject *Owner, TPDObject *Org);
TPDObject *GetDefaultKursType(TFWObject *Owner);     // "DEFAULT_KURS_TYPE", common (TpdKursType)
bool SetDefaultKursType(TFWObject *Owner, TPDObject *KursType);

inline constexpr TDateTime kEmptyPeriodDate = -700000;
