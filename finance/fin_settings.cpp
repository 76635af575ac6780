/*
 * Maps each finance setting to a system constant, which is kept as text under a fixed code. Typed
 * helpers convert that text on reading, and the write helpers turn values back into text and store
 * it. Settings that refer to an article, an account or a process type go through object and
 * storeObject instead, which work with whole records. A getter and its setter share nothing but
 * the code string and the text format, so both must be changed together. No value is kept here
 * between calls.
 */
#include "fin_settings.h"
#include "conventions.h"
#include "fin_pd_article.h"
#include "fin_pd_balance_article.h"
#include "flow_pd_type.h"
#include "refbooks_constants.h"

namespace {
// Trimming lets a number or date padded with spaces still parse, and makes a blank constant read
// as empty.
QString text(const char *Code) { return ConstValue(QLatin1String(Code)).trimmed(); }

bool readBool(const char *Code) { return GetConstBool(QLatin1String(Code)); }

int readInt(const char *Code)
{
    // Empty text, "12.5" or a number too large for int all give 0, so a caller cannot tell an
    // unset constant from a stored 0.
    bool ok = false;
    const int n = text(Code).toInt(&ok);
    return ok ? n : 0;
}

TObjectID readID(const char *Code)
{
    bool ok = false;
    // Parsed as a 64-bit number, since an identifier may exceed the range of int; text that does
    // not parse gives 0.
    const TObjectID n = text(Code).toLongLong(&ok);
    return ok ? n : 0;
}

double readFloat(const char *Code)
{
    double v = 0;
    // The parsed value is used only when the conversion reports success; otherwise the result is
    // 0.
    return TryStrToFloat(text(Code), v) ? v : 0;
}

TDateTime readDate(const char *Code)
{
    TDateTime v = 0;
    // A date that cannot be parsed comes back as 0, so callers need to treat 0 as no date.
    return TryStrToDate(text(Code), v) ? v : 0;
}

bool write(const char *Code, const QString &Value) { return StoreConstValue(QLatin1String(Code), Value); }
// True is stored as "-1", not "1". The text is read back by GetConstBool, so it has to stay a form
// which that function takes as true.
bool writeBool(const char *Code, bool Value) { return write(Code, Value ? QStringLiteral("-1") : QStringLiteral("0")); }

template <class T> T *object(TFWObject *Owner, const char *Code)
{
    // The cast is unchecked: T both names the class asked of ConstObject and fixes the pointer
    // type. A getter must therefore use the same class its setter accepts. The class must also be
    // fully defined here, which is why its header is included while fin_settings.h only declares
    // it.
    return static_cast<T *>(ConstObject(Owner, QLatin1String(Code), &T::staticMetaObject));
}
bool storeObject(TFWObject *Owner, const char *Code, TPDObject *Value)
{
    return StoreConstObject(Owner, QLatin1String(Code), Value);
}
} // namespace

TpdArticle *GetArticleBankKom(TFWObject *Owner) { return object<TpdArticle>(Owner, "ARTICLE_BANK_KOM"); }
bool SetArticleBankKom(TFWObject *Owner, TpdArticle *Value) { return storeObject(Owner, "ARTICLE_BANK_KOM", Value); }
TpdBalanceArticle *GetBankBuchAccount(TFWObject *Owner) { return object<TpdBalanceArticle>(Owner, "BANK_BUCH_ACCOUNT"); }
bool SetBankBuchAccount(TFWObject *Owner, TpdBalanceArticle *Value) { return storeObject(Owner, "BANK_BUCH_ACCOUNT", Value); }
TpdArticle *GetFinArticleNds(TFWObject *Owner) { return object<TpdArticle>(Owner, "FIN_ARTICLE_NDS"); }
bool SetFinArticleNds(TFWObject *Owner, TpdArticle *Value) { return storeObject(Owner, "FIN_ARTICLE_NDS", Value); }
TpdBalanceArticle *GetFinBalanceNds(TFWObject *Owner) { return object<TpdBalanceArticle>(Owner, "FIN_BALANCE_NDS"); }
bool SetFinBalanceNds(TFWObject *Owner, TpdBalanceArticle *Value) { return storeObject(Owner, "FIN_BALANCE_NDS", Value); }
TpdArticle *GetFinArticleNdsIn(TFWObject *Owner) { return object<TpdArticle>(Owner, "FIN_ARTICLE_NDS_IN"); }
bool SetFinArticleNdsIn(TFWObject *Owner, TpdArticle *Value) { return storeObject(Owner, "FIN_ARTICLE_NDS_IN", Value); }
TpdBalanceArticle *GetFinBalanceNdsIn(TFWObject *Owner) { return object<TpdBalanceArticle>(Owner, "FIN_BALANCE_NDS_IN"); }
bool SetFinBalanceNdsIn(TFWObject *Owner, TpdBalanceArticle *Value) { return storeObject(Owner, "FIN_BALANCE_NDS_IN", Value); }

