#pragma once
// Documents with a number, a date and lines, and the base of every document
// line. A line holds no currency or rate of its own: it reads them through
// its document. The modules derive their documents and lines from these
// classes and name the line class of each document and the document class of
// each line.
#include "flow_pd_doc.h"

class TpdCurrency;
class TpdFlowDocDatNum;
class TpdFlowLineDatNumList;

// The mapper side of numbered documents.
class IDMFlowDocDatNum
{
public:
    virtual ~IDMFlowDocDatNum() = default;
    // The documents whose number is the number Value; a text that is no
    // number is refused.
    virtual void OpenByNum(const QString &Value) = 0;
    // The documents dated in the user's work period that satisfy Condition.
    virtual void OpenInPeriod(const QString &Condition) = 0;
};

// The mapper side of document lines.
class IDMFlowLine
{
public:
    virtual ~IDMFlowLine() = default;
    virtual void OpenByDocID(TObjectID DocID) = 0;
};

class TpdFlowLineDatNum : public TPDObject
{
    Q_OBJECT
    Q_PROPERTY(qint64 DocId READ DocId WRITE SetDocId)
    Q_PROPERTY(TpdFlowDocDatNum *Doc READ Doc)
    Q_PROPERTY(qint64 ConditionID READ ConditionID WRITE SetConditionID)
    Q_PROPERTY(TpdCondition *Condition READ Condition)
    Q_PROPERTY(QString ConditionName READ ConditionName)
public:
    Q_INVOKABLE explicit TpdFlowLineDatNum(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}

    // The owning document's identifier: that of the document whose line list
    // holds the line (so new lines take it when they are written), else that
    // of the document loaded for the line, else the stored one.
    virtual qint64 DocId();
    void SetDocId(qint64 Value) { SetLinkedID(m_docID, m_doc.Ptr(), Value); }
    // The document whose line list holds the line, else one loaded by DocId.
    TpdFlowDocDatNum *Doc();
    qint64 ConditionID() const { return m_condition.Get() ? m_condition.Get()->GetID() : m_conditionID; }
    virtual void SetConditionID(qint64 Value) { SetLinkedID(m_conditionID, m_condition.Ptr(), Value); }
    TpdCondition *Condition() { return GetLinkedObject(m_condition.Ptr(), m_conditionID); }
    QString ConditionName() { return Condition()->Name(); }

    // The class of the owning document; every concrete line names one.
    virtual const QMetaObject *GetDocClass() const;
    // Stores Value rounded to Currency when it changed on an idle line.
    bool SetSumRounded(double &Field, TpdCurrency *Currency, double Value);
    // The document that holds the line is not copied again through it.
    void CopyChildren(TPDObject *Source, const QMetaObject *TypeInfo, bool SkipLists, bool AsNew) override;

protected:
    // The document whose line list holds the line; null elsewhere.
    TpdFlowDocDatNum *owningDoc() const;
    // The document reference as stored, whichever list holds the line.
    qint64 StoredDocId() const { return m_docID; }

private:
    qint64 m_docID = 0, m_conditionID = 0;
    TLinkCache<TpdFlowDocDatNum> m_doc;
    TLinkCache<TpdCondition> m_condition;
};

class TpdFlowLineDatNumList : public TPDListT<TpdFlowLineDatNum>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFlowLineDatNumList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
    // Every line of class LineClass of the document DocID.
    static TpdFlowLineDatNumList *CreateByDocID(TFWObject *AOwner, const QMetaObject *LineClass, TObjectID DocID);
};

class TpdFlowDocDatNum : public TpdFlowDoc
{
    Q_OBJECT
    Q_PROPERTY(TpdFlowLineDatNumList *Lines READ Lines)
    Q_CLASSINFO("Type.Dat", "TDateTime")
    Q_PROPERTY(double Dat READ Dat WRITE SetDat)
    Q_PROPERTY(double Num READ Num WRITE SetNum)
    Q_PROPERTY(QString NumStr READ NumStr WRITE SetNumStr)
public:
    Q_INVOKABLE explicit TpdFlowDocDatNum(TFWObject *AOwner = nullptr) : TpdFlowDoc(AOwner) {}

    // The document's lines, read on first use; saved and freed with it.
    virtual TpdFlowLineDatNumList *Lines();
    // Drops the lines read: the next use reads them again.
    void FreeLines();
    // The lines when they have been read, else null (nothing is read).
    TpdFlowLineDatNumList *LoadedLines() const { return m_lines; }
    TDateTime Dat() const { return m_dat; }
    virtual void SetDat(TDateTime Value) { SetDateField(m_dat, Value); }
    double Num() const { return m_num; }
    // A new number on an idle document also sets NumStr.
    virtual void SetNum(double Value);
    QString NumStr() const { return m_numStr; }
    virtual void SetNumStr(const QString &Value) { SetStrField(m_numStr, Value); }

    // Run once the lines are read.
    virtual void AfterLoadLines() {}
    // Deleting the document deletes its lines.
    virtual bool DeleteLinesWithDoc() { return true; }
    // The class of the document's lines; every concrete document names one.
    virtual const QMetaObject *GetLineClass() const;
    // The user types the number: no number from the numerator, no question
    // about a number that is not unique.
    virtual bool IsManualNum() { return false; }

    double GetNumValue() const override { return m_num; }
    // "№ 12 от 05.03.2014" for a saved, idle document; empty otherwise.
    QString GetDocCaption() override;
    // The lines of the newly read row are read on their next use.
    void Load(TObjectID ID) override;
    // A new document gets its row first: its lines refer to it.
    void Save() override;
    void Delete() override;

private:
    TDateTime m_dat = 0;
    double m_num = 0;
    QString m_numStr;
    TpdFlowLineDatNumList *m_lines = nullptr;
};

class TpdFlowDocDatNumList : public TPDListT<TpdFlowDocDatNum>
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdFlowDocDatNumList(TFWObject *AOwner = nullptr) : TPDListT(AOwner) {}
    // The documents of DocClass dated in the user's work period that satisfy
    // Condition (a condition of the program's own, never a user's text).
    static TpdFlowDocDatNumList *CreateInPeriod(TFWObject *AOwner, const QString &Condition, const QMetaObject *DocClass);
};
