#pragma once
// The packed resource store: named entries loaded from ".bin" files beside the
// executable. Names and contents are scrambled with one-byte keys; that is
// obfuscation only, nothing secret belongs in a store file.
#include "fw_object.h"
#include <QByteArray>
#include <QList>
#include <QPair>
#include <memory>

class QBuffer;
class QIODevice;

class TVeltraBin : public TStringHash
{
public:
    TVeltraBin();
    ~TVeltraBin() override;
    TVeltraBin(const TVeltraBin &) = delete;
    TVeltraBin &operator=(const TVeltraBin &) = delete;

    // Merges the records of a store file; a later entry replaces an earlier
    // one and an empty content removes it. The file is read as a whole first:
    // a damaged file raises "Файл <name> повреждён" and changes nothing.
    void LoadFromFile(const QString &FileName);
    // Writes every entry as a store file with the same keys.
    void SaveToFile(const QString &FileName) const;

    static QString NormalizeName(const QString &Name);

    bool Exists(const QString &Name) const;
    // The content decoded from the system's code page; empty when absent.
    QString GetText(const QString &Name) const;
    // The content as the bytes of the store file.
    QByteArray GetBytes(const QString &Name) const;
    // A read-only stream over the bytes; the store owns it until the next call.
    QIODevice *GetStream(const QString &Name);

    // Puts raw bytes under the normalised name (used to build store files).
    void AddEntry(const QString &Name, const QByteArray &Content);

private:
    std::unique_ptr<QBuffer> m_stream;
};

// Records of a store file as they stand in it: (name, content) bytes unscrambled.
QList<QPair<QByteArray, QByteArray>> ReadStoreRecords(const QString &FileName);
void WriteStoreRecords(const QString &FileName, const QList<QPair<QByteArray, QByteArray>> &Records);

// The process-wide store, filled by the shell at login.
TVeltraBin &VeltraStore();

// The store switch: while on, SQL script files and text list files are read
// from VeltraStore. On unless switched off (tests and tools read the disk).
bool UseVeltraStore();
void SetUseVeltraStore(bool On);

// With UseStore and the switch on, whether the store holds FileName;
// otherwise whether the file exists on disk ("\" separators, any letter case).
bool StoreFileExists(const QString &FileName, bool UseStore = true);
// The text of FileName from the store while the switch is on, else from disk
// (the system's code page). False when there is no such file.
bool ReadStoreFileText(const QString &FileName, QString &Text);
