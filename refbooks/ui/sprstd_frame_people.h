#pragma once
// The people of one organisation, embedded in its dialog. People are added
// and changed through their own dialog in the main session: OK commits at
// once, a cancelled new person leaves nothing behind.
#include "frame_base_grid.h"
#include <QPointer>

class TpdOrg;
class TpdPeople;

class TFramePeople : public TFrameBaseGrid
{
    Q_OBJECT
public:
    explicit TFramePeople(QWidget *AOwner = nullptr);

    // The organisation whose people are shown (not owned).
    void SetHostOrg(TpdOrg *Org);
    TpdOrg *HostOrg() const { return m_hostOrg; }

    // Shows the host organisation's people.
    void RefreshExecute();
    // A new person of the host organisation, through the person dialog.
    void InsertExecute();
    // The current person, through the person dialog.
    void EditExecute();

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void editPerson(TpdPeople *Person, int Mode);
    QPointer<TpdOrg> m_hostOrg;
};