// The owner is accepted but not used from here on for plain values, which are looked up by code
// alone. This setting is a bare identifier, not a loaded object.
TObjectID GetNdsTypeLinePd(TFWObject *) { return readID("NDS_TYPE_LINE_PD"); }
bool SetNdsTypeLinePd(TFWObject *, TObjectID Value) { return write("NDS_TYPE_LINE_PD", QString::number(Value)); }
bool GetOstByStatus(TFWObject *) { return readBool("OST_BY_STATUS"); }
bool SetOstByStatus(TFWObject *, bool Value) { return writeBool("OST_BY_STATUS", Value); }
bool GetFinActNotUseApplyed(TFWObject *) { return readBool("FIN_ACT_NOT_USE_APPLYED"); }
bool SetFinActNotUseApplyed(TFWObject *, bool Value) { return writeBool("FIN_ACT_NOT_USE_APPLYED", Value); }
bool GetUseDifNum(TFWObject *) { return readBool("USE_DIF_NUM"); }
bool SetUseDifNum(TFWObject *, bool Value) { return writeBool("USE_DIF_NUM", Value); }
bool GetAutoDistrib(TFWObject *) { return readBool("AUTO_DISTRIB"); }
bool SetAutoDistrib(TFWObject *, bool Value) { return writeBool("AUTO_DISTRIB", Value); }
TObjectID GetFinMoneyDocIn(TFWObject *) { return readID("FIN_MONEY_DOC_IN"); }
// Written as decimal text, the form readID parses: 15 is stored as "15" and read back as 15.
bool SetFinMoneyDocIn(TFWObject *, TObjectID Value) { return write("FIN_MONEY_DOC_IN", QString::number(Value)); }
TObjectID GetFinMoneyDocOut(TFWObject *) { return readID("FIN_MONEY_DOC_OUT"); }
bool SetFinMoneyDocOut(TFWObject *, TObjectID Value) { return write("FIN_MONEY_DOC_OUT", QString::number(Value)); }
TObjectID GetFinMoneyDocSalary(TFWObject *) { return readID("FIN_MONEY_DOC_SALARY"); }
bool SetFinMoneyDocSalary(TFWObject *, TObjectID Value) { return write("FIN_MONEY_DOC_SALARY", QString::number(Value)); }
int GetPatternNum(TFWObject *) { return readInt("PATTERN_NUM"); }
bool SetPatternNum(TFWObject *, int Value) { return write("PATTERN_NUM", QString::number(Value)); }
bool GetBankByOrg(TFWObject *) { return readBool("BANK_BY_ORG"); }
bool SetBankByOrg(TFWObject *, bool Value) { return writeBool("BANK_BY_ORG", Value); }
double GetTaxCirculating(TFWObject *) { return readFloat("TAX_CIRCULATING"); }
// FloatToStr is the counterpart of the TryStrToFloat call in readFloat; a different number format
// here could make the setting read as 0.
bool SetTaxCirculating(TFWObject *, double Value) { return write("TAX_CIRCULATING", FloatToStr(Value)); }
bool GetAddParamDog(TFWObject *) { return readBool("ADD_PARAM_DOG"); }
bool SetAddParamDog(TFWObject *, bool Value) { return writeBool("ADD_PARAM_DOG", Value); }
bool GetAddParamPril(TFWObject *) { return readBool("ADD_PARAM_PRIL"); }
bool SetAddParamPril(TFWObject *, bool Value) { return writeBool("ADD_PARAM_PRIL", Value); }
// An unset or unreadable period gives 0, which is also the value for "день". The range 0 to 3 is
// not checked on reading or on writing.
int GetKassirPeriod(TFWObject *) { return readInt("KASSIR_PERIOD"); }
bool SetKassirPeriod(TFWObject *, int Value) { return write("KASSIR_PERIOD", QString::number(Value)); }
TDateTime GetKassirData(TFWObject *) { return readDate("KASSIR_DATA"); }
// Stored as a date text for readDate, so the text must remain one TryStrToDate accepts.
bool SetKassirData(TFWObject *, TDateTime Value) { return write("KASSIR_DATA", DateToStr(Value)); }
bool GetKassirUseMol(TFWObject *) { return readBool("KASSIR_USE_MOL"); }
bool SetKassirUseMol(TFWObject *, bool Value) { return writeBool("KASSIR_USE_MOL", Value); }
bool GetKassirUseAcc(TFWObject *) { return readBool("KASSIR_USE_ACC"); }
int GetFinEntRoundOrder(TFWObject *) { return readInt("FIN_ENT_ROUND_ORDER"); }
bool SetFinEntRoundOrder(TFWObject *, int Value) { return write("FIN_ENT_ROUND_ORDER", QString::number(Value)); }
// Unlike the identifiers of the money documents above, the process types are returned as objects,
// so the owner is needed here.
TpdFlowType *GetFinEntAccountsNal(TFWObject *Owner) { return object<TpdFlowType>(Owner, "FIN_ENT_ACCOUNTS_NAL"); }
bool SetFinEntAccountsNal(TFWObject *Owner, TpdFlowType *Value) { return storeObject(Owner, "FIN_ENT_ACCOUNTS_NAL", Value); }
TpdFlowType *GetFinEntAccountsBn(TFWObject *Owner) { return object<TpdFlowType>(Owner, "FIN_ENT_ACCOUNTS_BN"); }
bool SetFinEntAccountsBn(TFWObject *Owner, TpdFlowType *Value) { return storeObject(Owner, "FIN_ENT_ACCOUNTS_BN", Value); }
QString GetFinEntOrdersFolder(TFWObject *) { return text("FIN_ENT_ORDERS_FOLDER"); }
bool SetFinEntOrdersFolder(TFWObject *, const QString &Value) { return write("FIN_ENT_ORDERS_FOLDER", Value); }
// Read without the trimming that text() does, so spaces and line breaks at either end of the
// licence text are kept.
QString GetFinEntLicense(TFWObject *) { return ConstValue(QStringLiteral("FIN_ENT_LICENSE")); }
bool SetFinEntLicense(TFWObject *, const QString &Value) { return write("FIN_ENT_LICENSE", Value); }
