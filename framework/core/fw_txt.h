#pragma once
// Domain objects kept as lines of text list files (TAB-separated fields, the
// identifier first, ";" lines and blank lines kept as comments), and the
// transfer of a whole list between two sessions (exchange database).
#include "fw_pd_list.h"
#include "veltra_error.h"
#include <QPointer>
#include <functional>

class TpdListTxt;

class TpdObjectTxt : public TPDObject
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdObjectTxt(TFWObject *AOwner = nullptr);

    QString GetRevision() const override { return TPDObject::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    // Text objects are filled from their line; there is nothing to load.
    void Load(TObjectID ID) override {}
    void Save() override;
    void Delete() override;
    int Lock() override { return 0; }
    void AssignTyped(const TPDObject *Source, const QMetaObject *TypeInfo) override;

    // The fields after the identifier, joined with TAB.
    virtual void WriteFields(QString &Text) {}
    // Fields[0] is the identifier; the class takes its own from 1 on.
    virtual void ReadFields(const QStringList &Fields) {}

    void SetParent(TFWObject *P) override;
    // The list the object was read into or made in (also after the list put it
    // aside for deletion).
    TpdListTxt *Holder() const;

private:
    QPointer<TpdListTxt> m_holder;
};

class TpdListTxt : public TPDList
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TpdListTxt(TFWObject *AOwner = nullptr);

    // An empty list of PDClass under Owner filled from the text list file
    // FileName (from the store while the store switch is on, else from disk).
    static TpdListTxt *CreateFromFile(const QMetaObject *ListClass, TFWObject *Owner, const QMetaObject *PDClass,
                                      const QString &FileName);
    template <class L> static L *CreateFromFile(TFWObject *Owner, const QMetaObject *PDClass, const QString &FileName)
    {
        return static_cast<L *>(CreateFromFile(&L::staticMetaObject, Owner, PDClass, FileName));
    }
    // What CreateFromFile does after making the list. A line the class cannot
    // read raises a message naming the file and leaves the list as it was.
    virtual void ReadFromFile(const QMetaObject *PDClass, const QString &FileName);

    TPDObject *Items(int Index) override { return static_cast<TPDObject *>(Children(Index)); }
    TpdObjectTxt *TxtItem(int Index) { return qobject_cast<TpdObjectTxt *>(Children(Index)); }
    TpdObjectTxt *Current() const { return qobject_cast<TpdObjectTxt *>(TPDList::Current()); }

    QString FileName;
    QStringList Lines;
    QStringList FieldBuffer;
    TObjectID LastID = 0;

    // Writes Lines to the disk file FileName in the system's code page.
    void WriteLines();
    // Index of the first record line with this identifier, or -1.
    int IndexOfRecord(TObjectID ID) const;
    // Identifier for a new record: after LastID, skipping identifiers in use.
    TObjectID NextID();

    static bool IsComment(const QString &Line);
};

// Raised by export and import steps to stop a transfer with their own message.
using TIgnorExportException = EIgnoreExportError;

// Clears List and appends the pieces of Text between Delimiters, empty ones
// included; an empty Text gives one empty piece.
void SplitString(const QString &Text, QChar Delimiter, QStringList &List);

using TExportPrepareProc = std::function<void()>;
using TExportFinishProc = std::function<void(const QString &FileName)>;
using TImportPrepareFn = std::function<bool(const QString &FileName)>;

// Copies every item of SourceList into TargetSession as PDClass objects and
// commits; on failure TargetSession is rolled back and the error passes on.
void ExportPDList(TPDList *SourceList, TDMSession *ProgressSession, TDMSession *TargetSession,
                  const TExportPrepareProc &PrepareProc, const TExportFinishProc &FinishProc,
                  const QMetaObject *PDClass, const QString &FileName, bool AsNew);

// Reads every PDClass record of the exchange database FileName and copies it
// into MainSession (import matching by code, then by identifier).
void ImportPDListFromDatabase(TDMSession *MainSession, TDMSession *ExchangeSession, const QString &FileName,
                              const QString &UserName, const TImportPrepareFn &PrepareFn,
                              const QMetaObject *PDClass, const QMetaObject *ListClass, bool AsNew);
