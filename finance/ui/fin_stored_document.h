#pragma once
// A file a record names (an order's ticket, a contract's attachment) is
// opened only as a document of a known type, inside Folder when one is
// given, and after the user agrees; nothing it names is ever run.
#include <QString>

// Name is taken inside Folder when Folder is not empty. False when nothing was opened.
bool OpenStoredDocument(const QString &Folder, const QString &Name);
