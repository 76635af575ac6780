#pragma once
// The status tabs of the older-grid document lists: "В обработке" (status 1
// or 5), "Обработанные" (any other) and "Все". A ".bookmark_sql" script of
// the list replaces the names; the status conditions then hold for its
// first two tabs and there is no all-documents tab.
#include "list_bookmarks.h"

class TFlowDocBookmark : public TFormBaseBookmark
{
public:
    int GetDefaultIndex() override { return UsesScript ? -1 : 2; }
    void FillDefault(QStringList &Names) override;
    int IndexOfObject(TPDObject *Obj) override;
    void GetFilterSQL(QString &SQL) override;
};
