#pragma once
// System constants: one row per setting code, common to all users or a user's
// own value of that code.
#include "fw_pd_list.h"

class TpdConstants : public TPDObject
{
    Q_OBJECT
    V_STR(Kod)
    V_INT(Indication)
    V_ID(UserID)
    V_STR(Value)
    V_INT(IsEncoded)
public:
    Q_INVOKABLE explicit TpdConstants(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}

    // The common row of the code, or a new unsaved object carrying the code.
    static TpdConstants *CreateByKod(TFWObject *AOwner, const QString &Kod);

    QString GetRevision() const override { return TPDObject::GetRevision() + QStringLiteral(".$Revision:1.1$"); }
};

class IDMConstants
{
public:
    virtual ~IDMConstants() = default;
    virtual void SelectForUser(TObjectID UserID) = 0;
    virtual void SelectCommon() = 0;
    virtual void SelectUserByKod(const QString &Kod, TObjectID UserID) = 0;
    virtual void SelectCommonByKod(const QString &Kod) = 0;
};

class TpdConstantsList : public TPDListT<TpdConstants>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdConstantsList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}

    static TpdConstantsList *CreateForUser(TFWObject *AOwner, TObjectID UserID);
    static TpdConstantsList *CreateCommon(TFWObject *AOwner);

    TObjectID UserID() const { return m_userID; }

    QString GetValue(const QString &Kod, int Indication);
    // Writes the value to the database at once; an empty value (or the empty
    // date "00.00.0000") deletes the row. Returns false when the row is locked
    // by another user: then neither the database nor this list changes.
    bool SetValue(const QString &Kod, const QString &Value, int Indication, int IsEncoded);
    // Several values at once: every row to change is locked first, so that a
    // row held by another user leaves all of them unchanged (false, one balloon).
    bool SetValues(const QStringList &Kods, const QStringList &Values, int Indication, int IsEncoded);

private:
    bool locate(const QString &Kod, int Indication);
    void reportLocked(const QString &Kod);
    TObjectID m_userID = 0;
};
